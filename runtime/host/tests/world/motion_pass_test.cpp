#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/instance_services.h"
#include "runtime/host/motion_pass.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/world/room_lifecycle.h"

using namespace events_test;

namespace {

class MotionPassTest : public RoomEventsTest {
protected:
    void SetUp() override {
        RoomEventsTest::SetUp();
        m_services = g_InstanceServices;
        m_world = g_RunWorld;
        Motion_Install();
    }
    void TearDown() override {
        g_InstanceServices = m_services;
        g_RunWorld = m_world;
        RoomEventsTest::TearDown();
    }

    // Sprite 0 has three frames, stepped once a game frame; every animation
    // end told to a handler counts in s_ends.
    static inline int s_ends = 0;
    static void CountEndsOfAThreeFrameSprite() {
        g_InstanceServices.performEvent = [](CInstance*, int32_t, int32_t) { return ++s_ends > 0; };
        g_InstanceServices.spriteInfo = [](int32_t sprite, CInstanceSpriteInfo* info) {
            if (sprite != 0) return false;
            info->frameCount = 3;
            info->playbackSpeed = 1.0f;
            info->playbackSpeedType = SPRITE_SPEED_FRAMES_PER_GAME_FRAME;
            return true;
        };
    }

    // A standing instance is left out of the pass unless it follows a path.
    static CInstance* OnPath(CInstance* instance) {
        instance->PathTimeline()->path_index = 0;
        return instance;
    }

private:
    CInstanceServices m_services{};
    RunWorld m_world{};
};

TEST_F(MotionPassTest, PathEndsAreToldOnlyToInstancesThatWereThereBeforeThePass) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {{EVENT_OTHER, 8, A}})}));
    // Every path ends at once, and the first end makes a new walker.
    g_InstanceServices.advancePath = [](CInstance*) { return true; };
    CInstance* first = Make(0, 10, 10);
    first->m_friction = 1;
    first->SetHSpeed(3);
    CInstance* second = OnPath(Make(0, 0, 0));
    CInstance* made = nullptr;
    g_onCall = [&](const char*, CInstance* self) {
        if (self == first) made = Make(0, 50, 50);
    };

    Run_MotionPass();

    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + std::to_string(first->m_id), "a:" + std::to_string(second->m_id)}));
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(first->m_x, 12) << "friction acts before the move";
    EXPECT_FLOAT_EQ(made->m_x, 50);
}

// A room this long is walked from the order its last walk kept; a handler
// that takes the next instance out of the room and makes a new one sends the
// walk back to the links, which give the next instance after the visit: the
// one taken out is not told, nor the one made, and every other is, in order.
TEST_F(MotionPassTest, ALongRoomWalkedAgainTakesEachNextInstanceAfterTheVisit) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {{EVENT_OTHER, 8, A}})}));
    g_InstanceServices.advancePath = [](CInstance*) { return true; };
    std::vector<CInstance*> walkers;
    for (int i = 0; i < 1100; ++i) walkers.push_back(OnPath(Make(0)));
    Run_MotionPass();
    g_calls.clear();
    CInstance* removed = walkers[2];
    g_onCall = [&](const char*, CInstance* self) {
        if (self != walkers[1]) return;
        Room_RemoveInstance(&m_room, removed);
        Make(0);
    };

    Run_MotionPass();

    std::vector<std::string> expected;
    for (CInstance* walker : walkers)
        if (walker != removed) expected.push_back("a:" + std::to_string(walker->m_id));
    EXPECT_EQ(Trace(), expected);
    g_onCall = nullptr;
    delete removed;
}

