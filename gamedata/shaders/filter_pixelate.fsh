#version 330 core
// Every cell of g_CellSize target pixels shows the colour at its centre.
in vec2 v_Tex;
uniform sampler2D kx_BaseTexture;
uniform vec2 kx_pSurfaceTexelSize;
uniform float g_CellSize;
out vec4 out_Colour;
void main() {
    vec2 cell = max(g_CellSize, 1.0) * kx_pSurfaceTexelSize;
    vec2 centre = (floor(v_Tex / cell) + 0.5) * cell;
    out_Colour = texture(kx_BaseTexture, centre);
}
