// The skeleton kit on small skeletons written here: bone transform modes,
// the y-down switch, weighted meshes, crossfades at their ends, events on
// the first and last key of an animation, the bounds, clipping, and the
// reader refusing damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "runtime/skeleton/animation.h"
#include "runtime/skeleton/skeleton.h"
#include "runtime/skeleton/skeleton_geometry.h"
#include "runtime/skeleton/skeleton_json.h"

using namespace skel;

namespace {

// A 64 by 32 page with two regions. "body" spells out its optional fields, while "head" gives just
// its place and size, so the defaults for the rest are exercised too. The texture coordinates
// expected further down follow from these numbers: "body" spans 0 to 16/64 across and 0 to 16/32
// down. Moving or resizing a region means working those values out again.
const char kAtlas[] =
    "page.png\n"
    "size: 64,32\n"
    "format: RGBA8888\n"
    "filter: Nearest,Nearest\n"
    "repeat: none\n"
    "body\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 16, 16\n"
    "  orig: 16, 16\n"
    "  offset: 0, 0\n"
    "  index: -1\n"
    "head\n"
    "  xy: 32, 16\n"
    "  size: 8, 8\n";

// The reader works from a bare pointer to the atlas, so both results are handed back together.
// Members are destroyed in reverse order, so the data goes before the atlas it was read against.
// When the JSON is refused, data is null and error holds the reason, which is why the tests print
// it from their first assertion.
struct Loaded {
    std::unique_ptr<Atlas> atlas;
    std::unique_ptr<SkeletonData> data;
    std::string error;
};

// Reads one skeleton text against kAtlas. It asserts nothing itself, so the same helper serves the
// tests that expect a skeleton and those that expect a refusal.
Loaded Load(const std::string& json) {
    Loaded l;
    // sizeof counts the closing NUL of the literal; the - 1 keeps it out of the text to be parsed.
    l.atlas = Atlas::Create(kAtlas, sizeof kAtlas - 1, "", nullptr, &l.error);
    SkeletonJson reader(l.atlas.get());
    l.data = reader.ReadSkeletonData(json.data(), json.size());
    // This replaces whatever the atlas wrote into the field, so after Load it speaks for the
    // skeleton text.
    l.error = reader.Error();
    return l;
}

// Sets the y direction for one scope and puts the former setting back. The switch is static on
// Bone, shared by every skeleton in the process, so a test that left it changed would alter the
// tests after it. The destructor also runs when a failed ASSERT returns early.
class YDown {
public:
    // The member initialiser runs before the body, so the old value is saved before the new one is
    // written.
    explicit YDown(bool on) : m_was(Bone::IsYDown()) { Bone::SetYDown(on); }
    ~YDown() { Bone::SetYDown(m_was); }

private:
    bool m_was;
};

// A parent turned 90 degrees and scaled 2, and one child per transform mode.
const char kModes[] = R"({
  "bones": [
    {"name": "root", "rotation": 90, "scaleX": 2, "scaleY": 2},
    {"name": "normal", "parent": "root", "x": 10},
    {"name": "norot", "parent": "root", "x": 10, "transform": "noRotationOrReflection"},
    {"name": "noscale", "parent": "root", "x": 10, "transform": "noScale"},
    {"name": "onlymove", "parent": "root", "x": 10, "transform": "onlyTranslation"}
  ]})";

// Each child has the same local position and differs in its transform mode alone, so a wrong
// result points at one mode. The local x of 10 is doubled by the parent's scale and turned by 90
// degrees, which gives (0, 20) in all four cases: the modes change what a child inherits for its
// own axes, not where it sits.
TEST(SkeletonBones, TransformModesInheritWhatTheySay) {
    YDown up(false);
    Loaded l = Load(kModes);
    ASSERT_TRUE(l.data) << l.error;
    Skeleton skeleton(*l.data);
    skeleton.UpdateWorldTransform();
    struct Case {
        const char* bone;
        // What should be left of the parent's 90 degrees and scale of 2: "normal" keeps both,
        // "norot" the scale, "noscale" the rotation and "onlymove" neither. The parent scales both
        // axes alike, so one number serves for X and Y.
        float rotation, scaleX;
    } cases[] = {{"normal", 90, 2}, {"norot", 0, 2}, {"noscale", 90, 1}, {"onlymove", 0, 1}};
    for (const Case& c : cases) {
        Bone* bone = skeleton.FindBone(c.bone);
        ASSERT_TRUE(bone) << c.bone;
        // Every child sits 10 along the parent's turned and scaled x axis.
        EXPECT_NEAR(bone->worldX, 0, 1e-4) << c.bone;
        EXPECT_NEAR(bone->worldY, 20, 1e-4) << c.bone;
        EXPECT_NEAR(bone->WorldRotationX(), c.rotation, 1e-3) << c.bone;
        EXPECT_NEAR(bone->WorldScaleX(), c.scaleX, 1e-4) << c.bone;
        EXPECT_NEAR(bone->WorldScaleY(), c.scaleX, 1e-4) << c.bone;
    }
}