TEST_F(MotionPassTest, AnEndHandlerThatChangesItsObjectsEventsIsHeardByTheInstancesAfterIt) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {{EVENT_OTHER, 8, A}}), Obj("runner", -1, {{EVENT_OTHER, 8, B}})}));
    g_InstanceServices.advancePath = [](CInstance*) { return true; };
    CInstance* first = OnPath(Make(0));
    CInstance* second = OnPath(Make(0));
    CInstance* third = OnPath(Make(0));
    g_onCall = [](const char*, CInstance*) {
        if (g_calls.size() == 1) {
            CObject* walker = Object_FindByIndex(0);
            walker->m_pEvents->Remove(Event_Key(EVENT_OTHER, 8));
            walker->m_pEvents->Insert(Event_Key(EVENT_OTHER, 8), Object_FindByIndex(1)->GetEvent(EVENT_OTHER, 8));
        } else if (g_calls.size() == 2) {
            Object_FindByIndex(0)->m_pEvents->Remove(Event_Key(EVENT_OTHER, 8));
        }
    };

    Run_MotionPass();

    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + std::to_string(first->m_id),
                                                 "b:" + std::to_string(second->m_id)}))
        << "the third's object has no handler left: " << third->m_id;
}

// The pass leaves out instances with nothing to move; each row's instance
// must end as the full motion step (friction and gravity, path, move) leaves
// a twin that takes it.
TEST_F(MotionPassTest, LeavingOutAnInstanceWithNothingToMoveChangesNothing) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {})}));
    static int s_pathSteps;
    g_InstanceServices.advancePath = [](CInstance*) {
        ++s_pathSteps;
        return false;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::function<void(CInstance*)> set;
        bool leftOut;
    } rows[] = {
        {"standing", [](CInstance*) {}, true},
        {"friction at rest", [](CInstance* i) { i->m_friction = 0.5f; }, true},
        {"a path record without a path", [](CInstance* i) { i->PathTimeline()->path_index = -1; }, true},
        {"negative zero position", [](CInstance* i) { i->m_x = -0.0f; }, true},
        {"hspeed", [](CInstance* i) { i->SetHSpeed(2); }, false},
        {"vspeed", [](CInstance* i) { i->SetVSpeed(-1); }, false},
        {"gravity", [](CInstance* i) { i->m_gravity = 0.25f; }, false},
        {"friction on a speed", [](CInstance* i) { i->m_friction = 0.5f, i->SetHSpeed(2); }, false},
        {"on a path", [](CInstance* i) { i->PathTimeline()->path_index = 0; }, false},
        {"x not a number", [nan](CInstance* i) { i->m_x = nan; }, false},
    };
    for (const Row& row : rows) {
        CInstance* instance = Make(0, 10, 20);
        CInstance* twin = Make(0, 10, 20);
        row.set(instance);
        row.set(twin);
        twin->m_instanceFlags |= INSTANCE_DEACTIVATED;
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
        twin->m_instanceFlags &= ~uint32_t(INSTANCE_BBOX_DIRTY);
        s_pathSteps = 0;
        Run_MotionPass();
        EXPECT_EQ(s_pathSteps, row.leftOut ? 0 : 1) << row.name;
        twin->ApplyFrictionGravity();
        twin->AdvancePath();
        twin->SetPosition(twin->m_x + twin->m_hspeed, twin->m_y + twin->m_vspeed);
        for (auto [a, b] : {std::pair{instance->m_x, twin->m_x}, {instance->m_y, twin->m_y},
                            {instance->m_hspeed, twin->m_hspeed}, {instance->m_vspeed, twin->m_vspeed},
                            {instance->m_speed, twin->m_speed}, {instance->m_direction, twin->m_direction}}) {
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << row.name << ": " << a << " against " << b;
        }
        EXPECT_EQ(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY, twin->m_instanceFlags & INSTANCE_BBOX_DIRTY)
            << row.name;
        for (CInstance* made : {instance, twin}) {
            Room_RemoveInstance(&m_room, made);
            delete made;
        }
    }
}

