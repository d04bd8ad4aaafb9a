// Signed-distance text: the three shaders that draw distance-field glyphs
// (plain, with effects, drop-shadow blur), found in the game data by name
// after the chunk walk, and their selection around each pass of a text draw.
// Without the shaders (or with a script's shader bound) SDF text draws with
// whatever shader is current.
#pragma once

class CFontKX;

void Font_Init_SDF_Shaders();
bool Font_NeedsShadowPass(const CFontKX& font);
void Font_BeginSDF(CFontKX& font, bool shadowPass);
void Font_EndSDF();
// d(x) of the effect thresholds: the distance value of an edge x pixels
// outside the glyph's outline, for a field of the given spread.
float Font_SDFDistance(float x, float spread);
