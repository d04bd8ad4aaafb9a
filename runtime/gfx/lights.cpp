// Lights: the shader-side vectors and the built-in lit shader's lighting
// block are written together by every setter, so the two never disagree.
#include "runtime/gfx/lights.h"

#include <cmath>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/gfx/builtin_values.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/state_manager.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Scripts define, enable and read eight lights through the F_ routines, which turn their arguments
// into calls of the Light_ setters and report an index error when a setter returns false. A setter
// first writes g_light, which Light_ShaderState hands out by reference, then the matching g_fixed
// entry, and sends that entry to StateManager through PushFixed. The two forms differ on purpose
// in places: the direction's sign and the fourth colour byte. InitLightFunctions ties the routines
// to their script names.
constexpr float kByteToUnit = 0.003921569f;
const char kOutOfRange[] = "Light index out of range - must be between 0 and 7 (inclusive)";

// The memset leaves every light disabled, directional (type 0) and black, with lighting off; only
// the ambient colour starts at full white.
ShaderLightState MakeInitial() {
    ShaderLightState s;
    std::memset(&s, 0, sizeof s);
    s.ambient = 0xFFFFFFFFu;
    return s;
}

ShaderLightState g_light = MakeInitial();

// The lit shader's copy: what StateManager::SetLight takes for each light.
struct FixedLight {
    // The defaults matter before any definition: Light_Enable on an untouched light sends type 0
    // with a zero vector and colour 0.
    int32_t type = 0;
    float vector[3] = {};
    float range = 0;
    uint32_t colour = 0;
    bool enabled = false;
};
FixedLight g_fixed[8];

// Sends the whole light, not the field that changed, so a setter must finish its writes to
// g_fixed[i] before calling this.
void PushFixed(int32_t i) {
    const FixedLight& f = g_fixed[i];
    StateManager::SetLight(i, f.enabled, f.type, f.vector, f.range, f.colour);
}

// Splits the low three bytes, red first, into unit floats and ignores the caller's fourth byte:
// both copies get full alpha. 0x000000FF becomes {1, 0, 0, 1} for shaders and 0xFF0000FF for the
// lit shader.
void SetColour(int32_t i, uint32_t colour) {
    for (int c = 0; c < 3; ++c) g_light.colour[i][c] = float((colour >> (8 * c)) & 0xFF) * kByteToUnit;
    g_light.colour[i][3] = 1.0f;
    g_fixed[i].colour = colour | 0xFF000000u;
}

bool InRange(int32_t index) { return index >= 0 && index < 8; }

}  // namespace

const ShaderLightState& Light_ShaderState() { return g_light; }

// Puts both copies back to their starting values and pushes all eight lights, so StateManager
// keeps no light from before.
void Light_Reset() {
    g_light = MakeInitial();
    for (int32_t i = 0; i < 8; ++i) {
        g_fixed[i] = FixedLight{};
        PushFixed(i);
    }
    StateManager::SetAmbient(0xFFFFFFFFu);
}

bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour) {
    if (!InRange(index)) return false;
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    float x = dx / length, y = dy / length, z = dz / length;
    // Shaders get the reversed unit vector, pointing back towards the light, while g_fixed below
    // keeps the direction as given. A direction of (0, 0, 2) is stored here as (0, 0, -1, 1) and
    // there as (0, 0, 1).
    float direction[4] = {-x, -y, -z, 1.0f};
    std::memcpy(g_light.direction[index], direction, sizeof direction);
    // A light that was a point light before must not leave its position in the shader vectors;
    // Light_DefinePoint clears the direction for the same reason.
    std::memset(g_light.posRange[index], 0, sizeof g_light.posRange[index]);
    g_light.type[index] = 0;
    SetColour(index, colour);
    FixedLight& f = g_fixed[index];
    f.type = 0;
    f.vector[0] = x, f.vector[1] = y, f.vector[2] = z;
    PushFixed(index);
    return true;
}

bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
    if (!InRange(index)) return false;
    float posRange[4] = {x, y, z, range};
    std::memset(g_light.direction[index], 0, sizeof g_light.direction[index]);
    std::memcpy(g_light.posRange[index], posRange, sizeof posRange);
    g_light.type[index] = 1;
    SetColour(index, colour);
    FixedLight& f = g_fixed[index];
    f.type = 1;
    f.vector[0] = x, f.vector[1] = y, f.vector[2] = z;
    f.range = range;
    PushFixed(index);
    return true;
}

