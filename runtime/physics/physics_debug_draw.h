// What a script sees of the physics when it asks to: the world drawn by the
// library through our renderer, and a body's shapes and joints.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

class CPhysicsWorld;

// The world's renderer, installed as its debug draw; coordinates divided by its scale.
std::unique_ptr<b2Draw> PhysicsDebugRender_Create(const CPhysicsWorld* world);
// Script bits 1 shapes, 2 joints, 4 centres of mass, 8 bounding boxes, 64
// broad-phase pairs as the library's; others are ignored.
uint32 PhysicsDebug_LibraryFlags(uint32_t flags);
// The body's circles and polygons (edges and chains not) and its revolute,
// prismatic, distance and pulley joints, in the current draw colour;
// coordinates times factor.
void PhysicsDebug_DrawBody(const b2Body* body, float factor);
