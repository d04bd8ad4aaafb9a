// Every font of the program's game data draws every character the
// application's own texts can show: printable Latin-1 and each character
// beyond it that a string literal of the application's sources holds (its
// Italian messages, keyword phrases and warnings). A font that lacks one
// draws that letter as nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"

namespace {

namespace fs = std::filesystem;

void AddUtf8(const std::string& bytes, size_t& i, std::set<uint32_t>& out) {
    const auto c = uint8_t(bytes[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t value = extra ? c & (0x3Fu >> extra) : c;
    for (int k = 1; k <= extra && i + size_t(k) < bytes.size(); ++k)
        value = value << 6 | (uint8_t(bytes[i + size_t(k)]) & 0x3F);
    out.insert(value);
    i += size_t(extra);
}

// The characters beyond ASCII of the string literals of a C++ source text,
// escapes \uXXXX and \UXXXXXXXX decoded; comments and char literals are
// passed over.
std::set<uint32_t> LiteralChars(const std::string& source) {
    std::set<uint32_t> out;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (source[i] == '\'') {
            for (++i; i < source.size() && source[i] != '\''; ++i)
                if (source[i] == '\\') ++i;
        } else if (source.compare(i, 3, "R\"(") == 0) {
            const size_t end = source.find(")\"", i + 3);
            for (i += 3; i < end && i < source.size(); ++i)
                if (uint8_t(source[i]) >= 0x80) AddUtf8(source, i, out);
            if (end == std::string::npos) break;
            i = end + 1;
        } else if (source[i] == '"') {
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] == '\\' && i + 1 < source.size()) {
                    const char kind = source[i + 1];
                    const size_t digits = kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
                    const uint32_t value =
                        digits ? uint32_t(std::stoul(source.substr(i + 2, digits), nullptr, 16)) : 0;
                    if (value >= 0x80) out.insert(value);
                    i += 1 + digits;
                } else if (uint8_t(source[i]) >= 0x80) {
                    AddUtf8(source, i, out);
                }
            }
        }
    }
    return out;
}

// The characters beyond printable ASCII of every string literal in the
// application's sources (tests left out).
std::set<uint32_t> ApplicationChars() {
    std::set<uint32_t> out;
    for (const auto& entry : fs::recursive_directory_iterator(ORVENA_APP_DIR)) {
        const fs::path& path = entry.path();
        // Judged within the application's folder: the checkout itself may lie
        // under a folder named "tests".
        const std::string inApp = "/" + fs::relative(path, ORVENA_APP_DIR).string();
        if (!entry.is_regular_file() || inApp.find("/tests/") != std::string::npos) continue;
        const std::string ext = path.extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".def") continue;
        std::ifstream file(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        for (uint32_t c : LiteralChars(text)) out.insert(c);
    }
    return out;
}

TEST(GamedataFonts, TheLiteralScanFindsWhatTextsHoldAndNothingElse) {
    const std::string source =
        "// un commento con ü\n"
        "/* e uno con ß */\n"
        "const char* a = \"città\";\n"
        "const char* b = \"l\\u2019illusione \\\"è\\\"\";\n"
        "char c = '\"';\n"
        "const char* d = R\"(più)\";\n";
    EXPECT_EQ(LiteralChars(source), (std::set<uint32_t>{0xE0, 0x2019, 0xE8, 0xF9}));
}

TEST(GamedataFonts, EveryPackedFontCarriesLatin1AndTheApplicationsOtherChars) {
    std::set<uint32_t> wanted = ApplicationChars();
    // The scan reached the texts: the Italian letters and the typographic
    // apostrophe of the run host's warnings are among them.
    for (uint32_t c : {0xE8u, 0xE0u, 0xF9u, 0x2019u}) EXPECT_TRUE(wanted.count(c)) << std::hex << c;
    for (uint32_t c = 32; c <= 255; ++c)
        if (c < 127 || c >= 160) wanted.insert(c);

    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_Pack(ORVENA_GAMEDATA_DIR, image, error)) << error;
    std::vector<FontRecord> fonts;
    bool found = false;
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        if (Image_ReadU32(image.data() + at) != ChunkTag("FONT")) continue;
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4),
                   ChunkTag("FONT"));
        FONT_Layout(in, fonts, 15);
        ASSERT_TRUE(in.Ok()) << in.Error();
        found = true;
    }
    ASSERT_TRUE(found);
    int present = 0;
    for (const FontRecord& font : fonts) {
        if (!font.present) continue;
        ++present;
        std::set<uint32_t> carried;
        for (const FontGlyphRecord& g : font.glyphs) carried.insert(uint16_t(g.ch));
        for (uint32_t c : wanted) EXPECT_TRUE(carried.count(c)) << font.name << " lacks U+" << std::hex << c;
        // A char a font lacks (the tabs after a line break) draws as nothing,
        // not as the substitute box.
        EXPECT_FALSE(carried.count(0x25AF)) << font.name;
    }
    EXPECT_GE(present, 2);
}

}  // namespace
