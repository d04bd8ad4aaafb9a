// The layer builtins (layer_*, instance_activate_layer and
// instance_deactivate_layer): thin wrappers over the layer operations,
// acting on the room layer_set_target_room chose. A missing layer or element
// is no error: the builtin answers its default, with a warning line on the
// debug console where it has one; wrong argument counts are runtime errors.
#include "runtime/script/builtin_registry.h"
#include "runtime/world/layer_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/pointer_list.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/console_log.h"
#include "runtime/world/game_object.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_builtins_internal.h"
#include "runtime/world/layer_room.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

// ---- Shared by the layer builtin files -------------------------------------------------

bool LayerArgs_Count(int argc, int wanted, const char* text) {
    // The count must match exactly, so extra arguments fail as well as missing ones. The text goes
    // through "%s", so a percent sign in it is printed as it stands.
    if (argc == wanted) return true;
    Error_Report("%s", text);
    return false;
}

// The same exact check for builtins that share a helper: the message is built from the bare name,
// so "layer_x" gives "layer_x() - wrong number of arguments".
bool LayerArgs_CountNamed(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

// A layer argument is a name or an id, decided by the value's kind alone: the string "5" is looked
// up as a name, never as id 5. When several layers share a name, the one earliest in the list, so
// of lowest depth, is taken.
CLayer* LayerArgs_Layer(CRoom* room, RValue* args, int position) {
    if (args[position].Kind() == VALUE_STRING) return room ? Layer_FindByName(room, QVGetString(args, position)) : nullptr;
    return Layer_Find(room, QVGetInt32(args, position));
}

// Puts a new array of reals in the result, in the order of the vector. An empty vector gives an
// array with no elements, not the caller's default.
void LayerResult_Reals(RValue& result, const std::vector<double>& values) {
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // Stored from the last element so the array grows once.
    for (int32_t i = int32_t(values.size()) - 1; i >= 0; --i) {
        // With three values the indexes run 2, 1, 0, and each value still lands at its own index.
        // The counter is signed so that it can pass below 0; for an empty vector it starts at -1
        // and nothing is stored.
        RValue element(values[size_t(i)]);
        RValue_StoreArrayElement(&array, &element, nullptr, i);
    }
    result = array;
}

// Looks through the whole target room, whichever layer the element is on. An element of another
// kind is answered as null, exactly like a missing one, which is what lets a caller downcast the
// result without checking the type again.
CLayerElement* LayerArgs_ElementOfKind(RValue* args, int position, LayerElementKind kind) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    CLayerElement* element = Layer_FindElement(room, QVGetInt32(args, position));
    return element && element->m_type == kind ? element : nullptr;
}

// Unlike LayerArgs_ElementOfKind, this searches only the list of the layer in argument 0: an
// element of the right kind on another layer gives 0. Element ids are unique, so the first match
// settles the answer and a wrong kind ends the search.
int32_t LayerArgs_KindOnLayer(RValue* args, LayerElementKind kind) {
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) return 0;
    const int32_t id = QVGetInt32(args, 1);
    for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext)
        if (e->m_id == id) return e->m_type == kind ? 1 : 0;
    return 0;
}

namespace {

// What layer_instance_get_instance answers when it finds no instance element; the other lookups
// here use -1 or 0 for that.
constexpr int32_t kNoone = -4;

// The layer of argument 0 in the target room, or null after the warning
// (when there is one).
CLayer* FoundLayer(RValue* args, const char* warning) {
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer && warning) Log_Debug("%s", warning);
    return layer;
}

// ---- Finding and making layers ----------------------------------------------------------

BUILTIN_ROUTINE(F_LayerGetId) {
    // The default is stored before the argument check, so each early return leaves a defined
    // answer. The builtins below that set a result first follow the same pattern.
    result = -1.0;
    if (!LayerArgs_Count(argc, 1, "layer_get_id() - wrong number of arguments")) return;
    CLayer* layer = Layer_FindByName(Layer_GetTargetRoom(), QVGetString(args, 0));
    if (layer) result = double(layer->m_id);
}

