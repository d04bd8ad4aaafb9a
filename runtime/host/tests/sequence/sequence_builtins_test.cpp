// The sequence, track, keyframe and animation-curve builtins as the registry
// holds them: every name with its declared argument count, the texts of calls
// with bad handles or counts, a sequence and a curve built through them and
// read back, and the curves, sequences and timelines of the game data.
#include <string>
#include <vector>

#include "runtime/assets/timeline_table.h"
#include "runtime/core/array.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_model.h"

namespace {

// Takes a const reference so that the temporary a Call returns can be passed straight in;
// RValue_ToReal wants an address, and the named parameter supplies one.
double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

// Each test starts with a freshly filled builtin table and no sequences left from the test before.
// Get, Set and MapValue go through the registered builtins by name, so property access takes the
// same route as a script's call rather than touching C++ fields.
class SequenceBuiltinsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The table is emptied before it is filled. The registration test expects one entry for
        // each name, so entries left from an earlier fill would break its count.
        Code_Function_Free();
        InitKXLFunctions(Runtime_BuiltinOrder());
        Sequences_Reset();
    }
    // Undoes SetUp in reverse: the sequences go first, then the builtin table, and the host
    // fixture last, since both were set up on top of it.
    void TearDown() override {
        Sequences_Reset();
        Code_Function_Free();
        HostTest::TearDown();
    }
    static RValue Get(const RValue& object, const char* member) {
        return Call(nullptr, "variable_struct_get", {object, Text(member)});
    }
    static void Set(const RValue& object, const char* member, const RValue& value) {
        Call(nullptr, "variable_struct_set", {object, Text(member), value});
    }
    // Reads one entry of a ds_map given by its numeric handle, which is the form in which
    // sequence_track_get_keyframe returns a keyframe.
    static double MapValue(double map, const char* key) {
        return Number(Call(nullptr, "ds_map_find_value", {RValue(map), Text(key)}));
    }
};

TEST_F(SequenceBuiltinsTest, EveryNameIsRegisteredOnceWithItsArgumentCount) {
    // The number is the argument count the table declares, not a check made at call time. Several
    // builtins also answer a wrong count with their own message, which the next test covers.
    const std::pair<const char*, int32_t> kNames[] = {
        {"sequence_create", 0},
        {"sequence_destroy", 1},
        {"sequence_exists", 1},
        {"sequence_get", 1},
        {"sequence_length", 2},
        {"sequence_fps", 2},
        {"sequence_loopmode", 2},
        {"sequence_name", 2},
        {"sequence_get_length", 1},
        {"sequence_get_fps", 1},
        {"sequence_get_loopmode", 1},
        {"sequence_get_name", 1},
        {"sequence_get_tracks", 1},
        {"sequence_get_objects", 1},
        {"sequence_instance_override_object", 3},
        {"sequence_track_get_name", 1},
        {"sequence_track_get_type", 1},
        {"sequence_track_get_numkeyframes", 1},
        {"sequence_track_get_tracks", 1},
        {"sequence_track_get_animcurves", 1},
        {"sequence_track_new", 1},
        {"sequence_keyframe_new", 1},
        {"sequence_keyframedata_new", 1},
        {"sequence_track_get_keyframe", 2},
        {"animcurve_create", 0},
        {"animcurve_destroy", 1},
        {"animcurve_exists", 1},
        {"animcurve_get", 1},
        {"animcurve_get_channel", 2},
        {"animcurve_get_channel_index", 2},
        {"animcurve_channel_evaluate", 2},
        {"animcurve_channel_new", 0},
        {"animcurve_point_new", 0},
    };
    for (const auto& [name, argc] : kNames) {
        int index = Code_Function_FindBuiltin(name);
        // Fatal on purpose: a negative index must not reach Code_Function_Entry, whose result is
        // dereferenced on the next line.
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(Code_Function_Entry(index)->m_argc, argc) << name;
        int count = 0;
        // FindBuiltin yields a single index and cannot reveal a second entry under the same name,
        // so the whole table is walked. Null entries are skipped before their name is read.
        for (int i = 0; i < Code_Function_Count(); ++i)
            if (const RFunction* entry = Code_Function_Entry(i); entry && std::string(entry->m_name) == name) ++count;
        EXPECT_EQ(count, 1) << name;
    }
}

