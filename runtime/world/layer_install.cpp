// The layers' wiring: what rooms, instances, instance creation and the frame
// ask of layers, filled from one install function.
#include <cmath>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/pointer_list.h"
#include "runtime/core/service_census.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/data/game_image.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_load.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/room.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

LayerServices g_LayerServices;
namespace {
const bool g_layerServicesListed = (ServiceCensus_Add("LayerServices", g_LayerServices), true);

int32_t WholeDepth(float depth) {
    if (!(depth == depth)) return 0;
    if (depth >= 2147483520.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    return int32_t(depth);
}

const char* InstanceLayerName(CRoom* room, const CInstance* instance) {
    if (!(instance->m_instanceFlags & INSTANCE_ON_LAYER)) return nullptr;
    const CLayer* layer = Layer_Find(room, instance->m_layer);
    return layer && !layer->m_dynamic ? layer->Name() : nullptr;
}

// A carried instance joins the first layer of its old layer's name, made at
// its depth when the room has none; without a name it waits for the room's
// set-up to place it by depth.
void PlaceCarried(CRoom* room, CInstance* instance, const char* layerName) {
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
    instance->m_layer = -1;
    if (!layerName || !g_NewGameModel) return;
    CLayer* layer = Layer_FindByName(room, layerName);
    if (!layer) layer = Layer_Create(room, WholeDepth(instance->m_depth), layerName);
    Layer_AddInstance(room, layer, instance);
}

void AddDataInstance(CRoom* room, CInstance* instance) {
    CLayer* layer = Layer_Find(room, Layer_GetInstanceLayerId(room, instance->m_id));
    if (layer) Layer_AddInstance(room, layer, instance);
}

// The instance's `layer` set by a script: off its layer, onto the one named
// when the current room has it.
void MoveToLayer(CInstance* instance, int32_t layerId) {
    Layer_RemoveInstance(g_pCurrentRoom, instance);
    instance->m_instanceFlags &= ~uint32_t(INSTANCE_ON_LAYER);
    instance->m_layer = layerId;
    if (CLayer* layer = Layer_Find(g_pCurrentRoom, layerId)) Layer_AddInstance(g_pCurrentRoom, layer, instance);
}

}  // namespace

void Layer_Install() {
    RoomServices& r = g_RoomServices;
    r.loadLayers = [](CRoom* room, const RoomRecord& record) { Layer_LoadRoomLayers(room, record.layers); };
    r.copyLayers = [](CRoom* target, const CRoom* source) { Layer_CopyRoom(target, source); };
    r.clearLayers = Layer_ClearRoom;
    r.addInstanceAtDepth = Layer_AddInstanceAtDepth;
    r.addInstanceToLayer = Layer_AddInstance;
    r.instanceLayerName = InstanceLayerName;
    r.placeCarried = PlaceCarried;
    r.addDataInstance = AddDataInstance;
    r.layerDepth = [](const CLayer* layer) { return layer ? float(layer->m_depth) : 0.0f; };
    r.removeInstanceFromLayer = Layer_RemoveInstance;
    r.updateInstanceOrder = Layer_UpdateInstanceOrder;

    RunWorld& w = g_RunWorld;
    w.roomReleaseLayers = Layer_UninstantiateRoom;
    w.moveInstanceLayer = Layer_OnInstanceDepthChanged;
    w.advanceLayers = [] { Layer_UpdateElements(g_pCurrentRoom); };

    g_InstanceCommandServices.layerFind = Layer_Find;
    g_InstanceCommandServices.layerFindByName = Layer_FindByName;

    CInstanceServices& i = g_InstanceServices;
    i.depthChanged = [](CInstance* instance) { PointerList_AddUnique(&g_PendingLayerMove, instance); };
    i.layerIsStatic = [](int32_t id) {
        const CLayer* layer = Layer_Find(g_pCurrentRoom, id);
        return layer && !layer->m_dynamic;
    };
    i.moveToLayer = MoveToLayer;
}
