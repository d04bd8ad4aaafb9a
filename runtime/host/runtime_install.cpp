// The composition root's table. A new area adds its row here, where the
// start-up brings it up; its install function lives in the area itself, or,
// where it joins the area to the host's rooms, frame or clock, in the host's
// rows (install_rows.h). An area's builtins register in the builtin order
// (builtin_order.cpp), not here.
#include "runtime/host/runtime_install.h"

#include <string>
#include <vector>

#include "runtime/core/service_census.h"
#include "runtime/host/host_files.h"
#include "runtime/host/host_services.h"
#include "runtime/host/host_web.h"
#include "runtime/host/install_rows.h"
#include "runtime/host/interaction.h"
#include "runtime/host/motion_pass.h"
#include "runtime/host/variable_world.h"
#include "runtime/input/io_state.h"
#include "runtime/lib/lib_install.h"
#include "runtime/net/net_table.h"
#include "runtime/net/wallpaper_link.h"
#include "runtime/particles/particle_install.h"
#include "runtime/physics/physics_install.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/script/script_install.h"
#include "runtime/world/collision.h"
#include "runtime/world/instance_builtins.h"
#include "runtime/world/layer.h"
#include "runtime/world/motion_builtins.h"
#include "runtime/world/path_table.h"
#include "runtime/world/run_world.h"
#include "runtime/world/tilemap_builtins.h"

namespace {

std::vector<std::string> g_installed;

}  // namespace

const std::vector<RuntimeInstallRow>& Runtime_InstallRows() {
    static const std::vector<RuntimeInstallRow> rows = {
        {"host", HostServices_Install},
        {"script", Script_Install},
        {"files", HostFiles_Install},
        {"lib", Lib_Install},
        // Web requests read and fill the library's maps.
        {"web", HostWeb_Install},
        {"variables", VariableWorld_Install},
        {"world", Row_World},
        // Instance release and the flush's object-change step.
        {"instances", Instances_Install},
        // Instances follow paths in the motion pass.
        {"paths", Paths_Install},
        // Data-structure grids made from motion-planning grids.
        {"motion", MotionBuiltins_Install},
        // After the motion pass, which a room with a world steps in place of.
        {"physics", Row_Physics},
        {"input", Input_Install},
        {"interaction", Interaction_Install},
        {"graphics", Row_Graphics},
        // The drawing state and surface clean-up the graphics back end
        // reads, and the room's frame.
        {"draw", Row_Drawing},
        {"sprites", Row_Sprites},
        {"tilemaps", Tilemap_Install},
        {"layers", Row_Layers},
        // After the world's passes, which the sequence pass runs beside.
        {"sequences", Row_Sequences},
        {"wallpaper", Wallpaper_Install},
        {"particles", Row_Particles},
        {"platform", Platform_Install},
        {"video", Row_Video},
        {"audio", Row_Audio},
        // Boxes, the collision tree and the collision pass.
        {"collisions", Collision_Install},
        {"extensions", Row_Extensions},
        // Sockets and servers and the networking pass after the begin step.
        {"net", Net_Install},
        // After the world's rooms and instances, whose managed instances it keeps.
        {"rollback", Row_Rollback},
        {"assets", Row_Assets},
        // The entries several areas share, each with its links in the order
        // they run (Run_Links); no area's install writes them.
        // The particle systems end before input lets its virtual keys go.
        {"room end", [] { g_RunWorld.roomEndParticlesAndInput = Run_Links<Particle_RoomEnd, Input_RoomEnd>; }},
        // The collision tree is made for the room.
        {"room start", [] { g_RunWorld.roomPrepare = Run_Links<Collision_RoomPrepare>; }},
        // Persistent particle systems come back once the room's layers stand.
        {"room layers", [] { g_RunWorld.roomInstantiateLayers = Run_Links<Layer_InstantiateRoom, Particle_RoomStart>; }},
        // The ordinary motion leaves a room with a physics world alone, which
        // steps its world after it.
        {"motion pass", [] { g_RunWorld.pass[RUN_PASS_MOTION] = Run_Links<Run_MotionPass, Physics_StepWorld>; }},
        // The particles update before the wallpaper link's messages end the update.
        {"particle pass", [] { g_RunWorld.pass[RUN_PASS_PARTICLES] = Run_Links<Particle_Pass, Wallpaper_Pass>; }},
        // The game's own reset, then the collisions'.
        {"game end", [] { g_RunWorld.resetAfterGame = Run_Links<Game_ResetAfterGame, Collision_ResetAfterGame>; }},
    };
    return rows;
}

void Runtime_InstallAll() {
    g_installed.clear();
    for (const RuntimeInstallRow& row : Runtime_InstallRows()) {
        ServiceCensus_SetLister(row.name);
        row.install();
        ServiceCensus_SetLister(nullptr);
        g_installed.push_back(row.name);
    }
}

const std::vector<std::string>& Runtime_InstalledRows() {
    return g_installed;
}