// A handle that names nothing, a value of the wrong kind or a wrong count:
// the builtin's own text, or its quiet answer where it has no error.
TEST_F(SequenceBuiltinsTest, BadHandlesAndCountsGiveEachBuiltinsAnswer) {
    // One live object of each family. Each serves as the valid handle for its own builtins and as
    // the wrong kind of struct for the other family's.
    const RValue seq = Call(nullptr, "sequence_create");
    const RValue curve = Call(nullptr, "animcurve_create");
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error;  // null: no error
        double answer;      // the number left in the result (kNotNumber: not looked at)
    };
    // Marks rows whose result is not compared. It must differ from every real answer in the table,
    // which are 0 and -1.
    const double kNotNumber = -12345;
    // The rows run in order on the same two objects. The destroy rows pass nothing or the other
    // family's object, so seq and curve are still alive for the rows below them. The texts are
    // matched literally, including those that do not carry the called name: sequence_track_new
    // reports as sequencetrack_new(), and animcurve_get_channel_index reports as
    // animcurve_get_channel() or animcurve_get().
    const Case kCases[] = {
        {"sequence_destroy", {}, "sequence_destroy() - requires a sequence ID or object", kNotNumber},
        {"sequence_destroy", {curve}, "sequence_destroy() - specified sequence not valid", kNotNumber},
        {"sequence_get", {Text("nothing")}, "sequence_get() - specified sequence not valid", -1},
        {"sequence_get", {}, "sequence_get() - requires a sequence ID", -1},
        {"sequence_exists", {RValue(7.0)}, nullptr, 0},
        {"sequence_exists", {curve}, nullptr, 0},
        {"sequence_exists", {RValue(1.0), RValue(2.0)}, "sequence_exists() - requires a sequence ID or struct", 0},
        {"sequence_get_length", {Text("nothing")}, nullptr, -1},
        {"sequence_get_fps", {curve}, nullptr, -1},
        {"sequence_get_loopmode", {}, "sequence_get_loopmode() - wrong number of arguments", -1},
        {"sequence_length", {seq}, "sequence_length() - wrong number of arguments", kNotNumber},
        {"sequence_fps", {seq}, "sequence_fps() - wrong number of arguments", kNotNumber},
        {"sequence_loopmode", {seq}, "sequence_loopmode() - wrong number of arguments", kNotNumber},
        {"sequence_name", {seq}, "sequence_name() - wrong number of arguments", kNotNumber},
        {"sequence_get_tracks", {}, "sequence_get_tracks() - wrong number of arguments", -1},
        {"sequence_get_objects", {}, "sequence_get_objects() - wrong number of arguments", -1},
        {"sequence_instance_override_object", {seq, RValue(0.0), RValue(0.0)},
         "sequence_instance_override_object() - specified sequence instance is not valid", kNotNumber},
        {"sequence_instance_override_object", {seq}, "sequence_instance_override_object() - wrong number of arguments",
         kNotNumber},
        {"sequence_track_get_type", {RValue(999.0)}, nullptr, -1},
        {"sequence_track_get_numkeyframes", {seq}, nullptr, 0},
        {"sequence_track_get_tracks", {RValue(999.0)}, nullptr, 0},
        {"sequence_track_get_animcurves", {RValue(999.0)}, nullptr, -1},
        {"sequence_track_get_name", {}, "sequence_track_get_name() - wrong number of arguments", kNotNumber},
        {"sequence_track_get_keyframe", {RValue(999.0), RValue(0.0)}, nullptr, -1},
        {"sequence_track_get_keyframe", {RValue(999.0)}, "sequence_track_get_keyframe() - wrong number of arguments", -1},
        {"sequence_track_new", {RValue(12.0)}, "Unsupported track type", -1},
        {"sequence_track_new", {}, "sequencetrack_new() - requires a type parameter", -1},
        {"sequence_keyframe_new", {RValue(8.0)}, "Unsupported keyframe type", -1},
        {"sequence_keyframe_new", {}, "sequencekeyframe_new() - requires a type parameter", -1},
        {"sequence_keyframedata_new", {RValue(19.0)}, "Unsupported keyframe type", -1},
        {"sequence_keyframedata_new", {}, "sequencekeyframedata_new() - requires a type parameter", -1},
        {"animcurve_destroy", {}, "animcurve_destroy() - requires a curve ID or object", kNotNumber},
        {"animcurve_destroy", {seq}, "animcurve_destroy() - specified curve not valid", kNotNumber},
        {"animcurve_exists", {RValue(5.0)}, nullptr, 0},
        {"animcurve_exists", {}, "animcurve_exists() - requires an animcurve ID or struct", 0},
        {"animcurve_get", {seq}, "animcurve_get() - specified curve not valid", -1},
        {"animcurve_get", {}, "animcurve_get() - requires a curve ID", -1},
        {"animcurve_get_channel", {seq, RValue(0.0)},
         "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)", -1},
        {"animcurve_get_channel", {curve, Text("missing")}, nullptr, -1},
        {"animcurve_get_channel", {curve, RValue(99.0)}, "animcurve_get_channel() - specified channel index out of range",
         -1},
        {"animcurve_get_channel", {curve}, "animcurve_get_channel() - wrong number of arguments", -1},
        {"animcurve_get_channel_index", {curve, RValue(0.0)},
         "animcurve_get_channel() - second parameter must be channel name", -1},
        {"animcurve_get_channel_index", {seq, Text("x")}, "animcurve_get() - specified curve not valid", -1},
        {"animcurve_channel_evaluate", {RValue(5.0), RValue(0.5)},
         "animcurvechannel_evaluate() - first parameter is not valid animation curve channel", 0},
        {"animcurve_channel_evaluate", {RValue(5.0)}, "animcurvechannel_evaluate() - wrong number of arguments", 0},
    };
    for (const Case& c : kCases) {
        // Without this the messages of earlier rows would still be in the list, and both checks
        // below look at the whole list.
        g_capturedErrors.clear();
        RValue result = Call(nullptr, c.name, c.args);
        if (c.error) {
            // Comparing the whole vector demands exactly one message, so a builtin that reports
            // its error twice fails here too.
            EXPECT_EQ(g_capturedErrors, std::vector<std::string>{c.error}) << c.name;
        } else {
            EXPECT_TRUE(g_capturedErrors.empty()) << c.name;
        }
        if (c.answer != kNotNumber) {
            EXPECT_EQ(Number(result), c.answer) << c.name;
        }
    }
    // A bare index beyond the table is an invalid reference (the error that
    // unwinds in a running game; here the builtin goes on to its own).
    g_capturedErrors.clear();
    // Kept out of the table because more than one message may arrive, while the table demands
    // exactly one. Only the first is checked, as the reference error comes before the builtin's
    // own.
    Call(nullptr, "sequence_get", {RValue(99.0)});
    ASSERT_FALSE(g_capturedErrors.empty());
    EXPECT_EQ(g_capturedErrors.front(), "sequence_get argument 1 invalid reference to (sequence)");
}

