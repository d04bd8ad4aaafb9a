/*
 * Turns two lists of game.json, the particle emitters and the particle systems, into the PSEM and
 * PSYS chunks. Both packers run the same way: the JSON list is walked in order into a chunk
 * struct, and the filled struct goes to its writer in one call. Small Take helpers read a member
 * when its key is there and otherwise leave the field alone, so the initial values of the source
 * structs serve as the defaults. Names are kept as pointers into the JSON, which therefore has to
 * live until the chunk is written.
 */
#include "tools/packgame/manifest_particles.h"

#include <cmath>
#include <cstring>
#include <string>

#include "tools/packgame/chunk_writers.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_json.h"

namespace {

// Checks the double before it is narrowed, so infinity, NaN and anything beyond a billion either
// way stop with a message naming the member. A value of exactly 1e9 still passes.
float Finite(json_object* value, const std::string& where) {
    const double number = Manifest_Number(value, where);
    if (!std::isfinite(number) || std::fabs(number) > 1e9) Manifest_Fail(where, "is out of range");
    return float(number);
}

// [a, b] or [a, b, c, d] into the fields given (c and d only when there).
void TakeRange(ManifestMembers& m, const char* key, float* a, float* b, float* c = nullptr, float* d = nullptr) {
    json_object* v = m.Take(key);
    if (!v) return;
    const std::string where = m.Where(key);
    Manifest_Array(v, where);
    const size_t count = json_object_array_length(v);
    // Four numbers are accepted only when the caller gave both extra fields. This check is also
    // what keeps the loop below from writing through a null c or d.
    if (count != 2 && !(count == 4 && c && d)) Manifest_Fail(where, c ? "must be [min, max] or [min, max, increment, wiggle]" : "must be [min, max]");
    float* fields[4] = {a, b, c, d};
    // With two numbers only a and b are written, and c and d keep their defaults: "speed": [1, 3]
    // sets the minimum and maximum and leaves increment and wiggle as they were. The order of the
    // two is not compared.
    for (size_t i = 0; i < count; ++i) *fields[i] = Finite(json_object_array_get_idx(v, i), where);
}

void TakeFloat(ManifestMembers& m, const char* key, float& field) {
    if (json_object* v = m.Take(key)) field = Finite(v, m.Where(key));
}

// Stores seconds as 0 and steps as 1. A missing key keeps the default, while a text that is
// neither word, or no text at all, fails.
void TakeUnit(ManifestMembers& m, const char* key, int32_t& field) {
    json_object* v = m.Take(key);
    if (!v) return;
    const char* unit = Manifest_Text(v, m.Where(key));
    if (unit && std::strcmp(unit, "seconds") == 0) field = 0;
    else if (unit && std::strcmp(unit, "steps") == 0) field = 1;
    else Manifest_Fail(m.Where(key), "must be \"seconds\" or \"steps\"");
}

// Fills one emitter in place. The order of the Takes does not matter to the result, but a new key
// has to be taken before CheckAllTaken at the end, or manifests that use it are refused.
void ReadEmitter(json_object* item, const std::string& where, ParticleEmitterSource& e) {
    ManifestMembers m(item, where);
    if (json_object* v = m.Take("name")) e.name = Manifest_Text(v, m.Where("name"));
    // One test covers both a missing name and one that gives no text, as the pointer is null in
    // either case.
    if (!e.name) Manifest_Fail(where, "has no name");
    Manifest_TakeFlag(m, "enabled", e.enabled);
    if (json_object* v = m.Take("mode")) {
        const char* mode = Manifest_Text(v, m.Where("mode"));
        if (mode && std::strcmp(mode, "stream") == 0) e.mode = 0;
        else if (mode && std::strcmp(mode, "burst") == 0) e.mode = 1;
        else Manifest_Fail(m.Where("mode"), "must be \"stream\" or \"burst\"");
    }
    TakeFloat(m, "number", e.number);
    Manifest_TakeFlag(m, "relative", e.relative);
    TakeRange(m, "delay", &e.delayMin, &e.delayMax);
    TakeUnit(m, "delayUnit", e.delayUnit);
    TakeRange(m, "interval", &e.intervalMin, &e.intervalMax);
    TakeUnit(m, "intervalUnit", e.intervalUnit);
    // The distribution and the region shape are stored as the numbers given, with no names and no
    // range check, unlike mode and the units.
    Manifest_TakeSigned(m, "distribution", e.distribution);
    Manifest_TakeSigned(m, "regionShape", e.shape);
    // The region: centre x, centre y, width, height.
    TakeRange(m, "region", &e.regionX, &e.regionY, &e.regionWidth, &e.regionHeight);
    Manifest_TakeSigned(m, "sprite", e.sprite);
    Manifest_TakeSigned(m, "shape", e.particleShape);
    // Runs whether or not the key was given, so the struct's default shape has to lie within 0 to
    // 13 as well.
    if (e.particleShape < 0 || e.particleShape > 13) Manifest_Fail(m.Where("shape"), "must be 0 to 13");
    TakeFloat(m, "frame", e.frame);
    Manifest_TakeFlag(m, "animate", e.animate);
    Manifest_TakeFlag(m, "stretch", e.stretch);
    Manifest_TakeFlag(m, "randomFrame", e.randomFrame);
    if (json_object* v = m.Take("colours")) {
        const std::string at = m.Where("colours");
        Manifest_Array(v, at);
        if (json_object_array_length(v) != 3) Manifest_Fail(at, "must be three colours, alpha in the top byte");
        // The list order is start, middle, end. Each entry may use all 32 bits, so opaque red-only
        // values such as 0xFF0000FF (4278190335) fit, which a signed read would not allow.
        uint32_t* colours[3] = {&e.startColour, &e.middleColour, &e.endColour};
        for (size_t i = 0; i < 3; ++i)
            *colours[i] = uint32_t(Manifest_Unsigned(json_object_array_get_idx(v, i), at, 0xFFFFFFFFu));
    }
    Manifest_TakeFlag(m, "additive", e.additive);
    TakeRange(m, "life", &e.lifeMin, &e.lifeMax);
    // TakeRange serves here as a reader of plain pairs: the two numbers are the x and y scale, not
    // a minimum and a maximum. Gravity below does the same with amount and direction.
    TakeRange(m, "scale", &e.xscale, &e.yscale);
    TakeRange(m, "sizeX", &e.sizeMinX, &e.sizeMaxX, &e.sizeIncrX, &e.sizeWiggleX);
    TakeRange(m, "sizeY", &e.sizeMinY, &e.sizeMaxY, &e.sizeIncrY, &e.sizeWiggleY);
    TakeRange(m, "speed", &e.speedMin, &e.speedMax, &e.speedIncr, &e.speedWiggle);
    TakeRange(m, "gravity", &e.gravityAmount, &e.gravityDirection);
    TakeRange(m, "direction", &e.directionMin, &e.directionMax, &e.directionIncr, &e.directionWiggle);
    TakeRange(m, "orientation", &e.orientationMin, &e.orientationMax, &e.orientationIncr, &e.orientationWiggle);
    Manifest_TakeFlag(m, "orientationRelative", e.orientationRelative);
    Manifest_TakeSigned(m, "deathType", e.deathType);
    Manifest_TakeSigned(m, "deathCount", e.deathCount);
    Manifest_TakeSigned(m, "stepType", e.stepType);
    Manifest_TakeSigned(m, "stepCount", e.stepCount);
    m.CheckAllTaken();
}

}  // namespace

