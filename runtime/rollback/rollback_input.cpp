// Input definitions, packing, the per-player storage and reading back.
#include "runtime/rollback/rollback_input.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/input/gamepad.h"
#include "runtime/input/gamepad_backend.h"
#include "runtime/input/io_state.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_sync.h"
#include "runtime/script/code_variable.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_services.h"

namespace {

// Turns device state into compact bit strings for the session and back into values for scripts. A
// definition maps labels to key codes; the codes are sorted and RollbackInput_Width gives the bits
// each takes, so packing and reading walk the same layout. Rollback_PackLocalInput fills the local
// buffer, the session fills the all-players buffer, and Rollback_ShiftInputs splits that into
// current and previous buffers per player. Rollback_GetInput decodes them and derives pressed and
// released from the two. The definition must be set before the player count, because buffer sizes
// follow from it.
enum : int32_t {
    kMouseFirst = 1,
    kMouseLast = 5,
    kPadFirst = 32769,
    kTriggerLeft = 32775,
    kTriggerRight = 32776,
    kPadButtonsLast = 32784,
    kAxisFirst = 32785,
    kAxisLast = 32788,
    kRoomMouseX = 40960,
    kRoomMouseY = 40961,
    kWindowMouseX = 40962,
    kWindowMouseY = 40963,
    kWheelUp = 40964,
    kWheelDown = 40965,
};

// The bit lengths of the quantisation ranges: 250, 500 and 16000.
int32_t BitLength(uint32_t n) {
    // Counts the shifts until nothing is left, so 0 gives 0 bits, 250 gives 8, 500 gives 9 and
    // 16000 gives 14.
    int32_t bits = 0;
    while (n) ++bits, n >>= 1;
    return bits;
}
const int32_t kTriggerBits = BitLength(250), kAxisBits = BitLength(500), kWindowBits = BitLength(16000);

bool IsTrigger(int32_t code) {
    return code == kTriggerLeft || code == kTriggerRight;
}
bool IsPadButton(int32_t code) {
    // The trigger codes 32775 and 32776 lie inside the button range and have to be taken out,
    // since they are packed as analog values.
    return code >= kPadFirst && code <= kPadButtonsLast && !IsTrigger(code);
}
bool IsAxis(int32_t code) {
    return code >= kAxisFirst && code <= kAxisLast;
}

// The keys are kept sorted by code and inputSize is the byte count of one player. allCurrent and
// allPrevious hold all players back to back, while current and previous hold one buffer for each.
struct InputStore {
    std::vector<InputKey> keys;
    int32_t inputSize = 0;
    std::map<int32_t, std::vector<InputKey>> mocks;
    int32_t players = 0;
    InputBuffer local;
    std::vector<InputBuffer> current, previous;
    InputBuffer allCurrent, allPrevious;
};
InputStore g_input;

const char* LabelOf(int32_t slot) {
    const char* name = g_QVObjectServices.slotName(slot);
    return name ? name : "";
}

Gamepad* Pad0() {
    return Gamepad_SlotCount() > 0 ? Gamepad_Slot(0) : nullptr;
}

int32_t WindowX() {
    return Window_GetMouseX();
}
int32_t WindowY() {
    return Window_GetMouseY();
}

// The device value a key code packs.
uint32_t DeviceValue(int32_t code) {
    // Codes 1 to 5 are mouse buttons here and never reach the keyboard test at the end.
    if (code >= kMouseFirst && code <= kMouseLast) return IO_DeviceButtonCheck(code, 0) ? 1 : 0;
    if (code >= kPadFirst && code <= kAxisLast) {
        Gamepad* pad = Pad0();
        // Without a pad every button, trigger and axis reads as 0.
        if (!pad) return 0;
        if (IsTrigger(code))
            return uint32_t(int32_t(pad->ButtonValue(Gamepad_TranslateButton(0, code)) * 250.0f));
        if (IsAxis(code))
            return uint32_t(int32_t((pad->AxisValue(Gamepad_TranslateAxis(0, code)) + 1.0f) * 500.0f * 0.5f));
        return pad->ButtonCheck(Gamepad_TranslateButton(0, code)) ? 1 : 0;
    }
    int32_t roomX = 0, roomY = 0;
    switch (code) {
    // Room positions can be negative. The cast keeps all 32 bits and ReadBack restores the sign.
    case kRoomMouseX: View_MouseToRoom(WindowX(), 0, roomX, roomY); return uint32_t(roomX);
    case kRoomMouseY: View_MouseToRoom(0, WindowY(), roomX, roomY); return uint32_t(roomY);
    case kWindowMouseX: return uint32_t(WindowX());
    case kWindowMouseY: return uint32_t(WindowY());
    case kWheelUp: return IO_WheelUp(0) ? 1 : 0;
    case kWheelDown: return IO_WheelDown(0) ? 1 : 0;
    // The conditional covers the whole expression: a code outside 0 to 255 gives 0 and the
    // keyboard is not asked.
    default: return code >= 0 && code <= 255 && IO_KeyCheck(code) ? 1 : 0;
    }
}

// A packed value as scripts read it.
double ReadBack(int32_t code, uint32_t n) {
    if (IsTrigger(code)) return double(float(n) / 250.0f);
    if (IsAxis(code)) return double(float(n) / 500.0f * 2.0f - 1.0f);
    if (code == kRoomMouseX || code == kRoomMouseY) return double(int32_t(n));
    return double(n);
}

// The player's bytes of an all-players buffer.
void CopyPlayer(InputBuffer& to, const InputBuffer& all, int32_t player) {
    to.Resize(g_input.inputSize);
    // Each player's block has inputSize bytes, so with 2 bytes each, player 2 starts at byte 4.
    // Bytes past the end of the buffer read as 0.
    const size_t at = size_t(player) * size_t(g_input.inputSize);
    for (int32_t b = 0; b < g_input.inputSize; ++b)
        to.bytes[size_t(b)] = at + size_t(b) < all.bytes.size() ? all.bytes[at + size_t(b)] : 0;
}

// Input bits past what the backends carry are never packed or read.
int32_t UsableBits() {
    return std::min(g_input.inputSize, kGameInputBytes) * 8;
}

void SetMember(QVObjectBase* result, std::unordered_map<std::string, double>& seen, const std::string& name,
               double value) {
    auto found = seen.find(name);
    // Lets several keys share one label: the first non-zero value stays and a zero gives way to a
    // later key. With left bound to 37 and 65, holding either one gives 1.
    if (found != seen.end() && found->second != 0) return;
    result->SetMemberReal(name.c_str(), value, 0);
    seen[name] = value;
}

void SetThree(QVObjectBase* result, const std::string& label, bool held, bool pressed, bool released) {
    result->SetMemberBool(label.c_str(), held, 0);
    result->SetMemberBool((label + "_pressed").c_str(), pressed, 0);
    result->SetMemberBool((label + "_released").c_str(), released, 0);
}

// Reads the device directly instead of the packed bits, and writes over any member of the same
// name that the session's input has set.
void ReadMock(QVObjectBase* result, const InputKey& key) {
    const int32_t code = key.code;
    if (code >= kMouseFirst && code <= kMouseLast) {
        SetThree(result, key.label, IO_DeviceButtonCheck(code, 0), IO_DevicePressedCheck(code, 0),
                 IO_DeviceReleasedCheck(code, 0));
        return;
    }
    if (code >= kPadFirst && code <= kAxisLast) {
        Gamepad* pad = Pad0();
        // Without a pad the members are left as they were, not set to zero.
        if (!pad) return;
        if (IsPadButton(code)) {
            const int32_t button = Gamepad_TranslateButton(0, code);
            SetThree(result, key.label, pad->ButtonCheck(button), pad->ButtonPressed(button), pad->ButtonReleased(button));
        } else if (IsTrigger(code)) {
            result->SetMemberReal(key.label.c_str(), pad->ButtonValue(Gamepad_TranslateButton(0, code)), 0);
        } else {
            result->SetMemberReal(key.label.c_str(), pad->AxisValue(Gamepad_TranslateAxis(0, code)), 0);
        }
        return;
    }
    int32_t roomX = 0, roomY = 0;
    switch (code) {
    case kRoomMouseX:
    case kRoomMouseY:
        View_MouseToRoom(WindowX(), WindowY(), roomX, roomY);
        result->SetMemberInt(key.label.c_str(), code == kRoomMouseX ? roomX : roomY, 0);
        return;
    case kWindowMouseX: result->SetMemberInt(key.label.c_str(), WindowX(), 0); return;
    case kWindowMouseY: result->SetMemberInt(key.label.c_str(), WindowY(), 0); return;
    default: {
        // Guards all three keyboard queries against codes outside the 256-key range.
        const bool inRange = code >= 0 && code <= 255;
        SetThree(result, key.label, inRange && IO_KeyCheck(code), inRange && IO_KeyPressedCheck(code),
                 inRange && IO_KeyReleasedCheck(code));
    }
    }
}

void SortKeys(std::vector<InputKey>& keys) {
    // The order by code makes the bit layout independent of the order in which the labels were
    // defined. Equal codes keep their relative order.
    std::stable_sort(keys.begin(), keys.end(), [](const InputKey& a, const InputKey& b) { return a.code < b.code; });
}

}  // namespace

