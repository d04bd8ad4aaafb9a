/*
 * Answers what the runtime asks of the operating system: opening addresses, identifying the
 * machine, and reading the screen density, locale, kernel release and network state. OpenURL
 * checks the scheme of an address and then hands a command line to g_UrlLauncherServices. Started
 * programs stay in g_launched until they are reaped, which happens at the next spawn or on a
 * direct call. Most queries answer failure with a fixed value, such as 96 dots per inch or version
 * -1.
 */
#include "runtime/platform/os_services.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/gpu.h"
#include "platform/machine_id.h"
#include "platform/window.h"
#include "runtime/core/error_report.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/gfx/display.h"
#include "runtime/io/digest.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_map.h"
#include "runtime/window/game_window.h"

extern char** environ;

UrlLauncherServices g_UrlLauncherServices;

namespace {

// The comma expression makes the registration run during static initialisation. The services
// object is defined above it in the same file, so it is already initialised by then.
const bool g_listed = (ServiceCensus_Add("UrlLauncherServices", g_UrlLauncherServices), true);

// Children started and not yet collected. An entry leaves only through OsServices_ReapLaunched.
std::vector<pid_t> g_launched;

// A text shorter than the prefix fails at its closing NUL, so nothing past its end is read. The
// casts matter because tolower is undefined for negative char values.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(uint8_t(*text)) != std::tolower(uint8_t(*prefix))) return false;
    return true;
}

// A scheme as addresses write it: a letter, then letters, digits, "+", "-", ".".
bool HasWellFormedScheme(const char* url) {
    const char* colon = std::strchr(url, ':');
    if (!colon || colon == url || !std::isalpha(uint8_t(url[0]))) return false;
    for (const char* c = url; c < colon; ++c)
        if (!std::isalnum(uint8_t(*c)) && *c != '+' && *c != '-' && *c != '.') return false;
    return true;
}

// Two nested SHA-1 passes over a 64-byte key block: first the block xor 0x36 followed by the
// message, then the block xor 0x5c followed by the 20-byte inner digest. Shorter keys are padded
// with zeros by the cleared block.
std::string HmacSha1Text(const std::string& key, const std::string& message) {
    uint8_t block[64] = {};
    std::memcpy(block, key.data(), key.size() < 64 ? key.size() : 64);
    uint8_t inner[64], outer[64];
    for (int i = 0; i < 64; ++i) {
        inner[i] = block[i] ^ 0x36;
        outer[i] = block[i] ^ 0x5c;
    }
    SHA1_State state;
    SHA1_Init(&state);
    SHA1_Update(&state, inner, 64);
    SHA1_Update(&state, message.data(), message.size());
    SHA1_Final(&state);
    uint8_t innerDigest[20];
    SHA1_Bytes(state, innerDigest);
    SHA1_Init(&state);
    SHA1_Update(&state, outer, 64);
    SHA1_Update(&state, innerDigest, 20);
    SHA1_Final(&state);
    return SHA1_Text(state);
}

const char* LocaleName() {
    // Messages follow LC_ALL, then LC_MESSAGES, then LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset, so the next one is tried.
        if (value && *value) return value;
    }
    return "";
}

}  // namespace

// Needs argv to end with a null pointer; argv[0] is looked up in PATH. Returns once the child is
// started and does not wait for it. Reaping first keeps finished children from piling up as
// zombies.
bool OsServices_SpawnDetached(const char* const* argv) {
    OsServices_ReapLaunched();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    g_launched.push_back(pid);
    return true;
}

void OsServices_ReapLaunched() {
    for (size_t i = 0; i < g_launched.size();) {
        int status = 0;
        // With WNOHANG, 0 means the child is still running. Both a finished child and an error
        // drop the entry, so a pid that can no longer be waited for does not stay forever.
        if (waitpid(g_launched[i], &status, WNOHANG) != 0) {
            // The last entry takes the freed place, so i stays put and that entry is looked at
            // next. Order does not matter here.
            g_launched[i] = g_launched.back();
            g_launched.pop_back();
        } else {
            ++i;
        }
    }
}

