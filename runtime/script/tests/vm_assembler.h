// Test helper: assembles interpreter code in memory, one instruction per call.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/script/vm_buffer.h"

// The instruction word: handler, first type, second type and the low 16 bits
// (immediate, or mode and flags).
constexpr uint32_t VMWord(int handler, int type1, int type2, uint32_t low16 = 0) {
    return ((uint32_t)handler << 24) | ((uint32_t)type2 << 20) | ((uint32_t)type1 << 16) | (low16 & 0xffff);
}

// A variable reference: slot, scope in the immediate, no array index.
constexpr uint32_t VMRef(int32_t slot) {
    return 0xA0000000u | ((uint32_t)slot & 0x7ffffff);
}

class VMAssembler {
public:
    VMAssembler& Word(uint32_t word) {
        Put(&word, 4);
        return *this;
    }
    template <typename T>
    VMAssembler& WithOperand(uint32_t word, T operand) {
        word |= VM_WORD_OPERAND;
        Put(&word, 4);
        Put(&operand, sizeof operand);
        return *this;
    }
    VMAssembler& PushDouble(double v) { return WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_DOUBLE, 0), v); }
    VMAssembler& PushInt(int32_t v) { return WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_INT32, 0), v); }
    VMAssembler& PushInt64(int64_t v) { return WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_INT64, 0), v); }
    VMAssembler& PushBool(bool v) { return WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_BOOL, 0), (int32_t)v); }
    VMAssembler& PushImmediate(int16_t v) { return Word(VMWord(VM_OP_PUSH_IMMEDIATE, 0, 0, (uint16_t)v)); }
    // A text from the code's string list.
    VMAssembler& PushText(int32_t index) {
        return WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_CODE_STRING, 0), index);
    }
    // Push of a variable: scope in the immediate.
    VMAssembler& PushVar(int32_t scope, uint32_t reference) {
        return WithOperand(VMWord(VM_OP_PUSH, VM_TYPE_VARIABLE, 0, (uint16_t)scope), reference);
    }
    // Assignment, reference first: value of type `from` stored in the reference.
    VMAssembler& PopVar(int32_t scope, uint32_t reference, int from = VM_TYPE_VARIABLE) {
        return WithOperand(VMWord(VM_OP_POP, VM_TYPE_VARIABLE, from, (uint16_t)scope), reference);
    }
    // Binary and comparison instructions: right operand type1 (top), left type2.
    VMAssembler& Op(int handler, int right, int left, uint32_t low16 = 0) {
        return Word(VMWord(handler, right, left, low16));
    }
    VMAssembler& Conv(int from, int to, uint32_t low16 = 0) {
        return Word(VMWord(VM_OP_CONV, from, to, low16));
    }
    VMAssembler& Call(int32_t id, int argc) {
        return WithOperand(VMWord(VM_OP_CALL, VM_TYPE_INT32, 0, (uint16_t)argc), id);
    }
    VMAssembler& Ret(int type = VM_TYPE_VARIABLE) { return Word(VMWord(VM_OP_RET, type, 0)); }
    VMAssembler& Exit() { return Word(VMWord(VM_OP_EXIT, 0, 0)); }
    VMAssembler& PopNull(int type) { return Word(VMWord(VM_OP_POP_NULL, type, 0)); }
    // Branches to a label, resolved by Bytes().
    VMAssembler& Branch(int handler, const std::string& label) {
        m_fixups.push_back({m_bytes.size(), label});
        return Word((uint32_t)handler << 24);
    }
    VMAssembler& Label(const std::string& name) {
        m_labels[name] = m_bytes.size();
        return *this;
    }
    int32_t Here() const { return (int32_t)m_bytes.size(); }
    int32_t LabelOffset(const std::string& name) const { return (int32_t)m_labels.at(name); }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out = m_bytes;
        for (const auto& fix : m_fixups) {
            int32_t offset = ((int32_t)m_labels.at(fix.label) - (int32_t)fix.at) / 4;
            uint32_t word;
            std::memcpy(&word, &out[fix.at], 4);
            word = (word & 0xff800000u) | ((uint32_t)offset & 0x7fffff);
            std::memcpy(&out[fix.at], &word, 4);
        }
        return out;
    }

private:
    void Put(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    struct Fixup {
        size_t at;
        std::string label;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<Fixup> m_fixups;
    std::map<std::string, size_t> m_labels;
};
