// The effect builtins: effect instances made and their parameters read and
// set, and the effect of a room layer attached, enabled, read and removed.
// Layers are found in the room the layer builtins act on; a layer that is not
// found makes the builtin do nothing.
#include "runtime/assets/effect_builtins.h"

#include <string>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/draw/effects.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_builtins_internal.h"

namespace {

// Each builtin here calls this first, so every early return answers -1. The setters never write
// another result, so they answer -1 on success as well.
void MinusOne(RValue& result) {
    result = -1.0;
}

// False after raising "<name>() - wrong number of arguments" unless the count fits.
bool CountIs(const char* name, int argc, int wanted) {
    // The count has to be checked before any argument is read, since the routines index args
    // without a further test.
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

// The effect instance of argument `position`, else null after raising the
// builtin's text ("first parameter" where the builtin takes more than the fx).
EffectInstance* FxArg(const char* name, RValue* args, int position, const char* which) {
    EffectInstance* fx = EffectInstance_Of(args[position]);
    // `which` is either empty or "first " with its trailing space, which gives "fx_get_name() -
    // parameter should be..." or "fx_get_parameter() - first parameter should be...".
    if (!fx) Error_Report("%s() - %sparameter should be an FX object", name, which);
    return fx;
}

// Null when the target room has no such layer; callers test for it and raise no error of their
// own.
CLayer* LayerArg(RValue* args) {
    return LayerArgs_Layer(Layer_GetTargetRoom(), args, 0);
}

void StructValue(RValue& result, QVObjectBase* object) {
    // The pointer is written straight over the old content, so a heap value held there must be
    // released before.
    result.ReleaseIfHeap();
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

BUILTIN_ROUTINE(F_FxCreate) {
    MinusOne(result);
    if (!CountIs("fx_create", argc, 1)) return;
    const char* name = QVGetString(args, 0);
    // A missing name or an effect that cannot be created leaves -1 without an error, so scripts
    // have to test the answer.
    if (EffectInstance* fx = name ? EffectInstance_Create(name) : nullptr) StructValue(result, fx);
}

BUILTIN_ROUTINE(F_FxGetName) {
    MinusOne(result);
    if (!CountIs("fx_get_name", argc, 1)) return;
    EffectInstance* fx = FxArg("fx_get_name", args, 0, "");
    // An instance without a definition has no name to give and answers -1.
    if (fx && fx->m_pDefinition) RValue_SetString(&result, fx->m_pDefinition->name.c_str());
}

BUILTIN_ROUTINE(F_FxGetParameterNames) {
    MinusOne(result);
    if (!CountIs("fx_get_parameter_names", argc, 1)) return;
    // The helper writes the names into result itself, replacing the -1.
    if (EffectInstance* fx = FxArg("fx_get_parameter_names", args, 0, "")) EffectInstance_GetParameterNames(fx, result);
}

BUILTIN_ROUTINE(F_FxGetParameter) {
    MinusOne(result);
    if (!CountIs("fx_get_parameter", argc, 2)) return;
    EffectInstance* fx = FxArg("fx_get_parameter", args, 0, "first ");
    if (!fx) return;
    // Null means there is no such parameter, and the script sees -1, which it cannot tell from a
    // parameter whose value is -1.
    if (RValue* value = EffectInstance_GetParameter(fx, QVGetString(args, 1))) result = *value;
}

BUILTIN_ROUTINE(F_FxGetParameters) {
    MinusOne(result);
    if (!CountIs("fx_get_parameters", argc, 1)) return;
    EffectInstance* fx = FxArg("fx_get_parameters", args, 0, "");
    // Without a host object the parameters are not read and the answer stays -1.
    if (fx && fx->m_pHost) EffectInstance_GetParameters(fx, result);
}

BUILTIN_ROUTINE(F_FxGetSingleLayer) {
    MinusOne(result);
    if (!CountIs("fx_get_single_layer", argc, 1)) return;
    EffectInstance* fx = FxArg("fx_get_single_layer", args, 0, "");
    if (!fx) return;
    RValue* flag = EffectInstance_GetMember(fx, "kxAffectsSingleLayerOnly");
    // Once the argument is known to be an effect, the answer is 0 or 1; an instance that lacks the
    // member counts as 0.
    result = flag && RValue_ToBool(flag) ? 1.0 : 0.0;
}

// With more than one value they are gathered into a new array, in order.
BUILTIN_ROUTINE(F_FxSetParameter) {
    MinusOne(result);
    // The count is open at the top, so CountIs does not fit: the effect, the name and at least one
    // value are needed.
    if (argc < 3) {
        Error_Report("fx_set_parameter() - wrong number of arguments");
        return;
    }
    EffectInstance* fx = FxArg("fx_set_parameter", args, 0, "first ");
    if (!fx) return;
    const char* name = QVGetString(args, 1);
    // A single value is passed on as it is, so a script may also hand over a ready-made array.
    if (argc == 3) {
        EffectInstance_SetParameter(fx, name, args[2]);
        return;
    }
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // Runs from the last value down, so the first store already reaches the array's final length
    // and the rest fill the slots below. With argc 6, arguments 5, 4, 3, 2 go to slots 3, 2, 1, 0,
    // which keeps the script's order.
    for (int i = argc - 1; i >= 2; --i) RValue_StoreArrayElement(&array, &args[i], nullptr, i - 2);
    EffectInstance_SetParameter(fx, name, array);
}

BUILTIN_ROUTINE(F_FxSetParameters) {
    MinusOne(result);
    if (!CountIs("fx_set_parameters", argc, 2)) return;
    EffectInstance* fx = FxArg("fx_set_parameters", args, 0, "first ");
    if (!fx) return;
    // The kind alone is not enough: a struct value may hold a null pointer, and the call below is
    // given that pointer.
    if (args[1].Kind() != VALUE_STRUCT || !args[1].pObj) {
        Error_Report("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    EffectInstance_SetParameters(fx, args[1].pObj);
}

BUILTIN_ROUTINE(F_FxSetSingleLayer) {
    MinusOne(result);
    if (!CountIs("fx_set_single_layer", argc, 2)) return;
    if (EffectInstance* fx = FxArg("fx_set_single_layer", args, 0, "first "))
        EffectInstance_SetSingleLayer(fx, QVGetBool(args, 1));
}

BUILTIN_ROUTINE(F_LayerSetFx) {
    MinusOne(result);
    if (!CountIs("layer_set_fx", argc, 2)) return;
    // Checked before the layer is looked up, so a wrong effect is reported even when the layer
    // does not exist.
    if (!Value_IsEffectInstance(args[1])) {
        Error_Report("layer_set_fx() - second parameter should be an FX object");
        return;
    }
    // The script value itself is handed over, not the bare instance pointer.
    if (CLayer* layer = LayerArg(args)) EffectsManager_SetLayerFx(Layer_GetTargetRoom(), layer, args[1]);
}

BUILTIN_ROUTINE(F_LayerGetFx) {
    MinusOne(result);
    if (!CountIs("layer_get_fx", argc, 1)) return;
    CLayer* layer = LayerArg(args);
    // A layer without an effect holds some other kind of value here, and the answer stays -1.
    if (layer && layer->m_effect.Kind() == VALUE_STRUCT) result = layer->m_effect;
}

BUILTIN_ROUTINE(F_LayerClearFx) {
    MinusOne(result);
    if (!CountIs("layer_clear_fx", argc, 1)) return;
    // An empty value in place of an effect removes the one the layer has; F_LayerGetFx then finds
    // no struct.
    if (CLayer* layer = LayerArg(args)) Layer_SetEffect(Layer_GetTargetRoom(), layer, RValue());
}

// The flag takes effect at the next step's layer-effects pass.
BUILTIN_ROUTINE(F_LayerEnableFx) {
    MinusOne(result);
    if (!CountIs("layer_enable_fx", argc, 2)) return;
    if (CLayer* layer = LayerArg(args)) layer->m_effectEnabledRequested = QVGetBool(args, 1);
}

BUILTIN_ROUTINE(F_LayerFxIsEnabled) {
    MinusOne(result);
    if (!CountIs("layer_fx_is_enabled", argc, 1)) return;
    CLayer* layer = LayerArg(args);
    // Reads the requested flag, so a change by layer_enable_fx shows at once, before the pass that
    // applies it. A layer that is not found counts as enabled and answers 1.
    result = !layer || layer->m_effectEnabledRequested ? 1.0 : 0.0;
}

struct EffectBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// The counts repeat those the routines check themselves, so change both together. The -1 of
// fx_set_parameter stands for a variable count.
const EffectBuiltin kEffectBuiltins[] = {
    {"fx_create", F_FxCreate, 1},
    {"fx_get_name", F_FxGetName, 1},
    {"fx_get_parameter_names", F_FxGetParameterNames, 1},
    {"fx_get_parameter", F_FxGetParameter, 2},
    {"fx_get_parameters", F_FxGetParameters, 1},
    {"fx_get_single_layer", F_FxGetSingleLayer, 1},
    {"fx_set_parameter", F_FxSetParameter, -1},
    {"fx_set_parameters", F_FxSetParameters, 2},
    {"fx_set_single_layer", F_FxSetSingleLayer, 2},
    {"layer_set_fx", F_LayerSetFx, 2},
    {"layer_get_fx", F_LayerGetFx, 1},
    {"layer_clear_fx", F_LayerClearFx, 1},
    {"layer_enable_fx", F_LayerEnableFx, 2},
    {"layer_fx_is_enabled", F_LayerFxIsEnabled, 1},
};

}  // namespace

// AssetBuiltins_Register calls this between the name lookups and the tag builtins, so rows added
// here shift what is registered after them.
void EffectBuiltins_Register() {
    for (const EffectBuiltin& b : kEffectBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
