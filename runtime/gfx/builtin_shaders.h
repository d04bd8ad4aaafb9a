// GLSL sources of the built-in programs: untextured, textured, lit-off and lit.
#pragma once

struct BuiltInShaderSource {
    const char* vertex;
    const char* pixel;
};
// 0 untextured, 1 textured, 2 lit-off, 3 lit.
const BuiltInShaderSource& BuiltInShader_Source(int index);
