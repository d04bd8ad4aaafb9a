// The byte-file scripts and the WAV header's getters on the real program:
// bytes written by the scripts are read back one by one through the file
// builtins, and bytes the builtins wrote are read through the scripts.
#include "app/interpreter/tests/statements_test_support.h"

namespace {

using namespace stmt_test;

using Bytes = std::vector<int>;

// In this file mode 0 opens for reading and mode 1 for writing. The returned handle stays open
// until the caller passes it to file_bin_close.
RValue Open(CInstance* self, const char* name, int mode) { return Call(self, "file_bin_open", {Stmt_Text(name), RValue(mode)}); }

// Writes through the builtins alone, so a test of the reading scripts does not lean on the writing
// ones.
void Put(CInstance* self, const char* name, const Bytes& bytes) {
    const RValue file = Open(self, name, 1);
    for (int b : bytes) Call(self, "file_bin_write_byte", {file, RValue(b)});
    Call(self, "file_bin_close", {file});
}

// Reads the whole file rather than an expected number of bytes, so a surplus or missing byte shows
// up when the result is compared.
Bytes Got(CInstance* self, const char* name) {
    const RValue file = Open(self, name, 0);
    Bytes bytes;
    const int size = int(Num(Call(self, "file_bin_size", {file})));
    for (int k = 0; k < size; ++k) bytes.push_back(int(Num(Call(self, "file_bin_read_byte", {file}))));
    Call(self, "file_bin_close", {file});
    return bytes;
}

// A header of the canonical layout; `format` extra bytes lengthen the
// format chunk (its size field says so) before "data".
Bytes Header(int channels, int rate, int bits, uint32_t dataSize, int formatExtra = 0) {
    Bytes h;
    // The cast keeps a character past 127 from becoming a negative int, since Bytes holds values
    // from 0 to 255.
    const auto text = [&](const char* t) { for (; *t; ++t) h.push_back(uint8_t(*t)); };
    // Low byte first: 22050 is 0x5622, so a width of 4 gives 22 56 00 00.
    const auto number = [&](uint32_t v, int width) { for (int k = 0; k < width; ++k) h.push_back(int((v >> (8 * k)) & 255)); };
    // Bytes in one frame, all channels together: 2 channels of 16 bits give 4.
    const int align = channels * bits / 8;
    text("RIFF");
    // Counts what follows this field: 4 bytes of "WAVE", 8 + 16 of the format chunk, 8 of the data
    // chunk's tag and size, then the extra bytes and the samples.
    number(36 + formatExtra + dataSize, 4);
    text("WAVE");
    text("fmt ");
    number(16 + formatExtra, 4);
    number(1, 2);
    number(channels, 2);
    number(rate, 4);
    number(rate * align, 4);
    number(align, 2);
    number(bits, 2);
    // The extra bytes sit between the format fields and "data", so they push that tag from offset
    // 36 to 36 + formatExtra.
    for (int k = 0; k < formatExtra; ++k) h.push_back(0);
    text("data");
    // Only the size is written here; a caller that wants samples appends them itself.
    number(dataSize, 4);
    return h;
}

class ByteWavScriptsRun : public StatementsRun {};

TEST_F(ByteWavScriptsRun, NumbersAndTextsAreWrittenInTheOrderTheFlagGives) {
    struct Case {
        const char* what;
        RValue value;
        int width;  // 0 with a text: a text
        bool flag;
        Bytes bytes;
    };
    RunProgram("INIZIA\nCICLO CONTINUO\n", [](CInstance* self) {
        // Numbers lose their fraction and then their high bytes: 300.7 becomes 300, or 0x12C, and
        // one byte keeps 0x2C. Characters are cut the same way, by code point and not by UTF-8
        // byte: U+00E9 gives E9 and U+20AC gives AC.
        const Case cases[] = {
            {"44100 low first", RValue(44100), 4, true, {0x44, 0xAC, 0x00, 0x00}},
            {"44100 high first", RValue(44100), 4, false, {0x00, 0x00, 0xAC, 0x44}},
            {"-1 in two bytes", RValue(-1), 2, true, {0xFF, 0xFF}},
            {"300.7 in one byte", RValue(300.7), 1, true, {0x2C}},
            {"only the low bytes", RValue(65536 + 5), 2, true, {0x05, 0x00}},
            {"no width", RValue(7), 0, true, {}},
            {"a tag reversed", Stmt_Text("RIFF"), -1, true, {'F', 'F', 'I', 'R'}},
            {"a tag in order", Stmt_Text("RIFF"), -1, false, {'R', 'I', 'F', 'F'}},
            {"characters past 127 and past 255", Stmt_Text("\xC3\xA9\xE2\x82\xAC"), -1, false, {0xE9, 0xAC}},
            {"an empty text", Stmt_Text(""), -1, false, {}},
        };
        for (const Case& c : cases) {
            const RValue file = Open(self, "out.bin", 1);
            // A negative width marks a text case, which leaves width 0 free for the number case
            // that must write nothing.
            if (c.width < 0)
                Script(kxl_Script_file_bin_write_string, self, {file, c.value, RValue(c.flag)});
            else
                Script(kxl_Script_file_bin_write_number, self, {file, c.value, RValue(c.width), RValue(c.flag)});
            // The handle has to be closed before Got opens the same name for reading.
            Call(self, "file_bin_close", {file});
            EXPECT_EQ(Got(self, "out.bin"), c.bytes) << c.what;
        }
    });
}

TEST_F(ByteWavScriptsRun, ReadingGivesNoNegativeNumberAndLeavesThePositionPastTheField) {
    struct Case {
        const char* what;
        Bytes bytes;
        int width;
        bool flag;
        bool text;
        RValue expected;
    };
    RunProgram("INIZIA\nCICLO CONTINUO\n", [](CInstance* self) {
        // The field's top bit is not a sign: FF FF reads as 65535 in either byte order, not as -1.
        const Case cases[] = {
            {"FF FF low first", {0xFF, 0xFF}, 2, true, false, RValue(65535)},
            {"FF FF high first", {0xFF, 0xFF}, 2, false, false, RValue(65535)},
            {"44100 low first", {0x44, 0xAC, 0x00, 0x00}, 4, true, false, RValue(44100)},
            {"44100 high first", {0x00, 0x00, 0xAC, 0x44}, 4, false, false, RValue(44100)},
            {"no width", {0x12}, 0, true, false, RValue(0)},
            {"a tag reversed", {'F', 'F', 'I', 'R'}, 4, true, true, Stmt_Text("RIFF")},
            {"a zero byte adds nothing", {'d', 0, 't', 'a'}, 4, false, true, Stmt_Text("dta")},
            {"bytes past 127 are their code points", {0x80, 0xFF}, 2, false, true, Stmt_Text("\xC2\x80\xC3\xBF")},
            {"no length", {'R'}, 0, false, true, Stmt_Text("")},
        };
        for (const Case& c : cases) {
            // One filler byte puts the field at offset 1, so a script that went back to the start
            // of the file would return a wrong value or position.
            Bytes file = {0x5A};
            file.insert(file.end(), c.bytes.begin(), c.bytes.end());
            Put(self, "in.bin", file);
            const RValue handle = Open(self, "in.bin", 0);
            Call(self, "file_bin_seek", {handle, RValue(1)});
            const RValue got =
                c.text ? Script(kxl_Script_file_bin_read_string, self, {handle, RValue(c.width), RValue(c.flag)})
                       : Script(kxl_Script_file_bin_read_number, self, {handle, RValue(c.width), RValue(c.flag)});
            // The position moves by the width asked for, not by the length of the result: "d", 0,
            // "t", "a" gives three characters yet ends at 5.
            EXPECT_EQ(Num(Call(self, "file_bin_position", {handle})), 1 + c.width) << c.what;
            Call(self, "file_bin_close", {handle});
            if (c.text) {
                // A failed ASSERT leaves the lambda and skips the remaining cases; the handle is
                // already closed by then.
                ASSERT_EQ(got.Kind(), VALUE_STRING) << c.what;
                EXPECT_STREQ(got.CStrOrEmpty(), c.expected.CStrOrEmpty()) << c.what;
            } else {
                EXPECT_EQ(Num(got), Num(c.expected)) << c.what;
            }
        }
        // An integer value stays one; a number comes back a number.
        EXPECT_EQ(Script(kxl_Script_byte_to_number, self, {RValue(int64_t(1)), RValue(2), RValue(1)}).Kind(), VALUE_INT64);
        // The first argument is the low byte: 1 + 2 * 256 = 513.
        EXPECT_EQ(Num(Script(kxl_Script_byte_to_number, self, {RValue(1.0), RValue(2), RValue(1)})), 513);
        // -2 ends in the byte 0xFE in two's complement, which comes back as 254.
        EXPECT_EQ(Num(Script(kxl_Script_number_to_byte, self, {RValue(-2), RValue(0)})), 254);
    });
}

TEST_F(ByteWavScriptsRun, TheHeaderIsReadAtItsFixedOffsets) {
    RunProgram("INIZIA\nCICLO CONTINUO\n", [](CInstance* self) {
        // Stereo, 22050 Hz, 16 bits, two frames and a half of data.
        Bytes plain = Header(2, 22050, 16, 10);
        // Adds the 10 sample bytes the header announces, for a file of 54 bytes.
        plain.resize(plain.size() + 10, 0);
        Put(self, "plain.wav", plain);
        RValue file = Open(self, "plain.wav", 0);
        EXPECT_TRUE(bool(Num(Script(kxl_Script_isWAV, self, {file}))));
        EXPECT_STREQ(Script(kxl_Script_WAV_get_subchunk1_ID, self, {file}).CStrOrEmpty(), "fmt ");
        // 36 + 10 bytes of data.
        EXPECT_EQ(Num(Script(kxl_Script_WAV_get_chunk_size, self, {file})), 46);
        EXPECT_EQ(Num(Script(kxl_Script_WAV_get_num_channels, self, {file})), 2);
        EXPECT_EQ(Num(Script(kxl_Script_WAV_get_sample_rate, self, {file})), 22050);
        // 22050 frames of 4 bytes each.
        EXPECT_EQ(Num(Script(kxl_Script_WAV_get_byte_rate, self, {file})), 88200);
        EXPECT_EQ(Num(Script(kxl_Script_WAV_get_bits_per_sample, self, {file})), 16);
        EXPECT_STREQ(Script(kxl_Script_WAV_get_subchunk2_ID, self, {file}).CStrOrEmpty(), "data");
        // An odd count of frames is a fraction, and the position is at the samples.
        EXPECT_EQ(Num(Script(kxl_Script_WAV_get_sample_count, self, {file})), 2.5);
        // The samples start at 44: 12 bytes up to "WAVE", 24 of the format chunk, 8 of the data
        // tag and size. The 10 bytes there, at 4 per frame, make the 2.5 above.
        EXPECT_EQ(Num(Call(self, "file_bin_position", {file})), 44);
        Call(self, "file_bin_close", {file});

        // A longer format chunk: the fields from offset 36 read what lies there.
        Bytes longer = Header(1, 8000, 16, 4, 2);
        longer.resize(longer.size() + 4, 0);
        Put(self, "longer.wav", longer);
        file = Open(self, "longer.wav", 0);
        // Called on a freshly opened file, so the getter has to reach offset 16 by itself.
        EXPECT_EQ(Num(Script(kxl_Script_WAV_get_subchunk1_size, self, {file})), 18);
        // Offset 36 now holds 0, 0, "d", "a", and zero bytes add nothing to a text.
        EXPECT_EQ(Script(kxl_Script_WAV_get_subchunk2_ID, self, {file}).CStrOrEmpty(), std::string("da"));
        // Offset 40 holds "t", "a" and the low half of the real size 4, so the bytes 74 61 04 00
        // are read low first.
        EXPECT_EQ(Num(Script(kxl_Script_WAV_get_subchunk2_size, self, {file})), 0x00046174);
        Call(self, "file_bin_close", {file});

        // Any other first tag is refused without the format being read.
        Bytes other = Header(1, 8000, 16, 0);
        // The tag becomes "RIFX", different in its last character only, so a check of fewer than
        // four characters would let it pass.
        other[3] = 'X';
        Put(self, "other.wav", other);
        file = Open(self, "other.wav", 0);
        EXPECT_FALSE(bool(Num(Script(kxl_Script_isWAV, self, {file}))));
        // Just the four tag bytes have been consumed; reading "WAVE" as well would have moved the
        // position further.
        EXPECT_EQ(Num(Call(self, "file_bin_position", {file})), 4);
        Call(self, "file_bin_close", {file});
    });
}

}  // namespace