// The list ascends by depth, so the walk can stop at the first deeper layer. Asked for 100 in a
// room with depths 0, 100, 100, 200, it passes the first, collects the next two and stops at 200.
// Dynamic layers are left out.
BUILTIN_ROUTINE(F_LayerGetIdAtDepth) {
    if (!LayerArgs_Count(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
    const int32_t depth = QVGetInt32(args, 0);
    std::vector<double> ids;
    for (CLayer* layer = Layer_First(Layer_GetTargetRoom()); layer && layer->m_depth <= depth; layer = layer->m_pNext)
        if (layer->m_depth == depth && !layer->m_dynamic) ids.push_back(layer->m_id);
    // With no match the answer is an array holding just -1, so a script can index element 0
    // without testing the length first.
    if (ids.empty()) ids.push_back(-1);
    LayerResult_Reals(result, ids);
}

BUILTIN_ROUTINE(F_LayerGetDepth) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 1, "layer_get_depth() - wrong number of arguments")) return;
    if (CLayer* layer = FoundLayer(args, "layer_get_depth() - layer not found in current room\n"))
        result = double(layer->m_depth);
}

// Only a minimum is checked here: the name is optional, and arguments after the second are
// ignored.
BUILTIN_ROUTINE(F_LayerCreate) {
    result = -1.0;
    if (argc < 1) {
        Error_Report("layer_create() - must have at least 1 argument");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const int32_t depth = QVGetInt32(args, 0);
    // Without a name argument the layer is made nameless first, because the generated name
    // contains the id, which the layer only gets when it is created.
    CLayer* layer = Layer_Create(room, depth, argc >= 2 ? QVGetString(args, 1) : nullptr);
    if (argc < 2) {
        char name[32];
        // The id is written in hexadecimal: id 26 gives "_layer_1a". A 32-bit id needs at most 8
        // digits, so with the prefix and the terminator 16 of the 32 bytes are enough.
        std::snprintf(name, sizeof name, "%s_%x", "_layer", unsigned(layer->m_id));
        layer->m_name = name;
        layer->m_hasName = true;
    }
    result = double(layer->m_id);
}

// The result is -1 whether or not a layer was destroyed; only the debug warning tells the two
// apart.
BUILTIN_ROUTINE(F_LayerDestroy) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 1, "layer_destroy() - wrong number of arguments")) return;
    if (CLayer* layer = FoundLayer(args, "layer_destroy() - layer not found in current room\n"))
        Layer_Destroy(Layer_GetTargetRoom(), layer->m_id);
}

BUILTIN_ROUTINE(F_LayerDestroyInstances) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 1, "layer_destroy_instances() - takes one argument")) return;
    CLayer* layer = FoundLayer(args, "layer_destroy_instances() - can't find specified layer\n");
    if (!layer) return;
    CRoom* room = Layer_GetTargetRoom();
    // Kept to notice the layer being destroyed by an event during the walk. The pooled struct
    // stays readable, but its id becomes -1, or a new one if it is taken again, and since ids are
    // never reused the comparison in the loop fails either way.
    const int32_t layerId = layer->m_id;
    // The destroy events may change the list: the walk goes on from the
    // removed element's predecessor, or from the head when that went too.
    CLayerElement* e = layer->m_pFirstElement;
    while (e && layer->m_id == layerId) {
        // Other elements are passed over instead of ending the walk, because the elements of
        // deactivated instances stand behind them and have to go too.
        if (e->m_type != LayerElementKind::Instance) {
            e = e->m_pNext;
            continue;
        }
        // Read before the destroy call, since the element's own links can't be relied on once it
        // has been removed.
        CLayerElement* before = e->m_pPrevious;
        // The first flag keeps the layer even if it is dynamic and this empties it; the second
        // destroys the instance along with its element.
        Layer_DestroyElement(room, e->m_id, false, true);
        // For a list A, B, C with B just destroyed, A is still on the layer and its next link now
        // leads to C. If A was moved or removed by an event, or B was the head, the walk restarts
        // at the head; elements that are not instances are then simply passed again.
        e = before && before->m_layer == layer ? before->m_pNext : layer->m_pFirstElement;
    }
}

// ---- Instances -------------------------------------------------------------------------

