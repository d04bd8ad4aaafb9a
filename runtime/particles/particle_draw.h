// Drawing particle systems into the vertex batch, and the fourteen shape
// textures. A system is drawn by the layer walk when it reaches the system's
// element, by a sequence's particle track, or on demand (part_system_drawit).
#pragma once

#include <cstdint>

struct CLayer;
struct CLayerParticleSystemElement;

// Every enabled emitter's particles (created, dying and destroyed alike), in
// the system's colour and alpha multiplied by these.
void ParticleSystem_Draw(int32_t index, int32_t colour, float alpha);
// The layer walk's drawing of a particle-system element: the world matrix
// places the system by the element's position, scales and angle (added to
// the system's own angle), pivoting about the system's position.
void ParticleSystem_DrawElement(CLayer* layer, CLayerParticleSystemElement* element);

// The shape textures from the built-in images 1-14; made once the device
// stands and freed before it goes.
void Particle_CreateShapeTextures();
void Particle_FreeShapeTextures();
// Embedded images whose name contains a shape's name draw in its place.
void Particle_BindShapeImages();
