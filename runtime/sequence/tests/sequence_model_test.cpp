// The keyframe store's order and lookups, the curve channel's samples, and
// the tables' slots, without a game around them.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/sequence/sequence_model.h"

namespace {

// The tables are emptied before and after every test, so slots named by number below, such as 0
// and 2, do not depend on which test ran earlier.
class SequenceModelTest : public ::testing::Test {
protected:
    void SetUp() override { Sequences_Reset(); }
    void TearDown() override { Sequences_Reset(); }

    // Makes a new key under channel 0 on each call, so no two keyframes end up pointing at the
    // same key.
    static std::map<int32_t, CTrackKeyBase*> OneKey(int32_t type) {
        return {{0, TrackKey_Create(type)}};
    }
    static std::vector<float> Frames(const CKeyFrameStore& store) {
        std::vector<float> frames;
        for (const Keyframe* k : store.m_keyframes) frames.push_back(k->m_frame);
        return frames;
    }
    // Only the type and the points are set. The iteration count stays at the channel's default,
    // and the sample counts checked below rest on it.
    static CAnimCurveChannel* Channel(int32_t type, std::vector<std::pair<float, float>> points) {
        auto* channel = new CAnimCurveChannel;
        channel->m_type = type;
        for (auto [x, y] : points) {
            auto* p = new CCurvePoint;
            p->m_posx = x;
            p->m_value = y;
            channel->m_points.push_back(p);
        }
        return channel;
    }
};

TEST_F(SequenceModelTest, KeyframesStayInFrameOrderAndRefuseAnEqualFrame) {
    CKeyFrameStore store(TRACK_REAL);
    // Read after the store is made, so a larger stamp afterwards can only come from the
    // AddKeyframe calls.
    const int32_t before = g_SequenceChangeCounter;
    // Added as 10, 0, 5, so the sorted result shows that the store orders keyframes itself.
    for (float frame : {10.f, 0.f, 5.f}) EXPECT_TRUE(store.AddKeyframe(frame, 1, false, false, OneKey(TRACK_REAL)));
    EXPECT_EQ(Frames(store), (std::vector<float>{0, 5, 10}));
    // The refused keyframe has length 3 and the stored one length 1. Reading 1 back below shows
    // that the old keyframe was neither replaced nor altered.
    EXPECT_FALSE(store.AddKeyframe(5, 3, false, false, OneKey(TRACK_REAL)));
    EXPECT_EQ(store.GetCount(), 3);
    EXPECT_EQ(store.GetKeyframe(1)->m_length, 1);
    EXPECT_GT(store.m_changeStamp, before);
    EXPECT_TRUE(store.HasChangedSince(before));
}

TEST_F(SequenceModelTest, FindKeyAtCoversSpansGapsStretchAndTheEnd) {
    CKeyFrameStore store(TRACK_GRAPHIC);
    store.AddKeyframe(0, 10, false, false, OneKey(TRACK_GRAPHIC));
    store.AddKeyframe(20, 5, false, false, OneKey(TRACK_GRAPHIC));
    // The spans are 0 up to 10 and 20 up to 25, with 12 in the gap between them. A span excludes
    // its end, so 25 finds nothing in a sequence of 60 frames, but when the sequence itself ends
    // at 25 the last key still covers that frame.
    const struct {
        float frame, end;
        int32_t index;
    } kCases[] = {{5, 60, 0}, {12, 60, -1}, {20, 60, 1}, {25, 60, -1}, {25, 25, 1}, {-1, 60, -1}};
    for (const auto& c : kCases) EXPECT_EQ(store.FindKeyAt(c.frame, c.end), c.index) << c.frame << " of " << c.end;

    // A stretched keyframe reaches the next one; a stretched last one, everything after.
    CKeyFrameStore stretched(TRACK_GRAPHIC);
    // The length of 1 would end at frame 11, so a hit at 500 can only come from the stretch.
    stretched.AddKeyframe(10, 1, true, false, OneKey(TRACK_GRAPHIC));
    EXPECT_EQ(stretched.FindKeyAt(500, 60), 0);
    // The second keyframe now bounds the first at 30: 29.5 still belongs to index 0, and 30 itself
    // to index 1. Stretching reaches forwards only, so 9 finds nothing.
    stretched.AddKeyframe(30, 1, true, false, OneKey(TRACK_GRAPHIC));
    EXPECT_EQ(stretched.FindKeyAt(29.5f, 60), 0);
    EXPECT_EQ(stretched.FindKeyAt(30, 60), 1);
    EXPECT_EQ(stretched.FindKeyAt(9, 60), -1);
}

TEST_F(SequenceModelTest, ChannelSamplesFollowTheCurveType) {
    // Bezier: 2 x iterations samples per segment plus the last point.
    CAnimCurveChannel* bezier = Channel(CURVE_BEZIER, {{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(bezier->Evaluate(0.5f), 5);
    // One segment at the default of 16 iterations gives 2 × 16 + 1 = 33 samples; the smooth curve
    // below gives 16 + 1 = 17.
    EXPECT_EQ(bezier->m_samples.size(), 33u);
    EXPECT_FLOAT_EQ(bezier->m_samples.back().x, 1);
    // Smooth: iterations samples per segment plus the last; through both points.
    CAnimCurveChannel* smooth = Channel(CURVE_SMOOTH, {{0, 0}, {1, 1}});
    EXPECT_FLOAT_EQ(smooth->Evaluate(1), 1);
    EXPECT_EQ(smooth->m_samples.size(), 17u);
    EXPECT_FLOAT_EQ(smooth->Evaluate(0), 0);
    // Coincident points divide by nothing.
    CAnimCurveChannel* still = Channel(CURVE_SMOOTH, {{0.5f, 2}, {0.5f, 2}});
    EXPECT_FLOAT_EQ(still->Evaluate(0.5f), 2);
    // Two points at one position: the first one's value there.
    CAnimCurveChannel* step = Channel(CURVE_LINEAR, {{0.5f, 1}, {0.5f, 3}});
    EXPECT_FLOAT_EQ(step->Evaluate(0.5f), 1);
    // Ahead of the first point its value holds, so 0.25 reads the same 1 as the first point at
    // 0.5.
    EXPECT_FLOAT_EQ(step->Evaluate(0.25f), 1);
    // Too few points for a spline: the value there is, or 0.
    EXPECT_FLOAT_EQ(Channel(CURVE_BEZIER, {{0, 4}})->Evaluate(0.3f), 0);
    // A linear channel with a single point is constant: 4 at any position, though the point sits
    // at 0.
    EXPECT_FLOAT_EQ(Channel(CURVE_LINEAR, {{0, 4}})->Evaluate(0.3f), 4);
    EXPECT_FLOAT_EQ(Channel(CURVE_LINEAR, {})->Evaluate(0.3f), 0);
}

TEST_F(SequenceModelTest, TablesReuseEmptySlotsAndFindTheFirstName) {
    CAnimCurve* a = AnimCurve_Create();
    CAnimCurve* b = AnimCurve_Create();
    CAnimCurve* c = AnimCurve_Create();
    EXPECT_EQ(AnimCurve_Capacity(), 4);  // 1, 2, then 4
    a->m_name = b->m_name = "same";
    // Having a name is a flag of its own. The third curve never gets it, which is why its name
    // reads back as null at the end of this part.
    a->m_hasName = b->m_hasName = true;
    EXPECT_EQ(AnimCurve_Find("same"), 0);
    EXPECT_EQ(AnimCurve_Find("Same"), -1);
    // Emptying slot 0 moves the lookup on to the second curve with that name. The next curve
    // created takes slot 0 again, although slot 3 is also free, and the third keeps index 2
    // because slots never shift.
    AnimCurve_Destroy(a);
    EXPECT_EQ(AnimCurve_Find("same"), 1);
    EXPECT_FALSE(AnimCurve_IndexExists(0));
    EXPECT_EQ(AnimCurve_Create()->m_index, 0);
    EXPECT_EQ(c->m_index, 2);
    EXPECT_EQ(AnimCurve_GetName(2), nullptr);

    CSequence* s = Sequence_Create();
    EXPECT_TRUE(Sequence_IndexExists(s->m_index));
    EXPECT_FALSE(Sequence_IndexExists(-1));
    // The capacity is one past the last slot, so it is the smallest index that is out of range at
    // the top.
    EXPECT_FALSE(Sequence_IndexExists(Sequence_Capacity()));
}

TEST_F(SequenceModelTest, LinkedTracksReadTheKeysOfTheTrackTheyLinkTo) {
    CSequenceBaseTrack* holder = SequenceTrack_Create(TRACK_REAL);
    holder->m_keyframes->AddKeyframe(0, 1, false, false, OneKey(TRACK_REAL));
    CSequenceBaseTrack* linked = SequenceTrack_Create(TRACK_REAL);
    // The link is stored as the other track's id in a tag, not as a pointer, so it has to be
    // looked up when read.
    linked->m_tags[TAG_LINK] = holder->m_id;
    EXPECT_EQ(linked->GetLinkedTrack(), holder);
    // The linked track was given no keyframe of its own; the count of 1 is the holder's.
    EXPECT_EQ(linked->KeyframeCount(), 1);
    // A link to itself ends where it closes.
    holder->m_tags[TAG_LINK] = linked->m_id;
    // The two tracks now link to each other, so following links without a stop would never return.
    // Only the presence of a store is checked, not which track it belongs to.
    EXPECT_NE(linked->KeyframeStore(), nullptr);
    EXPECT_EQ(SequenceTrack_Create(12), nullptr);
    // A group has no keyframe store at all, so code that walks mixed tracks must allow for null
    // here.
    EXPECT_EQ(SequenceTrack_Create(TRACK_GROUP)->m_keyframes, nullptr);
}

}  // namespace
