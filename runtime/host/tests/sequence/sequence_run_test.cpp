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
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

enum : uint32_t { kCreate = 0, kStep = 3 };

struct Seen {
    double sequenceType = -1, curveType = -1, timelineType = -1;
    double length = -1, trackCount = -1, spriteIndex = -1, curveValue = -1, ownedCurves = -1;
    std::string trackName;
    double builtKeyframes = -1, builtValue = -1;
    int steps = 0;
    std::vector<int> moments;  // the step events seen when each moment ran
    std::vector<double> momentNumbers;  // the timeline position each moment saw
};
Seen g_seen;

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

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

void CheckerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.sequenceType = Number(Call(self, "asset_get_type", {Text("seq_walk")}));
    g_seen.curveType = Number(Call(self, "asset_get_type", {Text("ac_ease")}));
    g_seen.timelineType = Number(Call(self, "asset_get_type", {Text("tl_beats")}));

    RValue sequence = Call(self, "asset_get_index", {Text("seq_walk")});
    g_seen.length = Number(Call(self, "sequence_get_length", {sequence}));
    RValue tracks = Call(self, "sequence_get_tracks", {sequence});
    g_seen.trackCount = Array_Length(tracks.pArray);
    RValue track = tracks.pArray->m_elements[0];
    g_seen.trackName = Call(self, "sequence_track_get_name", {track}).CStrOrEmpty();
    double map = Number(Call(self, "sequence_track_get_keyframe", {track, RValue(1.0)}));
    g_seen.spriteIndex = Number(Call(self, "ds_map_find_value", {RValue(map), Text("sprite_index")}));
    g_seen.ownedCurves = Array_Length(Call(self, "sequence_track_get_animcurves", {track}).pArray);

    RValue curve = Call(self, "animcurve_get", {Call(self, "asset_get_index", {Text("ac_ease")})});
    RValue channel = Call(self, "animcurve_get_channel", {curve, Text("x")});
    g_seen.curveValue = Number(Call(self, "animcurve_channel_evaluate", {channel, RValue(0.75)}));

    // A sequence of the game's own: one string track with one keyframe.
    RValue built = Call(self, "sequence_create");
    RValue strings = Call(self, "sequence_track_new", {RValue(6.0)});
    RValue keyframe = Call(self, "sequence_keyframe_new", {RValue(6.0)});
    RValue data = Call(self, "sequence_keyframedata_new", {RValue(6.0)});
    SetMember(self, data, "value", Text("hello"));
    SetMember(self, keyframe, "channels", Array({data}));
    SetMember(self, strings, "keyframes", Array({keyframe}));
    SetMember(self, built, "tracks", Array({strings}));
    RValue builtTracks = Call(self, "sequence_get_tracks", {built});
    if (builtTracks.Kind() == VALUE_ARRAY && Array_Length(builtTracks.pArray) == 1)
        g_seen.builtKeyframes = Number(Call(self, "sequence_track_get_numkeyframes", {builtTracks.pArray->m_elements[0]}));

    RValue timeline = Call(self, "asset_get_index", {Text("tl_beats")});
    self->SetTimelineIndex(int32_t(timeline.v64));
    self->SetTimelineSpeed(1);
    self->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
}

void CheckerStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps == 6) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void Moment(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.moments.push_back(g_seen.steps);
    g_seen.momentNumbers.push_back(self->m_pPathTimeline ? self->m_pPathTimeline->timeline_position : -1);
}

// ---- a sequence playing on a layer ----------------------------------------------------------

struct Played {
    int steps = 0;
    double element = -1;
    std::vector<std::string> messages;  // "<step>:<message>:<event_type>"
    std::vector<int> beats;             // the steps seen when the moment's function ran
    int sequenceSteps = 0;              // calls of the sequence's "event_step"
    bool beatSelfIsInstance = false;
    double finishedAt = -1;
    std::vector<double> heads;
    std::vector<double> bodyX, bodyY;  // the body track's node as the sequence places it
    // The walkers an instance track made, seen at each step: "<x>,<y>,<visible>" each.
    std::vector<std::string> walkers;
    bool overrideWalker = false;      // the player takes the walker's place at step 2
    std::vector<bool> playerShown;
};
Played g_played;

void PlayerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "layer_create", {RValue(0.0), Text("Beats")});
    g_played.element = Number(Call(self, "layer_sequence_create", {Text("Beats"), RValue(0.0), RValue(0.0),
                                                                   Text("seq_beat")}));
}

void PlayerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_played.steps;
    RValue element(g_played.element);
    g_played.heads.push_back(Number(Call(self, "layer_sequence_get_headpos", {element})));
    RValue instance = Call(self, "layer_sequence_get_instance", {element});
    RValue nodes = Call(self, "variable_struct_get", {instance, Text("activeTracks")});
    if (nodes.Kind() == VALUE_ARRAY && Array_Length(nodes.pArray) > 0) {
        RValue body = nodes.pArray->m_elements[0];
        g_played.bodyX.push_back(Number(Call(self, "variable_struct_get", {body, Text("posx")})));
        g_played.bodyY.push_back(Number(Call(self, "variable_struct_get", {body, Text("posy")})));
    }
    std::string walkers;
    for (CInstance* i = g_pCurrentRoom->m_pFirstActive; i; i = i->m_pNext)
        if (i->m_objectIndex == 2)
            walkers += std::to_string(int(i->m_x)) + "," + std::to_string(int(i->m_y)) + "," +
                       ((i->m_instanceFlags & INSTANCE_VISIBLE) ? "shown" : "hidden") + " ";
    g_played.walkers.push_back(walkers);
    g_played.playerShown.push_back((self->m_instanceFlags & INSTANCE_VISIBLE) != 0);
    if (g_played.steps == 2 && g_played.overrideWalker)
        Call(self, "sequence_instance_override_object",
             {Call(self, "layer_sequence_get_instance", {element}), RValue(2.0), RValue(double(self->m_id))});
    if (g_played.finishedAt < 0 && Number(Call(self, "layer_sequence_is_finished", {element})) == 1)
        g_played.finishedAt = g_played.steps;
    if (g_played.steps == 8) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void ListenerBroadcast(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue data;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("event_data"), INT32_MIN, &data);
    std::string message = Call(self, "ds_map_find_value", {data, Text("message")}).CStrOrEmpty();
    std::string type = Call(self, "ds_map_find_value", {data, Text("event_type")}).CStrOrEmpty();
    g_played.messages.push_back(std::to_string(g_played.steps) + ":" + message + ":" + type);
}

RValue& OnBeat(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    g_played.beats.push_back(g_played.steps);
    auto* object = reinterpret_cast<QVObjectBase*>(self);
    g_played.beatSelfIsInstance = object && object->m_kind == OBJECT_KIND_SEQUENCE_INSTANCE;
    return result;
}

RValue& OnSequenceStep(CInstance*, CInstance*, RValue& result, int, RValue**) {
    ++g_played.sequenceSteps;
    return result;
}

// Who received the asynchronous system event, in order.
std::vector<std::string> g_systemEvents;
RValue& OnSystem(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_systemEvents.push_back("sequence");
    return result;
}
void ListenerSystem(CInstance*, CInstance*, CCode*, RValue*) {
    g_systemEvents.push_back("instance");
}

NameIdRecord g_onBeatRef{"kxl_Script_on_beat", 0};
NameIdRecord g_onSystemRef{"kxl_Script_on_system", 2};
NameIdRecord g_onStepRef{"kxl_Script_on_sequence_step", 1};

