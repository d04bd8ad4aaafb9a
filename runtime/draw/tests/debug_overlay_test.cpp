// The debug-overlay builtins against the overlay's model: where views,
// sections and controls go, what references read and write, and the
// arguments that add nothing or raise.
#include <json-c/json.h>

#include <algorithm>
#include <string>

#include "runtime/core/array.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/draw/debug_console.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/tests/draw_test_support.h"

namespace {

// Calls the debug-overlay builtins by name and checks the model they build: views hold sections,
// sections hold controls, and controls can be bound to references. The model outlives a single
// call, so the fixture empties it before and after each of its tests. A reference comes back as an
// RValue whose low 32 bits are the node index that the DebugRef functions take. Tests without the
// fixture cover the overlay's log and the console's line splitting.
class DebugOverlayTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        DbgOverlay_Reset();
    }
    // Runs in the reverse order of SetUp, so the overlay lets go of its references while what the
    // base class set up is still there.
    void TearDown() override {
        DbgOverlay_Reset();
        DrawTest::TearDown();
    }
    // An array of the given elements.
    static RValue ArrayOf(std::vector<RValue> elements) {
        // The value is put together by hand; pointer, flags and kind all have to be in place
        // before the first element is stored.
        RValue array;
        array.pArray = Array_New();
        array.flags = 0;
        array.kind = VALUE_ARRAY;
        // The highest index is stored first, so every later store lands below it: five elements go
        // in as 4, 3, 2, 1, 0.
        for (int i = int(elements.size()) - 1; i >= 0; --i)
            RValue_StoreArrayElement(&array, &elements[size_t(i)], nullptr, i);
        return array;
    }
    static RValue Str(const char* text) {
        RValue v;
        RValue_SetString(&v, text);
        return v;
    }
    // The result refers into the overlay's own model, so it must not be used after a reset.
    const DBGSection& OnlySection() {
        const auto& views = DbgOverlay_Views();
        EXPECT_EQ(views.size(), 1u);
        EXPECT_EQ(views[0]->sections.size(), 1u);
        return *views[0]->sections[0];
    }
};

TEST_F(DebugOverlayTest, ASectionWithoutAViewGoesIntoTheDefaultView) {
    Call("dbg_section", {Str("A")});
    const auto& views = DbgOverlay_Views();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->title, "Default");
    EXPECT_TRUE(views[0]->visible);
    EXPECT_EQ(views[0]->width, 500);
    EXPECT_EQ(views[0]->height, 400);
    ASSERT_EQ(views[0]->sections.size(), 1u);
    EXPECT_EQ(views[0]->sections[0]->name, "A");

    // Controls go to the last section of the last view.
    RValue view = Call("dbg_view", {Str("Later"), RValue(true), RValue(5.0), RValue(6.0), RValue(70.0)});
    ASSERT_EQ(view.Kind(), VALUE_PTR);
    // views refers to the live list, so the view just made shows up without asking for the list
    // again.
    EXPECT_EQ(views.back()->x, 5);
    EXPECT_EQ(views.back()->width, 70);
    EXPECT_EQ(views.back()->height, 400) << "the height is read only with the width";
    Call("dbg_text", {Str("Score")});
    ASSERT_EQ(views.back()->sections.size(), 1u);
    ASSERT_EQ(views.back()->sections[0]->controls.size(), 1u);
    EXPECT_EQ(views.back()->sections[0]->controls[0]->label, "Score");
    EXPECT_EQ(views.back()->sections[0]->controls[0]->node, -1) << "a static text";

    Call("dbg_view_delete", {view});
    // Only the default view is left.
    EXPECT_EQ(views.size(), 1u);
    RValue madeUp;
    madeUp.kind = VALUE_PTR;
    // The address of a local variable cannot be one the overlay handed out.
    madeUp.ptr = &madeUp;
    Call("dbg_view_delete", {madeUp});
    Call("dbg_section_delete", {madeUp});
    EXPECT_EQ(views.size(), 1u) << "a pointer the overlay never made deletes nothing";
}

