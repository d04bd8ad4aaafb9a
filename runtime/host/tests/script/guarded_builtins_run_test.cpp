// A whole run of a packed game whose object, in its first step, does through
// the compiled-code glue what a careless or hostile script might: a with over
// its own object, a builtin called with fewer arguments than it reads, and an
// attempt to widen its save folder to the whole disk before saving outside
// it. The run must visit each instance once, hand the short call undefined,
// and write only inside the save area.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

int g_withVisits = 0, g_steps = 0;
uint32_t g_cloneKind = VALUE_UNSET;
std::string g_outside;


void UnitStep(CInstance* self, CInstance* other, CCode*, RValue*) {
    if (g_steps++ == 0) {
        // with (obj_unit) { ... }, as compiled code brackets it.
        CInstance* withSelf = self;
        CInstance* withOther = other;
        WithIterator iterator;
        RValue target(0.0);
        if (VM_WithBegin(&iterator, &withSelf, &withOther, &target) > 0) {
            do ++g_withVisits;
            while (VM_WithNext(&iterator, &withSelf));
        }
        VM_WithEnd(&iterator, &withSelf, &withOther);

        RValue clone;
        VM_CallBuiltin(self, other, &clone, 0, Code_Function_FindBuiltin("variable_clone"), nullptr);
        g_cloneKind = clone.kind & KIND_MASK;

        Call(self, "buffer_async_group_option", {Text("temprloc"), Text("/")});
        RValue buffer = Call(self, "buffer_create", {RValue(0), RValue(1), RValue(1)});
        Call(self, "buffer_write", {buffer, RValue(13), Text("kept")});
        Call(self, "buffer_save_async", {buffer, Text(g_outside.c_str()), RValue(0), RValue(-1)});
        Call(self, "buffer_save_async", {buffer, Text("inside.sav"), RValue(0), RValue(-1)});
    }
    // The saves are written by the next frame's asynchronous pass.
    if (g_steps == 3 * 3) g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_unit_Step_0", Code_EventAsEntry(UnitStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class GuardedBuiltinsRunTest : public ProgramRunTest {
protected:
    GuardedBuiltinsRunTest() : ProgramRunTest("guarded_builtins_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_withVisits = g_steps = 0;
        g_cloneKind = VALUE_UNSET;
        g_outside = (m_data.Dir() / "outside" / "escape.sav").string();
        fs::create_directories(m_data.Dir() / "outside");
    }

    std::string PackGame() {
        GameSpec game;
        game.name = "units";
        game.room = "rm_units";
        game.instances = {InstanceOf(0), InstanceOf(0), InstanceOf(0)};
        game.objects = {{"obj_unit", {{3, 0, 0}}}};
        return PackOneRoomGame(game);
    }
};

TEST_F(GuardedBuiltinsRunTest, WithShortCallsAndSavesStayInBounds) {
    std::string game = PackGame();
    EXPECT_EQ(RunGame(game), 0);

    EXPECT_EQ(g_steps, 9);
    EXPECT_EQ(g_withVisits, 3);
    EXPECT_EQ(g_cloneKind, (uint32_t)VALUE_UNDEFINED);
    std::ifstream inside(m_data.Dir() / "units" / "default" / "inside.sav", std::ios::binary);
    std::stringstream written;
    written << inside.rdbuf();
    EXPECT_EQ(written.str(), std::string("kept", 4));
    EXPECT_FALSE(fs::exists(g_outside));
}

}  // namespace
