/*
 * Checks which builtins the registration puts in the table for each value of g_NewGameModel, and
 * what a few of them answer when called by name. The table and the flag are both global, so tests
 * rebuild the table before they look anything up, and the fixture puts the flag back afterwards.
 */
#include <string>
#include <vector>

#include "runtime/core/stack_trace.h"
#include "runtime/data/game_image.h"
#include "runtime/lib/csv_grid.h"
#include "runtime/lib/misc_library.h"
#include "runtime/lib/tests/lib_fixture.h"

namespace {

class MiscModule : public LibTest {
protected:
    void SetUp() override {
        LibTest::SetUp();
        m_saved = g_NewGameModel;
    }
    void TearDown() override {
        g_NewGameModel = m_saved;
        LibTest::TearDown();
    }
    // Empties the table first, so that a name left from an earlier registration cannot answer a
    // lookup. The flag has to be set before MiscLibrary_Register, because the set of names
    // registered depends on it.
    void RegisterFor(bool newModel) {
        Code_Function_Free();
        g_NewGameModel = newModel;
        MiscLibrary_Register();
    }
    bool m_saved = false;
};

TEST_F(MiscModule, TheCollectorsControlsAreThereOnlyForTheLayerModel) {
    const char* controls[] = {"gc_collect",           "gc_enable",
                              "gc_is_enabled",        "gc_get_stats",
                              "gc_target_frame_time", "gc_get_target_frame_time"};
    for (bool newModel : {false, true}) {
        RegisterFor(newModel);
        // A lookup gives a negative index for a name that is not registered, so "found" has to
        // equal the flag.
        for (const char* name : controls) EXPECT_EQ(Code_Function_FindBuiltin(name) >= 0, newModel) << name;
        EXPECT_GE(Code_Function_FindBuiltin("debug_get_callstack"), 0);
        EXPECT_GE(Code_Function_FindBuiltin("show_debug_message"), 0);
    }
}

TEST_F(MiscModule, TheFrameBudgetIsNeverNegativeAndReadsBackAsA64BitInteger) {
    RegisterFor(true);
    struct Case {
        double set;
        int64_t read;
    } cases[] = {{-3, 0}, {0, 0}, {250, 250}, {1e10, 10000000000}};
    for (const Case& c : cases) {
        Call("gc_target_frame_time", {RValue(c.set)});
        RValue read = Call("gc_get_target_frame_time", {RValue(0)});
        EXPECT_EQ(read.Kind(), VALUE_INT64);
        EXPECT_EQ(int64_t(read), c.read) << c.set;
    }
    // The budget outlasts the call that sets it; this replaces the 10000000000 left by the last
    // case.
    Call("gc_target_frame_time", {RValue(100)});
}

// Frames come innermost first. A stored line counts from 0 and prints from 1, so 6 gives ":7",
// while -1 prints no line at all. An argument of 1 keeps one frame, and the closing "0.000000"
// entry stays.
TEST_F(MiscModule, TheCallStackNamesEachRunningFrameWithItsLine) {
    RegisterFor(false);
    StackTraceFrame outer("kxl_Script_outer", -1);
    StackTraceFrame inner("kxl_Script_inner", 6);
    EXPECT_EQ(Texts(Call("debug_get_callstack", {})),
              (std::vector<std::string>{"kxl_Script_inner:7", "kxl_Script_outer", "0.000000"}));
    EXPECT_EQ(Texts(Call("debug_get_callstack", {RValue(1)})),
              (std::vector<std::string>{"kxl_Script_inner:7", "0.000000"}));
}

TEST_F(MiscModule, LoadCsvRefusesWhatIsNotAFileName) {
    Code_Function_Free();
    CsvGrid_RegisterBuiltin();
    EXPECT_EQ(Error("load_csv", {RValue(3)}), "load_csv - parameter should be a filename");
}

}  // namespace
