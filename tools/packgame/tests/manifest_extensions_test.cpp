/*
 * Packs small JSON manifests with an extensions list through Manifest_PackGameJson and checks
 * either the finished image or the error text. Game wraps the list in a complete manifest, and
 * ReadBack walks the image and decodes its EXTN chunk, so what the packer writes is held against
 * the layout the runtime reads with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "tools/packgame/manifest.h"

namespace {

std::string Game(const std::string& extensions) {
    return R"({"header": {"version": 15, "name": "demo", "roomOrder": [0]}, "extensions": )" + extensions + "}";
}

// The EXTN chunk of the image, read back with the runtime's layout.
std::vector<ExtensionPackageSource> ReadBack(const std::vector<uint8_t>& image) {
    std::vector<ExtensionPackageSource> packages;
    // Chunks start after the image's 8-byte head, and each is a tag, a size and that many data
    // bytes. A chunk at 8 with 100 bytes of data puts the next one at 8 + 8 + 100 = 116.
    for (uint32_t at = 8; at < image.size(); at += 8 + Image_ReadU32(image.data() + at + 4)) {
        uint32_t tag = Image_ReadU32(image.data() + at);
        ChunkIn in(image.data(), uint32_t(image.size()), at + 8, Image_ReadU32(image.data() + at + 4), tag);
        if (tag == ChunkTag("EXTN")) EXTN_Layout(in, packages);
        EXPECT_TRUE(in.Ok()) << in.Error();
    }
    return packages;
}

TEST(ManifestExtensions, PackagesFilesFunctionsAndOptionsReadBackAsWritten) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(Game(R"([{"name": "Native", "version": "2.0",
        "files": [{"file": "native.so", "init": "start", "final": "stop",
                   "functions": [{"name": "add", "id": 3, "external": "ext_add", "arguments": ["real", "real"]},
                                 {"name": "join", "id": 7, "result": "text", "arguments": ["text"]}]},
                  {"file": "helpers.kxl"}],
        "options": [{"name": "on", "value": true}, {"name": "speed", "value": 2.5},
                    {"name": "label", "value": "hello"}]}])"),
                                      ".", image, error))
        << error;
    std::vector<ExtensionPackageSource> packages = ReadBack(image);
    ASSERT_EQ(packages.size(), 1u);
    const ExtensionPackageSource& p = packages[0];
    EXPECT_STREQ(p.name, "Native");
    // The JSON gives no identifier, so the package's name stands in for it.
    EXPECT_STREQ(p.identifier, "Native");
    EXPECT_STREQ(p.version, "2.0");
    ASSERT_EQ(p.files.size(), 2u);
    EXPECT_STREQ(p.files[0].fileName, "native.so");
    EXPECT_STREQ(p.files[0].initFunction, "start");
    EXPECT_STREQ(p.files[0].finalFunction, "stop");
    ASSERT_EQ(p.files[0].functions.size(), 2u);
    EXPECT_STREQ(p.files[0].functions[0].externalName, "ext_add");
    EXPECT_EQ(p.files[0].functions[0].id, 3u);
    // The JSON gives no kind either; 12 is what the packer writes by default.
    EXPECT_EQ(p.files[0].functions[0].kind, 12u);
    // "real" is stored as 2 and "text" as 1; the result type of "join" below uses the same number
    // for "text".
    EXPECT_EQ(p.files[0].functions[0].argumentTypes, (std::vector<uint32_t>{2, 2}));
    EXPECT_STREQ(p.files[0].functions[1].externalName, "join");  // the name when none is given
    EXPECT_EQ(p.files[0].functions[1].returnType, 1u);
    EXPECT_EQ(p.files[0].functions[1].argumentTypes, (std::vector<uint32_t>{1}));
    EXPECT_TRUE(p.files[1].functions.empty());
    ASSERT_EQ(p.options.size(), 3u);
    // An option's value is stored as the Base64 form of its text, and its kind follows the JSON
    // type: 0 for a boolean, 1 for a number, 2 for a string. The boolean is spelled with a capital
    // before it is encoded.
    EXPECT_STREQ(p.options[0].value, "VHJ1ZQ==");  // "True"
    EXPECT_EQ(p.options[0].kind, 0u);
    EXPECT_STREQ(p.options[1].value, "Mi41");  // "2.5"
    EXPECT_EQ(p.options[1].kind, 1u);
    EXPECT_STREQ(p.options[2].value, "aGVsbG8=");  // "hello"
    EXPECT_EQ(p.options[2].kind, 2u);
}

TEST(ManifestExtensions, MistakesAreNamed) {
    struct Case {
        const char* extensions;
        const char* error;
    };
    // Each list is correct down to the level under test, so the expected mistake is the one
    // reached: the last case gives the function an id to get past the check that stops the case
    // before it.
    const Case cases[] = {
        {R"([{"version": "1"}])", "extensions[0]: needs a name"},
        {R"([{"name": "a", "files": [{"init": "x"}]}])", "extensions[0].files[0]: needs a file"},
        {R"([{"name": "a", "files": [{"file": "a.so", "functions": [{"name": "f"}]}]}])",
         "extensions[0].files[0].functions[0]: needs an id"},
        {R"([{"name": "a", "files": [{"file": "a.so", "functions": [{"name": "f", "id": 1, "arguments": ["int"]}]}]}])",
         "extensions[0].files[0].functions[0].arguments: must be \"real\" or \"text\""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(Manifest_PackGameJson(Game(c.extensions), ".", image, error)) << c.extensions;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
