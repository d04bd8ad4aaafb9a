// Binding names of the game data and of the compiled code to ids: the VARI
// and FUNC chunks (references of interpreted code, patched into the image),
// the game's own variables before the chunk walk, and the compiled code's
// records after it. A name that cannot be bound stops the load: the reader
// reports "Error on load\nUnable to find ..." and answers false, and the host
// ends the process with exit code 1.
//
// Only the version-15 layouts of VARI and FUNC are read.
#pragma once

#include <cstdint>

// VARI (read by the pre-scan) and FUNC (read by the walk). Both patch the
// image at the occurrence offsets the file gives, each checked first.
bool VARI_Load(const uint8_t* chunk, uint32_t size, uint8_t* image);
bool FUNC_Load(const uint8_t* chunk, uint32_t size, uint8_t* image);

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
