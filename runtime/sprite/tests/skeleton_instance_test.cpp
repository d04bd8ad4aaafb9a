// Skeleton instances over data loaded as the game data stores it: the
// pages bound to the sprite's entries, posing from frame positions (wrapping
// forwards, rewinding without events), tracks, frames and times, slot
// colours and bone values exchanged through maps, and skins.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/data/skeleton_text.h"
#include "runtime/gfx/texture.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_map.h"
#include "runtime/sprite/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"

namespace {

// Each page has one region, and the region names are those the skeleton's attachments ask for. The
// page sizes return in SetUp as the page records, so the two have to change together.
const char kAtlas[] =
    "one.png\nsize: 16,16\nbody\n  xy: 0, 0\n  size: 16, 16\n\n"
    "two.png\nsize: 32,8\nhead\n  xy: 0, 0\n  size: 8, 8\n\n"
    "three.png\nsize: 8,8\nhand\n  xy: 0, 0\n  size: 8, 8\n";

// Ten frames (at 30 a second) of "tick", with "beat" events at frames 0, 3
// and 6; "still" has no keys at all.
const char kSkeleton[] = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "rotation": 90},
            {"name": "hand", "parent": "arm", "x": 5}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body", "color": "ff0000ff"},
            {"name": "head", "bone": "arm", "attachment": "head"}],
  "skins": [{"name": "default", "attachments": {"body": {"body": {"width": 16, "height": 16}},
                                                "head": {"head": {"width": 8, "height": 8}}}},
            {"name": "other", "attachments": {"head": {"hand": {"path": "hand", "width": 8, "height": 8}}}}],
  "events": {"beat": {"int": 1}},
  "animations": {
    "tick": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.33333334, "angle": 90}]}},
             "events": [{"time": 0, "name": "beat"}, {"time": 0.1, "name": "beat"}, {"time": 0.2, "name": "beat"}]},
    "still": {}
  }})";

// The game data's block: both texts scrambled, then one record per page.
std::vector<uint8_t> Block(const std::vector<std::array<uint32_t, 2>>& pages) {
    // The terminating NUL is left off both texts, matching the lengths the callers pass (sizeof
    // minus 1), so the second text starts right behind the first.
    std::vector<uint8_t> block(kSkeleton, kSkeleton + sizeof kSkeleton - 1);
    SkeletonText_Scramble(block.data(), block.size());
    std::vector<uint8_t> atlas(kAtlas, kAtlas + sizeof kAtlas - 1);
    SkeletonText_Scramble(atlas.data(), atlas.size());
    block.insert(block.end(), atlas.begin(), atlas.end());
    // A record is three 32-bit words, 12 bytes: the pair's two numbers and a zero. Three pages
    // therefore add 36 bytes behind the texts.
    for (const auto& p : pages) {
        const uint32_t record[3] = {p[0], p[1], 0};
        const auto* bytes = reinterpret_cast<const uint8_t*>(record);
        block.insert(block.end(), bytes, bytes + 12);
    }
    return block;
}

class SkeletonInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Skeleton_Install();
        // The three textures differ, so a page bound to the wrong entry shows: page i has to
        // answer 7 + i.
        m_entries[0].texture = 7, m_entries[1].texture = 8, m_entries[2].texture = 9;
        for (int i = 0; i < 3; ++i) m_frames[i] = &m_entries[i];
        m_sprite.m_ppTPE = m_frames;
        m_sprite.m_numTPE = 3;
        const std::vector<uint8_t> block = Block({{16, 16}, {32, 8}, {8, 8}});
        // A failed load is fatal here, and googletest then skips the test body, so the tests need
        // not check the load again.
        ASSERT_TRUE(m_data.LoadFromMemoryPages(block.data(), uint32_t(block.size()), sizeof kSkeleton - 1,
                                               sizeof kAtlas - 1, 3, &m_sprite))
            << m_data.Error();
    }
    // The pointer array belongs to the fixture, not to the sprite, so it is detached before the
    // sprite's destructor runs.
    void TearDown() override { m_sprite.m_ppTPE = nullptr; }

    // Members are destroyed in reverse order: m_data, then m_sprite, then the two arrays. Keep it
    // so, since the data is loaded with the sprite's address and the sprite points into the
    // arrays.
    TPE m_entries[3] = {};
    const TPE* m_frames[3] = {};
    CSprite m_sprite;
    CSkeletonSprite m_data;
};