// The first pass leaves the image of an instance with nothing to animate as
// it is; each row's instance must end as a twin whose image advances anyway,
// with the same animation ends told, for a three-frame sprite and for none.
TEST_F(MotionPassTest, LeavingOutAnImageWithNothingToAnimateChangesNothing) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {})}));
    CountEndsOfAThreeFrameSprite();
    struct Row {
        float speed, index;
    } rows[] = {{0, 0},  {0, 0.5f}, {0, -0.0f}, {0, 1},     {0, 2.5f}, {0, 3},   {0, -0.25f},
                {-0.0f, 0}, {1, 0}, {0.5f, 0.75f}, {-1, 0}, {0, 7},    {0, 0.999f}};
    for (int32_t sprite : {0, -1}) {
        for (const Row& row : rows) {
            CInstance* instance = Make(0);
            CInstance* twin = Make(0);
            for (CInstance* i : {instance, twin}) {
                i->m_spriteIndex = sprite;
                i->m_imageSpeed = row.speed;
                i->m_imageIndex = row.index;
            }
            s_ends = 0;
            Room_RemoveInstance(&m_room, twin);
            Run_AdvanceInstances();
            int passEnds = s_ends;
            s_ends = 0;
            twin->AdvanceAnimation();
            EXPECT_EQ(std::memcmp(&instance->m_imageIndex, &twin->m_imageIndex, sizeof(float)), 0)
                << "sprite " << sprite << " speed " << row.speed << " index " << row.index << ": "
                << instance->m_imageIndex << " against " << twin->m_imageIndex;
            EXPECT_EQ(passEnds, s_ends) << "sprite " << sprite << " speed " << row.speed << " index " << row.index;
            Room_RemoveInstance(&m_room, instance);
            delete instance;
            delete twin;
        }
    }
}

// Over a kept order the walk takes rows of one sprite and image_speed at a
// time, and picks the form of a row's step from it: in each, every image
// steps and tells its ends, and every position is remembered, as the
// instance's own step would have it. The rows of speed 0 ask each index
// whether it needs its wrap.
TEST_F(MotionPassTest, TheRowsOfAKeptOrderStepEachImageAsItsOwnStepDoes) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {})}));
    CountEndsOfAThreeFrameSprite();
    const float speeds[] = {1, 0, 0.5f, -0.0f, -1};
    const float indexes[] = {0, 0.5f, 2.75f, 3, -0.25f, 7, -0.0f};
    std::vector<std::pair<CInstance*, CInstance*>> pairs;
    for (float speed : speeds)
        for (int i = 0; i < 240; ++i) {
            CInstance* instance = Make(0);
            CInstance* twin = Make(0);
            Room_RemoveInstance(&m_room, twin);
            for (CInstance* one : {instance, twin}) {
                one->m_spriteIndex = 0;
                one->m_imageSpeed = speed;
                one->m_imageIndex = indexes[i % std::size(indexes)];
            }
            pairs.emplace_back(instance, twin);
        }
    for (int walk = 1; walk <= 3; ++walk) {
        for (size_t i = 0; i < pairs.size(); ++i) pairs[i].first->SetPosition(float(walk), float(i));
        s_ends = 0;
        Run_AdvanceInstances();
        const int passEnds = s_ends;
        s_ends = 0;
        for (auto& [instance, twin] : pairs) twin->AdvanceAnimation();
        EXPECT_EQ(passEnds, s_ends) << "walk " << walk;
        for (size_t i = 0; i < pairs.size(); ++i) {
            auto [instance, twin] = pairs[i];
            ASSERT_EQ(std::memcmp(&instance->m_imageIndex, &twin->m_imageIndex, sizeof(float)), 0)
                << "walk " << walk << " instance " << i << ": " << instance->m_imageIndex << " against "
                << twin->m_imageIndex;
            ASSERT_EQ(instance->m_xprevious, float(walk)) << "walk " << walk << " instance " << i;
            ASSERT_EQ(instance->m_yprevious, float(i)) << "walk " << walk << " instance " << i;
        }
    }
    for (auto& pair : pairs) delete pair.second;
}

