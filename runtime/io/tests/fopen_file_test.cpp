#include <string>

#include "runtime/io/buffer.h"
#include "runtime/io/fopen_file.h"
#include "runtime/io/tests/io_fixture.h"

namespace {

using FOpenFileTest = IoSandboxTest;

std::string ReadAll(FOpenFile* file) {
    std::string text;
    char bytes[64];
    int got;
    while ((got = FOpenFile_Read(bytes, 1, sizeof bytes, file)) > 0) text.append(bytes, (size_t)got);
    return text;
}

TEST_F(FOpenFileTest, ModesDecideWhatIsReadAndWrittenBack) {
    WriteFile(Program() + "bom.txt", "\xEF\xBB\xBFhi");
    FOpenFile* text = FOpenFile_Open("bom.txt", "rt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ReadAll(text), "hi");
    text->Close();
    FOpenFile* binary = FOpenFile_Open("bom.txt", "rb");
    EXPECT_EQ(ReadAll(binary), "\xEF\xBB\xBFhi");
    binary->Close();
    EXPECT_FALSE(Exists(Save() + "bom.txt"));  // read-only handles write nothing

    EXPECT_EQ(FOpenFile_Open("missing.bin", "rb"), nullptr);

    WriteFile(Program() + "four.bin", "abcd");
    FOpenFile* untouched = FOpenFile_Open("four.bin", "rw");
    untouched->Close();
    EXPECT_EQ(ReadFile(Save() + "four.bin"), "abcd");
    FOpenFile* patched = FOpenFile_Open("four.bin", "rw");
    EXPECT_EQ(FOpenFile_Write("XY", 1, 2, patched), 2);
    patched->Close();
    EXPECT_EQ(ReadFile(Save() + "four.bin"), "XYcd");

    // Opening reads the shipped file first and the saved one only without it.
    FOpenFile* appended = FOpenFile_Open("four.bin", "ab+");
    EXPECT_EQ(appended->Tell(), 4);
    FOpenFile_Write("!", 1, 1, appended);
    appended->Close();
    EXPECT_EQ(ReadFile(Save() + "four.bin"), "abcd!");
    WriteFile(Save() + "saved.bin", "s");
    FOpenFile* saved = FOpenFile_Open("saved.bin", "a");
    FOpenFile_Write("t", 1, 1, saved);
    saved->Close();
    EXPECT_EQ(ReadFile(Save() + "saved.bin"), "st");

    FOpenFile* created = FOpenFile_Open("new/deeper/file.bin", "ab+");
    ASSERT_NE(created, nullptr);
    created->Close();
    EXPECT_TRUE(Exists(Save() + "new/deeper/file.bin"));

    FOpenFile* replaced = FOpenFile_Open("four.bin", "wb");
    FOpenFile_Write("z", 1, 1, replaced);
    replaced->Close();
    EXPECT_EQ(ReadFile(Save() + "four.bin"), "z");

    // A name the sandbox refuses is not written, silently.
    FOpenFile* refused = FOpenFile_Open("../out.bin", "wb");
    ASSERT_NE(refused, nullptr);
    FOpenFile_Write("z", 1, 1, refused);
    refused->Close();
    EXPECT_FALSE(Exists(Root() + "/out.bin"));
}

TEST_F(FOpenFileTest, TextLineEndsCharactersAndNumbers) {
    FOpenFile* file = FOpenFile_Open("lines.txt", "w");
    EXPECT_EQ(file->WriteText("a\nb\r\nc\rd"), 9);
    EXPECT_EQ(file->WriteText(""), 0);
    file->Seek(12, 0);
    file->WriteText("\n");  // past the end: zero bytes between
    file->Close();
    EXPECT_EQ(ReadFile(Save() + "lines.txt"), std::string("a\r\nb\r\nc\rd\0\0\0\r\n", 14));

    WriteFile(Program() + "n.txt", "  12.5e1x\r\n-3");
    FOpenFile* numbers = FOpenFile_Open("n.txt", "r");
    double value = -1;
    EXPECT_EQ(numbers->ReadReal(&value), 6);
    EXPECT_EQ(value, 125);
    EXPECT_FALSE(numbers->Eoln());
    EXPECT_EQ(numbers->ReadReal(&value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(numbers->GetChar(), 'x');
    EXPECT_TRUE(numbers->Eoln());  // CR
    numbers->Seek(1, 1);
    EXPECT_TRUE(numbers->Eoln());  // LF
    numbers->Seek(1, 1);
    // The number ends with the content, with nothing after it.
    EXPECT_EQ(numbers->ReadReal(&value), 2);
    EXPECT_EQ(value, -3);
    EXPECT_TRUE(numbers->Eof());
    EXPECT_TRUE(numbers->Eoln());
    EXPECT_EQ(numbers->GetChar(), 255);
    EXPECT_EQ(numbers->Tell(), 14);
    EXPECT_EQ(numbers->Seek(0, 7), 14);
    numbers->Close();
}

TEST_F(FOpenFileTest, ASecondHandleSeesTheFileAsItWasOpened) {
    WriteFile(Save() + "shared.txt", "old");
    FOpenFile* first = FOpenFile_Open("shared.txt", "rw");
    FOpenFile* second = FOpenFile_Open("shared.txt", "rw");
    FOpenFile_Write("new", 1, 3, first);
    first->Close();
    EXPECT_EQ(ReadAll(second), "old");
    second->Close();
    EXPECT_EQ(ReadFile(Save() + "shared.txt"), "old");
}

}  // namespace
