#version 330 core
// A layer filter's pass: the captured surface drawn over the whole target.
in vec3 in_Position;
in vec4 in_Colour;
in vec2 in_TextureCoord;
uniform mat4 kx_Matrices[5];
out vec2 v_Tex;
void main() {
    gl_Position = kx_Matrices[4] * vec4(in_Position, 1.0);
    v_Tex = in_TextureCoord;
}
