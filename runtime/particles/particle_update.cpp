// Emission and the per-step update of particles. Particle records are pooled
// per emitter: compaction copies contents, a record is allocated only for a
// slot that has none, and arrays grow by 100 spare slots.
#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/random.h"
#include "runtime/draw/draw_state.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"
#include "runtime/world/run_state.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = 180.0 / kPi;
// The most particles one request makes: a count no machine could hold is
// cut here rather than ending the program when the memory runs out.
constexpr int64_t kMostPerRequest = 10000000;

// Room for count more particles: the array grows to live + count + 100.
void Reserve(CParticleEmitter& emitter, int32_t count) {
    const int64_t wanted = int64_t(count) + emitter.particle_count;
    if (wanted >= int64_t(emitter.particles.size())) emitter.particles.resize(size_t(wanted + 100), nullptr);
}

// The triangle wave of the phase over the period, scaled to [0, 4), folded
// above 2 and lowered by 1: -1 .. 1.
float Triangle(int64_t phase, int64_t period) {
    int64_t p = phase % period;
    if (p < 0) p += period;
    float v = float(p) * (4.0f / float(period));
    if (v > 2) v = 4 - v;
    return v - 1;
}

int32_t CreationColour(const CParticleType& type, int32_t current) {
    const int32_t* p = type.colour_params;
    auto channel = [](int32_t min, int32_t max) {
        return float(uint32_t(min)) <= float(uint32_t(max))
                   ? Particle_RandomInRange(float(uint32_t(min)), float(uint32_t(max)), 0)
                   : float(uint32_t(min));
    };
    switch (ParticleColourMode(type.colour_mode)) {
    case ParticleColourMode::One:
    case ParticleColourMode::Two:
    case ParticleColourMode::Three:
        return p[0];
    case ParticleColourMode::Rgb: {
        const int32_t r = int32_t(int64_t(channel(p[0], p[1])) & 0xFF);
        const int32_t g = int32_t(int64_t(channel(p[2], p[3])) & 0xFF);
        const int32_t b = int32_t(int64_t(channel(p[4], p[5])) & 0xFF);
        return r | g << 8 | b << 16;
    }
    case ParticleColourMode::Hsv: {
        auto clamp255 = [](float v) { return float(std::min<int64_t>(255, std::max<int64_t>(0, int64_t(v)))); };
        const float h = clamp255(channel(p[0], p[1]));
        const float s = clamp255(channel(p[2], p[3]));
        const float v = clamp255(channel(p[4], p[5]));
        return Colour_HSVToRGB(Colour_MakeHSV(h, s, v));
    }
    case ParticleColourMode::Mix:
        return Colour_Merge(p[0], p[1], float(Random_Real(1)));
    }
    return current;
}

// The colour of a particle that has lived: modes 1 and 2 move along their
// colours, the others keep what the particle has.
int32_t AgedColour(const CParticleType& type, const CParticle& particle) {
    const int32_t* p = type.colour_params;
    if (particle.age == 0 || particle.life <= 0) return CreationColour(type, particle.colour);
    const float f = float(particle.age) / float(particle.life);
    if (type.colour_mode == int32_t(ParticleColourMode::Two)) return Colour_Merge(p[0], p[1], std::min(1.0f, f));
    if (type.colour_mode == int32_t(ParticleColourMode::Three)) {
        const float g = std::min(2.0f, 2 * f);
        return g < 1 ? Colour_Merge(p[0], p[1], g) : Colour_Merge(p[1], p[2], g - 1);
    }
    return particle.colour;
}

// The emitter's stream and burst quantities, by the time unit's clock.
double Elapsed(int32_t unit) {
    if (unit == int32_t(TimeUnit::Steps)) return 1;
    return double(float(double(g_FrameDelta) * 1e-6));
}

void BurstEmitter(CParticleSystem* system, CParticleEmitter* e, int32_t type, float number) {
    if (!e->created || !e->enabled) return;
    ParticleEmitter_EmitRegion(system, e, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin, e->shape,
                               e->distribution, type, number);
}

enum class SpawnKind : uint8_t { Step, Death };

// Where a particle born during the current pass came from: the index of its
// parent within the emitter (-1 for particles the pass started with) and
// whether the parent spawned it every step or when it died.
struct Birth {
    int32_t parent;
    SpawnKind kind;
};

// The particles born during one pass of one emitter, indexed from the count
// the pass started with. A pass visits the particles it spawns, so a chain of
// spawns that comes back to a type which spawns the same way again (A spawns
// B, B spawns A; or deaths through types that die at once) would add
// particles for ever: such a chain is refused like a type spawning itself.
class SpawnLineage {
public:
    explicit SpawnLineage(int32_t firstNew) : m_firstNew(firstNew) {}

