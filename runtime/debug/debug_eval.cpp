// Reading, binding and running the tool's compiled expressions.
#include "runtime/debug/debug_eval.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_verify.h"
#include "runtime/world/game_object.h"

namespace {

// The text of a name block: up to its first zero.
std::string NameOf(const std::vector<uint8_t>& block) {
    return std::string(block.begin(), std::find(block.begin(), block.end(), uint8_t(0)));
}

// The 32-bit word at offset of the code, when it lies wholly inside.
uint8_t* WordAt(std::vector<uint8_t>& code, int64_t offset) {
    if (offset < 0 || offset + 4 > int64_t(code.size())) return nullptr;
    return code.data() + offset;
}

void Write32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}

uint32_t Read32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// Self and other of an evaluation that no interpreter frame holds: a
// stand-alone instance of the internal object, made at the first such
// evaluation and kept (a root of the collector) until the run ends. Code
// reads its instance's variables through self without asking first; with
// no instance it would read them through nothing.
CInstance* g_evaluationSelf = nullptr;

CInstance* EvaluationSelf() {
    if (!g_evaluationSelf) {
        g_evaluationSelf = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        GCRoots_AddPermanent(g_evaluationSelf);
    }
    return g_evaluationSelf;
}

}  // namespace

void Debug_ForgetEvaluationSelf() {
    if (g_evaluationSelf) GCRoots_RemovePermanent(g_evaluationSelf);
    g_evaluationSelf = nullptr;
}

CompiledExpression Debug_ReadExpression(WireReader& in) {
    CompiledExpression e;
    bool inside = true;
    in.Block();  // the expression's name: not used
    e.code = in.Bytes(in.U32());
    // Variables: the word after each offset takes the variable's id in its low 27 bits.
    const uint32_t groups = in.U32();
    for (uint32_t g = 0; g < groups && in.Ok(); ++g) {
        const std::string name = NameOf(in.Block());
        const uint32_t uses = in.U32();
        for (uint32_t u = 0; u < uses && in.Ok(); ++u) {
            const int32_t kind = in.S32();
            const uint32_t offset = in.U32();
            uint8_t* word = WordAt(e.code, int64_t(offset) + 4);
            if (!in.Ok()) break;
            if (!word) {
                inside = false;
                continue;
            }
            const uint32_t id = uint32_t(Code_Variable_FindByKind(name.c_str(), kind));
            Write32(word, (Read32(word) & 0xF8000000u) | (id & 0x07FFFFFFu));
        }
    }
    // Functions: the word after each offset takes the function's id.
    const uint32_t functions = in.U32();
    for (uint32_t f = 0; f < functions && in.Ok(); ++f) {
        const std::string name = NameOf(in.Block());
        int32_t id = -1;
        if (!Code_Function_Find(name.c_str(), &id)) id = -1;
        const uint32_t uses = in.U32();
        for (uint32_t u = 0; u < uses && in.Ok(); ++u) {
            uint8_t* word = WordAt(e.code, int64_t(in.U32()) + 4);
            if (!in.Ok()) break;
            if (word) Write32(word, uint32_t(id));
            else inside = false;
        }
    }
    const uint32_t strings = in.U32();
    for (uint32_t s = 0; s < strings && in.Ok(); ++s) e.strings.push_back(NameOf(in.Block()));
    // Code-string pushes: the word before each offset.
    const uint32_t pushes = in.U32();
    for (uint32_t c = 0; c < pushes && in.Ok(); ++c) {
        uint8_t* word = WordAt(e.code, int64_t(in.U32()) - 4);
        if (!in.Ok()) break;
        if (word) Write32(word, 0xC0070000u);
        else inside = false;
    }
    // The peer's code runs only when every instruction of it keeps what the
    // interpreter assumes of its code (see vm_verify.h).
    e.ok = in.Ok() && inside && !e.code.empty() && VM_VerifyCode(e.code.data(), int32_t(e.code.size()));
    return e;
}

bool Debug_EvaluateCode(const CompiledExpression& expression, RValue* result) {
    *result = RValue();
    if (!expression.ok) return false;
    // A runtime error only marks the evaluation failed: no dialog, no pause.
    ErrorSuppressScope suppressed;
    std::vector<const char*> strings;
    for (const std::string& s : expression.strings) strings.push_back(s.c_str());
    const char* const* savedStrings = g_VMCodeStrings;
    const int32_t savedStringCount = g_VMCodeStringCount;
    const bool savedEvaluating = g_VMEvaluating;
    const int savedStep = g_VMDebugLink.stepMode;
    VMFrame* const current = g_VMCurrentFrame;
    g_VMCodeStrings = strings.data();
    g_VMCodeStringCount = int32_t(strings.size());
    g_VMEvaluating = true;
    g_VMEvaluationFailed = false;
    g_VMDebugLink.stepMode = -1;
    bool failed = false;
    {
        CCode code(-1, 0);
        code.m_name = "watch";
        code.m_pVM = VMBuffer::CopyOf(expression.code.data(), int32_t(expression.code.size()), 0, 0);
        CInstance* self = current && current->self ? current->self : EvaluationSelf();
        CInstance* other = current && current->other ? current->other : EvaluationSelf();
        try {
            VM_ExecCode(&code, self, other, result, current ? current->locals : nullptr, 0, nullptr, nullptr);
        } catch (...) {
            failed = true;
        }
    }
    failed = failed || g_VMEvaluationFailed || suppressed.Pending();
    g_VMCurrentFrame = current;
    g_VMDebugLink.stepMode = savedStep;
    g_VMEvaluating = savedEvaluating;
    g_VMEvaluationFailed = false;
    g_VMCodeStrings = savedStrings;
    g_VMCodeStringCount = savedStringCount;
    if (failed) *result = RValue();
    return !failed;
}

bool Debug_EvaluateCondition(const uint8_t* bytes, int32_t length, double* value) {
    WireReader in(bytes, length > 0 ? size_t(length) : 0);
    const CompiledExpression expression = Debug_ReadExpression(in);
    RValue result;
    if (!Debug_EvaluateCode(expression, &result)) return false;
    *value = RValue_ToReal(&result);
    return true;
}
