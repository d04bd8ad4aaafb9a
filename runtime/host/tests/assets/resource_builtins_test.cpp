// The object, script, timeline and texture builtins on loaded objects:
// answers for good and bad handles, parents changed with their inherited
// handlers, calls by function id, timelines' moments in step order, and the
// notices of texture groups that do not exist.
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/host/tests/program_run_test_support.h"

using namespace events_test;

namespace {

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}
// Each test starts from the same four objects, with the builtins registered anew. Tests name the
// objects by load order: 0 to 2 form the chain base, mid, leaf, and 3 stands alone, so a change in
// the order or number of loaded objects shifts the literal indices used throughout.
class ObjectBuiltinsTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        // Functions registered earlier are dropped before the table is filled, so lookups by name
        // and index see just what this setup registers.
        Code_Function_Free();
        InitKXLFunctions(Runtime_BuiltinOrder());
        // 0 base: step (a).  1 mid (child of base): create (b).  2 leaf (child of mid): alarm 0 (c).  3 loner: draw (d).
        ASSERT_TRUE(LoadObjects({Obj("base", -1, {{3, 0, A}}), Obj("mid", 0, {{0, 0, B}}), Obj("leaf", 1, {{2, 0, C}}),
                                 Obj("loner", -1, {{8, 0, D}})}));
        // Several tests compare the whole error list with one expected message, so anything
        // captured while loading must not be left in it.
        g_capturedErrors.clear();
    }
    void TearDown() override {
        Code_Function_Free();
        EventsTest::TearDown();
    }
    // There is no calling instance (self is null), so this suits builtins that do not need one.
    static RValue Do(const char* name, std::vector<RValue> args = {}) { return ::Call(nullptr, name, std::move(args)); }
};

TEST_F(ObjectBuiltinsTest, EveryNameIsRegisteredWithItsArgumentCount) {
    // A count of -1 marks a builtin that takes a varying number of arguments: script_execute, for
    // one, is called below with none and with three.
    const std::pair<const char*, int32_t> kNames[] = {
        {"object_exists", 1},        {"object_get_name", 1},       {"object_get_sprite", 1},
        {"object_get_solid", 1},     {"object_get_visible", 1},    {"object_get_persistent", 1},
        {"object_get_mask", 1},      {"object_get_parent", 1},     {"object_get_physics", 1},
        {"object_is_ancestor", 2},   {"object_set_sprite", 2},     {"object_set_solid", 2},
        {"object_set_visible", 2},   {"object_set_persistent", 2}, {"object_set_mask", 2},
        {"object_set_parent", 2},    {"object_add", 0},            {"object_delete", 1},
        {"object_event_clear", 3},   {"object_event_add", 4},      {"script_exists", 1},
        {"script_get_name", 1},      {"script_execute", -1},       {"script_execute_ext", -1},
        {"timeline_exists", 1},      {"timeline_get_name", 1},     {"timeline_add", 0},
        {"timeline_delete", 1},      {"timeline_moment_clear", 2}, {"timeline_clear", 1},
        {"timeline_moment_add", 3},  {"timeline_moment_add_script", 3}, {"timeline_size", 1},
        {"timeline_max_moment", 1},  {"texture_is_ready", 1},      {"texture_prefetch", 1},
        {"texture_flush", 1},        {"texturegroup_get_textures", 1}, {"texturegroup_get_sprites", 1},
        {"texturegroup_get_fonts", 1}, {"texturegroup_get_tilesets", 1}, {"texturegroup_load", -1},
        {"texturegroup_unload", 1},  {"texturegroup_get_status", 1}, {"texturegroup_set_mode", -1},
        {"texture_debug_messages", 1}, {"tileset_get_info", 1},    {"tileset_get_name", 1},
    };
    for (const auto& [name, argc] : kNames) {
        int index = Code_Function_FindBuiltin(name);
        // The assertion stops the test here on a missing name, before a negative index is used to
        // fetch the entry.
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(Code_Function_Entry(index)->m_argc, argc) << name;
    }
}

