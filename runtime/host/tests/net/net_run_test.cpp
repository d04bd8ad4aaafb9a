// A whole run of a packed game that talks to a second process, a small
// Python peer, on 127.0.0.1. The game serves framed TCP on one port, connects
// raw TCP to the peer's port, keeps a plain and a reliable UDP socket and a
// raw WebSocket server; the peer logs in, sends a framed packet in three
// writes, raw bytes, a plain and a reliable datagram and a text and a binary
// WebSocket message, and checks each reply. Every arrival reaches the game's networking event
// (Other 68), whose keys the game records. A second game connects our own
// WebSocket client, plain and over TLS, to the Python WebSocket server; a
// third switches multicast on and off and broadcasts to itself; a fourth
// serves while a Python attacker sends it everything a hostile peer might.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/net/net_interfaces.h"
#include "runtime/net/tests/net_peer_support.h"
#include "runtime/net/tests/net_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"

namespace {

using Event = std::map<std::string, std::string>;
// Events in the order they arrived. The script entries are plain functions without an object of
// their own, so they leave their findings in globals like this one, and a test reads them once
// RunGame has returned.
std::vector<Event> g_events;
// Chosen by the test before the game starts and read by the create event, so they must be set
// before RunGame.
int g_serverPort = 0, g_peerPort = 0, g_udpPort = 0, g_relyPort = 0, g_wsPort = 0;
// Handles the create event gets from the network calls. Events carry the same numbers as "id" or
// "socket", which is how a handler tells the sockets apart.
double g_server = -1, g_client = -1, g_udp = -1, g_rely = -1, g_ws = -1;
// Everything that came in on the raw connection, joined. TCP keeps no message borders, so one send
// may arrive in pieces and two sends may arrive together.
std::string g_rawFromPeer;
// Steps taken in this run. NetStep counts them and each fixture's SetUp sets them back to 0, on
// which NetStep's deadline depends.
int g_frames = 0;

// A buffer holding the text's bytes (no terminator), made by the game.
RValue TextBuffer(CInstance* self, const std::string& text) {
    // The buffer is created with the text's own size, so its length is the payload length: 13 for
    // "raw from game". The caller owns the result and deletes it after sending.
    RValue buffer = Call(self, "buffer_create", {RValue(double(text.size())), RValue(1.0), RValue(1.0)});
    Call(self, "buffer_write", {buffer, RValue(13.0), Text(text)});  // buffer_text
    return buffer;
}

// Opens every socket the peer will look for. The peer keeps retrying its first connect, so it may
// be running before these servers exist, but the raw connect at the end needs the peer to be
// listening already.
void NetCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_server = double(Call(self, "network_create_server", {RValue(0.0), RValue(double(g_serverPort)), RValue(4.0)}));
    g_udp = double(Call(self, "network_create_socket_ext", {RValue(1.0), RValue(double(g_udpPort))}));
    g_ws = double(Call(self, "network_create_server_raw", {RValue(6.0), RValue(double(g_wsPort)), RValue(4.0)}));
    g_rely = double(Call(self, "network_create_socket_ext", {RValue(1.0), RValue(double(g_relyPort))}));
    // The option is applied to a socket by its handle, so the socket has to be created first.
    // g_udp does not get it and stays a plain datagram socket.
    Call(self, "network_set_config", {RValue(2.0), RValue(g_rely)});
    g_client = double(Call(self, "network_create_socket", {RValue(0.0)}));
    // The outcome of this connect comes later as an event of type 4, and NetEvent68 sends on
    // g_client from there.
    Call(self, "network_connect_raw_async", {RValue(g_client), Text("127.0.0.1"), RValue(double(g_peerPort))});
}

