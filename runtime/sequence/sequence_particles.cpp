#include "runtime/sequence/sequence_particles.h"

#include "runtime/particles/particle_assets.h"
#include "runtime/particles/particle_draw.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"
#include "runtime/sequence/sequence_instances.h"
#include "runtime/sequence/sequence_model.h"

namespace {

// The first channel key of the keyframe at the head, or null.
CTrackKeyBase* KeyAt(CSequenceBaseTrack* track, float head, float length) {
    CKeyFrameStore* store = track->KeyframeStore();
    const int32_t k = store ? store->FindKeyAt(head, length) : -1;
    const Keyframe* keyframe = k >= 0 ? store->GetKeyframe(k) : nullptr;
    return keyframe ? keyframe->FirstKey() : nullptr;
}

// A wrap starts the sequence again: each burst emitter waits out a fresh
// delay, and one that need not wait bursts at once as when it was made.
void Rewind(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    for (size_t i = 0; i < s->emitters.size(); ++i) {
        CParticleEmitter* e = s->emitters[i];
        if (!e->created) continue;
        e->delay_counter = ParticleEmitter_RollCounter(e->delay_min, e->delay_max, e->delay_unit);
        if (e->enabled && ParticleType_Exists(e->type) && e->mode == 1 && e->delay_counter <= 0)
            ParticleEmitter_Burst(system, int32_t(i), e->type, e->number);
    }
}

// The track's system, or -1 when it is gone: a script may have destroyed it
// through the builtins, and its slot may since hold another owner's system,
// which the sequence must neither step, draw nor destroy.
int32_t OwnSystem(const SequenceTrackParticles& entry) {
    const CParticleSystem* system = ParticleSystem_Get(entry.system);
    return system && system->serial == entry.serial ? entry.system : -1;
}

}  // namespace

void Sequence_EvaluateParticleTrack(CSequenceBaseTrack* track, const Matrix& world, float head, float length) {
    CSequenceInstance* instance = SequenceEval_Instance();
    if (!instance || !KeyAt(track, head, length)) return;
    auto it = instance->m_trackParticles.find(track->m_id);
    if (it == instance->m_trackParticles.end()) return;
    const int32_t system = OwnSystem(it->second);
    if (system < 0) return;
    ParticleSystem_SetMatrix(system, world.m);
    if (instance->m_wrapped) Rewind(system);
    ParticleSystem_Update(system);
}

void Sequence_DrawParticleTrack(CSequenceInstance& instance, CSequenceBaseTrack* track, float head, float length,
                                int32_t colour, float alpha) {
    CTrackKeyBase* key = KeyAt(track, head, length);
    SequenceTrackParticles& entry = instance.m_trackParticles[track->m_id];
    if (entry.key != key) {
        ParticleSystem_Destroy(OwnSystem(entry));
        entry.system = -1;
    }
    if (entry.system < 0 && entry.key != key && key && key->m_index >= 0) {
        entry.system = ParticleSystem_Instantiate(key->m_index, -1, true, nullptr);
        if (CParticleSystem* system = ParticleSystem_Get(entry.system)) {
            entry.serial = system->serial;
            // Only the sequence steps and draws it.
            system->automatic_update = false;
            system->automatic_draw = false;
        }
    }
    entry.key = key;
    if (OwnSystem(entry) >= 0) ParticleSystem_Draw(entry.system, colour, alpha);
}

void SequenceInstance_FreeParticleSystems(CSequenceInstance& instance) {
    for (auto& [track, entry] : instance.m_trackParticles) ParticleSystem_Destroy(OwnSystem(entry));
    instance.m_trackParticles.clear();
}