// The skeleton is loaded once and posed twice, with the switch on and then off. This shows that
// the switch takes effect when world transforms are computed and is not fixed when the file is
// read.
TEST(SkeletonBones, YDownPutsBonesAboveTheirParentHigherOnTheScreen) {
    Loaded l = Load(R"({"bones": [{"name": "root"}, {"name": "up", "parent": "root", "y": 10, "rotation": 90}]})");
    ASSERT_TRUE(l.data) << l.error;
    Skeleton skeleton(*l.data);
    // Away from the origin, so a sign applied to the skeleton's position as well as to the bone's
    // offset would show: 50 - 10 is 40 with y down, and 50 + 10 is 60 with y up.
    skeleton.x = 50, skeleton.y = 50;
    {
        // The block ends this guard's life before the y-up half begins.
        YDown down(true);
        skeleton.UpdateWorldTransform();
        Bone* up = skeleton.FindBone("up");
        EXPECT_NEAR(up->worldY, 40, 1e-4);
        // A turn of 90 (counter-clockwise in the file) points up on the screen.
        float tipX, tipY;
        // Five units along the bone's own x axis, which the turn of 90 points up the screen: x
        // stays 50 and y goes from 40 to 35.
        up->LocalToWorld(5, 0, tipX, tipY);
        EXPECT_NEAR(tipX, 50, 1e-4);
        EXPECT_NEAR(tipY, 35, 1e-4);
        float lx, ly;
        // The inverse must undo the mapping under the flipped axis too, giving back the (5, 0)
        // that went in.
        up->WorldToLocal(tipX, tipY, lx, ly);
        EXPECT_NEAR(lx, 5, 1e-4);
        EXPECT_NEAR(ly, 0, 1e-4);
    }
    YDown up(false);
    // The switch alone changes no stored world values; they have to be computed again.
    skeleton.UpdateWorldTransform();
    EXPECT_NEAR(skeleton.FindBone("up")->worldY, 60, 1e-4);
}

// Each vertex is a bone count followed by that many groups of bone index, x, y and weight, with x
// and y in that bone's space. The first hangs on bone 1, the second half on bone 1 and half on
// bone 2, the third on bone 2 at (0, 4). That makes 19 numbers for three vertices, where the
// unweighted meshes below give two numbers each.
const char kWeighted[] = R"({
  "bones": [{"name": "root"}, {"name": "a", "parent": "root", "x": -10}, {"name": "b", "parent": "root", "x": 10}],
  "slots": [{"name": "skin", "bone": "root", "attachment": "cloth"}],
  "skins": [{"name": "default", "attachments": {"skin": {"cloth": {
     "type": "mesh", "path": "body", "uvs": [0, 0, 1, 0, 0, 1],
     "triangles": [0, 1, 2],
     "vertices": [1, 1, 0, 0, 1,   2, 1, 0, 0, 0.5, 2, 0, 0, 0.5,   1, 2, 0, 4, 1]}}}}]
})";

TEST(SkeletonMeshes, WeightedVerticesFollowTheirBonesByWeight) {
    YDown up(false);
    Loaded l = Load(kWeighted);
    ASSERT_TRUE(l.data) << l.error;
    Skeleton skeleton(*l.data);
    // The slot's attachment "cloth" exists in this skin, so the skin is chosen before the slots
    // are put in their setup pose.
    skeleton.SetSkinByName("default");
    skeleton.SetSlotsToSetupPose();
    // A change to the local pose, so it has to come before UpdateWorldTransform to reach the
    // vertices.
    skeleton.FindBone("b")->y = 6;  // the second bone moves up
    skeleton.UpdateWorldTransform();
    Slot* slot = skeleton.FindSlot("skin");
    ASSERT_TRUE(slot->attachment);
    ASSERT_EQ(slot->attachment->type, AttachmentType::Mesh);
    auto* mesh = static_cast<MeshAttachment*>(slot->attachment);
    float world[6];
    // The count is in floats, not vertices: 6 for three x, y pairs, written from index 0 with a
    // stride of 2.
    mesh->ComputeWorldVertices(*slot, 0, 6, world, 0, 2);
    // Bone a is at (-10, 0) and bone b at (10, 6). The first vertex sits on a; the second is
    // halfway between them, (-10 + 10) / 2 = 0 and (0 + 6) / 2 = 3; the third is 4 above b, at 10.
    const float expected[6] = {-10, 0, 0, 3, 10, 10};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(world[i], expected[i], 1e-4) << i;
    // The region "body" is the page's top-left quarter of its width.
    ASSERT_EQ(mesh->uvs.size(), 6u);
    // The file's uvs run from 0 to 1 within the region and are mapped to the page: a u of 1
    // becomes 16/64 here, and a v of 1 becomes 16/32 below.
    EXPECT_NEAR(mesh->uvs[2], 0.25f, 1e-6);
    EXPECT_NEAR(mesh->uvs[5], 0.5f, 1e-6);
}

