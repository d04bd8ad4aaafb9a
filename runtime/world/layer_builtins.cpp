// The layer builtins (layer_*, instance_activate_layer and
// instance_deactivate_layer): thin wrappers over the layer operations,
// acting on the room layer_set_target_room chose.
#include "runtime/world/layer_builtins.h"

#include "runtime/script/builtin_modules.h"

namespace {

void Function_Layer_Init() {}

}  // namespace

void LayerBuiltins_Install() {
    // The first of the layer module's registrations: the slot starts afresh
    // here, and the tile-set and tilemap builtins chain after it.
    Builtin_SetModuleInit(BUILTIN_MODULE_LAYERS, Function_Layer_Init);
}