    // True when the particle at index, of type, spawning by kind, repeats
    // what one of its ancestors of this pass did: the same type spawning the
    // same way, so the pass would go round that loop again.
    bool Repeats(const CParticleEmitter& e, int32_t index, int32_t type, SpawnKind kind) const {
        int32_t child = index;
        while (child >= m_firstNew && size_t(child - m_firstNew) < m_births.size()) {
            const Birth& birth = m_births[size_t(child - m_firstNew)];
            if (birth.parent < 0) return false;
            if (birth.kind == kind && e.particles[size_t(birth.parent)]->type == type) return true;
            child = birth.parent;
        }
        return false;
    }

    // Records the particles added since `from` as children of parent.
    void Born(int32_t from, int32_t to, int32_t parent, SpawnKind kind) {
        if (to <= from) return;
        m_births.resize(size_t(to - m_firstNew), Birth{-1, kind});
        for (int32_t i = from; i < to; ++i) m_births[size_t(i - m_firstNew)] = Birth{parent, kind};
    }

private:
    int32_t m_firstNew;
    std::vector<Birth> m_births;
};

constexpr const char* kSameTypeSpawn = "Error: a particle cannot spawn another of the same type";

// Ageing, death and step spawning; then the dead leave the array. False
// when a particle tried to spawn its own type, directly or round a chain of
// spawns within the pass: the update stops there (the error has unwound
// already unless errors are suppressed).
bool AgeAndSpawn(CParticleSystem* system, CParticleEmitter* e) {
    SpawnLineage lineage(e->particle_count);
    auto spawn = [&](int32_t index, int32_t type, int32_t count, SpawnKind kind) {
        if (lineage.Repeats(*e, index, e->particles[size_t(index)]->type, kind)) {
            Error_Report("%s", kSameTypeSpawn);
            return false;
        }
        const CParticle& parent = *e->particles[size_t(index)];
        const float x = parent.x, y = parent.y;
        const int32_t before = e->particle_count;
        ParticleEmitter_CreateParticles(system, e, x, y, type, count, false, 0);
        lineage.Born(before, e->particle_count, index, kind);
        return true;
    };
    for (int32_t i = 0; i < e->particle_count; ++i) {
        CParticle* particle = e->particles[size_t(i)];
        ++particle->age;
        const CParticleType* type = ParticleType_Get(particle->type);
        if (particle->age >= particle->life) {
            particle->alive = false;
            if (!type) continue;
            int32_t n = type->death_number;
            // A negative count spawns only when the draw is exactly 0.
            if (n < 0) n = Random_Real(1) * -double(n) == 0 ? 1 : 0;
            if (n > 0 && !spawn(i, type->death_type, n, SpawnKind::Death)) return false;
            continue;
        }
        if (!type) continue;
        int32_t n = type->step_number;
        if (n < 0) n = int64_t(Random_Real(1) * -double(n)) == 0 ? 1 : 0;
        if (n <= 0) continue;
        if (type->step_type == particle->type) {
            Error_Report("%s", kSameTypeSpawn);
            return false;
        }
        if (!spawn(i, type->step_type, n, SpawnKind::Step)) return false;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < e->particle_count; ++i) {
        CParticle* particle = e->particles[size_t(i)];
        if (!particle->alive) continue;
        if (kept != i) *e->particles[size_t(kept)] = *particle;
        ++kept;
    }
    e->particle_count = kept;
    return true;
}

void Move(CParticle& p, const CParticleType& type) {
    p.xprevious = p.x, p.yprevious = p.y;
    p.speed += type.speed_incr;
    if (p.speed < 0) p.speed = 0;
    p.direction += type.dir_incr;
    p.angle += type.ang_incr;
    if (type.grav_amount != 0) {
        const double d = double(p.direction) / kDegrees, g = double(type.grav_dir) / kDegrees;
        const double vx = p.speed * std::cos(d) + type.grav_amount * std::cos(g);
        const double vy = -p.speed * std::sin(d) - type.grav_amount * std::sin(g);
        if (vx != 0) {
            const double a = std::atan2(vy, vx) * kDegrees;
            p.direction = float(a <= 0 ? -a : 360 - a);
        } else if (vy > 0) {
            p.direction = 270;
        } else if (vy < 0) {
            p.direction = 90;
        }
        p.direction -= 360 * std::floor(p.direction / 360);
        p.speed = float(std::sqrt(vx * vx + vy * vy));
    }
    // A wiggle of 0 adds nothing whatever the wave's phase.
    const float dw = type.dir_wiggle != 0 ? Triangle(int64_t(p.age) + 3 * int64_t(p.seed), 24) : 0.0f;
    const float sw = type.speed_wiggle != 0 ? Triangle(int64_t(p.age) + 4 * int64_t(p.seed), 20) : 0.0f;
    const float heading = p.direction + dw * type.dir_wiggle;
    // Compared bit for bit, so -0 and NaN headings get their own values too.
    if (std::bit_cast<uint32_t>(heading) != std::bit_cast<uint32_t>(p.heading)) {
        const double d = double(heading) / kDegrees;
        p.heading = heading;
        p.heading_cos = std::cos(d);
        p.heading_sin = std::sin(d);
    }
    const double s = p.speed + sw * type.speed_wiggle;
    p.x += float(p.heading_cos * s);
    p.y -= float(p.heading_sin * s);
}

