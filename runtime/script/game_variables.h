// Builtin variables that are not per instance: the arguments of the running
// interpreted call, the classic game state (score, lives, health, their
// display switches and captions), the error state, the running event, clocks
// and dates, input, constants, folders and a few handles of other subsystems.
//
// The state these variables own lives here (GameVariables); state owned by
// the host, the input layer and other subsystems is reached through
// g_GameVariableWorld, whose entries those layers fill in when they start.
// While an entry is null its stated fallback applies.
#pragma once

#include <cstdint>

class CInstance;
class QVObjectBase;
struct RValue;

struct GameVariableWorld {
    // The running handler's argument-relative flag (fallback: false).
    bool (*argumentRelative)();
    // The event being performed (fallback: 0, 0, -1).
    void (*currentEvent)(int32_t* type, int32_t* number, int32_t* object);
    // Performs an event on every active instance (fallback: nothing).
    void (*performEventAll)(int32_t type, int32_t number);
    // Frames counted in the last second, real frame rate, microseconds between
    // the last two frame starts (fallback: 0).
    int32_t (*fps)();
    double (*fpsReal)();
    int64_t (*deltaTime)();
    // error_occurred and error_last (fallback: kept here).
    bool (*errorOccurred)();
    void (*setErrorOccurred)(bool occurred);
    const char* (*errorLast)();
    void (*setErrorLast)(const char* text);
    // The game header: id, display and project names, debugger-quiet flag
    // (fallback: 0, "Made with Tessaron", "", 0).
    int32_t (*gameId)();
    const char* (*displayName)();
    const char* (*projectName)();
    uint32_t (*debuggerQuiet)();
    // Folders (fallback: empty).
    const char* (*saveDirectory)();
    const char* (*programDirectory)();
    const char* (*tempDirectory)();
    // Input of device 0 (fallback: 0 and "", writes dropped).
    int32_t (*mouseX)();
    int32_t (*mouseY)();
    int32_t (*mouseButton)();
    void (*setMouseButton)(int32_t button);
    int32_t (*mouseLastButton)();
    void (*setMouseLastButton)(int32_t button);
    int32_t (*currentKey)();
    void (*setCurrentKey)(int32_t key);
    int32_t (*lastKey)();
    void (*setLastKey)(int32_t key);
    int32_t (*lastChar)();
    void (*setLastChar)(int32_t character);
    const char* (*keyboardString)();
    void (*setKeyboardString)(const char* text);  // null: empty
    // Calendar in UTC instead of local time (fallback: false).
    bool (*dateUseUtc)();
    // The main audio bus struct (fallback: none, undefined).
    QVObjectBase* (*audioBusMain)();
};
extern GameVariableWorld g_GameVariableWorld;

// State that the variables of this group own. Handles are set by their
// subsystems (async and event-data maps, display anti-aliasing mask,
// application surface, font page size).
struct GameVariables {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    bool showScore = true;
    bool showLives = false;
    bool showHealth = false;
    bool showScoreSet = false;  // set by every write of show_score; saved with a game
    int32_t cursorSprite = -1;
    int32_t asyncMap = -1;
    int32_t eventDataMap = -1;
    int32_t displayAA = 0;
    int32_t applicationSurface = -1;
    int32_t fontTexturePageSize = 0;
    bool errorOccurred = false;
};
extern GameVariables g_GameVariables;

// Back to the start-up values; the captions too (score and lives none,
// health "Health: ").
void GameVariables_Reset();
// The captions' texts; "" for none.
const char* GameVariables_CaptionScore();
const char* GameVariables_CaptionLives();
const char* GameVariables_CaptionHealth();

// Records the working directory once, from the game data file's path: up to
// and including its last "/" (only without one, its last "\"), logged on the
// verbose console; a path without a separator gives the empty text.
void Variable_BuiltIn_InitWorkingDirectory(const char* path);
// The recorded text ("" while none), and forgetting it (a new run).
const char* Variable_BuiltIn_WorkingDirectory();
void Variable_BuiltIn_ResetWorkingDirectory();
// A new string of the text with "\" appended unless it already ends in "/" or
// "\"; an empty or null text gives "\".
void Variable_BuiltIn_SetDirectoryText(RValue* result, const char* text);

