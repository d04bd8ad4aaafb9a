// GLSL sources of the built-in programs: untextured, textured, lit-off and
// lit, and the untextured and textured ones without fog or alpha test.
#pragma once

struct BuiltInShaderSource {
    const char* vertex;
    const char* pixel;
    bool textured;  // its alpha is the texel's times the vertex colour's
};
// 0 untextured, 1 textured, 2 lit-off, 3 lit, 4 plain untextured, 5 plain textured.
constexpr int BUILTIN_SHADER_COUNT = 6;
const BuiltInShaderSource& BuiltInShader_Source(int index);
