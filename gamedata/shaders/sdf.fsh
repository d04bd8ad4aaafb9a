#version 330 core
// A distance field's edge (0.5) drawn sharp at any scale: the smoothing band
// is one screen pixel wide whatever the glyph's size on screen.
in vec4 v_Colour;
in vec2 v_Tex;
uniform sampler2D kx_BaseTexture;
out vec4 out_Colour;
void main() {
    float d = texture(kx_BaseTexture, v_Tex).a;
    float w = max(fwidth(d) * 0.75, 0.0001);
    out_Colour = vec4(v_Colour.rgb, v_Colour.a * smoothstep(0.5 - w, 0.5 + w, d));
}