// Ends the run after 60 seconds if the events do not do so first. A stalled exchange then shows up
// as failed expectations instead of a test that hangs. The other games in these tests use it too.
void NetStep(CInstance*, CInstance*, CCode*, RValue*) {
    static std::chrono::steady_clock::time_point deadline;
    // The deadline is static and outlives a run, so the first step of each run sets it anew.
    // Without the reset of g_frames in SetUp, a later test would inherit an old deadline and end
    // at once.
    if (++g_frames == 1) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (std::chrono::steady_clock::now() > deadline) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The keys of the event being run (the buffer's bytes as "bytes"), kept in g_events.
const Event& RecordEvent(CInstance* self) {
    // async_load holds the map of the event being run, so this has to be called from within the
    // event.
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    Event event;
    for (const char* key : {"type", "id", "socket", "port", "other_port", "ip", "buffer", "size", "succeeded",
                            "message_type"}) {
        // Values are kept as text, numbers cut to whole ones, so a type of 3.0 is stored as "3"
        // and compared with that. A key whose value is neither string nor number is left out, so
        // count() tells whether the event carried it.
        RValue value = Call(self, "ds_map_find_value", {load, Text(key)});
        if (value.Kind() == VALUE_STRING) event[key] = value.CStrOrEmpty();
        else if (value.Kind() == VALUE_NUMBER) event[key] = std::to_string(int64_t(value.val));
    }
    if (event.count("buffer")) {
        // What the script reads from the buffer, byte by byte.
        RValue buffer = Call(self, "ds_map_find_value", {load, Text("buffer")});
        // The whole buffer is read, not the number of bytes the event states under "size". The
        // tests compare the two afterwards.
        const int size = int(double(Call(self, "buffer_get_size", {buffer})));
        std::string bytes;
        for (int i = 0; i < size; ++i)
            bytes += char(int(double(Call(self, "buffer_peek", {buffer, RValue(double(i)), RValue(1.0)}))));
        event["bytes"] = bytes;
    }
    // The returned reference points into the vector and holds until g_events next grows or drops
    // this element. A handler that needs the event for longer takes a copy.
    g_events.push_back(event);
    return g_events.back();
}

// Answers each arrival according to its type and the socket it came in on. The order of the
// branches matters: the known sockets and WebSocket messages are picked out first, so the last
// branch, any other data, is left for the framed connection that the server accepted.
void NetEvent68(CInstance* self, CInstance*, CCode*, RValue*) {
    // A copy, because the lookups below use operator[], which may insert a key and so needs a map
    // that is not const.
    Event event = RecordEvent(self);
    const std::string type = event["type"];
    if (type == "4") {
        // The raw connection is up. The text is 13 bytes long, the length passed to the send and
        // the count the peer reads from that connection.
        RValue out = TextBuffer(self, "raw from game");
        Call(self, "network_send_raw", {RValue(g_client), out, RValue(13.0)});
        Call(self, "buffer_delete", {out});
    } else if (type == "3" && event["id"] == std::to_string(int(g_udp))) {
        // The reply goes to the sender's address and port as the event gave them. They were stored
        // as text, so the port is turned back into a number.
        RValue out = TextBuffer(self, "udp from game");
        Call(self, "network_send_udp_raw",
             {RValue(g_udp), Text(event["ip"]), RValue(std::stod(event["port"])), out, RValue(13.0)});
        Call(self, "buffer_delete", {out});
    } else if (type == "3" && event.count("message_type")) {
        // A WebSocket message: answered in the same kind, text with the text option.
        const bool text = event["message_type"] == "2";
        // The lengths passed below are those of the texts: 17 bytes for "ws text from game" and 19
        // for "ws binary from game". Changing a text means changing its number.
        RValue out = TextBuffer(self, text ? "ws text from game" : "ws binary from game");
        Call(self, "network_send_raw",
             {RValue(std::stod(event["id"])), out, RValue(text ? 17.0 : 19.0), RValue(text ? 2.0 : 1.0)});
        Call(self, "buffer_delete", {out});
    } else if (type == "3" && event["id"] == std::to_string(int(g_rely))) {
        // Sent through network_send_udp, not the raw form used for g_udp, so that the reply
        // travels in the reliable framing the peer unpacks and acknowledges.
        RValue out = TextBuffer(self, "rely from game");
        Call(self, "network_send_udp",
             {RValue(g_rely), Text(event["ip"]), RValue(std::stod(event["port"])), out, RValue(14.0)});
        Call(self, "buffer_delete", {out});
    } else if (type == "3" && event["id"] == std::to_string(int(g_client))) {
        // The end is looked for in the joined bytes, not in this arrival alone, so "by" followed
        // by "e" still ends the run. The size check comes first because size() - 3 would wrap
        // around on fewer than three bytes.
        g_rawFromPeer += event["bytes"];
        if (g_rawFromPeer.size() >= 3 && g_rawFromPeer.compare(g_rawFromPeer.size() - 3, 3, "bye") == 0)
            g_NewRoom = ROOM_CHANGE_END_GAME;
    } else if (type == "3") {
        // The id of the data event is the accepted connection, so the reply goes back to the
        // client that sent the packet. Its 15 bytes appear as 0f in the header the test checks.
        RValue out = TextBuffer(self, "hello from game");
        Call(self, "network_send_packet", {RValue(std::stod(event["id"])), out, RValue(15.0)});
        Call(self, "buffer_delete", {out});
    }
}

// The position in this table is the index that NetGame's event list refers to: create 0,
// networking event 1, step 2. The other games below are packed with the same NetGame, so their
// tables must keep this order and these names.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_net_Create_0", Code_EventAsEntry(NetCreate), nullptr},
    {"kxl_Object_obj_net_Other_68", Code_EventAsEntry(NetEvent68), nullptr},
    {"kxl_Object_obj_net_Step_0", Code_EventAsEntry(NetStep), nullptr},
    {nullptr, nullptr, nullptr},
};
// An empty list, ended by its null entry, shared by all the programs in these tests.
NameIdRecord* kNoRecords[] = {nullptr};
// The 3 matches the number of entries before the closing null row of kEntries. An entry added
// there has to be counted here as well.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

// The peer: its steps in order, each reply checked; what it saw goes to the
// results file, one "name=value" a line (texts as hex).
const char* kPeer = R"PY(
import base64, hashlib, os, socket, struct, sys, time, zlib
server_port, peer_port, udp_port, rely_port, ws_port, results = [int(a) for a in sys.argv[1:6]] + [sys.argv[6]]
def rely(kind, sequence, body):
    rest = struct.pack("<II", kind, sequence) + body
    return struct.pack("<I", zlib.crc32(rest) ^ 0xFFFFFFFF) + rest
out = {}
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", peer_port)); listener.listen(4); listener.settimeout(60)
open(results + ".ready", "w").close()
def exact(s, n):
    data = b""
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part: break
        data += part
    return data
deadline = time.time() + 60
while True:
    try:
        game = socket.create_connection(("127.0.0.1", server_port), timeout=5); break
    except OSError:
        if time.time() > deadline: raise
        time.sleep(0.05)
game.settimeout(30)
game.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
out["greeting"] = exact(game, 18).hex()
game.sendall(struct.pack("<IIII", 0x4F52564E, 0x1B2C3D4E, 16, 0))
out["welcome"] = exact(game, 12).hex()
packet = struct.pack("<III", 0xDEADC0DE, 12, 17) + b"hello from python"
for piece in (packet[:5], packet[5:20], packet[20:]):
    game.sendall(piece); time.sleep(0.05)
header = exact(game, 12)
out["reply_header"] = header.hex()
out["reply"] = exact(game, struct.unpack("<III", header)[2]).hex()
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); udp.settimeout(30)
udp.sendto(b"udp from python", ("127.0.0.1", udp_port))
out["udp"] = udp.recvfrom(100)[0].hex()
reliable = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); reliable.settimeout(30)
reliable.sendto(rely(1, 1, b"rely from python"), ("127.0.0.1", rely_port))
acked = False
while "rely" not in out or not acked:
    d, sender = reliable.recvfrom(1000)
    if struct.unpack("<I", d[:4])[0] != zlib.crc32(d[4:]) ^ 0xFFFFFFFF: out["rely_bad_crc"] = "1"; continue
    if d[4] == 1:
        out["rely"] = d[12:].hex()
        reliable.sendto(rely(2, 2, d[8:12]), sender)
    elif d[4] == 2:
        acked = acked or 1 in struct.unpack("<%dI" % ((len(d) - 12) // 4), d[12:])
ws = socket.create_connection(("127.0.0.1", ws_port), timeout=30)
key = base64.b64encode(os.urandom(16)).decode()
ws.sendall(("GET /game HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: " + key + "\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
answer = b""
while b"\r\n\r\n" not in answer: answer += ws.recv(1)
expected = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
out["ws_accept"] = "1" if b"Sec-WebSocket-Accept: " + expected + b"\r\n" in answer else "0"
def frame(first, payload):
    mask = os.urandom(4)
    return bytes([first, 0x80 | len(payload)]) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
def message(s):
    head = exact(s, 2)
    return head[0], exact(s, head[1] & 0x7F)
ws.sendall(frame(0x01, b"ws text ") + frame(0x80, b"from python"))
first, payload = message(ws); out["ws_text"] = ("%02x" % first) + payload.hex()
ws.sendall(frame(0x82, b"\x00ws binary\xff"))
first, payload = message(ws); out["ws_binary"] = ("%02x" % first) + payload.hex()
raw, _ = listener.accept(); raw.settimeout(30)
raw.sendall(b"raw from python")
out["raw"] = exact(raw, 13).hex()
time.sleep(0.1)
raw.sendall(b"bye")
with open(results, "w") as f:
    for k, v in out.items(): f.write(k + "=" + v + "\n")
time.sleep(0.5)
)PY";

// Binds to port 0 on loopback, which makes the kernel pick an unused port, then reads the choice
// back. The socket is closed before returning so that the game or the peer can bind the number
// itself. TCP and UDP ports are separate, hence the type argument.
int FreePort(int type) {
    const int s = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The port was 0 when bind was called. This call replaces it in the structure with the number
    // the kernel assigned, in network byte order, which ntohs turns round below.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(s);
    return ntohs(a.sin_port);
}

// Gives the same lower-case form as hex() in Python, so results from the peer can be compared as
// text: "raw" becomes "726177".
std::string Hex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Read as unsigned, since with a signed char a byte such as 0xff would give a negative index
    // into the digits.
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One room with obj_net: its create event, networking event and step.
GameSpec NetGame() {
    GameSpec game;
    game.name = "networked";
    game.room = "rm_net";
    // Each triple is event type, event number and index into the program's entry table: {7, 68, 1}
    // runs entry 1 on Other 68. The object is known by name, so any program whose entries are
    // named for obj_net can be run with this game.
    game.objects = {{"obj_net", {{0, 0, 0}, {7, 68, 1}, {3, 0, 2}}}};
    return game;
}

// Runs kProgram. The script's results live in globals, so they are cleared before each test to
// keep one run's events out of the next.
class NetRunTest : public ProgramRunTest {
protected:
    NetRunTest() : ProgramRunTest("net_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_events.clear();
        g_rawFromPeer.clear();
        g_frames = 0;
    }
};

TEST_F(NetRunTest, FramedRawAndDatagramTrafficWithASecondProcessReachesEvent68) {
    // The shell returns nonzero if the interpreter cannot be started, and the test is then
    // skipped, not failed.
    if (std::system("python3 -c 'import socket' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    g_serverPort = FreePort(SOCK_STREAM);
    g_peerPort = FreePort(SOCK_STREAM);
    g_udpPort = FreePort(SOCK_DGRAM);
    g_relyPort = FreePort(SOCK_DGRAM);
    g_wsPort = FreePort(SOCK_STREAM);
    const std::string script = (m_data.Dir() / "peer.py").string();
    const std::string results = (m_data.Dir() / "peer.txt").string();
    // The stream is a temporary, closed at the end of this statement, so the script is completely
    // on disk before the child opens it.
    std::ofstream(script) << kPeer;
    // The peer has to be a second process because RunGame keeps this one busy until the game ends.
    const pid_t peer = fork();
    ASSERT_GE(peer, 0);
    if (peer == 0) {
        // Passed in the order in which the peer unpacks its arguments: server, raw peer, plain
        // UDP, reliable UDP, WebSocket, then the results file.
        const std::string a = std::to_string(g_serverPort), b = std::to_string(g_peerPort), c = std::to_string(g_udpPort),
                          d = std::to_string(g_relyPort), e = std::to_string(g_wsPort);
        execlp("python3", "python3", script.c_str(), a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str(),
               results.c_str(), nullptr);
        // Reached if exec failed. _exit leaves without running the exit handlers or flushing the
        // output buffers that the child copied from the test process, and the status 127 makes the
        // check after waitpid fail.
        _exit(127);
    }
    // The peer listens before the game connects to it.
    for (int i = 0; i < 3000 && !std::filesystem::exists(results + ".ready"); ++i) usleep(10000);
    // Blocks until an event handler or the deadline in NetStep ends the game.
    EXPECT_EQ(RunGame(PackOneRoomGame(NetGame())), 0);
    int status = 0;
    // The peer writes its results just before it exits, so they are read after this wait, when the
    // file is complete.
    waitpid(peer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Looking up a name the peer did not write gives an empty string, so a step it did not reach
    // fails its own comparison and the rest are still checked.
    std::map<std::string, std::string> seen;
    std::ifstream in(results);
    for (std::string line; std::getline(in, line);) seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    // The text has 17 characters. The explicit length of 18 takes in the terminating zero, which
    // the game sends as part of the greeting.
    EXPECT_EQ(seen["greeting"], Hex(std::string("KX:Studio-Connect", 18)));
    // Twelve bytes, three 32-bit words with the low byte first. The last word is 12, the length of
    // the whole message.
    EXPECT_EQ(seen["welcome"], "56454e418b7a6f5e0c000000");
    // Again three words with the low byte first: 0xDEADC0DE, 12 for the header's own size and 15
    // for the payload, "hello from game". The peer uses the third to know how much more to read.
    EXPECT_EQ(seen["reply_header"], "dec0adde0c0000000f000000");
    EXPECT_EQ(seen["reply"], Hex("hello from game"));
    EXPECT_EQ(seen["udp"], Hex("udp from game"));
    EXPECT_EQ(seen["raw"], Hex("raw from game"));
    // Reliable data both ways, and the game acknowledged the peer's.
    EXPECT_EQ(seen["rely"], Hex("rely from game"));
    // The peer writes this name when a datagram's checksum does not match, so its absence shows
    // that each one it took in had a good checksum.
    EXPECT_EQ(seen.count("rely_bad_crc"), 0u);
    // WebSocket: our kind-6 server's answers, each one final frame of its kind.
    EXPECT_EQ(seen["ws_accept"], "1");
    // The leading byte is the frame's first one: 0x80 for the final frame plus the opcode, 1 for
    // text here and 2 for binary in the next check.
    EXPECT_EQ(seen["ws_text"], "81" + Hex("ws text from game"));
    EXPECT_EQ(seen["ws_binary"], "82" + Hex("ws binary from game"));

    // Events hold their numbers as text, so the handles are put in the same form for comparing.
    const std::string server = std::to_string(int(g_server)), client = std::to_string(int(g_client)),
                      udp = std::to_string(int(g_udp));
    std::vector<Event> connected, data, results4;
    for (const Event& e : g_events) {
        // Two servers report connects as type 1. Those of the WebSocket server are checked for
        // their port alone, which leaves the framed server's single client in this list.
        if (e.at("type") == "1" && e.at("id") != std::to_string(int(g_ws))) connected.push_back(e);
        if (e.at("type") == "1" && e.at("id") == std::to_string(int(g_ws))) {
            EXPECT_EQ(e.at("port"), std::to_string(g_wsPort));
        }
        if (e.at("type") == "3") data.push_back(e);
        if (e.at("type") == "4") results4.push_back(e);
    }
    // ASSERT, not EXPECT, because the lines below index element 0.
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0].at("id"), server);
    EXPECT_EQ(connected[0].at("port"), std::to_string(g_serverPort));
    EXPECT_EQ(connected[0].at("ip"), "127.0.0.1");
    // The peer's own port is picked by its system, so all that can be said of it is that it was
    // filled in.
    EXPECT_NE(connected[0].at("other_port"), "0");
    // The connection's own handle, as opposed to the server's in "id". Data from this client
    // carries it as "id", which is how its packets are found below.
    const std::string accepted = connected[0].at("socket");
    ASSERT_EQ(results4.size(), 1u);
    EXPECT_EQ(results4[0].at("socket"), client);
    EXPECT_EQ(results4[0].at("id"), client);
    EXPECT_EQ(results4[0].at("succeeded"), "1");
    // In a connect result "ip" holds address and port together, unlike in the connect event above,
    // where it is the address alone.
    EXPECT_EQ(results4[0].at("ip"), "127.0.0.1:" + std::to_string(g_peerPort));
    EXPECT_EQ(results4[0].at("port"), std::to_string(g_peerPort));
    // The framed packet arrived once, whole; the datagram with its sender.
    std::vector<std::string> framed, datagrams, reliable;
    std::vector<std::string> webSocket;
    for (const Event& e : data) {
        // WebSocket messages are set apart first, with their kind in front: 2 for text and 1 for
        // binary.
        if (e.count("message_type")) {
            webSocket.push_back(e.at("message_type") + ":" + e.at("bytes"));
            continue;
        }
        EXPECT_EQ(e.at("size"), std::to_string(e.at("bytes").size()));
        if (e.at("id") == accepted) framed.push_back(e.at("bytes"));
        if (e.at("id") == std::to_string(int(g_rely))) reliable.push_back(e.at("bytes"));
        if (e.at("id") == udp) {
            datagrams.push_back(e.at("bytes"));
            EXPECT_EQ(e.at("ip"), "127.0.0.1");
        }
    }
    // One element means that the three separate writes, cut inside the header and again inside the
    // payload, were put back together into one packet.
    EXPECT_EQ(framed, std::vector<std::string>{"hello from python"});
    EXPECT_EQ(datagrams, std::vector<std::string>{"udp from python"});
    EXPECT_EQ(reliable, std::vector<std::string>{"rely from python"});
    // Joined, because how the two sends were split over events is up to the network.
    EXPECT_EQ(g_rawFromPeer, "raw from pythonbye");
    // The text went out in two fragments and counts as one message. The binary one holds a zero
    // byte, at which a plain literal would end, so its length is given: 2 for the prefix, 1 for
    // the zero, 9 for "ws binary" and 1 for 0xff make 13.
    EXPECT_EQ(webSocket, (std::vector<std::string>{"2:ws text from python", std::string("1:\0ws binary\xff", 13)}));
}

// ---- Our WebSocket client in a game ------------------------------------------------------

int g_wsPeerPort = 0, g_wssPeerPort = 0;
// Two clients that should connect and one that should be turned down for its certificate.
double g_wsClient = -1, g_wssClient = -1, g_wssByAddress = -1;

void ClientCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "network_set_config", {RValue(1.0), RValue(1.0)});  // connects go on asynchronously
    g_wsClient = double(Call(self, "network_create_socket", {RValue(6.0)}));
    Call(self, "network_set_config", {RValue(5.0), RValue(g_wsClient), Text("game.v1")});
    Call(self, "network_connect_raw", {RValue(g_wsClient), Text("ws://127.0.0.1:" + std::to_string(g_wsPeerPort) + "/echo"),
                                       RValue(0.0)});
    g_wssClient = double(Call(self, "network_create_socket", {RValue(7.0)}));
    Call(self, "network_connect_raw", {RValue(g_wssClient), Text("localhost:" + std::to_string(g_wssPeerPort)), RValue(0.0)});
    // The certificate names localhost, not this address.
    g_wssByAddress = double(Call(self, "network_create_socket", {RValue(7.0)}));
    Call(self, "network_connect_raw",
         {RValue(g_wssByAddress), Text("wss://127.0.0.1:" + std::to_string(g_wssPeerPort)), RValue(0.0)});
}

// Sends one text and one binary message on each connection that comes up and ends the game when
// all the echoes are in. The reference to the event stays good here because nothing is added to
// g_events before the handler returns.
void ClientEvent68(CInstance* self, CInstance*, CCode*, RValue*) {
    const Event& event = RecordEvent(self);
    if (event.at("type") == "4" && event.at("succeeded") == "1") {
        for (const bool text : {true, false}) {
            RValue out = TextBuffer(self, text ? "text from game" : "binary from game");
            Call(self, "network_send_raw", {RValue(std::stod(event.at("socket"))), out, RValue(text ? 14.0 : 16.0),
                                            RValue(text ? 2.0 : 1.0)});
            Call(self, "buffer_delete", {out});
        }
    }
    // Counted afresh over all the events each time. Two connections with two messages each give 4.
    // The refused connection sends nothing and adds none.
    int answers = 0;
    for (const Event& e : g_events) answers += e.at("type") == "3";
    if (answers == 4) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// Same order as kEntries, since NetGame packs this game as well. The step is the shared one with
// the deadline.
const CompiledScriptEntry kClientEntries[] = {
    {"kxl_Object_obj_net_Create_0", Code_EventAsEntry(ClientCreate), nullptr},
    {"kxl_Object_obj_net_Other_68", Code_EventAsEntry(ClientEvent68), nullptr},
    {"kxl_Object_obj_net_Step_0", Code_EventAsEntry(NetStep), nullptr},
    {nullptr, nullptr, nullptr},
};
const CompiledCodeInfo kClientProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kClientEntries, nullptr};

// The same clearing as in NetRunTest, for the program with the WebSocket clients.
class NetClientRunTest : public ProgramRunTest {
protected:
    NetClientRunTest() : ProgramRunTest("net_client_run", &kClientProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_events.clear();
        g_frames = 0;
    }
    void TearDown() override {
        // The environment belongs to the whole test process, so the variable is removed to keep
        // later tests from picking up this certificate file.
        unsetenv("ORVENA_TLS_CA_FILE");
        ProgramRunTest::TearDown();
    }
};

TEST_F(NetClientRunTest, OurWebSocketClientPlainAndSecureTalksToAPythonServer) {
    if (!PythonAvailable()) GTEST_SKIP() << "python3 is not installed";
    const std::filesystem::path dir = m_data.Dir();
    const std::string cert = (dir / "local.pem").string(), key = (dir / "local.key").string();
    ASSERT_TRUE(MakeSelfSignedCertificate("localhost", cert, key));
    ChildProcess plain, secure;
    // Each peer is a process of its own and returns the port it serves, or a number that is not
    // positive if it did not start. The second is given the certificate and key and serves TLS.
    g_wsPeerPort = StartWebSocketPeer(plain, dir);
    g_wssPeerPort = StartWebSocketPeer(secure, dir, cert, key);
    ASSERT_GT(g_wsPeerPort, 0);
    ASSERT_GT(g_wssPeerPort, 0);
    // The game's trust store: the system's and the test's certificate.
    setenv("ORVENA_TLS_CA_FILE", cert.c_str(), 1);
    EXPECT_EQ(RunGame(PackOneRoomGame(NetGame())), 0);

    std::map<std::string, std::string> results;
    std::vector<std::string> data;
    const std::string ws = std::to_string(int(g_wsClient)), wss = std::to_string(int(g_wssClient)),
                      byAddress = std::to_string(int(g_wssByAddress));
    for (const Event& e : g_events) {
        if (e.at("type") == "4") {
            // A socket must report its connect once. A second result would silently overwrite the
            // first in the map, so it is caught here.
            EXPECT_EQ(results.count(e.at("socket")), 0u) << "a second connect result for " << e.at("socket");
            results[e.at("socket")] = e.at("succeeded");
        }
        if (e.at("type") == "3") {
            EXPECT_EQ(e.at("size"), std::to_string(e.at("bytes").size()));
            // Data from any other socket gets the label "? " and so cannot match an expected line.
            data.push_back((e.at("id") == ws ? "ws " : e.at("id") == wss ? "wss " : "? ") + e.at("message_type") + ":" +
                           e.at("bytes"));
        }
    }
    // Comparing the whole map also requires that each of the three sockets reported, including the
    // refused one with "0".
    EXPECT_EQ(results, (std::map<std::string, std::string>{{ws, "1"}, {wss, "1"}, {byAddress, "0"}}));
    // The two connections answer independently, in no fixed order. The expected list is in sorted
    // order, where "ws " comes before "wss" because a space sorts before a letter.
    std::sort(data.begin(), data.end());
    EXPECT_EQ(data, (std::vector<std::string>{"ws 1:echo binary from game", "ws 2:echo text from game",
                                              "wss 1:echo binary from game", "wss 2:echo text from game"}));
}

// ---- Multicast and broadcast in a game -----------------------------------------------------

int g_linkPort = 0;
// The starting values differ from what the test expects, 11 and 0 for the two results, so a call
// that was not made cannot pass for a success.
double g_linkReceiver = -1, g_linkSender = -1, g_broadcastResult = 0, g_multicastOnResult = -9;
int g_membershipsJoined = -1, g_membershipsLeft = -1;

// The receiver is bound to the port the broadcast is sent to. The sender names no port. Option 6
// switches multicast on for the receiver, and LinkEvent68 switches it off again with option 7.
void LinkCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_linkReceiver = double(Call(self, "network_create_socket_ext", {RValue(1.0), RValue(double(g_linkPort))}));
    g_linkSender = double(Call(self, "network_create_socket", {RValue(1.0)}));
    g_multicastOnResult = double(Call(self, "network_set_config", {RValue(6.0), RValue(g_linkReceiver)}));
}

void LinkStep(CInstance* self, CInstance* other, CCode* code, RValue* result) {
    // Has to come first: it counts the step that the next line tests.
    NetStep(self, other, code, result);
    if (g_frames != 2) return;
    // Counted before the broadcast goes out, because the event it causes gives the membership up
    // again.
    g_membershipsJoined = AllNodesMemberships("lo");
    RValue out = TextBuffer(self, "to everyone");
    // The last argument is the length of "to everyone", 11 bytes, and the test expects the same
    // number back as the result.
    g_broadcastResult =
        double(Call(self, "network_send_broadcast", {RValue(g_linkSender), RValue(double(g_linkPort)), out, RValue(11.0)}));
    Call(self, "buffer_delete", {out});
}

// Runs the second half of the test when the broadcast arrives: multicast off, memberships counted
// again, game ended. The count has to follow the switch to show its effect.
void LinkEvent68(CInstance* self, CInstance*, CCode*, RValue*) {
    const Event& event = RecordEvent(self);
    if (event.at("type") != "3") return;
    Call(self, "network_set_config", {RValue(7.0), RValue(g_linkReceiver)});
    g_membershipsLeft = AllNodesMemberships("lo");
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kLinkEntries[] = {
    {"kxl_Object_obj_net_Create_0", Code_EventAsEntry(LinkCreate), nullptr},
    {"kxl_Object_obj_net_Other_68", Code_EventAsEntry(LinkEvent68), nullptr},
    {"kxl_Object_obj_net_Step_0", Code_EventAsEntry(LinkStep), nullptr},
    {nullptr, nullptr, nullptr},
};
// Laid out like kProgram, with LinkStep in place of the plain step.
const CompiledCodeInfo kLinkProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kLinkEntries, nullptr};

// Replaces the network layer's view of the machine's interfaces for the length of each test. The
// hooks are global, so TearDown must put the defaults back or later tests would see lo alone.
class NetLinkRunTest : public ProgramRunTest {
protected:
    NetLinkRunTest() : ProgramRunTest("net_link_run", &kLinkProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_events.clear();
        g_frames = 0;
        // The machine's own links would carry the group's traffic off this
        // machine: the game sees only lo, and broadcasts on loopback.
        Net_LinkHooks().scan = [](InterfaceSet* out) {
            out->insert(if_nametoindex("lo"));
            return true;
        };
        Net_LinkHooks().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255
    }
    void TearDown() override {
        Net_LinkHooks() = NetLinkHooks{};
        ProgramRunTest::TearDown();
    }
};

TEST_F(NetLinkRunTest, AGameJoinsTheGroupOnItsInterfacesAndHearsItsOwnBroadcast) {
    // Other programs may already belong to the group on lo, so the test compares with this count
    // and not with fixed numbers. A negative count means it could not be read.
    const int before = AllNodesMemberships("lo");
    if (before < 0 || if_nametoindex("lo") == 0) GTEST_SKIP() << "no loopback interface or no /proc/net/igmp6";
    g_linkPort = FreePort(SOCK_DGRAM);
    EXPECT_EQ(RunGame(PackOneRoomGame(NetGame())), 0);
    EXPECT_EQ(g_multicastOnResult, 0.0);
    // One more than before: the receiver joined on the single interface the scan hook reports.
    EXPECT_EQ(g_membershipsJoined, before + 1);
    EXPECT_EQ(g_membershipsLeft, before);
    EXPECT_EQ(g_broadcastResult, 11.0);
    // Exactly one event in the run, so the datagram arrived once and at the receiver alone.
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].at("id"), std::to_string(int(g_linkReceiver)));
    EXPECT_EQ(g_events[0].at("bytes"), "to everyone");
    EXPECT_EQ(g_events[0].at("ip"), "127.0.0.1");
}

