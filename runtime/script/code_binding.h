// Binding names of the game data and of the compiled code to ids: the
// variable and function references of the code (VARI and FUNC, patched into
// the image),
// the game's own variables before the chunk walk, and the compiled code's
// records after it. A name that cannot be bound stops the load: the reader
// reports "Error on load\nUnable to find ..." and answers false, and the host
// ends the process with exit code 1.
//
// Only the version-15 layouts of VARI and FUNC are read.
#pragma once

#include <cstdint>

struct FunctionTable;
struct VariableTable;

// The references of VARI (read by the pre-scan) and FUNC (read by the walk).
// Both patch the image at the occurrence offsets the file gives, each checked
// against the image first; a fault leaves the words before it patched.
bool Code_LoadVariableReferences(const VariableTable& table, uint8_t* image, uint32_t imageSize);
bool Code_LoadFunctionReferences(const FunctionTable& table, uint8_t* image, uint32_t imageSize);

// Before the walk: sizes the slot tables from the compiled-code descriptor
// and gives the game's variables their slots, in list order.
void Code_PresetVariableSlots();
// After the walk: every variable record to a slot, every function record to a
// function id, every compiled entry that is a script to its script id.
bool Code_BindCompiledNames();

// Locals of each code entry, from the FUNC chunk.
struct CodeLocals {
    const char* name;
    int count;
    const char* const* names;
};
int Code_LocalsCount();
const CodeLocals* Code_GetLocals(int index);
void Code_FreeLocals();