// Two animations turning one bone, and events on the first and last keys.
const char kAnimated[] = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
  "events": {"step": {"int": 3}, "done": {"string": "end"}},
  "animations": {
    "wave": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 30}, {"time": 1, "angle": 30}]}},
             "events": [{"time": 0, "name": "step"}, {"time": 1, "name": "done", "int": 7}]},
    "point": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 90}]}}}
  }})";

// Collects the names of fired events in order. The state calls a plain function, so the object to
// write into travels through rendererObject, which must be set to a Fired before the listener can
// run.
struct Fired {
    std::vector<std::string> names;
    static void Listen(AnimationState* state, int32_t type, TrackEntry*, const Event* event) {
        // The listener is told of other kinds of notice as well; filtering by type keeps them out
        // of the list, whose exact length the test checks.
        if (type == int32_t(EventType::Event)) static_cast<Fired*>(state->rendererObject)->names.push_back(event->data->name);
    }
};

// "wave" holds the arm at 30 for its whole length and "point" holds it at 90, so the time inside
// either animation does not matter and the angle shows how far the fade has gone.
TEST(SkeletonAnimation, CrossfadeShowsTheOldPoseAtItsStartAndTheNewAtItsEnd) {
    Loaded l = Load(kAnimated);
    ASSERT_TRUE(l.data) << l.error;
    Skeleton skeleton(*l.data);
    AnimationStateData mixes(*l.data);
    // The mix is stored for this ordered pair of names. A name the skeleton lacks makes SetMix
    // return false, as the next line checks.
    ASSERT_TRUE(mixes.SetMix("wave", "point", 1.0f));
    EXPECT_FALSE(mixes.SetMix("wave", "nothing", 1.0f));
    AnimationState state(mixes);
    state.SetAnimation(0, l.data->FindAnimation("wave"), true);
    state.Update(0.25f);
    state.Apply(skeleton);
    Bone& arm = *skeleton.FindBone("arm");
    EXPECT_NEAR(arm.rotation, 30, 1e-4);
    // With something already playing on the track, the new entry keeps the old one in mixingFrom
    // and takes its fade length from the pair set above.
    TrackEntry* entry = state.SetAnimation(0, l.data->FindAnimation("point"), true);
    ASSERT_TRUE(entry && entry->mixingFrom);
    EXPECT_FLOAT_EQ(entry->mixDuration, 1.0f);
    state.Apply(skeleton);  // mix 0
    EXPECT_NEAR(arm.rotation, 30, 1e-4);
    state.Update(0.5f);
    state.Apply(skeleton);
    // Halfway through the fade the test asks for a value strictly between the two poses, so it
    // does not tie the mix to one exact formula.
    EXPECT_GT(arm.rotation, 30);
    EXPECT_LT(arm.rotation, 90);
    // Half a second twice makes the full second of the fade. Update is what lets go of the old
    // entry: mixingFrom is checked before the next Apply.
    state.Update(0.5f);  // mix 1: the fade is over
    EXPECT_FALSE(entry->mixingFrom);
    state.Apply(skeleton);
    EXPECT_NEAR(arm.rotation, 90, 1e-4);
    // A second track keys over the first; cleared, the first shows again.
    state.SetAnimation(1, l.data->FindAnimation("wave"), true);
    // Track 1 was empty, so there is nothing to fade from and its 30 replaces the 90 of track 0 at
    // once.
    state.Apply(skeleton);
    EXPECT_NEAR(arm.rotation, 30, 1e-4);
    // Clearing a track does not touch the bone; the next Apply brings back 90 from track 0, which
    // has kept playing.
    state.ClearTrack(1);
    state.Apply(skeleton);
    EXPECT_NEAR(arm.rotation, 90, 1e-4);
}

