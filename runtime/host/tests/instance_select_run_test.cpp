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
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

// The write and both reads pass this same value as their index argument, so they all address tag
// itself in the same way.
constexpr int kWhole = INT_MIN;

int g_steps = 0;
// The id of the unit whose step ran first. The globals start at -1, which no packed instance uses
// as its id, so a value that was not filled in shows up in the checks.
int32_t g_firstId = -1;
int32_t g_picked = -1;        // the id of the instance get_instance(obj_base) gave
double g_readByObject = -1;   // obj_base.tag, as compiled code reads it
double g_readByAll = -1;      // all.tag

// Runs once per unit and frame, so g_steps counts calls, not frames. With two units, calls 1 and 2
// are the first frame and call 3 is the first unit's step in the second frame.
void UnitStep(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_steps;
    int tag = Code_Variable_FindAllocSlot("tag");
    if (g_steps <= 2) {
        // Every unit tags itself with its id in the first step.
        if (g_firstId < 0) g_firstId = self->m_id;
        // Tagging with the id makes a later read of tag tell which instance answered it.
        RValue id((double)self->m_id);
        Variable_SetValueDirect(reinterpret_cast<QVObjectBase*>(self), tag, kWhole, &id);
        return;
    }
    // Both units carry their tag by now, so a read that reached the second one would give a
    // different number instead of failing.
    if (g_steps == 3) {
        // Target 0 is obj_base, which has no instance of its own, so the lookup can succeed only
        // by going down to the child's instances.
        RValue result, target(0.0);
        Builtin_Call(Code_Function_FindBuiltin("@@GetInstance@@"), result, self, self, 1, &target);
        // The kind is checked before the pointer is taken as an instance. With any other result
        // g_picked stays -1 and the test fails on it.
        if ((result.kind & KIND_MASK) == VALUE_STRUCT && result.pObj)
            g_picked = reinterpret_cast<CInstance*>(result.pObj)->m_id;
        RValue read;
        if (Variable_GetValueById(0, tag, kWhole, &read, false, false)) g_readByObject = read.val;
        RValue all;
        if (Variable_GetValueById(TARGET_ALL, tag, kWhole, &all, false, false)) g_readByAll = all.val;
        // Ends the run before the second unit steps again, which is why the test can expect
        // exactly three calls.
        g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
    }
}

// The position in this table is the code index: PackGame gives the step event index 0, the first
// row. The row of nulls ends the table.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_unit_Step_0", Code_EventAsEntry(UnitStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class InstanceSelectRunTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Code_SetCompiledCode(&kProgram);
        g_steps = 0;
        g_firstId = g_picked = -1;
        g_readByObject = g_readByAll = -1;
        m_saved = fs::current_path();
        fs::create_directories(m_data.Dir() / "run");
        fs::current_path(m_data.Dir() / "run");
    }
    // The working directory moves out of the data folder before m_data is destroyed with the
    // fixture, and the program table is withdrawn so that later tests do not run against it.
    void TearDown() override {
        fs::current_path(m_saved);
        Code_SetCompiledCode(nullptr);
        g_RunWorld = {};
        HostTest::TearDown();
    }

    // obj_base (0) has no instances of its own; obj_unit (1), its child, has two.
    std::string PackGame() {
        GameHeader header = SmallHeader();
        header.gameName = "select";
        RoomRecord room;
        room.present = true;
        room.name = "rm_select";
        room.caption = "";
        RoomInstanceEntry first, second;
        first.object = second.object = 1;
        first.id = 100001;
        second.id = 100002;
        room.instances = {first, second};
        std::vector<RoomRecord> rooms{room};
        ObjectSource base;
        base.present = true;
        base.name = "obj_base";
        ObjectSource unit;
        unit.present = true;
        unit.name = "obj_unit";
        unit.parent = 0;
        // Events are indexed by type, so the step, type 3, needs at least four slots.
        unit.events.resize(8);
        EventSource step;
        step.number = 0;
        step.hasCode = true;
        step.codeIndex = 0;
        unit.events[3] = {step};
        std::vector<ObjectSource> objects{base, unit};
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        std::vector<uint8_t> image = writer.Finish();
        fs::path path = m_data.Dir() / "run" / "select.win";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        return path.string();
    }

    ScopedDataHome m_data{"instance_select_run"};
    fs::path m_saved;
};

TEST_F(InstanceSelectRunTest, GetInstanceAndReadsByObjectPickTheSameChildInstance) {
    std::string game = PackGame();
    // argv points into game's own buffer, so game has to stay unchanged until Runner_Main returns.
    std::vector<char*> argv = {const_cast<char*>("orvena"), const_cast<char*>("-game"), game.data()};
    EXPECT_EQ(Runner_Main(int(argv.size()), argv.data()), 0);

    ASSERT_EQ(g_steps, 3);
    // Either unit may step first, so just the lower bound is fixed. It also rules out -1, with
    // which the equalities below could hold though nothing had been found.
    EXPECT_GE(g_firstId, 100001);
    EXPECT_EQ(g_picked, g_firstId);
    EXPECT_EQ(g_readByObject, (double)g_picked);
    EXPECT_EQ(g_readByAll, (double)g_firstId);
}

}  // namespace
