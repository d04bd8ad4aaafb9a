// The ready-made effects' systems, types and builders.
#include "runtime/particles/particle_effects.h"

#include <cmath>
#include <unordered_map>

#include "runtime/core/random.h"
#include "runtime/particles/particle_install.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"
#include "runtime/world/layer.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// The 35 types, in the order they are made.
enum : int32_t {
    // Types for one effect lie side by side, so an index is the constant plus the size: a large
    // ring is 6 + 2 = 8. Explosions step by two, so the second type of a medium one is 0 + 2 * 1 +
    // 1 = 3.
    kExplosion = 0,  // two a size: first, second
    kRing = 6,
    kEllipse = 9,
    kFirework = 12,  // one for every size
    kSmoke = 15,
    kSmokeUp = 18,
    kStar = 21,
    kSpark = 24,
    kFlare = 27,
    kCloud = 30,
    kRain = 33,
    kSnow = 34,
    kEffectTypes = 35,
};

// Slots of the two shared systems, -1 until Prepare makes them. ParticleSystem_Exists answers
// false for -1, so no separate flag is needed.
int32_t g_below = -1, g_above = -1;
bool g_typesMade = false;
int32_t g_types[kEffectTypes];
// An entry can outlive its system, so LayerSystem checks it before use.
std::unordered_map<int32_t, int32_t> g_layerSystems;  // layer id -> its effect system

// Clearing the flag is enough: the next Prepare overwrites every id in g_types.
void TypesGone() {
    g_typesMade = false;
}

