/*
 * Checks the MD5 and SHA-1 code against known digests, once through the one-call functions and
 * again through the init, update and final steps. Feeding the same text in pieces of different
 * sizes shows that the result does not depend on how the input is split. A last test fixes what a
 * finished SHA-1 state does when it is finished again or fed more.
 */
#include "runtime/io/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text carries its own length, which the tests pass on, and a repeated letter can be built to
// any size.
struct Vector {
    std::string text;
    const char* md5;
    const char* sha1;
};

// Published vectors, and lengths around the padding's turn: 55 bytes end in
// one final block, 56 and 63 need a second, 64 fills a block exactly.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65", "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218", "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5", "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367", "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8", "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
};

// Fed in pieces of the given size, so blocks fill across updates.
std::string Md5InPieces(const std::string& text, size_t piece) {
    MD5_State state;
    MD5_Init(&state);
    // The last piece is cut to what is left: 64 bytes by 7 make nine pieces of 7 and one of 1.
    for (size_t at = 0; at < text.size(); at += piece)
        MD5_Update(&state, text.data() + at, uint32_t(std::min(piece, text.size() - at)));
    MD5_Final(&state);
    return MD5_Text(state);
}

std::string Sha1InPieces(const std::string& text, size_t piece) {
    SHA1_State state;
    SHA1_Init(&state);
    for (size_t at = 0; at < text.size(); at += piece)
        SHA1_Update(&state, text.data() + at, std::min(piece, text.size() - at));
    // Final reports with 1 that the state is good, and the text is only meaningful then.
    EXPECT_EQ(SHA1_Final(&state), 1);
    return SHA1_Text(state);
}

TEST(Digest, PublishedVectorsWholeAndInPieces) {
    for (const Vector& v : kVectors) {
        EXPECT_EQ(Digest_MD5Text(v.text.data(), v.text.size()), v.md5) << v.text.size();
        EXPECT_EQ(Digest_SHA1Text(v.text.data(), v.text.size()), v.sha1) << v.text.size();
        // Pieces of 63 stop one byte short of a 64-byte block, so the next update has to complete
        // one block and start another. Pieces of 7 cross the block end at changing places.
        for (size_t piece : {1, 7, 63}) {
            EXPECT_EQ(Md5InPieces(v.text, piece), v.md5) << v.text.size() << " by " << piece;
            EXPECT_EQ(Sha1InPieces(v.text, piece), v.sha1) << v.text.size() << " by " << piece;
        }
    }
}

TEST(Digest, Sha1FinishedStateStaysAndFeedingItCorruptsIt) {
    SHA1_State state;
    SHA1_Init(&state);
    SHA1_Update(&state, "abc", 3);
    ASSERT_EQ(SHA1_Final(&state), 1);
    // Finishing twice must not pad again: the call still returns 1 and the digest stays the same.
    EXPECT_EQ(SHA1_Final(&state), 1);
    EXPECT_EQ(SHA1_Text(state), "a9993e364706816aba3e25717850c26c9cd0d89d");
    uint8_t bytes[20];
    SHA1_Bytes(state, bytes);
    // The raw bytes come in the order of the text, so the first and last match its outer hex
    // pairs, a9 and 9d.
    EXPECT_EQ(bytes[0], 0xa9);
    EXPECT_EQ(bytes[19], 0x9d);

    SHA1_Update(&state, "", 0);  // nothing to feed changes nothing
    EXPECT_EQ(SHA1_Final(&state), 1);
    // Real input after the finish spoils the state, and the next Final reports that with 0.
    SHA1_Update(&state, "d", 1);
    EXPECT_EQ(SHA1_Final(&state), 0);
}

}  // namespace
