#version 330 core
// Multiplies the captured colour by the tint. A single-layer capture holds
// premultiplied colour, which a per-channel multiply keeps premultiplied.
in vec2 v_Tex;
uniform sampler2D kx_BaseTexture;
uniform vec4 g_TintCol;
out vec4 out_Colour;
void main() {
    vec4 c = texture(kx_BaseTexture, v_Tex);
    out_Colour = vec4(c.rgb * g_TintCol.rgb, c.a);
}
