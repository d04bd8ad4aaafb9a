// Code buffers: decoding, the registry of decoded forms, old-numbering
// translation and the breakpoint table.
#include "runtime/script/vm_buffer.h"

#include <cstring>
#include <new>

#include "runtime/core/hash_map.h"
#include "runtime/core/memory_manager.h"
#include "runtime/script/builtin_registry.h"

const int32_t g_VMOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t g_VMItemSize[16] = {8, 4, 4, 8, 4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

constexpr char kBufferFile[] = "Files/Code/VMBuffer";

// The low 32 bits of the address plus one; the map clears bit 31.
uint32_t HashCodeAddress(const void* key) {
    return (uint32_t)(uintptr_t)key + 1u;
}
using VMBufferRegistry = CHashMap<const void*, VMBuffer*, HashCodeAddress, CHashMap_KeyEqualsFunc>;

VMBufferRegistry* g_registry = nullptr;

VMBufferRegistry* Registry() {
    if (!g_registry) {
        void* memory = MemoryManager::Alloc(sizeof(VMBufferRegistry), kBufferFile, __LINE__, false);
        g_registry = new (memory) VMBufferRegistry(64);
    }
    return g_registry;
}

uint32_t ReadWord(const uint8_t* p) {
    uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

}  // namespace

VMBuffer::VMBuffer(const uint8_t* code, int32_t size, int32_t localsCount, int32_t argWord)
    : m_size(size), m_localsCount(localsCount), m_argWord(argWord), m_code(const_cast<uint8_t*>(code)) {}

VMBuffer* VMBuffer::CopyOf(const uint8_t* code, int32_t size, int32_t localsCount, int32_t argWord) {
    uint8_t* copy =
        static_cast<uint8_t*>(MemoryManager::Alloc(size > 0 ? (size_t)size : 4, kBufferFile, __LINE__, true));
    if (size > 0) std::memcpy(copy, code, (size_t)size);
    VMBuffer* buffer = new VMBuffer(copy, size, localsCount, argWord);
    buffer->m_ownsCode = true;
    return buffer;
}

VMBuffer::~VMBuffer() {
    // No entry may outlive the bytes it patches.
    if (m_code) Debug_DropBreakpointsIn(m_code, m_code + m_size);
    ReleaseDecoded();
    if (m_ownsCode) MemoryManager::Free(m_code);
}

VMHandler VM_DecodeHandler(uint32_t word, const uint8_t* operand) {
    int handler = VM_Handler(word);
    bool hasOperand = (word & VM_WORD_OPERAND) != 0;
    switch (handler) {
        case VM_OP_POP:
            if (VM_Type1(word) == VM_TYPE_VARIABLE && VM_Type2(word) == VM_TYPE_VARIABLE &&
                VM_Immediate(word) == -7 && hasOperand)
                return VM_PopLocalShortcut;
            break;
        case VM_OP_CONV:
            if (VM_Mode(word) == 0 && ((word >> 16) & 0xff) == 0x52) return VM_ConvInt32ToValue;
            break;
        case VM_OP_CALL:
            if (VM_Type1(word) == VM_TYPE_INT32 && hasOperand) {
                int32_t id;
                std::memcpy(&id, operand, 4);
                if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE) return VM_CallBuiltinShortcut;
                if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE && id != 499999)
                    return VM_CallScriptShortcut;
            }
            break;
        default:
            break;
    }
    return g_VMHandlers[handler];
}

void VMBuffer::Prepare() {
    if (m_handlers) return;
    VMBufferRegistry* registry = Registry();
    if (auto* entry = registry->Find(m_code)) {
        VMBuffer* owner = entry->value;
        m_handlers = owner->m_handlers;
        m_offsetMap = owner->m_offsetMap;
        m_instructionCount = owner->m_instructionCount;
        return;
    }
    registry->Insert(m_code, this);

    // A last instruction whose operand runs past the end is counted but never
    // decoded beyond the bytes there are.
    int32_t count = 0;
    for (int32_t p = 0; p < m_size && p + 4 <= m_size; p += VM_InstructionLength(ReadWord(m_code + p)))
        ++count;
    m_instructionCount = count;
    m_handlers = static_cast<VMHandler*>(
        MemoryManager::Alloc(sizeof(VMHandler) * (size_t)(count + 1), kBufferFile, __LINE__, true));
    size_t mapBytes = sizeof(int32_t) * (size_t)(m_size / 4 + 1);
    m_offsetMap = static_cast<int32_t*>(MemoryManager::Alloc(mapBytes, kBufferFile, __LINE__, false));
    std::memset(m_offsetMap, 0xff, mapBytes);

    int32_t n = 0;
    static const uint8_t kZeroOperand[8] = {};
    for (int32_t p = 0; p < m_size && p + 4 <= m_size; ++n) {
        uint32_t word = ReadWord(m_code + p);
        int32_t length = VM_InstructionLength(word);
        m_offsetMap[p / 4] = n;
        const uint8_t* operand = p + length <= m_size ? m_code + p + 4 : kZeroOperand;
        m_handlers[n] = VM_DecodeHandler(word, operand);
        p += length;
    }
}

