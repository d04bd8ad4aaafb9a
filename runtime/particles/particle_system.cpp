// The system table, emitters, placement on the room's layers and the
// systems' passage through room changes.
#include "runtime/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/error_report.h"
#include "runtime/core/random.h"
#include "runtime/data/game_image.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_room.h"
#include "runtime/world/run_state.h"

namespace {

// Owns the systems. The position is the index callers hold, so a destroyed system leaves a null
// slot instead of shifting the others.
std::vector<CParticleSystem*> g_systems;
// Counts created emitters only, not dying ones, so it must change together with an emitter's
// created flag.
int32_t g_liveEmitters = 0;
// Systems waiting to move to their depth at the end of the update phase, in
// the order asked, each once.
std::vector<int32_t> g_depthQueue;
// The names of the layers persistent systems stood on when the room ended
// (empty: none, or a dynamic layer); indexed by system.
std::vector<std::string> g_savedLayers;

// Frees the whole pool, including the spare records past the count, and gives the vector's memory
// back.
void FreeParticles(CParticleEmitter& emitter) {
    for (CParticle* particle : emitter.particles) delete particle;
    emitter.particles.clear();
    emitter.particles.shrink_to_fit();
    emitter.particle_count = 0;
}

// Resets settings but leaves the particles, their count and the created flag alone, so clearing a
// live emitter doesn't remove what it has already emitted.
void ClearEmitterFields(CParticleEmitter& e) {
    e.dying = false;
    e.name.clear();
    e.enabled = true;
    e.mode = -1;
    e.number = 0;
    e.relative = false;
    e.delay_min = e.delay_max = e.delay_counter = 0;
    e.delay_unit = 1;
    e.interval_min = e.interval_max = e.interval_counter = 0;
    e.interval_unit = 1;
    e.xmin = e.xmax = e.ymin = e.ymax = 0;
    e.distribution = 0;
    e.shape = 0;
    e.type = 0;
}

// The element of the system in the current room, and its layer.
CLayerElement* ElementOf(const CParticleSystem& system, CLayer** layer) {
    *layer = nullptr;
    // Both results are null for an unplaced system, so callers can test the layer alone.
    if (system.element < 0 || !g_pCurrentRoom) return nullptr;
    return Layer_FindElement(g_pCurrentRoom, system.element, layer);
}

// Links both sides: the system keeps the element's id, the element the system's index. The
// previous element isn't unlinked here, so it has to be removed beforehand.
void Bind(CParticleSystem& system, int32_t index, CLayerParticleSystemElement* element) {
    system.element = element ? element->m_id : -1;
    if (element) element->m_systemId = index;
}

// The system's element leaves its layer (a dynamic layer left empty goes too).
void RemoveElement(CParticleSystem& system) {
    // Element ids are looked up in the current room. Without one there is nothing to remove, and
    // the id is still dropped.
    if (system.element >= 0 && g_pCurrentRoom) Layer_DestroyElement(g_pCurrentRoom, system.element, true, false);
    system.element = -1;
}

// A new element for the system on the current room's dynamic layer at the
// depth (made when none exists); none without a current room.
void PlaceAtDepth(CParticleSystem& system, int32_t index, int32_t depth) {
    // Expects the system to stand on no element, since Bind would overwrite the old id and leave
    // that element behind.
    if (!g_pCurrentRoom) return;
    CLayerParticleSystemElement* element = Layer_NewParticleSystemElement();
    // On success the room holds the element. On failure it is still ours and must be freed, and
    // the system stays unplaced until the next room start tries again.
    if (Layer_AddElementAtDepth(g_pCurrentRoom, depth, element, true, true) < 0) {
        Layer_FreeElement(element);
        return;
    }
    Bind(system, index, element);
}

// Leaves element, serial and destroy_at_room_end alone, so a reset system keeps its place,
// identity and lifetime.
void ResetFields(CParticleSystem& s) {
    s.asset = -1;
    s.oldtonew = true;
    s.depth = 0;
    s.x = s.y = 0;
    s.automatic_update = s.automatic_draw = true;
    s.colour = 0xFFFFFF;
    s.alpha = 1;
    s.angle = 0;
    s.global_space = false;
    std::fill(std::begin(s.matrix), std::end(s.matrix), 0.0f);
    s.matrix[0] = s.matrix[5] = s.matrix[10] = s.matrix[15] = 1;
}

}  // namespace

