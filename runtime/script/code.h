// Code objects: one runnable piece of the game (a script body, an object's
// event, room or instance creation code, a global initialiser, game-end code),
// naming an entry of the game's code by index. Every code object with a
// non-negative index is on one global list.
#pragma once

#include <cstdint>

#include "runtime/core/value.h"

struct CompiledScriptEntry;

class CInstance;
class QVObjectBase;
class VMBuffer;
struct CompiledScriptEntry;

// Bits of a code object's flags word: bits 13-15 of its argument word
// shifted down, and bit 31 from the top bit of the code index it was made with.
enum class CodeFlag : int32_t {
    ArgumentsObject = 0x1,    // a call makes an arguments object
    LocalsOutlive = 0x2,      // the Locals struct made for a call is left to the collector
    NoLocals = 0x4,           // calls get no Locals struct
    Constructor = INT32_MIN,  // self's prototype is set on entry
};

class CCode {
public:
    CCode(int index, int kind);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* m_pNext = nullptr;
    int32_t m_kind = 0;  // the constructor's kind + 1
    const char* m_text = nullptr;
    int32_t m_constSlots = 0;
    RValue m_value;  // constant of interpreted constants; starts unset
    // Bytecode of interpreted code; null for compiled code. Owned (deleted
    // with the code object).
    VMBuffer* m_pVM = nullptr;
    VMBuffer* m_pVMDebug = nullptr;
    const char* m_name = nullptr;
    int32_t m_index = 0;  // 31 bits: the argument's top bit is not part of it
    const CompiledScriptEntry* m_pEntry = nullptr;
    bool m_notListed = false;
    bool m_scriptStyle = false;
    int32_t m_argCount = 0;
    int32_t m_localCount = 0;
    int32_t m_flags = 0;  // CodeFlag bits
    bool HasFlag(CodeFlag flag) const { return (m_flags & static_cast<int32_t>(flag)) != 0; }
    // Byte offset in the bytecode where this function begins (nested functions
    // share their enclosing entry's bytes).
    int32_t m_offset = 0;
    QVObjectBase* m_pStaticStruct = nullptr;
    // The "[[Method]]" object of interpreted frames of this code, made on first
    // request (CCode_GetMethodPrototype) and kept as a permanent root.
    QVObjectBase* m_pMethodPrototype = nullptr;
};

extern CCode* g_pFirstCode;
extern int g_TotalCodeBlocks;

// Runs a code object with self and other into result. Compiled scripts are
// called in the script style with no arguments, events in the event style;
// code with bytecode runs in the interpreter. Always true.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
// As Code_Execute, with the interpreter's current argument array
// (g_VMArgs, g_VMArgCount) as the arguments of bytecode.
bool Code_ExecuteForScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
// Code whose run is one call of its compiled function (no bytecode, not a
// constant, compiled code enabled): a walk that runs it for instance after
// instance asks once and runs it with Code_ExecuteDirect, which does what
// Code_Execute does for it without asking the code again each time. Null for
// code that runs any other way.
const CompiledScriptEntry* Code_DirectEntry(const CCode* code);
// Code_Execute of code whose direct entry is the one given, with no arguments.
void Code_ExecuteDirect(const CompiledScriptEntry* entry, CInstance* self, CInstance* other, CCode* code,
                        RValue* result);