// ---- A game under attack -------------------------------------------------------------------

int g_attackTcpPort = 0, g_attackWsPort = 0;
// The buffer is made once and sent again at each step of the flood, so the script's own memory
// does not grow with it.
double g_attackServer = -1, g_attackWsServer = -1, g_floodBuffer = -1;
// The connection that asked to be flooded, -1 while none has.
int32_t g_floodSocket = -1;
bool g_floodClosed = false, g_floodRefused = false, g_endedByPeer = false;
std::vector<std::chrono::steady_clock::time_point> g_stepTimes;
long g_residentAtStart = 0, g_residentPeak = 0;
int g_attackConnects = 0, g_attackDisconnects = 0;
// The attacker, started by the game once both of its servers listen: a peer
// started before them would find nothing there on a loaded machine.
ChildProcess* g_attacker = nullptr;
// Filled in by the test, since the create event that starts the process has no other way to learn
// the ports and the results file.
std::vector<std::string> g_attackerArguments;
bool g_attackerStarted = false;

// Opens a framed server with room for 1013 clients and a WebSocket server with room for 8, then
// starts the peer process. If either server fails, the peer is not started, the run ends at
// NetStep's deadline and the test reports it by g_attackerStarted.
void AttackCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_attackServer = double(Call(self, "network_create_server", {RValue(0.0), RValue(double(g_attackTcpPort)), RValue(1013.0)}));
    g_attackWsServer = double(Call(self, "network_create_server_raw", {RValue(6.0), RValue(double(g_attackWsPort)), RValue(8.0)}));
    g_floodBuffer = double(Call(self, "buffer_create", {RValue(262144.0), RValue(1.0), RValue(1.0)}));
    if (g_attackServer >= 0 && g_attackWsServer >= 0 && g_attacker)
        g_attackerStarted = g_attacker->Start(g_attackerArguments);
}