// ---- Systems ---------------------------------------------------------------------------

CParticleSystem* ParticleSystem_Get(int32_t index) {
    // The sign is tested before the cast, as a negative index would turn into a huge size_t. A
    // free slot also answers null.
    if (index < 0 || size_t(index) >= g_systems.size()) return nullptr;
    return g_systems[size_t(index)];
}

bool ParticleSystem_Exists(int32_t index) {
    return ParticleSystem_Get(index) != nullptr;
}

int32_t ParticleSystem_SlotCount() {
    return int32_t(g_systems.size());
}

void* const* ParticleSystem_Table() {
    // The pointer holds only until the table grows or is cleared. Slots in it may be null.
    return reinterpret_cast<void* const*>(g_systems.data());
}

// With slots used, empty, used it answers 2 live, highest index 2 and 3 slots. With none live the
// highest is -1. Either output pointer may be null.
int32_t ParticleSystem_Stats(int32_t* maxIndex, int32_t* slotCount) {
    int32_t live = 0, highest = -1;
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (g_systems[i]) ++live, highest = int32_t(i);
    if (maxIndex) *maxIndex = highest;
    if (slotCount) *slotCount = int32_t(g_systems.size());
    return live;
}

int32_t ParticleEmitter_LiveCount() {
    return g_liveEmitters;
}

// Takes the lowest free slot and grows the table only when all are used. The element may be null,
// which leaves the system unplaced.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleSystemElement* element) {
    size_t slot = 0;
    while (slot < g_systems.size() && g_systems[slot]) ++slot;
    if (slot == g_systems.size()) g_systems.push_back(nullptr);
    // Static and never set back, so serials stay unique even after DestroyAll and a holder can
    // detect a reused slot. The first is 1.
    static uint64_t s_nextSerial = 0;
    auto* system = new CParticleSystem{};
    system->serial = ++s_nextSerial;
    g_systems[slot] = system;
    // Comes before the depth is taken from the layer below, because a reset sets the depth to 0.
    ParticleSystem_Reset(int32_t(slot), false);
    Bind(*system, int32_t(slot), element);
    system->destroy_at_room_end = !persistent;
    if (layerId != -1) {
        // The target room is searched first, then the current one. If neither has the layer the
        // depth stays 0.
        CLayer* layer = Layer_Find(Layer_GetTargetRoom(), layerId);
        if (!layer) layer = Layer_Find(g_pCurrentRoom, layerId);
        if (layer) system->depth = float(layer->m_depth);
    }
    return int32_t(slot);
}

// Finds the element a place first and creates the system last, so a refused layer uses up no slot.
// Each path either gives the element to the room or frees it.
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent) {
    if (!g_NewGameModel) return -1;
    CLayerParticleSystemElement* element = Layer_NewParticleSystemElement();
    bool placed = false;
    if (layerId == -1) {
        placed = g_pCurrentRoom && Layer_AddElementAtDepth(g_pCurrentRoom, 0, element, true, true) >= 0;
    } else {
        CRoom* target = Layer_GetTargetRoom();
        CLayer* layer = Layer_Find(target, layerId);
        if (!layer) {
            Layer_FreeElement(element);
            return -1;
        }
        if (target == g_pCurrentRoom) {
            if (Layer_AddElement(target, layer, element, true) < 0) {
                Layer_FreeElement(element);
                return -1;
            }
            placed = true;
        } else {
            // The target isn't the current room, so the element stands at depth 0 of the current
            // room for now, while ParticleSystem_Create takes the depth of the layer asked for.
            placed = g_pCurrentRoom && Layer_AddElementAtDepth(g_pCurrentRoom, 0, element, true, true) >= 0;
        }
    }
    // Without a room to stand in, the system waits for the next room's start.
    if (!placed) {
        Layer_FreeElement(element);
        element = nullptr;
    }
    return ParticleSystem_Create(layerId, persistent, element);
}

