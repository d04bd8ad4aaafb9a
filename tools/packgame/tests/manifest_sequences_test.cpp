/*
 * Packs animation curves, sequences and timelines from JSON and reads the ACRV, SEQN and TMLN
 * chunks back through their layouts, then checks that mistakes are reported with their place. The
 * fixture puts a small list of compiled entries in place before each test, since timeline moments
 * name their code and the pack looks the name up there. Manifest_SetCompiledEntries changes state
 * that outlives a test, so the former list is put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/sequence_layouts.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_code.h"

namespace {

// Order matters here: the position in this array is the code index, so the timeline entry is
// expected as 1.
const char* const kEntries[] = {"kxl_Object_o_Create_0", "kxl_Timeline_tl_0"};

class ManifestSequences : public ::testing::Test {
protected:
    // The setter hands back the list it replaces, which TearDown needs. The 2 must match the
    // length of kEntries.
    void SetUp() override { m_previous = Manifest_SetCompiledEntries({kEntries, 2}); }
    void TearDown() override { Manifest_SetCompiledEntries(m_previous); }

    // A comma stands before the sections, so the text must hold at least one JSON member.
    static std::string Game(const std::string& sections) {
        return R"({"header": {"version": 15, "name": "g"}, )" + sections + "}";
    }
    // Finds the chunk with the tag and runs the given layout over it. The tag is four letters and
    // the closing zero, hence char[5]. A failed ASSERT here leaves just this function, not the
    // calling test, so callers check the record count before they index.
    template <class Records, class Layout>
    static void Read(const std::vector<uint8_t>& image, const char (&tag)[5], Records& records, Layout layout) {
        uint32_t at = 0;
        for (uint32_t p = 8; p + 8 <= image.size(); p += 8 + Image_ReadU32(image.data() + p + 4))
            if (Image_ReadU32(image.data() + p) == ChunkTag(tag)) at = p + 8;
        ASSERT_NE(at, 0u) << tag;
        // at points past the chunk header, so the size word is the four bytes before it.
        ChunkIn in(image.data(), uint32_t(image.size()), at, Image_ReadU32(image.data() + at - 4), ChunkTag(tag));
        layout(in, records);
        ASSERT_TRUE(in.Ok()) << in.Error();
    }

private:
    ManifestEntryList m_previous{};
};

TEST_F(ManifestSequences, CurvesSequencesAndTimelinesReadBackAsWritten) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(Manifest_PackGameJson(
        Game(R"("animCurves": [{"name": "ac", "channels": [{"name": "x", "type": "bezier", "iterations": 4,
                  "points": [[0, 0], [1, 2, 0.1, 0.2, 0.3, 0.4]]}]}],
               "sequences": [{"name": "seq", "length": 60, "loopmode": 1, "xorigin": -3,
                  "tracks": [{"kind": "RealTrack", "name": "alpha", "interpolation": 1,
                              "curves": [{"channels": [{"points": [[0, 1]]}]}],
                              "keyframes": [{"frame": 2, "length": 3, "value": 0.5, "curve": 0}],
                              "tracks": [{"kind": "GroupTrack", "visible": false}]},
                             {"kind": "TextTrack", "keyframes": [{"value": "hi", "wrap": true, "alignment": 258}]},
                             {"kind": "ParticleTrack", "keyframes": [{"length": 4, "value": 2}, {"frame": 4}]}],
                  "messages": [{"frame": 10, "events": ["a", "b"]}],
                  "moments": [{"frame": 20, "function": "scr_hit"}]},
                 null],
               "timelines": [{"name": "tl", "moments": [{"step": 2, "code": "kxl_Timeline_tl_0"}, {"step": 5}]}])"),
        ".", image, error))
        << error;

    std::vector<CurveSource> curves;
    Read(image, "ACRV", curves, ACRV_Layout<ChunkIn>);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_STREQ(curves[0].name, "ac");
    ASSERT_EQ(curves[0].channels.size(), 1u);
    EXPECT_EQ(curves[0].channels[0].type, 2);
    EXPECT_EQ(curves[0].channels[0].iterations, 4);
    ASSERT_EQ(curves[0].channels[0].points.size(), 2u);
    // Points with two and with six numbers pass here, and 0.4 is the sixth; three numbers are
    // refused in the test below.
    EXPECT_FLOAT_EQ(curves[0].channels[0].points[1].bezierY1, 0.4f);

    std::vector<SequenceSource> sequences;
    Read(image, "SEQN", sequences, SEQN_Layout<ChunkIn>);
    // The null entry counts, so there are two sequences and the second is not present.
    ASSERT_EQ(sequences.size(), 2u);
    EXPECT_FALSE(sequences[1].present);
    const SequenceSource& s = sequences[0];
    EXPECT_STREQ(s.name, "seq");
    EXPECT_EQ(s.loopmode, 1);
    EXPECT_EQ(s.xorigin, -3);
    ASSERT_EQ(s.tracks.size(), 3u);
    const SeqTrackSource& alpha = s.tracks[0];
    // The JSON kind gets KX in front: RealTrack becomes KXRealTrack.
    EXPECT_STREQ(alpha.modelName, "KXRealTrack");
    EXPECT_EQ(alpha.interpolation, 1);
    ASSERT_EQ(alpha.resources.size(), 1u);
    ASSERT_EQ(alpha.resources[0].curve.size(), 1u);
    ASSERT_EQ(alpha.tracks.size(), 1u);
    // A visible value of false is stored as a tag of kind 1 on the track.
    ASSERT_EQ(alpha.tracks[0].tags.size(), 1u);
    EXPECT_EQ(alpha.tracks[0].tags[0].kind, 1);
    ASSERT_EQ(alpha.keyframes.size(), 1u);
    EXPECT_FLOAT_EQ(alpha.keyframes[0].frame, 2);
    EXPECT_FLOAT_EQ(alpha.keyframes[0].channels[0].value, 0.5f);
    // The key's curve number, 0, is kept in c; the curve itself is in the track's resources.
    EXPECT_EQ(alpha.keyframes[0].channels[0].c, 0);
    const SeqChannelSource& text = s.tracks[1].keyframes[0].channels[0];
    EXPECT_STREQ(text.text, "hi");
    // For a text key, wrap goes into b and alignment into c. 258 does not fit in one byte, so c
    // must be kept whole.
    EXPECT_EQ(text.b, 1);
    EXPECT_EQ(text.c, 258);
    // A particle key names its particle system asset; without one it names none.
    const SeqTrackSource& particles = s.tracks[2];
    EXPECT_STREQ(particles.modelName, "KXParticleTrack");
    ASSERT_EQ(particles.keyframes.size(), 2u);
    EXPECT_EQ(particles.keyframes[0].channels[0].a, 2);
    EXPECT_EQ(particles.keyframes[1].channels[0].a, -1);
    ASSERT_EQ(s.messageEvents.size(), 1u);
    // Both events of frame 10 share one channel and keep their order.
    ASSERT_EQ(s.messageEvents[0].channels[0].texts.size(), 2u);
    EXPECT_STREQ(s.messageEvents[0].channels[0].texts[1], "b");
    ASSERT_EQ(s.moments.size(), 1u);
    EXPECT_STREQ(s.moments[0].channels[0].text, "scr_hit");

    std::vector<TimelineSource> timelines;
    Read(image, "TMLN", timelines, TMLN_Layout<ChunkIn>);
    ASSERT_EQ(timelines.size(), 1u);
    EXPECT_STREQ(timelines[0].name, "tl");
    ASSERT_EQ(timelines[0].moments.size(), 2u);
    EXPECT_EQ(timelines[0].moments[0].step, 2);
    EXPECT_TRUE(timelines[0].moments[0].hasCode);
    EXPECT_EQ(timelines[0].moments[0].codeIndex, 1u);
    EXPECT_FALSE(timelines[0].moments[1].hasCode);
}

TEST_F(ManifestSequences, MistakesNameWhereTheyStand) {
    const struct {
        const char* sections;
        const char* error;
    } kCases[] = {
        {R"("sequences": [{"length": 1}])", "sequences[0]: has no name"},
        {R"("sequences": [{"name": "s", "tracks": [{"kind": "WobbleTrack"}]}])", "sequences[0].tracks[0].kind"},
        {R"("sequences": [{"name": "s", "loopmode": 3}])", "sequences[0].loopmode"},
        {R"("animCurves": [{"name": "c", "channels": [{"type": "wavy"}]}])", "animCurves[0].channels[0].type"},
        {R"("animCurves": [{"name": "c", "channels": [{"points": [[1, 2, 3]]}]}])", "animCurves[0].channels[0].points[0]"},
        {R"("timelines": [{"name": "t", "moments": [{"step": 3}, {"step": 3}]}])", "timelines[0].moments[1].step"},
        {R"("timelines": [{"name": "t", "moments": [{"step": 1, "code": "kxl_nothing"}]}])", "timelines[0].moments[0].code"},
    };
    // For the two moments at step 3 the error names moments[1]: the first is fine by itself and
    // the second repeats its step.
    for (const auto& c : kCases) {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(Manifest_PackGameJson(Game(c.sections), ".", image, error)) << c.sections;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.sections << " gave " << error;
    }
}

}  // namespace