// Takes the measurements the test judges, one time stamp and one memory reading a step, and feeds
// the flood if one was asked for.
void AttackStep(CInstance* self, CInstance* other, CCode* code, RValue* result) {
    NetStep(self, other, code, result);
    g_stepTimes.push_back(std::chrono::steady_clock::now());
    const long resident = ResidentKiB();
    // The baseline is taken at the first step, after the create event, so the servers and the
    // flood buffer are already part of it and the growth measured later comes from the traffic.
    if (g_frames == 1) g_residentAtStart = resident;
    g_residentPeak = std::max(g_residentPeak, resident);
    if (g_floodSocket < 0 || g_floodClosed || g_floodRefused) return;
    // A peer that asked for a flood and never reads: a quarter MiB a step
    // until the connection's queue refuses more.
    const double sent = double(Call(self, "network_send_packet", {RValue(double(g_floodSocket)), RValue(g_floodBuffer),
                                                                  RValue(262144.0)}));
    // A negative result is the refusal. It also stops the flood, by the check above, so no further
    // data is offered to that connection.
    if (sent < 0) g_floodRefused = true;
}

// Sends the text as one framed packet, its length taken from the text itself.
void Reply(CInstance* self, double socket, const std::string& text) {
    RValue out = TextBuffer(self, text);
    Call(self, "network_send_packet", {RValue(socket), out, RValue(double(text.size()))});
    Call(self, "buffer_delete", {out});
}