void ParticleSystem_Reset(int32_t index, bool moveToDepth0) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return;
    // Has to come before the emitters are deleted: they hold plain pointers, and deleting an
    // emitter wouldn't free its particles.
    ParticleSystem_ClearParticles(index);
    for (CParticleEmitter* emitter : system->emitters) {
        // A dying emitter was already taken off the count when it was destroyed.
        if (emitter->created) --g_liveEmitters;
        delete emitter;
    }
    system->emitters.clear();
    ResetFields(*system);
    if (!moveToDepth0) return;
    CLayer* layer = nullptr;
    ElementOf(*system, &layer);
    // Already at depth 0, so the element keeps its place among the others on that layer.
    if (layer && layer->m_depth == 0) return;
    RemoveElement(*system);
    PlaceAtDepth(*system, index, 0);
}

// The reset frees emitters and particles, then the element goes while the system still knows its
// id. The slot is set to null and not erased, so other indices stay valid.
void ParticleSystem_Destroy(int32_t index) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return;
    ParticleSystem_Reset(index, false);
    RemoveElement(*system);
    delete system;
    g_systems[size_t(index)] = nullptr;
}

void ParticleSystem_DestroyAll() {
    // Only at a run's start and end, when the rooms' layers go their own way:
    // the systems leave them alone.
    for (size_t i = 0; i < g_systems.size(); ++i) {
        // With no element id, ParticleSystem_Destroy has nothing to remove from a room.
        if (g_systems[i]) g_systems[i]->element = -1;
        ParticleSystem_Destroy(int32_t(i));
    }
    g_systems.clear();
    g_systems.shrink_to_fit();
    g_depthQueue.clear();
    g_savedLayers.clear();
}

// The depth field changes at once, the place in the room only at the next flush. Setting 5 and
// then 10 queues one move, straight to 10.
void ParticleSystem_SetDepth(int32_t index, float depth) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return;
    system->depth = depth;
    if (std::find(g_depthQueue.begin(), g_depthQueue.end(), index) == g_depthQueue.end())
        g_depthQueue.push_back(index);
}

void ParticleSystem_FlushDepths() {
    std::vector<int32_t> queue;
    // The swap empties the shared queue first, so a depth set during the moves waits for the next
    // flush and can't disturb this loop.
    queue.swap(g_depthQueue);
    for (int32_t index : queue) {
        CParticleSystem* system = ParticleSystem_Get(index);
        // The system may have been destroyed since it was queued.
        if (!system) continue;
        RemoveElement(*system);
        // The conversion drops the fraction towards zero: 99.9 goes to 99, -0.5 to 0.
        PlaceAtDepth(*system, index, int32_t(system->depth));
    }
}

void ParticleSystem_SetLayer(int32_t index, int32_t layerId) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return;
    // Removal can take an emptied dynamic layer away with it, so the layer is looked up only
    // afterwards. A pointer fetched earlier could dangle.
    RemoveElement(*system);
    CRoom* target = Layer_GetTargetRoom();
    CLayer* layer = Layer_Find(target, layerId);
    if (layer && target == g_pCurrentRoom) {
        CLayerParticleSystemElement* element = Layer_NewParticleSystemElement();
        if (Layer_AddElement(target, layer, element, true) >= 0) {
            Bind(*system, index, element);
            system->depth = float(layer->m_depth);
            return;
        }
        Layer_FreeElement(element);
    }
    // Reached when the layer is missing, belongs to a room that isn't current, or refuses the
    // element. The system then goes back to its own depth and isn't left without a place.
    PlaceAtDepth(*system, index, int32_t(system->depth));
}