// Builds a sequence from the inside out: key data goes into a keyframe's channels, keyframes into
// a track, tracks into the sequence. The getters then have to report the same values.
TEST_F(SequenceBuiltinsTest, ASequenceBuiltByScriptReadsBack) {
    RValue seq = Call(nullptr, "sequence_create");
    EXPECT_EQ(Call(nullptr, "sequence_get_name", {seq}).CStrOrEmpty(), std::string(""));
    Call(nullptr, "sequence_name", {seq, Text("seq_built")});
    // The two writes show how odd numbers are stored: a length of 2.7 loses its fraction and reads
    // back as 2, and a negative speed of -5 reads back as 0.
    Call(nullptr, "sequence_length", {seq, RValue(2.7)});
    Call(nullptr, "sequence_fps", {seq, RValue(-5.0)});
    Call(nullptr, "sequence_loopmode", {seq, RValue(2.0)});
    // Looks the sequence up by its new name instead of its struct, so renaming must also take
    // effect for lookups by text.
    EXPECT_EQ(Call(nullptr, "sequence_get_name", {Text("seq_built")}).CStrOrEmpty(), std::string("seq_built"));
    EXPECT_EQ(Number(Call(nullptr, "sequence_get_length", {seq})), 2);
    EXPECT_EQ(Number(Call(nullptr, "sequence_get_fps", {seq})), 0);
    EXPECT_EQ(Number(Call(nullptr, "sequence_get_loopmode", {seq})), 2);

    // A real track holding one keyframe of value 0.5, and a sprite track of two.
    RValue real = Call(nullptr, "sequence_track_new", {RValue(3.0)});
    Set(real, "name", Text("alpha"));
    RValue key = Call(nullptr, "sequence_keyframe_new", {RValue(3.0)});
    // Track, keyframe and key data are made with the same type number, 3 here and 1 for the sprite
    // track below.
    RValue data = Call(nullptr, "sequence_keyframedata_new", {RValue(3.0)});
    Set(data, "value", RValue(0.5));
    Set(key, "frame", RValue(4.0));
    Set(key, "length", RValue(2.0));
    // Channels is a list even for a single value, so the data is wrapped in an array of one.
    Set(key, "channels", Values({data}));
    Set(real, "keyframes", Values({key}));
    RValue graphic = Call(nullptr, "sequence_track_new", {RValue(1.0)});
    std::vector<RValue> frames;
    // Sprite 7 lands on frame 70 and sprite 8 on frame 80, so a mix-up of the two keyframes, or of
    // sprite and frame, shows up in the values read later.
    for (double sprite : {7.0, 8.0}) {
        RValue k = Call(nullptr, "sequence_keyframe_new", {RValue(1.0)});
        RValue d = Call(nullptr, "sequence_keyframedata_new", {RValue(1.0)});
        Set(d, "spriteIndex", RValue(sprite));
        Set(k, "frame", RValue(sprite * 10));
        Set(k, "channels", Values({d}));
        frames.push_back(k);
    }
    Set(graphic, "keyframes", Values(frames));
    Set(seq, "tracks", Values({real, graphic}));

    RValue tracks = Call(nullptr, "sequence_get_tracks", {seq});
    // Both checks are fatal because the lines below read pArray and its first two elements
    // directly.
    ASSERT_EQ(tracks.Kind(), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(tracks.pArray), 2);
    // The elements are handed on unchanged as track arguments, in the order in which the list was
    // assigned: real first, graphic second.
    RValue realId = tracks.pArray->m_elements[0];
    RValue graphicId = tracks.pArray->m_elements[1];
    EXPECT_EQ(Call(nullptr, "sequence_track_get_name", {realId}).CStrOrEmpty(), std::string("alpha"));
    EXPECT_EQ(Number(Call(nullptr, "sequence_track_get_type", {realId})), 3);
    EXPECT_EQ(Number(Call(nullptr, "sequence_track_get_numkeyframes", {realId})), 1);
    EXPECT_EQ(Number(Call(nullptr, "sequence_track_get_numkeyframes", {graphicId})), 2);

    double map = Number(Call(nullptr, "sequence_track_get_keyframe", {realId, RValue(0.0)}));
    // A missing keyframe is answered with -1, which is no map handle, so the lookups below must
    // not run on it.
    ASSERT_GE(map, 0);
    // The map names the keyframe's frame "key", so the 4 written to the frame property comes back
    // under that name.
    EXPECT_EQ(MapValue(map, "key"), 4);
    EXPECT_EQ(MapValue(map, "length"), 2);
    EXPECT_EQ(MapValue(map, "value"), 0.5);
    // This key holds a plain value and no curve, which the map shows as -1.
    EXPECT_EQ(MapValue(map, "curve_index"), -1);
    double second = Number(Call(nullptr, "sequence_track_get_keyframe", {graphicId, RValue(1.0)}));
    EXPECT_EQ(MapValue(second, "sprite_index"), 8);
    // Keyframe indices count from zero. With two keyframes the last valid index is 1, so 2 is the
    // first one out of range.
    EXPECT_EQ(Number(Call(nullptr, "sequence_track_get_keyframe", {graphicId, RValue(2.0)})), -1);

    // A group track has no keys; its keyframe is none.
    RValue group = Call(nullptr, "sequence_track_new", {RValue(11.0)});
    EXPECT_EQ(Number(Call(nullptr, "sequence_track_get_keyframe", {group, RValue(0.0)})), -1);

    // Properties read back; a wrong entry in a list leaves the list as it was.
    EXPECT_EQ(Number(Get(seq, "length")), 2);
    g_capturedErrors.clear();
    // The first entry is a valid track and only the second is bad. The message counts from zero
    // and names entry 1, and the list of two must survive whole, so no part of the new list may be
    // taken over before every entry has been checked.
    Set(seq, "tracks", Values({real, RValue(5.0)}));
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"Entry 1 in array passed to tracks property is not a track"});
    EXPECT_EQ(Array_Length(Call(nullptr, "sequence_get_tracks", {seq}).pArray), 2);

    EXPECT_EQ(Number(Call(nullptr, "sequence_exists", {seq})), 1);
    // The variable still holds its value after this call; sequence_exists must nevertheless answer
    // 0 for it.
    Call(nullptr, "sequence_destroy", {seq});
    EXPECT_EQ(Number(Call(nullptr, "sequence_exists", {seq})), 0);
}