// In the cases listed, the existence and name queries answer 0 or "<undefined>" quietly, while the
// property getters and the delete give a default answer and also raise an error.
TEST_F(ObjectBuiltinsTest, BadHandlesGiveTheQuietAnswersOrTheReferenceError) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string result;  // a number's text or a string as it stands
        bool error;
    };
    const Case kCases[] = {
        {"object_exists", {RValue(-1.0)}, "0", false},
        {"object_exists", {RValue(99.0)}, "0", false},
        {"object_get_name", {RValue(99.0)}, "<undefined>", false},
        {"object_get_sprite", {RValue(-1.0)}, "-1", true},
        {"object_get_parent", {RValue(99.0)}, "-1", true},
        {"object_get_solid", {RValue(99.0)}, "0", true},
        {"object_get_physics", {RValue(99.0)}, "0", true},
        {"object_delete", {RValue(99.0)}, "0", true},
        {"script_exists", {RValue(99.0)}, "0", false},
        {"script_get_name", {RValue(-3.0)}, "<undefined>", false},
        {"script_get_name", {RValue(100007.0)}, "<undefined>", false},
    };
    for (const Case& c : kCases) {
        // Only the presence of an error is compared, so one left over from the case before would
        // make a quiet case fail.
        g_capturedErrors.clear();
        RValue result = Do(c.name, c.args);
        // Going through int keeps the number's text short: -1 becomes "-1", where std::to_string
        // of the double would give "-1.000000".
        std::string shown = result.Kind() == VALUE_STRING ? result.CStrOrEmpty() : std::to_string(int(Number(result)));
        EXPECT_EQ(shown, c.result) << c.name;
        EXPECT_EQ(!g_capturedErrors.empty(), c.error) << c.name;
    }
    // The loop tells only whether an error came, so the wording is checked once here, on the
    // latest entry.
    Do("object_delete", {RValue(99.0)});
    EXPECT_EQ(g_capturedErrors.back(), "Trying to delete non-existing object.");
}

TEST_F(ObjectBuiltinsTest, FlagsAndIndicesAreStoredAndReadBack) {
    Do("object_set_solid", {RValue(3.0), RValue(true)});
    Do("object_set_visible", {RValue(3.0), RValue(false)});
    Do("object_set_sprite", {RValue(3.0), RValue(12.0)});
    Do("object_set_mask", {RValue(3.0), RValue(5.0)});
    EXPECT_EQ(Number(Do("object_get_solid", {RValue(3.0)})), 1);
    EXPECT_EQ(Number(Do("object_get_visible", {RValue(3.0)})), 0);
    EXPECT_EQ(Number(Do("object_get_sprite", {RValue(3.0)})), 12);
    EXPECT_EQ(Number(Do("object_get_mask", {RValue(3.0)})), 5);
    // The getters could agree with the setters and still use the wrong bits, so the flag word
    // itself is read. Solid was set and visible cleared, which leaves just OBJECT_SOLID under the
    // mask of both.
    EXPECT_EQ(Object_FindByIndex(3)->m_flags & (OBJECT_SOLID | OBJECT_VISIBLE), uint32_t(OBJECT_SOLID));
    // Leaf's parent is mid (1) and mid's parent is base (0), so the answer has to come from two
    // steps up, not from the direct parent alone.
    EXPECT_EQ(Number(Do("object_is_ancestor", {RValue(2.0), RValue(0.0)})), 1);
    EXPECT_EQ(Number(Do("object_is_ancestor", {RValue(2.0), RValue(2.0)})), 0) << "not its own ancestor";
    // The relation runs one way: base is above leaf, so asking with the two swapped gives 0.
    EXPECT_EQ(Number(Do("object_is_ancestor", {RValue(0.0), RValue(2.0)})), 0);
    EXPECT_TRUE(g_capturedErrors.empty());

    // New objects take the next indices, after the game's own internal one.
    const uint32_t next = uint32_t(g_ObjectCount);
    // The two declarators are evaluated from left to right, so first takes the index in next and
    // second the one after it.
    RValue first = Do("object_add"), second = Do("object_add");
    // An object reference carries its type in the upper 32 bits and the index in the lower 32;
    // comparing the whole value checks both at once.
    EXPECT_EQ(uint64_t(first.v64), uint64_t(REFTYPE_OBJECT) << 32 | next);
    EXPECT_EQ(uint32_t(second.v64), next + 1);
    // The default name is built from the object's own index: if next is 5, the second object is
    // called __QVInternalObject__6.
    EXPECT_EQ(std::string(Do("object_get_name", {second}).CStrOrEmpty()),
              "__QVInternalObject__" + std::to_string(next + 1));
    // The builtins take the reference from object_add just as they take the plain numbers used
    // above.
    EXPECT_EQ(Number(Do("object_delete", {first})), 1);
    EXPECT_EQ(Number(Do("object_exists", {first})), 0);
}

