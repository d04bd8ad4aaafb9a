// An instance's own variables in a whole run of a packed game: the first few
// live in cells inside the instance, the rest in its member map, and every
// way the game reaches them must see one set of variables: the names
// builtins, a copy, a removal and a later variable, a saved and loaded game,
// and the collector, which keeps what only those cells hold and lets it go
// with the instance.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"

namespace {

enum Object : int32_t { kCtrl, kUnit };
enum : uint32_t { kStep = 3 };

std::vector<std::string> g_failures;
int g_phase = 0;
int32_t g_unitId = -1, g_copyId = -1;
// What the phases saw, checked after the run.
std::vector<std::string> g_namesMade, g_namesOfCopy, g_namesAfterRemoval, g_namesLoaded;
double g_aliveKept = -1, g_aliveAfterDestroy = -1;

void Expect(bool ok, const std::string& what) {
    if (!ok) g_failures.push_back(what);
}

void Set(CInstance* self, const char* name, RValue value) {
    Variable_SetValueDirect(self, Code_Variable_FindAllocSlot(name), ARRAY_INDEX_NONE, &value);
}
RValue Get(CInstance* self, const char* name) {
    RValue value;
    Variable_GetValueDirect(self, Code_Variable_FindAllocSlot(name), ARRAY_INDEX_NONE, &value, false, false);
    return value;
}
double Number(CInstance* self, const char* name) {
    RValue value = Get(self, name);
    return (value.kind & KIND_MASK) == VALUE_NUMBER ? value.val : -1e9;
}
std::string String(CInstance* self, const char* name) {
    RValue value = Get(self, name);
    return value.Kind() == VALUE_STRING ? std::string(value.CStrOrEmpty()) : "<not a string>";
}
double Element(CInstance* self, const char* name, int index) {
    RValue array = Get(self, name);
    RValue element = Call(self, "array_get", {array, RValue(double(index))});
    return (element.kind & KIND_MASK) == VALUE_NUMBER ? element.val : -1e9;
}

// The instance's own lookups (its inline cells asked directly) and the
// object's (through its pointer to them) find one cell for every variable
// present, and no cell for one that is gone.
void ExpectOneCell(CInstance* self, const std::string& route, std::initializer_list<const char*> present,
                   std::initializer_list<const char*> gone = {}) {
    QVObjectBase* object = self;
    for (const char* name : present) {
        int slot = Code_Variable_FindAllocSlot(name);
        RValue* cell = self->FindMember(slot);
        Expect(cell && object->FindMember(slot) == cell && self->GetMemberRef(slot) == cell &&
                   object->GetMemberRef(slot) == cell,
               route + ": one cell for " + name);
    }
    for (const char* name : gone) {
        int slot = Code_Variable_FindAllocSlot(name);
        Expect(!self->FindMember(slot) && !object->FindMember(slot), route + ": no cell for " + name);
    }
}

// variable_instance_get_names, sorted (their order is the map's), and the count.
std::vector<std::string> Names(CInstance* self, int32_t id) {
    RValue names = Call(self, "variable_instance_get_names", {RValue(double(id))});
    std::vector<std::string> out;
    RValue length = Call(self, "array_length", {names});
    for (int i = 0; i < int(RValue_ToReal(&length)); ++i) {
        RValue name = Call(self, "array_get", {names, RValue(double(i))});
        out.push_back(name.CStrOrEmpty());
    }
    std::sort(out.begin(), out.end());
    RValue count = Call(self, "variable_instance_names_count", {RValue(double(id))});
    Expect(RValue_ToReal(&count) == double(out.size()), "names count " + std::to_string(out.size()));
    return out;
}

void CtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    switch (++g_phase) {
        case 1: {
            RValue made = Call(self, "instance_create_depth", {RValue(10.0), RValue(20.0), RValue(0.0), RValue(1.0)});
            g_unitId = int32_t(RValue_ToReal(&made));
            CInstance* unit = Instance_FindById(g_unitId);
            if (!unit) return Expect(false, "the unit is made");
            // The struct goes first, so only inline cells ever hold it; a
            // string and a number fill the other inline cells, the rest
            // overflow to the map.
            RValue pal;
            JS_NewObject(&pal);
            Set(unit, "pal", pal);
            Set(unit, "hp", RValue(7.0));
            Set(unit, "name", Text("bunny"));
            Set(unit, "bag", Call(self, "array_create", {RValue(2.0), RValue(5.0)}));
            Set(unit, "extra1", RValue(11.0));
            Set(unit, "extra2", RValue(12.0));
            // The weak reference is kept by the controller.
            Set(self, "watch", Call(self, "weak_ref_create", {pal}));
            g_namesMade = Names(self, g_unitId);
            ExpectOneCell(unit, "made", {"pal", "hp", "name", "bag", "extra1", "extra2"}, {"later"});

            RValue copied = Call(unit, "instance_copy", {RValue(false)});
            g_copyId = int32_t(RValue_ToReal(&copied));
            CInstance* copy = Instance_FindById(g_copyId);
            if (!copy) return Expect(false, "the copy is made");
            g_namesOfCopy = Names(self, g_copyId);
            ExpectOneCell(copy, "copied", {"pal", "hp", "name", "bag", "extra1", "extra2"}, {"later"});
            Expect(Number(copy, "hp") == 7 && String(copy, "name") == "bunny" && Element(copy, "bag", 1) == 5 &&
                       Number(copy, "extra2") == 12 && Get(copy, "pal").pObj == pal.pObj,
                   "the copy holds the unit's values");
            Set(copy, "hp", RValue(8.0));
            Set(copy, "name", Text("copy"));
            // From here on only the unit's first inline cell holds the struct.
            Set(copy, "pal", RValue(0.0));
            Expect(Number(unit, "hp") == 7 && String(unit, "name") == "bunny",
                   "a write to the copy leaves the unit's own variables");

            // An inline variable removed, then a new one, which takes its cell.
            Call(self, "variable_struct_remove", {RValue(double(g_unitId)), Text("hp")});
            Expect(Call(self, "variable_instance_exists", {RValue(double(g_unitId)), Text("hp")}).val == 0,
                   "the removed variable is gone");
            Set(unit, "later", RValue(21.0));
            g_namesAfterRemoval = Names(self, g_unitId);
            ExpectOneCell(unit, "removed", {"pal", "name", "bag", "extra1", "extra2", "later"}, {"hp"});
            Expect(Number(unit, "later") == 21 && String(unit, "name") == "bunny" && Number(unit, "extra1") == 11,
                   "the later variable and the others read back");
            Call(self, "gc_collect");
            break;
        }
        case 2: {
            Call(self, "gc_collect");
            g_aliveKept = Call(self, "weak_ref_alive", {Get(self, "watch")}).val;
            Call(self, "game_save", {Text("vars.sav")});
            CInstance* unit = Instance_FindById(g_unitId);
            if (!unit) return Expect(false, "the unit lives on");
            Set(unit, "later", RValue(99.0));
            Set(unit, "name", Text("changed"));
            Set(unit, "after", RValue(1.0));
            Call(self, "game_load", {Text("vars.sav")});
            break;
        }
        case 3: {
            CInstance* unit = Instance_FindById(g_unitId);
            if (!unit) return Expect(false, "the loaded game has the unit");
            g_namesLoaded = Names(self, g_unitId);
            ExpectOneCell(unit, "loaded", {"pal", "name", "bag", "extra1", "extra2", "later"}, {"hp", "after"});
            Expect(Number(unit, "later") == 21 && String(unit, "name") == "bunny" && Element(unit, "bag", 0) == 5 &&
                       Number(unit, "extra2") == 12,
                   "the loaded unit holds the saved values");
            CInstance* copy = Instance_FindById(g_copyId);
            Expect(copy && Number(copy, "hp") == 8 && String(copy, "name") == "copy", "the loaded copy too");
            // A fresh unit whose first variable, in an inline cell, is the
            // only holder of a struct; then every unit goes.
            RValue made = Call(self, "instance_create_depth", {RValue(0.0), RValue(0.0), RValue(0.0), RValue(1.0)});
            CInstance* fresh = Instance_FindById(int32_t(RValue_ToReal(&made)));
            if (!fresh) return Expect(false, "a fresh unit is made");
            RValue held;
            JS_NewObject(&held);
            Set(fresh, "held", held);
            Set(fresh, "label", Text("fresh"));
            ExpectOneCell(fresh, "fresh", {"held", "label"}, {"pal"});
            Set(self, "watch", Call(self, "weak_ref_create", {held}));
            Call(self, "instance_destroy", {RValue(1.0)});
            break;
        }
        case 4:
            Call(self, "gc_collect");
            break;
        default:
            Call(self, "gc_collect");
            g_aliveAfterDestroy = Call(self, "weak_ref_alive", {Get(self, "watch")}).val;
            g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_ctrl_Step_0", Code_EventAsEntry(CtrlStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class InstanceVariablesRunTest : public ProgramRunTest {
protected:
    InstanceVariablesRunTest() : ProgramRunTest("instance_variables_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_failures.clear();
        g_phase = 0;
        g_unitId = g_copyId = -1;
        g_aliveKept = g_aliveAfterDestroy = -1;
    }
};

TEST_F(InstanceVariablesRunTest, InlineAndMappedVariablesAreOneSetForNamesCopiesSavesAndTheCollector) {
    GameSpec game;
    game.name = "variables";
    game.room = "rm_variables";
    game.instances = {InstanceOf(kCtrl, 100001)};
    game.objects = {{"obj_ctrl", {{kStep, 0, 0}}}, {"obj_unit", {}}};
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    EXPECT_GE(g_phase, 5);
    std::string failures;
    for (const std::string& failure : g_failures) failures += failure + "\n";
    EXPECT_TRUE(g_failures.empty()) << failures;
    using Names = std::vector<std::string>;
    EXPECT_EQ(g_namesMade, (Names{"bag", "extra1", "extra2", "hp", "name", "pal"}));
    EXPECT_EQ(g_namesOfCopy, g_namesMade);
    EXPECT_EQ(g_namesAfterRemoval, (Names{"bag", "extra1", "extra2", "later", "name", "pal"}));
    EXPECT_EQ(g_namesLoaded, g_namesAfterRemoval) << "the load drops the variable made after the save";
    EXPECT_EQ(g_aliveKept, 1) << "a struct only inline cells hold survives a collection";
    EXPECT_EQ(g_aliveAfterDestroy, 0) << "one held by an inline cell goes with its destroyed instance";
}

}  // namespace