// Evaluates one channel under three interpolation types, changing points and type between
// evaluations through the structs made at the start.
TEST_F(SequenceBuiltinsTest, ACurveBuiltByScriptEvaluatesByItsType) {
    RValue curve = Call(nullptr, "animcurve_create");
    EXPECT_EQ(Number(Call(nullptr, "animcurve_exists", {curve})), 1);
    RValue channel = Call(nullptr, "animcurve_channel_new");
    Set(channel, "name", Text("x"));
    std::vector<RValue> points;
    // Gives the points (0, 0) and (1, 10), so the expected linear value at any x from 0 to 1 is
    // simply 10 times x.
    for (double v : {0.0, 10.0}) {
        RValue p = Call(nullptr, "animcurve_point_new");
        Set(p, "posx", RValue(v / 10));
        Set(p, "value", RValue(v));
        points.push_back(p);
    }
    Set(channel, "points", Values(points));
    Set(curve, "channels", Values({channel}));
    // The evaluations use the channel found by name, while later writes go to the structs created
    // above. The changed results therefore also prove that the curve shares those objects and does
    // not work on copies.
    RValue found = Call(nullptr, "animcurve_get_channel", {curve, Text("x")});
    ASSERT_EQ(found.Kind(), uint32_t(VALUE_STRUCT));
    EXPECT_EQ(Number(Call(nullptr, "animcurve_get_channel_index", {curve, Text("x")})), 0);

    auto at = [&](double x) { return Number(Call(nullptr, "animcurve_channel_evaluate", {found, RValue(x)})); };
    // Linear: straight between the points, held at the ends.
    EXPECT_DOUBLE_EQ(at(0.25), 2.5);
    // Positions outside the range of the points are held, not extrapolated: -1 gives the first
    // value, 0, and 2 gives the last, 10.
    EXPECT_DOUBLE_EQ(at(-1), 0);
    EXPECT_DOUBLE_EQ(at(2), 10);
    // A point moved after an evaluation changes the next one.
    Set(points[1], "value", RValue(20.0));
    // The end value is now 20, so a quarter of the way gives 5. Any values kept from the
    // evaluations above would still yield 2.5.
    EXPECT_DOUBLE_EQ(at(0.25), 5);
    // Smooth and bezier pass through both ends; bezier with zero handles is straight.
    Set(channel, "type", RValue(2.0));
    EXPECT_NEAR(at(0.5), 10, 1e-4);
    EXPECT_NEAR(at(1), 20, 1e-4);
    Set(channel, "type", RValue(1.0));
    EXPECT_NEAR(at(0), 0, 1e-4);
    EXPECT_NEAR(at(1), 20, 1e-4);
    // The middle gets a wide tolerance of 0.5 for this type, while the ends stay within 1e-4,
    // since passing through the points is the firm rule.
    EXPECT_NEAR(at(0.5), 10, 0.5);

    Call(nullptr, "animcurve_destroy", {curve});
    EXPECT_EQ(Number(Call(nullptr, "animcurve_exists", {curve})), 0);
}

