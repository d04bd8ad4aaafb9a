// The program's builtin order: every step of the registration pass and, in
// each, the registration functions of the areas whose builtins it holds.
// A builtin's index is its place in this order, and compiled code binds
// builtins by index, so the order never changes for a reason of our own: a
// family registers where the list of names (the start-up test's) says its
// names stand, and a new builtin goes at the end of its module's family.
#include "runtime/assets/asset_builtins.h"
#include "runtime/audio/audio_front.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/draw/gif_recording.h"
#include "runtime/draw/path_draw.h"
#include "runtime/draw/shaders.h"
#include "runtime/draw/tilemap_draw.h"
#include "runtime/ext/extension.h"
#include "runtime/font/font_builtins.h"
#include "runtime/font/text_builtins.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_install.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/host/event_builtins.h"
#include "runtime/host/game_builtins.h"
#include "runtime/host/highscore.h"
#include "runtime/host/interaction.h"
#include "runtime/host/room_builtins.h"
#include "runtime/host/runtime_install.h"
#include "runtime/input/gamepad_builtins.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/file_builtins.h"
#include "runtime/io/zip_unzip.h"
#include "runtime/lib/csv_grid.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_json.h"
#include "runtime/lib/math_builtins.h"
#include "runtime/lib/misc_library.h"
#include "runtime/net/net_table.h"
#include "runtime/net/wallpaper_link.h"
#include "runtime/particles/particle_install.h"
#include "runtime/physics/physics_install.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/rollback/rollback_state.h"
#include "runtime/script/internal_builtins.h"
#include "runtime/script/variable_builtins.h"
#include "runtime/sprite/sprite_builtins.h"
#include "runtime/video/video_builtins.h"
#include "runtime/world/camera.h"
#include "runtime/world/collision.h"
#include "runtime/world/instance_builtins.h"
#include "runtime/world/layer_builtins.h"
#include "runtime/world/motion_builtins.h"
#include "runtime/world/path_table.h"
#include "runtime/world/tilemap_builtins.h"
#include "runtime/world/time_source.h"

const BuiltinOrder& Runtime_BuiltinOrder() {
    static const BuiltinOrder order = {
        // Registers nothing: the high-score table is read before any
        // builtin can show it.
        {"HighScore..", {HighScore_Load}},
        // The cameras' builtins come first of all, as the run's early
        // start-up registers them; then the game module and the world's
        // families that belong to it.
        {"Game..",
         {Camera_Init, Function_Game_Init, InstanceBuiltins_Register, PathBuiltins_RegisterGame,
          MotionBuiltins_Register, PathDraw_RegisterGameBuiltins, CollisionBuiltins_Register}},
        {"Math..", {Function_Math_Init}},
        // Drawing's own rows with the font queries, the text builtins and
        // the skeletons' among them; the debug overlay's and draw_path last.
        {"Graphic..",
         {DrawBuiltins_RegisterDisplayToPrimitives, TextBuiltins_RegisterFontQueries,
          DrawBuiltins_RegisterTextureQueries, TextBuiltins_RegisterText, DrawBuiltins_RegisterSpritesAndSurfaces,
          SkeletonBuiltins_Register, DrawBuiltins_RegisterSwfSwitches, DebugOverlayBuiltins_Register,
          PathDraw_RegisterGraphicBuiltins}},
        {"Action..", {}},
        // Files, then JSON, load_csv and zip at the module's end.
        {"File..", {FileFunctions_Register, Json_RegisterBuiltins, CsvGrid_RegisterBuiltin, Zip_RegisterBuiltins}},
        // Rooms first, then paths, sprites, fonts and every other asset family.
        {"Resource..",
         {RoomBuiltins_Register, PathBuiltins_RegisterResource, SpriteBuiltins_Register, FontBuiltins_Register,
          AssetBuiltins_Register}},
        // Keyboard, mouse, dialogs, the high-score table and gestures.
        {"Interaction..", {InteractionFunctions_Register}},
        {"3D..", {InitGraphicsFunctions}},
        {"Particle..", {Particle_RegisterBuiltins}},
        // Variables and structs, the library's collector, debug and date
        // builtins, events, GIFs, the clipboard, then extensions.
        {"Misc..",
         {VariableBuiltins_Register, MiscLibrary_Register, EventBuiltins_Register, GifRecording_RegisterBuiltins,
          ClipboardFunctions_Register, ExtensionBuiltins_Register}},
        {"Time..", {TimeSource_RegisterBuiltins}},
        {"DS..", {DsFunctions_Register}},
        {"Sound..", {Function_Sound_Init}},
        {"Physics..", {Physics_RegisterBuiltins}},
        {"Gamepad..", {Gamepad_Register}},
        {"Buffers..", {BufferFunctions_Register, InitVertexBufferFunctions}},
        {"Networking..", {InitNetworkFunctions}},
        {"Shaders..", {Shader_RegisterBuiltins, InitVertexFormatFunctions}},
        // The platform module closed by the video builtins, the script
        // runtime's internals, other editions' stubs, then the layer module:
        // tile sets, tilemaps and their drawing, layers and their elements.
        {"Ruvo..",
         {Ruvo_Functions_Register, VideoFunctions_Register, JS_RegisterInternalBuiltins, UnsupportedPlatform_Register,
          InitTilesetFunctions, Tilemap_RegisterBuiltins, TilemapDraw_RegisterBuiltins, Function_Layer_Init}},
        {"Multiplayer..", {Rollback_RegisterBuiltins, Wallpaper_RegisterBuiltins}},
    };
    return order;
}
