// The gpu builtins: scripts read and write the requested render and sampler
// states (what the next draw applies), push and pop them, and trade the whole
// set as a ds_map. Setters answer -1; a wrong argument count raises and
// changes nothing.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/error_report.h"
#include "runtime/core/service_census.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gpu_state_maps.h"
#include "runtime/gfx/lights.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/io/async_request.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/script/debug_log.h"

// Script calls are checked, converted and stored as 32-bit words in g_States, which holds the
// requested states for later draws; the flush builtins are the ones that act on the batch and
// textures at once. Render states have small routines of their own, while sampler settings share
// template routines driven by constant descriptors. The whole set travels as a ds_map, built
// through g_AsyncMapServices and read back through g_GpuStateMapServices with one callback per
// entry. InitGraphicsFunctions registers the builtins, and scripts reach the routines only through
// those names.
GpuStateMapServices g_GpuStateMapServices;
// The comma expression exists to run the registration during static initialisation; the bool only
// carries it. It must stay below the services object, since objects in one source file are
// initialised in order.
const bool g_gpuStateMapServicesListed = (ServiceCensus_Add("GpuStateMapServices", g_GpuStateMapServices), true);

namespace {

constexpr int32_t kStages = RenderStateManager::kStages;

void SetMinusOne(RValue& result) { result = RValue(-1.0); }

// A double holds any 32-bit value exactly, so a state loses no bits on its way to the script.
double Unsigned(int32_t state) { return double(g_States.GetRenderState(state)); }

void Set(int32_t state, uint32_t value) { g_States.SetRenderState(state, value); }

// ---- render-state setters ------------------------------------------------------------------

// A setter of one render state from its single argument.
template <int32_t State, bool AsBool>
void SetOne(RValue& result, int argc, RValue* args, const char* message) {
    // The return comes before any write, so a bad call leaves both the state and the result as
    // they were.
    if (argc != 1) return Error_ReportText(message);
    // A boolean state is stored as exactly 0 or 1. Other values keep their bits: -1 is stored as
    // 0xFFFFFFFF and GetUnsigned reads it back as 4294967295.
    Set(State, AsBool ? (QVGetBool(args, 0) ? 1u : 0u) : uint32_t(QVGetInt32(args, 0)));
    SetMinusOne(result);
}

// Makes one plain routine per state, because the registry needs a separate function for each name.
// The state and the conversion are fixed at compile time, and the message is the one raised for a
// wrong argument count.
#define SINGLE_SETTER(fn, state, asBool, message) \
    BUILTIN_ROUTINE(fn) { SetOne<state, asBool>(result, argc, args, message); }

// With false the integer is stored as passed, not reduced to 0 or 1. A script that sets blending
// to 5 still reads 1, because GetFlag only tests for non-zero.
SINGLE_SETTER(F_GpuSetBlendEnable, RS_BLENDENABLE, false,
              "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)")
SINGLE_SETTER(F_GpuSetZTestEnable, RS_ZTESTENABLE, false,
              "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)")
SINGLE_SETTER(F_GpuSetZWriteEnable, RS_ZWRITEENABLE, true,
              "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)")
SINGLE_SETTER(F_GpuSetAlphaTestEnable, RS_ALPHATESTENABLE, true,
              "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)")
SINGLE_SETTER(F_GpuSetAlphaTestRef, RS_ALPHAREF, false,
              "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)")
SINGLE_SETTER(F_GpuSetZFunc, RS_ZFUNC, false, "gpu_set_zfunc() - should be passed a single parameter")
SINGLE_SETTER(F_GpuSetCullMode, RS_CULLMODE, false, "gpu_set_cullmode() - should be passed a single parameter")

BUILTIN_ROUTINE(F_GpuSetDepth) {
    if (argc != 1)
        return Error_ReportText("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
    // The depth is not one of the states in g_States: it lives with the frame state, so the map
    // made by gpu_get_state has no entry for it.
    GR_Draw_Set_Depth_Unclamped(float(QVGetReal(args, 0)));
    SetMinusOne(result);
}

// Arguments given one by one, or as one array of `count` (exactly, or at least).
bool SpreadArguments(int argc, RValue* args, int32_t count, bool atLeast, const char* countMessage,
                     const char* arrayMessage, double* out) {
    // One argument that is an array selects the array form. One argument of another kind falls
    // through to the count check and is refused there.
    if (argc == 1 && GfxArg_IsArray(args[0])) {
        int32_t length = GfxArg_ArrayLength(args[0]);
        // With atLeast, an array of three serves a call that needs two and the third value is
        // ignored. Without it, an array of five is refused where four are needed. Nothing is
        // written to out before this check, so a caller must not read it after a false return.
        if (atLeast ? length < count : length != count) {
            Error_ReportText(arrayMessage);
            return false;
        }
        for (int32_t i = 0; i < count; ++i) out[i] = GfxArg_ArrayReal(args[0], i);
        return true;
    }
    // Separate arguments must match the count exactly; atLeast loosens only the array form.
    if (argc != count) {
        Error_ReportText(countMessage);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) out[i] = QVGetReal(args, i);
    return true;
}

// Integer states are 32-bit words: a value beyond int32 (a colour with its
// alpha, as gpu_get_state writes it) wraps rather than saturates.
uint32_t AsInt(double value) { return std::isfinite(value) ? uint32_t(int64_t(value)) : 0u; }

BUILTIN_ROUTINE(F_GpuSetFog) {
    double v[4];
    if (!SpreadArguments(argc, args, 4, false,
                         "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                         "gpu_set_fog() - invalid array (must be 4 values)", v))
        return;
    uint32_t enable = AsInt(v[0]);
    Set(RS_FOGENABLE, enable);
    // Turning fog off leaves colour and distances alone, so the last ones set can still be read
    // back. All four arguments are required even then.
    if (enable != 0) {
        // The script's colour has its alpha filled in as 255 before it is stored, and F_GpuGetFog
        // returns that combined word.
        Set(RS_FOGCOLOR, Colour_CombineAlpha(AsInt(v[1]), 255));
        // States are integer words, so a distance is stored by its float bits; a plain conversion
        // would lose the fraction. The getter must reverse it with RenderState_BitsFloat.
        Set(RS_FOGSTART, RenderState_FloatBits(float(v[2])));
        Set(RS_FOGEND, RenderState_FloatBits(float(v[3])));
    }
    SetMinusOne(result);
}

// The alpha factors are written even when they aren't separate. Leaving old ones in place would
// make F_GpuGetBlendMode see a mismatch and answer -1 for an ordinary mode.
void SetBlendFactors(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, bool separate) {
    Set(RS_SRCBLEND, src);
    Set(RS_DESTBLEND, dest);
    Set(RS_SRCBLENDALPHA, srcAlpha);
    Set(RS_DESTBLENDALPHA, destAlpha);
    Set(RS_SEPARATEALPHABLENDENABLE, separate ? 1 : 0);
}

BUILTIN_ROUTINE(F_GpuSetBlendMode) {
    if (argc != 1) return Error_ReportText("gpu_set_blendmode() - should be passed a single parameter");
    // Source and destination factors of modes 0 to 3, in that order. F_GpuGetBlendMode compares
    // against the same pairs, so a change here must be made there too.
    static const uint32_t kModes[4][2] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};
    int32_t mode = QVGetInt32(args, 0);
    // A mode outside 1 to 3 takes the first row: 7 and -1 both give {5, 6}, just like mode 0, and
    // no error is raised.
    const uint32_t* f = kModes[mode >= 1 && mode <= 3 ? mode : 0];
    SetBlendFactors(f[0], f[1], f[0], f[1], false);
    SetMinusOne(result);
}

BUILTIN_ROUTINE(F_GpuSetBlendModeExt) {
    double v[2];
    if (!SpreadArguments(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                         "gpu_set_blendmode_ext() - invalid array (must be 2 values)", v))
        return;
    // The same pair serves colour and alpha: (2, 5) stores 2 as both source factors and 5 as both
    // destination factors.
    SetBlendFactors(AsInt(v[0]), AsInt(v[1]), AsInt(v[0]), AsInt(v[1]), false);
    SetMinusOne(result);
}

BUILTIN_ROUTINE(F_GpuSetBlendModeExtSepAlpha) {
    double v[4];
    if (!SpreadArguments(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", v))
        return;
    // The final true marks alpha blending as separate even when the two pairs happen to be equal.
    SetBlendFactors(AsInt(v[0]), AsInt(v[1]), AsInt(v[2]), AsInt(v[3]), true);
    SetMinusOne(result);
}

BUILTIN_ROUTINE(F_GpuSetColourWriteEnable) {
    double v[4];
    if (!SpreadArguments(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                         "gpu_set_colourwriteenable() - invalid array (must be 4 values)", v))
        return;
    uint32_t mask = 0;
    // Argument i controls bit i, and any non-zero value sets it: (1, 0, 1, 0) gives 1 + 4 = 5.
    // F_GpuGetColourWriteEnable unpacks the bits in the same order.
    for (int i = 0; i < 4; ++i)
        if (v[i] != 0.0) mask |= 1u << i;
    Set(RS_COLORWRITEENABLE, mask);
    SetMinusOne(result);
}

// ---- sampler setters -----------------------------------------------------------------------

enum class SamplerValue { Linear, Repeat, Integer, Float, Aniso };

// Writes a sampler setting to one stage (the _ext forms; a stage outside
// 0..7 is ignored silently) or to every stage.
void SetSampler(int32_t stage, int32_t kind, SamplerValue how, RValue* args, int position) {
    uint32_t value = 0;
    switch (how) {
        case SamplerValue::Linear: value = QVGetBool(args, position) ? 1 : 0; break;
        // The stored value is the reverse of the argument: 0 means repeat and 1 means no repeat.
        // SamplerValueOf turns it round again for the getters.
        case SamplerValue::Repeat: value = QVGetBool(args, position) ? 0 : 1; break;
        case SamplerValue::Integer: value = uint32_t(QVGetInt32(args, position)); break;
        case SamplerValue::Float: value = RenderState_FloatBits(QVGetFloat(args, position)); break;
        case SamplerValue::Aniso: {
            int32_t aniso = QVGetInt32(args, position);
            // A value such as 0 or 17 is only logged, not raised as an error, and no stage is
            // touched. The calling builtin still answers -1, so the script can't tell from the
            // result.
            if (aniso < 1 || aniso > 16) {
                Log_Debug("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
                return;
            }
            value = uint32_t(aniso);
            break;
        }
    }
    // A negative stage stands for the whole range, 0 to kStages - 1; any other stage makes a loop
    // of one step.
    int32_t first = stage < 0 ? 0 : stage, last = stage < 0 ? kStages - 1 : stage;
    // This comes after the value has been converted, so an anisotropy out of range is logged even
    // for a stage that is then ignored.
    if (stage >= kStages) return;
    for (int32_t s = first; s <= last; ++s) {
        g_States.SetSamplerState(s, kind, value);
        // Filtering and addressing set both of their pair.
        if (how == SamplerValue::Linear) g_States.SetSamplerState(s, SS_MINFILTER, value);
        if (how == SamplerValue::Repeat) g_States.SetSamplerState(s, SS_ADDRESSV, value);
    }
}

// Describes one sampler setting for the two routine templates below. The objects are template
// arguments taken by reference, so they must be constants at namespace scope, not locals.
struct SamplerSetter {
    int32_t kind;
    // Chooses the conversion of the script value, and for Linear and Repeat also the second state
    // written beside kind.
    SamplerValue how;
    // Raised by the form that takes only a value; extMessage belongs to the form that takes a
    // stage and a value.
    const char* allMessage;
    const char* extMessage;
};

// Only the magnifying filter is named here, since SetSampler writes the minifying one along with
// it. The getter reads the magnifying one alone, so the two should be kept equal.
const SamplerSetter kFilter{SS_MAGFILTER, SamplerValue::Linear, "gpu_set_texfilter() - should be passed a single parameter",
                            "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"};
// Names the U direction only; SetSampler gives V the same value, so a texture repeats in both
// directions or in neither.
const SamplerSetter kRepeat{SS_ADDRESSU, SamplerValue::Repeat, "gpu_set_texrepeat() - should be passed a single parameter",
                            "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"};
// The integer goes to the sampler state as given, with no range check.
const SamplerSetter kMipFilter{SS_MIPFILTER, SamplerValue::Integer,
                               "gpu_set_texmipfilter() - should be passed a single parameter",
                               "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"};
// Stored by its float bits, so fractions and negative values survive, as they do for the two mip
// limits below.
const SamplerSetter kMipBias{SS_MIPBIAS, SamplerValue::Float, "gpu_set_texmipbias() - should be passed a single parameter",
                             "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"};
const SamplerSetter kMinMip{SS_MINMIP, SamplerValue::Float, "gpu_set_texminmip() - should be passed a single parameter",
                            "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"};
const SamplerSetter kMaxMip{SS_MAXMIP, SamplerValue::Float, "gpu_set_texmaxmip() - should be passed a single parameter",
                            "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"};
// The only setting here whose value is checked against a range before it is stored.
const SamplerSetter kMaxAniso{SS_MAXANISO, SamplerValue::Aniso,
                              "gpu_set_texmaxaniso() - should be passed a single parameter",
                              "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"};
// Stored as an integer rather than a boolean, so a value other than 0 or 1 is kept and the getter
// returns it unchanged.
const SamplerSetter kMipEnable{SS_MIPENABLE, SamplerValue::Integer,
                               "gpu_set_texmipenable() - should be passed a single parameter",
                               "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"};

// Each descriptor used as S gives its own function, so the registry can hold a plain function for
// each setting while the logic stays in one place.
template <const SamplerSetter& S>
BUILTIN_ROUTINE(F_SamplerSetAll) {
    if (argc != 1) return Error_ReportText(S.allMessage);
    // The -1 asks SetSampler for every stage, and 0 is the position of the value among the
    // arguments.
    SetSampler(-1, S.kind, S.how, args, 0);
    SetMinusOne(result);
}

template <const SamplerSetter& S>
BUILTIN_ROUTINE(F_SamplerSetStage) {
    if (argc != 2) return Error_ReportText(S.extMessage);
    int32_t stage = QVGetInt32(args, 0);
    // A negative stage from a script has to stop here, because SetSampler would take it as every
    // stage: gpu_set_texfilter_ext(-1, true) must change nothing. Stages that are too high are
    // dropped inside SetSampler.
    if (stage >= 0) SetSampler(stage, S.kind, S.how, args, 1);
    SetMinusOne(result);
}

// ---- getters ----------------------------------------------------------------------------------

bool NoArguments(int argc, const char* name, const char* tail = " - shouldn't take any arguments") {
    // On a wrong count the message is the builtin's name joined to the tail, and false tells the
    // getter to leave its result alone.
    if (argc == 0) return true;
    Error_ReportText((std::string(name) + tail).c_str());
    return false;
}

// Answers 1 for any non-zero word, so states stored without being reduced to 0 or 1 still read as
// a flag.
template <int32_t State>
void GetFlag(RValue& result, int argc, const char* name) {
    if (NoArguments(argc, name)) result = RValue(g_States.GetRenderState(State) != 0 ? 1.0 : 0.0);
}

// For states whose number itself matters, such as a blend factor or a comparison; the word is
// returned unsigned.
template <int32_t State>
void GetUnsigned(RValue& result, int argc, const char* name) {
    if (NoArguments(argc, name)) result = RValue(Unsigned(State));
}

BUILTIN_ROUTINE(F_GpuGetBlendEnable) { GetFlag<RS_BLENDENABLE>(result, argc, "gpu_get_blendenable()"); }
BUILTIN_ROUTINE(F_GpuGetZTestEnable) { GetFlag<RS_ZTESTENABLE>(result, argc, "gpu_get_ztestenable()"); }
BUILTIN_ROUTINE(F_GpuGetZWriteEnable) { GetFlag<RS_ZWRITEENABLE>(result, argc, "gpu_get_zwriteenable()"); }
BUILTIN_ROUTINE(F_GpuGetAlphaTestEnable) { GetFlag<RS_ALPHATESTENABLE>(result, argc, "gpu_get_alphatestenable()"); }
BUILTIN_ROUTINE(F_GpuGetAlphaTestRef) { GetUnsigned<RS_ALPHAREF>(result, argc, "gpu_get_alphatestref()"); }
BUILTIN_ROUTINE(F_GpuGetZFunc) { GetUnsigned<RS_ZFUNC>(result, argc, "gpu_get_zfunc()"); }
BUILTIN_ROUTINE(F_GpuGetCullMode) { GetUnsigned<RS_CULLMODE>(result, argc, "gpu_get_cullmode()"); }
BUILTIN_ROUTINE(F_GpuGetBlendModeSrc) { GetUnsigned<RS_SRCBLEND>(result, argc, "gpu_get_blendmode_src()"); }
BUILTIN_ROUTINE(F_GpuGetBlendModeDest) { GetUnsigned<RS_DESTBLEND>(result, argc, "gpu_get_blendmode_dest()"); }
BUILTIN_ROUTINE(F_GpuGetBlendModeSrcAlpha) {
    GetUnsigned<RS_SRCBLENDALPHA>(result, argc, "gpu_get_blendmode_srcalpha()");
}
BUILTIN_ROUTINE(F_GpuGetBlendModeDestAlpha) {
    GetUnsigned<RS_DESTBLENDALPHA>(result, argc, "gpu_get_blendmode_destalpha()");
}

BUILTIN_ROUTINE(F_GpuGetBlendMode) {
    if (!NoArguments(argc, "gpu_get_blendmode()")) return;
    uint32_t src = g_States.GetRenderState(RS_SRCBLEND), dest = g_States.GetRenderState(RS_DESTBLEND);
    double mode = -1;
    // A named mode is recognised only when the alpha factors equal the colour ones; otherwise the
    // answer stays -1. The separate flag isn't consulted, so gpu_set_blendmode_ext_sepalpha(5, 6,
    // 5, 6) still reads as mode 0.
    if (g_States.GetRenderState(RS_SRCBLENDALPHA) == src && g_States.GetRenderState(RS_DESTBLENDALPHA) == dest) {
        // The reverse of the kModes table in F_GpuSetBlendMode. A pair that isn't in the table,
        // such as (2, 5), leaves -1.
        if (src == 1 && dest == 4) mode = 3;
        else if (src == 5 && dest == 2) mode = 1;
        else if (src == 5 && dest == 4) mode = 2;
        else if (src == 5 && dest == 6) mode = 0;
    }
    result = RValue(mode);
}

BUILTIN_ROUTINE(F_GpuGetBlendModeExt) {
    if (!NoArguments(argc, "gpu_get_blendmode_ext()")) return;
    // Gives only the colour factors, so alpha factors set separately show up only in the sepalpha
    // form below.
    double v[2] = {Unsigned(RS_SRCBLEND), Unsigned(RS_DESTBLEND)};
    GfxResult_Reals(result, v, 2);
}

BUILTIN_ROUTINE(F_GpuGetBlendModeExtSepAlpha) {
    if (!NoArguments(argc, "gpu_get_blendmode_ext_sepalpha()")) return;
    double v[4] = {Unsigned(RS_SRCBLEND), Unsigned(RS_DESTBLEND), Unsigned(RS_SRCBLENDALPHA),
                   Unsigned(RS_DESTBLENDALPHA)};
    GfxResult_Reals(result, v, 4);
}

BUILTIN_ROUTINE(F_GpuGetColourWriteEnable) {
    if (!NoArguments(argc, "gpu_get_colorwriteenable_r()")) return;
    uint32_t mask = g_States.GetRenderState(RS_COLORWRITEENABLE);
    double v[4];
    // Unpacks the mask from its lowest bit: 5 gives 1, 0, 1, 0, the order the setter takes.
    for (int i = 0; i < 4; ++i) v[i] = (mask >> i) & 1 ? 1.0 : 0.0;
    GfxResult_Reals(result, v, 4);
}

BUILTIN_ROUTINE(F_GpuGetDepth) {
    // The depth is kept as a float, so a script that set 0.1 reads back about 0.1000000015. It may
    // also be a value clamped by GR_Draw_Set_Depth.
    if (NoArguments(argc, "gpu_get_depth()")) result = RValue(double(GR_Draw_Get_Depth()));
}

BUILTIN_ROUTINE(F_GpuGetFog) {
    // The array has the order of the setter's arguments: enable, colour, start, end. The enable
    // word is reduced to 0 or 1, and the distances are turned back from bits to floats.
    double v[4] = {g_States.GetRenderState(RS_FOGENABLE) != 0 ? 1.0 : 0.0, Unsigned(RS_FOGCOLOR),
                   RenderState_BitsFloat(g_States.GetRenderState(RS_FOGSTART)),
                   RenderState_BitsFloat(g_States.GetRenderState(RS_FOGEND))};
    GfxResult_Reals(result, v, 4);
}

// There is no entry for anisotropy: its range matters only when writing, and reading it is a plain
// integer.
enum class SamplerAnswer { Linear, Repeat, Integer, Float };

// The reading counterpart of SamplerSetter. Its kind and answer must agree with the setter's kind
// and conversion, or a script would read back something other than it wrote.
struct SamplerGetter {
    int32_t kind;
    SamplerAnswer answer;
    double outOfRange;  // what an _ext getter answers for a stage outside 0..7
    const char* allMessage;
    const char* extMessage;
};

double SamplerValueOf(const SamplerGetter& g, int32_t stage) {
    uint32_t value = g_States.GetSamplerState(stage, g.kind);
    switch (g.answer) {
        // Exactly 1 counts as linear; any other word, which a state map can store, answers 0.
        case SamplerAnswer::Linear: return value == 1 ? 1.0 : 0.0;
        // Undoes the reversal made by SetSampler, where 0 is stored for repeat.
        case SamplerAnswer::Repeat: return value == 0 ? 1.0 : 0.0;
        case SamplerAnswer::Integer: return double(value);
        case SamplerAnswer::Float: return RenderState_BitsFloat(value);
    }
    // Each answer returns from the switch, so this only gives the function a value on every path.
    return 0.0;
}

// A stage out of range answers 0 for filtering and repeating, the same as a stage where they are
// off; the numeric settings below answer -1 instead.
const SamplerGetter kGetFilter{SS_MAGFILTER, SamplerAnswer::Linear, 0, "gpu_get_texfilter() - shouldn't take any arguments",
                               "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"};
const SamplerGetter kGetRepeat{SS_ADDRESSU, SamplerAnswer::Repeat, 0, "gpu_get_texrepeat() - shouldn't take any arguments",
                               "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"};
const SamplerGetter kGetMipFilter{SS_MIPFILTER, SamplerAnswer::Integer, -1,
                                  "gpu_get_texmipfilter() - shouldn't take any arguments",
                                  "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"};
const SamplerGetter kGetMipBias{SS_MIPBIAS, SamplerAnswer::Float, -1,
                                "gpu_get_texmipbias() - shouldn't take any parameters",
                                "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"};
const SamplerGetter kGetMinMip{SS_MINMIP, SamplerAnswer::Float, -1, "gpu_get_texminmip() - shouldn't take any parameters",
                               "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"};
const SamplerGetter kGetMaxMip{SS_MAXMIP, SamplerAnswer::Float, -1, "gpu_get_texmaxmip() - shouldn't take any parameters",
                               "gpu_get_texmaxmip_ext() - should take stage index"};
// Read as a plain integer, so a value of 4 set by the script comes back as 4.
const SamplerGetter kGetMaxAniso{SS_MAXANISO, SamplerAnswer::Integer, -1,
                                 "gpu_get_texmaxaniso() - shouldn't take any parameters",
                                 "gpu_get_texmaxaniso_ext() - should take stage index"};
const SamplerGetter kGetMipEnable{SS_MIPENABLE, SamplerAnswer::Integer, -1,
                                  "gpu_get_texmipenable() - shouldn't take any parameters",
                                  "gpu_get_texmipenable_ext() - should take stage index"};

template <const SamplerGetter& G>
BUILTIN_ROUTINE(F_SamplerGetAll) {
    if (argc != 0) return Error_ReportText(G.allMessage);
    // Stage 0 speaks for the rest. If an _ext setter changed only stage 3, this answer doesn't
    // show it.
    result = RValue(SamplerValueOf(G, 0));
}

template <const SamplerGetter& G>
BUILTIN_ROUTINE(F_SamplerGetStage) {
    if (argc != 1) return Error_ReportText(G.extMessage);
    int32_t stage = QVGetInt32(args, 0);
    // The range is checked before the state is read, so a stage of -1 or 8 gets the descriptor's
    // fixed answer and no error.
    result = RValue(stage >= 0 && stage < kStages ? SamplerValueOf(G, stage) : G.outOfRange);
}

// ---- the whole state ---------------------------------------------------------------------------

BUILTIN_ROUTINE(F_GpuPushState) { g_States.PushStates(); }
BUILTIN_ROUTINE(F_GpuPopState) { g_States.PopStates(false); }

// Flattens the state into a list of name and number pairs and turns it into a new ds_map, whose
// index is the result. SetStateFromEntry reads the same names, so the map can be handed back to
// gpu_set_state. Nothing here destroys the map.
BUILTIN_ROUTINE(F_GpuGetState) {
    std::vector<AsyncMapEntry> entries;
    std::vector<std::string> names;
    // The entries keep pointers into these strings, so the vector must never grow past its
    // reserve: moving a short string would leave its pointer dangling. With 8 stages there is room
    // for 98 names, enough for 12 sampler keys; a longer sampler table needs a larger reserve.
    names.reserve(18 + 10 * kStages);
    // Both key tables end with an entry whose name is null. These names come from the table
    // itself, so they need no copy in the names vector.
    for (const RenderStateKey* k = g_RenderStateKeys; k->name; ++k) {
        uint32_t value = g_States.GetRenderState(k->index);
        entries.push_back({k->name, k->isFloat ? RenderState_BitsFloat(value) : double(value), nullptr});
    }
    for (const RenderStateKey* k = g_SamplerStateKeys; k->name; ++k) {
        for (int32_t stage = 0; stage < kStages; ++stage) {
            // The stage number is appended directly to the key's name, so one sampler key gives
            // eight entries, ending in 0 to 7.
            names.push_back(std::string(k->name) + std::to_string(stage));
            uint32_t value = g_States.GetSamplerState(stage, k->index);
            entries.push_back({names.back().c_str(), k->isFloat ? RenderState_BitsFloat(value) : double(value), nullptr});
        }
    }
    // The map is created under the services' lock. The strings behind the entries are locals, so
    // their pointers are good only until this routine returns.
    g_AsyncMapServices.lock();
    int32_t map = g_AsyncMapServices.create(entries.data(), int32_t(entries.size()));
    g_AsyncMapServices.unlock();
    result = RValue(double(map));
}

// One entry of a state map: a render-state name sets that state; a key that
// begins with a sampler name sets that sampler state of the stage its digits
// give. Anything else is ignored.
void SetStateFromEntry(void*, const RValue* key, const RValue* value) {
    // A map may hold keys of other kinds; they are passed over without an error, and the walk goes
    // on to the next entry.
    if (key->Kind() != VALUE_STRING) return;
    const char* name = key->CStrOrNull();
    if (!name) return;
    for (const RenderStateKey* k = g_RenderStateKeys; k->name; ++k) {
        // Render-state names must match in full, and they are tried before the sampler names,
        // whose match is only on the beginning.
        if (std::strcmp(k->name, name) != 0) continue;
        // The value goes through 64 bits before being cut to 32, so a word above the int32 range,
        // such as 4294967295, keeps its bits. Float states are converted to their bits, the
        // reverse of what F_GpuGetState does.
        g_States.SetRenderState(k->index, k->isFloat ? RenderState_FloatBits(float(RValue_ToReal(value)))
                                                     : uint32_t(RValue_ToInt64(value)));
        return;
    }
    for (const RenderStateKey* k = g_SamplerStateKeys; k->name; ++k) {
        size_t length = std::strlen(k->name);
        // Compares only the length of the table's name, leaving the digits for the next step. The
        // first match wins, so no sampler name may be the beginning of another one further down
        // the table.
        if (std::strncmp(k->name, name, length) != 0) continue;
        // Reads the stage from what follows the name: a tail of 3 gives stage 3. With no digits
        // strtol returns 0, so a bare sampler name sets stage 0.
        int32_t stage = int32_t(std::strtol(name + length, nullptr, 10));
        g_States.SetSamplerState(stage, k->index, k->isFloat ? RenderState_FloatBits(float(RValue_ToReal(value)))
                                                             : uint32_t(RValue_ToInt64(value)));
        return;
    }
}

BUILTIN_ROUTINE(F_GpuSetState) {
    if (argc != 1) return Error_ReportText("gpu_set_state() - wrong number of arguments - should take ds_map");
    // The entries are applied one at a time as the map is walked, so states the map doesn't
    // mention keep their values. A false return is reported as a bad map index.
    if (!g_GpuStateMapServices.visit(QVGetInt32(args, 0), SetStateFromEntry, nullptr))
        return Error_ReportText("gpu_set_state() - ds_map index is invalid");
    SetMinusOne(result);
}

BUILTIN_ROUTINE(F_DrawFlush) {
    // Sends out what the batch has collected so far, without waiting for a state change to do it.
    // Unlike the setters, the two flush builtins answer 0.
    Graphics::Flush();
    result = RValue(0.0);
}

BUILTIN_ROUTINE(F_DrawTextureFlush) {
    // The batch goes first because the drawing it holds may still use textures that the next call
    // flushes.
    Graphics::Flush();
    Graphics::FlushAllTextures(false);
    Debug_QueueLogMessage(DebugLogKind::Graphics, "Flushed all textures");
    result = RValue(0.0);
}

}  // namespace

// Visits nothing and returns false, so with this in place as the visit service gpu_set_state
// reports an invalid map index.
bool GpuStateMap_VisitNone(int32_t, GpuStateMapEntry, void*) { return false; }

// Binds script names to the routines above. The first number is the argument count declared for
// the name, and the routines check argc themselves as well, because they index args directly.
void InitGpuStateFunctions() {
    Code_Function_Add("gpu_set_blendenable", F_GpuSetBlendEnable, 1, 1);
    Code_Function_Add("gpu_set_ztestenable", F_GpuSetZTestEnable, 1, 1);
    Code_Function_Add("gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1, 1);
    Code_Function_Add("gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1, 1);
    Code_Function_Add("gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1, 1);
    Code_Function_Add("gpu_set_zfunc", F_GpuSetZFunc, 1, 1);
    Code_Function_Add("gpu_set_cullmode", F_GpuSetCullMode, 1, 1);
    Code_Function_Add("gpu_set_depth", F_GpuSetDepth, 1, 1);
    // Declared with -1 rather than a fixed count because the routine accepts either separate
    // values or one array; SpreadArguments does the checking. The same holds for the other setters
    // with -1.
    Code_Function_Add("gpu_set_fog", F_GpuSetFog, -1, 1);
    Code_Function_Add("gpu_set_blendmode", F_GpuSetBlendMode, 1, 1);
    Code_Function_Add("gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1, 1);
    Code_Function_Add("gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1, 1);
    // Both spellings lead to the same routine, so a change to one applies to the other; the
    // getters are paired in the same way.
    Code_Function_Add("gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, 1);
    Code_Function_Add("gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, 1);
    // Filtering and repeating are registered with and without the underscore after tex, while the
    // mip and anisotropy settings have only the underscore form.
    Code_Function_Add("gpu_set_texfilter", F_SamplerSetAll<kFilter>, 1, 1);
    Code_Function_Add("gpu_set_tex_filter", F_SamplerSetAll<kFilter>, 1, 1);
    Code_Function_Add("gpu_set_texfilter_ext", F_SamplerSetStage<kFilter>, 2, 1);
    Code_Function_Add("gpu_set_tex_filter_ext", F_SamplerSetStage<kFilter>, 2, 1);
    Code_Function_Add("gpu_set_texrepeat", F_SamplerSetAll<kRepeat>, 1, 1);
    Code_Function_Add("gpu_set_tex_repeat", F_SamplerSetAll<kRepeat>, 1, 1);
    Code_Function_Add("gpu_set_texrepeat_ext", F_SamplerSetStage<kRepeat>, 2, 1);
    Code_Function_Add("gpu_set_tex_repeat_ext", F_SamplerSetStage<kRepeat>, 2, 1);
    Code_Function_Add("gpu_set_tex_mip_filter", F_SamplerSetAll<kMipFilter>, 1, 1);
    Code_Function_Add("gpu_set_tex_mip_filter_ext", F_SamplerSetStage<kMipFilter>, 2, 1);
    Code_Function_Add("gpu_set_tex_mip_bias", F_SamplerSetAll<kMipBias>, 1, 1);
    Code_Function_Add("gpu_set_tex_mip_bias_ext", F_SamplerSetStage<kMipBias>, 2, 1);
    Code_Function_Add("gpu_set_tex_min_mip", F_SamplerSetAll<kMinMip>, 1, 1);
    Code_Function_Add("gpu_set_tex_min_mip_ext", F_SamplerSetStage<kMinMip>, 2, 1);
    Code_Function_Add("gpu_set_tex_max_mip", F_SamplerSetAll<kMaxMip>, 1, 1);
    Code_Function_Add("gpu_set_tex_max_mip_ext", F_SamplerSetStage<kMaxMip>, 2, 1);
    Code_Function_Add("gpu_set_tex_max_aniso", F_SamplerSetAll<kMaxAniso>, 1, 1);
    Code_Function_Add("gpu_set_tex_max_aniso_ext", F_SamplerSetStage<kMaxAniso>, 2, 1);
    Code_Function_Add("gpu_set_tex_mip_enable", F_SamplerSetAll<kMipEnable>, 1, 1);
    Code_Function_Add("gpu_set_tex_mip_enable_ext", F_SamplerSetStage<kMipEnable>, 2, 1);

    Code_Function_Add("gpu_get_blendenable", F_GpuGetBlendEnable, 0, 1);
    Code_Function_Add("gpu_get_ztestenable", F_GpuGetZTestEnable, 0, 1);
    Code_Function_Add("gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0, 1);
    Code_Function_Add("gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0, 1);
    Code_Function_Add("gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0, 1);
    Code_Function_Add("gpu_get_zfunc", F_GpuGetZFunc, 0, 1);
    Code_Function_Add("gpu_get_cullmode", F_GpuGetCullMode, 0, 1);
    Code_Function_Add("gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0, 1);
    Code_Function_Add("gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0, 1);
    Code_Function_Add("gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0, 1);
    Code_Function_Add("gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0, 1);
    Code_Function_Add("gpu_get_blendmode", F_GpuGetBlendMode, 0, 1);
    Code_Function_Add("gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0, 1);
    Code_Function_Add("gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0, 1);
    Code_Function_Add("gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, 1);
    Code_Function_Add("gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, 1);
    Code_Function_Add("gpu_get_depth", F_GpuGetDepth, 0, 1);
    Code_Function_Add("gpu_get_fog", F_GpuGetFog, 0, 1);
    // The getters mirror the setters' names, including both forms for filtering and repeating.
    // Each name must use the descriptor for its own setting, since the compiler would accept any
    // of them.
    Code_Function_Add("gpu_get_texfilter", F_SamplerGetAll<kGetFilter>, 0, 1);
    Code_Function_Add("gpu_get_tex_filter", F_SamplerGetAll<kGetFilter>, 0, 1);
    Code_Function_Add("gpu_get_texfilter_ext", F_SamplerGetStage<kGetFilter>, 1, 1);
    Code_Function_Add("gpu_get_tex_filter_ext", F_SamplerGetStage<kGetFilter>, 1, 1);
    Code_Function_Add("gpu_get_texrepeat", F_SamplerGetAll<kGetRepeat>, 0, 1);
    Code_Function_Add("gpu_get_tex_repeat", F_SamplerGetAll<kGetRepeat>, 0, 1);
    Code_Function_Add("gpu_get_texrepeat_ext", F_SamplerGetStage<kGetRepeat>, 1, 1);
    Code_Function_Add("gpu_get_tex_repeat_ext", F_SamplerGetStage<kGetRepeat>, 1, 1);
    Code_Function_Add("gpu_get_tex_mip_filter", F_SamplerGetAll<kGetMipFilter>, 0, 1);
    Code_Function_Add("gpu_get_tex_mip_filter_ext", F_SamplerGetStage<kGetMipFilter>, 1, 1);
    Code_Function_Add("gpu_get_tex_mip_bias", F_SamplerGetAll<kGetMipBias>, 0, 1);
    Code_Function_Add("gpu_get_tex_mip_bias_ext", F_SamplerGetStage<kGetMipBias>, 1, 1);
    Code_Function_Add("gpu_get_tex_min_mip", F_SamplerGetAll<kGetMinMip>, 0, 1);
    Code_Function_Add("gpu_get_tex_min_mip_ext", F_SamplerGetStage<kGetMinMip>, 1, 1);
    Code_Function_Add("gpu_get_tex_max_mip", F_SamplerGetAll<kGetMaxMip>, 0, 1);
    Code_Function_Add("gpu_get_tex_max_mip_ext", F_SamplerGetStage<kGetMaxMip>, 1, 1);
    Code_Function_Add("gpu_get_tex_max_aniso", F_SamplerGetAll<kGetMaxAniso>, 1, 1);
    Code_Function_Add("gpu_get_tex_max_aniso_ext", F_SamplerGetStage<kGetMaxAniso>, 2, 1);
    Code_Function_Add("gpu_get_tex_mip_enable", F_SamplerGetAll<kGetMipEnable>, 0, 1);
    Code_Function_Add("gpu_get_tex_mip_enable_ext", F_SamplerGetStage<kGetMipEnable>, 1, 1);

    Code_Function_Add("gpu_push_state", F_GpuPushState, 0, 1);
    Code_Function_Add("gpu_pop_state", F_GpuPopState, 0, 1);
    Code_Function_Add("gpu_get_state", F_GpuGetState, 0, 1);
    Code_Function_Add("gpu_set_state", F_GpuSetState, 1, 1);
}

void Graphics_InstallBuiltins() {
    Shader_Install();
}

// Matrices and the two flush builtins are registered for any game, while the light and gpu state
// builtins exist only under the new game model. g_NewGameModel must therefore have its final value
// before this runs, as the names are added once here.
void InitGraphicsFunctions() {
    bool newGameModel = g_NewGameModel;
    InitMatrixFunctions(newGameModel);
    if (newGameModel) {
        InitLightFunctions();
        InitGpuStateFunctions();
    }
    Code_Function_Add("draw_flush", F_DrawFlush, 0, 1);
    Code_Function_Add("draw_texture_flush", F_DrawTextureFlush, 0, 1);
}