TEST_F(SkeletonInstanceTest, ThePagesOfTheGameDataTakeTheSpritesEntriesInAtlasOrder) {
    ASSERT_TRUE(m_data.IsValid());
    ASSERT_EQ(m_data.GetAtlasPageCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_data.GetAtlasPageTexture(i), 7 + i);
    EXPECT_EQ(m_data.GetAtlasPageTexture(-1), 7) << "out of range gives page 0's";
    EXPECT_EQ(m_data.GetAtlasPageTexture(3), 7);
    // Page 1 is the one page that is not square, so a swapped width and height would be noticed
    // here.
    EXPECT_EQ(m_data.AtlasOf()->pages[1]->width, 32);
    EXPECT_EQ(m_data.AtlasOf()->pages[1]->height, 8);

    // A block that claims more than it holds is refused.
    CSkeletonSprite damaged;
    const std::vector<uint8_t> block = Block({{16, 16}});
    // Three pages are claimed but one record follows the texts, so 24 of the 36 record bytes are
    // not there.
    EXPECT_FALSE(damaged.LoadFromMemoryPages(block.data(), uint32_t(block.size()), sizeof kSkeleton - 1,
                                             sizeof kAtlas - 1, 3, nullptr));
    EXPECT_FALSE(damaged.IsValid());
}

TEST_F(SkeletonInstanceTest, PosingFollowsTheFramePositionForwardsAcrossTheWrapAndRewindsSilently) {
    CSkeletonInstance si(&m_data);
    ASSERT_TRUE(si.m_pSkeleton);
    EXPECT_EQ(si.GetTrackAnimationName(0), "tick") << "the first animation is set up";
    // The entry is held through the whole test: the poses below move its trackTime, and none of
    // them changes the animation.
    const skel::TrackEntry* entry = si.m_pState->GetCurrent(0);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(si.UpdatePose(8.5f, 0, 0, 1, 1, 0, nullptr, &m_sprite));
    // A step of 1 frame out of 10 is short enough to fix the direction as forwards, which the wrap
    // below depends on.
    EXPECT_TRUE(si.UpdatePose(9.5f, 0, 0, 1, 1, 0, nullptr, &m_sprite));
    EXPECT_EQ(si.m_lastDirection, 1);
    float before = entry->trackTime;
    // 9.5 to 0.5 after a forward step is one frame on, past the end.
    EXPECT_TRUE(si.UpdatePose(0.5f, 0, 0, 1, 1, 0, nullptr, &m_sprite));
    // The plain difference is 0.5 - 9.5 = -9. With the direction forwards it counts as -9 + 10 = 1
    // frame, or 1/30 second.
    EXPECT_NEAR(entry->trackTime - before, 1.0f / 30, 1e-5);
    EXPECT_EQ(si.m_lastDirection, 0) << "a step of half the length or more guesses no direction";
    // Nothing changed: nothing recomputed.
    EXPECT_FALSE(si.UpdatePose(0.5f, 0, 0, 1, 1, 0, nullptr, &m_sprite));
    // Back half a frame with no direction remembered: the track rewinds by it.
    before = entry->trackTime;
    EXPECT_TRUE(si.UpdatePose(0.0f, 0, 0, 1, 1, 0, nullptr, &m_sprite));
    EXPECT_EQ(si.m_lastDirection, -1);
    EXPECT_NEAR(entry->trackTime, before - 0.5f / 30, 1e-5);
    // Still going backwards, 0 to 9.5 wraps backwards by half a frame; below
    // its start a looping track wraps to its end.
    const_cast<skel::TrackEntry*>(entry)->trackTime = 0.01f;
    // The plain difference is +9.5, but after a backward step it counts as 9.5 - 10 = -0.5 frame,
    // 0.01667 seconds back. From 0.01 that gives -0.00667, which wraps to 0.33333 - 0.00667 =
    // 0.32667.
    EXPECT_TRUE(si.UpdatePose(9.5f, 0, 0, 1, 1, 0, nullptr, &m_sprite));
    EXPECT_NEAR(entry->trackTime, 1.0f / 3 - (0.5f / 30 - 0.01f), 1e-4);
}

