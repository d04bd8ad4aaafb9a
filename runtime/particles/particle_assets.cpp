// Particle system assets and the systems made from them.
#include "runtime/particles/particle_assets.h"

#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/data/game_image.h"
#include "runtime/data/particle_layouts.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"

namespace {

// Emitter designs by PSEM index; never live (created stays false).
std::vector<CParticleEmitter> g_templates;
// A system asset's index is its position here, and its emitters are positions in g_templates. The
// designs must therefore be loaded before the systems, and neither list may be reordered
// afterwards.
std::vector<CParticleSystemAsset> g_assets;

float AlphaOf(uint32_t colour) {
    // The top byte is the alpha: 0x80FFFFFF gives 128 / 255, about 0.502.
    return float(colour >> 24) / 255.0f;
}

void SetTypeFromRecord(int32_t t, const ParticleEmitterSource& r) {
    CParticleType* type = ParticleType_Get(t);
    // An index without a type is left alone, without a report.
    if (!type) return;
    type->sprite = r.sprite;
    type->frame = int32_t(r.frame);
    type->animate = r.animate, type->stretch = r.stretch, type->random = r.randomFrame;
    type->shape = r.particleShape;
    type->life_min = int32_t(r.lifeMin), type->life_max = int32_t(r.lifeMax);
    type->xscale = r.xscale, type->yscale = r.yscale;
    ParticleType_SizeX(t, r.sizeMinX, r.sizeMaxX, r.sizeIncrX, r.sizeWiggleX);
    ParticleType_SizeY(t, r.sizeMinY, r.sizeMaxY, r.sizeIncrY, r.sizeWiggleY);
    ParticleType_Speed(t, r.speedMin, r.speedMax, r.speedIncr, r.speedWiggle);
    ParticleType_Gravity(t, r.gravityAmount, r.gravityDirection);
    ParticleType_Direction(t, r.directionMin, r.directionMax, r.directionIncr, r.directionWiggle);
    ParticleType_Orientation(t, r.orientationMin, r.orientationMax, r.orientationIncr, r.orientationWiggle,
                             r.orientationRelative);
    // The conversion keeps the bits, so a colour with a high alpha turns negative: 0xFF0000FF
    // becomes -16776961. The alpha byte is passed separately below as a fraction.
    const int32_t colours[3] = {int32_t(r.startColour), int32_t(r.middleColour), int32_t(r.endColour)};
    ParticleType_Colour(t, ParticleColourMode::Three, colours, 3);
    ParticleType_Alpha3(t, AlphaOf(r.startColour), AlphaOf(r.middleColour), AlphaOf(r.endColour));
    type->additive = r.additive;
    type->death_type = r.deathType, type->death_number = r.deathCount;
    type->step_type = r.stepType, type->step_number = r.stepCount;
}

void CopyDesign(CParticleEmitter& e, const CParticleEmitter& from) {
    // Copies what can be assigned directly. Delay and interval are absent on purpose of this
    // split: ParticleSystem_Instantiate passes them through their setters. The type is copied as
    // an index, so every emitter made from a design shares that design's particle type.
    e.name = from.name;
    e.enabled = from.enabled;
    e.mode = from.mode;
    e.number = from.number;
    e.relative = from.relative;
    e.distribution = from.distribution;
    e.shape = from.shape;
    e.xmin = from.xmin, e.xmax = from.xmax, e.ymin = from.ymin, e.ymax = from.ymax;
    e.type = from.type;
}

constexpr uint32_t kAll = 7;

void SetReal(QVObjectBase* o, const char* name, double value) {
    o->SetMemberReal(name, value, kAll);
}
void SetBool(QVObjectBase* o, const char* name, bool value) {
    o->SetMemberBool(name, value, kAll);
}

void TypeInfo(RValue& holder, int32_t index) {
    JS_NewObject(&holder);
    QVObjectBase* o = holder.pObj;
    SetReal(o, "ind", index);
    const CParticleType* t = ParticleType_Get(index);
    // Stands in for a missing type, so the struct has the same members either way, filled with the
    // defaults. "ind" still shows the index that was asked for. It is declared at function scope
    // because t may point to it until the end.
    const CParticleType none;
    if (!t) t = &none;
    SetReal(o, "sprite", t->sprite);
    SetReal(o, "frame", t->frame);
    SetBool(o, "animate", t->animate);
    SetBool(o, "stretch", t->stretch);
    SetBool(o, "random", t->random);
    SetReal(o, "shape", t->shape);
    SetReal(o, "size_xmin", t->size_xmin);
    SetReal(o, "size_xmax", t->size_xmax);
    SetReal(o, "size_ymin", t->size_ymin);
    SetReal(o, "size_ymax", t->size_ymax);
    SetReal(o, "size_xincr", t->size_xincr);
    SetReal(o, "size_yincr", t->size_yincr);
    SetReal(o, "size_xwiggle", t->size_xwiggle);
    SetReal(o, "size_ywiggle", t->size_ywiggle);
    SetReal(o, "xscale", t->xscale);
    SetReal(o, "yscale", t->yscale);
    SetReal(o, "life_min", t->life_min);
    SetReal(o, "life_max", t->life_max);
    SetReal(o, "death_type", t->death_type);
    SetReal(o, "death_number", t->death_number);
    SetReal(o, "step_type", t->step_type);
    SetReal(o, "step_number", t->step_number);
    SetReal(o, "speed_min", t->speed_min);
    SetReal(o, "speed_max", t->speed_max);
    SetReal(o, "speed_incr", t->speed_incr);
    SetReal(o, "speed_wiggle", t->speed_wiggle);
    SetReal(o, "dir_min", t->dir_min);
    SetReal(o, "dir_max", t->dir_max);
    SetReal(o, "dir_incr", t->dir_incr);
    SetReal(o, "dir_wiggle", t->dir_wiggle);
    SetReal(o, "grav_amount", t->grav_amount);
    SetReal(o, "grav_dir", t->grav_dir);
    SetReal(o, "ang_min", t->ang_min);
    SetReal(o, "ang_max", t->ang_max);
    SetReal(o, "ang_incr", t->ang_incr);
    SetReal(o, "ang_wiggle", t->ang_wiggle);
    SetBool(o, "ang_relative", t->ang_relative);
    // Goes through uint32_t so that a colour with its top bit set reads as a positive number: the
    // bits of 0xFF0000FF give 4278190335, not -16776961.
    SetReal(o, "color1", double(uint32_t(t->colour_params[0])));
    SetReal(o, "color2", double(uint32_t(t->colour_params[1])));
    SetReal(o, "color3", double(uint32_t(t->colour_params[2])));
    SetReal(o, "alpha1", t->alpha1);
    SetReal(o, "alpha2", t->alpha2);
    SetReal(o, "alpha3", t->alpha3);
    SetBool(o, "additive", t->additive);
}

void EmitterInfo(RValue& holder, const CParticleEmitter& e) {
    JS_NewObject(&holder);
    QVObjectBase* o = holder.pObj;
    o->SetMemberString("name", e.name.c_str(), kAll);
    SetReal(o, "mode", e.mode);
    SetReal(o, "number", e.number);
    SetBool(o, "relative", e.relative);
    SetReal(o, "delay_min", e.delay_min);
    SetReal(o, "delay_max", e.delay_max);
    SetReal(o, "delay_unit", e.delay_unit);
    SetReal(o, "interval_min", e.interval_min);
    SetReal(o, "interval_max", e.interval_max);
    SetReal(o, "interval_unit", e.interval_unit);
    SetReal(o, "xmin", e.xmin);
    SetReal(o, "xmax", e.xmax);
    SetReal(o, "ymin", e.ymin);
    SetReal(o, "ymax", e.ymax);
    SetReal(o, "distribution", e.distribution);
    SetReal(o, "shape", e.shape);
    SetBool(o, "enabled", e.enabled);
    RValue type;
    // The type is written out in full inside its emitter, so two emitters sharing a type each
    // carry their own copy of its values.
    TypeInfo(type, e.type);
    o->SetMemberValue("parttype", &type, kAll);
}

void Info(RValue& result, const char* name, double x, double y, bool oldtonew, bool global,
          const std::vector<const CParticleEmitter*>& emitters) {
    // Shared by live systems and assets, which differ only in where the arguments come from. The
    // struct is built in this local and assigned to result as the last step.
    RValue holder;
    JS_NewObject(&holder);
    QVObjectBase* o = holder.pObj;
    o->SetMemberString("name", name, kAll);
    SetReal(o, "xorigin", x);
    SetReal(o, "yorigin", y);
    SetBool(o, "oldtonew", oldtonew);
    SetBool(o, "global_space", global);
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // Stored from the last so the array grows once.
    for (int32_t i = int32_t(emitters.size()) - 1; i >= 0; --i) {
        // A fresh value for each element, stored at the same index as in the list, so the script
        // sees the list's order although it is filled backwards. With no emitters i starts at -1
        // and the array stays empty.
        RValue emitter;
        EmitterInfo(emitter, *emitters[size_t(i)]);
        RValue_StoreArrayElement(&array, &emitter, nullptr, i);
    }
    o->SetMemberValue("emitters", &array, kAll);
    result = holder;
}

}  // namespace

