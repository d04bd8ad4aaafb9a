#version 330 core
// A distance field's drop shadow: the softness widens the band the shadow fades over.
in vec4 v_Colour;
in vec2 v_Tex;
uniform sampler2D kx_BaseTexture;
uniform vec2 kx_SDF_Blur_MinMax;
uniform vec4 kx_SDF_Blur_Col;
out vec4 out_Colour;
void main() {
    float d = texture(kx_BaseTexture, v_Tex).a;
    float w = max(fwidth(d) * 0.75, 0.0001);
    float a = smoothstep(kx_SDF_Blur_MinMax.x - w, kx_SDF_Blur_MinMax.y + w, d);
    out_Colour = vec4(kx_SDF_Blur_Col.rgb, kx_SDF_Blur_Col.a * v_Colour.a * a);
}
