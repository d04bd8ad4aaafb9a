// The code lister (see vm_lister.h).
#include "runtime/script/vm_lister.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/console.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interp.h"

// Turns interpreted code into readable text and sends it to a console. VM_ListCode feeds each
// offset returned by VM_ListInstruction back in as the next start, and VM_ListingLine formats the
// one instruction found there. Names come from the fixed tables below, operand text from the
// interpreter's string, variable and builtin tables. The code bytes are only read, and a null
// console still steps through them without output.
bool g_VMListCode = false;

namespace {

struct OpcodeName {
    uint8_t opcode;
    const char* name;
};
// Searched front to back by VM_OpcodeName. Two codes, 0x99 and 0xD9, share the name "call"; the
// operand after the name tells them apart, since only 0xD9 has bit 0x40.
constexpr OpcodeName kOpcodeNames[] = {
    {0x05, "popv"}, {0x07, "conv"}, {0x08, "mul"},     {0x09, "div"},    {0x0A, "rem"},    {0x0B, "mod"},
    {0x0C, "add"},  {0x0D, "sub"},  {0x0E, "and"},     {0x0F, "or"},     {0x10, "xor"},    {0x11, "neg"},
    {0x12, "not"},  {0x13, "shl"},  {0x14, "shr"},     {0x15, "set"},    {0x45, "pop"},    {0x80, "pushv"},
    {0x84, "push.i"}, {0x86, "dup"}, {0x99, "call"},   {0x9C, "ret"},    {0x9D, "exit"},   {0x9E, "popz"},
    {0xB6, "b"},    {0xB7, "bt"},   {0xB8, "bf"},      {0xBA, "pushenv"}, {0xBB, "popenv"}, {0xC0, "push"},
    {0xC1, "push.l"}, {0xC2, "push.g"}, {0xC3, "push.b"}, {0xD9, "call"},
};

// Sub-codes of opcode 0xFF, from -11 to -1.
constexpr const char* kSpecialNames[] = {"pushref",    "isnullish", "restorearef", "savearef",
                                         "setstatic",  "isstaticok", "setowner",   "pushac",
                                         "popaf",      "pushaf",    "chkindex"};

// Indexed by the four-bit operand type, so the order of the entries must match the type codes.
constexpr const char* kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                       ".~", ".u", "",   "",   "",   "",   "",   ".e"};