void InputBuffer::Resize(int32_t size) {
    if (size < 0) size = 0;
    // Clears the content only when the size changes. With an unchanged size the old bytes stay, so
    // a caller that needs zeros must clear them itself.
    if (Size() != size) bytes.assign(size_t(size), 0);
}

bool InputBuffer::Bit(int32_t position) const {
    // Positions outside the buffer read as off, and SetBit ignores them in the same way.
    if (position < 0 || size_t(position / 8) >= bytes.size()) return false;
    // Bits count from the lowest of each byte, so position 10 is bit 2 of byte 1.
    return (bytes[size_t(position / 8)] >> (position % 8)) & 1;
}

void InputBuffer::SetBit(int32_t position, bool on) {
    if (position < 0 || size_t(position / 8) >= bytes.size()) return;
    uint8_t& byte = bytes[size_t(position / 8)];
    const uint8_t mask = uint8_t(1u << (position % 8));
    byte = on ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

uint32_t InputBuffer::ReadBits(int32_t& position, int32_t code) const {
    const int32_t width = RollbackInput_Width(code);
    uint32_t value = 0;
    // The first bit read is the highest, matching the order used by Rollback_PackLocalInput: 0, 1,
    // 1, 1, 1, 1, 0, 1 gives 125. The position is left just after the value for the next key.
    for (int32_t b = 0; b < width; ++b, ++position) value = value * 2 + (Bit(position) ? 1 : 0);
    return value;
}

// The single source for the layout. Packing, reading and the size calculation all use it, so a
// change here has to be made alike by every peer in a session.
int32_t RollbackInput_Width(int32_t code) {
    if (IsTrigger(code)) return kTriggerBits;
    if (IsAxis(code)) return kAxisBits;
    if (code == kRoomMouseX || code == kRoomMouseY) return 32;
    if (code == kWindowMouseX || code == kWindowMouseY) return kWindowBits;
    return 1;
}

void Rollback_DefineInput(QVObjectBase* definition) {
    // Returns before anything is cleared, so an empty definition leaves the earlier one in place.
    if (!definition || !definition->m_pMembers) return Error_Report("Empty input definition.");
    g_input.keys.clear();
    std::set<int32_t> seen;
    int32_t bits = 0;
    // The labels and codes are collected first and checked in the loop below, once the walk over
    // the object is finished.
    std::vector<std::pair<std::string, int32_t>> entries;
    definition->ForEachMember([&](int32_t slot, const RValue* value) {
        if (!value || value->kind == VALUE_UNSET) return;
        const char* label = LabelOf(slot);
        // Fractions are cut off, so 65.9 is taken as 65.
        if (value->Kind() == VALUE_NUMBER) {
            entries.emplace_back(label, int32_t(std::trunc(value->val)));
        } else if (value->Kind() == VALUE_ARRAY && value->pArray) {
            for (int32_t e = 0; e < value->pArray->m_length; ++e) {
                const RValue& element = value->pArray->m_elements[e];
                if (element.Kind() != VALUE_NUMBER) {
                    entries.emplace_back(label, INT32_MIN);  // reported in order below
                    continue;
                }
                entries.emplace_back(label, int32_t(std::trunc(element.val)));
            }
        } else if (value->Kind() != VALUE_ARRAY) {
            entries.emplace_back(label, INT32_MIN);
        }
    });
    for (const auto& [label, code] : entries) {
        if (code == INT32_MIN) {
            Error_Report("Input definition with label %s is not a real value or array of reals.", label.c_str());
            // A rejected entry takes up no bits, so the remaining keys close up.
            continue;
        }
        if (!seen.insert(code).second)
            Error_Report("Input definition contains constant %d twice which is not allowed.", int(code));
        bits += RollbackInput_Width(code);
        Rollback_DebugPrint("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label.c_str(),
                            int(code), int(bits));
        g_input.keys.push_back({label, code});
    }
    SortKeys(g_input.keys);
    // Rounds up to whole bytes. A button, a trigger and an axis take 1 + 8 + 9 = 18 bits, and (18
    // + 7) / 8 gives 3 bytes.
    g_input.inputSize = (bits + 7) / 8;
}

void Rollback_DefineMockInput(int32_t player, QVObjectBase* definition) {
    if (!definition || !definition->m_pMembers)
        return Error_Report("Empty mock input definition for player_id %d.", int(player));
    std::vector<std::pair<std::string, RValue>> entries;
    // Values are copied out first and converted afterwards, outside the walk over the object.
    definition->ForEachMember([&](int32_t slot, const RValue* value) {
        if (value && value->kind != VALUE_UNSET) entries.emplace_back(LabelOf(slot), *value);
    });
    std::vector<InputKey> keys;
    for (auto& [label, value] : entries) {
        if (value.Kind() != VALUE_NUMBER) Error_Report("Mock definition contains non-real value.");
        const int32_t code = int32_t(std::trunc(RValue_ToReal(&value)));
        Rollback_DebugPrint("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n",
                            label.c_str(), int(code), int(player));
        keys.push_back({label, code});
    }
    // Replaces the player's earlier mock keys as a whole. They stay in definition order, since
    // mocks are never packed.
    g_input.mocks[player] = std::move(keys);
}

void Rollback_DefineDefaultInput() {
    // An existing definition takes precedence and is left alone.
    if (!g_input.keys.empty()) return;
    const InputKey defaults[] = {{"w", 87},  {"a", 65},     {"s", 83},  {"d", 68},    {"z", 90},    {"x", 88},
                                 {"c", 67},  {"space", 32}, {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39}};
    for (const InputKey& key : defaults) g_input.keys.push_back(key);
    SortKeys(g_input.keys);
    // Twelve keys of one bit each need 2 bytes. The 12 has to follow the table above if keys are
    // added or removed.
    g_input.inputSize = (12 + 7) / 8;
}

int32_t Rollback_InputBytes() {
    return g_input.inputSize;
}

const std::vector<InputKey>& Rollback_InputDefinition() {
    return g_input.keys;
}

void Rollback_SetPlayerCount(int32_t count) {
    if (count < 0) count = 0;
    g_input.players = count;
    g_input.local.Resize(g_input.inputSize);
    // Players that remain keep their buffers, and the loops below size all of them to the current
    // definition.
    g_input.current.resize(size_t(count));
    g_input.previous.resize(size_t(count));
    for (InputBuffer& b : g_input.current) b.Resize(g_input.inputSize);
    for (InputBuffer& b : g_input.previous) b.Resize(g_input.inputSize);
    g_input.allPrevious.Resize(g_input.inputSize * count);
    g_input.allCurrent.Resize(g_input.inputSize * count);
}

const InputBuffer& Rollback_PackLocalInput() {
    InputBuffer& local = g_input.local;
    local.Resize(g_input.inputSize);
    // Needed because Resize keeps the old bytes when the size is unchanged, and keys beyond the
    // limit are not written.
    std::fill(local.bytes.begin(), local.bytes.end(), 0);
    const int32_t limit = UsableBits();
    const bool anyPad = Gamepad_SlotCount() > 0;
    int32_t position = 0;
    for (const InputKey& key : g_input.keys) {
        const int32_t width = RollbackInput_Width(key.code);
        const bool padEntry = key.code >= kPadFirst && key.code <= kAxisLast;
        const uint32_t value = padEntry && !anyPad ? 0 : DeviceValue(key.code);
        for (int32_t b = 0; b < width; ++b) {
            const int32_t at = position + b;
            // Writes the highest bit first. Bits at or past the limit are dropped, but the
            // position still moves on by the full width.
            if (at < limit) local.SetBit(at, (value >> (width - 1 - b)) & 1);
        }
        position += width;
    }
    return local;
}

InputBuffer& Rollback_CurrentInputs() {
    return g_input.allCurrent;
}

InputBuffer& Rollback_PreviousInputs() {
    return g_input.allPrevious;
}

// Call once per simulated frame, after the session has filled allCurrent. A second call on the
// same data would make previous equal to current and wipe out pressed and released.
void Rollback_ShiftInputs() {
    for (int32_t i = 0; i < g_input.players && size_t(i) < g_input.current.size(); ++i) {
        CopyPlayer(g_input.previous[size_t(i)], g_input.allPrevious, i);
        CopyPlayer(g_input.current[size_t(i)], g_input.allCurrent, i);
    }
    // Last, because the loop above still needs the older bytes. They become the previous input of
    // the next call.
    g_input.allPrevious.bytes = g_input.allCurrent.bytes;
}

// Drops the mocks and the per-player storage but keeps the keys and inputSize, so a new session
// can use the same definition.
void Rollback_ResetInputs() {
    g_input.mocks.clear();
    g_input.current.clear();
    g_input.previous.clear();
    g_input.players = 0;
}

void Rollback_ClearInputDefinition() {
    // Unlike the reset above, this also removes the keys, after which the default definition can
    // be installed again.
    g_input = InputStore{};
}

QVObjectBase* Rollback_GetInput(int32_t player, bool useMocks) {
    RValue made;
    JS_NewObject(&made);
    QVObjectBase* result = made.pObj;
    // Bounded by both the player count and the storage. A player out of range gets an error and an
    // empty object, not null.
    if (player < 0 || player >= g_input.players || size_t(player) >= g_input.current.size()) {
        Error_Report("Input player_id %d is out of range.", int(player));
        return result;
    }
    const InputBuffer& now = g_input.current[size_t(player)];
    const InputBuffer& before = g_input.previous[size_t(player)];
    const int32_t limit = UsableBits();
    std::unordered_map<std::string, double> seen;
    int32_t position = 0;
    for (const InputKey& key : g_input.keys) {
        const int32_t width = RollbackInput_Width(key.code);
        // A key that does not fit completely ends the loop, so it and all later keys get no member
        // instead of a partial value.
        if (position + width > limit) break;
        if (width == 1) {
            // One-bit keys are compared with the previous frame: on now and off before is pressed,
            // off now and on before is released.
            const bool on = now.Bit(position), was = before.Bit(position);
            SetMember(result, seen, key.label, on ? 1 : 0);
            SetMember(result, seen, key.label + "_pressed", on && !was ? 1 : 0);
            SetMember(result, seen, key.label + "_released", was && !on ? 1 : 0);
            ++position;
        } else {
            // ReadBits moves the position on by itself, so this branch does not add the width.
            // Wider values get no pressed or released members.
            const uint32_t n = now.ReadBits(position, key.code);
            SetMember(result, seen, key.label, ReadBack(key.code, n));
        }
    }
    // Mocks come last, so a mock with the same label replaces the value decoded from the session's
    // input.
    if (useMocks) {
        auto found = g_input.mocks.find(player);
        if (found != g_input.mocks.end())
            for (const InputKey& key : found->second) ReadMock(result, key);
    }
    return result;
}