BUILTIN_ROUTINE(F_LayerAddInstance) {
    // Stricter than the other builtins here: a missing layer, or a missing instance in the current
    // room, is a runtime error and not just a debug line. Both are checked before anything is
    // unlinked, so a failed call leaves the instance on its old layer.
    result = -1.0;
    if (!LayerArgs_Count(argc, 2, "layer_add_instance() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArgs_Layer(room, args, 0);
    if (!layer) {
        Error_Report("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const int32_t id = QVGetInt32(args, 1);
    if (room == g_pCurrentRoom) {
        CInstance* instance = Instance_FindById(id);
        if (!instance) {
            Error_Report("layer_add_instance() - could not find specified instance");
            return;
        }
        // Taken off its old layer first, because an instance id may have only one element in the
        // room.
        Layer_RemoveInstance(room, instance);
        Layer_AddInstance(room, layer, instance);
        return;
    }
    // Another room's instances are not live: its element for the id moves.
    CRoomLayers* layers = Layer_RoomState(room, true);
    // The map is keyed by instance id, so the old element is found without walking the layers. No
    // entry means the id is new to this room, and only the new element is made.
    if (InstanceElementMap::Entry* entry = layers->m_instanceElements.Find(id)) {
        CLayerInstanceElement* old = entry->value;
        if (CLayer* own = old->m_layer ? Layer_Find(room, old->m_layer->m_id) : nullptr) {
            // The order matters: the element leaves the room's maps while its ids are still in
            // place, then leaves the layer's list, and only then returns to the pool, where it may
            // be taken again at once.
            Layer_ForgetElement(*layers, old);
            Layer_UnlinkElementFromList(own, old);
            Layer_FreeElement(old);
            if (own->m_dynamic && own->m_elementCount == 0) Layer_Destroy(room, own->m_id);
        }
    }
    CLayerInstanceElement* element = Layer_NewInstanceElement();
    // Only the instance id is recorded. The instance pointer stays null until the element is
    // bound, and the false below leaves the run-time set-up undone, as this is not the current
    // room.
    element->m_instanceId = id;
    Layer_AddElement(room, layer, element, false);
}

BUILTIN_ROUTINE(F_LayerHasInstance) {
    result = false;
    if (!LayerArgs_Count(argc, 2, "layer_has_instance() - wrong number of arguments")) return;
    CLayer* layer = FoundLayer(args, "layer_has_instance() - could not find specified layer in current room\n");
    if (!layer) return;
    const int32_t which = QVGetInt32(args, 1);
    // One argument serves two meanings, split by range: 100003 is looked up as an instance id,
    // while 12 is taken as an object index and compared with what stands on the layer.
    if (which >= 100000) {
        CInstance* instance = Instance_FindById(which);
        if (!instance) {
            Log_Debug("layer_has_instance() - could not find specified instance\n");
            return;
        }
        // Needs both the flag and the id: the instance's layer field counts only while the
        // instance is marked as being on a layer.
        result = (instance->m_instanceFlags & INSTANCE_ON_LAYER) && instance->m_layer == layer->m_id;
        return;
    }
    for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) {
        if (e->m_type != LayerElementKind::Instance) continue;
        const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
        if (!instance) continue;
        // A child of the object matches as well as the object itself. Deactivated instances also
        // count, since the walk covers the whole list and does not test their flag.
        if (instance->m_objectIndex == which || (instance->m_pObject && instance->m_pObject->IsChildOf(which))) {
            result = true;
            return;
        }
    }
}

// Deactivated instances sit at the end of the list, so this walks backwards from the tail. For
// active A, a background, then deactivated D1 and D2, it wakes D2 and D1, passes the background
// and stops at A.
BUILTIN_ROUTINE(F_InstanceActivateLayer) {
    result = 0.0;
    if (!LayerArgs_Count(argc, 1, "instance_activate_layer() - wrong number of arguments")) return;
    CLayer* layer = FoundLayer(args, nullptr);
    if (!layer) return;
    for (CLayerElement* e = layer->m_pLastElement; e; e = e->m_pPrevious) {
        if (e->m_type != LayerElementKind::Instance) continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
        if (!instance) continue;
        // The first active bound instance means the deactivated tail is behind the walk. This
        // relies on the order of the element list; unbound elements say nothing about it and are
        // skipped above.
        if (!(instance->m_instanceFlags & INSTANCE_DEACTIVATED)) break;
        instance->SetDeactivated(false);
        // The flag changes at once, while the instance is also queued for the pending work.
        // Activation and deactivation share this one list, so the instance's flag, not the list,
        // tells which of the two applies.
        PointerList_AddUnique(&g_PendingActivation, instance);
    }
}

// The mirror of instance_activate_layer: active instances lead the list, so this walks from the
// head. It also passes over backgrounds and other elements, and ends at the first instance already
// deactivated.
BUILTIN_ROUTINE(F_InstanceDeactivateLayer) {
    result = 0.0;
    if (!LayerArgs_Count(argc, 1, "instance_deactivate_layer() - wrong number of arguments")) return;
    CLayer* layer = FoundLayer(args, nullptr);
    if (!layer) return;
    for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) {
        if (e->m_type != LayerElementKind::Instance) continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
        if (!instance) continue;
        if (instance->m_instanceFlags & INSTANCE_DEACTIVATED) break;
        instance->SetDeactivated(true);
        PointerList_AddUnique(&g_PendingActivation, instance);
    }
}

// Success gives an instance reference, but failure gives the plain real -4. The id comes from the
// element, so an element not yet bound to an instance still answers.
BUILTIN_ROUTINE(F_LayerInstanceGetInstance) {
    result = double(kNoone);
    if (!LayerArgs_Count(argc, 1, "layer_instance_get_instance() - wrong number of arguments")) return;
    CLayerElement* element = LayerArgs_ElementOfKind(args, 0, LayerElementKind::Instance);
    if (!element) return;
    result.SetUndefined();
    // The reference type fills the upper 32 bits and the instance id the lower: id 100005 gives a
    // lower half of 0x000186A5. The cast to unsigned keeps a negative id from being sign-extended
    // over the type in the upper half.
    result.v64 = int64_t((uint64_t(REFTYPE_INSTANCE) << 32) |
                         uint32_t(static_cast<CLayerInstanceElement*>(element)->m_instanceId));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// ---- Fields of a layer -----------------------------------------------------------------

BUILTIN_ROUTINE(F_LayerSetVisible) {
    // The setters answer -1 even when they succeed, so the result can't be used to tell whether
    // the layer was found.
    result = -1.0;
    if (!LayerArgs_Count(argc, 2, "layer_set_visible() - wrong number of arguments")) return;
    if (CLayer* layer = FoundLayer(args, "layer_set_visible() - could not find specified layer in current room\n"))
        layer->m_visible = QVGetBool(args, 1);
}

BUILTIN_ROUTINE(F_LayerGetVisible) {
    // A missing layer reads as 0, the same as a hidden one; the debug warning is the only
    // difference.
    result = 0.0;
    if (!LayerArgs_Count(argc, 1, "layer_get_visible() - wrong number of arguments")) return;
    if (CLayer* layer = FoundLayer(args, "layer_get_visible() - could not find specified layer in current room\n"))
        result = layer->m_visible ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_LayerExists) {
    result = 0.0;
    if (!LayerArgs_Count(argc, 1, "layer_exists() - wrong number of arguments")) return;
    // No warning is passed, because a layer that isn't there is an ordinary answer to this
    // question.
    if (FoundLayer(args, nullptr)) result = 1.0;
}

// Shared body of the position and speed setters; the member pointer picks the field. A missing
// layer is ignored without a debug line.
void SetFloat(RValue& result, int argc, RValue* args, const char* name, float CLayer::*field) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, name)) return;
    if (CLayer* layer = FoundLayer(args, nullptr)) layer->*field = QVGetFloat(args, 1);
}

