// Parameter tracks: the samples their keys give each channel and the values
// read from them; and the nodes the evaluation makes of a track tree.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_model.h"

namespace {

class SequenceParamTest : public ::testing::Test {
protected:
    void SetUp() override { Sequences_Reset(); }
    void TearDown() override { Sequences_Reset(); }

    // A key of the track's type with a value (real) or a colour.
    static void AddKey(CSequenceBaseTrack* track, float frame, float length, float value, uint32_t colour = 0,
                       int32_t channel = 0, CAnimCurve* curve = nullptr) {
        CKeyFrameStore* store = track->KeyframeStore();
        std::map<int32_t, CTrackKeyBase*> channels;
        for (Keyframe* k : store->m_keyframes)
            if (k->m_frame == frame) {
                CTrackKeyBase* key = TrackKey_Create(track->m_type);
                key->m_channel = channel;
                key->m_value = value;
                k->m_channels[channel] = key;
                k->MarkChanged();
                return;
            }
        CTrackKeyBase* key = TrackKey_Create(track->m_type);
        key->m_channel = channel;
        key->m_value = value;
        key->m_colour = colour;
        if (curve) key->m_curve = curve->m_index;
        channels[channel] = key;
        store->AddKeyframe(frame, length, false, false, channels);
    }
    static float At(CSequenceBaseTrack* track, int32_t channel, float head) {
        float value = -999;
        EXPECT_TRUE(track->GetValueAt(channel, head, 60, &value)) << head;
        return value;
    }
};

TEST_F(SequenceParamTest, ConstantKeysHoldTheirValueOverTheirSpan) {
    CSequenceBaseTrack* real = SequenceTrack_Create(TRACK_REAL);
    AddKey(real, 0, 10, 5);
    EXPECT_FLOAT_EQ(At(real, 0, 4), 5);
    ASSERT_EQ(real->m_channelSamples[0].size(), 2u);
    EXPECT_FLOAT_EQ(real->m_channelSamples[0][1].x, 10);

    CSequenceBaseTrack* colour = SequenceTrack_Create(TRACK_COLOUR);
    AddKey(colour, 0, 10, 0, 0xff0080ffu);
    uint32_t packed = 0;
    ASSERT_TRUE(colour->GetColourAt(3, 60, &packed));
    EXPECT_EQ(packed, 0xff0080ffu);
    EXPECT_FLOAT_EQ(colour->m_channelSamples[0][1].x, 9);

    // Interpolation 0 holds the earlier value; 1 runs between the samples.
    CSequenceBaseTrack* steps = SequenceTrack_Create(TRACK_REAL);
    AddKey(steps, 0, 0, 0);
    AddKey(steps, 10, 0, 100);
    EXPECT_FLOAT_EQ(At(steps, 0, 5), 0);
    EXPECT_FLOAT_EQ(At(steps, 0, -3), 0);
    EXPECT_FLOAT_EQ(At(steps, 0, 12), 100);
    steps->m_interpolation = 1;
    steps->m_channelSamples.clear();
    EXPECT_FLOAT_EQ(At(steps, 0, 5), 50);
    // A key changed after a read changes the next read.
    steps->KeyframeStore()->GetKeyframe(1)->FirstKey()->m_value = 200;
    steps->KeyframeStore()->GetKeyframe(1)->FirstKey()->MarkChanged();
    EXPECT_FLOAT_EQ(At(steps, 0, 5), 100);
}

TEST_F(SequenceParamTest, AKeyWithACurveStretchesTheCurveOverItsKeyframe) {
    CAnimCurve* curve = AnimCurve_Create();
    auto* channel = new CAnimCurveChannel;
    for (float x : {0.f, 1.f}) {
        auto* p = new CCurvePoint;
        p->m_posx = x;
        p->m_value = x;
        channel->m_points.push_back(p);
    }
    curve->m_channels.push_back(channel);
    CSequenceBaseTrack* real = SequenceTrack_Create(TRACK_REAL);
    real->m_interpolation = 1;
    AddKey(real, 10, 20, 0, 0, 0, curve);
    EXPECT_FLOAT_EQ(At(real, 0, 10), 0);
    EXPECT_FLOAT_EQ(At(real, 0, 20), 0.5f);
    EXPECT_FLOAT_EQ(At(real, 0, 30), 1);
    // No own key for channel 1: the first key serves it because it has a curve.
    EXPECT_FLOAT_EQ(At(real, 1, 20), 0.5f);
}

TEST_F(SequenceParamTest, NamesGiveTheParameterATrackDrives) {
    const std::pair<const char*, int32_t> kNames[] = {
        {"Position", 14}, {"image_blend", 10}, {"blend_multiply", 10}, {"frame_size", 20}, {"unknown", 0}, {"", 0},
    };
    for (const auto& [name, id] : kNames) EXPECT_EQ(SequenceParameter_FromName(name), id) << name;
    EXPECT_EQ(SequenceParameter_FromName(nullptr), 0);
}

TEST_F(SequenceParamTest, TheEvaluationPlacesNodesByTheirParameterTracks) {
    CSequence* sequence = Sequence_Create();
    sequence->m_length = 60;
    CSequenceBaseTrack* group = SequenceTrack_Create(TRACK_GROUP);
    CSequenceBaseTrack* position = SequenceTrack_Create(TRACK_REAL);
    position->m_subType = PARAM_POSITION;
    position->m_interpolation = 1;
    AddKey(position, 0, 0, 0, 0, 0);
    AddKey(position, 0, 0, 0, 0, 1);
    AddKey(position, 10, 0, 100, 0, 0);
    AddKey(position, 10, 0, 50, 0, 1);
    CSequenceBaseTrack* scale = SequenceTrack_Create(TRACK_REAL);
    scale->m_subType = PARAM_SCALE;
    AddKey(scale, 0, 60, 2, 0, 0);
    AddKey(scale, 0, 60, 3, 0, 1);
    CSequenceBaseTrack* child = SequenceTrack_Create(TRACK_GROUP);
    group->m_tracks = {position, scale, child};
    sequence->m_tracks = {group};

    TrackEvalNode* root = nullptr;
    Matrix world;
    Matrix_Identity(world);
    Sequence_EvaluateTracks(sequence, &root, nullptr, world, nullptr, sequence->m_tracks, 4, 4, 1, false);
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->m_posx, 40);
    EXPECT_FLOAT_EQ(root->m_posy, 20);
    EXPECT_FLOAT_EQ(root->m_scalex, 2);
    // Scaled, then placed: the translation sits in 12 and 13.
    EXPECT_FLOAT_EQ(root->m_matrix.m[0], 2);
    EXPECT_FLOAT_EQ(root->m_matrix.m[5], 3);
    EXPECT_FLOAT_EQ(root->m_matrix.m[12], 40);
    // Parameter tracks get no node; the group below does, under the root.
    ASSERT_NE(root->m_firstChild, nullptr);
    EXPECT_EQ(root->m_firstChild->m_track, child);
    EXPECT_EQ(root->m_firstChild->m_parentNode, root);
    EXPECT_EQ(root->m_firstChild->m_nextNode, nullptr);
    // The same node is used again at the next head.
    TrackEvalNode* first = root;
    Sequence_EvaluateTracks(sequence, &root, nullptr, world, nullptr, sequence->m_tracks, 5, 5, 1, false);
    EXPECT_EQ(root, first);
    EXPECT_FLOAT_EQ(root->m_posx, 50);
    // A disabled track has no node: the next one takes its place.
    group->SetTag(TAG_DISABLE, true);
    CSequenceBaseTrack* other = SequenceTrack_Create(TRACK_GROUP);
    sequence->m_tracks = {group, other};
    Sequence_EvaluateTracks(sequence, &root, nullptr, world, nullptr, sequence->m_tracks, 6, 6, 1, false);
    EXPECT_EQ(root->m_track, other);
}

