// The particle builtins: each reads and checks its arguments and calls the
// engine. References are checked against their tables before anything acts;
// those read "unchecked" only do nothing for a bad index.
#include <cstdint>
#include <iterator>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/particles/particle_assets.h"
#include "runtime/particles/particle_draw.h"
#include "runtime/particles/particle_effects.h"
#include "runtime/particles/particle_install.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/layer.h"

namespace {

// ---- Arguments -------------------------------------------------------------------------

int32_t PS(RValue* args, int i) {
    // Passing the slot count together with the table has the index checked against the systems
    // themselves, not just against a range.
    return QVGetRefIndex(args, i, REFTYPE_PARTICLE_SYSTEM_INSTANCE, ParticleSystem_SlotCount(),
                         ParticleSystem_Table(), false);
}
// For the destroy and exists builtins, which must accept a reference to a system that is already
// gone. The index comes back without a table check, so the engine call it is handed to has to cope
// with any value.
int32_t PSUnchecked(RValue* args, int i) {
    return QVGetRef(args, i, REFTYPE_PARTICLE_SYSTEM_INSTANCE, true);
}
// An emitter of the system given before it.
int32_t EM(RValue* args, int i, int32_t system) {
    // The system must already be resolved, because an emitter index means something only within
    // its own system. A null system counts as having no emitters, so no index is in range for it.
    const CParticleSystem* s = ParticleSystem_Get(system);
    return QVGetRefIndex(args, i, REFTYPE_PARTICLE_EMITTER, s ? int32_t(s->emitters.size()) : 0, nullptr, false);
}
// Takes no system, unlike EM: nothing is looked up here, and the engine call gets both indices as
// they were read.
int32_t EMUnchecked(RValue* args, int i) {
    return QVGetRef(args, i, REFTYPE_PARTICLE_EMITTER, true);
}
int32_t PT(RValue* args, int i) {
    return QVGetRefIndex(args, i, REFTYPE_PARTICLE_TYPE, ParticleType_SlotCount(), ParticleType_Table(), false);
}
// Also reads the child type of part_type_step and part_type_death, so those two accept an index
// that names no type at the time of the call.
int32_t PTUnchecked(RValue* args, int i) {
    return QVGetRef(args, i, REFTYPE_PARTICLE_TYPE, true);
}
// Has the plain index-to-bool shape that the checked getter in SpriteArg takes as its test.
bool ValidSprite(int32_t index) {
    return Sprite_Exists(index);
}
int32_t SpriteArg(RValue* args, int i) {
    return QVGetRefIndexChecked(args, i, REFTYPE_SPRITE, ValidSprite, false);
}
// A particle system asset that must exist.
int32_t AssetArg(RValue* args, int i) {
    // Only the kind of reference is read here; existence is settled by the lookup below.
    // part_particles_burst and particle_get_info do not come through here: they have the index
    // checked against the asset count instead.
    const int32_t asset = QVGetRef(args, i, REFTYPE_PARTICLESYSTEM, false);
    if (!ParticleAsset_Get(asset))
        Error_Report("%s particle system resource %d does not exist", Builtin_RunningName(), int(asset));
    return asset;
}
// A layer by id or name in the layer functions' target room; raised when missing.
int32_t LayerArg(RValue* args, int i) {
    // The target room can be null, in which case a name is not looked up at all and is reported as
    // missing.
    CRoom* room = Layer_GetTargetRoom();
    // The kind of the value decides the lookup: a string is always taken as a layer name, even one
    // made of digits, and anything else is read as a numeric id.
    if (args[i].Kind() == VALUE_STRING) {
        const char* name = QVGetString(args, i);
        CLayer* layer = room ? Layer_FindByName(room, name) : nullptr;
        if (!layer) Error_Report("%s invalid argument %d layer name (%s) does not exist", Builtin_RunningName(), i + 1, name);
        // Callers get an id in both cases, so a name is resolved once here and the engine calls
        // after it deal with ids only.
        return layer ? layer->m_id : -1;
    }
    const int32_t id = QVGetInt32(args, i);
    if (!Layer_Find(room, id))
        Error_Report("%s invalid argument %d layer ID (%d) does not exist", Builtin_RunningName(), i + 1, int(id));
    return id;
}
// Accepts 0 or 1 and reports anything else. The 5 in the message is the argument's position
// counted from one, which holds because both callers, the delay and the interval builtins, pass i
// = 4. A caller that reads its unit from another position would need the number to follow i.
int32_t UnitArg(RValue* args, int i) {
    const int32_t unit = QVGetInt32(args, i);
    if (unit != 0 && unit != 1)
        Error_Report("%s invalid argument %d expecting a time source unit", Builtin_RunningName(), 5);
    return unit;
}

void SetRef(RValue& result, uint32_t type, int32_t index) {
    // The result may still hold a heap value; it has to be released before v64 is overwritten,
    // since the pointer to it would be lost.
    result.ReleaseIfHeap();
    // The type goes in the upper 32 bits and the index in the lower 32. The index is cast to
    // unsigned first so that a negative one does not spread its sign into the type: type 5 with
    // index 3 gives 0x0000000500000003, and with index -1 it gives 0x00000005FFFFFFFF, the type
    // still readable. F_ParticleGetInfo takes the type back out with the matching shift.
    result.v64 = int64_t((uint64_t(type) << 32) | uint32_t(index));
    result.flags = 0;
    result.kind = VALUE_REF;
}
// Scripts get the answer as a real number, 1.0 or 0.0.
void SetBool(RValue& result, bool value) {
    result = value ? 1.0 : 0.0;
}

// ---- Types -----------------------------------------------------------------------------

BUILTIN_ROUTINE(F_PartTypeCreate) {
    SetRef(result, REFTYPE_PARTICLE_TYPE, ParticleType_Create());
}
BUILTIN_ROUTINE(F_PartTypeDestroy) {
    ParticleType_Destroy(PT(args, 0));
}
// Reads the reference unchecked, because a missing type has to give false here and not an error.
BUILTIN_ROUTINE(F_PartTypeExists) {
    SetBool(result, ParticleType_Exists(PTUnchecked(args, 0)));
}
BUILTIN_ROUTINE(F_PartTypeClear) {
    ParticleType_Clear(PT(args, 0));
}
BUILTIN_ROUTINE(F_PartTypeShape) {
    // The type is read in a statement of its own, here and in the setters below. C++ leaves the
    // order of a call's arguments open, so this is what makes a bad type get reported before a bad
    // value.
    const int32_t t = PT(args, 0);
    ParticleType_Shape(t, QVGetInt32(args, 1));
}
BUILTIN_ROUTINE(F_PartTypeSprite) {
    const int32_t t = PT(args, 0), sprite = SpriteArg(args, 1);
    ParticleType_Sprite(t, sprite, QVGetBool(args, 2), QVGetBool(args, 3), QVGetBool(args, 4));
}
BUILTIN_ROUTINE(F_PartTypeSubimage) {
    const int32_t t = PT(args, 0);
    ParticleType_Subimage(t, QVGetInt32(args, 1));
}

using SizeSetter = void (*)(int32_t, float, float, float, float);
// Shared by the setters that take a type and four reals. The reals go into named locals first so
// that they are read left to right; written inside the call, their order would be up to the
// compiler. The setter runs only after all five arguments have been read.
void FourReals(RValue* args, SizeSetter setter) {
    const int32_t t = PT(args, 0);
    const float a = QVGetFloat(args, 1), b = QVGetFloat(args, 2), c = QVGetFloat(args, 3), d = QVGetFloat(args, 4);
    setter(t, a, b, c, d);
}
BUILTIN_ROUTINE(F_PartTypeSize) {
    FourReals(args, ParticleType_Size);
}
BUILTIN_ROUTINE(F_PartTypeSizeX) {
    FourReals(args, ParticleType_SizeX);
}
BUILTIN_ROUTINE(F_PartTypeSizeY) {
    FourReals(args, ParticleType_SizeY);
}
BUILTIN_ROUTINE(F_PartTypeScale) {
    const int32_t t = PT(args, 0);
    ParticleType_Scale(t, QVGetFloat(args, 1), QVGetFloat(args, 2));
}
BUILTIN_ROUTINE(F_PartTypeLife) {
    const int32_t t = PT(args, 0);
    ParticleType_Life(t, QVGetInt32(args, 1), QVGetInt32(args, 2));
}
BUILTIN_ROUTINE(F_PartTypeStep) {
    const int32_t t = PT(args, 0), number = QVGetInt32(args, 1);
    // The child type is read unchecked while the type being changed is checked, so a script can
    // pass an index that names no type as the child.
    ParticleType_Step(t, number, PTUnchecked(args, 2));
}
BUILTIN_ROUTINE(F_PartTypeDeath) {
    const int32_t t = PT(args, 0), number = QVGetInt32(args, 1);
    ParticleType_Death(t, number, PTUnchecked(args, 2));
}
BUILTIN_ROUTINE(F_PartTypeSpeed) {
    FourReals(args, ParticleType_Speed);
}
BUILTIN_ROUTINE(F_PartTypeDirection) {
    FourReals(args, ParticleType_Direction);
}
BUILTIN_ROUTINE(F_PartTypeOrientation) {
    const int32_t t = PT(args, 0);
    const float a = QVGetFloat(args, 1), b = QVGetFloat(args, 2), c = QVGetFloat(args, 3), d = QVGetFloat(args, 4);
    ParticleType_Orientation(t, a, b, c, d, QVGetBool(args, 5));
}
BUILTIN_ROUTINE(F_PartTypeGravity) {
    const int32_t t = PT(args, 0);
    ParticleType_Gravity(t, QVGetFloat(args, 1), QVGetFloat(args, 2));
}
// Gathers however many colour values the builtin was registered with. args[0] is the type, so
// value i lands in params[i - 1] and the count passed on is argc - 1: the mix form with 3
// arguments fills params[0] and params[1] and passes 2, the rgb form with 7 fills all six. Unused
// entries stay 0, and the i <= 6 bound keeps the loop inside the array.
void Colours(RValue* args, int argc, ParticleColourMode mode) {
    const int32_t t = PT(args, 0);
    int32_t params[6] = {};
    for (int i = 1; i < argc && i <= 6; ++i) params[i - 1] = QVGetInt32(args, i);
    ParticleType_Colour(t, mode, params, argc - 1);
}
BUILTIN_ROUTINE(F_PartTypeColourMix) {
    Colours(args, argc, ParticleColourMode::Mix);
}
BUILTIN_ROUTINE(F_PartTypeColourRgb) {
    Colours(args, argc, ParticleColourMode::Rgb);
}
BUILTIN_ROUTINE(F_PartTypeColourHsv) {
    Colours(args, argc, ParticleColourMode::Hsv);
}
// The one, two and three colour forms differ only in mode and in registered argument count (2, 3
// and 4), from which Colours works out how many values to read.
BUILTIN_ROUTINE(F_PartTypeColour1) {
    Colours(args, argc, ParticleColourMode::One);
}
BUILTIN_ROUTINE(F_PartTypeColour2) {
    Colours(args, argc, ParticleColourMode::Two);
}
BUILTIN_ROUTINE(F_PartTypeColour3) {
    Colours(args, argc, ParticleColourMode::Three);
}
BUILTIN_ROUTINE(F_PartTypeAlpha1) {
    const int32_t t = PT(args, 0);
    ParticleType_Alpha1(t, QVGetFloat(args, 1));
}
BUILTIN_ROUTINE(F_PartTypeAlpha2) {
    const int32_t t = PT(args, 0);
    ParticleType_Alpha2(t, QVGetFloat(args, 1), QVGetFloat(args, 2));
}
BUILTIN_ROUTINE(F_PartTypeAlpha3) {
    const int32_t t = PT(args, 0);
    ParticleType_Alpha3(t, QVGetFloat(args, 1), QVGetFloat(args, 2), QVGetFloat(args, 3));
}
BUILTIN_ROUTINE(F_PartTypeBlend) {
    const int32_t t = PT(args, 0);
    ParticleType_Blend(t, QVGetBool(args, 1));
}

BUILTIN_ROUTINE(F_ParticleGetInfo) {
    // Only a reference whose upper half carries the live-system type is taken as a system.
    // Everything else, a plain number included, is read as an asset index, so a system has to be
    // passed as its reference to be described as a system.
    if (args[0].Kind() == VALUE_REF && uint32_t(uint64_t(args[0].v64) >> 32) == REFTYPE_PARTICLE_SYSTEM_INSTANCE)
        return ParticleInfo_System(result, PS(args, 0));
    // With no table given, the index is checked against the asset count alone.
    const int32_t asset = QVGetRefIndex(args, 0, REFTYPE_PARTICLESYSTEM, ParticleAsset_Count(), nullptr, false);
    ParticleInfo_Asset(result, asset);
}

// ---- Systems ---------------------------------------------------------------------------

BUILTIN_ROUTINE(F_PartSystemCreate) {
    // Registered with -1 arguments, so argc has to be tested before args[0] is touched. Both forms
    // give a persistent system with layer -1; the asset form also fills it from the design.
    const int32_t index =
        argc > 0 ? ParticleSystem_Instantiate(AssetArg(args, 0), -1, true, nullptr) : ParticleSystem_CreateOnLayer(-1, true);
    SetRef(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, index);
}
BUILTIN_ROUTINE(F_PartSystemDestroy) {
    // Unchecked, so destroying a system a second time is left to the engine call and raises no
    // error here.
    ParticleSystem_Destroy(PSUnchecked(args, 0));
}
BUILTIN_ROUTINE(F_PartSystemExists) {
    SetBool(result, ParticleSystem_Exists(PSUnchecked(args, 0)));
}
BUILTIN_ROUTINE(F_PartSystemClear) {
    ParticleSystem_Reset(PS(args, 0), true);
}
BUILTIN_ROUTINE(F_PartSystemDrawOrder) {
    // The value is read before the null test, here and in the setters like it, so a bad second
    // argument is reported whatever the lookup gave. DrawParticles uses the flag to pick the end
    // of the particle list it starts from.
    CParticleSystem* s = ParticleSystem_Get(PS(args, 0));
    const bool oldtonew = QVGetBool(args, 1);
    if (s) s->oldtonew = oldtonew;
}
BUILTIN_ROUTINE(F_PartSystemDepth) {
    const int32_t ps = PS(args, 0);
    ParticleSystem_SetDepth(ps, QVGetFloat(args, 1));
}
BUILTIN_ROUTINE(F_PartSystemColour) {
    CParticleSystem* s = ParticleSystem_Get(PS(args, 0));
    const int32_t colour = QVGetInt32(args, 1);
    const float alpha = QVGetFloat(args, 2);
    // Both are multiplied in when drawing, on top of each particle's own colour and alpha, so
    // particles that are already alive change too.
    if (s) s->colour = colour, s->alpha = alpha;
}
BUILTIN_ROUTINE(F_PartSystemPosition) {
    CParticleSystem* s = ParticleSystem_Get(PS(args, 0));
    const float x = QVGetFloat(args, 1), y = QVGetFloat(args, 2);
    // For a system not in global space the position is added to its particles as they are drawn,
    // so moving the system moves those already alive. It is also the pivot that
    // ParticleSystem_DrawElement scales and turns about.
    if (s) s->x = x, s->y = y;
}
BUILTIN_ROUTINE(F_PartSystemAngle) {
    CParticleSystem* s = ParticleSystem_Get(PS(args, 0));
    const float angle = QVGetFloat(args, 1);
    // Takes effect through the matrix built in ParticleSystem_DrawElement, where the element's
    // angle is added to it. ParticleSystem_Draw does not read it.
    if (s) s->angle = angle;
}
BUILTIN_ROUTINE(F_PartSystemAutomaticUpdate) {
    CParticleSystem* s = ParticleSystem_Get(PS(args, 0));
    const bool on = QVGetBool(args, 1);
    if (s) s->automatic_update = on;
}
BUILTIN_ROUTINE(F_PartSystemAutomaticDraw) {
    CParticleSystem* s = ParticleSystem_Get(PS(args, 0));
    const bool on = QVGetBool(args, 1);
    // Tested in ParticleSystem_DrawElement only, so a system switched off here can still be drawn
    // with part_system_drawit.
    if (s) s->automatic_draw = on;
}
BUILTIN_ROUTINE(F_PartSystemUpdate) {
    ParticleSystem_Update(PS(args, 0));
}
BUILTIN_ROUTINE(F_PartSystemDrawit) {
    // White and an alpha of 1 change nothing when multiplied in, so the system appears in its own
    // colour and alpha.
    ParticleSystem_Draw(PS(args, 0), 0xFFFFFF, 1);
}
BUILTIN_ROUTINE(F_PartSystemCreateLayer) {
    const int32_t layer = LayerArg(args, 0);
    // The argc tests stop absent arguments from being read: one argument gives a plain system that
    // is not persistent, two set persistence, three also name an asset. The default is the
    // opposite of part_system_create, which always asks for a persistent system.
    const bool persistent = argc > 1 && QVGetBool(args, 1);
    const int32_t index = argc > 2 ? ParticleSystem_Instantiate(AssetArg(args, 2), layer, persistent, nullptr)
                                   : ParticleSystem_CreateOnLayer(layer, persistent);
    SetRef(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, index);
}
BUILTIN_ROUTINE(F_PartSystemGetLayer) {
    result = double(ParticleSystem_GetLayer(PS(args, 0)));
}
BUILTIN_ROUTINE(F_PartSystemLayer) {
    const int32_t ps = PS(args, 0);
    // The system is resolved before the layer, so a call in which both are wrong reports the
    // system first.
    ParticleSystem_SetLayer(ps, LayerArg(args, 1));
}
BUILTIN_ROUTINE(F_PartSystemGlobalSpace) {
    CParticleSystem* s = ParticleSystem_Get(PS(args, 0));
    const bool on = QVGetBool(args, 1);
    // While this is on, drawing adds no system position and runs under an identity world matrix,
    // so the particles' coordinates are taken as final.
    if (s) s->global_space = on;
}

// ---- Particles -------------------------------------------------------------------------

BUILTIN_ROUTINE(F_PartParticlesCreate) {
    const int32_t ps = PS(args, 0);
    const float x = QVGetFloat(args, 1), y = QVGetFloat(args, 2);
    const int32_t type = PT(args, 3), number = QVGetInt32(args, 4);
    // The false and 0 say that no colour is given, so the particles are not overridden by one.
    ParticleSystem_CreateParticlesAt(ps, x, y, type, number, false, 0);
}
BUILTIN_ROUTINE(F_PartParticlesCreateColour) {
    const int32_t ps = PS(args, 0);
    const float x = QVGetFloat(args, 1), y = QVGetFloat(args, 2);
    // Scripts give the colour before the number, while the engine call takes the number first and
    // the colour last; the named locals keep the two from being swapped.
    const int32_t type = PT(args, 3), colour = QVGetInt32(args, 4), number = QVGetInt32(args, 5);
    ParticleSystem_CreateParticlesAt(ps, x, y, type, number, true, colour);
}
BUILTIN_ROUTINE(F_PartParticlesBurst) {
    const int32_t ps = PS(args, 0);
    const float x = QVGetFloat(args, 1), y = QVGetFloat(args, 2);
    const int32_t asset = QVGetRefIndex(args, 3, REFTYPE_PARTICLESYSTEM, ParticleAsset_Count(), nullptr, false);
    ParticleSystem_BurstAsset(ps, x, y, asset);
}
BUILTIN_ROUTINE(F_PartParticlesClear) {
    ParticleSystem_ClearParticles(PS(args, 0));
}
BUILTIN_ROUTINE(F_PartParticlesCount) {
    result = double(ParticleSystem_CountParticles(PS(args, 0)));
}

// ---- Emitters --------------------------------------------------------------------------

BUILTIN_ROUTINE(F_PartEmitterCreate) {
    SetRef(result, REFTYPE_PARTICLE_EMITTER, ParticleEmitter_Create(PS(args, 0)));
}
BUILTIN_ROUTINE(F_PartEmitterDestroy) {
    // Neither index is checked, so destroying an emitter whose system has already gone raises
    // nothing here.
    ParticleEmitter_Destroy(PSUnchecked(args, 0), EMUnchecked(args, 1));
}
BUILTIN_ROUTINE(F_PartEmitterDestroyAll) {
    ParticleEmitter_DestroyAll(PS(args, 0));
}
BUILTIN_ROUTINE(F_PartEmitterEnable) {
    // Initialisers in one declaration run left to right, so ps is ready when EM uses it to find
    // the emitter count. The same order is relied on in the emitter builtins below.
    const int32_t ps = PS(args, 0), em = EM(args, 1, ps);
    ParticleEmitter_Enable(ps, em, QVGetBool(args, 2));
}
BUILTIN_ROUTINE(F_PartEmitterExists) {
    // Both are read unchecked so that a missing system or a missing emitter answers false.
    SetBool(result, ParticleEmitter_Exists(PSUnchecked(args, 0), EMUnchecked(args, 1)));
}
BUILTIN_ROUTINE(F_PartEmitterClear) {
    const int32_t ps = PS(args, 0);
    ParticleEmitter_Clear(ps, EM(args, 1, ps));
}
BUILTIN_ROUTINE(F_PartEmitterRegion) {
    const int32_t ps = PS(args, 0), em = EM(args, 1, ps);
    const float xmin = QVGetFloat(args, 2), xmax = QVGetFloat(args, 3);
    const float ymin = QVGetFloat(args, 4), ymax = QVGetFloat(args, 5);
    const int32_t shape = QVGetInt32(args, 6), distribution = QVGetInt32(args, 7);
    ParticleEmitter_Region(ps, em, xmin, xmax, ymin, ymax, shape, distribution);
}
BUILTIN_ROUTINE(F_PartEmitterBurst) {
    const int32_t ps = PS(args, 0), em = EM(args, 1, ps), type = PT(args, 2);
    // Going through int64_t drops the fraction while the amount stays a float, as the engine call
    // takes it: 3.9 becomes 3.0 and -2.5 becomes -2.0.
    ParticleEmitter_Burst(ps, em, type, float(int64_t(QVGetFloat(args, 3))));
}
BUILTIN_ROUTINE(F_PartEmitterStream) {
    const int32_t ps = PS(args, 0), em = EM(args, 1, ps), type = PT(args, 2);
    // Read as a real and cut toward zero, so -3.7 is passed on as -3. Reading it with the integer
    // getter could treat fractions differently.
    ParticleEmitter_SetStream(ps, em, type, int32_t(QVGetFloat(args, 3)));
}
BUILTIN_ROUTINE(F_PartEmitterDelay) {
    const int32_t ps = PS(args, 0), em = EM(args, 1, ps);
    const float min = QVGetFloat(args, 2), max = QVGetFloat(args, 3);
    // The bounds are read into locals first, so they are checked before the unit is.
    ParticleEmitter_SetDelay(ps, em, min, max, UnitArg(args, 4));
}
BUILTIN_ROUTINE(F_PartEmitterInterval) {
    const int32_t ps = PS(args, 0), em = EM(args, 1, ps);
    const float min = QVGetFloat(args, 2), max = QVGetFloat(args, 3);
    ParticleEmitter_SetInterval(ps, em, min, max, UnitArg(args, 4));
}
BUILTIN_ROUTINE(F_PartEmitterRelative) {
    const int32_t ps = PS(args, 0), em = EM(args, 1, ps);
    ParticleEmitter_Relative(ps, em, QVGetBool(args, 2));
}

// ---- Effects ---------------------------------------------------------------------------

struct EffectArgs {
    int32_t kind;
    float x, y;
    int32_t size, colour;
};
// Reads five arguments starting at first: 0 for the below and above forms, 1 where a layer or
// depth comes before them. Values in a braced list are evaluated left to right, so the arguments
// are read in script order, which a plain call would not promise.
EffectArgs ReadEffect(RValue* args, int first) {
    return {QVGetInt32(args, first), QVGetFloat(args, first + 1), QVGetFloat(args, first + 2),
            QVGetInt32(args, first + 3), QVGetInt32(args, first + 4)};
}
BUILTIN_ROUTINE(F_EffectCreateBelow) {
    const EffectArgs e = ReadEffect(args, 0);
    Effect_CreateBelow(e.kind, e.x, e.y, e.size, e.colour);
}
BUILTIN_ROUTINE(F_EffectCreateAbove) {
    const EffectArgs e = ReadEffect(args, 0);
    Effect_CreateAbove(e.kind, e.x, e.y, e.size, e.colour);
}
BUILTIN_ROUTINE(F_EffectCreateLayer) {
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = nullptr;
    if (args[0].Kind() == VALUE_STRING)
        layer = room ? Layer_FindByName(room, QVGetString(args, 0)) : nullptr;
    else
        layer = Layer_Find(room, QVGetInt32(args, 0));
    // Returning here leaves the effect's own arguments unread and keeps layer->m_id below from
    // going through a null pointer.
    if (!layer) return Error_Report("Specified layer does not exist");
    const EffectArgs e = ReadEffect(args, 1);
    Effect_CreateOnLayer(layer->m_id, e.kind, e.x, e.y, e.size, e.colour);
}
BUILTIN_ROUTINE(F_EffectCreateDepth) {
    const int32_t depth = QVGetInt32(args, 0);
    const EffectArgs e = ReadEffect(args, 1);
    Effect_CreateAtDepth(depth, e.kind, e.x, e.y, e.size, e.colour);
}
BUILTIN_ROUTINE(F_EffectClear) {
    Effect_Clear();
}

// One script-visible name with its routine. An argc of -1 marks a routine that takes a varying
// number of arguments and tests argc itself.
struct Row {
    const char* name;
    TRoutine routine;
    int32_t argc;
};

// In this order: builtin indices follow from it.
const Row kBuiltins[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_subimage", F_PartTypeSubimage, 2},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_size_x", F_PartTypeSizeX, 5},
    {"part_type_size_y", F_PartTypeSizeY, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_PartTypeColourRgb, 7},
    {"part_type_colour_rgb", F_PartTypeColourRgb, 7},
    {"part_type_color_hsv", F_PartTypeColourHsv, 7},
    {"part_type_colour_hsv", F_PartTypeColourHsv, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"particle_get_info", F_ParticleGetInfo, 1},
    {"part_system_create", F_PartSystemCreate, -1},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_color", F_PartSystemColour, 3},
    {"part_system_colour", F_PartSystemColour, 3},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_angle", F_PartSystemAngle, 2},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
    {"part_system_create_layer", F_PartSystemCreateLayer, -1},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
    {"part_system_global_space", F_PartSystemGlobalSpace, 2},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_burst", F_PartParticlesBurst, 4},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_enable", F_PartEmitterEnable, 3},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"part_emitter_delay", F_PartEmitterDelay, 5},
    {"part_emitter_interval", F_PartEmitterInterval, 5},
    {"part_emitter_relative", F_PartEmitterRelative, 3},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_create_layer", F_EffectCreateLayer, 6},
    {"effect_create_depth", F_EffectCreateDepth, 6},
    {"effect_clear", F_EffectClear, 0},
};
// Catches a row added or lost by accident; it cannot notice two rows changing places. The color
// and colour spellings count separately, as each has a row and an index of its own.
static_assert(std::size(kBuiltins) == 76, "76 particle builtin names");

}  // namespace

void Particle_RegisterBuiltins() {
    // Registration follows the table from top to bottom, which is what turns row order into
    // builtin indices.
    for (const Row& row : kBuiltins) Code_Function_Add(row.name, row.routine, row.argc, 0);
}
