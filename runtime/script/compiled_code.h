// The program's compiled code as the runtime sees it: a table of native
// functions (scripts, object events, room creation code) and the name-id
// records through which that code reaches variables, builtins and scripts.
// The application supplies the table (one ordered list of entries); the loader
// fills every record's id by name once the game data has been read.
//
// Invariants:
//  - An entry's position in the table is its code index: the game data's code
//    indices (scripts, global initialisers, events, room code) are positions here.
//  - The variable list holds the game's variables first (globalSlotCount of
//    them), then names of builtin variables that the code uses.
//  - Both lists end with a null pointer.
#pragma once

#include <cstdint>

class CInstance;
class CCode;
struct RValue;
struct StackTraceFrame;

// A script body or a global binder: (self, other, result, argument count,
// pointers to the arguments) -> the result.
using PFUNC_COMPILED_SCRIPT = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc,
                                          RValue** args);
// An object event or room creation code: (self, other, the running code, result).
using PFUNC_COMPILED_EVENT = void (*)(CInstance* self, CInstance* other, CCode* code, RValue* result);

// A name that compiled code refers to, with the id the loader binds to it.
struct NameIdRecord {
    const char* name;
    int32_t id;
};

struct CompiledScriptEntry {
    const char* name;
    // Events are stored converted to the script type; the caller converts back
    // by the entry's name (CCode's script-style flag).
    PFUNC_COMPILED_SCRIPT function;
    NameIdRecord* record;  // null for entries no code refers to
};

struct CompiledCodeInfo {
    const uint8_t* gameImage;  // an image built into the program; always null here
    uint32_t gameImageSize;
    int32_t globalSlotCount;
    int32_t instanceSlotCount;
    int32_t entryCount;
    NameIdRecord** variables;  // null-terminated
    NameIdRecord** functions;  // null-terminated
    const CompiledScriptEntry* entries;
    StackTraceFrame** stackTraceTop;
};

// The descriptor of the running game, from Code_CreateCompiledCodeInfo to
// Code_FreeCompiledCodeInfo; null outside.
extern CompiledCodeInfo* g_pCompiledCode;

// The application hands its compiled code to the runtime once, before start-up.
// The runtime keeps the pointer; the tables must outlive every run.
void Code_SetCompiledCode(const CompiledCodeInfo* program);
// Creates the descriptor of this run from what the application handed over
// (an empty one when it handed nothing) and puts every record into its
// unbound state: entry i's record gets 100000 + i, variables -1, functions 0.
CompiledCodeInfo* Code_CreateCompiledCodeInfo();
void Code_FreeCompiledCodeInfo();

// True when the name makes code a script-style call ("kxl_Script" or
// "kxl_GlobalScript" at its start), false for events and room code.
constexpr bool Code_IsScriptStyleName(const char* name) {
    const char* a = "kxl_Script";
    const char* s = name;
    while (*a && *s == *a) ++a, ++s;
    if (!*a) return true;
    const char* b = "kxl_GlobalScript";
    s = name;
    while (*b && *s == *b) ++b, ++s;
    return !*b;
}

// Events travel in the table's script-typed slot and are converted back
// before the call; the detour through a plain function type keeps both
// conversions exact.
inline PFUNC_COMPILED_SCRIPT Code_EventAsEntry(PFUNC_COMPILED_EVENT event) {
    return reinterpret_cast<PFUNC_COMPILED_SCRIPT>(reinterpret_cast<void (*)()>(event));
}
inline PFUNC_COMPILED_EVENT Code_EntryAsEvent(PFUNC_COMPILED_SCRIPT entry) {
    return reinterpret_cast<PFUNC_COMPILED_EVENT>(reinterpret_cast<void (*)()>(entry));
}

int Code_CompiledEntryCount();
// The entry at a code index, null outside the table.
const CompiledScriptEntry* Code_GetCompiledEntry(int index);
