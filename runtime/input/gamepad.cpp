/*
 * Keeps two tables, a list of mappings and a row of pad slots, and answers what a pad's buttons
 * and axes read now and at the push before. Mapping text goes through the parser to the head of
 * the list, and a pad given a GUID borrows the first entry that fits it, while a pad given its own
 * text owns that mapping. Raw values come in by the push methods, which keep the old values so
 * that presses and releases can be told from the change. Sizes must be set before a push, since it
 * copies as many values as the current counts say.
 */
#include "runtime/input/gamepad.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/io/async_request.h"
#include "runtime/io/load_save.h"

// A name's position is its input number and indexes a mapping's entries, so the order matters.
// Each full stick axis is followed by its "+" half and its "-" half: leftx is 16, +leftx 17 and
// -leftx 18, and the value lookup reaches the halves by adding 1 and 2.
const char* const g_GamepadInputNames[GAMEPAD_INPUTS] = {
    "a",       "b",      "x",      "y",     "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",   "start",  "leftstick", "rightstick", "dpup", "dpdown", "dpleft", "dpright",
    "leftx",   "+leftx", "-leftx", "lefty", "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx", "righty", "+righty", "-righty", "back",
};

namespace {

constexpr int32_t kSystemEvent = 75;
constexpr int32_t kLeftX = 16, kLeftY = 19, kRightX = 22, kRightY = 25;

// Pads may hold bare pointers to these mappings. An insert moves the unique_ptrs but not the
// mappings, so those pointers stay good; before a mapping is removed, the pads that borrow it must
// let go.
std::vector<std::unique_ptr<GamepadMapping>> g_database;  // head first
std::vector<std::unique_ptr<Gamepad>> g_slots;

std::string GuidText(const uint8_t guid[16]) {
    // 32 digits and the end mark; each snprintf also writes a zero byte, which the next one
    // overwrites.
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", guid[i]);
    return text;
}

// Case is ignored and an unknown name counts as Windows. The lookup by GUID takes only the running
// platform, so such a mapping sits in the list without being found.
int32_t PlatformFromName(const std::string& value) {
    if (strcasecmp(value.c_str(), "windows") == 0) return GAMEPAD_PLATFORM_WINDOWS;
    if (strcasecmp(value.c_str(), "mac os x") == 0) return GAMEPAD_PLATFORM_MACOS;
    if (strcasecmp(value.c_str(), "linux") == 0) return GAMEPAD_PLATFORM_LINUX;
    if (strcasecmp(value.c_str(), "android") == 0) return GAMEPAD_PLATFORM_ANDROID;
    return GAMEPAD_PLATFORM_WINDOWS;
}

const char* PlatformName(int32_t platform) {
    switch (platform) {
        case GAMEPAD_PLATFORM_MACOS: return "Mac OS X";
        case GAMEPAD_PLATFORM_ANDROID: return "android";
        case GAMEPAD_PLATFORM_LINUX: return "linux";
        default: return "Windows";
    }
}

// The digits after position; -1 when there are none (a field such as "b"
// alone maps to nothing rather than to input 0).
int32_t Number(const std::string& text, size_t position) {
    if (position >= text.size() || !std::isdigit(static_cast<unsigned char>(text[position]))) return -1;
    // strtol stops at the first character that is no digit, so "2~" gives 2 and "0.4" gives 0.
    return int32_t(std::strtol(text.c_str() + position, nullptr, 10));
}

// Writes the entry only when a source and its numbers are found, so a bad value leaves what an
// earlier field set. "-a1~" becomes axis 1 with the negative and inverted flags, and "h0.4"
// becomes hat 0 with mask 4. A lone sign is dropped without a log line.
void ParseValue(GamepadMappingEntry& entry, const std::string& value) {
    size_t at = 0;
    int32_t flags = 0;
    if (value[0] == '+') flags = GAMEPAD_FLAG_POSITIVE, at = 1;
    else if (value[0] == '-') flags = GAMEPAD_FLAG_NEGATIVE, at = 1;
    if (at >= value.size()) return;
    char source = value[at];
    int32_t index = Number(value, at + 1);
    GamepadMappingEntry parsed;
    if (source == 'a') {
        parsed.kind = GAMEPAD_ENTRY_AXIS;
        if (value.back() == '~') flags |= GAMEPAD_FLAG_INVERTED;
    } else if (source == 'b') {
        parsed.kind = GAMEPAD_ENTRY_BUTTON;
    } else if (source == 'h') {
        parsed.kind = GAMEPAD_ENTRY_HAT;
        size_t dot = value.find('.', at);
        parsed.hatMask = dot == std::string::npos ? -1 : Number(value, dot + 1);
        // A hat needs both numbers; a missing mask voids the index so that the check below rejects
        // the value.
        if (parsed.hatMask < 0) index = -1;
    } else {
        Debug_Printf("Unable to parse gamepad mapping value - %s", value.c_str());
        return;
    }
    if (index < 0) {
        Debug_Printf("Unable to parse gamepad mapping value - %s", value.c_str());
        return;
    }
    parsed.index = index;
    parsed.inputFlags = flags;
    entry = parsed;
}

void PostSystem(const char* type, int32_t slot) {
    AsyncMapEntry entries[] = {{"event_type", 0, type}, {"pad_index", double(slot), nullptr}};
    int32_t map = g_AsyncMapServices.create(entries, 2);
    if (map >= 0) Async_PostEvent(map, kSystemEvent);
}

}  // namespace