// The animation lasts one second with a key at each end, the two places where an interval test can
// miss an event or fire it twice. Both the looping and the holding case take the same steps on a
// fresh state, so no playback time carries over between them.
TEST(SkeletonAnimation, EventsOnTheFirstAndLastKeysFireOncePerPassAndNotWhenRewound) {
    Loaded l = Load(kAnimated);
    ASSERT_TRUE(l.data) << l.error;
    Skeleton skeleton(*l.data);
    AnimationStateData mixes(*l.data);
    Fired fired;
    // Fired is declared outside the loop and so outlives each state that points to it.
    for (bool loop : {false, true}) {
        AnimationState state(mixes);
        state.rendererObject = &fired;
        state.listener = Fired::Listen;
        fired.names.clear();
        TrackEntry* entry = state.SetAnimation(0, l.data->FindAnimation("wave"), loop);
        state.Apply(skeleton);
        // The first Apply, at time 0 with no Update before it, must already fire the key at 0.
        EXPECT_EQ(fired.names, std::vector<std::string>{"step"}) << loop;
        // Two steps of 0.5 land exactly on the last key, without passing it. The first of them
        // crosses no key.
        state.Update(0.5f);
        state.Apply(skeleton);
        state.Update(0.5f);
        state.Apply(skeleton);
        // The end of a loop is also the start of its next pass.
        ASSERT_GE(fired.names.size(), 2u);
        // Just the second name is checked here, since a loop may report the next pass's "step" at
        // this moment or at the next Apply.
        EXPECT_EQ(fired.names[1], "done") << loop;
        // Now at 1.25: a loop has given step, done, step, while the held animation stays at two.
        state.Update(0.25f);
        state.Apply(skeleton);
        // Looping starts the next pass with the first key; holding the end fires nothing more.
        EXPECT_EQ(fired.names.size(), loop ? 3u : 2u) << loop;
        // Rewinding past keys fires none of them.
        fired.names.clear();
        // The time is moved by hand from 1.25 back to 0.1. Update(0) lets the state take the new
        // time without advancing it, and Apply must not treat the jump as playback across the
        // keys.
        entry->trackTime = 0.1f;
        state.Update(0);
        state.Apply(skeleton);
        EXPECT_TRUE(fired.names.empty()) << loop;
    }
    // The cast is unchecked and relies on the event timeline coming last in "wave", after its bone
    // timeline. In the second event the key's own int of 7 wins over the definition, while the
    // string it leaves out comes from the definition.
    const Event* done = static_cast<EventTimeline*>(l.data->FindAnimation("wave")->timelines.back().get())->events[1].get();
    EXPECT_EQ(done->intValue, 7);
    EXPECT_EQ(done->stringValue, "end");
}

// Apply turns the fraction of the way between two keys into the fraction of the change to show. A
// Curve left as constructed is linear, so the first one has no kind set.
TEST(SkeletonAnimation, CurvesHoldStepAndEase) {
    Curve linear, stepped, bezier;
    stepped.kind = Curve::Stepped;
    bezier.kind = Curve::Bezier;
    // Control points (0.5, 0) and (0.5, 1) make an S that is symmetric about its middle. An input
    // of 0.5 therefore gives 0.5, while at 0.2 the slow start has reached only about 0.06.
    bezier.cx1 = 0.5f, bezier.cy1 = 0, bezier.cx2 = 0.5f, bezier.cy2 = 1;
    EXPECT_FLOAT_EQ(linear.Apply(0.25f), 0.25f);
    // A stepped curve holds the earlier key right up to the next one, so even 0.99 gives 0.
    EXPECT_FLOAT_EQ(stepped.Apply(0.99f), 0);
    EXPECT_NEAR(bezier.Apply(0.5f), 0.5f, 1e-4);
    EXPECT_LT(bezier.Apply(0.2f), 0.2f);
    EXPECT_NEAR(bezier.Apply(1.0f), 1.0f, 1e-4);
}

// Skins are an object keyed by name here and an array in the weighted mesh above; both forms are
// read. The region is placed by its centre, so 16 by 16 at (8, 8) covers 0 to 16 on both axes.
const char kBoxes[] = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "hit", "bone": "root", "attachment": "hit"}, {"name": "mask", "bone": "root", "attachment": "mask"},
            {"name": "body", "bone": "root", "attachment": "body"}],
  "skins": {"default": {
     "hit": {"hit": {"type": "boundingbox", "vertexCount": 4, "vertices": [0, 0, 10, 0, 10, 10, 0, 10]}},
     "mask": {"mask": {"type": "clipping", "end": "body", "vertexCount": 3, "vertices": [0, 0, 8, 0, 0, 8]}},
     "body": {"body": {"x": 8, "y": 8, "width": 16, "height": 16}}}}
})";

