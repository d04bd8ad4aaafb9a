// The eight lights, the ambient colour and the lighting switch of 3-D
// drawing. Each definition is kept twice: as the vectors user shaders get in
// their built-in uniforms (here), and in the built-in lit shader's lighting
// block (StateManager), which the same setters fill.
#pragma once

#include <cstdint>

struct ShaderLightState {
    float enabled[8];
    int32_t type[8];  // 0 directional, 1 point
    float direction[8][4];
    float posRange[8][4];
    float colour[8][4];
    bool lighting;
    uint32_t ambient;  // red in bits 0-7 .. the fourth byte in 24-31
};

const ShaderLightState& Light_ShaderState();
void Light_Reset();
// Index 0..7; false (nothing changed) outside.
bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
bool Light_Enable(int32_t index, bool on);
void Light_DefineAmbient(uint32_t colour);
void Light_SetLighting(bool on);

// The light builtins (registered with the other graphics builtins).
void InitLightFunctions();