// Shared body of the matching getters. A missing layer gives 0, which a script can't distinguish
// from a field that really holds 0.
void GetFloat(RValue& result, int argc, RValue* args, const char* name, float CLayer::*field) {
    result = 0.0;
    if (!LayerArgs_CountNamed(argc, 1, name)) return;
    if (CLayer* layer = FoundLayer(args, nullptr)) result = double(layer->*field);
}

BUILTIN_ROUTINE(F_LayerX) { SetFloat(result, argc, args, "layer_x", &CLayer::m_x); }
BUILTIN_ROUTINE(F_LayerY) { SetFloat(result, argc, args, "layer_y", &CLayer::m_y); }
BUILTIN_ROUTINE(F_LayerGetX) { GetFloat(result, argc, args, "layer_get_x", &CLayer::m_x); }
BUILTIN_ROUTINE(F_LayerGetY) { GetFloat(result, argc, args, "layer_get_y", &CLayer::m_y); }
BUILTIN_ROUTINE(F_LayerHspeed) { SetFloat(result, argc, args, "layer_hspeed", &CLayer::m_hspeed); }
BUILTIN_ROUTINE(F_LayerVspeed) { SetFloat(result, argc, args, "layer_vspeed", &CLayer::m_vspeed); }
BUILTIN_ROUTINE(F_LayerGetHspeed) { GetFloat(result, argc, args, "layer_get_hspeed", &CLayer::m_hspeed); }
BUILTIN_ROUTINE(F_LayerGetVspeed) { GetFloat(result, argc, args, "layer_get_vspeed", &CLayer::m_vspeed); }

