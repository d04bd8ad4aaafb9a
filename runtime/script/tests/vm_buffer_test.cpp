// Code buffers: decoding, shared decoded forms, old numbering and breakpoints.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/script/tests/vm_assembler.h"
#include "runtime/script/vm_buffer.h"

namespace {

// The program is 28 bytes, or seven words, and the map has one entry more. Instructions start at
// words 0, 3, 4 and 6, which hold 0 to 3; operand words and the entry past the end hold -1. Word 3
// sets the operand bit, but its type brings no operand, so the next word starts an instruction.
TEST(VMBuffer, DecodingMapsInstructionStartsAndSkipsOperands) {
    std::vector<uint8_t> bytes =
        VMAssembler()
            .PushDouble(1.5)                                   // words 0-2
            .Word(VMWord(VM_OP_PUSH, 9, 0) | VM_WORD_OPERAND)  // word 3: no operand bytes
            .PushInt(4)                                        // words 4-5
            .Exit()                                            // word 6
            .Bytes();
    VMBuffer buffer(bytes.data(), (int32_t)bytes.size(), 0, 0);
    buffer.Prepare();
    EXPECT_EQ(buffer.m_instructionCount, 4);
    const std::vector<int32_t> expected{0, -1, -1, 1, 2, -1, 3, -1};
    EXPECT_EQ(std::vector<int32_t>(buffer.m_offsetMap, buffer.m_offsetMap + 8), expected);
    // Handlers are stored by instruction number, not by word: the Exit at word 6 is handler 3.
    EXPECT_EQ(buffer.m_handlers[0], g_VMHandlers[VM_OP_PUSH]);
    EXPECT_EQ(buffer.m_handlers[3], g_VMHandlers[VM_OP_EXIT]);
}

TEST(VMBuffer, DecodingChoosesTheShortcuts) {
    struct Shortcut {
        uint32_t word;
        int32_t operand;
        VMHandler expected;
    };
    const uint32_t call = VMWord(VM_OP_CALL, VM_TYPE_INT32, 0, 2) | VM_WORD_OPERAND;
    // Pairs of near misses. A pop is shortened for immediate -7 but not for -1, and a conversion
    // only with its low bits clear. For calls the id decides: 5 goes to the builtin shortcut,
    // 100003 to the script shortcut, while 499999 and 500000 keep the general handler.
    const Shortcut cases[] = {
        {VMWord(VM_OP_POP, 5, 5, (uint16_t)-7) | VM_WORD_OPERAND, 0, VM_PopLocalShortcut},
        {VMWord(VM_OP_POP, 5, 5, (uint16_t)-1) | VM_WORD_OPERAND, 0, g_VMHandlers[VM_OP_POP]},
        {VMWord(VM_OP_CONV, VM_TYPE_INT32, VM_TYPE_VARIABLE), 0, VM_ConvInt32ToValue},
        {VMWord(VM_OP_CONV, VM_TYPE_INT32, VM_TYPE_VARIABLE, 0x100), 0, g_VMHandlers[VM_OP_CONV]},
        {call, 5, VM_CallBuiltinShortcut},
        {call, 100003, VM_CallScriptShortcut},
        {call, 499999, g_VMHandlers[VM_OP_CALL]},
        {call, 500000, g_VMHandlers[VM_OP_CALL]},
    };
    for (const Shortcut& c : cases) {
        SCOPED_TRACE(c.operand);
        uint8_t operand[4];
        std::memcpy(operand, &c.operand, 4);
        EXPECT_EQ(VM_DecodeHandler(c.word, operand), c.expected);
    }
}

TEST(VMBuffer, BuffersOverTheSameBytesShareOneDecoding) {
    std::vector<uint8_t> bytes = VMAssembler().PushInt(1).Exit().Bytes();
    int before = VMBuffer_RegistryCount();
    // On the heap so that it can be deleted midway. It prepares first and so owns the decoded
    // arrays; the second buffer only points at them and adds no registry entry.
    auto* owner = new VMBuffer(bytes.data(), (int32_t)bytes.size(), 0, 0);
    VMBuffer borrower(bytes.data(), (int32_t)bytes.size(), 0, 0);
    owner->Prepare();
    borrower.Prepare();
    EXPECT_EQ(borrower.m_handlers, owner->m_handlers);
    EXPECT_EQ(borrower.m_offsetMap, owner->m_offsetMap);
    EXPECT_EQ(VMBuffer_RegistryFind(bytes.data()), owner);
    EXPECT_EQ(VMBuffer_RegistryCount(), before + 1);
    delete owner;
    EXPECT_EQ(VMBuffer_RegistryFind(bytes.data()), nullptr);
    // Deleting the owner removed the entry for these bytes, so a later buffer decodes again and
    // becomes the new owner.
    VMBuffer fresh(bytes.data(), (int32_t)bytes.size(), 0, 0);
    fresh.Prepare();
    EXPECT_EQ(VMBuffer_RegistryFind(bytes.data()), &fresh);
    borrower.m_handlers = nullptr;  // borrowed arrays are gone with their owner
}

TEST(VMBuffer, OldNumberingTranslates) {
    struct Old {
        uint32_t old;
        uint32_t now;
        uint32_t kind;
    };
    // Old numbers 17 to 22 all become 21, and the kind, 1 to 6, tells them apart. For old 17 the
    // word is 0x51520300: the number turns into 21, the top three bits and 0x52 stay, and the 3 in
    // bits 8 to 15 becomes 1. Where the kind is 0, that 3 must survive.
    const Old cases[] = {{0, 0, 0},   {1, 5, 0},   {16, 20, 0}, {17, 21, 1},
                         {22, 21, 6}, {23, 22, 0}, {30, 29, 0}, {31, 31, 0}};
    for (const Old& c : cases) {
        SCOPED_TRACE(c.old);
        uint32_t word = 0x40000000u | (c.old << 24) | 0x00520000u | 0x0300u;
        uint32_t translated = VM_TranslateOldWord(word);
        EXPECT_EQ((translated >> 24) & 31, c.now);
        EXPECT_EQ(translated & 0xE0000000u, 0x40000000u);
        EXPECT_EQ((translated >> 16) & 0xff, 0x52u);
        EXPECT_EQ((translated >> 8) & 0xff, c.kind ? c.kind : 3u);
    }
    EXPECT_EQ(VM_TranslateOldWord(0xFFFF0000u), 0xFFFF0000u);
}

TEST(VMBuffer, ArmingAndDisarmingLeaveTheCodeAsItWas) {
    std::vector<uint8_t> bytes = VMAssembler().PushInt(7).Exit().Exit().Bytes();
    const std::vector<uint8_t> original = bytes;
    Debug_FreeAllBreakpoints();
    Debug_AddBreakpoint(bytes.data(), 0, nullptr);
    Debug_AddBreakpoint(bytes.data(), 0, nullptr);  // already there
    // PushInt takes two words, so byte 8 is the start of the first Exit.
    Debug_AddBreakpoint(bytes.data() + 8, 0, nullptr);
    EXPECT_EQ(bytes, original);  // nothing is written before arming
    Debug_ArmBreakpoints();
    uint32_t word;
    std::memcpy(&word, bytes.data(), 4);
    EXPECT_EQ(word, VM_BREAK_WORD);
    std::memcpy(&word, bytes.data() + 8, 4);
    EXPECT_EQ(word, VM_BREAK_WORD);
    Debug_DisarmBreakpoints();
    EXPECT_EQ(bytes, original);
    // One clear is enough although the address was added twice, so the second add made no entry.
    Debug_ClearBreakpoint(bytes.data());
    EXPECT_EQ(Debug_FindBreakpoint(bytes.data()), nullptr);
    // The breakpoint at byte 8 is still recorded, yet arming writes nothing while suspended. The
    // flag is global and must be reset for later tests.
    g_BreakpointsSuspended = true;
    Debug_ArmBreakpoints();
    EXPECT_EQ(bytes, original);
    g_BreakpointsSuspended = false;
    Debug_FreeAllBreakpoints();
}

TEST(VMBuffer, AFullTableRecordsNoMore) {
    std::vector<uint8_t> bytes(4 * 300, 0);
    Debug_FreeAllBreakpoints();
    // Makes 257 distinct addresses, one more than the table holds. The last is dropped without an
    // error, so a caller learns of it only by looking it up.
    for (int i = 0; i < 257; ++i) Debug_AddBreakpoint(bytes.data() + 4 * i, 0, nullptr);
    EXPECT_NE(Debug_FindBreakpoint(bytes.data() + 4 * 255), nullptr) << "every one of the 256 entries is used";
    EXPECT_EQ(Debug_FindBreakpoint(bytes.data() + 4 * 256), nullptr);
    Debug_FreeAllBreakpoints();
}

TEST(VMBuffer, NoBreakWordIsLeftWithoutItsEntry) {
    std::vector<uint8_t> bytes = VMAssembler().PushInt(7).Exit().Exit().Bytes();
    const std::vector<uint8_t> original = bytes;
    // Cleared one by one, or all at once, while armed: the code is as it was.
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all freed" : "each cleared");
        Debug_FreeAllBreakpoints();
        Debug_AddBreakpoint(bytes.data(), 0, nullptr);
        Debug_AddBreakpoint(bytes.data() + 8, 0, nullptr);
        Debug_ArmBreakpoints();
        // Proves that arming did write to the code; otherwise the comparisons below would hold for
        // nothing.
        ASSERT_NE(bytes, original);
        if (all) {
            // Removing an entry while armed must restore its word at once, since the later disarm
            // finds no entry to restore from.
            Debug_FreeAllBreakpoints();
        } else {
            Debug_ClearBreakpoint(bytes.data());
            Debug_ClearBreakpoint(bytes.data() + 8);
        }
        EXPECT_EQ(bytes, original);
        Debug_DisarmBreakpoints();
        EXPECT_EQ(bytes, original);
    }
    Debug_FreeAllBreakpoints();
}

}  // namespace
