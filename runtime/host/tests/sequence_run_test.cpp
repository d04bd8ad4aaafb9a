// Sequences, animation curves and timelines in a whole run of a packed game:
// the game data holds a curve, a sequence and a timeline; the instance's
// create event finds them by name, reads them through the builtins, builds a
// sequence of its own, and starts the timeline, whose moments then run on the
// instance at their steps.
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace {

// The first numbers of the object's events below. The timeline's moments have no number here,
// since they carry a step instead.
enum : uint32_t { kCreate = 0, kStep = 3 };

// What the events saw, kept for the expectations after the run. The numbers checked there start at
// -1, which none of those expectations accepts, so a create event that ends early shows as a
// failure.
struct Seen {
    double sequenceType = -1, curveType = -1, timelineType = -1;
    double length = -1, trackCount = -1, spriteIndex = -1, curveValue = -1, ownedCurves = -1;
    std::string trackName;
    double builtKeyframes = -1, builtValue = -1;
    int steps = 0;
    std::vector<int> moments;  // the step events seen when each moment ran
    std::vector<double> momentNumbers;  // the timeline position each moment saw
};
// Global because the event functions are plain functions that can capture nothing; the fixture
// clears it before the run.
Seen g_seen;

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

// Makes a script array holding the elements in order, from index 0. An empty vector gives an array
// with nothing stored in it.
RValue Array(std::vector<RValue> elements) {
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    for (size_t i = 0; i < elements.size(); ++i) RValue_StoreArrayElement(&array, &elements[i], nullptr, int(i));
    return array;
}

void SetMember(CInstance* self, const RValue& object, const char* name, const RValue& value) {
    Call(self, "variable_struct_set", {object, Text(name), value});
}

// Runs once, before any step: first reads the packed assets, then builds a sequence, and starts
// the timeline last.
void CheckerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.sequenceType = Number(Call(self, "asset_get_type", {Text("seq_walk")}));
    g_seen.curveType = Number(Call(self, "asset_get_type", {Text("ac_ease")}));
    g_seen.timelineType = Number(Call(self, "asset_get_type", {Text("tl_beats")}));

    RValue sequence = Call(self, "asset_get_index", {Text("seq_walk")});
    g_seen.length = Number(Call(self, "sequence_get_length", {sequence}));
    RValue tracks = Call(self, "sequence_get_tracks", {sequence});
    g_seen.trackCount = Array_Length(tracks.pArray);
    // Element 0 is read without a length check, so the packed sequence must keep at least one
    // track.
    RValue track = tracks.pArray->m_elements[0];
    g_seen.trackName = Call(self, "sequence_track_get_name", {track}).CStrOrEmpty();
    // Index 1 is the second keyframe. The builtin answers with the id of a map, and the packed
    // loop gave that keyframe 5 + 1, so sprite_index must be 6, not the first keyframe's 5.
    double map = Number(Call(self, "sequence_track_get_keyframe", {track, RValue(1.0)}));
    g_seen.spriteIndex = Number(Call(self, "ds_map_find_value", {RValue(map), Text("sprite_index")}));
    g_seen.ownedCurves = Array_Length(Call(self, "sequence_track_get_animcurves", {track}).pArray);

    RValue curve = Call(self, "animcurve_get", {Call(self, "asset_get_index", {Text("ac_ease")})});
    RValue channel = Call(self, "animcurve_get_channel", {curve, Text("x")});
    // The packed channel runs from (0, 0) to (1, 100), so three quarters of the way along a
    // straight line gives 75.
    g_seen.curveValue = Number(Call(self, "animcurve_channel_evaluate", {channel, RValue(0.75)}));

    // A sequence of the game's own: one string track with one keyframe.
    RValue built = Call(self, "sequence_create");
    // The track, its keyframe and the keyframe's data are made with the same type number; change
    // one and the others must follow.
    RValue strings = Call(self, "sequence_track_new", {RValue(6.0)});
    RValue keyframe = Call(self, "sequence_keyframe_new", {RValue(6.0)});
    RValue data = Call(self, "sequence_keyframedata_new", {RValue(6.0)});
    // Filled from the inside out: data into the keyframe, keyframe into the track, track into the
    // sequence. Each part is complete before an array takes it, so the result does not hang on
    // later changes reaching what was already stored.
    SetMember(self, data, "value", Text("hello"));
    SetMember(self, keyframe, "channels", Array({data}));
    SetMember(self, strings, "keyframes", Array({keyframe}));
    SetMember(self, built, "tracks", Array({strings}));
    RValue builtTracks = Call(self, "sequence_get_tracks", {built});
    g_seen.builtKeyframes = Number(Call(self, "sequence_track_get_numkeyframes", {builtTracks.pArray->m_elements[0]}));

    RValue timeline = Call(self, "asset_get_index", {Text("tl_beats")});
    self->SetTimelineIndex(int32_t(timeline.v64));
    self->SetTimelineSpeed(1);
    // Set last, once the timeline has its index and speed, and or-ed in so that the instance's
    // other flags stay as they are.
    self->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
}

