#version 330 core
// Distance-field text with its effects: a glow band, an outline and the core,
// each a threshold of the distance value (higher is further inside).
in vec4 v_Colour;
in vec2 v_Tex;
uniform sampler2D kx_BaseTexture;
uniform float kx_SDF_DrawGlow;
uniform vec2 kx_SDF_Glow_MinMax;
uniform vec4 kx_SDF_Glow_Col;
uniform float kx_SDF_DrawOutline;
uniform float kx_SDF_Outline_Thresh;
uniform vec4 kx_SDF_Outline_Col;
uniform float kx_SDF_Core_Thresh;
uniform vec4 kx_SDF_Core_Col;
out vec4 out_Colour;
void main() {
    float d = texture(kx_BaseTexture, v_Tex).a;
    float w = max(fwidth(d) * 0.75, 0.0001);
    vec4 colour = vec4(0.0);
    if (kx_SDF_DrawGlow > 0.5)
        colour = vec4(kx_SDF_Glow_Col.rgb, kx_SDF_Glow_Col.a * smoothstep(kx_SDF_Glow_MinMax.x, kx_SDF_Glow_MinMax.y, d));
    if (kx_SDF_DrawOutline > 0.5)
        colour = mix(colour, kx_SDF_Outline_Col, smoothstep(kx_SDF_Outline_Thresh - w, kx_SDF_Outline_Thresh + w, d));
    vec4 core = vec4(kx_SDF_Core_Col.rgb * v_Colour.rgb, kx_SDF_Core_Col.a);
    colour = mix(colour, core, smoothstep(kx_SDF_Core_Thresh - w, kx_SDF_Core_Thresh + w, d));
    out_Colour = vec4(colour.rgb, colour.a * v_Colour.a);
}