// Leaves the definition alone, so a light can be defined while off and switched on later, or the
// other way round.
bool Light_Enable(int32_t index, bool on) {
    if (!InRange(index)) return false;
    g_light.enabled[index] = on ? 1.0f : 0.0f;
    g_fixed[index].enabled = on;
    PushFixed(index);
    return true;
}

void Light_DefineAmbient(uint32_t colour) {
    // Shaders and draw_light_get_ambient see the colour exactly as given; only the lit shader's
    // copy has its fourth byte forced to 0xFF.
    g_light.ambient = colour;
    StateManager::SetAmbient(colour | 0xFF000000u);
}

void Light_SetLighting(bool on) {
    g_light.lighting = on;
    GR_Set_Lighting(on);
}

namespace {

BUILTIN_ROUTINE(F_DrawLightDefineDirection) {
    if (!Light_DefineDirection(QVGetInt32(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3),
                               uint32_t(QVGetInt32(args, 4))))
        Error_ReportText(kOutOfRange);
}

BUILTIN_ROUTINE(F_DrawLightDefinePoint) {
    if (!Light_DefinePoint(QVGetInt32(args, 0), QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3),
                           QVGetFloat(args, 4), uint32_t(QVGetInt32(args, 5))))
        Error_ReportText(kOutOfRange);
}

BUILTIN_ROUTINE(F_DrawLightEnable) {
    if (!Light_Enable(QVGetInt32(args, 0), QVGetBool(args, 1))) Error_ReportText(kOutOfRange);
}

BUILTIN_ROUTINE(F_DrawLightDefineAmbient) { Light_DefineAmbient(uint32_t(QVGetInt32(args, 0))); }

BUILTIN_ROUTINE(F_DrawSetLighting) { Light_SetLighting(QVGetBool(args, 0)); }

BUILTIN_ROUTINE(F_DrawGetLighting) { result = RValue(g_light.lighting ? 1.0 : 0.0); }

// The word is unsigned when converted, so full white reads as 4294967295 and not as -1.
BUILTIN_ROUTINE(F_DrawLightGetAmbient) { result = RValue(double(g_light.ambient)); }

BUILTIN_ROUTINE(F_DrawLightGet) {
    if (argc != 1) return Error_ReportText("draw_light_get() - wrong number of arguments - should take light index");
    int32_t i = QVGetInt32(args, 0);
    if (!InRange(i)) return Error_ReportText("draw_light_get() - light index out of range");
    // The type picks which vector is returned. A directional light gives the stored, reversed
    // direction with a fourth value of 1; a point light gives its position and range.
    const float* v = g_light.type[i] == 0 ? g_light.direction[i] : g_light.posRange[i];
    uint32_t word = 0;
    // Repacks the colour with red in the low byte. kByteToUnit lies just above 1/255, so
    // truncation still returns the original byte: 128 is stored as about 0.50196 and comes back as
    // 128. The top byte reads 255 once a light is defined, and 0 before that.
    for (int c = 0; c < 4; ++c) word |= (uint32_t(int32_t(g_light.colour[i][c] * 255.0f)) & 0xFF) << (8 * c);
    double values[7] = {g_light.enabled[i], double(g_light.type[i]), v[0], v[1], v[2], v[3], double(word)};
    GfxResult_Reals(result, values, 7);
}

}  // namespace

void InitLightFunctions() {
    Code_Function_Add("draw_light_define_direction", F_DrawLightDefineDirection, 5, 1);
    Code_Function_Add("draw_light_define_point", F_DrawLightDefinePoint, 6, 1);
    Code_Function_Add("draw_light_enable", F_DrawLightEnable, 2, 1);
    Code_Function_Add("draw_light_define_ambient", F_DrawLightDefineAmbient, 1, 1);
    Code_Function_Add("draw_set_lighting", F_DrawSetLighting, 1, 1);
    Code_Function_Add("draw_get_lighting", F_DrawGetLighting, 0, 1);
    Code_Function_Add("draw_light_get_ambient", F_DrawLightGetAmbient, 0, 1);
    Code_Function_Add("draw_light_get", F_DrawLightGet, 1, 1);
}