// Answers -1 for a missing system as well as for an unplaced one. The effects' layer lookup relies
// on this to notice systems that are gone.
int32_t ParticleSystem_GetLayer(int32_t index) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return -1;
    CLayer* layer = nullptr;
    ElementOf(*system, &layer);
    return layer ? layer->m_id : -1;
}

void ParticleSystem_SetMatrix(int32_t index, const float matrix[16]) {
    if (CParticleSystem* system = ParticleSystem_Get(index)) std::copy(matrix, matrix + 16, system->matrix);
}

void ParticleSystem_ClearParticles(int32_t index) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return;
    for (CParticleEmitter* emitter : system->emitters) FreeParticles(*emitter);
}

int32_t ParticleSystem_CountParticles(int32_t index) {
    CParticleSystem* system = ParticleSystem_Get(index);
    if (!system) return 0;
    int32_t count = 0;
    // Adds the live counts. The vectors' sizes would include pooled records.
    for (const CParticleEmitter* emitter : system->emitters) count += emitter->particle_count;
    return count;
}

// Must run while the ending room is still current, because elements and layers are looked up
// there.
void ParticleSystem_RoomEnd() {
    g_savedLayers.assign(g_systems.size(), std::string());
    for (size_t i = 0; i < g_systems.size(); ++i) {
        CParticleSystem* system = g_systems[i];
        if (!system) continue;
        CLayer* layer = nullptr;
        CLayerElement* element = ElementOf(*system, &layer);
        if (system->destroy_at_room_end) {
            // A room's own layer keeps its element, now without a system.
            if (element && layer && !layer->m_dynamic) {
                static_cast<CLayerParticleSystemElement*>(element)->m_systemId = -1;
                system->element = -1;
            }
            // Destroying only empties the slot, so the loop's indices stay right.
            ParticleSystem_Destroy(int32_t(i));
            continue;
        }
        const bool named = layer && !layer->m_dynamic && layer->Name();
        // The name is copied before the element is removed, so it outlasts the layer. Dynamic
        // layers are left out, and their systems return by depth.
        if (named) g_savedLayers[i] = layer->Name();
        RemoveElement(*system);
    }
}

void ParticleSystem_RoomStart() {
    // Systems created since the room ended get an empty name, which sends them to their depth.
    g_savedLayers.resize(g_systems.size());
    CRoom* room = g_pCurrentRoom;
    for (size_t i = 0; i < g_systems.size(); ++i) {
        CParticleSystem* system = g_systems[i];
        // A system placed in this room already is left where it is.
        if (!system || system->element >= 0 || !room) continue;
        if (!g_savedLayers[i].empty()) {
            CLayer* layer = Layer_FindByName(room, g_savedLayers[i].c_str());
            // If the new room has no layer of that name, one is created with the name at the
            // system's depth.
            if (!layer) layer = Layer_Create(room, int32_t(system->depth), g_savedLayers[i].c_str());
            CLayerParticleSystemElement* element = Layer_NewParticleSystemElement();
            if (layer && Layer_AddElement(room, layer, element, true) >= 0)
                Bind(*system, int32_t(i), element);
            else
                Layer_FreeElement(element);
        }
        // Covers systems without a saved name and those whose named layer refused the element.
        if (system->element < 0) PlaceAtDepth(*system, int32_t(i), int32_t(system->depth));
    }
    g_savedLayers.clear();
}

// ---- Emitters --------------------------------------------------------------------------

CParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t emitter) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s || emitter < 0 || size_t(emitter) >= s->emitters.size()) return nullptr;
    return s->emitters[size_t(emitter)];
}

