// Graphics start and the preparation of the game after the walk.
#include "runtime/gfx/background.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/runner.h"
#include "runtime/script/console_log.h"

// A graphics failure ends the start here, before any background texture is set up.
bool Runner_InitTextures() {
    Log_Verbose("GR_D3D_Init()\n");
    if (!GameData_InitGraphics()) return false;
    Log_Verbose("Background_InitTextures()\n");
    Background_InitTextures();
    Log_Verbose("Sprite_InitTextures()\n");
    return true;
}

// Runs the steps in table order and stops at the first that fails; the sounds and render states
// after the loop are reached only when every step has succeeded.
bool PrepareGame() {
    struct Step {
        const char* name;
        const char* line;
        bool (*run)();
        const char* failure;
    };
    // Null has a meaning in each optional column: no line logs nothing, no function makes the step
    // a record and a log line only, and no failure text makes it fail without a message box.
    static const Step kSteps[] = {
        {"audio", "Audio_Init()\n", GameData_PrepareAudio, nullptr},
        {"game state", "Game_Prepare()\n", GameData_PrepareGameState, nullptr},
        {"scripts", "Script_Prepare() \n", GameData_PrepareScripts, "Failed to compile the scripts."},
        {"timelines", "TimeLine_Prepare() \n", GameData_PrepareTimelines,
         "Failed to compile the actions in the time lines."},
        {"objects", "Object_Prepare() \n", GameData_PrepareObjects, "Failed to compile the actions in the objects."},
        {"rooms", "Room_Prepare() \n", nullptr, nullptr},
        {"sequences", nullptr, GameData_PrepareSequences, "Failed to prepare Sequences"},
    };
    for (const Step& step : kSteps) {
        // Recorded before the step runs, so after a failure the last recorded name is the step
        // that failed.
        Runner_RecordStep(step.name);
        if (step.line) Log_Runner("%s", step.line);
        if (step.run && !step.run()) {
            if (step.failure) Host_ShowMessage("Error", step.failure);
            return false;
        }
    }
    Runner_RecordStep("sounds");
    GameData_FinishAudio();
    Runner_RecordStep("render states");
    GameData_PushRenderStates();
    Log_Runner("Finished PrepareGame() \n");
    return true;
}
