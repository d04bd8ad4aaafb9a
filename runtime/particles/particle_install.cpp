// Installs the particle engine into the program.
#include "runtime/particles/particle_install.h"

#include "runtime/core/service_census.h"
#include "runtime/lib/debug_builtins.h"
#include "runtime/particles/particle_assets.h"
#include "runtime/particles/particle_draw.h"
#include "runtime/particles/particle_effects.h"
#include "runtime/particles/particle_system.h"
#include "runtime/particles/particle_types.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_services.h"
#include "runtime/world/run_world.h"

// With the default clocks Effect_SpeedFactor answers 1, since it scales only when both rates
// exceed 30.
ParticleServices g_ParticleServices;

namespace {

// The comma expression runs the registration during static initialisation. It must stay below
// g_ParticleServices, which it passes on.
const bool g_particleServicesListed = (ServiceCensus_Add("ParticleServices", g_ParticleServices), true);

}  // namespace

void Particle_Install() {
    RunWorld& w = g_RunWorld;
    w.clearEffectParticles = Effect_Clear;
    w.destroyParticleSystem = ParticleSystem_Destroy;
    w.flushParticleDepths = ParticleSystem_FlushDepths;
    // The element already stands on its layer, so it is handed over for the new system instead of
    // a fresh one being placed.
    g_LayerServices.instantiateParticleSystem = [](CLayerParticleSystemElement* element) {
        return ParticleSystem_Instantiate(element->m_asset, -1, false, element);
    };
    g_LayerServices.drawParticleSystemElement = ParticleSystem_DrawElement;
    g_ResourceCountServices.particleSystems = ParticleSystem_Stats;
    g_ResourceCountServices.particleTypes = ParticleType_Stats;
    g_ResourceCountServices.particleEmitters = ParticleEmitter_LiveCount;
}

void Particle_RoomEnd(CRoom*) {
    ParticleSystem_RoomEnd();
}

void Particle_RoomStart(CRoom*) {
    ParticleSystem_RoomStart();
}

void Particle_Pass() {
    ParticleSystem_UpdateAll();
}

// Effect_Reset comes last because it only forgets indices; the calls before it free what they
// refer to.
void Particle_EarlyInit() {
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    ParticleAsset_FreeAll();
    Effect_Reset();
}

// The shape textures are freed only here, so they stay loaded from one run to the next.
void Particle_Shutdown() {
    Particle_EarlyInit();
    Particle_FreeShapeTextures();
}
