// The effect settings of a font as scripts see them: a struct of 18 keys,
// each read only when present (a missing key keeps its value), numbers
// clamped to the ranges the SDF shaders work in.
#include <algorithm>

#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/font/font.h"

namespace {

// Copies a font's effect settings between its FontEffects and a script struct. Setting goes
// through the small readers, which ask Read whether a key is present and leave the field alone
// when it is not, so a struct with a few keys is a partial update. Getting builds a new struct
// with the British key names, which are the ones the colour reader tries first, so a struct from
// GetEffectParams can be changed and handed back to SetEffectParams.
bool Read(QVObjectBase* params, const char* key, RValue& out) {
    if (!JS_HasProperty(params, key)) return false;
    JS_GetPropertyValue(params, &out, key);
    return true;
}

// Out-of-range numbers are pulled to the nearest limit rather than refused: a thickness of 40 is
// stored as 32.
void ReadReal(QVObjectBase* params, const char* key, float& field, float low, float high) {
    RValue v;
    if (Read(params, key, v)) field = std::clamp(float(RValue_ToReal(&v)), low, high);
}

void ReadBool(QVObjectBase* params, const char* key, bool& field) {
    RValue v;
    if (Read(params, key, v)) field = RValue_ToBool(&v);
}

// The British key first, else the American one.
void ReadColour(QVObjectBase* params, const char* key, const char* otherKey, uint32_t& field) {
    RValue v;
    // The second read happens only when the first key is absent, so the British spelling wins if
    // both are there. The cast keeps the low 32 bits, so -1 becomes 0xFFFFFFFF.
    if (Read(params, key, v) || Read(params, otherKey, v)) field = uint32_t(RValue_ToInt64(&v));
}

// Close to the largest float, so the shadow offsets can go through ReadReal with practically no
// limit.
constexpr float kUnclamped = 3.0e38f;

}  // namespace

// Null changes nothing. Fields are written one by one as their keys are read.
void CFontKX::SetEffectParams(QVObjectBase* p) {
    if (!p) return;
    FontEffects& e = m_effects;
    ReadReal(p, "thickness", e.thickness, -32, 32);
    ReadColour(p, "coreColour", "coreColor", e.coreColour);
    ReadReal(p, "coreAlpha", e.coreAlpha, 0, 1);
    ReadBool(p, "glowEnable", e.glowEnable);
    ReadReal(p, "glowStart", e.glowStart, 0, 64);
    ReadReal(p, "glowEnd", e.glowEnd, 0, 64);
    ReadColour(p, "glowColour", "glowColor", e.glowColour);
    ReadReal(p, "glowAlpha", e.glowAlpha, 0, 1);
    ReadBool(p, "outlineEnable", e.outlineEnable);
    ReadReal(p, "outlineDistance", e.outlineDistance, 0, 64);
    ReadColour(p, "outlineColour", "outlineColor", e.outlineColour);
    ReadReal(p, "outlineAlpha", e.outlineAlpha, 0, 1);
    ReadBool(p, "dropShadowEnable", e.dropShadowEnable);
    ReadReal(p, "dropShadowSoftness", e.dropShadowSoftness, 0, 64);
    ReadReal(p, "dropShadowOffsetX", e.dropShadowOffsetX, -kUnclamped, kUnclamped);
    ReadReal(p, "dropShadowOffsetY", e.dropShadowOffsetY, -kUnclamped, kUnclamped);
    ReadColour(p, "dropShadowColour", "dropShadowColor", e.dropShadowColour);
    ReadReal(p, "dropShadowAlpha", e.dropShadowAlpha, 0, 1);
}

QVObjectBase* CFontKX::GetEffectParams() const {
    RValue holder;
    JS_NewObject(&holder);
    QVObjectBase* o = holder.pObj;
    const FontEffects& e = m_effects;
    constexpr uint32_t kAll = 7;
    o->SetMemberReal("thickness", e.thickness, kAll);
    // Colours are stored as plain numbers. A double holds any 32-bit value exactly, so 0xFF000000
    // goes out as 4278190080 and reads back unchanged.
    o->SetMemberReal("coreColour", e.coreColour, kAll);
    o->SetMemberReal("coreAlpha", e.coreAlpha, kAll);
    o->SetMemberBool("glowEnable", e.glowEnable, kAll);
    o->SetMemberReal("glowStart", e.glowStart, kAll);
    o->SetMemberReal("glowEnd", e.glowEnd, kAll);
    o->SetMemberReal("glowColour", e.glowColour, kAll);
    o->SetMemberReal("glowAlpha", e.glowAlpha, kAll);
    o->SetMemberBool("outlineEnable", e.outlineEnable, kAll);
    o->SetMemberReal("outlineDistance", e.outlineDistance, kAll);
    o->SetMemberReal("outlineColour", e.outlineColour, kAll);
    o->SetMemberReal("outlineAlpha", e.outlineAlpha, kAll);
    o->SetMemberBool("dropShadowEnable", e.dropShadowEnable, kAll);
    o->SetMemberReal("dropShadowSoftness", e.dropShadowSoftness, kAll);
    o->SetMemberReal("dropShadowOffsetX", e.dropShadowOffsetX, kAll);
    o->SetMemberReal("dropShadowOffsetY", e.dropShadowOffsetY, kAll);
    o->SetMemberReal("dropShadowColour", e.dropShadowColour, kAll);
    o->SetMemberReal("dropShadowAlpha", e.dropShadowAlpha, kAll);
    return o;
}
