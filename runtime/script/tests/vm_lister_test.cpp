// The code lister: one line per instruction, stepping over operands by the
// interpreter's own sizes.
#include "runtime/script/vm_lister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/script/console.h"
#include "runtime/script/vm_buffer.h"

namespace {

std::vector<uint8_t> Code(std::initializer_list<uint32_t> words, size_t size = 0) {
    std::vector<uint8_t> bytes(std::max(size, words.size() * 4));
    size_t at = 0;
    for (uint32_t w : words) std::memcpy(bytes.data() + 4 * at++, &w, 4);
    return bytes;
}

// The line after its "[address] " column, which changes from run to run.
std::string Listed(const std::vector<uint8_t>& code, int32_t offset) {
    const std::string line = VM_ListingLine(code.data(), int32_t(code.size()), offset);
    return line.size() > 11 ? line.substr(11) : line;
}

TEST(VMLister, InstructionsListWithTheirBytesMnemonicSuffixesAndOperand) {
    struct Case {
        std::vector<uint8_t> code;
        int32_t offset;
        std::string line;
    };
    const Case cases[] = {
        {Code({0x840F0005u}), 0, "00000000 : 05000f84" + std::string(17, ' ') + "push.i.e  5\n"},
        {Code({0xC0040000u, 1u}), 0, "00000000 : 000004c001000000" + std::string(9, ' ') + "push.b" + "    true\n"},
        {Code({0xC0040000u, 0u}), 0, "00000000 : 000004c000000000" + std::string(9, ' ') + "push.b" + "    false\n"},
        {Code({0x0C000000u}), 0, "00000000 : 0000000c" + std::string(17, ' ') + "add.d.d" + std::string(3, ' ') + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Listed(c.code, c.offset), c.line);
    // The branch: no suffix, the target four bytes times its field from the instruction.
    std::vector<uint8_t> branch(0x14);
    const uint32_t word = 0xB6000000u | (uint32_t(-2) & 0x7FFFFFu);
    std::memcpy(branch.data() + 0x10, &word, 4);
    EXPECT_EQ(Listed(branch, 0x10), "00000010 : feff7fb6" + std::string(17, ' ') + "b" + std::string(9, ' ') + "0x00000008\n");
}

TEST(VMLister, OpcodeNamesComeFromTheOpcodeByteAndTheSpecialSubCodes) {
    struct Case {
        uint32_t word;
        const char* name;
    };
    for (const Case& c : {Case{0x05000000u, "popv"}, Case{0x45000000u, "pop"}, Case{0xD9000000u, "call"},
                          Case{0xFF00FFF5u, "pushref"}, Case{0xFF00FFFFu, "chkindex"}, Case{0xFF000005u, "break"},
                          Case{0xFF00FFF4u, "break"}, Case{0x01000000u, "unknown"}})
        EXPECT_STREQ(VM_OpcodeName(c.word), c.name) << std::hex << c.word;
    EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
    EXPECT_STREQ(VM_TypeSuffix(12), "");
}

TEST(VMLister, ACodeListsEveryInstructionAndStepsOverACodeStringOperand) {
    // push.ds with its 4-byte operand, then push.i: two lines, the second at offset 8.
    const std::vector<uint8_t> bytes = Code({0xC0070000u, 0u, 0x840F0007u});
    VMBuffer buffer(bytes.data(), int32_t(bytes.size()), 0, 0);
    TErrStreamConsole console;
    VM_ListCode("c", &buffer, &console);
    const std::string text = console.Text();
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_NE(text.find("] 00000000 : 000007c000000000"), std::string::npos) << text;
    EXPECT_NE(text.find("] 00000008 : 07000f84"), std::string::npos) << text;
    EXPECT_NE(text.find("push.i.e  7\n"), std::string::npos) << text;
    // An operand cut off by the end lists the bytes there are and ends the walk.
    const std::vector<uint8_t> cut = Code({0xC0000000u, 0u});
    TErrStreamConsole short_;
    EXPECT_EQ(VM_ListInstruction(cut.data(), int32_t(cut.size()), 0, &short_), 12);
    EXPECT_NE(std::string(short_.Text()).find(": 000000c000000000 "), std::string::npos) << short_.Text();
}

}  // namespace