// Shared body of the two script setters. The value is passed on unconverted, because a script may
// be a number or a function object and the layer operation decides which values it accepts.
void SetScript(RValue& result, int argc, RValue* args, const char* name, bool begin) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, name)) return;
    CLayer* layer = FoundLayer(args, nullptr);
    if (!layer) return;
    if (begin)
        Layer_SetBeginScript(layer, args[1]);
    else
        Layer_SetEndScript(layer, args[1]);
    // Must follow the store, since it looks at the scripts the layer now holds. After a refused
    // value the layer still has its old script, and this call acts on that one.
    Layer_EnsureScriptInstance(layer);
}

// Returns the stored value as it was set, so a function object comes back as one. An answer of -1
// means either no script or no such layer.
void GetScript(RValue& result, int argc, RValue* args, const char* name, bool begin) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, name)) return;
    if (CLayer* layer = FoundLayer(args, nullptr)) result = begin ? layer->m_beginScript : layer->m_endScript;
}

BUILTIN_ROUTINE(F_LayerScriptBegin) { SetScript(result, argc, args, "layer_script_begin", true); }
BUILTIN_ROUTINE(F_LayerScriptEnd) { SetScript(result, argc, args, "layer_script_end", false); }
BUILTIN_ROUTINE(F_LayerGetScriptBegin) { GetScript(result, argc, args, "layer_get_script_begin", true); }
BUILTIN_ROUTINE(F_LayerGetScriptEnd) { GetScript(result, argc, args, "layer_get_script_end", false); }

BUILTIN_ROUTINE(F_LayerShader) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 2, "layer_shader")) return;
    // The number is stored as given, with no check here that it names a shader.
    if (CLayer* layer = FoundLayer(args, nullptr)) layer->m_shader = QVGetInt32(args, 1);
}

BUILTIN_ROUTINE(F_LayerGetShader) {
    result = -1.0;
    if (!LayerArgs_CountNamed(argc, 1, "layer_get_shader")) return;
    if (CLayer* layer = FoundLayer(args, nullptr)) result = double(layer->m_shader);
}

BUILTIN_ROUTINE(F_LayerGetName) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
    CLayer* layer = FoundLayer(args, nullptr);
    if (!layer) return;
    // A layer without a name, such as a dynamic one reached by its id, gives an empty string; the
    // real -1 is left for a layer that wasn't found.
    RValue_SetString(&result, layer->m_hasName ? layer->m_name.c_str() : "");
}

BUILTIN_ROUTINE(F_LayerDepth) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 2, "layer_depth() - wrong number of parameters")) return;
    CLayer* layer = FoundLayer(args, "layer_depth() - can't find specified layer\n");
    if (!layer) return;
    const int32_t depth = QVGetInt32(args, 1);
    // Nothing to do at the same depth: returning here keeps the layer's place among layers of
    // equal depth and queues none of its instances for a move.
    if (depth == layer->m_depth) return;
    Layer_SetDepth(Layer_GetTargetRoom(), layer, depth, false);
    for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) {
        if (e->m_type != LayerElementKind::Instance) continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
        if (!instance) continue;
        // Each instance carries its own depth, which has to follow the layer's. It is written
        // directly and the instance is queued on g_PendingLayerMove; elements with no bound
        // instance have no depth to update.
        instance->m_depth = float(depth);
        PointerList_AddUnique(&g_PendingLayerMove, instance);
    }
}

// ---- Lists ------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_LayerGetAll) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    std::vector<double> ids;
    for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext)
        if (!layer->m_dynamic) ids.push_back(layer->m_id);
    LayerResult_Reals(result, ids);
}

BUILTIN_ROUTINE(F_LayerGetAllElements) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 1, "layer_get_all_elements() - takes one argument")) return;
    CLayer* layer = FoundLayer(args, "layer_get_all_elements() - can't find specified layer\n");
    if (!layer) return;
    std::vector<double> ids;
    for (CLayerElement* e = layer->m_pFirstElement; e; e = e->m_pNext) {
        if (e->m_type == LayerElementKind::Instance) {
            const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
            // An instance that is destroyed, or waiting for its managed destroy, can still have
            // its element linked; its id is withheld from scripts. Deactivated instances and
            // elements not yet bound are listed.
            if (instance && (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY)))
                continue;
        }
        ids.push_back(e->m_id);
    }
    LayerResult_Reals(result, ids);
}