TEST_F(DebugOverlayTest, ReferencesReadAndWriteAStructsVariableAndItsElements) {
    RValue target;
    JS_NewObject(&target);
    RValue ref = Call("ref_create", {target, Str("hp")});
    ASSERT_EQ(ref.Kind(), VALUE_REF);
    // A reference packs its type into the high 32 bits and its node index into the low 32. The
    // cast to uint32_t below drops the type and leaves the index.
    EXPECT_EQ(uint64_t(ref.v64) >> 32, REFTYPE_DBGREF);
    const int32_t node = int32_t(uint32_t(ref.v64));
    EXPECT_STREQ(DebugRef_Name(node), "hp");
    RValue written(42.0);
    // The object is new and has no "hp" yet, so this write also creates the variable.
    ASSERT_TRUE(DebugRef_Write(node, &written));
    // A second reference to the same variable sees what the first wrote.
    RValue again = Call("ref_create", {target, Str("hp")});
    RValue seen;
    ASSERT_TRUE(DebugRef_Read(int32_t(uint32_t(again.v64)), &seen));
    EXPECT_EQ(double(seen), 42);

    Call("dbg_watch", {ref});
    Call("dbg_slider_int", {ref});
    const DBGSection& section = OnlySection();
    ASSERT_EQ(section.controls.size(), 2u);
    EXPECT_EQ(section.controls[0]->label, "hp") << "a missing label takes the reference's name";
    // The call gave no range, so 0 and 100 are the slider's defaults.
    EXPECT_EQ(section.controls[1]->minimum, 0);
    EXPECT_EQ(section.controls[1]->maximum, 100);
}

// A room roots its instances by address and drops that root when it lets one
// go; the overlay's references are roots of their own. A reset of the
// overlay leaves the room's root alone, so the collector does not free an
// instance the room still holds (and a room that lets its instance go does
// not take the overlay's root with it).
TEST_F(DebugOverlayTest, TheOverlaysResetLeavesItsTargetsOwnRoot) {
    // The test works on a root container of its own, so that the counts below hold nothing from
    // elsewhere; the saved one goes back at the end.
    GCObjectContainer* savedRoots = g_GCRootContainer;
    g_GCRootContainer = nullptr;
    GCRoots_CreateContainer();
    RValue target;
    JS_NewObject(&target);
    QVObjectBase* object = target.pObj;
    GCRoots_AddPermanent(object);  // the room's root
    RValue hp(7.0);
    // The reference made here is not kept by the test, but its root stays until the overlay is
    // reset and is part of the count taken next.
    ASSERT_TRUE(DebugRef_Write(int32_t(uint32_t(Call("ref_create", {target, Str("hp")}).v64)), &hp));
    const int roots = g_GCRootContainer->Count();
    const int32_t node = int32_t(uint32_t(Call("ref_create", {target, Str("hp")}).v64));
    EXPECT_EQ(g_GCRootContainer->Count(), roots + 1) << "each reference is a root of its own";
    RValue seen;
    ASSERT_TRUE(DebugRef_Read(node, &seen));
    EXPECT_EQ(double(seen), 7);
    DbgOverlay_Reset();
    EXPECT_TRUE(g_GCRootContainer->Contains(object)) << "the overlay's reset leaves the room's root";
    // The count was taken with the first reference in it. The second raised it by one and the
    // reset dropped both, which leaves one less than the count.
    EXPECT_EQ(g_GCRootContainer->Count(), roots - 1);
    GCRoots_RemovePermanent(object);
    g_GCRootContainer = savedRoots;
}

