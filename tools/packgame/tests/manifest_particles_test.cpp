/*
 * Packs particle emitters and systems from JSON and reads them back from the PSEM and PSYS chunks.
 * ChunkAt finds a chunk's data and Read runs a layout over it, returning failure instead of
 * failing the test, since one test damages the image and expects the reader to refuse it. The last
 * test checks that a mistake is reported with its place in the manifest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/chunk_layouts.h"
#include "runtime/data/particle_layouts.h"
#include "tools/packgame/manifest.h"

namespace {

std::string Game(const std::string& emitters, const std::string& systems) {
    return R"({"header": {"version": 15, "name": "g"}, "particleEmitters": )" + emitters +
           R"(, "particleSystems": )" + systems + "}";
}

// The data offset of the chunk in the image, 0 when there is none.
uint32_t ChunkAt(const std::vector<uint8_t>& image, uint32_t tag) {
    // The result lies just past the chunk's 8-byte head, so the size is found 4 bytes before it.
    // The first chunk's data starts at 16, which leaves 0 free to mean that there is none.
    for (uint32_t at = 8; at + 8 <= image.size(); at += 8 + Image_ReadU32(image.data() + at + 4))
        if (Image_ReadU32(image.data() + at) == tag) return at + 8;
    return 0;
}

// A missing chunk fails the test and returns false with error unchanged. A layout error only sets
// error and returns false, which the caller may be expecting.
template <class Chunk, class Layout>
bool Read(const std::vector<uint8_t>& image, uint32_t tag, Chunk& chunk, Layout layout, std::string& error) {
    const uint32_t at = ChunkAt(image, tag);
    EXPECT_NE(at, 0u) << tag;
    if (at == 0) return false;
    ChunkIn in(image.data(), uint32_t(image.size()), at, Image_ReadU32(image.data() + at - 4), tag);
    layout(in, chunk);
    error = in.Ok() ? "" : in.Error();
    return in.Ok();
}

// Short JSON lists spread over several fields: "speed" is minimum, maximum, increase and wiggle,
// and "gravity" is amount and direction. Two names cross over: "regionShape" lands in shape, while
// "shape" lands in particleShape.
TEST(ManifestParticles, DesignsAndSystemsReadBackAsWritten) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(
        Game(R"([{"name": "em_sparks", "mode": "burst", "number": 2.5, "region": [10, 20, 30, 40],
                  "regionShape": 1, "delay": [1, 3], "delayUnit": "seconds", "shape": 4,
                  "life": [20, 30], "speed": [1, 3, -0.5, 0.25], "gravity": [0.2, 270],
                  "colours": [4278190335, 2164195328, 16711680], "additive": true,
                  "deathType": 1, "deathCount": 4},
                 {"name": "em_smoke"}])",
             R"([{"name": "ps_both", "origin": [5, -6], "oldestFirst": false, "globalSpace": true,
                  "emitters": [0, 1]}])"),
        ".", image, error))
        << error;
    ParticleEmittersChunk emitters;
    ASSERT_TRUE(Read(image, ChunkTag("PSEM"), emitters, PSEM_Layout<ChunkIn>, error)) << error;
    ASSERT_EQ(emitters.emitters.size(), 2u);
    const ParticleEmitterSource& e = emitters.emitters[0];
    EXPECT_STREQ(e.name, "em_sparks");
    EXPECT_EQ(e.mode, 1);
    EXPECT_FLOAT_EQ(e.number, 2.5f);
    EXPECT_FLOAT_EQ(e.regionX, 10);
    EXPECT_FLOAT_EQ(e.regionHeight, 40);
    EXPECT_EQ(e.shape, 1);
    EXPECT_FLOAT_EQ(e.delayMax, 3);
    EXPECT_EQ(e.delayUnit, 0);
    EXPECT_EQ(e.particleShape, 4);
    EXPECT_FLOAT_EQ(e.lifeMax, 30);
    EXPECT_FLOAT_EQ(e.speedIncr, -0.5f);
    EXPECT_FLOAT_EQ(e.speedWiggle, 0.25f);
    EXPECT_FLOAT_EQ(e.gravityDirection, 270);
    // Above the largest signed 32-bit number, so a colour must pass through the packer as
    // unsigned.
    EXPECT_EQ(e.startColour, 4278190335u);
    EXPECT_EQ(e.middleColour, 2164195328u);
    EXPECT_TRUE(e.additive);
    EXPECT_EQ(e.deathType, 1);
    EXPECT_EQ(e.deathCount, 4);
    EXPECT_STREQ(emitters.emitters[1].name, "em_smoke");
    EXPECT_EQ(emitters.emitters[1].mode, 0) << "a stream unless told";

    ParticleSystemsChunk systems;
    ASSERT_TRUE(Read(image, ChunkTag("PSYS"), systems, PSYS_Layout<ChunkIn>, error)) << error;
    ASSERT_EQ(systems.systems.size(), 1u);
    const ParticleSystemSource& s = systems.systems[0];
    EXPECT_STREQ(s.name, "ps_both");
    EXPECT_EQ(s.originX, 5);
    EXPECT_EQ(s.originY, -6);
    // "oldestFirst": false is stored as draw order 1.
    EXPECT_EQ(s.drawOrder, 1);
    EXPECT_TRUE(s.globalSpace);
    // A system refers to its emitters by their place in the particleEmitters list.
    EXPECT_EQ(s.emitters, (std::vector<uint32_t>{0, 1}));
}

TEST(ManifestParticles, AnEmitterListPastTheDataIsRefused) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(Game(R"([{"name": "e"}])", R"([{"name": "s", "emitters": [0]}])"), ".", image,
                                      error));
    const uint32_t at = ChunkAt(image, ChunkTag("PSYS"));
    // The word 8 bytes into the chunk's data is the offset of the first system's record, counted
    // from the start of the image. The number of emitters stands 20 bytes into that record.
    const uint32_t record = Image_ReadU32(image.data() + at + 8);
    // At four bytes an entry, 0x80000000 entries come to 0 in 32-bit arithmetic and 0xFFFFFFFF to
    // 0xFFFFFFFC, so a bounds check that wraps would let the first through. 0x1000000 does not
    // wrap but asks for 64 MiB, far past the end of this image.
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu, 0x1000000u}) {
        std::vector<uint8_t> damaged = image;
        // Writes the count low byte first, the order the image is read in.
        for (int b = 0; b < 4; ++b) damaged[record + 20 + b] = uint8_t(count >> (8 * b));
        ParticleSystemsChunk systems;
        EXPECT_FALSE(Read(damaged, ChunkTag("PSYS"), systems, PSYS_Layout<ChunkIn>, error)) << count;
    }
}

TEST(ManifestParticles, MistakesNameWhereTheyStand) {
    struct Case {
        const char* emitters;
        const char* systems;
        const char* error;
    } cases[] = {
        {R"([{"mode": "burst"}])", "[]", "particleEmitters[0]: has no name"},
        {R"([{"name": "e", "mode": "sometimes"}])", "[]", "particleEmitters[0].mode"},
        {R"([{"name": "e", "shape": 14}])", "[]", "particleEmitters[0].shape"},
        {R"([{"name": "e", "speed": [1, 2, 3]}])", "[]", "particleEmitters[0].speed"},
        {R"([{"name": "e", "life": [1, 2, 3, 4]}])", "[]", "particleEmitters[0].life"},
        {R"([{"name": "e", "delayUnit": "hours"}])", "[]", "particleEmitters[0].delayUnit"},
        {R"([{"name": "e", "colours": [1, 2]}])", "[]", "particleEmitters[0].colours"},
        {R"([{"name": "e", "sparkle": 1}])", "[]", "unknown key \"sparkle\""},
        {"[]", R"([{"emitters": [0]}])", "particleSystems[0]: has no name"},
        {"[]", R"([{"name": "s", "origin": [1]}])", "particleSystems[0].origin"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(Manifest_PackGameJson(Game(c.emitters, c.systems), ".", image, error)) << c.emitters << c.systems;
        // Most cases give only the path of the faulty key, so the wording after it may change
        // without breaking them.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.emitters << c.systems << " gave " << error;
    }
}

}  // namespace
