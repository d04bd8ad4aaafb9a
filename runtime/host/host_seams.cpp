// The host's calls into the other areas at start-up (see host_seams.h).
#include "runtime/sequence/sequence_play.h"
#include "runtime/host/host_seams.h"

#include "runtime/font/font_sdf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/audio/audio_front.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/render_state.h"
#include "runtime/window/game_window.h"
#include "runtime/core/gc.h"
#include "runtime/core/object.h"
#include "runtime/ext/extension.h"
#include "runtime/host/code_chunks.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/game_data.h"
#include "runtime/host/room_table.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"
#include "runtime/host/runner.h"
#include "runtime/world/game_object.h"
#include "runtime/script/console_log.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_tick.h"
#include "runtime/script/code_binding.h"
#include "runtime/core/runner_flags.h"
#include "runtime/input/io_state.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/script/script_world.h"

namespace {
HostExitHandler g_exitHandler = nullptr;
}  // namespace

void Host_ShowMessage(const char* caption, const char* text) {
    Log_Runner("%s: %s\n", caption, text);
    // Also on standard error: whoever started the runner sees why it stopped.
    std::fprintf(stderr, "%s\n", text);
    DialogRequest request;
    request.kind = DialogKind::Message;
    request.caption = caption ? caption : "";
    request.text = text ? text : "";
    Dialog_RunModal(request);
}

const char* Host_ChooseGameFile() {
    static std::string chosen;
    if (!Dialog_ChooseGameFile(&chosen)) chosen.clear();
    return chosen.c_str();
}

bool g_QuitPosted = false;

const char* Host_ObjectName(int32_t objectIndex) {
    return Object_GetName(objectIndex);
}
const char* Host_TimelineName(int32_t) {
    return "<undefined>";
}
const char* Host_CurrentRoomName() {
    return g_pCurrentRoom ? Room_GetName(g_CurrentRoomIndex) : "<undefined>";
}
void Host_ClearInput() {
    IO_Clear();
}
void Host_PostQuit() {
    g_QuitPosted = true;
}

HostExitHandler Host_SetExitHandler(HostExitHandler handler) {
    return std::exchange(g_exitHandler, handler);
}

void Host_Exit(int code) {
    if (g_exitHandler) g_exitHandler(code);
    std::fflush(stdout);
    std::exit(code);
}

void GameData_RecordWorkingDirectory() {
    Variable_BuiltIn_InitWorkingDirectory(g_RunnerFlags.gameFilePath.c_str());
}
uint32_t GameData_CreateCodeDescriptor() {
    return uint32_t(Code_CreateCompiledCodeInfo()->entryCount);
}
void GameData_FreeCodeDescriptor() {
    Code_FreeCompiledCodeInfo();
}
bool GameData_PrescanExtensions(const GameChunk& chunk) {
    std::vector<ExtensionPackageSource> packages;
    if (!GameChunk_Read(chunk, packages, EXTN_Layout<ChunkIn>)) return false;
    // The setup sizes its tables by the highest function id. Ids are unique,
    // so an honest file's highest one is no more than the functions the
    // chunk has room for; a larger one would ask for gigabytes.
    const uint32_t mostFunctions = chunk.size / EXTENSION_FUNCTION_MIN_SIZE;
    for (const ExtensionPackageSource& package : packages)
        for (const ExtensionFileSource& file : package.files)
            for (const ExtensionFunctionSource& function : file.functions)
                if (function.id > mostFunctions) {
                    ChunkIn in = chunk.In();
                    in.Fail("an extension function id larger than the chunk can hold");
                    GameData_Reject(in.Error());
                    return false;
                }
    EXTN_Load(packages);
    Extension_Setup();
    return true;
}
bool GameData_PrescanVariables(const GameChunk& chunk) {
    return VARI_Load(chunk);
}
void GameData_ResetTables() {
    Room_Init();
    Script_Init();
    Object_Init();
    Code_SetGlobalInitList({});
    Code_SetGameEndList({});
    g_RunWorld.camerasGameDataReset();
}
void GameData_BeforeWalk() {
    Code_PresetVariableSlots();
    // The global object holds the global variables and, as its member
    // "ObjectContainer", the root container: what must live across frames
    // (the room's instances among it) hangs from these two.
    if (!g_GlobalObject) {
        int32_t slots = 0;
        if (g_pCompiledCode)
            slots = std::max({g_pCompiledCode->globalSlotCount, g_pCompiledCode->instanceSlotCount, 0});
        g_GlobalObject = QVObjectBase::Allocate(uint32_t(slots), VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    }
    GCObjectContainer* container = GCRoots_CreateContainer();
    RValue* member = g_GlobalObject->GetMemberByName("ObjectContainer");
    if (member && (member->kind != VALUE_STRUCT || member->pObj != container)) {
        member->ReleaseIfHeap();
        member->pObj = container;
        member->flags = 0;
        member->kind = VALUE_STRUCT;
        GC_WriteBarrier(g_GlobalObject, container);
    }
    // The oldest generation's set is what a collection of it starts from:
    // whether the collector is on now says nothing of later, since a request
    // (gc_collect) and the game's end collect even while it is off, and a
    // game may turn it back on.
    GCGeneration::Remember(4, g_GlobalObject);
    GCGeneration::Remember(4, container);
}
bool GameData_AfterWalk() {
    Font_Init_SDF_Shaders();
    return Code_BindCompiledNames();
}
int32_t GameData_CreatePageTexture(const TexturePage& page, uint32_t pageIndex) {
    return g_GameDataTextureServices.createPageTexture(page, pageIndex);
}
void GameData_LinkTextureGroups() {
    g_GameDataTextureServices.link();
}
bool GameData_ReadTextureGroups(const GameChunk& chunk) {
    if (g_GameDataTextureServices.readGroups(chunk)) return true;
    GameData_Reject("the texture groups cannot be read");
    return false;
}
bool GameData_ReadEmbeddedImages(const GameChunk& chunk) {
    if (g_GameDataTextureServices.readEmbedded(chunk)) return true;
    GameData_Reject("the embedded images cannot be read");
    return false;
}
void GameData_SetGameSpeed(double framesPerSecond) {
    g_GameClock.SetFPS(framesPerSecond);
}
bool GameData_InitGraphics() {
    return GR_D3D_Init(g_hWnd, int32_t(g_GameHeader.windowWidth), int32_t(g_GameHeader.windowHeight),
                       g_GameHeader.windowFlags);
}
bool GameData_PrepareAudio() {
    Audio_Init(!g_RunnerFlags.noAudio);
    return true;
}
bool GameData_PrepareGameState() {
    Game_Prepare();
    return true;
}
bool GameData_PrepareScripts() {
    // A script naming code the program does not have is the game data's
    // fault, found as its scripts are bound: told in the loader's words,
    // before any code runs, not as an error of an event no game has run.
    {
        ErrorLoadingScope loading;
        if (!Script_BindEntries()) return false;
    }
    return Script_Prepare();
}
bool GameData_PrepareTimelines() {
    return true;
}
bool GameData_PrepareObjects() {
    return Object_Prepare();
}
bool GameData_PrepareSequences() {
    return Sequences_Prepare();
}
void GameData_FinishAudio() {
    Audio_PrepareSounds();
}
void GameData_PushRenderStates() {
    g_States.PushStates();
}
void GameData_FreePathsAndTimelines() {}