// The game data's curves, sequences and timelines, and what lookups make of them.
TEST_F(SequenceBuiltinsTest, TheGameDataHoldsCurvesSequencesAndTimelines) {
    // This becomes curve 0, the base for the numbers of the curves that tracks own.
    std::vector<CurveSource> curves(1);
    curves[0].present = true;
    curves[0].name = "ac_ramp";
    curves[0].channels = {{"x", 0, 16, {{0, 0}, {1, 10}}}};
    // Only the first entry is filled in. The second stays without a record and is looked up
    // further down by its index, 1.
    std::vector<SequenceSource> sequences(2);
    SequenceSource& s = sequences[0];
    s.present = true;
    s.name = "seq_intro";
    s.length = 60;
    SeqTrackSource graphic;
    graphic.modelName = "KXGraphicTrack";
    graphic.name = "sprite";
    SeqKeyframeSource k;
    k.frame = 0;
    k.length = 30;
    SeqChannelSource e;
    // Comes back as sprite_index 4 when the keyframe is read through the builtin.
    e.a = 4;
    k.channels = {e};
    graphic.keyframes = {k};
    SeqTrackSource real;
    real.modelName = "KXRealTrack";
    real.name = "alpha";
    SeqResourceSource owned;
    owned.type = "KXAnimCurve";
    owned.curve = {CurveSource{true, nullptr, {{"c", 0, 16, {{0, 1}, {1, 2}}}}}};
    // The same resource is listed twice, and each listing must become a curve with an index of its
    // own.
    real.resources = {owned, owned};
    s.tracks = {graphic, real};  // read in front of each other: alpha comes first
    // Slot 1 is left as it was constructed, to show that a gap does not move the timeline behind
    // it.
    std::vector<TimelineSource> timelines(3);
    timelines[0] = {true, "tl_beats", {{1, false, 0}, {3, false, 0}}};
    timelines[2] = {true, "tl_last", {}};
    // A failed load must stop the test, as everything below reads the loaded tables.
    ASSERT_TRUE(Load(GameWith([&](FormWriter& writer) {
        Pack_TMLN(writer, timelines);
        Pack_ACRV(writer, curves);
        Pack_SEQN(writer, sequences);
    })));

    RValue type = Call(nullptr, "asset_get_type", {Text("seq_intro")});
    EXPECT_EQ(Number(type), 11);
    EXPECT_EQ(Number(Call(nullptr, "asset_get_type", {Text("ac_ramp")})), 12);
    RValue index = Call(nullptr, "asset_get_index", {Text("ac_ramp")});
    EXPECT_EQ(index.Kind(), uint32_t(VALUE_REF));
    // A reference packs its type into the upper 32 bits and the asset index into the lower 32, so
    // the two halves are checked separately. The first curve has index 0, which leaves the lower
    // half zero.
    EXPECT_EQ(uint32_t(uint64_t(index.v64) >> 32), uint32_t(REFTYPE_ANIMCURVE));
    EXPECT_EQ(int32_t(index.v64), 0);

    RValue seq = Call(nullptr, "sequence_get", {Text("seq_intro")});
    EXPECT_EQ(Number(Call(nullptr, "sequence_get_length", {seq})), 60);
    RValue tracks = Call(nullptr, "sequence_get_tracks", {seq});
    ASSERT_EQ(Array_Length(tracks.pArray), 2);
    // The data lists graphic and then real, and the loaded list is the other way round, so alpha
    // is element 0 and the sprite track is element 1.
    RValue alpha = tracks.pArray->m_elements[0];
    EXPECT_EQ(Call(nullptr, "sequence_track_get_name", {alpha}).CStrOrEmpty(), std::string("alpha"));
    RValue owns = Call(nullptr, "sequence_track_get_animcurves", {alpha});
    ASSERT_EQ(Array_Length(owns.pArray), 2);
    // The numbering runs on: ac_ramp is 0, the track's first curve is 1 and its second is 2.
    EXPECT_EQ(int32_t(owns.pArray->m_elements[1].v64), 2);  // after the chunk's own curve
    double map = Number(Call(nullptr, "sequence_track_get_keyframe", {tracks.pArray->m_elements[1], RValue(0.0)}));
    EXPECT_EQ(MapValue(map, "sprite_index"), 4);
    // A record-less sequence is there with its defaults; neither can be destroyed.
    EXPECT_EQ(Number(Call(nullptr, "sequence_exists", {RValue(1.0)})), 1);
    g_capturedErrors.clear();
    Call(nullptr, "sequence_destroy", {seq});
    Call(nullptr, "animcurve_destroy", {index});
    // Both refusals gather in one list, so the order of the two calls above fixes the order of the
    // texts.
    EXPECT_EQ(g_capturedErrors, (std::vector<std::string>{"sequence_destroy() - can't delete a sequence created in the IDE",
                                                           "animcurve_destroy() - can't delete a curve created in the IDE"}));

    RValue channel = Call(nullptr, "animcurve_get_channel", {index, RValue(0.0)});
    // The refused destroy left the curve usable: halfway between the points (0, 0) and (1, 10)
    // lies 5.
    EXPECT_DOUBLE_EQ(Number(Call(nullptr, "animcurve_channel_evaluate", {channel, RValue(0.5)})), 5);

    // Timelines: an empty slot keeps its number.
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_EQ(TimeLine_Find("tl_last"), 2);
    ASSERT_TRUE(TimeLine_Exists(0));
    EXPECT_EQ(TimeLine_Get(0)->GetMomentCount(), 2);
    // Moments are addressed by position, not by time: moment 1 is the second in the list, and its
    // time is 3.
    EXPECT_EQ(TimeLine_Get(0)->GetMomentTime(1), 3);
}