// Without the key no PSEM chunk is written from here, while an empty list still reaches the writer
// with no emitters.
void Manifest_PackParticleEmitters(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "particleEmitters");
    ParticleEmittersChunk chunk;
    // Sized up front so that each emitter is filled in its own slot and its list position becomes
    // the index that particle systems refer to. There is no skipping of null entries as there is
    // for paths, so a removed emitter shifts those after it.
    chunk.emitters.resize(json_object_array_length(value));
    for (size_t i = 0; i < chunk.emitters.size(); ++i)
        ReadEmitter(json_object_array_get_idx(value, i), "particleEmitters[" + std::to_string(i) + "]",
                    chunk.emitters[i]);
    Pack_PSEM(pack.writer, chunk);
}

void Manifest_PackParticleSystems(json_object* value, ManifestPack& pack) {
    if (!value) return;
    Manifest_Array(value, "particleSystems");
    ParticleSystemsChunk chunk;
    chunk.systems.resize(json_object_array_length(value));
    for (size_t i = 0; i < chunk.systems.size(); ++i) {
        const std::string where = "particleSystems[" + std::to_string(i) + "]";
        ParticleSystemSource& s = chunk.systems[i];
        ManifestMembers m(json_object_array_get_idx(value, i), where);
        if (json_object* v = m.Take("name")) s.name = Manifest_Text(v, m.Where("name"));
        if (!s.name) Manifest_Fail(where, "has no name");
        if (json_object* v = m.Take("origin")) {
            Manifest_Array(v, m.Where("origin"));
            if (json_object_array_length(v) != 2) Manifest_Fail(m.Where("origin"), "must be [x, y]");
            // Origins are whole numbers, read as signed 32-bit values, unlike the emitter's
            // region, which takes fractions.
            s.originX = Manifest_Signed32(json_object_array_get_idx(v, 0), m.Where("origin"));
            s.originY = Manifest_Signed32(json_object_array_get_idx(v, 1), m.Where("origin"));
        }
        bool oldestFirst = true;
        Manifest_TakeFlag(m, "oldestFirst", oldestFirst);
        // The manifest states a yes or no, the record a number: true or a missing key gives 0,
        // false gives 1. The local starts as true, so the struct's own drawOrder default is always
        // replaced.
        s.drawOrder = oldestFirst ? 0 : 1;
        Manifest_TakeFlag(m, "globalSpace", s.globalSpace);
        if (json_object* v = m.Take("emitters")) {
            Manifest_Array(v, m.Where("emitters"));
            // Emitters are kept in the order listed, duplicates included. An index above 0xFFFFFF
            // (16777215) is refused.
            for (size_t k = 0; k < json_object_array_length(v); ++k)
                s.emitters.push_back(
                    uint32_t(Manifest_Unsigned(json_object_array_get_idx(v, k), m.Where("emitters"), 0xFFFFFFu)));
        }
        m.CheckAllTaken();
    }
    Pack_PSYS(pack.writer, chunk);
}