TEST_F(ObjectBuiltinsTest, ANewParentBringsItsHandlersAndNoParentLeavesOnlyTheOwnOnes) {
    // Loner now sits below mid, making the chain 3, 1, 0. OwnerOf gives the index of the object
    // whose handler answers an event, or -1 when there is none, so create is found at 1 and step
    // further up at 0.
    Do("object_set_parent", {RValue(3.0), RValue(1.0)});
    EXPECT_EQ(OwnerOf(3, 0, 0), 1) << "the parent's create";
    EXPECT_EQ(OwnerOf(3, 3, 0), 0) << "the grandparent's step";
    // The object's own draw handler must outlast both parent changes; only the inherited ones come
    // and go.
    EXPECT_EQ(OwnerOf(3, 8, 0), 3);
    EXPECT_EQ(Number(Do("object_get_parent", {RValue(3.0)})), 1);

    // Parent -1 detaches the object. The create and step handlers it had taken over must disappear
    // with the parent, or it would go on running events of objects it no longer descends from.
    Do("object_set_parent", {RValue(3.0), RValue(-1.0)});
    EXPECT_EQ(OwnerOf(3, 0, 0), -1);
    EXPECT_EQ(OwnerOf(3, 3, 0), -1);
    EXPECT_EQ(OwnerOf(3, 8, 0), 3);
    EXPECT_EQ(Number(Do("object_get_parent", {RValue(3.0)})), -1);
    EXPECT_TRUE(g_capturedErrors.empty());

    // Leaf already descends from base through mid, so making leaf the parent of base would close
    // the loop 0, 2, 1, 0. The call is refused with an error and base keeps its parent of -1.
    Do("object_set_parent", {RValue(0.0), RValue(2.0)});
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"Creating a cycle in the parent relation."});
    EXPECT_EQ(Number(Do("object_get_parent", {RValue(0.0)})), -1) << "nothing changed";
    g_capturedErrors.clear();
    // An object as its own parent is not reported as a cycle: the call does nothing and mid keeps
    // base (0) as its parent.
    Do("object_set_parent", {RValue(1.0), RValue(1.0)});
    EXPECT_TRUE(g_capturedErrors.empty()) << "onto itself changes nothing";
    EXPECT_EQ(Number(Do("object_get_parent", {RValue(1.0)})), 0);
    // Comparing the whole list proves that exactly one error came, which works because the list
    // was cleared above and the self-parent call added nothing.
    Do("object_set_parent", {RValue(1.0), RValue(9.0)});
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"Setting a non-existing parent."});

    // The call is answered with a line on the debug console, so it is looked for in the log and
    // not among the errors.
    Do("object_event_add", {RValue(1.0), RValue(0.0), RValue(0.0), RValue(0.0)});
    EXPECT_TRUE(Logged(HostConsole::Debug, "object_event_add :: deprecated function\n"));
}

