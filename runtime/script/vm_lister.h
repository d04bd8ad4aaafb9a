// The code lister: a diagnostic that prints interpreted code one instruction
// a line, with its address, offset, bytes, mnemonic, type suffixes and
// operand. It steps over operands by the interpreter's own size table, so a
// listing never falls out of step with what runs.
#pragma once

#include <cstdint>
#include <string>

struct tagIConsole;
class VMBuffer;

// The mnemonic of an instruction word (its opcode byte; 0xFF by the low 16 bits).
const char* VM_OpcodeName(uint32_t word);
// The listing suffix of an operand type (".d", ".f", ... ; empty for 10-14).
const char* VM_TypeSuffix(int type);
// One instruction's line (with its "\n"); the instruction's operand must lie
// inside size bytes of code, else the line holds the bytes there are.
std::string VM_ListingLine(const uint8_t* code, int32_t size, int32_t offset);
// Writes the line to the console; the offset of the next instruction.
int32_t VM_ListInstruction(const uint8_t* code, int32_t size, int32_t offset, tagIConsole* console);
// Every instruction of the code, from offset 0 while below its size.
void VM_ListCode(const char* name, const VMBuffer* buffer, tagIConsole* console);

// While set, every run of an interpreted code object lists it first on the
// debug console (off at start; nothing in the shipped program turns it on).
extern bool g_VMListCode;
