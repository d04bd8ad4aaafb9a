// The keyframes a moving play head crosses, and the wrapping of the head by
// the loop modes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "runtime/sequence/sequence_model.h"
#include "runtime/sequence/sequence_play.h"

namespace {

class SequencePlayTest : public ::testing::Test {
protected:
    void SetUp() override { Sequences_Reset(); }
    void TearDown() override { Sequences_Reset(); }

    // Event keyframes (no length) at the frames.
    static CKeyFrameStore* Events(std::vector<float> frames) {
        auto* store = new CKeyFrameStore(KEY_MESSAGE_EVENT);
        for (float frame : frames)
            store->AddKeyframe(frame, 0, false, false, {{0, TrackKey_Create(KEY_MESSAGE_EVENT)}});
        return store;
    }
    // The frames crossed, in the order they fire.
    static std::vector<float> Crossed(const CKeyFrameStore& store, int32_t mode, float from, float to, float dir,
                                      bool wrapped = false, float length = 10, float speed = 0.5f) {
        int32_t start[2], end[2];
        std::vector<float> frames;
        if (!GetKeyRangeBetween(store, mode, 1 / speed, length, from, to, dir, start, end, true, wrapped)) return frames;
        for (int r = 0; r < 2; ++r) {
            if (start[r] < 0) continue;
            int32_t step = start[r] <= end[r] ? 1 : -1;
            for (int32_t i = start[r];; i += step) {
                frames.push_back(store.GetKeyframe(i)->m_frame);
                if (i == end[r]) break;
            }
        }
        return frames;
    }
};

TEST_F(SequencePlayTest, TheWindowIncludesThePreviousHeadAndNotTheNewOne) {
    CKeyFrameStore* store = Events({0, 2, 5});
    EXPECT_EQ(Crossed(*store, 0, 2, 5, 1), (std::vector<float>{2}));
    EXPECT_EQ(Crossed(*store, 0, 5, 2, -1), (std::vector<float>{5}));
    EXPECT_EQ(Crossed(*store, 0, 0, 6, 1), (std::vector<float>{0, 2, 5}));
    EXPECT_EQ(Crossed(*store, 0, 6, 0, -1), (std::vector<float>{5, 2, 0}));
    EXPECT_TRUE(Crossed(*store, 0, 3, 4, 1).empty());
    EXPECT_TRUE(Crossed(*Events({}), 0, 0, 10, 1).empty());
}

TEST_F(SequencePlayTest, AWrapOrABounceCrossesBothSidesInTheOrderOfTravel) {
    CKeyFrameStore* store = Events({0, 0.2f, 9.7f, 9.9f});
    // Loop: from 9.8 past the end and on to 0.3.
    EXPECT_EQ(Crossed(*store, 1, 9.8f, 0.3f, 1, true), (std::vector<float>{9.9f, 0, 0.2f}));
    // Loop backwards from 0.1 past the start to 9.8.
    EXPECT_EQ(Crossed(*store, 1, 0.1f, 9.8f, -1, true), (std::vector<float>{0, 9.9f}));
    // Ping-pong, now moving back: up to the end and down to 9.7, crossing 9.9
    // twice; 9.7 itself fires on the next step.
    EXPECT_EQ(Crossed(*store, 2, 9.8f, 9.7f, -1, true), (std::vector<float>{9.9f, 9.9f}));
}

TEST_F(SequencePlayTest, LoopModesWrapTheHead) {
    CSequence* sequence = Sequence_Create();
    sequence->m_length = 10;
    const struct {
        int32_t mode;
        float head, direction;
        float wantHead, wantDirection;
        bool finished, wrapped;
    } kCases[] = {
        {0, 10.5f, 1, 10, 1, true, true},   // play once: the end in the direction of travel
        {0, -1, -1, 0, -1, true, true},
        {0, -1, 1, 0, 1, false, false},     // played backwards by the speed: no end
        {0, 0, 1, 0, 1, false, false},
        {0, 5, 1, 5, 1, false, false},
        {1, 10.3f, 1, 0.3f, 1, false, true},
        {1, 10, 1, 0, 1, false, true},
        {1, -0.5f, -1, 9.5f, -1, false, true},
        {2, 10.3f, 1, 9.7f, -1, false, true},
        {2, 10, 1, 10, -1, false, true},
        {2, -0.5f, -1, 0.5f, 1, false, true},
        {7, 12, 1, 12, 1, false, false},    // no such mode: nothing changes
    };
    for (const auto& c : kCases) {
        sequence->m_loopmode = c.mode;
        float head = c.head, direction = c.direction;
        bool finished = false, wrapped = false;
        Sequence_ApplyLoopMode(*sequence, &head, &direction, &finished, &wrapped);
        EXPECT_NEAR(head, c.wantHead, 1e-5) << c.mode << " from " << c.head;
        EXPECT_EQ(direction, c.wantDirection) << c.mode << " from " << c.head;
        EXPECT_EQ(finished, c.finished) << c.mode << " from " << c.head;
        EXPECT_EQ(wrapped, c.wrapped) << c.mode << " from " << c.head;
    }
}

}  // namespace