TEST_F(ObjectBuiltinsTest, ScriptExecuteCallsBuiltinsByIndexAndChecksItsArguments) {
    // A builtin by its index, with the arguments passed on.
    int index = Code_Function_FindBuiltin("object_is_ancestor");
    // Leaf descends from base, so the call with 2 and 0 gives 1. Swapped arguments would give 0,
    // which makes this a check of their order too.
    EXPECT_EQ(Number(Do("script_execute", {RValue(double(index)), RValue(2.0), RValue(0.0)})), 1);
    EXPECT_EQ(std::string(Do("script_get_name", {RValue(double(index))}).CStrOrEmpty()), "object_is_ancestor");
    // Offset 1 skips the 9, leaving 2 and 0. The count of 5 is more than remains and is cut to
    // two, so the call becomes object_is_ancestor(2, 0) and gives 1.
    EXPECT_EQ(Number(Do("script_execute_ext", {RValue(double(index)), Values({RValue(9.0), RValue(2.0), RValue(0.0)}),
                                              RValue(1.0), RValue(5.0)})),
              1)
        << "from the offset, as many as there are";
    EXPECT_TRUE(g_capturedErrors.empty());

    struct Case {
        std::vector<RValue> args;
        const char* error;
    };
    // The bad handles are a negative number, one past the builtins, one in the range from 100000
    // up where script numbers lie, and no argument at all. The same message is expected for each.
    const Case kCases[] = {
        {{RValue(-1.0)}, "Trying to execute non-existing script."},
        {{RValue(99999.0)}, "Trying to execute non-existing script."},
        {{RValue(100003.0)}, "Trying to execute non-existing script."},
        {{}, "Trying to execute non-existing script."},
    };
    for (const Case& c : kCases) {
        g_capturedErrors.clear();
        Do("script_execute", c.args);
        EXPECT_EQ(g_capturedErrors, std::vector<std::string>{c.error});
    }
    g_capturedErrors.clear();
    // The array has three elements, so offset 4 is refused. The range in the message ends at the
    // length, 3, and not at the last index, 2.
    Do("script_execute_ext", {RValue(double(index)), Values({RValue(1.0), RValue(2.0), RValue(3.0)}), RValue(4.0)});
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"array base offset 4 is out of range 0..3"});
    g_capturedErrors.clear();
    // The second argument is a number where the array belongs; the message counts arguments from
    // 1.
    Do("script_execute_ext", {RValue(double(index)), RValue(5.0)});
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"script_execute_ext : argument 2 is not an array"});
}

TEST_F(ObjectBuiltinsTest, TimelineMomentsKeepStepOrderAndOneScriptPerStep) {
    RValue timeline = Do("timeline_add");
    EXPECT_EQ(uint64_t(timeline.v64) >> 32, uint64_t(REFTYPE_TIMELINE));
    // An empty timeline answers 0 here, while a deleted one answers -1 further down, so the two
    // can be told apart.
    EXPECT_EQ(Number(Do("timeline_max_moment", {timeline})), 0) << "no moments yet";
    // The steps are added out of order and one of them twice: 10, 5, 10. Two moments must remain,
    // sorted as 5 and 10.
    Do("timeline_moment_add_script", {timeline, RValue(10.0), RValue(100001.0)});
    Do("timeline_moment_add_script", {timeline, RValue(5.0), RValue(100002.0)});
    Do("timeline_moment_add_script", {timeline, RValue(10.0), RValue(100003.0)});
    EXPECT_EQ(Number(Do("timeline_size", {timeline})), 2);
    EXPECT_EQ(Number(Do("timeline_max_moment", {timeline})), 10);
    // The lower half of the reference is the plain index, which is needed to look at the stored
    // moments directly.
    int32_t index = int32_t(uint32_t(timeline.v64));
    EXPECT_EQ(Timeline_Moment(index, 0).time, 5);
    // The entry holds the script number shifted up by one bit with the lowest bit set, so 100003
    // is stored as 200007. It has taken the place of 100001, the first script given for step 10.
    EXPECT_EQ(Timeline_Moment(index, 1).entry, uintptr_t(100003) << 1 | 1) << "replaced, not added";

    Do("timeline_moment_clear", {timeline, RValue(7.0)});
    EXPECT_EQ(Number(Do("timeline_size", {timeline})), 2) << "no moment at 7";
    // With step 5 gone, the moment at step 10 moves down to position 0.
    Do("timeline_moment_clear", {timeline, RValue(5.0)});
    EXPECT_EQ(Number(Do("timeline_size", {timeline})), 1);
    EXPECT_EQ(Timeline_Moment(index, 0).time, 10);
    // Clearing removes the moments but not the timeline: its size is then 0, not the -1 of a
    // deleted one.
    Do("timeline_clear", {timeline});
    EXPECT_EQ(Number(Do("timeline_size", {timeline})), 0);

    RValue second = Do("timeline_add");
    EXPECT_EQ(std::string(Do("timeline_get_name", {second}).CStrOrEmpty()),
              "__newtimeline" + std::to_string(index + 1));
    // Deleting leaves a gap and does not shift later timelines down, so handles a program already
    // holds stay valid.
    EXPECT_EQ(Number(Do("timeline_delete", {timeline})), 1);
    EXPECT_EQ(Number(Do("timeline_exists", {timeline})), 0);
    EXPECT_EQ(Number(Do("timeline_exists", {second})), 1) << "the later timeline keeps its number";
    // The list is checked before the deleted timeline is asked about and cleared again afterwards,
    // so the last comparison sees only the error of the second delete.
    EXPECT_TRUE(g_capturedErrors.empty());
    EXPECT_EQ(Number(Do("timeline_size", {timeline})), -1);
    EXPECT_EQ(Number(Do("timeline_max_moment", {timeline})), -1);
    g_capturedErrors.clear();
    Do("timeline_delete", {timeline});
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"Trying to delete non-existing timeline."});
}

