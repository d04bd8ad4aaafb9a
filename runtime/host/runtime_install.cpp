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
#include "runtime/host/variable_world.h"
#include "runtime/input/io_state.h"
#include "runtime/lib/lib_install.h"
#include "runtime/net/net_table.h"
#include "runtime/net/wallpaper_link.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/script/script_install.h"
#include "runtime/world/collision.h"
#include "runtime/world/instance_builtins.h"
#include "runtime/world/motion_builtins.h"
#include "runtime/world/path_table.h"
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
        // The companion link of wallpaper mode ends the update: its pass sits
        // in the particles' slot before they join, so they chain onto it and
        // run first.
        {"wallpaper", Wallpaper_Install},
        // After the input row, whose room end the particles' room end runs before.
        {"particles", Row_Particles},
        {"platform", Platform_Install},
        {"video", Row_Video},
        {"audio", Row_Audio},
        {"game end", Row_GameEnd},
        // Boxes, the collision tree and the collision pass; after the game's
        // end so its reset chains onto that one.
        {"collisions", Collision_Install},
        {"extensions", Row_Extensions},
        // Sockets and servers and the networking pass after the begin step.
        {"net", Net_Install},
        // After the world's rooms and instances, whose managed instances it keeps.
        {"rollback", Row_Rollback},
        {"assets", Row_Assets},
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