// The pass gathers a sprite's part of the animation once for the instances
// of that sprite in a row; an end handler that changes the sprite's speed or
// the game's is heard by every instance after it.
TEST_F(MotionPassTest, AnEndHandlerThatChangesTheSpeedsIsHeardByTheInstancesAfterIt) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {})}));
    static float s_playback;
    static double s_fps;
    static int s_ends;
    s_playback = 2, s_fps = 60, s_ends = 0;
    g_InstanceServices.newGameModel = [] { return true; };
    g_InstanceServices.gameSpeed = [] { return s_fps; };
    g_InstanceServices.spriteInfo = [](int32_t sprite, CInstanceSpriteInfo* info) {
        if (sprite != 0 && sprite != 1) return false;
        info->frameCount = sprite == 0 ? 3 : 2;
        info->playbackSpeed = sprite == 0 ? s_playback : 0.5f;
        info->playbackSpeedType = sprite == 0 ? SPRITE_SPEED_FRAMES_PER_SECOND : SPRITE_SPEED_FRAMES_PER_GAME_FRAME;
        info->mayHaveSequence = false;
        return true;
    };
    g_InstanceServices.performEvent = [](CInstance*, int32_t, int32_t) {
        ++s_ends;
        s_playback = 30, s_fps = 15;
        return true;
    };
    struct Row {
        int32_t sprite;
        float index, after;
    } rows[] = {
        {0, 0.25f, 0.25f + float(2.0 / 60.0)},  // before the end: the first speeds
        {0, 2.99f, 2.99f + float(2.0 / 60.0) - 3},  // wraps; its handler changes both speeds
        {0, 0.5f, 2.5f},                            // the sprite's new speed over the game's new one
        {1, 0, 0.5f},
        {0, 0.25f, 2.25f},
    };
    std::vector<CInstance*> made;
    for (const Row& row : rows) {
        CInstance* instance = Make(0);
        instance->m_spriteIndex = row.sprite;
        instance->m_imageIndex = row.index;
        made.push_back(instance);
    }
    Run_AdvanceInstances();
    EXPECT_EQ(s_ends, 1);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_FLOAT_EQ(made[i]->m_imageIndex, rows[i].after) << "row " << i;
}

TEST_F(MotionPassTest, InstancesOnTheirWayOutDoNotMove) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {})}));
    struct Row {
        uint32_t flag;
        float x;
    } rows[] = {{0, 11}, {INSTANCE_DESTROYED, 10}, {INSTANCE_AWAITING_MANAGED_DESTROY, 10}};
    for (const Row& row : rows) {
        CInstance* instance = Make(0, 10, 0);
        instance->SetHSpeed(1);
        instance->m_instanceFlags |= row.flag;
        Run_MotionPass();
        EXPECT_FLOAT_EQ(instance->m_x, row.x) << row.flag;
        Room_RemoveInstance(&m_room, instance);
        delete instance;
    }
}

TEST_F(MotionPassTest, ARoomWithAPhysicsWorldMovesItsInstancesItself) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {})}));
    CInstance* instance = Make(0, 10, 0);
    instance->SetHSpeed(1);
    g_RunWorld.roomHasPhysicsWorld = [](const CRoom*) { return true; };
    Run_MotionPass();
    EXPECT_FLOAT_EQ(instance->m_x, 10);
}

TEST_F(MotionPassTest, TheFirstPassRemembersWhereEachInstanceWas) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {})}));
    CInstance* still = Make(0, 4, 5);
    CInstance* onPath = Make(0, 1, 2);
    onPath->PathTimeline()->path_index = 0;
    onPath->SetPathPosition(0.25f);
    onPath->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    still->SetPosition(6, 7);

    RunInstanceSummary summary = Run_AdvanceInstances();

    EXPECT_FLOAT_EQ(still->m_xprevious, 6);
    EXPECT_FLOAT_EQ(still->m_yprevious, 7);
    EXPECT_FLOAT_EQ(onPath->m_pPathTimeline->path_positionprevious, 0.25f);
    EXPECT_FLOAT_EQ(still->m_imageIndex, 1) << "without a sprite the image still counts";
    EXPECT_TRUE(summary.anyPath);
    EXPECT_TRUE(summary.anyTimelineRunning);
}