// The skeleton is moved to x = 100, so the bounds and the clipping are checked in world space and
// an answer in local coordinates would fail.
TEST(SkeletonGeometry, BoundsAnswerPointsAndSegmentsAndClippingCutsTriangles) {
    YDown up(false);
    Loaded l = Load(kBoxes);
    ASSERT_TRUE(l.data) << l.error;
    Skeleton skeleton(*l.data);
    skeleton.SetSkin(l.data->defaultSkin);
    skeleton.SetSlotsToSetupPose();
    skeleton.x = 100;
    skeleton.UpdateWorldTransform();
    SkeletonBounds bounds;
    bounds.Update(skeleton, true);
    // Three slots carry attachments but one is a bounding box; the clipping shape and the region
    // must not be counted.
    ASSERT_EQ(bounds.polygons.size(), 1u);
    EXPECT_FLOAT_EQ(bounds.minX, 100);
    EXPECT_FLOAT_EQ(bounds.maxY, 10);
    EXPECT_TRUE(bounds.ContainsPoint(105, 5));
    EXPECT_FALSE(bounds.ContainsPoint(95, 5));
    // The segment enters through the left edge at x = 100.
    EXPECT_TRUE(bounds.IntersectsSegment(95, 5, 105, 5));
    EXPECT_FALSE(bounds.IntersectsSegment(102, 2, 108, 8));  // wholly inside crosses no edge

    // The region 0..16 square clipped by the triangle (0,0) (8,0) (0,8).
    Slot* maskSlot = skeleton.FindSlot("mask");
    Slot* bodySlot = skeleton.FindSlot("body");
    SkeletonClipping clipper;
    // The casts here and below are unchecked and rest on the attachment types written in kBoxes.
    clipper.ClipStart(*maskSlot, *static_cast<ClippingAttachment*>(maskSlot->attachment));
    ASSERT_TRUE(clipper.IsClipping());
    auto* region = static_cast<RegionAttachment*>(bodySlot->attachment);
    float corners[8];
    region->ComputeWorldVertices(bodySlot->bone, corners, 0, 2);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    clipper.ClipTriangles(corners, quad, 6, region->uvs);
    // Without this the loop below would pass on an empty result.
    ASSERT_FALSE(clipper.clippedTriangles.empty());
    for (size_t i = 0; i < clipper.clippedVertices.size(); i += 2) {
        EXPECT_GE(clipper.clippedVertices[i], 100 - 1e-3);
        // In world space the slanted side of the mask runs from (108, 0) to (100, 8), where x + y
        // is 108. A larger sum means a vertex was left outside the mask.
        EXPECT_LE(clipper.clippedVertices[i] + clipper.clippedVertices[i + 1], 108 + 1e-3);
    }
    // "body" is the slot the mask names as its end, so handing it over is what stops the clipping.
    clipper.ClipEnd(*bodySlot);
    EXPECT_FALSE(clipper.IsClipping());
}

// A skeleton whose one rotate key has the curve given.
std::string CurveKey(const std::string& curve) {
    // The argument is pasted in as raw JSON, so a curve given by name must bring its own quotes,
    // as in "\"bouncy\"". The second key gives the curve a span to apply to.
    return R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate": [{"time": 0, "curve": )" +
           curve + R"(}, {"time": 1}]}}}}})";
}

