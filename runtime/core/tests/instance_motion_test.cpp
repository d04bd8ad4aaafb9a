/*
 * Drives the per step motion of a CInstance: friction and gravity, animation, paths and the
 * playhead of a sprite's sequence. The fixture swaps the global service table for stubs before
 * each test and restores it afterwards. The stubs answer from file-level variables, so a test sets
 * those and the instance's members first, then calls a step method and compares the members or the
 * recorded events.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"

namespace {

// What the stubbed sprite 0 reports. Under the new model speedType 0 makes speed a rate per
// second, and 1 a rate per game frame.
struct Sprite {
    int32_t frames;
    float speed;
    int32_t speedType;
};
Sprite g_sprite{};
bool g_newModel = false;
double g_fps = 30;
std::vector<int32_t> g_events;  // type * 100 + number

class InstanceMotion : public ::testing::Test {
protected:
    // The events are cleared here, but g_newModel, g_sprite and g_fps stay as the last test left
    // them, so a test that changes g_fps has to put it back.
    void SetUp() override {
        m_saved = g_InstanceServices;
        // Starting from an empty table leaves out the services not set below; the path test counts
        // on advancePath being absent at first.
        g_InstanceServices = {};
        g_InstanceServices.spriteInfo = [](int32_t sprite, CInstanceSpriteInfo* info) {
            if (sprite != 0) return false;
            info->frameCount = g_sprite.frames;
            info->playbackSpeed = g_sprite.speed;
            info->playbackSpeedType = g_sprite.speedType;
            return true;
        };
        g_InstanceServices.newGameModel = [] { return g_newModel; };
        g_InstanceServices.gameSpeed = [] { return g_fps; };
        g_InstanceServices.performEvent = [](CInstance*, int32_t type, int32_t number) {
            g_events.push_back(type * 100 + number);
            return true;
        };
        g_events.clear();
        instance = new CInstance(10, 20, 100001, -1, false);
    }
    void TearDown() override {
        delete instance;
        g_InstanceServices = m_saved;
    }

    CInstance* instance = nullptr;

private:
    CInstanceServices m_saved{};
};

TEST_F(InstanceMotion, FrictionSlowsTowardsZeroAndNeverReverses) {
    // Friction comes off the size of the speed and stops at 0: 0.5 with friction 1 gives 0, not
    // -0.5. A negative friction speeds up, so 2 becomes 3.
    struct Row {
        float speed, friction, after;
    } rows[] = {
        {3, 1, 2}, {-3, 1, -2}, {0.5f, 1, 0}, {-0.5f, 1, 0}, {0, 1, 0}, {2, -1, 3}, {4, 0, 4},
    };
    for (const Row& row : rows) {
        // The rows share one instance. Direction 0 points along x, so the whole speed must show up
        // in m_hspeed.
        instance->m_direction = 0;
        instance->SetSpeed(row.speed);
        instance->m_friction = row.friction;
        instance->ApplyFrictionGravity();
        EXPECT_FLOAT_EQ(instance->m_speed, row.after) << row.speed << " with friction " << row.friction;
        EXPECT_FLOAT_EQ(instance->m_hspeed, row.after) << "hspeed follows the speed";
    }
}

TEST_F(InstanceMotion, GravityAddsToTheSpeedsAlongItsDirection) {
    instance->m_gravity = 0.5f;  // straight down by default (direction 270)
    instance->ApplyFrictionGravity();
    instance->ApplyFrictionGravity();
    EXPECT_NEAR(instance->m_hspeed, 0, 1e-6);
    EXPECT_FLOAT_EQ(instance->m_vspeed, 1);
    EXPECT_FLOAT_EQ(instance->m_direction, 270);
    EXPECT_FLOAT_EQ(instance->m_speed, 1);

    // Friction acts first, on the speed gravity left in the last step.
    instance->m_friction = 0.25f;
    instance->ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(instance->m_vspeed, 1.25f);
}

TEST_F(InstanceMotion, TheImageAdvancesAndEachWrapEndsTheAnimationOnce) {
    // The step is m_imageSpeed, under the new model times the sprite's speed, and for a per second
    // rate also divided by the game speed: 60 / 30 moves the index from 3 to 5, and a wrap by 4
    // frames leaves 1. The frame count is applied once at most, so 0 + 9 ends at 5, beyond the
    // last frame.
    struct Row {
        const char* what;
        bool newModel;
        Sprite sprite;
        int32_t spriteIndex;
        float imageSpeed, from, to;
        size_t endEvents;
    } rows[] = {
        {"inside the frames", false, {4, 1, 1}, 0, 1, 1, 2, 0},
        {"past the last frame", false, {4, 1, 1}, 0, 1, 3.5f, 0.5f, 1},
        {"below frame 0", false, {4, 1, 1}, 0, -1, 0.5f, 3.5f, 1},
        {"only one wrap however far", false, {4, 1, 1}, 0, 9, 0, 5, 1},
        {"the old model ignores the sprite's speed", false, {4, 3, 0}, 0, 1, 0, 1, 0},
        {"per game frame", true, {4, 2, 1}, 0, 0.5f, 0, 1, 0},
        {"per second at 30 steps", true, {4, 15, 0}, 0, 1, 0, 0.5f, 0},
        {"per second wraps too", true, {4, 60, 0}, 0, 1, 3, 1, 1},
        {"no sprite counts on", true, {4, 2, 1}, 7, 1, 5, 6, 0},
        {"a sprite without frames counts on", false, {0, 1, 1}, 0, 1, 5, 6, 0},
    };
    for (const Row& row : rows) {
        g_newModel = row.newModel;
        g_sprite = row.sprite;
        g_events.clear();
        instance->m_spriteIndex = row.spriteIndex;
        instance->m_imageSpeed = row.imageSpeed;
        instance->m_imageIndex = row.from;
        instance->AdvanceAnimation();
        EXPECT_FLOAT_EQ(instance->m_imageIndex, row.to) << row.what;
        // Comparing the whole list also shows that no other event ran: 707 is type 7, number 7,
        // and endEvents 0 expects an empty list.
        EXPECT_EQ(g_events, std::vector<int32_t>(row.endEvents, 707)) << row.what;
    }
}

TEST_F(InstanceMotion, AStoppedClockLeavesAPerSecondSpriteWhereItIs) {
    g_newModel = true;
    g_sprite = {4, 15, 0};
    // 15 frames per second over a game speed of 0 gives no finite step, so the index has to stay
    // put.
    g_fps = 0;
    instance->m_spriteIndex = 0;
    instance->m_imageIndex = 2;
    instance->AdvanceAnimation();
    g_fps = 30;
    EXPECT_FLOAT_EQ(instance->m_imageIndex, 2);
}

TEST_F(InstanceMotion, PathsAdvanceOnlyThroughThePathService) {
    EXPECT_FALSE(instance->AdvancePath());
    g_InstanceServices.advancePath = [](CInstance* self) {
        self->m_x += 1;
        return true;
    };
    EXPECT_TRUE(instance->AdvancePath());
    EXPECT_FLOAT_EQ(instance->m_x, 11);
}

}  // namespace

namespace {

// A sprite 1 whose own sequence has frame keys at 3 and 7.
TEST_F(InstanceMotion, ASpriteWithItsOwnSequenceStartsAtItsFirstFrameKey) {
    g_InstanceServices.spriteSequence = [](int32_t sprite, CInstanceSpriteSequence* info) {
        if (sprite != 1) return false;
        info->keyCount = 2;
        return true;
    };
    g_InstanceServices.spriteSequenceKey = [](int32_t, int32_t i, float* frame, float* extent) {
        *frame = i == 0 ? 3.0f : 7.0f;
        *extent = 4;
    };
    instance->m_sequencePlayhead = 9;
    instance->SetSpriteIndex(0);  // no sequence: the playhead stays
    EXPECT_EQ(instance->m_sequencePlayhead, 9);
    // The key at index 0 supplies the 3 that replaces the playhead of 9.
    instance->SetSpriteIndex(1);
    EXPECT_EQ(instance->m_sequencePlayhead, 3);
}

}  // namespace