void PSEM_Load(const ParticleEmittersChunk& chunk) {
    // Replaces any earlier designs, whereas PSYS_Load appends to the assets. The list gets its
    // full size here, so the references taken in the loop stay valid.
    g_templates.assign(chunk.emitters.size(), CParticleEmitter{});
    for (size_t i = 0; i < chunk.emitters.size(); ++i) {
        const ParticleEmitterSource& r = chunk.emitters[i];
        CParticleEmitter& e = g_templates[i];
        e.name = r.name ? r.name : "";
        e.enabled = r.enabled;
        e.mode = r.mode;
        e.number = r.number;
        e.relative = r.relative;
        e.delay_min = r.delayMin, e.delay_max = r.delayMax, e.delay_unit = r.delayUnit;
        e.interval_min = r.intervalMin, e.interval_max = r.intervalMax, e.interval_unit = r.intervalUnit;
        e.distribution = r.distribution;
        e.shape = r.shape;
        // The record gives a centre and a size, the emitter wants edges: a regionX of 10 with a
        // width of 4 becomes 8 to 12.
        e.xmin = r.regionX - r.regionWidth / 2, e.xmax = r.regionX + r.regionWidth / 2;
        e.ymin = r.regionY - r.regionHeight / 2, e.ymax = r.regionY + r.regionHeight / 2;
        // One particle type is created per design at load, not per system. Changing it later
        // therefore affects every emitter that uses it.
        e.type = ParticleType_Create();
        SetTypeFromRecord(e.type, r);
    }
}

