// The head inside a nested sequence that a sequence track's keyframe plays:
// the time into the keyframe, scaled by the two sequences' speeds, wrapped by
// the nested sequence's loop mode.
#include <gtest/gtest.h>

#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_model.h"

namespace {

// Resetting on both sides keeps sequences and tracks of one test out of the next.
class SequenceNestedTest : public ::testing::Test {
protected:
    void SetUp() override { Sequences_Reset(); }
    void TearDown() override { Sequences_Reset(); }
};

TEST_F(SequenceNestedTest, TheNestedHeadFollowsTheKeyframeTheSpeedsAndTheLoopMode) {
    // Head 13 is 3 frames into the key. A nested speed of 60 over a parent's 30 gives a rate of 2
    // and so 6, as does an image speed of 2. Head 22 is 12 frames in, past the nested length of 8:
    // play once stops at 8, loop gives 12 - 8 = 4, and ping-pong gives 16 - 12 = 4 moving
    // backwards. The key ends at 10 + 20 = 30, and that frame is already outside.
    struct Case {
        const char* what;
        float parentSpeed;
        int32_t parentSpeedType;
        float nestedSpeed;
        int32_t loopMode;
        float imageSpeed;  // 0: no image speed parameter
        float head;
        bool found;
        float local, direction;
    };
    // The key plays the nested sequence (8 frames long) from frame 10 for 20 frames.
    const Case kCases[] = {
        {"frames per step: the time into the key", 1, 1, 1, 0, 0, 13, true, 3, 1},
        {"frames per second: the nested speed over the parent's", 30, 0, 60, 0, 0, 13, true, 6, 1},
        {"a parent standing still keeps the rate at one", 0, 0, 60, 0, 0, 13, true, 3, 1},
        {"the image speed parameter scales the rate", 1, 1, 1, 0, 2, 13, true, 6, 1},
        {"play once stops at the nested end", 1, 1, 1, 0, 0, 22, true, 8, 1},
        {"loop wraps", 1, 1, 1, 1, 0, 22, true, 4, 1},
        {"ping-pong comes back on an odd pass", 1, 1, 1, 2, 0, 22, true, 4, -1},
        {"before the key's first whole frame", 1, 1, 1, 0, 0, 9.5f, false, 0, 1},
        {"past the key's end", 1, 1, 1, 0, 0, 30, false, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each row clears the tables itself and builds its
        // sequences anew.
        Sequences_Reset();
        CSequence* parent = Sequence_Create();
        parent->m_length = 60;
        parent->m_playbackSpeed = c.parentSpeed;
        parent->m_playbackSpeedType = c.parentSpeedType;
        CSequence* nested = Sequence_Create();
        nested->m_length = 8;
        // The nested speed type is left at its default, so between rows only the parent's type
        // varies.
        nested->m_playbackSpeed = c.nestedSpeed;
        nested->m_loopmode = c.loopMode;
        CSequenceBaseTrack* track = SequenceTrack_Create(TRACK_SEQUENCE);
        CTrackKeyBase* key = TrackKey_Create(TRACK_SEQUENCE);
        key->m_index = nested->m_index;
        ASSERT_TRUE(track->KeyframeStore()->AddKeyframe(10, 20, false, false, {{0, key}}));
        auto* node = new TrackEvalNode;
        // The flag and the value are set together. A row with 0 touches neither, so the node stays
        // as it was made.
        if (c.imageSpeed != 0) {
            node->m_valueFlags |= 4;
            node->m_imagespeed = c.imageSpeed;
        }
        // No row expects -1 or 0 for these two, so a match below shows that the call wrote them.
        float local = -1, direction = 0;
        Keyframe* keyframe = nullptr;
        CTrackKeyBase* found = nullptr;
        CSequence* plays = Sequence_NestedAt(*parent, track, *node, c.head, &local, &direction, &keyframe, &found);
        EXPECT_EQ(plays, c.found ? nested : nullptr);
        // Where nothing plays, the results are not checked; the local and direction columns of
        // those rows only fill the table.
        if (!plays) continue;
        EXPECT_FLOAT_EQ(local, c.local);
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(found, key);
        EXPECT_EQ(keyframe, track->KeyframeStore()->GetKeyframe(0));
    }
}

TEST_F(SequenceNestedTest, AStretchedKeyPlaysUpToTheNextKeyOrTheParentsEnd) {
    CSequence* parent = Sequence_Create();
    parent->m_length = 60;
    parent->m_playbackSpeed = 1;
    parent->m_playbackSpeedType = 1;
    CSequence* nested = Sequence_Create();
    // At 100 frames the nested sequence outlasts both stretches, 30 and 20 frames long, so its
    // loop mode never alters the head.
    nested->m_length = 100;
    nested->m_playbackSpeed = 1;
    CSequenceBaseTrack* track = SequenceTrack_Create(TRACK_SEQUENCE);
    for (float frame : {10.0f, 40.0f}) {
        CTrackKeyBase* key = TrackKey_Create(TRACK_SEQUENCE);
        key->m_index = nested->m_index;
        // Both keys have length 1 and would end at 11 and 41. The heads tested below lie beyond
        // that and are reached only by the stretch.
        ASSERT_TRUE(track->KeyframeStore()->AddKeyframe(frame, 1, true, false, {{0, key}}));
    }
    const TrackEvalNode* node = new TrackEvalNode;
    float local = -1, direction = 0;
    Keyframe* keyframe = nullptr;
    CTrackKeyBase* key = nullptr;
    // Both speeds are 1, so the nested head is simply 25 - 10 = 15.
    ASSERT_NE(Sequence_NestedAt(*parent, track, *node, 25, &local, &direction, &keyframe, &key), nullptr);
    EXPECT_FLOAT_EQ(local, 15) << "the first key lasts until the second";
    // Measured from the second key: 59.5 - 40 = 19.5, half a frame before the parent ends.
    ASSERT_NE(Sequence_NestedAt(*parent, track, *node, 59.5f, &local, &direction, &keyframe, &key), nullptr);
    EXPECT_FLOAT_EQ(local, 19.5f) << "the last key lasts until the parent's end";
    EXPECT_EQ(keyframe, track->KeyframeStore()->GetKeyframe(1));
}

// A sprite-frames track runs evenly from one key's image to the next; after
// the last key it counts on over that key's length; before the first, the
// first key's image; with no key at or after the frame, -1.
TEST_F(SequenceNestedTest, SpriteFramesGiveTheImageBetweenTheirKeys) {
    CSequenceBaseTrack* track = SequenceTrack_Create(TRACK_SPRITE_FRAMES);
    for (auto [frame, image] : {std::pair{0.0f, 0}, {10.0f, 5}}) {
        CTrackKeyBase* key = TrackKey_Create(TRACK_SPRITE_FRAMES);
        key->m_index = image;
        // The first key's length of 10 reaches exactly to the second key. The second lasts 4
        // frames, and that length sets the pace after it.
        ASSERT_TRUE(track->KeyframeStore()->AddKeyframe(frame, frame == 0 ? 10.0f : 4.0f, false, false, {{0, key}}));
    }
    // Halfway from frame 0 to frame 10 gives half of the way from image 0 to image 5.
    EXPECT_FLOAT_EQ(SequenceSpriteFrames_GetImageIndexAt(track, 5), 2.5f);
    EXPECT_FLOAT_EQ(SequenceSpriteFrames_GetImageIndexAt(track, 0), 0);
    // Two of the last key's four frames have passed, which adds 2 / 4 to image 5.
    EXPECT_FLOAT_EQ(SequenceSpriteFrames_GetImageIndexAt(track, 12), 5.5f);
    // The last key ends at 10 + 4 = 14, so frame 20 is beyond every key.
    EXPECT_FLOAT_EQ(SequenceSpriteFrames_GetImageIndexAt(track, 20), -1);
    CSequenceBaseTrack* late = SequenceTrack_Create(TRACK_SPRITE_FRAMES);
    CTrackKeyBase* key = TrackKey_Create(TRACK_SPRITE_FRAMES);
    key->m_index = 3;
    // The only key starts at 6, so the read at frame 2 comes before it and gives its image
    // unchanged.
    late->KeyframeStore()->AddKeyframe(6, 2, false, false, {{0, key}});
    EXPECT_FLOAT_EQ(SequenceSpriteFrames_GetImageIndexAt(late, 2), 3);
}

}  // namespace
