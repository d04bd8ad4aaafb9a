// The serial-port extension the game data declares ("arduino.so", built as
// libarduino.so beside the program): Arduino boards over POSIX termios.
//
// A port opens in raw mode at the baud the program passes, with
// O_NONBLOCK | O_NOCTTY, so nothing here ever waits for the board: a read
// takes what has arrived and keeps it. "COMn" names the n-th serial device
// found (ttyACM*, then ttyUSB*, each in name order, in /dev or in the folder
// ORVENA_SERIAL_DEVICE_DIR names, which lets a test stand pseudo-terminals
// in for boards); any other port text is a device path used as written.
//
// Handles are small positive numbers; -1 is what a failed open returns and,
// like the program's "no connection" -99, is never connected. Every function
// accepts any handle. The functions the wrapper scripts call take the
// address of the wrappers' shared buffer and a record size: the argument
// record is read from it and a result record (a non-zero byte, then the
// value) written back into it.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What arrives and is not taken yet is kept up to this many bytes; older
// bytes give way to newer ones.
constexpr size_t kKeptBytes = 64 * 1024;
// A write waits at most this long for room in a full output queue.
constexpr int kWriteWaitMs = 200;

constexpr std::string_view kStart = "[inizio]";
constexpr std::string_view kEnd = "[fine]";

struct Port {
    int fd = -1;
    std::string pending;
    bool broken = false;        // the device went away (a read or write failed)
    bool skipLineEnd = false;   // the line end after a taken message is not kept
};

std::vector<Port> g_ports;   // handle h is g_ports[h - 1]
std::string g_textRecord;    // the result record the last text call prepared
std::string g_lineResult;    // the text arduino_read_line returned last

Port* PortOf(double handle) {
    if (!(handle >= 1) || handle > double(g_ports.size()) || handle != double(int64_t(handle))) return nullptr;
    Port& port = g_ports[size_t(handle) - 1];
    return port.fd >= 0 ? &port : nullptr;
}

speed_t Speed(double baud) {
    struct Rate {
        double baud;
        speed_t speed;
    };
    static const Rate kRates[] = {{300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},
                                  {4800, B4800},   {9600, B9600},   {19200, B19200},   {38400, B38400},
                                  {57600, B57600}, {115200, B115200}, {230400, B230400}};
    for (const Rate& rate : kRates)
        if (rate.baud == baud) return rate.speed;
    return B0;
}

// The serial devices in the order "COMn" counts them.
std::vector<std::string> Devices() {
    const char* folder = std::getenv("ORVENA_SERIAL_DEVICE_DIR");
    std::string dir = folder && *folder ? folder : "/dev";
    if (dir.back() != '/') dir += '/';
    std::vector<std::string> found;
    for (const char* prefix : {"ttyACM", "ttyUSB"}) {
        std::vector<std::string> names;
        if (DIR* listing = opendir(dir.c_str())) {
            while (dirent* entry = readdir(listing))
                if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0) names.push_back(entry->d_name);
            closedir(listing);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) found.push_back(dir + name);
    }
    return found;
}

std::string DevicePath(const std::string& port) {
    if (port.size() > 3 && (port[0] == 'C' || port[0] == 'c') && (port[1] == 'O' || port[1] == 'o') &&
        (port[2] == 'M' || port[2] == 'm') && std::all_of(port.begin() + 3, port.end(), ::isdigit)) {
        const long n = std::strtol(port.c_str() + 3, nullptr, 10);
        const std::vector<std::string> devices = Devices();
        return n >= 1 && size_t(n) <= devices.size() ? devices[size_t(n) - 1] : std::string();
    }
    return port;
}