TEST_F(ObjectBuiltinsTest, TextureGroupsThatDoNotExistAnswerTheirDefaultsWithANotice) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double result;
        const char* notice;  // null: none
    };
    // A group given by an unknown name is reported on the debug console, while an unknown number
    // gets its default answer without a word.
    const Case kCases[] = {
        {"texture_is_ready", {Text("nogroup")}, 0, "texture_is_ready(): Texture group nogroup not found\n"},
        {"texture_prefetch", {Text("nogroup")}, -1, "texture_prefetch(): Texture group nogroup not found\n"},
        {"texture_flush", {Text("nogroup")}, -1, "texture_flush(): Texture group nogroup not found\n"},
        {"texturegroup_load", {Text("nogroup")}, -1, "texturegroup_load(): Texture group nogroup not found\n"},
        {"texturegroup_load", {RValue(5.0)}, -1, nullptr},
        {"texturegroup_unload", {RValue(5.0)}, -1, nullptr},
        {"texturegroup_get_status", {Text("nogroup")}, -1, "texturegroup_load(): Texture group nogroup not found\n"},
        {"texture_is_ready", {RValue(12345.0)}, 0, nullptr},
        {"texture_debug_messages", {RValue(1.0)}, -1, nullptr},
    };
    for (const Case& c : kCases) {
        // The cases without a notice require that nothing at all was logged, so the lines of the
        // case before must be gone.
        g_capturedLines.clear();
        EXPECT_EQ(Number(Do(c.name, c.args)), c.result) << c.name;
        if (c.notice)
            EXPECT_TRUE(Logged(HostConsole::Debug, c.notice)) << c.name;
        else
            EXPECT_TRUE(g_capturedLines.empty()) << c.name;
    }
    RValue textures = Do("texturegroup_get_textures", {Text("nogroup")});
    // The kind is asserted first because pArray may be read only when the value really is an
    // array. An unknown group gives an empty array, over which a program can loop as usual.
    ASSERT_EQ(textures.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(Array_Length(textures.pArray), 0);
    // Up to here the unknown groups caused notices but no errors; a missing argument, tried next,
    // is an error.
    EXPECT_TRUE(g_capturedErrors.empty());
    Do("texturegroup_get_sprites", {});
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"texturegroup_get_sprites() - needs the name of the texture group"});

    // Explicit loading; a loading sprite that does not exist falls back to the default.
    Do("texturegroup_set_mode", {RValue(true), RValue(false), RValue(12345.0)});
    // The first argument, true, asks for explicit loading, which turns loading on demand off. The
    // third names sprite 12345, which does not exist, so the loading sprite becomes -1.
    EXPECT_FALSE(TextureLoadManager::g_OnDemand);
    EXPECT_EQ(TextureLoadManager::g_LoadingSprite, -1);
    EXPECT_TRUE(Logged(HostConsole::Debug,
                       "texturegroup_mode: Specified sprite 12345 does not exist, switching back to default\n"));
    // This setting is global and would outlast the test, so it is put back by hand.
    TextureLoadManager::g_OnDemand = true;

    EXPECT_EQ(std::string(Do("tileset_get_name", {RValue(99.0)}).CStrOrEmpty()), "<undefined>");
    // For an unknown tileset the test requires only that no struct comes back, whatever else the
    // value is.
    EXPECT_NE(Do("tileset_get_info", {RValue(99.0)}).Kind(), uint32_t(VALUE_STRUCT));
}

}  // namespace
