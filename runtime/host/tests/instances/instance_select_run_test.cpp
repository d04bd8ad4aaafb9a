// A whole run of a packed game whose instances belong to a child object:
// get_instance of the parent object, and compiled code's read of a variable
// through the parent object's index, must reach the same instance, and the
// read through "all" the first instance of the room.
#include <climits>
#include <filesystem>
#include <fstream>

#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWhole = INT_MIN;

int g_steps = 0;
int32_t g_firstId = -1;
int32_t g_picked = -1;        // the id of the instance get_instance(obj_base) gave
double g_readByObject = -1;   // obj_base.tag, as compiled code reads it
double g_readByAll = -1;      // all.tag

void UnitStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_steps;
    int tag = Code_Variable_FindAllocSlot("tag");
    if (g_steps <= 2) {
        // Every unit tags itself with its id in the first step.
        if (g_firstId < 0) g_firstId = self->m_id;
        RValue id((double)self->m_id);
        Variable_SetValueDirect(reinterpret_cast<QVObjectBase*>(self), tag, kWhole, &id);
        return;
    }
    if (g_steps == 3) {
        RValue result, target(0.0);
        Builtin_Call(Code_Function_FindBuiltin("@@GetInstance@@"), result, self, self, 1, &target);
        if ((result.kind & KIND_MASK) == VALUE_STRUCT && result.pObj)
            g_picked = reinterpret_cast<CInstance*>(result.pObj)->m_id;
        RValue read;
        if (Variable_GetValueById(0, tag, kWhole, &read, false, false)) g_readByObject = read.val;
        RValue all;
        if (Variable_GetValueById(TARGET_ALL, tag, kWhole, &all, false, false)) g_readByAll = all.val;
        g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
    }
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_unit_Step_0", Code_EventAsEntry(UnitStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class InstanceSelectRunTest : public ProgramRunTest {
protected:
    InstanceSelectRunTest() : ProgramRunTest("instance_select_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = 0;
        g_firstId = g_picked = -1;
        g_readByObject = g_readByAll = -1;
    }

    // obj_base (0) has no instances of its own; obj_unit (1), its child, has two.
    std::string PackGame() {
        GameSpec game;
        game.name = "select";
        game.room = "rm_select";
        game.instances = {InstanceOf(1, 100001), InstanceOf(1, 100002)};
        game.objects = {{"obj_base", {}}, {"obj_unit", {{3, 0, 0}}, 0}};
        return PackOneRoomGame(game);
    }
};

TEST_F(InstanceSelectRunTest, GetInstanceAndReadsByObjectPickTheSameChildInstance) {
    std::string game = PackGame();
    EXPECT_EQ(RunGame(game), 0);

    ASSERT_EQ(g_steps, 3);
    EXPECT_GE(g_firstId, 100001);
    EXPECT_EQ(g_picked, g_firstId);
    EXPECT_EQ(g_readByObject, (double)g_picked);
    EXPECT_EQ(g_readByAll, (double)g_firstId);
}

}  // namespace
