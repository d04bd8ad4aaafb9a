/*
 * Calls the file functions by their script names and compares their results with what is on disk
 * in the save and program folders. Text and binary files are reached through small handle numbers,
 * which later calls pass back until the close. A file that cannot be opened gives -1, while misuse
 * of a handle raises an error whose message is checked.
 */
#include <filesystem>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/io/file_builtins.h"
#include "runtime/io/tests/io_fixture.h"
#include "runtime/script/builtin_registry.h"

namespace {

using FileBuiltinsTest = FileBuiltinsFixture;

TEST_F(FileBuiltinsTest, ReadsLinesStringsAndNumbers) {
    // The three leading bytes are a UTF-8 byte order mark, which the first string read must not
    // return.
    WriteFile(Program() + "in.txt",
              "\xEF\xBB\xBF"
              "one\r\ntwo 2.5\nlast");
    RValue file = Call("file_text_open_read", {Text("in.txt")});
    ASSERT_EQ(RValue_ToReal(&file), 1);
    EXPECT_EQ(String("file_text_read_string", {file}), "one");
    // Reading a string stops in front of the line break and does not consume it, so repeating it
    // makes no progress. Only readln moves on, and here it returns just the "\r\n" that was left.
    EXPECT_EQ(String("file_text_read_string", {file}), "");
    EXPECT_EQ(Number("file_text_eoln", {file}), 1);
    EXPECT_EQ(String("file_text_readln", {file}), "\r\n");
    EXPECT_EQ(String("file_text_read_string", {file}), "two 2.5");
    EXPECT_EQ(String("file_text_readln", {file}), "\n");
    EXPECT_EQ(String("file_text_readln", {file}), "last");
    EXPECT_EQ(String("file_text_readln", {file}), "");
    EXPECT_EQ(Number("file_text_eof", {file}), 1);
    Call("file_text_close", {file});

    // Reading a number skips the leading space and stops right behind 7.25, so the rest of the
    // line keeps its own space.
    RValue from = Call("file_text_open_from_string", {Text(" 7.25 rest")});
    EXPECT_EQ(Number("file_text_read_real", {from}), 7.25);
    EXPECT_EQ(String("file_text_readln", {from}), " rest");
    Call("file_text_close", {from});
    // Text opened from a string lives in memory only, and closing it must not leave a file behind.
    EXPECT_FALSE(Exists(Save() + "FileFromString"));

    EXPECT_EQ(Number("file_text_open_read", {Text("missing.txt")}), -1);
    EXPECT_EQ(Console().back(), "ERROR!!! :: Failed to open file: missing.txt\n");
    EXPECT_EQ(Number("file_text_open_from_string", {RValue(3)}), -1);
}

TEST_F(FileBuiltinsTest, WritesAndAppends) {
    RValue out = Call("file_text_open_write", {Text("dir/out.txt")});
    // A lone "\n" is written as "\r\n", while an existing "\r\n" is not doubled. Each number is
    // followed by a space, which gives "1.5 2 " at the end.
    Call("file_text_write_string", {out, Text("a\nb\r\nc")});
    Call("file_text_writeln", {out});
    Call("file_text_write_real", {out, RValue(1.5)});
    Call("file_text_write_real", {out, RValue(2)});
    EXPECT_FALSE(Exists(Save() + "dir/out.txt"));
    EXPECT_EQ(Number("file_text_close", {out}), 1);
    EXPECT_EQ(ReadFile(Save() + "dir/out.txt"), "a\r\nb\r\nc\r\n1.5 2 ");

    // The text stays in memory until the close, which says whether it landed.
    std::filesystem::create_directories(Save() + "taken.txt");
    RValue blocked = Call("file_text_open_write", {Text("taken.txt")});
    Call("file_text_write_string", {blocked, Text("lost")});
    EXPECT_EQ(Number("file_text_close", {blocked}), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Save() + "taken.txt"));