void AttackEvent68(CInstance* self, CInstance*, CCode*, RValue*) {
    // A copy, since the next line removes the recorded element and would leave a reference
    // dangling.
    const Event event = RecordEvent(self);
    g_events.pop_back();  // a thousand connections' events are counted, not kept
    if (event.at("type") == "1") ++g_attackConnects;
    // In a disconnect event "socket" names the connection that left. If it is the flooded one, the
    // flag stops the sending and changes the answer to "flooded?".
    if (event.at("type") == "2") {
        ++g_attackDisconnects;
        if (event.at("socket") == std::to_string(g_floodSocket)) g_floodClosed = true;
    }
    if (event.at("type") != "3") return;
    const double socket = std::stod(event.at("id"));
    const std::string& bytes = event.at("bytes");
    // Small commands by which the peer watches the game from outside: the step counter, to see
    // that it moves on, the start and state of the flood, and an echo, where "echo:abc" is
    // answered with "abc". Any other payload is ignored.
    if (bytes == "frames?") Reply(self, socket, std::to_string(g_frames));
    else if (bytes == "flood me") g_floodSocket = int32_t(socket);
    else if (bytes == "flooded?") Reply(self, socket, g_floodClosed ? "closed" : "open");
    else if (bytes.rfind("echo:", 0) == 0) Reply(self, socket, bytes.substr(5));
    else if (bytes == "bye") {
        // Tells an end asked for by the peer from one forced by the deadline, which leaves this
        // false.
        g_endedByPeer = true;
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

const CompiledScriptEntry kAttackEntries[] = {
    {"kxl_Object_obj_net_Create_0", Code_EventAsEntry(AttackCreate), nullptr},
    {"kxl_Object_obj_net_Other_68", Code_EventAsEntry(AttackEvent68), nullptr},
    {"kxl_Object_obj_net_Step_0", Code_EventAsEntry(AttackStep), nullptr},
    {nullptr, nullptr, nullptr},
};
const CompiledCodeInfo kAttackProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kAttackEntries, nullptr};

class NetAttackRunTest : public ProgramRunTest {
protected:
    NetAttackRunTest() : ProgramRunTest("net_attack_run", &kAttackProgram) {}
    // Clears the counters and flags that the step and event handlers add to. The test itself sets
    // the process pointer, the arguments and the started flag.
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_events.clear();
        g_frames = 0;
        g_floodSocket = -1;
        g_floodClosed = g_floodRefused = g_endedByPeer = false;
        g_stepTimes.clear();
        g_residentAtStart = g_residentPeak = 0;
        g_attackConnects = g_attackDisconnects = 0;
    }
};