void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& text, const char* format, ...) {
    // One piece holds at most 4095 characters; a longer string constant is cut there, while the
    // line as a whole can grow further.
    char piece[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    text += piece;
}

template <typename T>
T Operand(const uint8_t* at) {
    // Copied rather than dereferenced, because an 8-byte operand starts 4 bytes after its word and
    // need not be aligned for its type.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

const char* VM_OpcodeName(uint32_t word) {
    const uint8_t opcode = uint8_t(word >> 24);
    if (opcode == 0xFF) {
        const int32_t sub = VM_Immediate(word);
        // Sub-code -11 gives entry 0, -5 gives entry 6 ("setowner") and -1 gives entry 10; any
        // other value prints as "break".
        return sub >= -11 && sub <= -1 ? kSpecialNames[sub + 11] : "break";
    }
    for (const OpcodeName& entry : kOpcodeNames)
        if (entry.opcode == opcode) return entry.name;
    return "unknown";
}

const char* VM_TypeSuffix(int type) {
    return kSuffixes[type & 15];
}

std::string VM_ListingLine(const uint8_t* code, int32_t size, int32_t offset) {
    std::string text;
    // An empty string means that no whole instruction word fits at the offset.
    if (!code || offset < 0 || offset + 4 > size) return text;
    const uint8_t* at = code + offset;
    const uint32_t word = Operand<uint32_t>(at);
    const uint8_t opcode = uint8_t(word >> 24);
    const bool hasOperand = (opcode & 0x40) != 0;
    const int32_t length = VM_InstructionLength(word);
    const bool complete = offset + length <= size;
    // When the operand runs past the end, only the bytes up to size are dumped: an 8-byte
    // instruction at offset 8 of 12 shows 4 bytes and no operand text.
    const int32_t bytes = complete ? length : size - offset;

    Append(text, "[%08x] %08x : ", uint32_t(reinterpret_cast<uintptr_t>(at)), uint32_t(offset));
    int column = 11;
    for (int32_t i = 0; i < bytes; ++i, column += 2) Append(text, "%02x", at[i]);
    // Pads so that mnemonics line up: a 4-byte instruction ends at column 19 and gets 17 spaces, a
    // 12-byte one ends at 35 and gets one.
    for (; column < 36; ++column) text += ' ';
    const char* name = VM_OpcodeName(word);
    text += name;
    column += int(std::strlen(name));
    const int type1 = VM_Type1(word), type2 = VM_Type2(word);
    // Bit 0x80 without 0x20 (pushes, calls, dup) shows one type; neither bit (arithmetic, pop)
    // shows two; branches have both bits and show none.
    if ((opcode & 0xA0) == 0x80) {
        text += VM_TypeSuffix(type1);
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        text += VM_TypeSuffix(type1);
        text += VM_TypeSuffix(type2);
        column += 4;
    }
    for (; column < 46; ++column) text += ' ';

    const uint8_t* operand = at + 4;
    if (opcode == 0x84) {
        Append(text, "%d", VM_Immediate(word));
    } else if (hasOperand && complete) {
        switch (type1) {
        case VM_TYPE_DOUBLE: Append(text, "%f", Operand<double>(operand)); break;
        case VM_TYPE_FLOAT: Append(text, "%f", double(Operand<float>(operand))); break;
        case VM_TYPE_INT32: {
            const int32_t value = Operand<int32_t>(operand);
            // Only a call with an id below the script base can be a builtin; other ids stay
            // numbers.
            const RFunction* builtin = opcode == 0xD9 && value >= 0 && value < FUNCTION_ID_SCRIPT_BASE
                                           ? Code_Function_Entry(value) : nullptr;
            if (builtin && builtin->m_name) Append(text, "%s", builtin->m_name);
            else Append(text, "%d", value);
            break;
        }
        case VM_TYPE_INT64: Append(text, "%" PRId64, Operand<int64_t>(operand)); break;
        case VM_TYPE_BOOL: text += Operand<int32_t>(operand) == 1 ? "true" : "false"; break;
        case VM_TYPE_VARIABLE: {
            const uint32_t reference = Operand<uint32_t>(operand);
            // The name is looked up only when bit 29 is set; the low 27 bits are the slot.
            const char* variable = (reference & 0x20000000u) ? Code_Variable_GetName(int(reference & 0x7FFFFFF)) : nullptr;
            if (variable) Append(text, "$%s$", variable);
            else text += "$unknown$";
            break;
        }
        case VM_TYPE_STRING: {
            const char* constant = g_VMServices.gameString(Operand<int32_t>(operand));
            Append(text, "\"%s\"", constant ? constant : "");
            break;
        }
        case VM_TYPE_CODE_STRING: {
            const int32_t index = Operand<int32_t>(operand);
            const char* constant =
                g_VMCodeStrings && index >= 0 && index < g_VMCodeStringCount ? g_VMCodeStrings[index] : nullptr;
            Append(text, "\"%s\"", constant ? constant : "");
            break;
        }
        case VM_TYPE_INT16: Append(text, "%d", VM_Immediate(word)); break;
        default: break;
        }
    } else if (!hasOperand && (opcode & 0x20)) {
        // Branch distances count 4-byte words from the branch itself: at offset 0x20 a distance of
        // -3 prints 0x00000014.
        Append(text, "0x%08x", uint32_t(offset + 4 * VM_BranchOffset(word)));
    }
    text += '\n';
    return text;
}

int32_t VM_ListInstruction(const uint8_t* code, int32_t size, int32_t offset, tagIConsole* console) {
    const std::string line = VM_ListingLine(code, size, offset);
    if (console && !line.empty()) console->Output("%s", line.c_str());
    // Returning size ends the loop in VM_ListCode when fewer than 4 bytes remain.
    if (!code || offset + 4 > size) return size;
    return offset + VM_InstructionLength(Operand<uint32_t>(code + offset));
}

void VM_ListCode(const char*, const VMBuffer* buffer, tagIConsole* console) {
    if (!buffer || !buffer->m_code) return;
    for (int32_t offset = 0; offset < buffer->m_size;)
        offset = VM_ListInstruction(buffer->m_code, buffer->m_size, offset, console);
}
