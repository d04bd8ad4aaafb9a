// The rows that join sound, extensions and rollback sessions to the host's
// frame and dialogs, and what a game that ends leaves for the next one.
#include <vector>

#include "runtime/audio/al.h"
#include "runtime/audio/audio_diagnostics.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_video_output.h"
#include "runtime/data/game_options.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/effects.h"
#include "runtime/ext/extension.h"
#include "runtime/ext/external_functions.h"
#include "runtime/ext/runner_interface.h"
#include "runtime/font/text_draw.h"
#include "runtime/gfx/render_state.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/install_rows.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_tick.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_state.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/video/video_player.h"
#include "runtime/window/window_services.h"
#include "runtime/world/motion_grid.h"
#include "runtime/world/motion_planning.h"
#include "runtime/world/run_world.h"

// The sound builtins, the engine's tick in the main loop, and the streaming
// channels' work after every update phase while they are polled.
void Row_Audio() {
    Audio_Install();
    g_RunWorld.audioUpdate = Audio_Update;
    g_RunWorld.audioHousekeeping = Audio_ServiceStreams;
    // A playing video's sound goes to the mixer like any other source.
    g_VideoServices.audioOpen = VideoAudio_Open;
    g_VideoServices.audioWrite = VideoAudio_Write;
    g_VideoServices.audioSetVolume = VideoAudio_SetVolume;
    g_VideoServices.audioClose = VideoAudio_Close;
    // The debug overlay's audio window and sync-group lines.
    g_DbgOverlayAudioServices.flags = [] { return g_AudioDebugFlags; };
    g_DbgOverlayAudioServices.windowRows = Audio_DebugWindowRows;
    g_DbgOverlayAudioServices.sourceRows = [] {
        std::vector<ALSourceRow> sources;
        Audio_GetSourceSnapshot(sources);
        std::vector<DbgOverlaySourceRow> rows;
        for (const ALSourceRow& s : sources)
            rows.push_back({s.source, s.buffer, s.buffersProcessed, s.buffersQueued, s.gain, s.bufferText,
                            s.position, s.state & 3});
        return rows;
    };
    g_DbgOverlayAudioServices.mixedOutput = Audio_LastMixedBlock;
    g_DbgOverlayAudioServices.syncGroupLines = [] {
        std::vector<DbgOverlayLine> lines;
        for (const AudioOverlayLine& line : Audio_SyncGroupDebugLines())
            lines.push_back({line.text, line.colour, line.bars, line.fill});
        return lines;
    };
}

// What a game that ends leaves behind for the next one (a restart, a return
// to another game): the arrow cursor, no sound, the drawing state of a new
// game and the default render states.
void Game_ResetAfterGame() {
    Window_SetCursor(0);
    Audio_StopAllNow();
    DrawState_Reset(false);
    GR_Draw_Set_Colour(g_Options.drawColourCopy);
    GR_Text_Reset();
    EffectsManager_Cleanup(Room_GetByIndex, Room_Count());
    GR_Reset_Render_State();
    MPGrid_DestroyAll();
    MP_ResetSettings();
}

// Extension packages and native functions start each run afresh; their
// start-up functions run before the first room and their shut-down
// functions at the game's end.
void Row_Extensions() {
    Extension_Reset();
    DLL_Reset();
    Extension_Install();
    g_RunWorld.extensionsInitialise = Extension_Initialize;
    g_RunWorld.extensionsFinalise = Extension_Finalize;
    RunnerInterface_SetShowMessage(ShowMessageBox);
    const SpriteDownloadHooks downloads = Sprite_DownloadHooks();
    RunnerInterface_SetSpriteDownloads({downloads.newRecord, downloads.loaded, downloads.release});
}

// Rollback sessions: their builtins and variables, the frame stages their
// frame runs one by one in place of the ordinary frame, room changes inside
// a simulated frame, and the assertion's message box through the dialog host.
void Row_Rollback() {
    Rollback_Install();
    RollbackFrameServices& f = g_RollbackFrameServices;
    f.beginFrame = Run_BeginFrame;
    f.frameIO = Run_FrameIO;
    f.update = Run_Update;
    f.drawOnlyFrame = Run_DrawOnlyFrame;
    f.collectGarbage = Run_CollectGarbage;
    f.handleRoomChange = Run_HandleRoomChange;
    f.switchRoom = [](int32_t room) { SwitchRoom(room); };
    f.setFrameFunction = Run_SetFrameFunction;
    f.gameFps = [] { return double(g_GameClock.GetFPS()); };
    f.newAvatarSprite = Sprite_AddEmpty;
    f.avatarReady = [](int32_t index) {
        const CSprite* sprite = Sprite_Get(index);
        return sprite && !(sprite->m_width == 1 && sprite->m_height == 1);
    };
    g_RollbackPlatform.messageBox = [](const char* title, const char* text) {
        DialogRequest request;
        request.kind = DialogKind::Message;
        request.caption = title;
        request.text = text;
        Dialog_RunModal(request);
    };
}