// The schemes whose handler is a browser or a mail program. Any other scheme
// may name a handler that runs what the address carries (vbscript:, data:,
// view-source:file:, a desktop's own schemes), so the opener never sees it.
bool IsOpenableScheme(const char* url) {
    for (const char* scheme : {"http:", "https:", "mailto:"})
        if (StartsWithNoCase(url, scheme)) return true;
    return false;
}

UrlTarget Url_Classify(const char* text) {
    const char* colon = std::strchr(text, ':');
    // A colon in second place is a drive letter, as in "C:\a.txt", so such a text is a file, like
    // one with no colon at all.
    if (!colon || colon == text + 1) return UrlTarget::File;
    return IsOpenableScheme(text) ? UrlTarget::Address : UrlTarget::Unsupported;
}

std::string Url_Normalise(const char* text) {
    std::string out;
    for (const char* c = text; *c;) {
        char ch = *c == '\\' ? '/' : *c;
        if (ch != '/') {
            out.push_back(ch);
            ++c;
            continue;
        }
        size_t run = 0;
        while (*c == '/' || *c == '\\') ++run, ++c;
        bool afterColon = !out.empty() && out.back() == ':';
        out.append(afterColon && run >= 2 ? 2 : 1, '/');
    }
    return out;
}

std::string Url_FileUri(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char c : path) {
        uint8_t b = uint8_t(c);
        if (std::isalnum(b) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(digits[b >> 4]);
            uri.push_back(digits[b & 15]);
        }
    }
    return uri;
}

// Returns 0 when the opener was launched and 1 when the address was refused or the launch failed.
// It does not learn what the opener did with the address.
double OpenURL(const char* url) {
    // An argument that is not an address (say one that looks like an option)
    // never reaches the opener.
    if (!url || (!HasWellFormedScheme(url))) {
        Debug_Printf("OpenURL: not an address with a scheme.\n");
        return 1.0;
    }
    // The last gate before a program starts: web and mail addresses, and the
    // file addresses url_open makes itself of files the sandbox resolved.
    if (!IsOpenableScheme(url) && !StartsWithNoCase(url, "file:")) {
        Debug_Printf("OpenURL: the address's scheme is not opened.\n");
        return 1.0;
    }
    const char* argv[] = {"xdg-open", url, nullptr};
    if (!g_UrlLauncherServices.launch(argv)) {
        Debug_Printf("OpenURL: xdg-open failed.\n");
        return 1.0;
    }
    return 0.0;
}

std::string Machine_GetIdentifier() {
    std::string id = Platform_GetMachineGuid();
    // Passed on without a digest, so that callers can recognise it; OsInfo_CreateMap then leaves
    // out the udid key.
    if (id == "NOT SUPPORTED") return id;
    // The machine's own identifier stays private to the system; what scripts
    // see is a keyed digest of it: stable on this machine, but not the id.
    return HmacSha1Text("ORVENA runtime machine identifier", id);
}