void PSYS_Load(const ParticleSystemsChunk& chunk) {
    for (const ParticleSystemSource& r : chunk.systems) {
        CParticleSystemAsset asset;
        // Keeps a missing name apart from an empty one, since asset.name is empty in both cases.
        asset.hasName = r.name != nullptr;
        if (r.name) asset.name = r.name;
        asset.originX = r.originX, asset.originY = r.originY;
        asset.drawOrder = r.drawOrder;
        asset.globalSpace = r.globalSpace;
        // Read before the push below, so it equals the position the asset is about to take.
        asset.index = int32_t(g_assets.size());
        // An index past the emitter designs would name nothing: it is left out.
        for (uint32_t emitter : r.emitters)
            if (emitter < g_templates.size()) asset.emitters.push_back(int32_t(emitter));
        g_assets.push_back(std::move(asset));
    }
}

void ParticleAsset_FreeAll() {
    // The two lists are cleared together because the assets hold indexes into the designs, which
    // are used without a range check.
    g_templates.clear();
    g_assets.clear();
}

int32_t ParticleAsset_Count() {
    return int32_t(g_assets.size());
}

const CParticleSystemAsset* ParticleAsset_Get(int32_t index) {
    // The negative test comes first, as the cast would turn -1 into a huge index. The returned
    // pointer leads into the vector, so it does not survive another PSYS_Load or
    // ParticleAsset_FreeAll.
    if (index < 0 || size_t(index) >= g_assets.size()) return nullptr;
    return &g_assets[size_t(index)];
}

