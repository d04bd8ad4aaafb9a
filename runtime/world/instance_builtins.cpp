/*
 * Connects the instance functions of scripts to the instance commands. InstanceBuiltins_Register
 * binds script names to the routines here, and a routine converts its arguments through the QVGet
 * getters, calls a command with self and other where it needs them, and puts the answer into
 * result. Creation answers with a reference even when it fails; find, nearest and furthest answer
 * with a reference or a plain number for none; counting and existence answer with numbers. The
 * routines keep no state of their own, so what they see is the current room and its pending
 * changes as the commands find them. Instances_Install is a separate step that passes straight on
 * to the command module.
 */
#include "runtime/world/instance_builtins.h"

#include <cstdint>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/instance_iterator.h"
#include "runtime/world/run_state.h"

namespace {

// A failed creation still answers with an instance reference, of an index
// no instance has.
constexpr int32_t kCreateDepthFailed = -1;
// The two creation builtins fail with different indexes, -1 by depth and the noone value by layer,
// so the constants cannot be merged without changing what scripts get back.
constexpr int32_t kCreateLayerFailed = TARGET_NOONE;

// Packs the reference type into the upper 32 bits and the id into the lower 32. The cast of id to
// uint32_t matters for negative ids: -1 becomes 0xFFFFFFFF in the lower half, where a
// sign-extended -1 would overwrite the type with ones.
void SetInstanceRef(RValue& result, int32_t id) {
    result.SetUndefined();
    result.v64 = int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | uint32_t(id));
    result.flags = 0;
    result.kind = VALUE_REF;
}

// An instance as a reference, none as the number -4.
void SetInstanceOrNoone(RValue& result, const CInstance* instance) {
    if (instance)
        SetInstanceRef(result, instance->m_id);
    else
        result = double(TARGET_NOONE);
}

// The optional creation struct of argument 5; another kind is reported and
// creation goes on without one.
QVObjectBase* CreationStruct(int argc, RValue* args) {
    // Argument 5 counts from one, so it is args[4] and present only from argc 5 on. Passing
    // undefined explicitly is not the same as leaving it out: it is not a struct and gets
    // reported.
    if (argc < 5) return nullptr;
    if ((args[4].kind & KIND_MASK) != VALUE_STRUCT || !args[4].pObj) {
        Error_ReportText("argument 5 needs to be a struct");
        return nullptr;
    }
    return args[4].pObj;
}

// Scripts pass x, y, depth, object, while the command wants the object first, hence the indexes 3,
// 0, 1, 2. There is no owner, and self goes in as the creator, which makes it other in the new
// instance's events.
BUILTIN_ROUTINE(F_InstanceCreateDepth) {
    QVObjectBase* creationStruct = CreationStruct(argc, args);
    CInstance* instance = Instance_CreateDepth(QVGetInt32(args, 3), QVGetFloat(args, 0), QVGetFloat(args, 1),
                                               QVGetInt32(args, 2), nullptr, creationStruct, self);
    SetInstanceRef(result, instance ? instance->m_id : kCreateDepthFailed);
}

// The kind of argument 3 picks the lookup: a string is searched as a layer name, anything else is
// converted to a layer id.
BUILTIN_ROUTINE(F_InstanceCreateLayer) {
    QVObjectBase* creationStruct = CreationStruct(argc, args);
    float x = QVGetFloat(args, 0), y = QVGetFloat(args, 1);
    int32_t object = QVGetInt32(args, 3);
    CInstance* instance =
        (args[2].kind & KIND_MASK) == VALUE_STRING
            ? Instance_CreateLayerByName(object, x, y, QVGetString(args, 2), nullptr, creationStruct, self)
            : Instance_CreateLayer(object, x, y, QVGetInt32(args, 2), nullptr, creationStruct, self);
    SetInstanceRef(result, instance ? instance->m_id : kCreateLayerFailed);
}

// Both arguments are optional: with none, self is destroyed and its destroy event runs. The last
// false means not immediate, so a managed instance may be put off while a rollback session runs.
BUILTIN_ROUTINE(F_InstanceDestroy) {
    int32_t target = argc >= 1 ? QVGetInt32(args, 0) : TARGET_SELF;
    bool performEvent = argc >= 2 ? QVGetBool(args, 1) : true;
    Instance_Destroy(self, other, target, performEvent, false);
}

