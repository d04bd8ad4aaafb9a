// Audio tracks on a sequence element, through a recording audio engine: the
// sound of the key at the head starts on its own emitter at the head's place
// in the sound, restarts where the head's movement breaks, stops when the
// head leaves the key, the track is hidden or the instance finishes, and
// pauses and resumes with the instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/sequence/sequence_model.h"
#include "runtime/sequence/sequence_play.h"
#include "runtime/world/layer.h"

namespace {

// What the engine was asked, in order.
std::vector<std::string> g_calls;
int32_t g_nextVoice = 1;
std::vector<int32_t> g_paused;
std::vector<int32_t> g_emitters;

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

class SequenceAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sequences_Reset();
        saved_ = g_SequenceServices;
        g_calls.clear();
        g_paused.clear();
        g_emitters.clear();
        g_nextVoice = 1;
        SequenceServices& s = g_SequenceServices;
        s.gameFps = [] { return 60.0; };
        s.emitterCreate = [] {
            g_emitters.push_back(int32_t(g_emitters.size()) + 20);
            g_calls.push_back("create " + std::to_string(g_emitters.back()));
            return g_emitters.back();
        };
        s.emitterExists = [](int32_t e) {
            for (int32_t made : g_emitters)
                if (made == e) return true;
            return false;
        };
        s.emitterFree = [](int32_t e) {
            g_calls.push_back("free " + std::to_string(e));
            std::erase(g_emitters, e);
        };
        s.emitterSetGain = [](int32_t e, float g) { g_calls.push_back("gain " + std::to_string(e) + " " + Number(g)); };
        s.emitterSetPitch = [](int32_t, float) {};
        s.emitterSetPosition = [](int32_t e, float x, float y, float) {
            g_calls.push_back("at " + std::to_string(e) + " " + Number(x) + "," + Number(y));
        };
        s.playOnEmitter = [](int32_t e, int32_t sound, bool loop) {
            g_calls.push_back("play " + std::to_string(sound) + " on " + std::to_string(e) + (loop ? " looping" : "") +
                              " as " + std::to_string(g_nextVoice));
            return g_nextVoice++;
        };
        s.soundSetTrackPosition = [](int32_t v, float seconds) {
            g_calls.push_back("seek " + std::to_string(v) + " " + Number(seconds));
        };
        s.soundStop = [](int32_t v) { g_calls.push_back("stop " + std::to_string(v)); };
        s.soundPause = [](int32_t v) {
            g_calls.push_back("pause " + std::to_string(v));
            g_paused.push_back(v);
        };
        s.soundResume = [](int32_t v) {
            g_calls.push_back("resume " + std::to_string(v));
            std::erase(g_paused, v);
        };
        s.soundIsPaused = [](int32_t v) { return std::find(g_paused.begin(), g_paused.end(), v) != g_paused.end(); };
    }
    void TearDown() override {
        g_SequenceServices = saved_;
        Sequences_Reset();
    }

    // A sequence of 10 frames moving 0.5 a step with one audio key (sound 7)
    // over frames 0 to 10, played from the head given; the element stands at (40, 50).
    CSequenceInstance* Play(int32_t loopMode, float head, int32_t playbackMode = 0) {
        sequence_ = Sequence_Create();
        sequence_->m_length = 10;
        sequence_->m_loopmode = loopMode;
        sequence_->m_playbackSpeed = 0.5f;
        sequence_->m_playbackSpeedType = 1;
        sequence_->m_volume = 0.5f;
        track_ = SequenceTrack_Create(TRACK_AUDIO);
        CTrackKeyBase* key = TrackKey_Create(TRACK_AUDIO);
        key->m_channel = 0;
        key->m_index = 7;
        key->m_playbackMode = playbackMode;
        track_->KeyframeStore()->AddKeyframe(0, 10, false, false, {{0, key}});
        sequence_->m_tracks.push_back(track_);
        CSequenceInstance* instance = SequenceInstance_Create();
        instance->m_sequence = sequence_->m_index;
        instance->m_headPosition = instance->m_lastHeadPosition = head;
        element_.m_instance = instance->m_index;
        element_.m_x = 40;
        element_.m_y = 50;
        return instance;
    }
    void Step() { SequenceElement_Update(&element_, false); }

    SequenceServices saved_;
    CSequence* sequence_ = nullptr;
    CSequenceBaseTrack* track_ = nullptr;
    CLayerSequenceElement element_;
};

TEST_F(SequenceAudioTest, ALoopingSoundRestartsAtTheWrapWhereTheHeadIs) {
    Play(1, 9.3f);
    Step();  // 9.3 -> 9.8: the emitter is made and the sound starts 9.8 frames in
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create 20", "play 7 on 20 looping as 1", "seek 1 19.6",
                                                 "gain 20 0.5", "at 20 40,50"}));
    g_calls.clear();
    Step();  // 9.8 -> 10.3, wrapped to 0.3: stopped and started again 0.3 frames in
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stop 1", "play 7 on 20 looping as 2", "seek 2 0.6", "gain 20 0.5",
                                                 "at 20 40,50"}));
    g_calls.clear();
    Step();  // 0.3 -> 0.8: the sound goes on
    EXPECT_EQ(g_calls, (std::vector<std::string>{"gain 20 0.5", "at 20 40,50"}));
}

TEST_F(SequenceAudioTest, AHiddenTrackAndAPlayOnceEndStopTheSound) {
    Play(0, 7.5f, 1);
    Step();  // 8
    ASSERT_EQ(g_calls[1], "play 7 on 20 as 1");
    g_calls.clear();
    track_->SetTag(TAG_INVISIBLE, true);
    Step();  // 8.5
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stop 1"}));
    track_->SetTag(TAG_INVISIBLE, false);
    g_calls.clear();
    Step();  // 9: heard again, from 9 frames in
    EXPECT_EQ(g_calls, (std::vector<std::string>{"play 7 on 20 as 2", "seek 2 18", "gain 20 0.5", "at 20 40,50"}));
    g_calls.clear();
    Step();  // 9.5
    Step();  // 10: the end, inside the key that ends there; the instance finishes and the sound stops
    EXPECT_EQ(g_calls, (std::vector<std::string>{"gain 20 0.5", "at 20 40,50", "gain 20 0.5", "at 20 40,50", "stop 2"}));
    g_calls.clear();
    Step();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(SequenceAudioTest, PausingTwicePausesOnceAndPlayResumes) {
    CSequenceInstance* instance = Play(1, 2);
    Step();
    g_calls.clear();
    instance->Pause();
    instance->Pause();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pause 1"}));
    Step();  // a paused instance that has started is not updated
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pause 1"}));
    g_calls.clear();
    instance->Play();
    instance->Play();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"resume 1"}));
    g_calls.clear();
    SequenceInstance_Destroy(instance);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stop 1", "free 20"}));
}

TEST_F(SequenceAudioTest, WithoutAnEmitterNoSoundIsMade) {
    g_SequenceServices.emitterCreate = [] { return int32_t(-1); };
    Play(1, 2);
    Step();
    Step();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(SequenceAudioTest, APingPongSequenceWithoutLengthKeepsItsHeadAtZero) {
    CSequence* sequence = Sequence_Create();
    sequence->m_loopmode = 2;
    for (float start : {0.0f, 0.5f, 3.0f, -2.0f}) {
        float head = start, direction = 1;
        bool finished = false, wrapped = false;
        Sequence_ApplyLoopMode(*sequence, &head, &direction, &finished, &wrapped);
        EXPECT_EQ(head, 0) << start;
        EXPECT_FALSE(finished);
    }
}

}  // namespace