    WriteFile(Program() + "shipped.txt", "\xEF\xBB\xBFold");
    // The old text comes from the program folder, but the result is stored in the save folder. The
    // byte order mark is carried over and the shipped file stays unchanged.
    RValue append = Call("file_text_open_append", {Text("shipped.txt")});
    Call("file_text_write_string", {append, Text("+")});
    Call("file_text_close", {append});
    EXPECT_EQ(ReadFile(Save() + "shipped.txt"), "\xEF\xBB\xBFold+");
    EXPECT_EQ(ReadFile(Program() + "shipped.txt"), "\xEF\xBB\xBFold");
}

TEST_F(FileBuiltinsTest, HandleErrorsAndLimits) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"file_text_readln", {RValue(1)}, "File is not opened for reading."},
        {"file_text_eof", {RValue(40)}, "File is not opened for reading."},
        {"file_text_writeln", {RValue(0)}, "File not opened for writing."},
        {"file_text_close", {RValue(32)}, "Trying to close text file that has not been opened."},
        {"file_bin_close", {RValue(3)}, "Trying to close unopened file."},
        {"file_bin_rewrite", {RValue(3)}, "Trying to rewrite unopened file."},
        {"file_bin_size", {RValue(3)}, "File is not opened."},
    };
    for (Case& c : cases) EXPECT_EQ(Raised([&] { Call(c.name, c.args); }), c.message) << c.name;
    Call("file_text_close", {RValue(5)});  // a free slot in range: nothing

    // Handles run from 1 to 31, and the next open raises an error. The text files are still open
    // when the binary ones are opened, so the two kinds have separate sets of handles.
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Number("file_text_open_write", {Text("t.txt")}), i);
    EXPECT_EQ(Raised([] { Call("file_text_open_write", {Text("t.txt")}); }),
              "Cannot open another file (maximum exceeded).");
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Number("file_bin_open", {Text("b.bin"), RValue(1)}), i);
    EXPECT_EQ(Raised([] {
                  Call("file_bin_open", {Text("b.bin"), RValue(1)});
              }),
              "Cannot open another file (maximum exceeded).");
    // A closed handle is given out again: with the others still taken, the next open has to return
    // 4.
    Call("file_bin_close", {RValue(4)});
    EXPECT_EQ(Number("file_bin_open", {Text("b.bin"), RValue(0)}), 4);
}

TEST_F(FileBuiltinsTest, BinaryFiles) {
    EXPECT_EQ(Number("file_bin_open", {Text("none.bin"), RValue(0)}), -1);
    EXPECT_EQ(Console().back(), "Error opening binary file none.bin\n");
    RValue bin = Call("file_bin_open", {Text("sub/data.bin"), RValue(1)});
    ASSERT_EQ(RValue_ToReal(&bin), 1);
    // Values are cut to one byte, so 256 is stored as 0 and -1 as 0xFF. Seeking to 4 after two
    // bytes leaves a gap that reads as zeros once the 7 is written behind it.
    Call("file_bin_write_byte", {bin, RValue(256)});
    Call("file_bin_write_byte", {bin, RValue(-1)});
    Call("file_bin_seek", {bin, RValue(4)});
    Call("file_bin_write_byte", {bin, RValue(7)});
    EXPECT_EQ(Raised([&] { Call("file_bin_read_byte", {bin}); }), "Error reading byte.");
    Call("file_bin_close", {bin});
    EXPECT_EQ(ReadFile(Save() + "sub/data.bin"), std::string("\0\xFF\0\0\x07", 5));

    bin = Call("file_bin_open", {Text("sub/data.bin"), RValue(2)});
    Call("file_bin_seek", {bin, RValue(1)});
    EXPECT_EQ(Number("file_bin_size", {bin}), 5);
    EXPECT_EQ(Number("file_bin_position", {bin}), 1);
    // The byte comes back unsigned, as 255 and not -1. Asking for the size just before must not
    // have moved the position away from 1.
    EXPECT_EQ(Number("file_bin_read_byte", {bin}), 255);
    // Rewriting empties the file and starts again at its beginning, so the 9 is all that remains
    // of the five bytes.
    Call("file_bin_rewrite", {bin});
    Call("file_bin_write_byte", {bin, RValue(9)});
    Call("file_bin_close", {bin});
    EXPECT_EQ(ReadFile(Save() + "sub/data.bin"), "\x09");
}

}  // namespace