// Everything the device has ready, without waiting.
void Pull(Port& port) {
    char bytes[4096];
    for (;;) {
        const ssize_t got = read(port.fd, bytes, sizeof bytes);
        if (got > 0) {
            port.pending.append(bytes, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) port.broken = true;
        break;
    }
    if (port.skipLineEnd) {
        size_t ends = 0;
        while (ends < port.pending.size() && (port.pending[ends] == '\r' || port.pending[ends] == '\n')) ++ends;
        port.pending.erase(0, ends);
        if (!port.pending.empty()) port.skipLineEnd = false;
    }
    if (port.pending.size() > kKeptBytes) port.pending.erase(0, port.pending.size() - kKeptBytes);
}

bool Send(Port& port, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t put = write(port.fd, bytes, size);
        if (put > 0) {
            bytes += put;
            size -= size_t(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait = {port.fd, POLLOUT, 0};
            if (poll(&wait, 1, kWriteWaitMs) > 0) continue;
        } else {
            port.broken = true;
        }
        return false;
    }
    return true;
}

// The next whole message: everything kept up to the first "[fine]" that an
// "[inizio]" precedes (what stood before the "[inizio]" included). A
// "[fine]" with no "[inizio]" before it, as when the program connects in the
// middle of a message, closes nothing: it and what precedes it are dropped.
bool TakeMessage(Port& port, std::string* message) {
    for (;;) {
        const size_t end = port.pending.find(kEnd);
        if (end == std::string::npos) return false;
        const size_t start = port.pending.find(kStart);
        const size_t after = end + kEnd.size();
        if (start == std::string::npos || start > end) {
            port.pending.erase(0, after);
            continue;
        }
        *message = port.pending.substr(0, after);
        port.pending.erase(0, after);
        port.skipLineEnd = true;
        Pull(port);
        return true;
    }
}

// Reads a little-endian field of the wrappers' record.
template <class T>
T Field(const char* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <class T>
void Put(char* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// A script buffer as a wrapper describes it: its bytes, size and position.
struct Described {
    char* bytes;
    int32_t size;
    int32_t position;
};
Described Descriptor(const char* record, size_t offset) {
    return {reinterpret_cast<char*>(uintptr_t(Field<uint64_t>(record, offset))), Field<int32_t>(record, offset + 8),
            Field<int32_t>(record, offset + 12)};
}

// A text wrapper's first half: the record made ready, its size answered.
double PrepareText(bool taken, const std::string& text) {
    if (!taken) {
        g_textRecord.clear();
        return 0;
    }
    g_textRecord.assign(1, '\1');
    g_textRecord += text;
    g_textRecord += '\0';
    return double(g_textRecord.size());
}

// A number wrapper: `size` raw bytes of the board, when that many arrived.
template <class Read, class Stored>
double ReadNumber(char* record) {
    Port* port = PortOf(Field<double>(record, 0));
    if (!port) return 0;
    Pull(*port);
    if (port->pending.size() < sizeof(Read)) return 0;
    Read value;
    std::memcpy(&value, port->pending.data(), sizeof value);
    port->pending.erase(0, sizeof value);
    record[0] = 1;
    Put<Stored>(record, 1, Stored(value));
    return 1;
}

}  // namespace

extern "C" {

double arduino_create(const char* port, double baud) {
    const std::string path = DevicePath(port ? port : "");
    const speed_t speed = Speed(baud);
    if (path.empty() || speed == B0) return -1;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios mode;
    if (tcgetattr(fd, &mode) != 0) {
        close(fd);
        return -1;
    }
    cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&mode, speed);
    cfsetospeed(&mode, speed);
    if (tcsetattr(fd, TCSANOW, &mode) != 0) {
        close(fd);
        return -1;
    }
    Port opened;
    opened.fd = fd;
    for (size_t k = 0; k < g_ports.size(); ++k)
        if (g_ports[k].fd < 0) {
            g_ports[k] = std::move(opened);
            return double(k + 1);
        }
    g_ports.push_back(std::move(opened));
    return double(g_ports.size());
}

double arduino_connected(double handle) {
    Port* port = PortOf(handle);
    if (!port || port->broken) return 0;
    pollfd state = {port->fd, 0, 0};
    if (poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL))) return 0;
    return 1;
}

double arduino_delete(double handle) {
    Port* port = PortOf(handle);
    if (!port) return 0;
    close(port->fd);
    *port = Port();
    return 1;
}

// The whole text and its NUL. The count the program passes counts
// characters, not bytes, so it does not bound what is sent.
double arduino_write(double handle, const char* text, double) {
    Port* port = PortOf(handle);
    if (!port || !text) return 0;
    return Send(*port, text, std::strlen(text) + 1) ? 1 : 0;
}

// One received line without its line end; the empty text while no whole
// line has arrived.
const char* arduino_read_line(double handle) {
    g_lineResult.clear();
    Port* port = PortOf(handle);
    if (!port) return g_lineResult.c_str();
    Pull(*port);
    const size_t end = port->pending.find('\n');
    if (end == std::string::npos) return g_lineResult.c_str();
    g_lineResult = port->pending.substr(0, end);
    port->pending.erase(0, end + 1);
    if (!g_lineResult.empty() && g_lineResult.back() == '\r') g_lineResult.pop_back();
    return g_lineResult.c_str();
}

// The text wrappers. The second number of read_text and read_to_new is
// accepted and not used.
double arduino_read_text_raw(char* record, double) {
    if (!record) return 0;
    Port* port = PortOf(Field<double>(record, 0));
    std::string message;
    if (port) Pull(*port);
    return PrepareText(port && TakeMessage(*port, &message), message);
}

// Everything kept so far.
double arduino_read_to_new_raw(char* record, double) {
    if (!record) return 0;
    Port* port = PortOf(Field<double>(record, 0));
    if (port) Pull(*port);
    if (!port || port->pending.empty()) return PrepareText(false, "");
    std::string kept;
    kept.swap(port->pending);
    return PrepareText(true, kept);
}

double arduino_read_line_new_raw(char* record, double) {
    if (!record) return 0;
    Port* port = PortOf(Field<double>(record, 0));
    if (!port) return PrepareText(false, "");
    Pull(*port);
    if (port->pending.find('\n') == std::string::npos) return PrepareText(false, "");
    return PrepareText(true, arduino_read_line(Field<double>(record, 0)));
}