// The answer starts as 0, so each early return below means "does not exist".
BUILTIN_ROUTINE(F_InstanceExists) {
    result = 0.0;
    if (argc < 1) return;
    RValue& target = args[0];
    int32_t code;
    switch (target.kind & KIND_MASK) {
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
        case VALUE_ARRAY:
            return;
        case VALUE_REF: {
            uint32_t type = uint32_t(uint64_t(target.v64) >> 32);
            if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) return;
            // The upper half held the type, the lower half is the index. For an object reference
            // that is an object index, so the question becomes whether a live instance of that
            // object exists.
            code = target.v32;
            break;
        }
        case VALUE_STRUCT:
            // An instance handed over as itself stands for its id; any other
            // struct is no instance.
            if (!target.pObj || target.pObj->m_kind != OBJECT_KIND_INSTANCE) return;
            code = static_cast<CInstance*>(target.pObj)->m_id;
            break;
        default:
            code = QVGetInt32(args, 0);
            break;
    }
    // Asking for number 0 ends the walk at the first live match, which is cheaper than counting
    // them.
    if (Command_InstanceFind(self, other, code, 0)) result = 1.0;
}

BUILTIN_ROUTINE(F_InstanceNumber) {
    result = double(Command_InstanceNumber(self, other, QVGetInt32(args, 0)));
}

// The second argument counts from 0: with three live instances, 0 to 2 give references and 3 gives
// the noone number.
BUILTIN_ROUTINE(F_InstanceFind) {
    SetInstanceOrNoone(result, Command_InstanceFind(self, other, QVGetInt32(args, 0), QVGetInt32(args, 1)));
}

BUILTIN_ROUTINE(F_InstanceNearest) {
    SetInstanceOrNoone(result, Command_InstanceNearest(QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetInt32(args, 2)));
}

BUILTIN_ROUTINE(F_InstanceFurthest) {
    SetInstanceOrNoone(result,
                       Command_InstanceFurthest(QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetInt32(args, 2)));
}

BUILTIN_ROUTINE(F_InstanceCopy) {
    // The command returns null both for a missing room and for a self that is no instance; testing
    // the room here gives the first case its own answer of -1.
    if (!g_pCurrentRoom) {
        result = -1.0;
        return;
    }
    CInstance* copy = Command_InstanceCopy(self, QVGetBool(args, 0));
    if (copy) SetInstanceRef(result, copy->m_id);
}

BUILTIN_ROUTINE(F_InstanceChange) {
    Command_InstanceChange(self, QVGetInt32(args, 0), QVGetBool(args, 1));
}

// Reads the built-in variable instance_id at the given array index. The result is set to noone
// beforehand, which remains the answer when the variable is not found.
BUILTIN_ROUTINE(F_InstanceIdGet) {
    int kInstanceId = Variable_BuiltIn_Find("instance_id");
    result = double(TARGET_NOONE);
    if (kInstanceId >= 0) Variable_BuiltIn_Get(self, kInstanceId, QVGetInt32(args, 0), &result);
}

BUILTIN_ROUTINE(F_InstanceDeactivateAll) {
    Command_DeactivateAll(self, QVGetBool(args, 0));
}

BUILTIN_ROUTINE(F_InstanceDeactivateObject) {
    Command_DeactivateObject(self, other, QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_InstanceDeactivateRegion) {
    Command_DeactivateRegion(self, QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2),
                             QVGetFloat(args, 3), QVGetBool(args, 4), QVGetBool(args, 5));
}

BUILTIN_ROUTINE(F_InstanceActivateAll) {
    Command_ActivateAll();
}

BUILTIN_ROUTINE(F_InstanceActivateObject) {
    Instance_ActivateTarget(self, other, QVGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_InstanceActivateRegion) {
    Command_ActivateRegion(QVGetFloat(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3),
                           QVGetBool(args, 4));
}

}  // namespace

// The number after each routine agrees with the arguments it takes. instance_destroy is listed
// with -1 and goes by argc, and the creation pair is listed with 4 though a fifth argument is read
// when argc says it is there.
void InstanceBuiltins_Register() {
    Code_Function_Add("instance_create_depth", F_InstanceCreateDepth, 4, 0);
    Code_Function_Add("instance_create_layer", F_InstanceCreateLayer, 4, 0);
    Code_Function_Add("instance_destroy", F_InstanceDestroy, -1, 0);
    Code_Function_Add("instance_exists", F_InstanceExists, 1, 0);
    Code_Function_Add("instance_number", F_InstanceNumber, 1, 0);
    Code_Function_Add("instance_find", F_InstanceFind, 2, 0);
    Code_Function_Add("instance_nearest", F_InstanceNearest, 3, 0);
    Code_Function_Add("instance_furthest", F_InstanceFurthest, 3, 0);
    Code_Function_Add("instance_copy", F_InstanceCopy, 1, 0);
    Code_Function_Add("instance_change", F_InstanceChange, 2, 0);
    Code_Function_Add("instance_id_get", F_InstanceIdGet, 1, 0);
    Code_Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, 1, 0);
    Code_Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, 1, 0);
    Code_Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0);
    Code_Function_Add("instance_activate_all", F_InstanceActivateAll, 0, 0);
    Code_Function_Add("instance_activate_object", F_InstanceActivateObject, 1, 0);
    Code_Function_Add("instance_activate_region", F_InstanceActivateRegion, 5, 0);
}

void Instances_Install() {
    InstanceCommands_Install();
}
