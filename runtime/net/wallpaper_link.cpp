// The live-wallpaper link and the configuration it carries (wallpaper_link.h).
//
// The configuration lives in one script struct, the holder {"type": "config",
// "value": <configuration>}, kept in the root container for the run; what
// wallpaper_config returns is the holder's "value". The declaration's JSON
// text and the first configuration's text are kept beside it, to be sent
// again when the companion connects and to reset to.
#include "runtime/net/wallpaper_link.h"

#include <json-c/json.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/object.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/lib/ds_json.h"
#include "runtime/net/net_socket.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/script.h"
#include "runtime/script/struct_json.h"
#include "runtime/script/vm_exec.h"
#include "runtime/script/vm_variable.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_world.h"

namespace {

constexpr int32_t kWallpaperEvent = 79;
constexpr int32_t kNoRoomChange = -1;
constexpr uint32_t kMember = MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE;

// Null until Wallpaper_StartNetwork makes it and again after Wallpaper_Shutdown. Everything sent
// from this file outside the class goes through SendText, which tests for that.
std::unique_ptr<NetworkManager> g_manager;

// While this is non-null the holder is a permanent GC root, and through its "value" member it
// keeps the configuration alive. Replacing or clearing it therefore takes two steps: remove the
// root, then drop the pointer.
QVObjectBase* g_WallpaperConfigHolder = nullptr;
bool g_haveDefinition = false;
std::string g_WallpaperDefinitionText;
std::string g_WallpaperInitialConfigText;

// Accepts null, so the result of FindMemberByName can be passed straight in. A struct kind with a
// null object also fails, which lets callers use pObj without another test.
bool IsStruct(const RValue* value) {
    return value && (value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj;
}

// Looked up through the holder each time instead of being cached, so it follows whatever struct
// "value" holds now. Null before a declaration, or if "value" is no longer a struct.
QVObjectBase* Configuration() {
    if (!g_WallpaperConfigHolder) return nullptr;
    RValue* value = g_WallpaperConfigHolder->FindMemberByName("value");
    return IsStruct(value) ? value->pObj : nullptr;
}

// The runtime's JSON writer, as json_stringify writes.
std::string JsonText(const RValue& value) {
    json_object* json = Json_FromValue(&value);
    // json-c owns the returned characters and frees them with the object, so they are copied into
    // the string before json_object_put.
    std::string text = json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
    json_object_put(json);
    return text;
}

RValue StructValue(QVObjectBase* object) {
    RValue value;
    value.kind = VALUE_STRUCT;
    value.pObj = object;
    return value;
}

QVObjectBase* NewStruct() {
    RValue made;
    VM_NewStruct(&made);
    return made.pObj;
}

// A struct's members as (name, value) copies, so the visit adds nothing while it walks.
std::vector<std::pair<std::string, RValue>> Members(QVObjectBase* object) {
    std::vector<std::pair<std::string, RValue>> members;
    object->ForEachMember([&](int slot, RValue* value) {
        // Unset slots are left out here; MergeConfig would otherwise reach its default case on
        // them and stop with a report.
        if ((value->kind & KIND_MASK) != VALUE_UNSET) members.emplace_back(VM_SlotName(slot), *value);
    });
    return members;
}

void PerformWallpaperEvent() {
    PerformEventAll(EVENT_OTHER, kWallpaperEvent);
}

// Fills target from a declaration's entries; false after a reported fault.
bool ParseDefinition(QVObjectBase* target, const RValue& entries) {
    // The caller must have checked that entries is an array, as both callers do, because pArray is
    // read without a kind test. An array without storage counts as empty and yields an empty
    // configuration.
    const RValueArray* array = entries.pArray;
    const int32_t length = array ? array->m_length : 0;
    for (int32_t i = 0; i < length; ++i) {
        RValue entry = array->m_elements[i];
        if (!IsStruct(&entry)) {
            Error_ReportText("Error in LiveWallpaper config definition. Array members should be objects.");
            return false;
        }
        RValue* type = entry.pObj->FindMemberByName("type");
        RValue* name = entry.pObj->FindMemberByName("name");
        RValue* value = entry.pObj->FindMemberByName("value");
        RValue* children = entry.pObj->FindMemberByName("children");
        // Sections become nested structs and other entries plain members. For example
        // [{"type":"section","name":"look","children":[{"name":"size","value":4}]}] gives
        // {"look":{"size":4}}. A section without children is treated like an ordinary entry.
        const bool section =
            type && type->Kind() == VALUE_STRING && std::strcmp(type->CStrOrEmpty(), "section") == 0;
        const bool named = name && name->Kind() == VALUE_STRING;
        // A member that exists but is unset counts as absent, so the tests below need only look
        // for null.
        if (value && value->Kind() == VALUE_UNSET) value = nullptr;
        if (children && children->Kind() == VALUE_UNSET) children = nullptr;
        if (section && children) {
            if (children->Kind() != VALUE_ARRAY) {
                Error_ReportText(
                    "Error in LiveWallpaper config definition. Expected array in children property in section.");
                return false;
            }
            QVObjectBase* inner = NewStruct();
            RValue innerValue = StructValue(inner);
            // The children are parsed even when the section has no name, so a fault in them still
            // fails the declaration. Only then is the finished struct attached, or dropped if
            // there is no name to store it under.
            if (!ParseDefinition(inner, *children)) return false;
            if (named) target->SetMemberValue(name->CStrOrEmpty(), &innerValue, kMember);
            continue;
        }
        // An entry lacking a name or a value is skipped without a report; the rest of the
        // declaration still counts.
        if (!named || !value) continue;
        switch (value->Kind()) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64: target->SetMemberValue(name->CStrOrEmpty(), value, kMember); break;
        default:
            Error_Report("Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.",
                         name->CStrOrEmpty(), int(value->Kind()));
            return false;
        }
    }
    return true;
}

// Merges source into target; false where the merge stopped.
bool MergeConfig(QVObjectBase* source, QVObjectBase* target) {
    // Writes go into target one member at a time and are not rolled back, so members handled
    // before a false return keep their new values. Plain values are added when target lacks them.
    for (auto& [name, value] : Members(source)) {
        switch (value.Kind()) {
        case VALUE_NUMBER:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64: target->SetMemberValue(name.c_str(), &value, kMember); break;
        case VALUE_BOOL: {
            // A truth value arrives as a number: anything but 0 (NaN too) is true.
            const bool on = !(value.val == 0.0);
            target->SetMemberBool(name.c_str(), on, kMember);
            break;
        }
        case VALUE_STRUCT: {
            // A nested struct merges only into a struct target already has under that name; it is
            // never created here. With a target of {"size":4}, an update of {"look":{"size":5}}
            // finds no "look" and returns false without a report.
            RValue* inner = target->FindMemberByName(name.c_str());
            if (!IsStruct(inner) || !value.pObj) return false;
            if (!MergeConfig(value.pObj, inner->pObj)) return false;
            break;
        }
        default:
            Error_Report("Error in LiveWallpaper config update. Unsupported value of property '%s' of kind '%i'.",
                         name.c_str(), int(value.Kind()));
            return false;
        }
    }
    return true;
}

void SendText(const std::string& text) {
    if (g_manager) g_manager->Send(text.data(), int32_t(text.size()));
}

BUILTIN_ROUTINE(F_WallpaperSetConfig) {
    // The result is undefined on every path, including the early returns after a report.
    result.SetUndefined();
    if (argc < 1 || args[0].Kind() != VALUE_ARRAY) {
        Error_ReportText("Error in LiveWallpaper config definition. Expected array.");
        return;
    }
    RValue declaration = args[0];
    QVObjectBase* configuration = NewStruct();
    RValue configurationValue = StructValue(configuration);
    // Held while it is filled: a report unwinds through here.
    GCRoots_AddPermanent(configuration);
    struct Unroot {
        QVObjectBase* object;
        ~Unroot() { GCRoots_RemovePermanent(object); }
    } unroot{configuration};
    // The new declaration is parsed completely before any global changes, so one that fails leaves
    // the earlier configuration and texts in place.
    if (!ParseDefinition(configuration, declaration)) {
        Error_ReportText("Error parsing LiveWallpaper initial config.");
        return;
    }
    if (g_WallpaperConfigHolder) GCRoots_RemovePermanent(g_WallpaperConfigHolder);
    g_WallpaperConfigHolder = nullptr;

    QVObjectBase* definition = NewStruct();
    definition->SetMemberString("type", "config_definition", kMember);
    definition->SetMemberValue("value", &declaration, kMember);
    g_WallpaperDefinitionText = JsonText(StructValue(definition));
    g_haveDefinition = true;

    QVObjectBase* holder = NewStruct();
    holder->SetMemberString("type", "config", kMember);
    holder->SetMemberValue("value", &configurationValue, kMember);
    // From here the holder keeps the configuration alive. This must precede the function's end,
    // where unroot removes the configuration's own root.
    GCRoots_AddPermanent(holder);
    g_WallpaperConfigHolder = holder;
    // Taken before the event runs, so changes that scripts make to the struct in that event do not
    // become the values a reset returns to.
    g_WallpaperInitialConfigText = JsonText(configurationValue);

    PerformWallpaperEvent();
    // Outside wallpaper mode the script still gets its configuration and the event; only the
    // sending is left out. The configuration is written to text after the event, so it carries
    // what the event changed, and the definition goes first.
    if (g_RunnerFlags.wallpaperMode) {
        SendText(g_WallpaperDefinitionText);
        LiveWallpaper_SendConfig();
    }
}

bool GV_WallpaperConfig(CInstance*, int, RValue* result) {
    QVObjectBase* configuration = Configuration();
    // Hands out the configuration object itself, not a copy: members a script writes through it
    // are what SendConfig sends next and what later updates merge into.
    if (!configuration) return false;
    *result = StructValue(configuration);
    return true;
}

}  // namespace

