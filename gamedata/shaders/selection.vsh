#version 330 core
// A text box's selection pass: a surface drawn under the box's matrix.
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