// Runs before each effect and costs little once everything stands. The systems are checked each
// time because either can be destroyed on its own, apart from the types.
void Prepare() {
    if (!ParticleSystem_Exists(g_below)) {
        // Persistent, so the system outlives room changes. When creation fails the index stays -1,
        // SetDepth does nothing and the next effect tries again.
        g_below = ParticleSystem_CreateOnLayer(-1, true);
        // This only queues the move. The element stands at depth 0 until
        // ParticleSystem_FlushDepths runs.
        ParticleSystem_SetDepth(g_below, 50);
    }
    if (!ParticleSystem_Exists(g_above)) {
        g_above = ParticleSystem_CreateOnLayer(-1, true);
        ParticleSystem_SetDepth(g_above, -15000);
    }
    if (g_typesMade) return;
    for (int32_t& type : g_types) type = ParticleType_Create();
    g_typesMade = true;
    ParticleType_SetGoneHook(TypesGone);
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int32_t Rint(double v) {
    return int32_t(std::nearbyint(v));
}

// One effect request. Each kind's method first sets up its shared types for this size and pace,
// then makes the particles, so the set-up has to come before the creation call.
struct Builder {
    int32_t system;
    float x, y;
    int32_t s;  // 0 small, 1 medium, 2 large
    int32_t colour;
    // Speeds and growth are multiplied by it and lives divided by it, so the distance covered
    // stays the same: at 0.5, 8 pixels for 40 steps becomes 4 pixels for 80 steps, both 320
    // pixels.
    double e;

    // The three values must have one type, so float and double literals can't be mixed in a call.
    template <class T>
    T By(T small, T medium, T large) const {
        return s == 0 ? small : s == 1 ? medium : large;
    }
    void Life(int32_t t, double a, double b) const { ParticleType_Life(t, Rint(a / e), Rint(b / e)); }
    // Here t is an offset into g_types, whereas Life takes the type id itself.
    void Make(int32_t t, float px, float py, int32_t count, int32_t c) const {
        ParticleSystem_CreateParticlesAt(system, px, py, g_types[t], count, true, c);
    }
    int32_t T(int32_t base) const { return g_types[base + s]; }

    // Two layers: twenty particles thrown out in all directions in the asked colour, and a single
    // one that is given no speed here, grows twice as fast and takes colour 0.
    void Explosion() const {
        const int32_t first = g_types[kExplosion + 2 * s], second = g_types[kExplosion + 2 * s + 1];
        const float size = By(0.1f, 0.3f, 0.4f);
        ParticleType_Shape(first, 10);
        ParticleType_Size(first, size, size, float(By(0.05, 0.1, 0.2) * e), 0);
        ParticleType_Orientation(first, 0, 360, 0, 0, false);
        ParticleType_Direction(first, 0, 360, 0, 0);
        const float speed = float(By(2.0, 4.0, 7.0) * e);
        ParticleType_Speed(first, speed, speed, float(By(-0.1, -0.18, -0.2) * e), 0);
        ParticleType_Alpha2(first, 0.6f, 0);
        Life(first, By(10, 12, 15), By(15, 17, 20));
        ParticleType_Shape(second, 10);
        ParticleType_Size(second, size, size, float(By(0.1, 0.2, 0.4) * e), 0);
        ParticleType_Orientation(second, 0, 360, 0, 0, false);
        ParticleType_Alpha2(second, 0.8f, 0);
        Life(second, By(15, 17, 20), By(15, 17, 20));
        Make(kExplosion + 2 * s, x, y, 20, colour);
        Make(kExplosion + 2 * s + 1, x, y, 1, 0);
    }
    // The particle starts at size 0 and only grows, at pace 1 a large ring by 0.4 a step for up to
    // 20 steps, so to size 8. Scale is set only for the flat form and stays on the type, which is
    // why rings and ellipses need types of their own.
    void Ring(int32_t base, double small, double medium, double large, bool flat) const {
        const int32_t t = T(base);
        ParticleType_Shape(t, 6);
        ParticleType_Size(t, 0, 0, float(By(small, medium, large) * e), 0);
        ParticleType_Alpha2(t, 1, 0);
        if (flat) ParticleType_Scale(t, 1, 0.5f);
        Life(t, By(10, 13, 18), By(12, 15, 20));
        Make(base + s, x, y, 1, colour);
    }
    void Firework() const {
        // No size is added: all sizes share this type, so its size-dependent settings are written
        // again on every call.
        const int32_t t = g_types[kFirework];
        ParticleType_Shape(t, 8);
        ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
        ParticleType_Speed(t, float(0.5 * e), float(By(3.0, 6.0, 8.0) * e), 0, 0);
        ParticleType_Direction(t, 0, 360, 0, 0);
        ParticleType_Alpha2(t, 1, 0.4f);
        Life(t, By(15, 20, 30), By(25, 30, 40));
        // 270 degrees is down the screen, so the sparks arc and fall.
        ParticleType_Gravity(t, float(By(0.1, 0.15, 0.17) * e), 270);
        ParticleSystem_CreateParticlesAt(system, x, y, t, By(75, 150, 250), true, colour);
    }
    void Smoke(int32_t base, bool up) const {
        const int32_t t = T(base);
        ParticleType_Shape(t, 10);
        ParticleType_Size(t, By(0.2f, 0.4f, 0.4f), By(0.4f, 0.7f, 1.0f), float(-0.01 * e), 0);
        ParticleType_Alpha2(t, 0.4f, 0);
        const int32_t life = Rint(By(25, 30, 50) / e);
        ParticleType_Life(t, life, life);
        if (up) {
            ParticleType_Speed(t, float(By(3.0, 5.0, 6.0) * e), float(By(4.0, 6.0, 7.0) * e), 0, 0);
            // 90 degrees is straight up. Plain smoke sets no speed or direction, so the rising
            // kind can't share its types.
            ParticleType_Direction(t, 90, 90, 0, 0);
        }
        const int32_t r = By(5, 15, 30);
        // Puffs are made one at a time because each needs its own position in a square of side 2r
        // around (x, y). With r = 15 the offsets run from -15 to 14.
        for (int32_t i = 0, n = By(6, 11, 16); i < n; ++i) {
            // The vertical offset is drawn first. Swapping the draws would change the picture a
            // given random sequence produces.
            const float dy = float(Random_IntBelow(2 * r));
            const float dx = float(Random_IntBelow(2 * r));
            Make(base + s, x - float(r) + dx, y - float(r) + dy, 1, colour);
        }
    }
    void Star(int32_t base, int32_t shape, float smallMin) const {
        const int32_t t = T(base);
        ParticleType_Shape(t, shape);
        // The shrink is matched to the life: at pace 1 a medium one loses 0.03 for 25 steps, which
        // is its whole 0.75, and a large one 0.04 for 30 steps, which is 1.2.
        ParticleType_Size(t, By(smallMin, 0.75f, 1.2f), By(0.3f, 0.75f, 1.2f), float(By(-0.02, -0.03, -0.04) * e),
                          0);
        ParticleType_Orientation(t, 0, 360, 0, 0, false);
        const int32_t life = Rint(By(20, 25, 30) / e);
        ParticleType_Life(t, life, life);
        Make(base + s, x, y, 1, colour);
    }
    void Cloud() const {
        const int32_t t = T(kCloud);
        const float size = By(2.0f, 4.0f, 8.0f);
        ParticleType_Shape(t, 10);
        ParticleType_Size(t, size, size, 0, 0);
        ParticleType_Scale(t, 1, 0.5f);
        // Three values let the cloud fade in from nothing and out again, so it neither pops up nor
        // vanishes abruptly.
        ParticleType_Alpha3(t, 0, 0.3f, 0);
        const int32_t life = Rint(100 / e);
        ParticleType_Life(t, life, life);
        Make(kCloud + s, x, y, 1, colour);
    }
    // Ignores x and y and scatters particles along the top of the current room. Size changes only
    // their number, and one call makes a few at most, so lasting weather needs repeated calls.
    void Weather(bool snow) const {
        const CRoom* room = g_pCurrentRoom;
        if (!room) return;
        const int32_t base = snow ? kSnow : kRain, t = g_types[base];
        if (snow) {
            ParticleType_Shape(t, 13);
            ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
            ParticleType_Alpha1(t, 0.6f);
            ParticleType_Orientation(t, 0, 360, 0, 0, false);
            ParticleType_Speed(t, float(2.5 * e), float(3 * e), 0, 0);
            ParticleType_Direction(t, 240, 300, 0, 20);
        } else {
            ParticleType_Shape(t, 3);
            ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
            // The last argument makes the angle follow the direction, so drops lie along their
            // fall.
            ParticleType_Orientation(t, 0, 0, 0, 0, true);
            ParticleType_Speed(t, float(7 * e), float(7 * e), 0, 0);
            ParticleType_Direction(t, 260, 260, 0, 0);
            ParticleType_Alpha1(t, 0.4f);
        }
        // The life is long enough to cross the room. At height 600 and pace 1, rain lives 120
        // steps at 7 pixels, 840 in all, and snow 300 steps at 2.5 to 3, at least 750.
        const int32_t life = Rint(room->m_height * (snow ? 0.5 : 0.2) / e);
        ParticleType_Life(t, life, life);
        for (int32_t i = 0, n = snow ? By(1, 3, 7) : By(2, 5, 9); i < n; ++i) {
            // The span is wider than the room to cover sideways drift. For width 1000 rain starts
            // between 0 and 1200, snow between -60 and 1140.
            const float px = float(room->m_width * Random_Real(1) * 1.2) - (snow ? 60.0f : 0.0f);
            // Between 30 and 10 pixels above the top edge, so particles don't appear in view.
            const float py = float(Random_Real(20)) - 30;
            Make(base, px, py, 1, colour);
        }
    }
};

int32_t LayerSystem(CLayer* layer) {
    auto found = g_layerSystems.find(layer->m_id);
    // A destroyed system answers layer -1, and a reused slot may hold a system on another layer.
    // Either way the ids differ and a new system is made.
    if (found != g_layerSystems.end() && ParticleSystem_GetLayer(found->second) == layer->m_id) return found->second;
    const int32_t system = ParticleSystem_CreateOnLayer(layer->m_id, false);
    g_layerSystems[layer->m_id] = system;
    return system;
}

}  // namespace