// The area under a channel: a constant, steps held to the next sample, and
// lines between samples when the track interpolates.
TEST_F(SequenceParamTest, IntegrateGivesTheAreaUnderAChannel) {
    CSequenceBaseTrack* real = SequenceTrack_Create(TRACK_REAL);
    AddKey(real, 0, 10, 2);
    float area = -1;
    EXPECT_FALSE(real->Integrate(0, 3, 8, &area)) << "the cache is not built yet";
    At(real, 0, 0);
    const struct {
        float a, b, area;
    } kConstant[] = {{3, 8, 10}, {8, 3, 0}, {-2, 3, 10}, {8, 14, 12}, {4, 4, 0}};
    for (const auto& c : kConstant) {
        ASSERT_TRUE(real->Integrate(0, c.a, c.b, &area));
        EXPECT_FLOAT_EQ(area, c.area) << c.a << " to " << c.b;
    }
    // Samples (0, 0), (10, 4) and (20, 4): held steps, then lines.
    CSequenceBaseTrack* ramp = SequenceTrack_Create(TRACK_REAL);
    AddKey(ramp, 0, 1, 0);
    AddKey(ramp, 10, 10, 4);
    At(ramp, 0, 0);
    ASSERT_TRUE(ramp->Integrate(0, 5, 15, &area));
    EXPECT_FLOAT_EQ(area, 20);  // 0 from 5 to 10, 4 from 10 to 15
    ramp->m_interpolation = 1;
    ASSERT_TRUE(ramp->Integrate(0, 5, 15, &area));
    EXPECT_FLOAT_EQ(area, 35);  // the line from 2 at 5 to 4 at 10 (15), then 4 to 15 (20)
    real->SetTag(TAG_DISABLE, true);
    EXPECT_FALSE(real->Integrate(0, 3, 8, &area));
}

}  // namespace