// ---- Elements --------------------------------------------------------------------------

BUILTIN_ROUTINE(F_LayerGetElementLayer) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        Log_Debug("layer_get_element_layer() - room is invalid\n");
        return;
    }
    // Starts as null so that an element found without a layer can be told from one that wasn't
    // found; each case has its own debug line.
    CLayer* layer = nullptr;
    if (!Layer_FindElement(room, QVGetInt32(args, 0), &layer)) {
        Log_Debug("layer_get_element_layer() - can't find specified element\n");
        return;
    }
    if (!layer) {
        Log_Debug("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    result = double(layer->m_id);
}

BUILTIN_ROUTINE(F_LayerGetElementType) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        Log_Debug("layer_get_element_type() - room is invalid\n");
        return;
    }
    CLayerElement* element = Layer_FindElement(room, QVGetInt32(args, 0));
    if (!element) {
        Log_Debug("layer_get_element_type() - can't find specified element\n");
        return;
    }
    // The answer is the number of the LayerElementKind value, so a background gives 1 and a legacy
    // tile 7. Those numbers are visible to scripts and must not be renumbered.
    result = double(uint32_t(element->m_type));
}

// Moves an element within the target room. Every lookup comes before the first change, so a failed
// call leaves the element where it was. Its id stays the same throughout.
BUILTIN_ROUTINE(F_LayerElementMove) {
    result = -1.0;
    if (!LayerArgs_Count(argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        Log_Debug("layer_element_move() - room is invalid\n");
        return;
    }
    CLayerElement* element = Layer_FindElement(room, QVGetInt32(args, 0));
    if (!element) {
        Log_Debug("layer_element_move() - can't find specified element\n");
        return;
    }
    // The target is looked up by id only: this builtin does not go through LayerArgs_Layer, so a
    // layer name is not accepted as it is elsewhere.
    CLayer* target = Layer_Find(room, QVGetInt32(args, 1));
    if (!target) {
        Log_Debug("layer_element_move() - can't find target layer\n");
        return;
    }
    // An element already on the target keeps its position in the list instead of being relinked.
    if (element->m_layer == target) return;
    // The old layer stays, even a dynamic one left empty.
    if (element->m_layer) Layer_UnlinkElementFromList(element->m_layer, element);
    element->m_layer = nullptr;
    CInstance* instance = element->m_type == LayerElementKind::Instance
                              ? static_cast<CLayerInstanceElement*>(element)->m_pInstance
                              : nullptr;
    // The instance records its layer too, and layer_has_instance reads that record and not the
    // list, so both must name the same layer.
    if (instance) {
        instance->m_layer = target->m_id;
        instance->m_instanceFlags |= INSTANCE_ON_LAYER;
    }
    Layer_LinkElement(room, target, element, false);
    // Comes after linking because it places an element that is already on the layer: instance
    // elements have to keep to the active or deactivated end of the list.
    if (instance) Layer_UpdateInstanceOrder(room, instance);
}

// ---- The room acted on and the forced depth --------------------------------------------

BUILTIN_ROUTINE(F_LayerSetTargetRoom) {
    // Stays in force for later layer builtins until it is set again or reset, so a script that
    // edits another room has to reset it before working on the current one.
    g_LayerTargetRoom = QVGetInt32(args, 0);
}

BUILTIN_ROUTINE(F_LayerGetTargetRoom) {
    // Gives the stored setting, so -1 comes back while the current room is the target, not that
    // room's own index.
    result = double(g_LayerTargetRoom);
}

BUILTIN_ROUTINE(F_LayerResetTargetRoom) {
    g_LayerTargetRoom = -1;
}

BUILTIN_ROUTINE(F_LayerForceDrawDepth) {
    if (!LayerArgs_Count(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    g_LayerDepthForced = QVGetBool(args, 0);
    // Limited to -16000 to 16000, so 20000 is stored as 16000. The depth is stored even when the
    // first argument turns forcing off.
    g_LayerForcedDepth = std::clamp(float(QVGetInt32(args, 1)), -16000.0f, 16000.0f);
}

BUILTIN_ROUTINE(F_LayerIsDrawDepthForced) {
    result = g_LayerDepthForced ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_LayerGetForcedDepth) {
    // Answers the last stored depth whether or not forcing is on; layer_is_draw_depth_forced tells
    // if it applies.
    result = double(g_LayerForcedDepth);
}

}  // namespace

// Binds each script name to its routine. layer_create is entered with 2 arguments although its
// routine accepts the depth alone and then makes up a name.
void Function_Layer_Init() {
    Code_Function_Add("layer_get_id", F_LayerGetId, 1, 0);
    Code_Function_Add("layer_get_id_at_depth", F_LayerGetIdAtDepth, 1, 0);
    Code_Function_Add("layer_get_depth", F_LayerGetDepth, 1, 0);
    Code_Function_Add("layer_create", F_LayerCreate, 2, 0);
    Code_Function_Add("layer_destroy", F_LayerDestroy, 1, 0);
    Code_Function_Add("layer_destroy_instances", F_LayerDestroyInstances, 1, 0);
    Code_Function_Add("layer_add_instance", F_LayerAddInstance, 2, 0);
    Code_Function_Add("layer_has_instance", F_LayerHasInstance, 2, 0);
    Code_Function_Add("layer_set_visible", F_LayerSetVisible, 2, 0);
    Code_Function_Add("layer_get_visible", F_LayerGetVisible, 1, 0);
    Code_Function_Add("layer_exists", F_LayerExists, 1, 0);
    Code_Function_Add("layer_x", F_LayerX, 2, 0);
    Code_Function_Add("layer_y", F_LayerY, 2, 0);
    Code_Function_Add("layer_get_x", F_LayerGetX, 1, 0);
    Code_Function_Add("layer_get_y", F_LayerGetY, 1, 0);
    Code_Function_Add("layer_hspeed", F_LayerHspeed, 2, 0);
    Code_Function_Add("layer_vspeed", F_LayerVspeed, 2, 0);
    Code_Function_Add("layer_get_hspeed", F_LayerGetHspeed, 1, 0);
    Code_Function_Add("layer_get_vspeed", F_LayerGetVspeed, 1, 0);
    Code_Function_Add("layer_script_begin", F_LayerScriptBegin, 2, 0);
    Code_Function_Add("layer_script_end", F_LayerScriptEnd, 2, 0);
    Code_Function_Add("layer_shader", F_LayerShader, 2, 0);
    Code_Function_Add("layer_get_script_begin", F_LayerGetScriptBegin, 1, 0);
    Code_Function_Add("layer_get_script_end", F_LayerGetScriptEnd, 1, 0);
    Code_Function_Add("layer_get_shader", F_LayerGetShader, 1, 0);
    Code_Function_Add("layer_set_target_room", F_LayerSetTargetRoom, 1, 0);
    Code_Function_Add("layer_get_target_room", F_LayerGetTargetRoom, 0, 0);
    Code_Function_Add("layer_reset_target_room", F_LayerResetTargetRoom, 0, 0);
    Code_Function_Add("layer_get_all", F_LayerGetAll, 0, 0);
    Code_Function_Add("layer_get_all_elements", F_LayerGetAllElements, 1, 0);
    Code_Function_Add("layer_get_name", F_LayerGetName, 1, 0);
    Code_Function_Add("layer_depth", F_LayerDepth, 2, 0);
    Code_Function_Add("layer_get_element_layer", F_LayerGetElementLayer, 1, 0);
    Code_Function_Add("layer_get_element_type", F_LayerGetElementType, 1, 0);
    Code_Function_Add("layer_element_move", F_LayerElementMove, 2, 0);
    Code_Function_Add("layer_force_draw_depth", F_LayerForceDrawDepth, 2, 0);
    Code_Function_Add("layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0, 0);
    Code_Function_Add("layer_get_forced_depth", F_LayerGetForcedDepth, 0, 0);
    Code_Function_Add("instance_activate_layer", F_InstanceActivateLayer, 1, 0);
    Code_Function_Add("instance_deactivate_layer", F_InstanceDeactivateLayer, 1, 0);
    Code_Function_Add("layer_instance_get_instance", F_LayerInstanceGetInstance, 1, 0);
    // Called from here so that one init call covers both this table and the element builtins
    // registered separately.
    LayerElementBuiltins_Register();
}
