#version 330 core
// Text glyphs from signed distance fields: position, colour and the glyph's texels.
in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TextureCoord;
uniform mat4 kx_Matrices[5];
out vec4 v_Colour;
out vec2 v_Tex;
void main() {
    gl_Position = kx_Matrices[4] * vec4(in_Position, 1.0);
    v_Colour = in_Colour;
    v_Tex = in_TextureCoord;
}