const CompiledScriptEntry kEntries[] = {
    {"kxl_Script_on_beat", OnBeat, &g_onBeatRef},
    {"kxl_Script_on_sequence_step", OnSequenceStep, &g_onStepRef},
    {"kxl_Object_obj_checker_Create_0", Code_EventAsEntry(CheckerCreate), nullptr},
    {"kxl_Object_obj_checker_Step_0", Code_EventAsEntry(CheckerStep), nullptr},
    {"kxl_Timeline_tl_beats_0", Code_EventAsEntry(Moment), nullptr},
    {"kxl_Object_obj_player_Create_0", Code_EventAsEntry(PlayerCreate), nullptr},
    {"kxl_Object_obj_player_Step_0", Code_EventAsEntry(PlayerStep), nullptr},
    {"kxl_Object_obj_listener_Other_76", Code_EventAsEntry(ListenerBroadcast), nullptr},
    {"kxl_Script_on_system", OnSystem, &g_onSystemRef},
    {"kxl_Object_obj_listener_Other_75", Code_EventAsEntry(ListenerSystem), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 10, kNoRecords, kNoRecords, kEntries, nullptr};

class SequenceRunTest : public ProgramRunTest {
protected:
    SequenceRunTest() : ProgramRunTest("sequence_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
        g_played = Played{};
        g_systemEvents.clear();
    }
};

TEST_F(SequenceRunTest, APackedSequenceCurveAndTimelineAnswerTheGameAndTheTimelineRunsItsMoments) {
    GameSpec game;
    game.name = "sequences";
    game.room = "rm_sequences";
    game.objects = {{"obj_checker", {{kCreate, 0, 2}, {kStep, 0, 3}}}};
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
        owned.curve = {CurveSource{true, nullptr, {{"c", 1, 8, {{0, 0}, {1, 1}}}}}};
        graphic.resources = {owned};
        s.tracks = {graphic};
        std::vector<TimelineSource> timelines(1);
        timelines[0] = {true, "tl_beats", {{1, true, 4}, {3, true, 4}}};
        std::vector<ScriptSource> scripts{{true, "kxl_Script_on_beat", 0}, {true, "kxl_Script_on_sequence_step", 1}};
        Pack_SCPT(writer, scripts);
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

// A sequence of 6 frames played once at a frame a step: its message at frame
// 2 reaches the instance that handles broadcasts, its moment at frame 4 calls
// its function with the playing instance as self, its "event_step" method
// runs every step it plays, and it finishes at its end.
TEST_F(SequenceRunTest, ASequenceOnALayerPlaysItsMessagesMomentsAndStepMethodThenFinishes) {
    GameSpec game;
    game.name = "playback";
    game.room = "rm_playback";
    enum : int32_t { kPlayer, kListener };
    game.instances = {InstanceOf(kPlayer, 100001), InstanceOf(kListener, 100002)};
    game.objects = {
        {"obj_player", {{kCreate, 0, 5}, {kStep, 0, 6}}},
        {"obj_listener", {{7, 76, 7}}},
    };
    game.extraChunks = [](FormWriter& writer) {
        std::vector<ScriptSource> scripts{{true, "kxl_Script_on_beat", 0}, {true, "kxl_Script_on_sequence_step", 1}};
        Pack_SCPT(writer, scripts);
        std::vector<SequenceSource> sequences(1);
        SequenceSource& s = sequences[0];
        s.present = true;
        s.name = "seq_beat";
        s.length = 6;
        s.playbackSpeed = 1;
        s.playbackSpeedType = 1;
        SeqKeyframeSource message;
        message.frame = 2;
        SeqChannelSource texts;
        texts.texts = {"go"};
        message.channels = {texts};
        s.messageEvents = {message};
        SeqKeyframeSource moment;
        moment.frame = 4;
        SeqChannelSource name;
        name.a = 1;
        name.text = "on_beat";
        moment.channels = {name};
        s.moments = {moment};
        s.eventFunctions = {{3, "on_sequence_step"}, {7, "on_beat"}};
        // A body whose position runs from (0, 0) at frame 0 to (60, 30) at frame 6.
        SeqTrackSource body;
        body.modelName = "KXGroupTrack";
        body.name = "body";
        SeqTrackSource position;
        position.modelName = "KXRealTrack";
        position.name = "position";
        position.subType = 14;
        position.interpolation = 1;
        for (float frame : {0.f, 6.f}) {
            SeqKeyframeSource k;
            k.frame = frame;
            SeqChannelSource x, y;
            x.channel = 0;
            x.value = frame * 10;
            x.c = -1;  // no curve
            y.channel = 1;
            y.value = frame * 5;
            y.c = -1;
            k.channels = {x, y};
            position.keyframes.push_back(k);
        }
        body.tracks = {position};
        s.tracks = {body};
        Pack_SEQN(writer, sequences);
    };
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    ASSERT_GE(g_played.element, 0);
    // The sequence pass runs before the step events: the head the player sees
    // has already moved in its frame.
    EXPECT_EQ(g_played.heads, (std::vector<double>{1, 2, 3, 4, 5, 6, 6, 6}));
    // The body's node follows its position track at each head.
    EXPECT_EQ(g_played.bodyX, (std::vector<double>{10, 20, 30, 40, 50, 60, 60, 60}));
    EXPECT_EQ(g_played.bodyY, (std::vector<double>{5, 10, 15, 20, 25, 30, 30, 30}));
    // The key at 2 is crossed by the move from 2 to 3, the third frame's pass.
    EXPECT_EQ(g_played.messages, (std::vector<std::string>{"2:go:sequence event"}));
    EXPECT_EQ(g_played.beats, (std::vector<int>{4}));
    EXPECT_TRUE(g_played.beatSelfIsInstance);
    EXPECT_EQ(g_played.finishedAt, 6);
    // Every step until it finished: the pass of the sixth frame finished it.
    EXPECT_EQ(g_played.sequenceSteps, 5);
}

// A sequence of 6 frames with an instance track of obj_walker (object 2)
// whose key covers frames 0 to 3, placed at (30, 40) by its position track;
// and the game that plays it from obj_player's create event.
void PackWalkerSequence(FormWriter& writer) {
    std::vector<SequenceSource> sequences(1);
    SequenceSource& s = sequences[0];
    s.present = true;
    s.name = "seq_beat";
    s.length = 6;
    s.playbackSpeed = 1;
    s.playbackSpeedType = 1;
    SeqTrackSource walker;
    walker.modelName = "KXInstanceTrack";
    walker.name = "walker";
    SeqKeyframeSource k;
    k.length = 3;
    SeqChannelSource object;
    object.a = 2;
    k.channels = {object};
    walker.keyframes = {k};
    SeqTrackSource position;
    position.modelName = "KXRealTrack";
    position.name = "position";
    position.subType = 14;
    SeqKeyframeSource p;
    p.length = 6;
    SeqChannelSource x, y;
    x.channel = 0, x.value = 30, x.c = -1;
    y.channel = 1, y.value = 40, y.c = -1;
    p.channels = {x, y};
    position.keyframes = {p};
    walker.tracks = {position};
    s.tracks = {walker};
    Pack_SEQN(writer, sequences);
}

GameSpec WalkerGame(const char* name) {
    GameSpec game;
    game.name = name;
    game.room = "rm_walkers";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {
        {"obj_player", {{kCreate, 0, 5}, {kStep, 0, 6}}},
        {"obj_listener", {}},
        {"obj_walker", {}},
    };
    game.extraChunks = PackWalkerSequence;
    return game;
}

// An instance track makes its walker when the sequence starts, puts it where
// the track's position and the element's place say, and shows it only while
// the head is inside its keyframe; at the end the walker stays in the room.
TEST_F(SequenceRunTest, AnInstanceTrackMakesItsInstancePlacesAndShowsIt) {
    ASSERT_EQ(RunGame(PackOneRoomGame(WalkerGame("walkers"))), 0);

    // The layer_sequence_create element stands at (0, 0): the walker at (30, 40),
    // shown for heads 1 and 2, hidden from head 3 (its keyframe covers 0 to 3).
    EXPECT_EQ(g_played.walkers,
              (std::vector<std::string>{"30,40,shown ", "30,40,shown ", "30,40,hidden ", "30,40,hidden ",
                                        "30,40,hidden ", "30,40,hidden ", "30,40,hidden ", "30,40,hidden "}));
    EXPECT_EQ(g_played.playerShown, std::vector<bool>(8, true));
}

// The player takes the walker's place at step 2: the walker made for the key
// is destroyed, and the player follows the track from then on, hidden once
// the head has left the key.
TEST_F(SequenceRunTest, AnOverriddenObjectHandsItsKeyToAnInstance) {
    g_played.overrideWalker = true;
    ASSERT_EQ(RunGame(PackOneRoomGame(WalkerGame("override"))), 0);

    ASSERT_EQ(g_played.walkers.size(), 8u);
    EXPECT_EQ(g_played.walkers[1], "30,40,shown ");
    EXPECT_EQ(g_played.walkers[2], "");
    EXPECT_EQ(g_played.playerShown, (std::vector<bool>{true, true, false, false, false, false, false, false}));
}

// The start-up's audio status arrives as an asynchronous system event: the
// playing sequence's "event_async_system" method receives it before the
// instance that handles the event does.
TEST_F(SequenceRunTest, ASequenceReceivesAnAsynchronousEventBeforeTheInstances) {
    GameSpec game;
    game.name = "system";
    game.room = "rm_system";
    game.instances = {InstanceOf(0, 100001), InstanceOf(1, 100002)};
    game.objects = {
        {"obj_player", {{kCreate, 0, 5}, {kStep, 0, 6}}},
        {"obj_listener", {{7, 75, 9}}},
    };
    game.extraChunks = [](FormWriter& writer) {
        std::vector<ScriptSource> scripts{{true, "kxl_Script_on_beat", 0},
                                          {true, "kxl_Script_on_sequence_step", 1},
                                          {true, "kxl_Script_on_system", 8}};
        Pack_SCPT(writer, scripts);
        std::vector<SequenceSource> sequences(1);
        SequenceSource& s = sequences[0];
        s.present = true;
        s.name = "seq_beat";
        s.length = 600;
        s.playbackSpeed = 1;
        s.playbackSpeedType = 1;
        s.eventFunctions = {{6, "on_system"}};
        Pack_SEQN(writer, sequences);
    };
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    EXPECT_EQ(g_systemEvents, (std::vector<std::string>{"sequence", "instance"}));
}

}  // namespace