// Every attack gets a clean close or service, the game steps on throughout,
// and its resident memory grows by less than the bound the README states.
TEST_F(NetAttackRunTest, HostilePeersAreClosedOrServedWhileTheGameStepsOnInBoundedMemory) {
    if (!PythonAvailable()) GTEST_SKIP() << "python3 is not installed";
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Checked before anything starts, as the run keeps over a thousand connections open. The hard
    // limit is compared because it is the ceiling up to which a process may raise its own soft
    // limit.
    if (files.rlim_max < 2200) GTEST_SKIP() << "the hard limit of open files is below 2200";
    g_attackTcpPort = FreePort(SOCK_STREAM);
    g_attackWsPort = FreePort(SOCK_STREAM);
    const std::string results = (m_data.Dir() / "attack.txt").string();
    ChildProcess attacker;
    // Points at a local object, so it is valid for this test alone. It is set back to null right
    // after the run, before the ASSERT that could leave the function.
    g_attacker = &attacker;
    g_attackerArguments = {"python3", NET_TEST_ATTACKER, std::to_string(g_attackTcpPort), std::to_string(g_attackWsPort),
                           results};
    g_attackerStarted = false;
    EXPECT_EQ(RunGame(PackOneRoomGame(NetGame())), 0);
    g_attacker = nullptr;
    ASSERT_TRUE(g_attackerStarted) << "the game's servers did not both open";
    // The peer still has its results to finish after ending the game, so the file is read after
    // this wait.
    EXPECT_EQ(attacker.Wait(std::chrono::seconds(60)), 0);
    EXPECT_TRUE(g_endedByPeer);

    std::map<std::string, std::string> seen;
    std::ifstream in(results);
    for (std::string line; std::getline(in, line);) seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    // For "thousand": 1000 and 30 more make 1030 attempts, the limit of 1013 less the probe's
    // place serves 1012 of them, and 1030 - 1012 leaves 18 refused.
    const std::map<std::string, std::string> expected = {
        {"random_before_login", "20"},  // each closed after its failed login
        {"random_after_login", "5"},    // the garbage dropped, each served after it
        {"truncated", "1"},             // the rest of the frame came, the packet arrived whole
        {"header_2gb", "1"},
        {"websocket_2_63", "1"},
        {"never_reads", "1"},
        // A thousand served at once; of thirty more, those past the limit of 1,013
        // (the probe holds one place) get the refusal and a close.
        {"thousand", "1012/18"},
        {"probe", "still here"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(seen[name], value) << name;
    // Names ending in "_frames" hold numbers whose exact size depends on the machine, so they are
    // checked for being above zero and are not listed in the map above.
    for (const auto& [name, value] : seen)
        if (name.size() > 7 && name.compare(name.size() - 7, 7, "_frames") == 0) {
            EXPECT_GT(std::stoi(value), 0) << name;
        }
    // The connection that does not read was refused more data at some point, so its queue has an
    // upper end and did not take in the flood without limit.
    EXPECT_TRUE(g_floodRefused);
    // Every client that logged in (the probe, five, the two truncated, the
    // flood target, the 2 GB header, the thousand) or upgraded (the WebSocket
    // one) was counted, and each but the probe, still there at the end, left.
    EXPECT_EQ(g_attackConnects, 1 + 5 + 2 + 1 + 1 + 1000 + 1);
    // The connects add up to 1011, so 1010 disconnects are expected.
    EXPECT_EQ(g_attackDisconnects, g_attackConnects - 1);

    // No step waited on a peer: the longest gap between two steps stays far
    // below the attack's length (a generous bound for a loaded machine).
    ASSERT_GT(g_stepTimes.size(), 2u);
    std::chrono::steady_clock::duration longest{};
    // Starts at 1, as each step is compared with the one before it.
    for (size_t i = 1; i < g_stepTimes.size(); ++i) longest = std::max(longest, g_stepTimes[i] - g_stepTimes[i - 1]);
    const long longestMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count());
    // Both figures go into the test report as well, so that they can be followed from run to run
    // even while they stay within the bounds.
    RecordProperty("longest_step_gap_ms", std::to_string(longestMs));
    RecordProperty("resident_growth_kib", std::to_string(g_residentPeak - g_residentAtStart));
    EXPECT_LT(longestMs, 5000);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The address sanitizer keeps freed blocks in quarantine and pads every
    // block; the thread sanitizer keeps shadow memory several times the size
    // of all the program touches: resident memory says nothing of the
    // program's own there.
    constexpr long kResidentBoundKiB = 256 * 1024;
#else
    // 48 MiB, written in KiB like the readings it is compared with. The builds with a sanitizer
    // get 256 MiB.
    constexpr long kResidentBoundKiB = 48 * 1024;
#endif
    // The peak over all steps is used, not the last reading, so memory that was taken during the
    // flood and given back later still counts.
    EXPECT_LT(g_residentPeak - g_residentAtStart, kResidentBoundKiB) << "KiB";
}

}  // namespace