void Grow(CParticle& p, const CParticleType& type) {
    p.xsize += type.size_xincr;
    if (p.xsize < 0) p.xsize = 0;
    p.ysize += type.size_yincr;
    if (p.ysize < 0) p.ysize = 0;
    p.colour = AgedColour(type, p);
    const float f = p.life < 1 ? 1.0f : 2.0f * float(p.age) / float(p.life);
    p.alpha = f < 1 ? (1 - f) * type.alpha1 + f * type.alpha2 : (f - 1) * type.alpha3 + (2 - f) * type.alpha2;
}

void TimeEmitter(CParticleSystem* system, CParticleEmitter* e) {
    if (e->delay_counter > 0) {
        e->delay_counter -= Elapsed(e->delay_unit);
        if (e->delay_counter <= 0) BurstEmitter(system, e, e->type, e->number);
        return;
    }
    if (e->mode == 1) return;
    e->interval_counter -= Elapsed(e->interval_unit);
    if (e->interval_counter <= 0) {
        BurstEmitter(system, e, e->type, e->number);
        e->interval_counter = ParticleEmitter_RollCounter(e->interval_min, e->interval_max, e->interval_unit);
    }
}

}  // namespace

float Particle_RangeDraw(float min, float max) {
    if (max - min <= 0) return min;
    return float(min + Random_Real(1) * (max - min));
}

float Particle_RandomInRange(float min, float max, int32_t distribution) {
    if (max - min <= 0) return min;
    if (distribution != 1 && distribution != 2) return float(min + Random_Real(1) * (max - min));
    double g;
    do {
        g = (Random_Real(1) - 0.5) * 6;
    } while (!(std::exp(-g * g / 2) > Random_Real(1)));
    if (distribution == 1)
        g += 3;
    else if (g < 0)
        g += 6;
    return float(min + g * (1.0 / 6) * (max - min));
}

void ParticleEmitter_CreateParticles(CParticleSystem* system, CParticleEmitter* emitter, float x, float y,
                                     int32_t typeIndex, int32_t count, bool hasColour, int32_t colour) {
    if (!system || !emitter || count <= 0) return;
    if (count > kMostPerRequest) count = int32_t(kMostPerRequest);
    Reserve(*emitter, count);
    for (int32_t i = 0; i < count; ++i) {
        CParticle*& slot = emitter->particles[size_t(emitter->particle_count)];
        if (!slot) slot = new CParticle{};
        const CParticleType* type = ParticleType_Get(typeIndex);
        if (!type) continue;
        CParticle& p = *slot;
        p.x = p.xprevious = x;
        p.y = p.yprevious = y;
        p.alive = true;
        p.type = typeIndex;
        p.speed = Particle_RangeDraw(type->speed_min, type->speed_max);
        p.direction = Particle_RangeDraw(type->dir_min, type->dir_max);
        p.angle = Particle_RangeDraw(type->ang_min, type->ang_max);
        p.age = 0;
        p.life = int32_t(Particle_RangeDraw(float(type->life_min), float(type->life_max)));
        p.colour = CreationColour(*type, p.colour);
        p.alpha = type->alpha1;
        const float r = float(Random_Real(1));
        p.xsize = type->size_xmin + r * (type->size_xmax - type->size_xmin);
        p.ysize = type->size_ymin + r * (type->size_ymax - type->size_ymin);
        p.start_frame = type->random ? int32_t(Random_IntBelow(10000)) : type->frame;
        if (system->global_space)
            p.direction += float(std::atan2(system->matrix[4], system->matrix[0]) * kDegrees);
        p.seed = int32_t(Random_IntBelow(100000));
        if (hasColour) p.colour = colour;
        ++emitter->particle_count;
    }
}