// Untrusted data: a count that runs past the data, a track of no known kind
// and tracks nested without end each end the load with a message.
TEST_F(SequenceBuiltinsTest, AMalformedChunkEndsTheLoadWithAMessage) {
    // Builds one well-formed image with a single sequence of a single track. Each case below
    // damages a copy of it in one place.
    auto image = GameWith([&](FormWriter& writer) {
        std::vector<SequenceSource> sequences(1);
        sequences[0].present = true;
        sequences[0].name = "seq";
        SeqTrackSource track;
        track.modelName = "KXGraphicTrack";
        sequences[0].tracks = {track};
        Pack_SEQN(writer, sequences);
    });
    // The track count sits after the record's 32 bytes and the empty message list.
    auto corrupt = [&](const char* what, std::function<void(std::vector<uint8_t>&, size_t)> change) {
        // Works on a copy, so the damage of one case does not carry over into the next.
        std::vector<uint8_t> bad = image;
        size_t seqn = 0;
        // Walks the chunks after the 8-byte outer header. Each has a 4-byte tag, a 4-byte length
        // and then its data, so the step is 8 plus the length. The loop condition keeps the header
        // read inside the buffer.
        for (size_t at = 8; at + 8 <= bad.size(); at += 8 + Image_ReadU32(&bad[at + 4]))
            if (Image_ReadU32(&bad[at]) == ChunkTag("SEQN")) seqn = at + 8;
        // Zero can stand for not found, because the earliest possible chunk data begins at 16. A
        // fatal check in a lambda leaves only the lambda, so the remaining cases still run.
        ASSERT_NE(seqn, 0u);
        // The word at offset 8 of the chunk data locates the sequence record. It counts from the
        // start of the image, which is why it serves directly as an index into bad.
        size_t record = Image_ReadU32(&bad[seqn + 8]);
        change(bad, record);
        g_capturedErrors.clear();
        EXPECT_FALSE(Load(bad)) << what;
        ASSERT_EQ(g_capturedErrors.size(), 1u) << what;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The rest of the text differs from case to case and is left open.
        EXPECT_EQ(g_capturedErrors[0].rfind("Malformed game data: SEQN chunk: ", 0), 0u) << g_capturedErrors[0];
    };
    auto put = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        // Writes the low byte first: 0x7fffffff becomes ff ff ff 7f. It does no bounds check, so
        // the offset must lie at least four bytes before the end.
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    // 32 bytes of record plus the 4-byte count of the empty message list put the track count at
    // 36, and the first track's own record at 40.
    corrupt("a huge track count", [&](std::vector<uint8_t>& b, size_t r) { put(b, r + 36, 0x7fffffff); });
    corrupt("a huge keyframe count", [&](std::vector<uint8_t>& b, size_t r) { put(b, r + 32, 0x10000000); });
    // Overwrites the first word of the first track's record, by which the loader tells the track's
    // kind.
    corrupt("an unknown kind", [&](std::vector<uint8_t>& b, size_t r) { put(b, r + 40, 0); });
    // A sub-track count of one on a record that is its own sub-track: the
    // record runs past the data long before the nesting bound, either way a message.
    corrupt("sub-tracks without end", [&](std::vector<uint8_t>& b, size_t r) { put(b, r + 40 + 28, 1); });
}

