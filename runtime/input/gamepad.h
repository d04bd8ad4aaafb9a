// Game pads: one record per pad slot with its button, axis and hat values
// (and the previous frame's), its settings, description, GUID and the mapping
// that turns a plain joystick's raw inputs into the standard pad layout.
// Mappings are text lines of the form
//   GUID,name,field:value,...
// (fields: "platform" and the 29 standard input names, values "a<n>" axis,
// "b<n>" button, "h<n>.<mask>" hat, an axis optionally behind "+" or "-" and
// followed by "~"), kept in a database whose newest line wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum : int32_t { GAMEPAD_INPUTS = 29 };
// The standard inputs in entry order.
extern const char* const g_GamepadInputNames[GAMEPAD_INPUTS];

enum GamepadPlatform : int32_t {
    GAMEPAD_PLATFORM_WINDOWS = 0,
    GAMEPAD_PLATFORM_MACOS = 1,
    GAMEPAD_PLATFORM_ANDROID = 4,
    GAMEPAD_PLATFORM_LINUX = 6,
};
// Mappings made here, and the only ones looked up, are this platform's.
constexpr int32_t GAMEPAD_RUNNING_PLATFORM = GAMEPAD_PLATFORM_LINUX;

enum GamepadEntryKind : int32_t { GAMEPAD_ENTRY_NONE = 0, GAMEPAD_ENTRY_AXIS = 1, GAMEPAD_ENTRY_BUTTON = 2, GAMEPAD_ENTRY_HAT = 3 };
enum : int32_t { GAMEPAD_FLAG_POSITIVE = 1, GAMEPAD_FLAG_NEGATIVE = 2, GAMEPAD_FLAG_INVERTED = 4 };

struct GamepadMappingEntry {
    int32_t kind = GAMEPAD_ENTRY_NONE;
    int32_t index = -1;
    int32_t hatMask = -1;
    int32_t inputFlags = 0;
};

struct GamepadMapping {
    std::string guid, name;
    int32_t platform = GAMEPAD_RUNNING_PLATFORM;
    GamepadMappingEntry entries[GAMEPAD_INPUTS];
    bool ownedByDatabase = false;
};

// Null when the text has no GUID and name before two commas.
std::unique_ptr<GamepadMapping> GamepadMapping_Parse(const char* text);
// Adds a parsed line at the database's head; an unparsable one is logged.
bool GamepadMapping_AddLine(const char* text);
// Every line but "#" comments and blank ones; the number added.
int32_t GamepadMapping_LoadDatabase(const char* text, size_t length);
// The file from the save area, else the game's own files; 0 when missing.
int32_t GamepadMapping_LoadFile(const char* name);
// The newest mapping of this platform for the GUID (compared ignoring case).
const GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]);
std::string GamepadMapping_ToString(const GamepadMapping& mapping);
// The database, head (newest) first.
const std::vector<std::unique_ptr<GamepadMapping>>& GamepadMapping_Database();
void GamepadMapping_ClearDatabase();
// Mark the raw axes (buttons) the mapping's entries refer to.
void GamepadMapping_UsedAxes(const GamepadMapping& mapping, bool* marks, int32_t length);
void GamepadMapping_UsedButtons(const GamepadMapping& mapping, bool* marks, int32_t length);
// A standard input's value from raw values: full axes -1..1, half axes and
// buttons 0..1; 0 when the mapping does not give it.
float getMappedPadValueForMappingInput(const GamepadMapping& mapping, int32_t input, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount);
// The built-in mapping lines.
extern const char g_GamepadBuiltinMappings[];

// Input codes of the value operations: bit 0x1000 reads an axis as a button
// (or a button as an axis), 0x2000 then takes the axis's negative half;
// without 0x1000, 0x8000 negates an axis.
enum : int32_t { GAMEPAD_CODE_CROSS = 0x1000, GAMEPAD_CODE_NEGATIVE_HALF = 0x2000, GAMEPAD_CODE_NEGATE = 0x8000 };

class Gamepad {
public:
    Gamepad(int32_t buttons, int32_t axes);

    bool connected = false;
    int32_t buttonCount = 0, axisCount = 0, hatCount = 0;
    std::vector<float> buttons, previousButtons, axes, previousAxes;
    std::vector<int32_t> hats, previousHats;
    std::string guidText;
    float buttonThreshold = 0.5f;
    float axisDeadzone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    std::string description;
    // The slot the pad sits in (-1: none), for its events.
    int32_t slot = -1;

    const GamepadMapping* Mapping() const { return m_mapping; }
    // Posts "gamepad discovered" or "gamepad lost" when the state changes;
    // a lost pad reads zero everywhere.
    void SetConnected(bool connected);
    void SetDescription(const char* text);
    void AssignGuid(const uint8_t guid[16]);
    void SetMappingFromString(const char* text);
    void RemoveMapping();
    // The mapping's text, or empty with false when there is none.
    bool MappingString(std::string* text) const;
    // Null arrays keep the current values.
    void PushState(const float* buttons, const float* axes);
    void PushStateWithHats(const float* buttons, const float* axes, const int32_t* hats);
    void Resize(int32_t buttons, int32_t axes);
    void ResizeWithHats(int32_t buttons, int32_t axes, int32_t hats);
    void SetVibration(float left, float right);

    float AxisValue(int32_t code) const;
    float ButtonValue(int32_t code) const;
    bool ButtonCheck(int32_t code) const;
    bool ButtonPressed(int32_t code) const;
    bool ButtonReleased(int32_t code) const;

private:
    float Button(const std::vector<float>& values, const std::vector<float>& axisValues, int32_t code) const;
    const GamepadMapping* m_mapping = nullptr;
    std::unique_ptr<GamepadMapping> m_owned;
};

// The pad slots.
int32_t Gamepad_SlotCount();
Gamepad* Gamepad_Slot(int32_t slot);
// Resizes the table; new slots hold no pad.
void Gamepad_SetSlotCount(int32_t count);
void Gamepad_SetSlot(int32_t slot, std::unique_ptr<Gamepad> pad);
// "gamepad discovered" for every connected pad (a restarted game hears its pads again).
void Gamepad_PostAllConnected();