void Wallpaper_RegisterBuiltins() {
    Code_Function_Add("wallpaper_set_config", F_WallpaperSetConfig, 1, 1);
}

// ---- The link ------------------------------------------------------------------------------

NetworkManager::NetworkManager()
    : m_receive(size_t(kBufferSize) + 1), m_message(size_t(kBufferSize) + 1), m_send(size_t(kBufferSize) + 1) {}

// Defined here because the header only forward-declares qvSocket, and destroying the unique_ptr
// needs the complete type.
NetworkManager::~NetworkManager() = default;

void NetworkManager::DropSocket() {
    m_socket.reset();
    // The pending bytes belong to the old stream. Kept, they would be joined to the first bytes of
    // the next connection and misread as a length.
    m_pending = 0;
}

void NetworkManager::Connect() {
    if (m_socket) return;
    static bool started = false;
    // Started once per process; a failed start-up leaves the flag false, so the next attempt tries
    // again.
    if (!started) started = Socket_Startup() >= 0;
    m_socket = std::make_unique<qvSocket>(eSocketType_tcp);
    m_socket->AllocReceiveBuffer(kBufferSize);
    m_socket->Open();
    m_pending = 0;
    g_pDebugConsole->Output("Connecting to %s:%i...\n", host.c_str(), int(port));
    const bool savedAsync = g_network_async_connect;
    // The flag is global and other sockets may read it, so the previous value is put back right
    // after the call. With it set, a non-negative result can mean the connection is still being
    // made, so a non-null m_socket does not prove that the companion has answered.
    g_network_async_connect = true;
    const int result = m_socket->Connect(host.c_str(), port);
    g_network_async_connect = savedAsync;
    if (result < 0) {
        g_pDebugConsole->Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", host.c_str(),
                                int(port), result, errno);
        DropSocket();
    }
}