void CheckerStep(CInstance*, CInstance*, CCode*, RValue*) {
    // Six steps leave three after the last moment, at step 3, so a moment that ran twice or a
    // timeline that started over would lengthen the recorded list.
    if (++g_seen.steps == 6) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// Serves both moments. The two lists grow together, so entry i of each belongs to the same call;
// -1 stands for an instance without timeline data.
void Moment(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.moments.push_back(g_seen.steps);
    g_seen.momentNumbers.push_back(self->m_pPathTimeline ? self->m_pPathTimeline->timeline_position : -1);
}

// The packed data refers to these rows by position: the create event names 0, the step event 1 and
// both moments 2. Keep the order when adding a row, and keep the null row last.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_checker_Create_0", Code_EventAsEntry(CheckerCreate), nullptr},
    {"kxl_Object_obj_checker_Step_0", Code_EventAsEntry(CheckerStep), nullptr},
    {"kxl_Timeline_tl_beats_0", Code_EventAsEntry(Moment), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class SequenceRunTest : public ProgramRunTest {
protected:
    SequenceRunTest() : ProgramRunTest("sequence_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        // CheckerStep ends the game when the count is exactly 6, so a count left from an earlier
        // run would step past it and the game would not end.
        g_seen = Seen{};
    }
};

TEST_F(SequenceRunTest, APackedSequenceCurveAndTimelineAnswerTheGameAndTheTimelineRunsItsMoments) {
    GameSpec game;
    game.name = "sequences";
    game.room = "rm_sequences";
    game.objects = {{"obj_checker", {{kCreate, 0, 0}, {kStep, 0, 1}}}};
    game.extraChunks = [](FormWriter& writer) {
        std::vector<CurveSource> curves(1);
        curves[0] = {true, "ac_ease", {{"x", 0, 16, {{0, 0}, {1, 100}}}}};
        std::vector<SequenceSource> sequences(1);
        SequenceSource& s = sequences[0];
        s.present = true;
        s.name = "seq_walk";
        s.length = 40;
        SeqTrackSource graphic;
        graphic.modelName = "KXGraphicTrack";
        graphic.name = "body";
        // Two keyframes back to back: frames 0 to 20 with value 5 and 20 to 40 with value 6, which
        // fills the sequence's length of 40.
        for (int32_t i = 0; i < 2; ++i) {
            SeqKeyframeSource k;
            k.frame = float(20 * i);
            k.length = 20;
            SeqChannelSource e;
            e.a = 5 + i;
            k.channels = {e};
            graphic.keyframes.push_back(k);
        }
        SeqResourceSource owned;
        owned.type = "KXAnimCurve";
        // This curve has no name because it belongs to the track; it is reached through
        // sequence_track_get_animcurves and not through asset_get_index.
        owned.curve = {CurveSource{true, nullptr, {{"c", 1, 8, {{0, 0}, {1, 1}}}}}};
        graphic.resources = {owned};
        s.tracks = {graphic};
        std::vector<TimelineSource> timelines(1);
        timelines[0] = {true, "tl_beats", {{1, true, 2}, {3, true, 2}}};
        Pack_ACRV(writer, curves);
        Pack_SEQN(writer, sequences);
        Pack_TMLN(writer, timelines);
    };
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    EXPECT_EQ(g_seen.sequenceType, 11);
    EXPECT_EQ(g_seen.curveType, 12);
    EXPECT_EQ(g_seen.timelineType, 8);
    EXPECT_EQ(g_seen.length, 40);
    EXPECT_EQ(g_seen.trackCount, 1);
    EXPECT_EQ(g_seen.trackName, "body");
    EXPECT_EQ(g_seen.spriteIndex, 6);
    EXPECT_EQ(g_seen.ownedCurves, 1);
    EXPECT_DOUBLE_EQ(g_seen.curveValue, 75);
    EXPECT_EQ(g_seen.builtKeyframes, 1);
    // The timeline starts at 0 and moves one a frame: the moment of step 1
    // runs once the first step event is done, that of step 3 after the third,
    // each at its own position.
    EXPECT_EQ(g_seen.moments, (std::vector<int>{1, 3}));
    EXPECT_EQ(g_seen.momentNumbers, (std::vector<double>{1, 3}));
}

}  // namespace