void ParticleEmitter_EmitRegion(CParticleSystem* system, CParticleEmitter* emitter, float xmin, float ymin,
                                float width, float height, int32_t shape, int32_t distribution, int32_t type,
                                float number) {
    if (!system || !emitter) return;
    double n = number;
    if (emitter->relative) n = double(width) * height * number * 0.00003;
    if (n < 0) {
        const int32_t k = int32_t(-n);
        // Between -1 and 0 there is no chance to speak of: nothing is emitted.
        if (k <= 0 || Random_IntBelow(k) != 0) return;
        n = 1;
    }
    int64_t m = int64_t(n);
    const double fraction = n - double(m);
    if (fraction > 0 && Random_Real(1) <= fraction) ++m;
    if (m <= 0) return;
    if (m > kMostPerRequest) m = kMostPerRequest;
    Reserve(*emitter, int32_t(m));

    float ox = xmin, oy = ymin, ax = width, ay = 0, bx = 0, by = height;
    if (system->global_space) {
        const float* M = system->matrix;
        const float px = xmin + system->x, py = ymin + system->y;
        ox = px * M[0] + py * M[4] + M[12];
        oy = px * M[1] + py * M[5] + M[13];
        ax = width * M[0], ay = width * M[1];
        bx = height * M[4], by = height * M[5];
    }
    const bool inverse = distribution == int32_t(EmitterDistribution::InverseGaussian);
    for (int64_t i = 0; i < m; ++i) {
        float u, v;
        for (;;) {
            u = Particle_RandomInRange(0, 1, distribution);
            v = Particle_RandomInRange(0, 1, distribution);
            if (inverse && shape != int32_t(EmitterShape::Line)) {
                if (Random_Real(1) < 0.5)
                    u = float(Random_Real(1));
                else
                    v = float(Random_Real(1));
            }
            if (shape == int32_t(EmitterShape::Ellipse)) {
                if ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
            } else if (shape == int32_t(EmitterShape::Diamond)) {
                if (std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
            } else if (shape == int32_t(EmitterShape::Line)) {
                v = u;
            }
            break;
        }
        ParticleEmitter_CreateParticles(system, emitter, ox + u * ax + v * bx, oy + u * ay + v * by, type, 1, false,
                                        0);
    }
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number) {
    CParticleSystem* s = ParticleSystem_Get(system);
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    if (s && e) BurstEmitter(s, e, type, number);
}

bool ParticleSystem_CreateParticlesAt(int32_t system, float x, float y, int32_t type, int32_t count, bool hasColour,
                                      int32_t colour) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        Debug_Printf("part_particles_create :: particle system does not exist!\n");
        return false;
    }
    if (!ParticleType_Exists(type)) {
        Debug_Printf("part_particles_create :: particle type does not exist!\n");
        return false;
    }
    CParticleEmitter* host = nullptr;
    for (CParticleEmitter* e : s->emitters)
        if (e->created && e->enabled) {
            host = e;
            break;
        }
    if (!host) host = ParticleEmitter_Get(system, ParticleEmitter_Create(system));
    ParticleEmitter_CreateParticles(s, host, x, y, type, count, hasColour, colour);
    return true;
}

void ParticleSystem_Update(int32_t index) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return;
    // Emitters made by spawning or bursts during the update are not met
    // here: the emitter list itself does not change inside it.
    for (size_t k = 0; k < system->emitters.size(); ++k) {
        CParticleEmitter* e = system->emitters[k];
        if (!e->enabled || !(e->created || e->dying)) continue;
        if (!AgeAndSpawn(system, e)) return;
        // Each particle moves and then grows; neither reads another
        // particle, so one walk does both. Particles of one emitter mostly
        // share a type: the last one looked up is kept.
        int32_t lastIndex = -1;
        const CParticleType* last = nullptr;
        for (int32_t i = 0; i < e->particle_count; ++i) {
            CParticle& p = *e->particles[size_t(i)];
            if (p.type != lastIndex) lastIndex = p.type, last = ParticleType_Get(p.type);
            if (!last) continue;
            Move(p, *last);
            Grow(p, *last);
        }
        TimeEmitter(system, e);
        if (e->particle_count == 0) e->dying = false;
    }
}

void ParticleSystem_UpdateAll() {
    for (int32_t i = 0; i < ParticleSystem_SlotCount(); ++i) {
        CParticleSystem* system = ParticleSystem_Get(i);
        if (system && system->automatic_update) ParticleSystem_Update(i);
    }
}