int32_t ParticleSystem_Instantiate(int32_t assetIndex, int32_t layerId, bool persistent,
                                   CLayerParticleSystemElement* element) {
    const CParticleSystemAsset* asset = ParticleAsset_Get(assetIndex);
    // Returns -1 for an unknown asset and also when no system could be made. An element takes
    // precedence and layerId is then unused; with neither an element nor the new game model, index
    // stays -1.
    if (!asset) return -1;
    int32_t index = -1;
    if (element)
        index = ParticleSystem_Create(-1, persistent, element);
    else if (g_NewGameModel)
        index = ParticleSystem_CreateOnLayer(layerId, persistent);
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return -1;
    system->asset = assetIndex;
    system->oldtonew = asset->drawOrder == 0;
    system->global_space = asset->globalSpace;
    // Emitters are created from the last design to the first; ParticleSystem_BurstAsset pairs its
    // hosts in the same backward order. The lookup needs no range check because PSYS_Load dropped
    // indexes past the designs.
    for (auto it = asset->emitters.rbegin(); it != asset->emitters.rend(); ++it) {
        const CParticleEmitter& design = g_templates[size_t(*it)];
        const int32_t em = ParticleEmitter_Create(index);
        CParticleEmitter* e = ParticleEmitter_Get(index, em);
        CopyDesign(*e, design);
        // Must come before the burst test below, which reads delay_counter.
        ParticleEmitter_SetDelay(index, em, float(design.delay_min), float(design.delay_max), design.delay_unit);
        ParticleEmitter_SetInterval(index, em, float(design.interval_min), float(design.interval_max),
                                    design.interval_unit);
        // A disabled emitter is still created with all its settings, and merely emits nothing
        // here.
        if (!e->enabled) continue;
        if (e->mode == 0) continue;  // a stream: its type and number are already the design's
        // Only an emitter with no delay left bursts at once; one still waiting is skipped here.
        if (e->delay_counter <= 0) ParticleEmitter_Burst(index, em, e->type, e->number);
    }
    return index;
}

void ParticleSystem_BurstAsset(int32_t systemIndex, float x, float y, int32_t assetIndex) {
    CParticleSystem* system = ParticleSystem_Get(systemIndex);
    // Debug_Printf is returned as a void expression, so each of these lines prints and leaves in
    // one statement.
    if (!system) return Debug_Printf("part_particles_burst :: particle system does not exist!\n");
    const CParticleSystemAsset* asset = ParticleAsset_Get(assetIndex);
    if (!asset) return Debug_Printf("part_particles_burst :: particle system asset does not exist!\n");
    // The system's enabled emitters are reused as hosts, and new ones are created only for the
    // shortfall: 3 designs with 1 enabled emitter create 2. Indexes are kept instead of pointers,
    // and each emitter is looked up once creation is finished.
    std::vector<int32_t> hosts;
    for (size_t i = 0; i < system->emitters.size(); ++i)
        if (system->emitters[i]->enabled) hosts.push_back(int32_t(i));
    const size_t n = asset->emitters.size();
    while (hosts.size() < n) hosts.push_back(ParticleEmitter_Create(systemIndex));
    for (size_t k = 0; k < n; ++k) {
        // Hosts are matched from the last design back: with 3 designs, the first host takes
        // emitters[2]. A disabled design still uses up its host, so the pairing of the others does
        // not shift.
        const CParticleEmitter& design = g_templates[size_t(asset->emitters[n - 1 - k])];
        if (!design.enabled) continue;
        CParticleEmitter* host = ParticleEmitter_Get(systemIndex, hosts[k]);
        // The region is the design's, moved by x and y and given as a corner and a size: edges 8
        // and 12 with x at 100 give 108 and a width of 4. Mode and delay are not consulted, so
        // streaming or delayed designs emit here too.
        ParticleEmitter_EmitRegion(system, host, design.xmin + x, design.ymin + y, design.xmax - design.xmin,
                                   design.ymax - design.ymin, design.shape, design.distribution, design.type,
                                   design.number);
    }
}

void ParticleInfo_System(RValue& result, int32_t index) {
    const CParticleSystem* system = ParticleSystem_Get(index);
    // An unknown index leaves result as the caller set it.
    if (!system) return;
    // Null when the system's asset index names no loaded asset; the name is then empty, while the
    // other values still come from the live system.
    const CParticleSystemAsset* asset = ParticleAsset_Get(system->asset);
    std::vector<const CParticleEmitter*> emitters(system->emitters.begin(), system->emitters.end());
    Info(result, asset ? asset->name.c_str() : "", system->x, system->y, system->oldtonew, system->global_space,
         emitters);
}

void ParticleInfo_Asset(RValue& result, int32_t index) {
    const CParticleSystemAsset* asset = ParticleAsset_Get(index);
    if (!asset) return;
    std::vector<const CParticleEmitter*> emitters;
    // Points straight at the designs, which hold the same fields as live emitters, so an asset can
    // be described without making a system.
    for (int32_t e : asset->emitters) emitters.push_back(&g_templates[size_t(e)]);
    Info(result, asset->name.c_str(), asset->originX, asset->originY, asset->drawOrder == 0, asset->globalSpace,
         emitters);
}