// A skeleton with one mesh of the body region, with the mesh's fields given.
std::string Mesh(const std::string& fields) {
    // The fields are raw JSON too, without a trailing comma. The five closing braces end the mesh,
    // the slot, the skin, the list of skins and the file.
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
               "skins": {"default": {"s": {"m": {"type": "mesh", "path": "body", )" +
           fields + "}}}}}";
}

// Each case must be refused for its own reason: were just the missing data checked, a typing slip
// in a sample would pass for the fault it is meant to show. Byte positions in the reasons count
// from zero and name the first bad byte, so the overlong slash is at 22, after the 22 bytes up to
// and including the "r".
TEST(SkeletonReader, DamagedFilesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::string json;
        // Part of the message and not all of it, so wording around it can change freely.
        const char* reason;
    } cases[] = {
        {"not json", "{\"bones\": [", "Invalid"},
        {"no bones", "{}", "at least one bone"},
        {"a parent named after its child (a cycle)",
         R"({"bones": [{"name": "root"}, {"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})",
         "Parent bone not found"},
        {"a second root", R"({"bones": [{"name": "root"}, {"name": "other"}]})", "root"},
        {"a slot on no bone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "x"}]})",
         "Slot bone not found"},
        {"a weighted vertex on no bone",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "skins": {"default": {"s": {"m": {"type": "mesh", "path": "body", "uvs": [0,0,1,0,0,1],
             "triangles": [0,1,2], "vertices": [1, 5, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1]}}}}})",
         "names no bone"},
        {"a triangle past the vertices",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "skins": {"default": {"s": {"m": {"type": "mesh", "path": "body", "uvs": [0,0,1,0,0,1],
             "triangles": [0,1,3], "vertices": [0,0,1,0,0,1]}}}}})",
         "names no vertex"},
        {"a region not in the atlas",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "skins": {"default": {"s": {"r": {"path": "missing"}}}}})",
         "Region not found in atlas: missing"},
        {"an animation of an unknown bone",
         R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"ghost": {"rotate": []}}}}})",
         "Bone not found: ghost"},
        {"an unknown event", R"({"bones": [{"name": "root"}], "animations": {"a": {"events": [{"name": "e"}]}}})",
         "Event not found"},
        {"keys out of order",
         R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate": [{"time": 1}, {"time": 0}]}}}}})",
         "time order"},
        // Numbers a float cannot hold, and values that are not numbers where numbers belong.
        {"a double past a float's range",
         R"({"bones": [{"name": "root", "x": 1e300}]})", "\"x\" is not a finite number"},
        {"NaN in a curve", CurveKey("[0.25, NaN, 0.75, 1]"), "a value of a curve is not a finite number"},
        {"a string in a curve", CurveKey("[0.25, \"0\", 0.75, 1]"), "a value of a curve is not a number"},
        {"a curve's first value not a number", CurveKey("{}"), "\"curve\" is not a number"},
        {"an unknown curve", CurveKey("\"bouncy\""), "Unknown curve: bouncy"},
        {"a string among the vertices",
         Mesh(R"("uvs": [0,0,1,0,0,1], "triangles": [0,1,2], "vertices": [0,0,"1",0,0,1])"),
         "a value of \"vertices\" is not a number"},
        {"Infinity among the uvs", Mesh(R"("uvs": [0,0,1,0,0,Infinity], "triangles": [0,1,2], "vertices": [0,0,1,0,0,1])"),
         "a value of \"uvs\" is not a finite number"},
        // A hull counts vertices: doubling a huge one overflowed.
        {"a hull whose double overflows",
         Mesh(R"("uvs": [0,0,1,0,0,1], "triangles": [0,1,2], "vertices": [0,0,1,0,0,1], "hull": 1500000000)"),
         "\"hull\" is out of range"},
        {"a hull past the vertices",
         Mesh(R"("uvs": [0,0,1,0,0,1], "triangles": [0,1,2], "vertices": [0,0,1,0,0,1], "hull": 4)"),
         "\"hull\" is out of range"},
        {"a negative hull", Mesh(R"("uvs": [0,0,1,0,0,1], "triangles": [0,1,2], "vertices": [0,0,1,0,0,1], "hull": -1)"),
         "\"hull\" is out of range"},
        {"an event's int NaN", R"({"bones": [{"name": "root"}], "events": {"e": {"int": NaN}}})",
         "\"int\" is not a finite number"},
        {"an event's int past 32 bits", R"({"bones": [{"name": "root"}], "events": {"e": {"int": 4294967296}}})",
         "\"int\" is out of range"},
        {"an event's int with a fraction", R"({"bones": [{"name": "root"}], "events": {"e": {"int": 1.5}}})",
         "\"int\" is not a whole number"},
        {"an event's int a string", R"({"bones": [{"name": "root"}], "events": {"e": {"int": "7"}}})",
         "\"int\" is not a number"},
        {"a vertex count a string",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": "3", "vertices": [0,0,1,0,0,1]}}}}})",
         "\"vertexCount\" is not a number"},
        // The file is one JSON object and nothing else.
        {"text after the skeleton", R"({"bones": [{"name": "root"}]} {"bones": []})", "text after the skeleton"},
        {"a stray character after the skeleton", "{\"bones\": [{\"name\": \"root\"}]}\n;", "text after the skeleton"},
        {"an unknown attachment type",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "skins": {"default": {"s": {"r": {"type": "sprite", "path": "body"}}}}})",
         "Unknown attachment type: sprite"},
        // Names are strict UTF-8, escaped or not.
        {"an overlong slash in a bone name", "{\"bones\": [{\"name\": \"r\xC0\xAFt\"}]}",
         "Invalid skeleton JSON: a string that is not UTF-8 at byte 22"},
        {"an encoded surrogate in a slot name",
         "{\"bones\": [{\"name\": \"root\"}], \"slots\": [{\"name\": \"\xED\xB0\x80\", \"bone\": \"root\"}]}",
         "not UTF-8"},
        {"a lone surrogate escape in an event name",
         R"({"bones": [{"name": "root"}], "events": {"\uD83D": {}}})", "a high surrogate escape without its low one"},
        {"a trailing comma", R"({"bones": [{"name": "root"},]})", "Invalid skeleton JSON"},
        {"an overlong form in an animation's key",
         "{\"bones\": [{\"name\": \"root\"}], \"animations\": {\"a\": {\"bones\": {\"root\": {\"rotate\": "
         "[{\"time\": 0, \"x\xC0\xAF\": 1}]}}}}}",
         "Invalid skeleton JSON: a string that is not UTF-8 at byte 95"},
        {"an array for the skeleton", R"([{"bones": [{"name": "root"}]}])", "the skeleton is not an object"},
        // Colours are six or eight hex digits (six for the dark colour).
        {"a one-digit slot colour", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": "f"}]})",
         "bad colour \"f\""},
        {"a signed colour", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": "+fffffff"}]})",
         "bad colour"},
        {"a dark colour with alpha",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "dark": "ffffffff"}]})", "bad colour"},
        {"a seven-digit key colour",
         R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
             "animations": {"a": {"slots": {"s": {"color": [{"time": 0, "color": "fffffff"}]}}}}})",
         "bad colour"},
    };
    // The checks are EXPECTs so one failing case does not hide those after it.
    for (const Case& c : cases) {
        Loaded l = Load(c.json);
        EXPECT_FALSE(l.data) << c.what;
        EXPECT_NE(l.error.find(c.reason), std::string::npos) << c.what << ": " << l.error;
    }
}