// Builds a script array from plain numbers. The value is turned into an array by hand first, as
// RValue_StoreArrayElement is then given it as the array to store into.
RValue Numbers(std::vector<double> values) {
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    for (size_t i = 0; i < values.size(); ++i) {
        RValue v(values[i]);
        RValue_StoreArrayElement(&array, &v, nullptr, int(i));
    }
    return array;
}
// Anything but an array gives an empty list, so a property that answers -1 fails the comparison
// instead of having its pArray read.
std::vector<double> NumbersOf(const RValue& array) {
    std::vector<double> out;
    if (array.Kind() != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < Array_Length(array.pArray); ++i) out.push_back(Number(array.pArray->m_elements[i]));
    return out;
}
// Wraps an object made directly in C++, for which no builtin call supplied a value, so that Get
// and Set can reach its properties.
RValue StructOf(QVObjectBase* object) {
    RValue value;
    Sequence_SetObjectResult(value, object);
    return value;
}

// Keys: a colour reads and writes as [alpha, red, green, blue]; a curve is
// given by struct or index and lost to a plain value; a text key's alignment
// splits into its two bytes.
TEST_F(SequenceBuiltinsTest, KeyColoursCurvesAndAlignmentsReadAndWrite) {
    RValue colour = Call(nullptr, "sequence_keyframedata_new", {RValue(4.0)});
    static_cast<CTrackKeyBase*>(colour.pObj)->m_colour = 0x80FF0000u;  // alpha 128, blue 255
    // The stored word holds alpha, blue, green and red from the top byte down, while the array
    // runs alpha, red, green, blue. The expected alpha is divided in float and then widened,
    // because an exact comparison with a double division would fail.
    EXPECT_EQ(NumbersOf(Get(colour, "colour")), (std::vector<double>{double(128.0f / 255.0f), 0, 0, 1}));
    // Both spellings reach the same field. Full alpha and full red fill the top and the bottom
    // byte, giving 0xFF0000FF.
    Set(colour, "color", Numbers({1, 1, 0, 0}));
    EXPECT_EQ(static_cast<CTrackKeyBase*>(colour.pObj)->m_colour, 0xFF0000FFu);
    g_capturedErrors.clear();
    // Three entries are one too few. The write is refused as a whole and the stored colour keeps
    // its earlier value.
    Set(colour, "colour", Numbers({1, 1, 0}));
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"Invalid array passed to color property"});
    EXPECT_EQ(static_cast<CTrackKeyBase*>(colour.pObj)->m_colour, 0xFF0000FFu);

    RValue real = Call(nullptr, "sequence_keyframedata_new", {RValue(3.0)});
    RValue curve = Call(nullptr, "animcurve_create");
    EXPECT_EQ(Number(Get(real, "curve")), -1);
    Set(real, "curve", curve);
    EXPECT_EQ(Get(real, "curve").pObj, curve.pObj);
    g_capturedErrors.clear();
    Set(real, "curve", RValue(99.0));
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"Invalid curve passed to curve property of keyframe channel"});
    EXPECT_EQ(Get(real, "curve").pObj, curve.pObj) << "the old curve stays";
    // Writing a plain value detaches the curve, so a key is driven by one or the other. The curve
    // itself lives on and is attached again below, this time by its index.
    Set(real, "value", RValue(3.0));
    EXPECT_EQ(Number(Get(real, "curve")), -1);
    Set(real, "curve", Get(curve, "index"));
    EXPECT_EQ(Get(real, "curve").pObj, curve.pObj);

    RValue text = Call(nullptr, "sequence_keyframedata_new", {RValue(17.0)});
    Set(text, "alignmentH", RValue(double(0x1234)));
    // Only the low byte of the number is kept, so 0x1234 leaves 0x34 and does not spill into the
    // vertical half.
    EXPECT_EQ(static_cast<CTrackKeyBase*>(text.pObj)->m_alignment, 0x34);
    Set(text, "alignmentH", RValue(1.0));
    Set(text, "alignmentV", RValue(2.0));
    // Vertical sits in the high byte and horizontal in the low one: 2 shifted by 8, plus 1, is
    // 0x201. Setting one half must leave the other alone.
    EXPECT_EQ(static_cast<CTrackKeyBase*>(text.pObj)->m_alignment, 0x201);
    EXPECT_EQ(Number(Get(text, "alignmentV")), 2);
    EXPECT_EQ(Number(Get(text, "alignmentH")), 1);
}