std::unique_ptr<GamepadMapping> GamepadMapping_Parse(const char* text) {
    if (!text) return nullptr;
    std::string line = text;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t first = line.find(',');
    // Without a first comma there is no second search: npos + 1 would wrap to 0 and look from the
    // start again.
    size_t second = first == std::string::npos ? first : line.find(',', first + 1);
    if (second == std::string::npos) return nullptr;
    auto mapping = std::make_unique<GamepadMapping>();
    mapping->guid = line.substr(0, first);
    mapping->name = line.substr(first + 1, second - first - 1);
    size_t at = second + 1;
    while (at < line.size()) {
        size_t end = line.find(',', at);
        if (end == std::string::npos) end = line.size();
        std::string field = line.substr(at, end - at);
        at = end + 1;
        size_t colon = field.find(':');
        // A field without a colon ends the parse: the fields before it count and the later ones
        // are not read. A closing comma makes no such field, since the loop stops at the line's
        // end.
        if (colon == std::string::npos) break;
        std::string key = field.substr(0, colon), value = field.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            // A line without this field keeps the running platform, the struct's default.
            mapping->platform = PlatformFromName(value);
            continue;
        }
        if (value.empty()) continue;
        for (int32_t input = 0; input < GAMEPAD_INPUTS; ++input)
            if (strcasecmp(key.c_str(), g_GamepadInputNames[input]) == 0) {
                ParseValue(mapping->entries[input], value);
                break;
            }
        // Fields of other names (crc, hint, sdk...) belong to other readers.
    }
    return mapping;
}

bool GamepadMapping_AddLine(const char* text) {
    std::unique_ptr<GamepadMapping> mapping = GamepadMapping_Parse(text);
    if (!mapping) {
        Debug_Printf("Unable to parse mapping string - %s\n", text ? text : "");
        return false;
    }
    // Tells clearing the database which pads borrow from it and must let go.
    mapping->ownedByDatabase = true;
    g_database.insert(g_database.begin(), std::move(mapping));
    return true;
}

// Works by length, so the text needs no end mark. "\r\n" yields an extra empty line, which is
// skipped. As each line goes to the head, a later line for the same GUID and platform wins over an
// earlier one.
int32_t GamepadMapping_LoadDatabase(const char* text, size_t length) {
    int32_t added = 0;
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
        std::string line(text + at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (GamepadMapping_AddLine(line.c_str())) ++added;
    }
    return added;
}

int32_t GamepadMapping_LoadFile(const char* name) {
    if (!name) return 0;
    int64_t size = 0;
    char* text = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size) : nullptr;
    // A save file that gives no text falls back to the bundle just as a missing one does.
    if (!text) text = LoadSave_ReadBundleFile(name, &size);
    if (!text) return 0;
    int32_t added = GamepadMapping_LoadDatabase(text, size_t(size));
    MemoryManager::Free(text);
    return added;
}

// Walks from the head, so the first match is the newest. The database keeps ownership, and the
// pointer is good until the database is cleared.
const GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]) {
    std::string text = GuidText(guid);
    for (const auto& mapping : g_database)
        if (mapping->platform == GAMEPAD_RUNNING_PLATFORM && strcasecmp(mapping->guid.c_str(), text.c_str()) == 0)
            return mapping.get();
    return nullptr;
}