double Effect_SpeedFactor() {
    const double r = g_ParticleServices.gameFps(), m = g_ParticleServices.measuredFps();
    // At 60 steps with 60 frames measured the ratio is 1, giving 30 / 60 = 0.5. With only 40
    // frames it is 1.5, so the measured rate counts: 30 / 40 = 0.75. If either rate is 30 or less
    // the factor is 1.
    if (r > 30 && m > 30) return r / m < 1.2 ? 30 / r : 30 / m;
    return 1;
}

void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour) {
    Prepare();
    const Builder b{system, x, y, size == 0 ? 0 : size == 2 ? 2 : 1, colour, Effect_SpeedFactor()};
    // An unknown kind matches no case and makes no particles.
    switch (EffectKind(kind)) {
    case EffectKind::Explosion: return b.Explosion();
    case EffectKind::Ring: return b.Ring(kRing, 0.15, 0.25, 0.4, false);
    case EffectKind::Ellipse: return b.Ring(kEllipse, 0.2, 0.35, 0.6, true);
    case EffectKind::Firework: return b.Firework();
    case EffectKind::Smoke: return b.Smoke(kSmoke, false);
    case EffectKind::SmokeUp: return b.Smoke(kSmokeUp, true);
    case EffectKind::Star: return b.Star(kStar, 4, 0.4f);
    case EffectKind::Spark: return b.Star(kSpark, 9, 0.4f);
    case EffectKind::Flare: return b.Star(kFlare, 8, 0.4f);
    case EffectKind::Cloud: return b.Cloud();
    case EffectKind::Rain: return b.Weather(false);
    case EffectKind::Snow: return b.Weather(true);
    }
}

void Effect_CreateBelow(int32_t kind, float x, float y, int32_t size, int32_t colour) {
    // Needed although Effect_Create prepares too: g_below is read as an argument before that call
    // starts, and would still be -1 for the first effect.
    Prepare();
    Effect_Create(g_below, kind, x, y, size, colour);
}

void Effect_CreateAbove(int32_t kind, float x, float y, int32_t size, int32_t colour) {
    Prepare();
    Effect_Create(g_above, kind, x, y, size, colour);
}

void Effect_CreateOnLayer(int32_t layerId, int32_t kind, float x, float y, int32_t size, int32_t colour) {
    CLayer* layer = Layer_Find(Layer_GetTargetRoom(), layerId);
    if (!layer) return;
    Effect_Create(LayerSystem(layer), kind, x, y, size, colour);
}

void Effect_CreateAtDepth(int32_t depth, int32_t kind, float x, float y, int32_t size, int32_t colour) {
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FindAtDepth(room, depth, true);
    if (!layer) layer = Layer_CreateDynamic(room, depth);
    if (!layer) return;
    Effect_Create(LayerSystem(layer), kind, x, y, size, colour);
}

// Only particles go. The systems keep their slots and depths, and indices still at -1 are ignored.
void Effect_Clear() {
    ParticleSystem_ClearParticles(g_below);
    ParticleSystem_ClearParticles(g_above);
}

// Destroys nothing itself, so the systems and types must be freed first, as Particle_EarlyInit
// does.
void Effect_Reset() {
    g_below = g_above = -1;
    g_typesMade = false;
    g_layerSystems.clear();
}

int32_t Effect_BelowSystem() {
    return g_below;
}
int32_t Effect_AboveSystem() {
    return g_above;
}