int NetworkManager::Send(const char* text, int32_t length) {
    if (!m_socket) return -1;
    // The limit keeps prefix and text inside m_send: 65533 bytes of text plus 4 make 65537, the
    // buffer's exact size. A negative length is refused before it could turn into a huge size_t.
    if (length < 0 || length > kMaxSent) {
        g_pDebugConsole->Output("Error sending packet. Message of %i bytes is too long!\n", int(length));
        return -1;
    }
    const uint32_t prefix = uint32_t(length);
    // Built byte by byte so the order does not depend on the machine. The 16-byte ping gets the
    // prefix 10 00 00 00 in hex and goes out as 20 bytes.
    const uint8_t head[4] = {uint8_t(prefix), uint8_t(prefix >> 8), uint8_t(prefix >> 16), uint8_t(prefix >> 24)};
    std::memcpy(m_send.data(), head, 4);
    std::memcpy(m_send.data() + 4, text, size_t(length));
    const int result = m_socket->Send(m_send.data(), length + 4);
    if (result < 0) g_pDebugConsole->Output("Error sending packet. Error code: %i!\n", result);
    return result;
}

void NetworkManager::Process() {
    const int64_t now = Timing_Now();
    if (now - m_lastAttempt >= interval) {
        // Stored before the attempt, so a failure also waits a full interval, 10 seconds by
        // default, instead of retrying every step. Connect does nothing while a socket exists, so
        // on a live link this branch only pings.
        m_lastAttempt = now;
        Connect();
        if (!m_socket) return;
        static const char kPing[] = "{\"type\": \"ping\"}";
        const int result = Send(kPing, int32_t(sizeof kPing - 1));
        if (result < 0) {
            DropSocket();
            return;
        }
    }
    if (!m_socket) return;
    // Bytes the kernel did not take at once (a connection still being made) go first.
    if (!m_socket->FlushSendQueue()) {
        g_pDebugConsole->Output("Error sending packet. Error code: %i!\n", -1);
        DropSocket();
        return;
    }
    if (m_socket->Available() <= 0) return;
    // Appends after the incomplete message. The room is never zero: the loop below leaves either
    // fewer than 4 bytes or an unfinished message of at most 65532, so at most 65535 of the 65536
    // bytes are in use.
    const int count = m_socket->Recv(m_receive.data() + m_pending, kBufferSize - m_pending);
    if (count < 0) return;
    g_pDebugConsole->Output("NetworkManager::Process, read %i bytes.\n", count);
    m_pending += count;
    // Whole messages from the front; before each is handled the rest moves to
    // the buffer's start, so a script error raised while handling leaves the
    // buffer as it should be for the next step.
    while (m_pending >= 4) {
        const uint8_t* p = m_receive.data();
        // Each byte is widened to uint32_t before its shift; as a plain int, a last byte of 0x80
        // or more shifted by 24 would run into the sign bit.
        const uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (length > uint32_t(kMaxReceived)) {
            // No buffer holds it, and the stream cannot be followed past it.
            g_pDebugConsole->Output("NetworkManager::Process, message of %u bytes is too long; disconnecting.\n",
                                    unsigned(length));
            DropSocket();
            return;
        }
        // The loop condition keeps m_pending - 4 from going negative before the cast. With 60
        // bytes pending and a length of 100, 56 is less than 100, so the bytes stay at the
        // buffer's start.
        if (uint32_t(m_pending - 4) < length) return;  // its rest comes with a later receive
        std::memcpy(m_message.data(), p + 4, length);
        m_message[length] = '\0';
        const int32_t used = 4 + int32_t(length);
        // The ranges may overlap, hence memmove. Two pings received together make 40 bytes: the
        // first uses 20, the other 20 move to the front and the loop takes them next.
        std::memmove(m_receive.data(), m_receive.data() + used, size_t(m_pending - used));
        m_pending -= used;
        g_pDebugConsole->Output("NetworkManager::Process, processing message of %i bytes: %s.\n", int(length),
                                m_message.data());
        HandleMessage(m_message.data());
        if (!m_socket) return;
    }
}

