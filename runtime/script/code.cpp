// Code objects and running them.
#include "runtime/script/code.h"

#include "runtime/core/error_report.h"
#include "runtime/core/profiler.h"
#include "runtime/script/code_direct.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script_world.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interp.h"

// Code objects put themselves on a singly linked global list when made and take themselves off
// when destroyed. Code_Execute and Code_ExecuteForScript both end in Run, which picks one way to
// run the code: bytecode first, then the compiled function, then the stored constant.
// Code_DirectEntry makes the same choice ahead of time, so that a caller can go straight to the
// compiled function.
CCode* g_pFirstCode = nullptr;
int g_TotalCodeBlocks = 0;

CCode::CCode(int index, int kind) {
    // The top bit is dropped here but still decides listing below: 0x80000005 gives m_index 5 and
    // the name of entry 5, yet the object stays off the list.
    m_index = index & 0x7fffffff;
    if (const CompiledScriptEntry* entry = Code_GetCompiledEntry(m_index)) {
        m_name = entry->name;
        m_pEntry = entry;
        m_text = Text_Empty();
        m_scriptStyle = Code_IsScriptStyleName(entry->name);
    }
    m_kind = kind + 1;
    // The debug information's line table (copied, so its entries are read
    // aligned) and source text; a code without a text has an empty one.
    const uint8_t* table = nullptr;
    int32_t bytes = 0;
    const char* text = nullptr;
    if (g_VMServices.codeDebugInfo(m_index, &table, &bytes, &text)) {
        m_pVMDebug = VMBuffer::CopyOf(table, bytes, 0, 0);
        m_text = text ? text : Text_Empty();
    }
    if (index >= 0) {
        m_pNext = g_pFirstCode;
        g_pFirstCode = this;
        ++g_TotalCodeBlocks;
    }
}

CCode::~CCode() {
    delete m_pVM;
    delete m_pVMDebug;
    if (m_notListed) return;
    // Walking the address of each link lets the head and a middle object be unlinked the same way.
    // An object made with a negative index is not found, so the count stays right.
    for (CCode** link = &g_pFirstCode; *link; link = &(*link)->m_pNext) {
        if (*link == this) {
            *link = m_pNext;
            --g_TotalCodeBlocks;
            break;
        }
    }
}

namespace {

// Bytecode runs with the arguments given (none for events and plain code).
bool Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc, RValue* args) {
    // Leaves both result and g_ErrorPending untouched.
    if (g_ScriptWorld.oldExec()) return true;
    // Each run starts without an error pending from an earlier one.
    g_ErrorPending = false;
    if (!code) return true;
    ProfilerScope measured(ProfilerKind::Code, code->m_index);
    if (code->m_pVM) {
        VM_ExecCode(code, self, other, result, nullptr, argc, args, nullptr);
        return true;
    }
    // Kinds 1 and 2 were passed to the constructor as 0 and 1. Compiled functions do not receive
    // args; only bytecode does. With no function to call, result keeps what the caller put there.
    if ((code->m_kind == 1 || code->m_kind == 2) && code->m_pEntry && code->m_pEntry->function) {
        Code_CallEntry(code->m_pEntry, self, other, code, result);
    } else if (code->m_kind == 3) {
        *result = code->m_value;
    }
    return true;
}

}  // namespace

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int) {
    return Run(self, other, code, result, 0, nullptr);
}

const CompiledScriptEntry* Code_DirectEntry(const CCode* code) {
    // These tests must match the order in Run, or a direct call would skip bytecode that
    // Code_Execute would have run.
    if (!code || g_ScriptWorld.oldExec() || code->m_pVM || !(code->m_kind == 1 || code->m_kind == 2)) return nullptr;
    return code->m_pEntry && code->m_pEntry->function ? code->m_pEntry : nullptr;
}

void Code_ExecuteDirect(const CompiledScriptEntry* entry, CInstance* self, CInstance* other, CCode* code,
                        RValue* result) {
    Code_RunDirect(entry, self, other, code, result);
}

bool Code_ExecuteChecked(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc) {
    return Code_Execute(self, other, code, result, argc);
}

bool Code_ExecuteForScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int) {
    return Run(self, other, code, result, g_VMArgCount, g_VMArgs);
}