void VMBuffer::ReleaseDecoded() {
    if (!m_handlers) return;
    if (g_registry) {
        auto* entry = g_registry->Find(m_code);
        if (entry && entry->value == this) {
            g_registry->Remove(m_code);
            MemoryManager::Free(m_handlers);
            MemoryManager::Free(m_offsetMap);
        }
    }
    m_handlers = nullptr;
    m_offsetMap = nullptr;
}

VMBuffer* VMBuffer_RegistryFind(const uint8_t* code) {
    if (!g_registry) return nullptr;
    auto* entry = g_registry->Find(code);
    return entry ? entry->value : nullptr;
}

int VMBuffer_RegistryCount() {
    return g_registry ? g_registry->m_used : 0;
}

uint32_t VM_TranslateOldWord(uint32_t word) {
    uint32_t old = (word >> 24) & 31;
    uint32_t now;
    uint32_t kindBits = word & 0xff00;
    if (old == 0)
        now = 0;
    else if (old <= 16)
        now = old + 4;
    else if (old <= 22) {
        now = VM_OP_SET;
        kindBits = (old - 16) << 8;
    } else if (old <= 30)
        now = old - 1;
    else
        now = 31;
    return (word & 0xE0000000u) | (now << 24) | (word & 0x00ff00ffu) | kindBits;
}

void VM_TranslateOldCode(uint8_t* code, int32_t size) {
    for (int32_t p = 0; p + 4 <= size;) {
        uint32_t word = ReadWord(code + p);
        uint32_t translated = VM_TranslateOldWord(word);
        std::memcpy(code + p, &translated, 4);
        p += VM_InstructionLength(translated);
    }
}

// ---- Breakpoints ----

uint8_t* const VM_BREAKPOINT_FREE = reinterpret_cast<uint8_t*>(uintptr_t{0xFFFFFFFFu});
VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT] = {};
bool g_BreakpointsSuspended = false;

namespace {
// Entries start zeroed; the start-up reset marks them free.
bool g_breakpointsReset = false;
// Set while the break words stand in the code. Then an entry never goes
// without its saved word written back first: a break word whose entry is
// gone could never be taken out again.
bool g_breakpointsArmed = false;
void EnsureReset() {
    if (!g_breakpointsReset) Debug_FreeAllBreakpoints();
}
}  // namespace

VMBreakpoint* Debug_FindBreakpoint(const uint8_t* address) {
    EnsureReset();
    for (VMBreakpoint& entry : g_VMBreakpoints)
        if (entry.address == address) return &entry;
    return nullptr;
}

void Debug_AddBreakpoint(uint8_t* address, int32_t conditionLength, const uint8_t* condition) {
    if (Debug_FindBreakpoint(address)) return;
    for (VMBreakpoint& entry : g_VMBreakpoints) {
        if (entry.address != VM_BREAKPOINT_FREE) continue;
        entry.address = address;
        entry.savedWord = ReadWord(address);
        entry.conditionLength = conditionLength;
        entry.condition = condition;
        return;
    }
}

void Debug_ClearBreakpoint(uint8_t* address) {
    VMBreakpoint* entry = Debug_FindBreakpoint(address);
    if (!entry) return;
    if (g_breakpointsArmed) std::memcpy(entry->address, &entry->savedWord, 4);
    entry->address = VM_BREAKPOINT_FREE;
    entry->savedWord = 0;
}

void (*g_VMBreakpointDropped)(const uint8_t* condition) = nullptr;

void Debug_DropBreakpointsIn(const uint8_t* begin, const uint8_t* end) {
    if (!g_breakpointsReset) return;
    for (VMBreakpoint& entry : g_VMBreakpoints) {
        if (entry.address == VM_BREAKPOINT_FREE || entry.address < begin || entry.address >= end) continue;
        if (g_breakpointsArmed) std::memcpy(entry.address, &entry.savedWord, 4);
        if (g_VMBreakpointDropped && entry.condition) g_VMBreakpointDropped(entry.condition);
        entry = VMBreakpoint{0, VM_BREAKPOINT_FREE, 0, nullptr};
    }
}

void Debug_FreeAllBreakpoints() {
    if (g_breakpointsReset && g_breakpointsArmed) Debug_DisarmBreakpoints();
    g_breakpointsReset = true;
    for (VMBreakpoint& entry : g_VMBreakpoints) entry = VMBreakpoint{0, VM_BREAKPOINT_FREE, 0, nullptr};
}

void Debug_ArmBreakpoints() {
    EnsureReset();
    if (g_BreakpointsSuspended) return;
    for (VMBreakpoint& entry : g_VMBreakpoints) {
        if (entry.address == VM_BREAKPOINT_FREE) continue;
        std::memcpy(entry.address, &VM_BREAK_WORD, 4);
    }
    g_breakpointsArmed = true;
}

void Debug_DisarmBreakpoints() {
    EnsureReset();
    for (VMBreakpoint& entry : g_VMBreakpoints) {
        if (entry.address == VM_BREAKPOINT_FREE) continue;
        std::memcpy(entry.address, &entry.savedWord, 4);
    }
    g_breakpointsArmed = false;
}