namespace {
// Guards the setters: dying and free slots answer null, so late calls on a destroyed emitter are
// ignored.
CParticleEmitter* Created(int32_t system, int32_t emitter) {
    CParticleEmitter* e = ParticleEmitter_Get(system, emitter);
    return e && e->created ? e : nullptr;
}
}  // namespace

// Reuses the first slot that is neither created nor dying. With slot 0 created, 1 dying and 2 free
// it answers 2. A reused emitter keeps its pooled particle records.
int32_t ParticleEmitter_Create(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return -1;
    size_t slot = 0;
    while (slot < s->emitters.size() && (s->emitters[slot]->created || s->emitters[slot]->dying)) ++slot;
    if (slot == s->emitters.size()) s->emitters.push_back(new CParticleEmitter{});
    CParticleEmitter* emitter = s->emitters[slot];
    emitter->created = true;
    ClearEmitterFields(*emitter);
    ++g_liveEmitters;
    return int32_t(slot);
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
    if (CParticleEmitter* e = Created(system, emitter)) ClearEmitterFields(*e);
}

// Destroys softly: live particles stay and the slot isn't free yet. With created off, a second
// call returns early, so the count drops only once.
void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
    CParticleEmitter* e = Created(system, emitter);
    if (!e) return;
    e->created = false;
    e->dying = true;
    --g_liveEmitters;
}

void ParticleEmitter_DestroyAll(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    for (int32_t i = int32_t(s->emitters.size()) - 1; i >= 0; --i) ParticleEmitter_Destroy(system, i);
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
    return Created(system, emitter) != nullptr;
}

void ParticleEmitter_Enable(int32_t system, int32_t emitter, bool enabled) {
    if (CParticleEmitter* e = Created(system, emitter)) e->enabled = enabled;
}

void ParticleEmitter_Relative(int32_t system, int32_t emitter, bool relative) {
    if (CParticleEmitter* e = Created(system, emitter)) e->relative = relative;
}

// The bounds are stored as given, without sorting or checking.
void ParticleEmitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin, float ymax,
                            int32_t shape, int32_t distribution) {
    CParticleEmitter* e = Created(system, emitter);
    if (!e) return;
    e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax;
    e->shape = shape, e->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return Debug_Printf("part_emitter_stream :: particle system does not exist!\n");
    if (emitter < 0 || size_t(emitter) >= s->emitters.size())
        return Debug_Printf("part_emitter_stream :: specified emitter does not exist\n");
    s->emitters[size_t(emitter)]->type = type;
    s->emitters[size_t(emitter)]->number = float(number);
}

// Steps give whole-number offsets from min, seconds continuous ones.
double ParticleEmitter_RollCounter(double min, double max, int32_t unit) {
    const float spread = float(max - min);
    // The sum is max again, so a range ending at 0 gives 0 whatever its min.
    if (double(spread) + min == 0) return 0;
    if (unit == int32_t(TimeUnit::Steps)) {
        // A spread below one step leaves nothing to draw: 2 to 2.5 gives 2.
        if (int64_t(spread) == 0) return min;
        // The draw stays below the spread, so 10 to 15 gives 10 to 14.
        return min + double(Random_IntBelow(int32_t(std::fabs(spread))));
    }
    return min + Random_Real(spread);
}

void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, float min, float max, int32_t unit) {
    CParticleEmitter* e = Created(system, emitter);
    if (!e) return;
    e->delay_min = min, e->delay_max = max, e->delay_unit = unit;
    // Rolled at once, so the new range counts from this call and not after the old counter has run
    // out.
    e->delay_counter = ParticleEmitter_RollCounter(e->delay_min, e->delay_max, unit);
}

void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, float min, float max, int32_t unit) {
    CParticleEmitter* e = Created(system, emitter);
    if (!e) return;
    e->interval_min = min, e->interval_max = max, e->interval_unit = unit;
    // The interval has its own counter, so setting it leaves a running delay untouched.
    e->interval_counter = ParticleEmitter_RollCounter(e->interval_min, e->interval_max, unit);
}
