// Bytecode of interpreted code: the instruction word, its types and operand
// sizes, the VMBuffer that holds one code object's bytes with their decoded
// handlers, the registry that shares decoded forms between buffers over the
// same bytes, and the breakpoint table the debugger link patches into code.
//
// Instruction word (little-endian 32 bits, an operand follows when bit 30 is set):
//   24-28 handler number (the whole byte 0xFF is the break instruction)
//   20-23 second type, 16-19 first type, 8-11 mode, 15 flag,
//   0-15 signed immediate, 0-22 signed branch offset in words.
//
// Invariants:
//  - Decoded arrays belong to the buffer registered as the owner of their code
//    bytes; other buffers over the same bytes borrow them and never free them.
//  - The offset map has one entry per code word plus one: the instruction
//    number of the instruction starting there, -1 for operand words and the end.
#pragma once

#include <cstdint>

struct VMFrame;

// A handler: (instruction word, stack pointer, operand, frame) -> new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// Value types of items and operands.
enum : int {
    VM_TYPE_DOUBLE = 0,
    VM_TYPE_FLOAT = 1,
    VM_TYPE_INT32 = 2,
    VM_TYPE_INT64 = 3,
    VM_TYPE_BOOL = 4,
    VM_TYPE_VARIABLE = 5,
    VM_TYPE_STRING = 6,
    VM_TYPE_CODE_STRING = 7,
    VM_TYPE_DELETE = 8,
    VM_TYPE_NONE = 9,
    VM_TYPE_INT16 = 15,
};

// Handler numbers (bits 24-28).
enum : int {
    VM_OP_PUSH = 0,
    VM_OP_PUSH_LOCAL = 1,
    VM_OP_PUSH_GLOBAL = 2,
    VM_OP_PUSH_BUILTIN = 3,
    VM_OP_PUSH_IMMEDIATE = 4,
    VM_OP_POP = 5,
    VM_OP_DUP = 6,
    VM_OP_CONV = 7,
    VM_OP_MUL = 8,
    VM_OP_DIV = 9,
    VM_OP_REM = 10,
    VM_OP_MOD = 11,
    VM_OP_ADD = 12,
    VM_OP_SUB = 13,
    VM_OP_AND = 14,
    VM_OP_OR = 15,
    VM_OP_XOR = 16,
    VM_OP_NEG = 17,
    VM_OP_NOT = 18,
    VM_OP_SHL = 19,
    VM_OP_SHR = 20,
    VM_OP_SET = 21,
    VM_OP_BRANCH = 22,
    VM_OP_BRANCH_TRUE = 23,
    VM_OP_BRANCH_FALSE = 24,
    VM_OP_CALL = 25,
    VM_OP_PUSH_ENV = 26,
    VM_OP_POP_ENV = 27,
    VM_OP_RET = 28,
    VM_OP_EXIT = 29,
    VM_OP_POP_NULL = 30,
    VM_OP_BREAK = 31,
};

constexpr uint32_t VM_WORD_OPERAND = 0x40000000u;
constexpr uint32_t VM_BREAK_WORD = 0xFFFF0000u;
constexpr uint32_t VM_STEP_BREAK_WORD = 0xFF0F0000u;

inline int VM_Handler(uint32_t word) {
    return (int)((word >> 24) & 31);
}
inline int VM_Type1(uint32_t word) {
    return (int)((word >> 16) & 15);
}
inline int VM_Type2(uint32_t word) {
    return (int)((word >> 20) & 15);
}
inline int VM_Mode(uint32_t word) {
    return (int)((word >> 8) & 15);
}
inline int32_t VM_Immediate(uint32_t word) {
    return (int16_t)(word & 0xffff);
}
inline int32_t VM_BranchOffset(uint32_t word) {
    return (int32_t)(word << 9) >> 9;
}

// Bytes an operand of the first type takes (0 for types 8 to 15).
extern const int32_t g_VMOperandSize[16];
// Bytes an item of a type takes on the value stack (0 where none is pushed).
extern const int32_t g_VMItemSize[16];

// The length of the instruction at word: 4, plus its operand when bit 30 is set.
inline int32_t VM_InstructionLength(uint32_t word) {
    return 4 + ((word & VM_WORD_OPERAND) ? g_VMOperandSize[VM_Type1(word)] : 0);
}

class VMBuffer {
public:
    // Over bytes that stay owned elsewhere (the loaded game data): never freed here.
    VMBuffer(const uint8_t* code, int32_t size, int32_t localsCount, int32_t argWord);
    // A copy of bytes received from the debugger, owned and freed by the buffer.
    static VMBuffer* CopyOf(const uint8_t* code, int32_t size, int32_t localsCount, int32_t argWord);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Makes sure the decoded handlers and the offset map exist (shared with
    // the registered owner of the same bytes when there is one).
    void Prepare();
    // Frees the decoded arrays when this buffer owns them and forgets the entry.
    void ReleaseDecoded();

    int32_t m_size = 0;
    int32_t m_localsCount = 0;
    int32_t m_argWord = 0;
    uint8_t* m_code = nullptr;
    VMHandler* m_handlers = nullptr;  // instruction count + 1 entries
    int32_t* m_offsetMap = nullptr;   // m_size / 4 + 1 entries
    int32_t m_instructionCount = 0;
    bool m_ownsCode = false;
};

// The owner of decoded arrays for these code bytes, or null.
VMBuffer* VMBuffer_RegistryFind(const uint8_t* code);
int VMBuffer_RegistryCount();

// The handler table by handler number, and the decoding shortcuts.
extern const VMHandler g_VMHandlers[32];
uint8_t* VM_PopLocalShortcut(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* VM_ConvInt32ToValue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* VM_CallBuiltinShortcut(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
uint8_t* VM_CallScriptShortcut(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);
// The handler the decoder picks for an instruction word and its operand.
VMHandler VM_DecodeHandler(uint32_t word, const uint8_t* operand);

// Code of older formats numbers its instructions differently; this rewrites
// one word's handler number (bits 24-28) to the current numbering, keeping
// bits 29-31, and writes the comparison kind of the old comparison numbers.
uint32_t VM_TranslateOldWord(uint32_t word);
// Rewrites every instruction word of a code block in place (operands kept).
void VM_TranslateOldCode(uint8_t* code, int32_t size);

// ---- Breakpoints ----
constexpr int VM_BREAKPOINT_COUNT = 256;
struct VMBreakpoint {
    uint32_t savedWord;
    uint8_t* address;  // VM_BREAKPOINT_FREE marks a free entry
    int32_t conditionLength;
    const uint8_t* condition;
};
extern uint8_t* const VM_BREAKPOINT_FREE;
extern VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT];
// While set, arming writes nothing.
extern bool g_BreakpointsSuspended;

void Debug_AddBreakpoint(uint8_t* address, int32_t conditionLength, const uint8_t* condition);
void Debug_ClearBreakpoint(uint8_t* address);
void Debug_FreeAllBreakpoints();
void Debug_ArmBreakpoints();
void Debug_DisarmBreakpoints();
// Frees every entry inside [begin, end), its saved word written back first
// while armed: bytes that go away take their breakpoints with them. The
// owner of the conditions hears of each one dropped here.
void Debug_DropBreakpointsIn(const uint8_t* begin, const uint8_t* end);
extern void (*g_VMBreakpointDropped)(const uint8_t* condition);
// The used entry for an address, or null.
VMBreakpoint* Debug_FindBreakpoint(const uint8_t* address);
