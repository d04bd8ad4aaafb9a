/*
 * Checks the debug overlay switches, the commands of debug_event and the resource counts it
 * reports. These builtins change process-wide state, so the fixture saves the runner flags, puts
 * them back and turns tracing off after each test. Reports come back as script objects, whose
 * properties the tests read through Member and Has.
 */
#include "runtime/core/js_object.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/io/buffer_table.h"
#include "runtime/lib/debug_builtins.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/tests/lib_fixture.h"
#include "runtime/script/vm_interp.h"

namespace {

class DebugBuiltins : public LibTest {
protected:
    void SetUp() override {
        LibTest::SetUp();
        // Created here and not as a plain member, so that the scope opens after the base set-up
        // and can be closed before the base tear-down.
        m_objects = std::make_unique<JSObjectScope>();
        m_flags = g_RunnerFlags;
        DebugBuiltins_Register();
    }
    void TearDown() override {
        g_RunnerFlags = m_flags;
        g_VMTrace = false;
        // The data-structure tables are emptied while the object scope is still open, as they may
        // hold script values.
        Ds_ReleaseTables();
        m_objects.reset();
        LibTest::TearDown();
    }
    // Uses pObj without a look at the kind, so the caller must pass a struct value.
    static double Member(const RValue& object, const char* name) {
        RValue out;
        JS_GetProperty(object.pObj, &out, name);
        return RValue_ToReal(&out);
    }
    static bool Has(const RValue& object, const char* name) { return JS_HasProperty(object.pObj, name); }

private:
    std::unique_ptr<JSObjectScope> m_objects;
    RunnerFlags m_flags;
};

TEST_F(DebugBuiltins, OverlaySwitchesSetTheirBitsAndClampScaleAndAlpha) {
    // Both words start at zero so that the checks below can compare whole values and not single
    // bits.
    g_RunnerFlags.debugOverlayFlags = g_RunnerFlags.debugOverlayWindowFlags = 0;
    // The scale 9 is cut to 4 and the alpha -1 is raised to 0.
    Call("show_debug_overlay", {RValue(true), RValue(false), RValue(9.0), RValue(-1.0)});
    EXPECT_EQ(g_RunnerFlags.debugOverlayFlags, 0x40000002u);
    EXPECT_EQ(g_RunnerFlags.debugOverlayWindowFlags, 0x40000000u);  // minimised: bit 2 cleared
    EXPECT_EQ(DebugOverlay_Scale(), 4.0f);
    EXPECT_EQ(DebugOverlay_Alpha(), 0.0f);
    EXPECT_EQ(Call("is_debug_overlay_open", {}).Kind(), (uint32_t)VALUE_BOOL);
    EXPECT_TRUE((bool)Call("is_debug_overlay_open", {}));
    Call("show_debug_log", {RValue(true)});
    // Opening the log adds 0x4 and leaves the overlay's bits alone. Both words of 0x40000000 and
    // 0x2 are gone again only after the two switches are turned off.
    EXPECT_EQ(g_RunnerFlags.debugOverlayFlags, 0x40000006u);
    Call("show_debug_overlay", {RValue(false)});
    Call("show_debug_log", {RValue(false)});
    EXPECT_EQ(g_RunnerFlags.debugOverlayFlags, 0u);
    EXPECT_FALSE((bool)Call("is_debug_overlay_open", {}));
    Call("show_debug_overlay", {RValue(true), RValue(), RValue(0.1)});
    // The scale has a lower limit too: 0.1 becomes 0.5.
    EXPECT_EQ(DebugOverlay_Scale(), 0.5f);
}

TEST_F(DebugBuiltins, DebugEventCommandsByTheirFirstLetters) {
    // Only the first six letters of the memory report are compared.
    RValue memory = Call("debug_event", {Str("DumpMeNow"), RValue(true)});
    // Stops the test on another kind, because the lines below go through the object pointer.
    ASSERT_EQ(memory.Kind(), (uint32_t)VALUE_STRUCT);
    EXPECT_TRUE(Has(memory, "totalUsed"));
    EXPECT_GE(Member(memory, "totalUsed"), 0);

    Call("debug_event", {Str("VMTraceOn")});
    EXPECT_TRUE(g_VMTrace);
    Call("debug_event", {Str("VMTraceOff")});
    EXPECT_FALSE(g_VMTrace);

    EXPECT_GT(Member(Call("debug_event", {Str("GetUsedMem")}), "usedMem"), 0);
    RValue unknown = Call("debug_event", {Str("nothing known")});
    // An unknown command still returns an object, just without the properties of a known report.
    EXPECT_EQ(unknown.Kind(), (uint32_t)VALUE_STRUCT);
    EXPECT_FALSE(Has(unknown, "usedMem"));
}

TEST_F(DebugBuiltins, ResourceCountsOfTheDataStructures) {
    DsFunctions_Register();
    Call("ds_list_create", {});
    Call("ds_list_create", {});
    RValue third = Call("ds_list_create", {});
    Call("ds_list_destroy", {third});
    int buffer = Buffer_Create(4, 1, 1);
    // Taken while the buffer still exists; deleting it first would change the counts.
    RValue counts = Call("debug_event", {Str("ResourceCounts"), RValue(true)});
    Buffer_Delete(buffer);
    EXPECT_EQ(Member(counts, "listCount"), 2);
    // The highest index in use, not a count: lists 0 and 1 remain after list 2 was destroyed. For
    // a kind with none in use it is -1, as for maps below.
    EXPECT_EQ(Member(counts, "listMaxIndex"), 1);
    // Three lists were alive at once, so the table has room for at least three even after one is
    // gone.
    EXPECT_GE(Member(counts, "listArrayAllocatedSize"), 3);
    EXPECT_EQ(Member(counts, "mapCount"), 0);
    EXPECT_EQ(Member(counts, "mapMaxIndex"), -1);
    // Only lower bounds, since other code in the process may hold buffers as well.
    EXPECT_GE(Member(counts, "bufferCount"), 1);
    EXPECT_GE(Member(counts, "bufferMaxIndex"), buffer);
}

}  // namespace