// The map goes into the shared table and the caller gets its index, through which it must later be
// freed. The lock is held from the start until the map is in its slot.
int32_t OsInfo_CreateMap() {
    DsMutexLock lock;
    CDS_Map* map = new CDS_Map();
    auto add = [map](const char* key, const RValue& value) {
        RValue name;
        RValue_SetString(&name, key);
        map->Add(&name, &value);
    };
    auto text = [](const char* s) {
        RValue value;
        RValue_SetString(&value, s ? s : "");
        return value;
    };
    auto pointer = [](void* p) {
        RValue value;
        value.kind = VALUE_PTR;
        value.flags = 0;
        value.ptr = p;
        return value;
    };
    // The adapter as the GPU layer names it; the bus numbers and memory sizes
    // of a PCI adapter are not known through the context, so they read 0.
    add("video_adapter_description", text(PlatGpu_Ready() ? PlatGpu_Renderer() : ""));
    for (const char* key : {"video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid",
                            "video_adapter_revision", "video_adapter_dedicatedvideomemory",
                            "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory"})
        add(key, RValue(0.0));
    add("video_d3d11_device", pointer(Display_GetDeviceHandle()));
    add("video_d3d11_context", pointer(Display_GetDeviceHandle()));
    add("video_d3d11_swapchain", pointer(g_hWnd ? PlatWindow_Native(g_hWnd) : nullptr));
    std::string id = Machine_GetIdentifier();
    if (id != "NOT SUPPORTED") add("udid", text(id.substr(0, 2047).c_str()));
    add("is64bit", RValue(sizeof(void*) == 8 ? 1.0 : 0.0));
    int32_t index = DsMap_AllocIndex();
    Ds_Table(DS_KIND_MAP).m_items[index] = map;
    return index;
}

double Display_GetDpiX() {
    float dpi = 0;
    // Both a failed query and a density of 0 fall back to 96.
    return PlatDisplay_Dpi(0, &dpi, nullptr) && dpi > 0 ? double(dpi) : 96.0;
}

double Display_GetDpiY() {
    float dpi = 0;
    return PlatDisplay_Dpi(0, nullptr, &dpi) && dpi > 0 ? double(dpi) : 96.0;
}

// Reads letters up to a separator, then letters again, so "en_GB.UTF-8" gives "en" and "GB", and
// "pt" gives "pt" with an empty region. Either output may be null when the caller wants just the
// other.
void Os_ParseLocale(const char* locale, std::string* language, std::string* region) {
    std::string lang, country;
    const char* c = locale ? locale : "";
    while (std::isalpha(uint8_t(*c)) && lang.size() < 10) lang.push_back(char(std::tolower(uint8_t(*c++))));
    if (*c == '_' || *c == '-') {
        ++c;
        while (std::isalpha(uint8_t(*c)) && country.size() < 10) country.push_back(char(std::toupper(uint8_t(*c++))));
    }
    // "C" and "POSIX" name no language: the user reads the system's English.
    if (lang.size() < 2 || lang == "posix") {
        lang = "en";
        country = "US";
    }
    if (language) *language = lang;
    if (region) *region = country;
}

const char* Os_GetLanguage() {
    // Static so that the returned pointer outlives the call. The next call rewrites the string, so
    // callers should copy what they keep.
    static std::string language;
    Os_ParseLocale(LocaleName(), &language, nullptr);
    return language.c_str();
}

const char* Os_GetRegion() {
    static std::string region;
    Os_ParseLocale(LocaleName(), nullptr, &region);
    return region.c_str();
}

// Packs major and minor into one number and ignores the rest: "6.8.0" gives 6 * 65536 + 8 =
// 393224. A minor above 65535 would spill into the major part, so it is refused with -1.
double Os_ParseRelease(const char* release) {
    char* end = nullptr;
    long major = std::strtol(release, &end, 10);
    if (end == release || *end != '.') return -1;
    const char* minorText = end + 1;
    long minor = std::strtol(minorText, &end, 10);
    if (end == minorText || major < 0 || minor < 0 || minor > 65535) return -1;
    return double(major) * 65536.0 + double(minor);
}

double Os_GetVersion() {
    utsname name;
    if (uname(&name) != 0) return -1;
    return Os_ParseRelease(name.release);
}

// True when some interface other than loopback is up, running and has an IPv4 or IPv6 address.
// That says nothing about whether a remote host can be reached.
bool Net_IsConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        // An interface may have no address at all, so the pointer is checked before its family is
        // read.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
        if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
        int family = a->ifa_addr->sa_family;
        connected = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return connected;
}

double Window_GetBackBufferWidth() {
    return Display_GetWindowWidth();
}

double Window_GetBackBufferHeight() {
    return Display_GetWindowHeight();
}
