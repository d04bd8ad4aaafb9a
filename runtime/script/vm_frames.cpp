// What the interpreter shows of its frames to other layers: try blocks and
// unwinding, the frame's self and static struct, and the call-stack builtin.
#include <cstdio>
#include <new>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/code.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script_world.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_items.h"

namespace {

VMFrame* AsFrame(void* frame) {
    return static_cast<VMFrame*>(frame);
}

void* Current() {
    return g_VMCurrentFrame;
}
void* Older(void* frame) {
    return AsFrame(frame)->older;
}
TryRecord** TryHead(void* frame) {
    return &AsFrame(frame)->Header()->tryRecord;
}
bool PopNested(void* frame) {
    VMFrame* f = AsFrame(frame);
    if (f->callDepth <= 0) return false;
    VM_PopFrame(nullptr, f);
    return true;
}
CInstance** Self(void* frame) {
    return &AsFrame(frame)->self;
}
CInstance** Other(void* frame) {
    return &AsFrame(frame)->other;
}
int32_t StackPosition(void* frame) {
    VMFrame* f = AsFrame(frame);
    return f->FromEnd(f->sp ? f->sp : f->stackStart);
}
int32_t ArgCount(void* frame) {
    return AsFrame(frame)->argCount;
}
int32_t ArgsPosition(void* frame) {
    return AsFrame(frame)->FromEnd(AsFrame(frame)->args);
}
void ResumeAt(void* frame, int32_t position) {
    VMFrame* f = AsFrame(frame);
    f->pc = position;
    f->nextHandler =
        position >= 0 && position < f->codeSize && (position & 3) == 0 ? f->offsetMap[position / 4] : -1;
}

VMFrame* g_savedFrame = nullptr;
void SaveState() {
    g_savedFrame = g_VMCurrentFrame;
}
void RestoreState() {
    g_VMCurrentFrame = g_savedFrame;
}

const JSInterpreterFrames kFrames = {Current,      Older,    TryHead,       PopNested,
                                     Self,         Other,    StackPosition, ArgCount,
                                     ArgsPosition, ResumeAt, SaveState,     RestoreState};

CInstance* FrameSelf() {
    return g_VMCurrentFrame ? g_VMCurrentFrame->self : nullptr;
}
QVObjectBase* FrameStaticStruct() {
    return g_VMCurrentFrame && g_VMCurrentFrame->code ? g_VMCurrentFrame->code->m_pStaticStruct : nullptr;
}

}  // namespace

BUILTIN_ROUTINE(F_DebugGetCallstack) {
    int depth = 100;
    if (argc > 0) {
        depth = RValue_ToInt32(&args[0]);
        if (depth < 0) depth = 0;
    }
    int length = 0;
    for (StackTraceFrame* f = g_StackTraceTop; f; f = f->m_previous) ++length;
    int count = (length < depth ? length : depth) + 1;
    RValueArray* array = Array_New();
    Array_Grow(array, count);
    int i = 0;
    for (StackTraceFrame* f = g_StackTraceTop; f && i < count - 1; f = f->m_previous, ++i) {
        char line[1024];
        const char* name = f->m_name ? f->m_name : "";
        if (f->m_line < 0)
            std::snprintf(line, sizeof line, "%s", name);
        else
            std::snprintf(line, sizeof line, "%s:%d", name, f->m_line + 1);
        RValue_SetString(&array->m_elements[i], line);
    }
    result.ReleaseIfHeap();
    result.pArray = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
}

void VM_Init() {
    JS_SetInterpreterFrames(&kFrames);
    g_ScriptWorld.frameSelf = FrameSelf;
    g_ScriptWorld.frameStaticStruct = FrameStaticStruct;
    Debug_FreeAllBreakpoints();
    g_VMBranchCount = 0;
}

void VM_InstallFrames() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    JS_SetInterpreterFrames(&kFrames);
    g_ScriptWorld.frameSelf = FrameSelf;
    g_ScriptWorld.frameStaticStruct = FrameStaticStruct;
}