TEST_F(SkeletonInstanceTest, TracksFramesAndTimes) {
    CSkeletonInstance si(&m_data);
    EXPECT_FALSE(si.SetAnimation("nothing", true, nullptr));
    EXPECT_EQ(si.GetTrackAnimationName(0), "tick") << "an unknown name keeps the animation";
    // The animation is set all the same, as the name read back shows, so the result says nothing
    // about success on such a track.
    EXPECT_FALSE(si.SetTrackAnimation("still", 2, true, nullptr)) << "a track above 0 always answers false";
    EXPECT_EQ(si.GetTrackAnimationName(2), "still");
    // Using track 2 leaves track 1 empty, and an empty track answers with an empty name.
    EXPECT_EQ(si.GetTrackAnimationName(1), "");
    EXPECT_FALSE(si.IsTrackFinished(2));
    EXPECT_TRUE(si.IsTrackLooping(2));
    si.ClearTrack(2);
    EXPECT_EQ(si.GetTrackAnimationName(2), "");

    // At 30 frames a second the tick lasts 10 frames.
    EXPECT_EQ(si.GetAnimationFrameCount("tick"), 10);
    EXPECT_FLOAT_EQ(si.GetAnimationFrames(&m_sprite, 0), 10);
    // 13 frames are one whole length of 10 plus 3. Setting the frame leaves the pose marked dirty.
    si.SetFrame(0, 13);
    EXPECT_NEAR(si.GetFrame(0), 3, 1e-4) << "frames wrap into the animation";
    EXPECT_TRUE(si.m_poseDirty);
    EXPECT_EQ(si.GetAnimationFrameCount("nothing"), 0);
    bool found = false;
    // Event times come back as frames: 0.1 and 0.2 seconds at 30 a second are 3 and 6. A name
    // without a match sets found back to false, so one variable serves several calls.
    std::vector<float> frames = si.GetEventFrames("tick", "beat", &found);
    ASSERT_TRUE(found);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NEAR(frames[1], 3, 1e-4);
    EXPECT_NEAR(frames[2], 6, 1e-4);
    EXPECT_TRUE(si.GetEventFrames("tick", "missing", &found).empty());
    EXPECT_FALSE(found);
    EXPECT_TRUE(si.GetEventFrames("still", "beat", &found).empty());

    // A mix makes the change a crossfade.
    si.SetMix("tick", "still", 0.5f);
    // On track 0 a known name answers true, unlike the same animation on track 2 above.
    EXPECT_TRUE(si.SetAnimation("still", false, nullptr));
    EXPECT_FALSE(si.IsTrackLooping(0));
}