// Behind a crowd long enough for the walk to keep the list's order, the walks
// after the first read the instances from there, a row of one sprite and
// image_speed at a time: each walk still remembers every position and tells
// a path and a running timeline, and only while there is one.
TEST_F(MotionPassTest, TheWalksOverAKeptOrderRememberAndTellAsTheFirstDoes) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {})}));
    for (int i = 0; i < 1100; ++i) Make(0);
    CInstance* still = Make(0, 4, 5);
    CInstance* onPath = Make(0, 1, 2);
    onPath->PathTimeline()->path_index = 0;
    onPath->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    for (int walk = 1; walk <= 3; ++walk) {
        const bool running = walk < 3;
        if (!running) {
            onPath->m_pPathTimeline->path_index = -1;
            onPath->m_instanceFlags &= ~uint32_t(INSTANCE_TIMELINE_RUNNING);
        }
        still->SetPosition(float(walk), 7);
        onPath->SetPathPosition(0.25f * float(walk));
        RunInstanceSummary summary = Run_AdvanceInstances();
        EXPECT_FLOAT_EQ(still->m_xprevious, float(walk)) << "walk " << walk;
        EXPECT_FLOAT_EQ(still->m_yprevious, 7) << "walk " << walk;
        EXPECT_FLOAT_EQ(still->m_imageIndex, float(walk)) << "walk " << walk;
        EXPECT_FLOAT_EQ(onPath->m_pPathTimeline->path_positionprevious, running ? 0.25f * float(walk) : 0.5f)
            << "walk " << walk;
        EXPECT_EQ(summary.anyPath, running) << "walk " << walk;
        EXPECT_EQ(summary.anyTimelineRunning, running) << "walk " << walk;
    }
}

// A crowd long enough for its order to be kept, of a one-frame sprite whose
// image ends its animation every step. While no object hears the end, the
// advance may take the instances in any order; once a handler is given to
// the walker's object at run time, every end is told in the room's order,
// and the images and positions are those a first walk gives either way.
TEST_F(MotionPassTest, AnimationEndsGivenToAnObjectAtRunTimeAreToldInTheRoomsOrder) {
    ASSERT_TRUE(LoadObjects({Obj("walker", -1, {{EVENT_OTHER, 8, A}})}));
    g_InstanceServices.spriteInfo = [](int32_t sprite, CInstanceSpriteInfo* info) {
        if (sprite != 0) return false;
        info->frameCount = 1;
        info->playbackSpeed = 1.0f;
        info->playbackSpeedType = SPRITE_SPEED_FRAMES_PER_GAME_FRAME;
        info->mayHaveSequence = false;
        return true;
    };
    std::vector<CInstance*> walkers;
    std::vector<std::string> inOrder;
    for (int i = 0; i < 1100; ++i) {
        CInstance* walker = Make(0, float(i), 0);
        walker->m_spriteIndex = 0;
        walker->m_imageSpeed = 0.5f;
        walkers.push_back(walker);
        inOrder.push_back("a:" + std::to_string(walker->m_id));
    }
    for (int walk = 1; walk <= 4; ++walk) {
        g_calls.clear();
        // Each walker's end comes every other step.
        if (walk == 3) {
            CObject* walker = Object_FindByIndex(0);
            walker->m_pEvents->Insert(Event_Key(EVENT_OTHER, 7), walker->GetEvent(EVENT_OTHER, 8));
        }
        for (size_t i = 0; i < walkers.size(); ++i) walkers[i]->SetPosition(float(i + walk), float(walk));
        Run_AdvanceInstances();
        EXPECT_EQ(Trace(), walk == 4 ? inOrder : std::vector<std::string>{}) << "walk " << walk;
        for (size_t i = 0; i < walkers.size(); i += 97) {
            EXPECT_FLOAT_EQ(walkers[i]->m_xprevious, float(i + walk)) << "walk " << walk << " walker " << i;
            EXPECT_FLOAT_EQ(walkers[i]->m_yprevious, float(walk)) << "walk " << walk << " walker " << i;
            EXPECT_FLOAT_EQ(walkers[i]->m_imageIndex, walk % 2 ? 0.5f : 0.0f) << "walk " << walk << " walker " << i;
        }
    }
}

}  // namespace
