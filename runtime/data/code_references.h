// What the game data says about code, as read from its chunks: the scripts
// (SCPT), the variable and function references of the code (VARI, FUNC) and
// the locals of each code entry. Texts point into the game image. The chunk
// layouts read and write these records; the script runtime binds them.
#pragma once

#include <cstdint>
#include <vector>

// One slot of the script table; a slot without a record has present false.
struct ScriptSource {
    bool present = false;
    const char* name = nullptr;
    uint32_t codeIndex = 0;  // top bit: the script is a constructor
};

// A variable name and the chain of its uses in the code: each occurrence is
// an instruction word followed by its operand; the operand's low 28 bits lead
// to the next occurrence.
struct VariableReference {
    const char* name = nullptr;
    int32_t kind = 0;
    int32_t variableId = 0;
    uint32_t occurrences = 0;
    uint32_t firstOccurrence = 0;  // file offset
};

struct VariableTable {
    bool empty = true;  // a chunk too small to hold one record
    uint32_t globals = 0;
    uint32_t instances = 0;
    uint32_t locals = 0;  // the largest number of locals of any code entry
    std::vector<VariableReference> references;
};

// A function name and the chain of its uses: each occurrence word holds the
// distance to the next.
struct FunctionReference {
    const char* name = nullptr;
    uint32_t occurrences = 0;
    uint32_t firstOccurrence = 0;  // file offset
};

struct CodeLocalsSource {
    const char* name = nullptr;
    std::vector<const char*> locals;
};

struct FunctionTable {
    std::vector<FunctionReference> references;
    std::vector<CodeLocalsSource> locals;
};