// Writes the entries in input order, whatever order they were read in, and leaves out the unmapped
// ones. The closing comma is accepted by the parser.
std::string GamepadMapping_ToString(const GamepadMapping& mapping) {
    std::string text = mapping.guid + "," + mapping.name + ",platform:" + PlatformName(mapping.platform) + ",";
    for (int32_t input = 0; input < GAMEPAD_INPUTS; ++input) {
        const GamepadMappingEntry& e = mapping.entries[input];
        if (e.kind == GAMEPAD_ENTRY_NONE) continue;
        text += g_GamepadInputNames[input];
        text += ':';
        if (e.kind == GAMEPAD_ENTRY_AXIS) text += "a" + std::to_string(e.index);
        else if (e.kind == GAMEPAD_ENTRY_BUTTON) text += "b" + std::to_string(e.index);
        else text += "h" + std::to_string(e.index) + "." + std::to_string(e.hatMask);
        text += ',';
    }
    return text;
}

const std::vector<std::unique_ptr<GamepadMapping>>& GamepadMapping_Database() {
    return g_database;
}

// A pad whose mapping came from its own string keeps it.
void GamepadMapping_ClearDatabase() {
    // Pads borrowing a database mapping let go of it first.
    for (auto& pad : g_slots)
        if (pad && pad->Mapping() && pad->Mapping()->ownedByDatabase) pad->RemoveMapping();
    g_database.clear();
}

// Sets marks but clears none, so the caller hands in a zeroed array. An index at or past the
// length is passed over.
static void MarkUsed(const GamepadMapping& mapping, int32_t kind, bool* marks, int32_t length) {
    for (const GamepadMappingEntry& e : mapping.entries)
        if (e.kind == kind && e.index >= 0 && e.index < length) marks[e.index] = true;
}
void GamepadMapping_UsedAxes(const GamepadMapping& mapping, bool* marks, int32_t length) {
    MarkUsed(mapping, GAMEPAD_ENTRY_AXIS, marks, length);
}
void GamepadMapping_UsedButtons(const GamepadMapping& mapping, bool* marks, int32_t length) {
    MarkUsed(mapping, GAMEPAD_ENTRY_BUTTON, marks, length);
}