// A text the board ended with its NUL.
double arduino_read_string_raw(char* record, double) {
    if (!record) return 0;
    Port* port = PortOf(Field<double>(record, 0));
    if (!port) return PrepareText(false, "");
    Pull(*port);
    const size_t end = port->pending.find('\0');
    if (end == std::string::npos) return PrepareText(false, "");
    const std::string text = port->pending.substr(0, end);
    port->pending.erase(0, end + 1);
    return PrepareText(true, text);
}

static double WriteTextRecord(char* record, double size) {
    if (g_textRecord.empty() || size < double(g_textRecord.size())) return 0;
    std::memcpy(record, g_textRecord.data(), g_textRecord.size());
    return 1;
}
double arduino_read_text_raw_post(char* record, double size) { return record ? WriteTextRecord(record, size) : 0; }
double arduino_read_to_new_raw_post(char* record, double size) { return record ? WriteTextRecord(record, size) : 0; }
double arduino_read_line_new_raw_post(char* record, double size) { return record ? WriteTextRecord(record, size) : 0; }
double arduino_read_string_raw_post(char* record, double size) { return record ? WriteTextRecord(record, size) : 0; }

// The number wrappers: the board's little-endian bytes of the type. The
// 64-bit float is handed back as a 32-bit one and the signed 64-bit integer
// as its bits, as the wrappers read them.
double arduino_read_s8_raw(char* record, double) { return record ? ReadNumber<int8_t, int8_t>(record) : 0; }
double arduino_read_u8_raw(char* record, double) { return record ? ReadNumber<uint8_t, uint8_t>(record) : 0; }
double arduino_read_s16_raw(char* record, double) { return record ? ReadNumber<int16_t, int16_t>(record) : 0; }
double arduino_read_u16_raw(char* record, double) { return record ? ReadNumber<uint16_t, uint16_t>(record) : 0; }
double arduino_read_s32_raw(char* record, double) { return record ? ReadNumber<int32_t, int32_t>(record) : 0; }
double arduino_read_u32_raw(char* record, double) { return record ? ReadNumber<uint32_t, uint32_t>(record) : 0; }
double arduino_read_s64_raw(char* record, double) { return record ? ReadNumber<int64_t, int64_t>(record) : 0; }
double arduino_read_f32_raw(char* record, double) { return record ? ReadNumber<float, float>(record) : 0; }
double arduino_read_f64_raw(char* record, double) { return record ? ReadNumber<double, float>(record) : 0; }

double arduino_write_s64_raw(char* record, double) {
    if (!record) return 0;
    Port* port = PortOf(Field<double>(record, 0));
    if (!port) return 0;
    const uint64_t value = Field<uint64_t>(record, 8);
    return Send(*port, reinterpret_cast<const char*>(&value), sizeof value) ? 1 : 0;
}

// Up to `count` bytes that have arrived, into the script buffer from
// `offset`; answers how many were put there. With a stop byte, the copy
// ends after it.
static double ReadInto(Port* port, Described buffer, int32_t offset, int32_t count, int stop) {
    if (!port || !buffer.bytes || offset < 0 || count <= 0 || offset >= buffer.size) return 0;
    Pull(*port);
    size_t take = std::min({size_t(count), size_t(buffer.size - offset), port->pending.size()});
    if (stop >= 0) {
        const size_t at = port->pending.find(char(stop));
        if (at == std::string::npos || at + 1 > take) return 0;
        take = at + 1;
    }
    std::memcpy(buffer.bytes + offset, port->pending.data(), take);
    port->pending.erase(0, take);
    return double(take);
}

double arduino_read_buffer_raw(char* record, double) {
    if (!record) return 0;
    return ReadInto(PortOf(Field<double>(record, 0)), Descriptor(record, 8), Field<int32_t>(record, 24),
                    Field<int32_t>(record, 28), -1);
}

double arduino_read_buffer_to_raw(char* record, double) {
    if (!record) return 0;
    return ReadInto(PortOf(Field<double>(record, 0)), Descriptor(record, 8), Field<int32_t>(record, 24),
                    Field<int32_t>(record, 28), Field<int32_t>(record, 32) & 0xFF);
}

// `count` bytes of the script buffer from `offset`; answers how many went.
double arduino_write_buffer_raw(char* record, double) {
    if (!record) return 0;
    Port* port = PortOf(double(Field<int32_t>(record, 0)));
    const Described buffer = Descriptor(record, 4);
    const int32_t offset = Field<int32_t>(record, 20), count = Field<int32_t>(record, 24);
    if (!port || !buffer.bytes || offset < 0 || count <= 0 || offset > buffer.size || count > buffer.size - offset)
        return 0;
    return Send(*port, buffer.bytes + offset, size_t(count)) ? double(count) : 0;
}

}  // extern "C"