// The near side of the limits above: a float close to the largest, the lowest 32-bit int, a whole
// number written with a point, a hull that takes in all the vertices, and blanks after the closing
// brace, which are not text after the skeleton.
TEST(SkeletonReader, ValuesAtTheEdgeOfWhatIsRefusedAreRead) {
    Loaded l = Load(R"({"bones": [{"name": "root", "x": -3.0e38}, {"name": "arm", "parent": "root"}],
        "slots": [{"name": "s", "bone": "arm", "color": "ff000080", "dark": "00ff00"},
                  {"name": "t", "bone": "root", "color": "0000ff"}],
        "skins": {"default": {"s": {"m": {"type": "mesh", "path": "body", "uvs": [0,0,1,0,0,1],
                                          "triangles": [0,1,2], "vertices": [0,0,1,0,0,1], "hull": 3},
                                    "p": {"type": "path"}}}},
        "events": {"e": {"int": -2147483648}, "f": {"int": 7.0}},
        "animations": {"a": {"bones": {"arm": {"rotate": [{"time": 0, "curve": "linear"}, {"time": 1}]}}}}}
        )" "\n\t ");
    ASSERT_TRUE(l.data) << l.error;
    EXPECT_FLOAT_EQ(l.data->FindBone("root")->x, -3.0e38f);
    const SlotData* s = l.data->FindSlot("s");
    ASSERT_TRUE(s);
    // The last two digits are the alpha: hex 80 is 128 of 255.
    EXPECT_FLOAT_EQ(s->color.a, 128.0f / 255);
    EXPECT_FLOAT_EQ(s->darkColor.g, 1.0f);
    EXPECT_FLOAT_EQ(l.data->FindSlot("t")->color.a, 1.0f) << "six digits: opaque";
    auto* mesh = static_cast<MeshAttachment*>(l.data->defaultSkin->GetAttachment(s->index, "m"));
    ASSERT_TRUE(mesh);
    // The file counts the hull in vertices and hullLength in coordinates, so 3 becomes 6. Three is
    // also the most this mesh allows.
    EXPECT_EQ(mesh->hullLength, 6);
    // An attachment of this known type is left out without failing the load, unlike the unknown
    // type "sprite" above.
    EXPECT_EQ(l.data->defaultSkin->GetAttachment(s->index, "p"), nullptr) << "a path is skipped";
    EXPECT_EQ(l.data->FindEvent("e")->intValue, INT32_MIN);
    EXPECT_EQ(l.data->FindEvent("f")->intValue, 7);
    EXPECT_EQ(l.data->FindBone("arm")->index, 1);
    EXPECT_EQ(l.data->FindBone("leg"), nullptr);
    Skeleton skeleton(*l.data);
    // A skeleton's bones and slots stand in the order of its data, so the index from the file
    // finds the live object.
    EXPECT_EQ(skeleton.FindBone("arm"), skeleton.bones[1].get());
    EXPECT_EQ(skeleton.FindSlot("t"), skeleton.slots[1].get());
    EXPECT_EQ(skeleton.FindSlot("u"), nullptr);
}