TEST_F(DebugOverlayTest, ReferencesToArrayElements) {
    RValue target;
    JS_NewObject(&target);
    // The reference is made before "cells" exists; the write below puts the array there.
    RValue whole = Call("ref_create", {target, Str("cells")});
    const int32_t array = int32_t(uint32_t(whole.v64));
    RValue cells = ArrayOf({RValue(0.0), RValue(10.0), RValue(20.0), RValue(30.0), RValue(40.0)});
    ASSERT_TRUE(DebugRef_Write(array, &cells));
    // Given a reference instead of an object, ref_create takes its second argument as an index
    // into the array behind it.
    RValue third = Call("ref_create", {whole, RValue(3.0)});
    RValue seen;
    ASSERT_TRUE(DebugRef_Read(int32_t(uint32_t(third.v64)), &seen));
    EXPECT_EQ(double(seen), 30);
    // The array has five elements, so index 9 has nothing behind it, and it is the read that must
    // fail.
    RValue past = Call("ref_create", {whole, RValue(9.0)});
    EXPECT_FALSE(DebugRef_Read(int32_t(uint32_t(past.v64)), &seen)) << "past the array's end";
}

TEST_F(DebugOverlayTest, ArgumentsThatAddNothingOrRaise) {
    Call("dbg_button", {Str("Go"), RValue(5.0)});
    EXPECT_TRUE(DbgOverlay_Views().empty()) << "neither a function nor a reference";
    RValue plain;
    JS_NewObject(&plain);
    // CallBuiltin returns the text of the raised error, empty when nothing was raised. A plain
    // object raises here, whereas the number above was passed over quietly.
    EXPECT_EQ(CallBuiltin("dbg_button", {Str("Go"), plain}), "argument 1 needs to be function");
    EXPECT_EQ(CallBuiltin("ref_create", {RValue(100999.0), Str("hp")}), "Unable to create a ref");
    RValue stale;
    // A dbgref value built by hand with node index 12. No reference has been made in this test, so
    // the table has no such entry.
    stale.v64 = int64_t(uint64_t(REFTYPE_DBGREF) << 32 | 12u);
    stale.flags = 0;
    stale.kind = VALUE_REF;
    EXPECT_NE(CallBuiltin("dbg_watch", {stale}), "") << "an index outside the reference table";
    RValue sprite;
    // The index is 0 here; it is the type in the high half that must be refused.
    sprite.v64 = int64_t(uint64_t(REFTYPE_SPRITE) << 32);
    sprite.flags = 0;
    sprite.kind = VALUE_REF;
    EXPECT_EQ(CallBuiltin("ref_create", {sprite, Str("hp")}), "argument 0 invalid handle, expecting dbgref got sprite");
}

