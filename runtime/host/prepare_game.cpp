// Graphics start and the preparation of the game after the walk.
#include "runtime/host/game_data.h"
#include "runtime/host/host_seams.h"
#include "runtime/script/console_log.h"

bool Runner_InitTextures() {
    Log_Verbose("GR_D3D_Init()\n");
    if (!GameData_InitGraphics()) return false;
    Log_Verbose("Background_InitTextures()\n");
    Log_Verbose("Sprite_InitTextures()\n");
    return true;
}

bool PrepareGame() {
    struct Step {
        const char* line;
        bool (*run)();
        const char* failure;
    };
    static const Step kSteps[] = {
        {"Audio_Init()\n", GameData_PrepareAudio, nullptr},
        {"Game_Prepare()\n", GameData_PrepareGameState, nullptr},
        {"Script_Prepare() \n", GameData_PrepareScripts, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", GameData_PrepareTimelines,
         "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", GameData_PrepareObjects, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", nullptr, nullptr},
        {nullptr, GameData_PrepareSequences, "Failed to prepare Sequences"},
    };
    for (const Step& step : kSteps) {
        if (step.line) Log_Runner("%s", step.line);
        if (step.run && !step.run()) {
            if (step.failure) Host_ShowMessage("Error", step.failure);
            return false;
        }
    }
    GameData_FinishAudio();
    GameData_PushRenderStates();
    Log_Runner("Finished PrepareGame() \n");
    return true;
}
