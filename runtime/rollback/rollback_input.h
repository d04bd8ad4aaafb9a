// The inputs of a rollback game. Scripts never read devices directly: each
// frame every player's input travels as a small packed bit field, built from
// the input definition (labels fed by key codes), and scripts read their
// player's input back as a struct with one member per label, plus
// "_pressed" and "_released" members for on/off inputs.
//
// Packed layout: the entries of the definition sorted by key code follow one
// another from bit 0, each taking its width; bit p lies in byte p / 8 at bit
// p mod 8 from the least significant; a multi-bit value is written most
// significant bit first. Packing and reading never go past the input size,
// and a player's input never exceeds the 30 bytes the backends carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QVObjectBase;

struct InputKey {
    std::string label;
    int32_t code = 0;
};

struct InputBuffer {
    std::vector<uint8_t> bytes;
    int32_t Size() const { return int32_t(bytes.size()); }
    // Zero-filled at the new size only when the size changes.
    void Resize(int32_t size);
    // The bit at a position (0 outside the buffer).
    bool Bit(int32_t position) const;
    void SetBit(int32_t position, bool on);
    // Width bits from the position, most significant first; the position advances.
    uint32_t ReadBits(int32_t& position, int32_t code) const;
};

// The packed width of a key code's kind (1, 8, 9, 14 or 32 bits).
int32_t RollbackInput_Width(int32_t code);

void Rollback_DefineInput(QVObjectBase* definition);
void Rollback_DefineMockInput(int32_t player, QVObjectBase* definition);
void Rollback_DefineDefaultInput();
int32_t Rollback_InputBytes();
const std::vector<InputKey>& Rollback_InputDefinition();
void Rollback_SetPlayerCount(int32_t count);
const InputBuffer& Rollback_PackLocalInput();
InputBuffer& Rollback_CurrentInputs();
void Rollback_ShiftInputs();
InputBuffer& Rollback_PreviousInputs();
void Rollback_ResetInputs();
// A new struct of the player's input; with mocks the player's mock labels
// are read from the local devices.
QVObjectBase* Rollback_GetInput(int32_t player, bool useMocks);
// The whole input state as at program start (tests).
void Rollback_ClearInputDefinition();