TEST_F(DebugOverlayTest, DropDownsTakeNamesFromAnArrayOrTheValues) {
    RValue target;
    JS_NewObject(&target);
    RValue ref = Call("ref_create", {target, Str("mode")});
    RValue values = ArrayOf({RValue(1.0), RValue(2.0), RValue(3.0)});
    RValue names = ArrayOf({Str("one"), Str("two")});
    Call("dbg_drop_down", {ref, values, names, Str("Mode")});
    // A string where the names would stand is taken as the label, and the names are then made from
    // the values, so 1.0 reads "1".
    Call("dbg_drop_down", {ref, values, Str("Plain")});
    const DBGSection& section = OnlySection();
    ASSERT_EQ(section.controls.size(), 2u);
    EXPECT_EQ(section.controls[0]->label, "Mode");
    // Three values but two names: the third item gets an empty name, so names and values stay the
    // same length.
    EXPECT_EQ(section.controls[0]->names, (std::vector<std::string>{"one", "two", ""}));
    EXPECT_EQ(section.controls[1]->label, "Plain");
    EXPECT_EQ(section.controls[1]->names, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(DebugOverlayTest, ATextDropDownNumbersItsItemsFromThePreviousItemsNumber) {
    RValue target;
    JS_NewObject(&target);
    RValue ref = Call("ref_create", {target, Str("mode")});
    struct Case {
        const char* text;
        std::vector<std::string> names;
        std::vector<double> numbers;
    };
    // An item without a number takes the previous number plus one, starting from 0: "A:5,B,C:10,D"
    // gives 5, 6, 10, 11. In "X:-2:7" only the first number counts, so Y follows with -1.
    const Case cases[] = {
        {"Low,Mid,High", {"Low", "Mid", "High"}, {0, 1, 2}},
        {"A:5,B,C:10,D", {"A", "B", "C", "D"}, {5, 6, 10, 11}},
        {"X:-2:7,Y", {"X", "Y"}, {-2, -1}},
    };
    // Each call adds one control to the same section, so control i belongs to case i.
    for (const Case& c : cases) Call("dbg_drop_down", {ref, Str(c.text)});
    const DBGSection& section = OnlySection();
    ASSERT_EQ(section.controls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const DBGControl& control = *section.controls[i];
        EXPECT_EQ(control.names, cases[i].names) << cases[i].text;
        std::vector<double> numbers;
        for (const RValue& v : control.values) numbers.push_back(v.val);
        EXPECT_EQ(numbers, cases[i].numbers) << cases[i].text;
    }
}

TEST_F(DebugOverlayTest, ASectionPastesEachKeyThroughEveryControlBoundToThatName) {
    RValue target;
    JS_NewObject(&target);
    RValue speed = Call("ref_create", {target, Str("speed")});
    RValue again = Call("ref_create", {target, Str("speed")});
    RValue other = Call("ref_create", {target, Str("other")});
    auto node = [](const RValue& ref) { return int32_t(uint32_t(ref.v64)); };
    // A failed read gives -1, a value that no case expects, so it shows up as a mismatch.
    auto get = [&](const RValue& ref) {
        RValue value;
        return DebugRef_Read(node(ref), &value) ? double(value) : -1.0;
    };
    RValue start(1.5), four(4.0);
    ASSERT_TRUE(DebugRef_Write(node(speed), &start));
    ASSERT_TRUE(DebugRef_Write(node(other), &four));
    Call("dbg_slider", {speed});
    Call("dbg_slider_int", {again});
    Call("dbg_checkbox", {other});
    Call("dbg_watch", {other});
    DBGSection& section = *DbgOverlay_Views()[0]->sections[0];
    // One key per name: the watch copies nothing, "speed" once.
    json_object* copied = json_tokener_parse(DbgSection_CopyJson(section).c_str());
    ASSERT_NE(copied, nullptr);
    // Keys follow the order of the controls. "speed" appears once although two controls are bound
    // to it.
    EXPECT_STREQ(json_object_to_json_string_ext(copied, JSON_C_TO_STRING_PLAIN), "{\"speed\":1.5,\"other\":4.0}");
    // The parsed object belongs to the test, which has to release it.
    json_object_put(copied);
    struct Case {
        const char* text;
        bool pasted;
        double speed, other;
    };
    // The cases build on each other, because values stay from one to the next. A key that no
    // control has is ignored and the paste still succeeds. Text cut short, an array and an empty
    // string are refused, and the 8 and 0 written earlier remain.
    const Case cases[] = {
        {"{\"speed\": 8}", true, 8, 4},
        {"{\"other\": 0, \"nothing\": 3}", true, 8, 0},
        {"{\"speed\": 2", false, 8, 0},
        {"[1, 2]", false, 8, 0},
        {"", false, 8, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DbgSection_PasteJson(section, c.text), c.pasted) << c.text;
        EXPECT_EQ(get(speed), c.speed) << c.text;
        EXPECT_EQ(get(again), c.speed) << c.text;
        EXPECT_EQ(get(other), c.other) << c.text;
    }
}

}  // namespace

namespace {

TEST(DebugOverlayLog, TheLogDropsWholeLeadingLinesOnlyAndKeepsOneLongLineWhole) {
    DebugOverlay_ClearLog();
    const std::string line(99, 'a');
    // One digit, 98 letters and the line break make 100 characters; the digit tells which line now
    // stands first.
    for (int i = 0; i < 103; ++i) DebugOverlay_LogHook((std::to_string(i % 10) + line.substr(1) + "\n").c_str());
    // 103 lines of 100 characters: 10300 > 10240, so line 0 goes and the rest stay whole.
    std::string text = DebugOverlay_LogText();
    EXPECT_EQ(text.size(), 10200u);
    EXPECT_EQ(text[0], '1');
    EXPECT_EQ(text.back(), '\n');
    // "\r\n" counts as one break: the cut never leaves a stray "\n" in front.
    DebugOverlay_ClearLog();
    // One letter fewer makes room for the "\r", so a line is still 100 characters and the same
    // single line goes.
    for (int i = 0; i < 103; ++i) DebugOverlay_LogHook((std::to_string(i % 10) + line.substr(2) + "\r\n").c_str());
    text = DebugOverlay_LogText();
    EXPECT_EQ(text[0], '1');
    // A single line longer than what is kept, with no break, stays whole.
    DebugOverlay_ClearLog();
    const std::string longLine(10300, 'x');
    DebugOverlay_LogHook(longLine.c_str());
    EXPECT_EQ(DebugOverlay_LogText(), longLine);
    DebugOverlay_ClearLog();
}

}  // namespace

namespace {

TEST(DebugConsole, ALineSplitsAtWhiteSpaceOutsideQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // A quote opens only at the start of a word. A closed pair is removed and keeps its spaces
    // inside, an unclosed one stays in the word together with the rest of the line, and quotes in
    // the middle of a word are ordinary characters.
    const Case cases[] = {
        {"show_debug_message \"two words\"", {"show_debug_message", "two words"}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {"x \"open ended", {"x", "\"open ended"}},
        {"say a\"b\"c", {"say", "a\"b\"c"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DebugConsole_SplitLine(c.line), c.words) << c.line;
}

}  // namespace

namespace {

TEST_F(DebugOverlayTest, CompletionsListTheNamesHoldingTheWordThoseBeginningWithItFirstAndShortestFirst) {
    const std::vector<const char*> names = DebugConsole_FindCompletions("colour");
    ASSERT_FALSE(names.empty());
    // The list is two runs, names that begin with the word and then names that hold it elsewhere.
    // inFront tells which run the loop is in, and previous holds the last length seen in that run.
    bool inFront = true;
    size_t previous = 0, front = 0;
    for (const char* name : names) {
        const std::string n = name;
        ASSERT_NE(n.find("colour"), std::string::npos) << n;
        const bool begins = n.compare(0, 6, "colour") == 0;
        ASSERT_FALSE(begins && !inFront) << n << " after a name that does not begin with the word";
        // The second run starts again from its shortest name, so the length to compare with goes
        // back to 0.
        if (!begins && inFront) inFront = false, previous = 0;
        EXPECT_GE(n.size(), previous) << n;
        previous = n.size();
        front += begins;
        EXPECT_NE(n[0], '@') << n;
    }
    // Both runs must have names in them; otherwise the order checks in the loop would pass without
    // testing the change from one to the other.
    EXPECT_GT(front, 0u);
    EXPECT_LT(front, names.size()) << "names holding the word elsewhere come too";
    EXPECT_NE(std::find_if(names.begin(), names.end(), [](const char* n) { return std::string(n) == "draw_set_colour"; }),
              names.end());
    EXPECT_TRUE(DebugConsole_FindCompletions("no_name_holds_this").empty());
    // Equal lengths compare byte by byte.
    EXPECT_LT(DebugConsole_CompareCompletions("ab_x", "ab_y", "ab"), 0);
    // Both names have three characters, so only beginning with "ab" puts "abz" first. In the next
    // check neither begins with it, and the longer "xxab" comes after "xab".
    EXPECT_LT(DebugConsole_CompareCompletions("abz", "xab", "ab"), 0);
    EXPECT_GT(DebugConsole_CompareCompletions("xxab", "xab", "ab"), 0);
    EXPECT_EQ(DebugConsole_CompareCompletions("ab", "ab", "ab"), 0);
}

}  // namespace