// Evaluation nodes: placement writes rebuild the matrix; matrix and colour
// writes set their bits of the set mask; text values belong to text nodes.
TEST_F(SequenceBuiltinsTest, NodeWritesRebuildTheMatrixAndSetTheirMaskBits) {
    auto* node = new TrackEvalNode;
    // The node's track decides which properties it accepts, so it must be set before the writes
    // below.
    node->m_track = SequenceTrack_Create(TRACK_GRAPHIC);
    RValue value = StructOf(node);
    Set(value, "posx", RValue(5.0));
    Set(value, "xorigin", RValue(2.0));
    EXPECT_FLOAT_EQ(node->m_matrix.m[12], 3) << "5 less the origin";
    EXPECT_EQ(node->m_valueFlags, 1);
    // Placement is recorded in m_valueFlags alone; the set mask stays empty until a colour or
    // matrix is written.
    EXPECT_EQ(node->m_setMask, 0u);
    Set(value, "imagespeed", RValue(2.0));
    EXPECT_EQ(node->m_valueFlags, 1 | 4);

    Set(value, "colormultiply", Numbers({1, 1, 0, 0}));
    EXPECT_EQ(NumbersOf(Get(value, "colourmultiply")), (std::vector<double>{1, 1, 0, 0}));
    EXPECT_EQ(node->m_setMask, 1u << 10);
    Set(value, "coloradd", RValue(16711680.0));  // the runtime's blue, read here as red
    // A single number is taken as well as an array. 16711680 is 0xFF0000: its third byte becomes
    // red, and the empty top byte gives alpha 0.
    EXPECT_EQ(NumbersOf(Get(value, "coloradd")), (std::vector<double>{0, 1, 0, 0}));
    EXPECT_EQ(node->m_setMask, 1u << 10 | 1u << 9);

    g_capturedErrors.clear();
    // Fifteen numbers are one short of a 4 by 4 matrix, so the write is refused with a message.
    Set(value, "matrix", Numbers(std::vector<double>(15, 1)));
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"Invalid array passed to matrix property"});
    std::vector<double> sixteen(16, 0);
    sixteen[13] = 7;
    Set(value, "matrix", Numbers(sixteen));
    EXPECT_FLOAT_EQ(node->m_matrix.m[13], 7);
    // The matrix write adds bits 8, 14 and 15 and keeps bits 9 and 10 from the colour writes, so
    // the mask accumulates.
    EXPECT_EQ(node->m_setMask, 1u << 10 | 1u << 9 | 1u << 8 | 1u << 14 | 1u << 15);

    Set(value, "frameSizeX", RValue(50.0));
    EXPECT_EQ(Number(Get(value, "frameSizeX")), -1) << "a graphic node has no frame";
    EXPECT_EQ(Number(Get(value, "sequence")), -1);
    // Swapping the track for a text one makes the same node accept the write it ignored just
    // before.
    node->m_track = SequenceTrack_Create(TRACK_TEXT);
    Set(value, "frameSizeX", RValue(50.0));
    EXPECT_EQ(Number(Get(value, "frameSizeX")), 50);
    EXPECT_TRUE(node->m_setMask & (1u << 20));
}

// A clip mask's mask and subject are its first sub-tracks of their types; a
// new one takes the old one's place, and a track of the other type is refused.
TEST_F(SequenceBuiltinsTest, AClipMaskTakesItsMaskAndSubjectInPlace) {
    RValue clip = Call(nullptr, "sequence_track_new", {RValue(8.0)});
    RValue mask = Call(nullptr, "sequence_track_new", {RValue(9.0)});
    RValue subject = Call(nullptr, "sequence_track_new", {RValue(10.0)});
    RValue other = Call(nullptr, "sequence_track_new", {RValue(9.0)});
    EXPECT_EQ(Number(Get(clip, "mask")), -1);
    Set(clip, "mask", mask);
    Set(clip, "subject", subject);
    EXPECT_EQ(Get(clip, "mask").pObj, mask.pObj);
    EXPECT_EQ(Get(clip, "subject").pObj, subject.pObj);
    g_capturedErrors.clear();
    Set(clip, "mask", subject);
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"Attempting to set mask track to an invalid value"});
    Set(clip, "subject", RValue(3.0));
    // The list was not cleared after the first refusal, so only its last entry belongs to this
    // write.
    EXPECT_EQ(g_capturedErrors.back(), "Attempting to set subject track to an invalid value");
    Set(clip, "mask", other);
    const auto& tracks = static_cast<CSequenceBaseTrack*>(clip.pObj)->m_tracks;
    ASSERT_EQ(tracks.size(), 2u) << "one mask, in the old one's place";
    // The old mask is gone from the list, and the new one stands behind the subject. Positions can
    // therefore change when a mask is replaced, and a track is better found by its type than by a
    // remembered index.
    EXPECT_EQ(tracks[0], subject.pObj);
    EXPECT_EQ(tracks[1], other.pObj);
    // Taking a track in also sets its link back to the clip mask that now holds it.
    EXPECT_EQ(static_cast<CSequenceBaseTrack*>(other.pObj)->m_parentTrack, clip.pObj);
}

}  // namespace