// Getters and setters.
bool GV_ArgumentRelative(CInstance*, int, RValue* result);
bool GV_Argument(CInstance*, int arrayIndex, RValue* result);
bool SV_Argument(CInstance*, int arrayIndex, RValue* value);
bool GV_ArgumentCount(CInstance*, int, RValue* result);
// argument0 .. argument15 share one getter and setter per digit.
extern const struct ArgumentAccessors {
    bool (*get)(CInstance*, int, RValue*);
    bool (*set)(CInstance*, int, RValue*);
} g_ArgumentNAccessors[16];
bool GV_DebugMode(CInstance*, int, RValue* result);
bool GV_Score(CInstance*, int, RValue* result);
bool SV_Score(CInstance*, int, RValue* value);
bool GV_Lives(CInstance*, int, RValue* result);
bool SV_Lives(CInstance*, int, RValue* value);
bool GV_Health(CInstance*, int, RValue* result);
bool SV_Health(CInstance*, int, RValue* value);
bool GV_ShowScore(CInstance*, int, RValue* result);
bool SV_ShowScore(CInstance*, int, RValue* value);
bool GV_ShowLives(CInstance*, int, RValue* result);
bool SV_ShowLives(CInstance*, int, RValue* value);
bool GV_ShowHealth(CInstance*, int, RValue* result);
bool SV_ShowHealth(CInstance*, int, RValue* value);
bool GV_CaptionScore(CInstance*, int, RValue* result);
bool SV_CaptionScore(CInstance*, int, RValue* value);
bool GV_CaptionLives(CInstance*, int, RValue* result);
bool SV_CaptionLives(CInstance*, int, RValue* value);
bool GV_CaptionHealth(CInstance*, int, RValue* result);
bool SV_CaptionHealth(CInstance*, int, RValue* value);
bool GV_CursorSprite(CInstance*, int, RValue* result);
bool SV_CursorSprite(CInstance*, int, RValue* value);
bool GV_ErrorOccurred(CInstance*, int, RValue* result);
bool SV_ErrorOccurred(CInstance*, int, RValue* value);
bool GV_ErrorLast(CInstance*, int, RValue* result);
bool SV_ErrorLast(CInstance*, int, RValue* value);
bool GV_EventType(CInstance*, int, RValue* result);
bool GV_EventNumber(CInstance*, int, RValue* result);
bool GV_EventObject(CInstance*, int, RValue* result);
bool GV_EventAction(CInstance*, int, RValue* result);
bool GV_Fps(CInstance*, int, RValue* result);
bool GV_FpsReal(CInstance*, int, RValue* result);
bool GV_DeltaTime(CInstance*, int, RValue* result);
bool GV_CurrentTime(CInstance*, int, RValue* result);
bool GV_CurrentYear(CInstance*, int, RValue* result);
bool GV_CurrentMonth(CInstance*, int, RValue* result);
bool GV_CurrentDay(CInstance*, int, RValue* result);
bool GV_CurrentWeekday(CInstance*, int, RValue* result);
bool GV_CurrentHour(CInstance*, int, RValue* result);
bool GV_CurrentMinute(CInstance*, int, RValue* result);
bool GV_CurrentSecond(CInstance*, int, RValue* result);
bool GV_MouseX(CInstance*, int, RValue* result);
bool GV_MouseY(CInstance*, int, RValue* result);
bool GV_MouseButton(CInstance*, int, RValue* result);
bool SV_MouseButton(CInstance*, int, RValue* value);
bool GV_MouseLastbutton(CInstance*, int, RValue* result);
bool SV_MouseLastbutton(CInstance*, int, RValue* value);
bool GV_KeyboardKey(CInstance*, int, RValue* result);
bool SV_KeyboardKey(CInstance*, int, RValue* value);
bool GV_KeyboardLastkey(CInstance*, int, RValue* result);
bool SV_KeyboardLastkey(CInstance*, int, RValue* value);
bool GV_KeyboardLastchar(CInstance*, int, RValue* result);
bool SV_KeyboardLastchar(CInstance*, int, RValue* value);
bool GV_KeyboardString(CInstance*, int, RValue* result);
bool SV_KeyboardString(CInstance*, int, RValue* value);
bool GV_WebglEnabled(CInstance*, int, RValue* result);
bool GV_TransitionSteps(CInstance*, int, RValue* result);
bool SV_TransitionSteps(CInstance*, int, RValue* value);
bool GV_AsyncLoad(CInstance*, int, RValue* result);
bool GV_EventData(CInstance*, int, RValue* result);
bool GV_ApplicationSurface(CInstance*, int, RValue* result);
bool GV_AudioBusMain(CInstance*, int, RValue* result);
bool GV_DisplayAa(CInstance*, int, RValue* result);
bool GV_FontTexturePageSize(CInstance*, int, RValue* result);
bool SV_FontTexturePageSize(CInstance*, int, RValue* value);
bool GV_GameId(CInstance*, int, RValue* result);
bool GV_GameDisplayName(CInstance*, int, RValue* result);
bool GV_GameProjectName(CInstance*, int, RValue* result);
bool GV_GameSaveId(CInstance*, int, RValue* result);
bool GV_WorkingDirectory(CInstance*, int, RValue* result);
bool GV_ProgramDirectory(CInstance*, int, RValue* result);
bool GV_TempDirectory(CInstance*, int, RValue* result);