void NetworkManager::HandleMessage(const char* text) {
    RValue packet;
    if (!Json_ParseToValue(&packet, text)) {
        Error_ReportText("JSON parse error of packet.");
        return;
    }
    if (!IsStruct(&packet)) {
        Error_ReportText("Unsupported structure of packet.");
        return;
    }
    RValue* typeMember = packet.pObj->FindMemberByName("type");
    RValue* valueMember = packet.pObj->FindMemberByName("value");
    // An unset value is treated as missing. For "config_update" that leads to the expected-object
    // report, while "connected" simply skips its merge.
    if (valueMember && valueMember->Kind() == VALUE_UNSET) valueMember = nullptr;
    const std::string type = typeMember && typeMember->Kind() == VALUE_STRING ? typeMember->CStrOrEmpty() : "";
    if (type == "config_update") {
        LiveWallpaper_ApplyConfigUpdate(valueMember);
    } else if (type == "config_reset") {
        LiveWallpaper_ResetConfig();
    } else if (type == "connected") {
        // The companion's values are merged before the configuration is sent, so what goes back
        // already includes them. A packet with an unknown type, or none, falls through and is
        // ignored.
        if (valueMember) LiveWallpaper_ApplyConfigUpdate(valueMember);
        LiveWallpaper_SendDefinition();
        LiveWallpaper_SendConfig();
    }
}