// A name may be written with escapes in one place and as UTF-8 in another;
// a null value gives the default, and a key given twice its last value.
TEST(SkeletonReader, EscapedAndUtf8NamesAreTheSameNameAndNullIsTheDefault) {
    Loaded l = Load(R"({"bones": [{"name": "\u00e9p\u00e9e", "x": null, "y": 2},
                                  {"name": "lame", "name": "\uD83D\uDE00", "parent": ")" "\xC3\xA9p\xC3\xA9" R"(e"}],
        "slots": [{"name": "s", "bone": ")" "\xF0\x9F\x98\x80" R"(", "color": null}],
        "animations": {"a": {"bones": {")" "\xC3\xA9p\xC3\xA9" R"(e": {"rotate": [{"time": 0, "angle": 5}]}}}}})");
    ASSERT_TRUE(l.data) << l.error;
    // The literal is split before the "e", which is a hex digit and would otherwise be read as
    // part of \xA9.
    const BoneData* epee = l.data->FindBone("\xC3\xA9p\xC3\xA9" "e");
    ASSERT_TRUE(epee);
    EXPECT_EQ(epee->x, 0) << "null: the default";
    EXPECT_EQ(epee->y, 2);
    ASSERT_EQ(l.data->bones.size(), 2u);
    EXPECT_EQ(l.data->bones[1]->name, "\xF0\x9F\x98\x80") << "the name given last";
    EXPECT_EQ(l.data->bones[1]->parent, epee);
    EXPECT_EQ(l.data->FindSlot("s")->boneData, l.data->bones[1].get());
    EXPECT_FLOAT_EQ(l.data->FindSlot("s")->color.a, 1.0f);
    ASSERT_EQ(l.data->animations.size(), 1u);
    // The timeline is there because the animation's UTF-8 bone name matched the escaped one.
    EXPECT_EQ(l.data->animations[0]->timelines.size(), 1u);
}

// Both regions are kept, in file order, and a lookup by name gives the earlier. The page here has
// no line but its size, so the other page fields may be absent.
TEST(SkeletonAtlas, ARegionNamedTwiceIsFoundAsItsFirst) {
    const char text[] = "page.png\nsize: 64,32\nhead\n  xy: 0, 0\n  size: 8, 8\nhead\n  xy: 16, 0\n  size: 8, 8\n";
    std::string error;
    auto atlas = Atlas::Create(text, sizeof text - 1, "", nullptr, &error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->regions.size(), 2u);
    EXPECT_EQ(atlas->FindRegion("head"), atlas->regions[0].get());
    AtlasRegion* added = atlas->AddRegion("late", atlas->FirstPage());
    EXPECT_EQ(atlas->FindRegion("late"), added) << "a region added after a lookup is found too";
}

// No texture loader is passed, so pages and coordinates come from the text alone. The directory
// "art/" does not become part of the page's name.
TEST(SkeletonAtlas, PagesAndRegionsAreReadWithTheirTextureCoordinates) {
    std::string error;
    auto atlas = Atlas::Create(kAtlas, sizeof kAtlas - 1, "art/", nullptr, &error);
    ASSERT_TRUE(atlas) << error;
    ASSERT_EQ(atlas->pages.size(), 1u);
    EXPECT_EQ(atlas->FirstPage()->name, "page.png");
    EXPECT_EQ(atlas->FirstPage()->width, 64);
    AtlasRegion* head = atlas->FindRegion("head");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->originalWidth, 8);  // the size when no "orig" is given
    // Page pixels divided by the page size: 32/64 and 16/32 for the near corner, then (32 + 8)/64
    // and (16 + 8)/32 for the far one.
    EXPECT_FLOAT_EQ(head->u, 0.5f);
    EXPECT_FLOAT_EQ(head->v, 0.5f);
    EXPECT_FLOAT_EQ(head->u2, 40.0f / 64);
    EXPECT_FLOAT_EQ(head->v2, 0.75f);
    // A region's field with no page or region before it is refused.
    EXPECT_FALSE(Atlas::Create("xy: 1, 2\n", 9, "", nullptr, &error));
}

}  // namespace