TEST_F(SkeletonInstanceTest, SlotColoursAndBoneValuesGoThroughMaps) {
    CSkeletonInstance si(&m_data);
    // Posing at (100, 50) puts the root there, and the world values checked below count from that
    // point.
    si.UpdatePose(0, 100, 50, 1, 1, 0, nullptr, &m_sprite);
    // The number is 0xFF0000FF: red sits in the lowest byte and the highest byte is 0xFF.
    EXPECT_EQ(si.GetSlotColour("body"), 4278190335u) << "pure red";
    EXPECT_EQ(si.GetSlotColour("head"), 4294967295u) << "white";
    EXPECT_EQ(si.GetSlotColour("missing"), 4294967295u);
    si.SetSlotColour("head", 0x00FF00);
    si.SetSlotAlpha("head", 0.5f);
    // The highest byte stays 0xFF although the alpha is now 0.5, so the alpha has to be read
    // through GetSlotAlpha.
    EXPECT_EQ(si.GetSlotColour("head"), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(si.GetSlotAlpha("head"), 0.5f);

    const int32_t map = DsMap_CreateFromPairs(0);
    ASSERT_TRUE(si.GetBoneState(nullptr, "hand", map));
    auto number = [&](const char* key) {
        // The lock lasts until the lambda returns, because e points into the map and is read after
        // the key is released. An absent key gives -999, a value none of the checks expects.
        DsMutexLock lock;
        RValue k;
        RValue_SetString(&k, key);
        DsMapEntry* e = DsMap_Get(map)->Find(&k);
        RValue_Release(&k);
        return e ? RValue_ToReal(&e->value) : -999.0;
    };
    // The hand is 5 along the arm, which points up from 10 right of the root.
    EXPECT_NEAR(number("worldX"), 110, 1e-3);
    // World y grows downwards, so 5 up from the root's 50 is 45, while x is 100 + 10.
    EXPECT_NEAR(number("worldY"), 45, 1e-3);
    EXPECT_NEAR(number("x"), 5, 1e-4);
    // Only "x" given: the world place is untouched, so x is set directly.
    {
        DsMutexLock lock;
        // GetBoneState has also stored the world values, and left in the map they would count as
        // given too. The braces end the lock before the map is used again.
        DsMap_Get(map)->Clear();
    }
    DsMap_AddReal(map, "x", 7);
    ASSERT_TRUE(si.SetBoneState(nullptr, "hand", map));
    EXPECT_NEAR(si.m_pSkeleton->FindBone("hand")->x, 7, 1e-4);
    // Only "worldX": the bone moves there through its parent's space.
    {
        DsMutexLock lock;
        DsMap_Get(map)->Clear();
    }
    DsMap_AddReal(map, "worldX", 104);
    ASSERT_TRUE(si.SetBoneState(nullptr, "hand", map));
    skel::Bone* hand = si.m_pSkeleton->FindBone("hand");
    EXPECT_NEAR(hand->worldX, 104, 1e-3);
    // With its local x at 7 the hand stands at 50 - 7 = 43. Moving it sideways to 104, 6 left of
    // the arm, keeps that height.
    EXPECT_NEAR(hand->worldY, 43, 1e-3) << "the world y stays where it was";
    EXPECT_FALSE(si.GetBoneState(nullptr, "missing", map));
    EXPECT_FALSE(si.GetBoneData("hand", 99999));
    DsMap_Destroy(map);
}

TEST_F(SkeletonInstanceTest, SkinsAndAttachments) {
    CSkeletonInstance si(&m_data);
    EXPECT_EQ(si.GetSkinName(), "default");
    EXPECT_EQ(si.GetSlotAttachmentName("head"), "head");
    si.SetSkin("other");
    EXPECT_EQ(si.GetSkinName(), "other");
    // For the head slot, "hand" is listed in the skin "other" alone, so that skin is put on first.
    si.SetAttachment("head", "hand", false);
    EXPECT_EQ(si.GetSlotAttachmentName("head"), "hand");
    si.SetAttachment("head", nullptr, false);
    EXPECT_EQ(si.GetSlotAttachmentName("head"), "");
    // These names come from the data and cover both skins, so the slot emptied just above makes no
    // difference.
    EXPECT_EQ(m_data.GetSlotAttachmentNames("head"), (std::vector<std::string>{"hand", "head"}));
    EXPECT_TRUE(si.FindAttachment("head", "hand", false));
    EXPECT_FALSE(si.FindAttachment(nullptr, "hand", true)) << "skin attachments are not custom ones";
    EXPECT_FALSE(si.DestroyAttachment("hand"));

    // An unknown name in the list does not stop the new skin from being made.
    CSkeletonSkin* made = si.CreateSkin("mix", {"other", "missing"});
    ASSERT_TRUE(made);
    si.SetSkinObject(made);
    EXPECT_EQ(made->m_useCount, 1);
    {
        // The copy has its own block so that its destructor gives back its use before the count is
        // read again.
        CSkeletonInstance copy(nullptr);
        copy.CopyFrom(si);
        EXPECT_EQ(made->m_useCount, 2) << "a copy wears the same skin object";
    }
    EXPECT_EQ(made->m_useCount, 1);
    si.SetSkin(nullptr);
    // The object is still read with no user left, so a count of 0 must not delete it.
    EXPECT_EQ(made->m_useCount, 0);
    EXPECT_EQ(si.GetSkinName(), "default");
}

}  // namespace