// ---- The configuration ---------------------------------------------------------------------

void LiveWallpaper_ApplyConfigUpdate(const RValue* value) {
    QVObjectBase* configuration = Configuration();
    if (!configuration) return;
    if (!IsStruct(value)) {
        Error_ReportText("Error in LiveWallpaper config update. Expected object as argument.");
        return;
    }
    // The merge's result is not used: the event runs even after a merge that stopped early, since
    // members written before the stop have already changed.
    MergeConfig(value->pObj, configuration);
    PerformWallpaperEvent();
}

void LiveWallpaper_ApplyConfigJson(const char* text) {
    RValue parsed;
    // Parsing comes first, so malformed text is reported even when no configuration exists, while
    // well-formed text is then quietly dropped.
    if (!Json_ParseToValue(&parsed, text)) {
        Error_ReportText("JSON parse error of LiveWallpaper config update.");
        return;
    }
    QVObjectBase* configuration = Configuration();
    if (!configuration) return;
    if (!IsStruct(&parsed)) {
        Error_ReportText("Error in LiveWallpaper config update. Expected object as argument.");
        return;
    }
    MergeConfig(parsed.pObj, configuration);
    PerformWallpaperEvent();
}

// A reset merges the first values back: settings the companion added since stay.
void LiveWallpaper_ResetConfig() {
    // Starting from the saved text gives a fresh struct each time, so nothing scripts did to the
    // live configuration can alter the first values. The event runs inside this call, before the
    // result is sent.
    LiveWallpaper_ApplyConfigJson(g_WallpaperInitialConfigText.c_str());
    LiveWallpaper_SendConfig();
}

void LiveWallpaper_SendConfig() {
    if (!g_RunnerFlags.wallpaperMode || !g_WallpaperConfigHolder) return;
    // The holder already has the message's shape, so it is written whole, as in
    // {"type":"config","value":{"size":4}}.
    SendText(JsonText(StructValue(g_WallpaperConfigHolder)));
}

void LiveWallpaper_SendDefinition() {
    if (!g_RunnerFlags.wallpaperMode || !g_haveDefinition) return;
    SendText(g_WallpaperDefinitionText);
}

// ---- Start-up, the step and the end of a run -----------------------------------------------

void Wallpaper_StartNetwork() {
    if (!g_manager) g_manager = std::make_unique<NetworkManager>();
    g_manager->Connect();
}

NetworkManager* Wallpaper_GetNetworkManager() {
    return g_manager.get();
}

void Wallpaper_Shutdown() {
    // The manager goes first and takes its socket with it. Clearing the holder, flag and texts
    // keeps a later run in the same process from sending this run's settings.
    g_manager.reset();
    if (g_WallpaperConfigHolder) GCRoots_RemovePermanent(g_WallpaperConfigHolder);
    g_WallpaperConfigHolder = nullptr;
    g_haveDefinition = false;
    g_WallpaperDefinitionText.clear();
    g_WallpaperInitialConfigText.clear();
}

void Wallpaper_Pass() {
    // While a room change is pending the whole step is skipped, pings included, so no wallpaper
    // event reaches instances in between. Data already received waits for a later pass.
    if (g_RunnerFlags.wallpaperMode && g_manager && g_NewRoom == kNoRoomChange) g_manager->Process();
}

void Wallpaper_Install() {
    static const BuiltinVariableBinding kVariables[] = {
        {"wallpaper_config", GV_WallpaperConfig, nullptr},
    };
    Variable_BuiltIn_Bind(kVariables);
}
