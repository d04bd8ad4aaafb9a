// The script runtime's own builtin variables that are not per instance: the
// arguments of the running interpreted call, the classic game state (score,
// lives, health, their display switches and captions, the cursor sprite),
// the event action, the current time, the working folder, constants and the
// handles other subsystems set. The variables whose state another area owns
// (rooms, clocks, errors, input, dates ...) are bound by that area.
#pragma once

#include <cstdint>

class CInstance;
class QVObjectBase;
struct RValue;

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
};
extern GameVariables g_GameVariables;
// The transition kind (0 at start-up; its setter leaves it 0).
extern int32_t g_TransitionKind;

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
bool GV_Argument(CInstance*, int arrayIndex, RValue* result);
bool SV_Argument(CInstance*, int arrayIndex, RValue* value);
bool GV_ArgumentCount(CInstance*, int, RValue* result);
// argument0 .. argument15 share one getter and setter per digit.
extern const struct ArgumentAccessors {
    bool (*get)(CInstance*, int, RValue*);
    bool (*set)(CInstance*, int, RValue*);
} g_ArgumentNAccessors[16];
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
bool GV_EventAction(CInstance*, int, RValue* result);
bool GV_CurrentTime(CInstance*, int, RValue* result);
bool GV_WebglEnabled(CInstance*, int, RValue* result);
bool GV_TransitionKind(CInstance*, int, RValue* result);
bool SV_TransitionKind(CInstance*, int, RValue* value);
bool GV_TransitionSteps(CInstance*, int, RValue* result);
bool SV_TransitionSteps(CInstance*, int, RValue* value);
bool GV_AsyncLoad(CInstance*, int, RValue* result);
bool GV_EventData(CInstance*, int, RValue* result);
bool GV_ApplicationSurface(CInstance*, int, RValue* result);
bool GV_DisplayAa(CInstance*, int, RValue* result);
bool GV_FontTexturePageSize(CInstance*, int, RValue* result);
bool SV_FontTexturePageSize(CInstance*, int, RValue* value);
bool GV_WorkingDirectory(CInstance*, int, RValue* result);