// Tries the input's own entry, then, for a full stick axis, its two halves. The first that applies
// gives s from 0 to 1, which is spread over the input's range. With "+leftx:+a0", "-leftx:-a0" and
// a raw -0.4, the plus half is passed over, the minus half gives s = 0.6, and the result is -1 +
// 0.6 = -0.4.
float getMappedPadValueForMappingInput(const GamepadMapping& mapping, int32_t input, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount) {
    if (input < 0 || input >= GAMEPAD_INPUTS) return 0.0f;
    int32_t candidates[3] = {input, -1, -1};
    if (input == kLeftX || input == kLeftY || input == kRightX || input == kRightY) {
        candidates[1] = input + 1;
        candidates[2] = input + 2;
    }
    for (int32_t candidate : candidates) {
        if (candidate < 0) continue;
        const GamepadMappingEntry& e = mapping.entries[candidate];
        if (e.kind == GAMEPAD_ENTRY_NONE) continue;
        const char* name = g_GamepadInputNames[candidate];
        bool fullAxis = candidate == kLeftX || candidate == kLeftY || candidate == kRightX || candidate == kRightY;
        // Full axes span -1 to 1, names that begin with "-" span -1 to 0, and the rest 0 to 1.
        float low = fullAxis || name[0] == '-' ? -1.0f : 0.0f;
        float high = name[0] == '-' ? 0.0f : 1.0f;
        float s = 0.0f;
        if (e.kind == GAMEPAD_ENTRY_AXIS) {
            float v = e.index >= 0 && e.index < axisCount ? axes[e.index] : 0.0f;
            if (e.inputFlags & GAMEPAD_FLAG_POSITIVE) {
                // The raw axis is on its other side, so the next candidate is tried; when none is
                // left the result is 0.
                if (v < 0) continue;
                s = v;
            } else if (e.inputFlags & GAMEPAD_FLAG_NEGATIVE) {
                if (v > 0) continue;
                s = v + 1.0f;
            } else {
                // A whole raw axis is moved from -1..1 to 0..1: a trigger that rests at -1 reads
                // 0, and at a raw 0 it reads 0.5.
                s = (v + 1.0f) / 2.0f;
            }
        } else if (e.kind == GAMEPAD_ENTRY_BUTTON) {
            s = e.index >= 0 && e.index < buttonCount ? buttons[e.index] : 0.0f;
        } else if (e.kind == GAMEPAD_ENTRY_HAT) {
            int32_t hat = e.index >= 0 && e.index < hatCount ? hats[e.index] : 0;
            // The hat's directions are bits, and one shared bit is enough: with mask 4 a hat value
            // of 6 reads 1.
            s = (hat & e.hatMask) != 0 ? 1.0f : 0.0f;
        } else {
            Debug_Printf("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.kind);
            continue;
        }
        return low + (high - low) * s;
    }
    return 0.0f;
}

// Member defaults are set before the body runs, so the hat count is 0 here and a new pad has no
// hats until ResizeWithHats gives it some.
Gamepad::Gamepad(int32_t buttonTotal, int32_t axisTotal) {
    Resize(buttonTotal, axisTotal);
}

void Gamepad::SetConnected(bool now) {
    // Repeating the same state does nothing, so a caller may set it at every update and still post
    // one event per change.
    if (now == connected) return;
    connected = now;
    PostSystem(now ? "gamepad discovered" : "gamepad lost", slot);
    if (!now) {
        // Old and new values are both zeroed, so with a threshold above 0 the loss itself reads as
        // neither a press nor a release.
        std::fill(buttons.begin(), buttons.end(), 0.0f);
        std::fill(previousButtons.begin(), previousButtons.end(), 0.0f);
        std::fill(axes.begin(), axes.end(), 0.0f);
        std::fill(previousAxes.begin(), previousAxes.end(), 0.0f);
        std::fill(hats.begin(), hats.end(), 0);
        std::fill(previousHats.begin(), previousHats.end(), 0);
    }
}

void Gamepad::SetDescription(const char* text) {
    description.assign(text ? text : "");
    if (description.size() > 511) description.resize(511);
}

// The old mapping goes first, so an unknown GUID leaves the pad with none. What is found is only
// borrowed, and a newer line added later has no effect until a GUID is assigned again.
void Gamepad::AssignGuid(const uint8_t guid[16]) {
    RemoveMapping();
    guidText = GuidText(guid);
    m_mapping = GamepadMapping_Find(guid);
    if (!m_mapping) Debug_Printf("No gamepad mapping found for GUID %s\n", guidText.c_str());
}

// The pad owns this mapping. Text that can't be parsed leaves it with none rather than with the
// former one.
void Gamepad::SetMappingFromString(const char* text) {
    RemoveMapping();
    m_owned = GamepadMapping_Parse(text);
    m_mapping = m_owned.get();
}

void Gamepad::RemoveMapping() {
    m_owned.reset();
    m_mapping = nullptr;
}

bool Gamepad::MappingString(std::string* text) const {
    if (!m_mapping) return false;
    *text = GamepadMapping_ToString(*m_mapping);
    return true;
}

void Gamepad::PushState(const float* newButtons, const float* newAxes) {
    PushStateWithHats(newButtons, newAxes, nullptr);
}

// The current values become the previous ones even where an array is null, so an input that was
// not renewed stops reading as just pressed or released. An array that is given must hold at least
// the matching count of values.
void Gamepad::PushStateWithHats(const float* newButtons, const float* newAxes, const int32_t* newHats) {
    previousButtons = buttons;
    previousAxes = axes;
    previousHats = hats;
    if (newButtons) std::copy(newButtons, newButtons + buttonCount, buttons.begin());
    if (newAxes) std::copy(newAxes, newAxes + axisCount, axes.begin());
    if (newHats) std::copy(newHats, newHats + hatCount, hats.begin());
}

void Gamepad::Resize(int32_t buttonTotal, int32_t axisTotal) {
    ResizeWithHats(buttonTotal, axisTotal, hatCount);
}

// Negative totals count as 0. Values within the new size are kept and added ones start at 0, in
// the current and previous arrays alike, so both stay equally long and resizing to the same size
// at each update loses nothing.
void Gamepad::ResizeWithHats(int32_t buttonTotal, int32_t axisTotal, int32_t hatTotal) {
    buttonCount = std::max(0, buttonTotal);
    axisCount = std::max(0, axisTotal);
    hatCount = std::max(0, hatTotal);
    buttons.resize(size_t(buttonCount));
    previousButtons.resize(size_t(buttonCount));
    axes.resize(size_t(axisCount));
    previousAxes.resize(size_t(axisCount));
    hats.resize(size_t(hatCount));
    previousHats.resize(size_t(hatCount));
}

// Only stores the strengths, held to 0..1; the update of the slots sends them to the device.
void Gamepad::SetVibration(float left, float right) {
    vibrationLeft = std::clamp(left, 0.0f, 1.0f);
    vibrationRight = std::clamp(right, 0.0f, 1.0f);
}

// Code 0x1003 reads button 3 and 0x8001 reads axis 1 negated. A code below 0 or past the counts
// reads 0, and the deadzone is not applied to buttons.
float Gamepad::AxisValue(int32_t code) const {
    if (code < 0) return 0.0f;
    if (code & GAMEPAD_CODE_CROSS) {
        int32_t button = code & 0xFFF;
        return button < buttonCount ? buttons[size_t(button)] : 0.0f;
    }
    int32_t axis = code & 0xFFF;
    if (axis >= axisCount) return 0.0f;
    float v = axes[size_t(axis)];
    float d = axisDeadzone;
    // Values inside the deadzone become 0 and the rest are stretched to keep the full range: with
    // 0.2, a raw 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. A deadzone of 1 or more has its own branch, as
    // 1 - d would then be 0 or less.
    if (d > 0) {
        if (std::fabs(v) < d) v = 0.0f;
        else if (d >= 1) v = v < 0 ? -1.0f : 1.0f;
        else v = (v < 0 ? -1.0f : 1.0f) * (std::fabs(v) - d) / (1.0f - d);
    }
    return (code & GAMEPAD_CODE_NEGATE) ? -v : v;
}

// Takes the arrays as arguments so that one set of rules reads both the current and the previous
// state. With 0x2000 on top of 0x1000 a negative axis value comes back as a positive strength:
// code 0x3001 with axis 1 at -0.6 and no deadzone reads 0.6.
float Gamepad::Button(const std::vector<float>& values, const std::vector<float>& axisValues, int32_t code) const {
    if (code < 0) return 0.0f;
    if (code & GAMEPAD_CODE_CROSS) {
        int32_t axis = code & 0xFFF;
        if (axis >= axisCount || size_t(axis) >= axisValues.size()) return 0.0f;
        float v = axisValues[size_t(axis)];
        float d = axisDeadzone;
        if (code & GAMEPAD_CODE_NEGATIVE_HALF) return v < -d ? std::fabs(v) : 0.0f;
        return v > -d ? v : 0.0f;
    }
    if (code >= buttonCount || size_t(code) >= values.size()) return 0.0f;
    return values[size_t(code)];
}

float Gamepad::ButtonValue(int32_t code) const {
    return Button(buttons, axes, code);
}
bool Gamepad::ButtonCheck(int32_t code) const {
    return Button(buttons, axes, code) >= buttonThreshold;
}
// True for one push only, where the value crosses the threshold: from 0.3 to 0.7 with a threshold
// of 0.5 it is pressed, and after another push of 0.7 it is not.
bool Gamepad::ButtonPressed(int32_t code) const {
    return Button(buttons, axes, code) >= buttonThreshold && Button(previousButtons, previousAxes, code) < buttonThreshold;
}
bool Gamepad::ButtonReleased(int32_t code) const {
    return Button(buttons, axes, code) < buttonThreshold && Button(previousButtons, previousAxes, code) >= buttonThreshold;
}

int32_t Gamepad_SlotCount() {
    return int32_t(g_slots.size());
}

// Null for a number out of range as well as for an empty slot.
Gamepad* Gamepad_Slot(int32_t slot) {
    return slot >= 0 && slot < Gamepad_SlotCount() ? g_slots[size_t(slot)].get() : nullptr;
}

// Shrinking destroys the pads in the slots cut off, and pointers to them go bad.
void Gamepad_SetSlotCount(int32_t count) {
    Debug_Printf("Attempting to set gamepadcount to %d\n", count);
    g_slots.resize(size_t(std::max(0, count)));
}

// The slot's former pad is destroyed, and so is the given one when the number is out of range,
// since the argument owns it. The pad is told its number because its events carry it.
void Gamepad_SetSlot(int32_t slot, std::unique_ptr<Gamepad> pad) {
    if (slot < 0 || slot >= Gamepad_SlotCount()) return;
    if (pad) pad->slot = slot;
    g_slots[size_t(slot)] = std::move(pad);
}

// Posts directly, as SetConnected stays silent for a pad that is already connected.
void Gamepad_PostAllConnected() {
    for (auto& pad : g_slots)
        if (pad && pad->connected) PostSystem("gamepad discovered", pad->slot);
}
