// The instance builtins in a whole run of a packed game: a controller's step
// event creates, destroys, changes, finds, counts and (de)activates
// instances, inside `with` loops too, over three frames of the real program,
// and what each call answered is checked after the game ended.
#include <set>
#include <string>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {

// The values are positions in the test's game.objects list: obj_ctrl is entry 0, obj_unit entry 1,
// up to obj_walker as entry 5. Reordering one without the other points the script calls at the
// wrong object.
enum Object : int32_t { kCtrl, kUnit, kOther, kSelfDestroyer, kChild, kWalker };
// Event types for the first number of each event entry in game.objects.
enum : uint32_t { kCreate = 0, kDestroy = 1, kStep = 3, kCleanUp = 12, kPreCreate = 14 };

// Everything the event functions report. They have a fixed signature with no room for test data,
// so they write here, and the test body reads it once the game has ended.
struct Seen {
    int steps = 0;
    // The unit counters also rise for kChild instances, since kChild defines no events of its own
    // and inherits those of kUnit.
    int unitPreCreates = 0, unitCreates = 0, unitDestroys = 0, unitCleanUps = 0, otherCreates = 0;
    // Id of `other` in the latest unit create event; -1 before the first one or when there was no
    // other.
    int32_t lastCreateOther = -1;
    // Carried from the second step to the third: the active units counted just before they were
    // deactivated. A double, because counts come back from the builtins as reals.
    double unitsLeft = -1;
    std::vector<std::string> failures;
    std::vector<int32_t> ids;  // every id a creation answered
    // The walkers' step events, frame by frame: the ids in visiting order.
    std::vector<std::vector<int32_t>> walked{4};
    int32_t walkerMade = -1;
};
Seen g_seen;

// Records a failure and carries on, so one broken builtin does not hide the results of later ones.
// Code after a failed check still runs, so a pointer that may be null needs its own guard.
void Expect(bool ok, const std::string& what) {
    if (!ok) g_seen.failures.push_back(what);
}

// Calls a builtin by name the way a script would, with a chosen self and other. The arguments are
// taken by value, so the builtin gets a writable array that lives until the call returns.
RValue CallAs(CInstance* self, CInstance* other, const char* name, std::vector<RValue> args = {}) {
    RValue result;
    Builtin_Call(Code_Function_FindBuiltin(name), result, self, other, int(args.size()), args.data());
    return result;
}
// For calls outside a `with`, where self and other are the same instance.
RValue CallAs(CInstance* self, const char* name, std::vector<RValue> args = {}) {
    return CallAs(self, self, name, std::move(args));
}

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}
// The instance id a reference result holds, or -1e9 when it is no instance reference.
int32_t RefId(const RValue& value) {
    // The upper 32 bits of a reference hold its type and the lower 32 its index or id. Both the
    // value's kind and the type must match, so a plain real -4 is not taken for a reference with
    // index -4.
    if ((value.kind & KIND_MASK) != VALUE_REF || uint32_t(uint64_t(value.v64) >> 32) != REFTYPE_INSTANCE)
        return -1000000000;
    return value.v32;
}
RValue Ref(uint32_t type, int32_t index) {
    RValue value;
    // The index goes through uint32_t first: widening -4 straight to 64 bits would set all the
    // upper bits and wipe out the type.
    value.v64 = int64_t((uint64_t(type) << 32) | uint32_t(index));
    value.kind = VALUE_REF;
    return value;
}

// `with (target) body` as compiled code runs it; answers the number of visits.
template <class Body>
int With(CInstance* self, CInstance* other, double target, Body body) {
    WithIterator it;
    RValue code(target);
    // Copies, because the iterator functions rewrite self and other through these pointers; the
    // caller's own stay as they were.
    CInstance* s = self;
    CInstance* o = other;
    int visits = 0;
    // A result of zero or less means there is nothing to visit, so the body never runs and the
    // answer is 0. VM_WithEnd is still called in that case.
    if (VM_WithBegin(&it, &s, &o, &code) > 0) {
        do {
            ++visits;
            body(s, o);
        } while (VM_WithNext(&it, &s));
    }
    VM_WithEnd(&it, &s, &o);
    return visits;
}

int32_t Create(CInstance* self, float x, float y, int32_t object) {
    RValue made = CallAs(self, "instance_create_depth", {RValue(double(x)), RValue(double(y)), RValue(0.0),
                                                          RValue(double(object))});
    int32_t id = RefId(made);
    // Failed creations give a negative id and are left out, so the final duplicate check compares
    // real instances only.
    if (id > 0) g_seen.ids.push_back(id);
    return id;
}

// Target is an object index or one of the script keywords: -1 self, -2 other, -3 all.
double Count(CInstance* self, int32_t target) {
    return Number(CallAs(self, "instance_number", {RValue(double(target))}));
}

void FirstStep(CInstance* ctrl) {
    int32_t first = Create(ctrl, 10, 0, kUnit);
    Create(ctrl, 20, 0, kUnit);
    Create(ctrl, 30, 0, kUnit);
    Expect(first >= 100000, "a creation answers an instance reference");
    Expect(g_seen.unitPreCreates == 3 && g_seen.unitCreates == 3, "pre-create and create ran for each");
    Expect(g_seen.lastCreateOther == ctrl->m_id, "other in the create event is the creator");
    // Seven in all: the four instances placed in the room (the controller and three walkers) plus
    // the three new units.
    Expect(Count(ctrl, kUnit) == 3 && Count(ctrl, -3) == 7, "counts after three creations");

    // Creating inside a with over the same object: each existing unit is
    // visited once and the new ones wait for the next walk.
    int visits = With(ctrl, ctrl, kUnit, [](CInstance* s, CInstance*) { Create(s, 0, 0, kUnit); });
    Expect(visits == 3, "with over 3 units creating one each visits 3, saw " + std::to_string(visits));
    Expect(Count(ctrl, kUnit) == 6, "6 units after the with");

    // Destroying every other unit inside a with: none skipped, none twice.
    int n = 0;
    visits = With(ctrl, ctrl, kUnit, [&n](CInstance* s, CInstance* o) {
        // n runs from 0 to 5, so visits 0, 2 and 4 destroy their unit and three of the six remain.
        if (n++ % 2 == 0) CallAs(s, o, "instance_destroy");
    });
    Expect(visits == 6, "with over 6 units destroying half visits 6, saw " + std::to_string(visits));
    Expect(Count(ctrl, kUnit) == 3, "3 units left after destroying half");
    Expect(g_seen.unitDestroys == 3 && g_seen.unitCleanUps == 3, "destroy and clean-up once each");

    // Destroying a destroyed instance again runs nothing more.
    CallAs(ctrl, "instance_destroy", {RValue(double(first))});
    // Taken after the first explicit destroy, because the `with` above may already have destroyed
    // this unit. Either way it is gone by now, so the next call is a true repeat.
    int destroysNow = g_seen.unitDestroys;
    CallAs(ctrl, "instance_destroy", {RValue(double(first))});
    Expect(g_seen.unitDestroys == destroysNow, "destroying twice runs the destroy event once");

    // An instance that destroys itself in its create event is left alone afterwards.
    int32_t gone = Create(ctrl, 0, 0, kSelfDestroyer);
    // The record can still be looked up by id within the step although the instance is destroyed,
    // which lets its flags be checked.
    CInstance* record = Instance_FindById(gone);
    Expect(record && (record->m_instanceFlags & INSTANCE_DESTROYED), "the self-destroyer is destroyed");
    Expect(record && !(record->m_instanceFlags & INSTANCE_CREATED), "nothing touched it after its create event");
    Expect(Number(CallAs(ctrl, "instance_exists", {Ref(REFTYPE_INSTANCE, gone)})) == 0, "it no longer exists");

    // A layer the room does not have: an instance reference of index -4.
    RValue onLayer = CallAs(ctrl, "instance_create_layer",
                            {RValue(0.0), RValue(0.0), RValue(12345.0), RValue(double(kUnit))});
    // RefId rather than Number, so the answer has to be an instance reference and not just a real
    // -4. It is no instance, so it is not added to the ids.
    Expect(RefId(onLayer) == -4, "a missing layer gives reference -4");
}

void SecondStep(CInstance* ctrl) {
    int32_t changed = RefId(CallAs(ctrl, "instance_find", {RValue(double(kUnit)), RValue(0.0)}));
    CInstance* u = Instance_FindById(changed);
    Expect(u != nullptr, "instance_find gives a unit");
    // Expect does not stop the step, and u is used as self below.
    if (!u) return;
    int destroys = g_seen.unitDestroys, others = g_seen.otherCreates;
    // Both are taken before the changes. Changing an instance moves it between objects without
    // altering the total, so `all` must still hold after everything is reactivated.
    double units = Count(ctrl, kUnit), all = Count(ctrl, -3);
    // Two units are changed below, one with events and one without, so fewer would make the later
    // counts meaningless.
    Expect(units >= 2, "at least two units are left from the first step");
    CallAs(u, "instance_change", {RValue(double(kOther)), RValue(true)});
    Expect(g_seen.unitDestroys == destroys + 1 && g_seen.otherCreates == others + 1,
           "instance_change with events: the old destroy, the new create");
    Expect(Count(ctrl, kUnit) == units - 1 && Count(ctrl, kOther) == 1,
           "the change counts under the new object at once");
    Expect(RefId(CallAs(ctrl, "instance_find", {RValue(double(kOther)), RValue(0.0)})) == changed,
           "instance_find finds it under its new object");
    Expect(RefId(CallAs(ctrl, "instance_find", {RValue(double(kUnit)), RValue(0.0)})) != changed,
           "and no longer under its old one");

    CInstance* v = Instance_FindById(RefId(CallAs(ctrl, "instance_find", {RValue(double(kUnit)), RValue(0.0)})));
    // A missing unit does not pass unnoticed: the count of two kOther instances below would then
    // fail.
    if (v) CallAs(v, "instance_change", {RValue(double(kOther)), RValue(false)});
    Expect(g_seen.otherCreates == others + 1, "instance_change without events runs none");
    Expect(Count(ctrl, kOther) == 2 && Count(ctrl, kUnit) == units - 2, "counts after the silent change");

    // Deactivate then reactivate in the same step.
    CallAs(ctrl, "instance_deactivate_object", {RValue(double(kOther))});
    Expect(Count(ctrl, kOther) == 0, "deactivated instances are not counted");
    Expect(Number(CallAs(ctrl, "instance_exists", {RValue(double(kOther))})) == 0, "nor do they exist");
    CallAs(ctrl, "instance_activate_object", {RValue(double(kOther))});
    Expect(Count(ctrl, kOther) == 2, "reactivated in the same step, they count again");

    CallAs(ctrl, "instance_deactivate_all", {RValue(true)});
    Expect(Count(ctrl, -3) == 1 && Count(ctrl, -1) == 1, "deactivate_all(true) leaves the caller alone active");
    CallAs(ctrl, "instance_activate_all");
    // This brings back the walkers too, before their own step events in this frame; the test later
    // checks that they were still visited in the same order.
    Expect(Count(ctrl, -3) == all, "activate_all brings them back");

    // The units left stay deactivated into the next step.
    g_seen.unitsLeft = Count(ctrl, kUnit);
    CallAs(ctrl, "instance_deactivate_object", {RValue(double(kUnit))});
}

void ThirdStep(CInstance* ctrl) {
    Expect(Count(ctrl, kUnit) == 0, "the unit deactivated last step is still out");
    CallAs(ctrl, "instance_activate_object", {RValue(double(kUnit))});
    Expect(Count(ctrl, kUnit) == g_seen.unitsLeft, "units reactivated from the inactive list count in the same step");

    // Ties: two children at the same distance; the earlier made wins both ways.
    int32_t east = Create(ctrl, 100, 0, kChild);
    int32_t west = Create(ctrl, -100, 0, kChild);
    auto at = [ctrl](const char* name, double target) {
        return CallAs(ctrl, name, {RValue(0.0), RValue(0.0), RValue(target)});
    };
    Expect(RefId(at("instance_nearest", kChild)) == east, "nearest tie keeps the earlier");
    Expect(RefId(at("instance_furthest", kChild)) == east, "furthest tie keeps the earlier");
    Expect(Number(at("instance_nearest", double(west))) == -4, "an instance id as nearest target gives -4");
    // The two children add to the count of their parent object: with one unit left, the answer is
    // 3.
    Expect(Count(ctrl, kUnit) == g_seen.unitsLeft + 2, "an object counts its children's instances");

    auto exists = [ctrl](RValue target) { return Number(CallAs(ctrl, "instance_exists", {target})); };
    Expect(exists(RValue(-1.0)) == 1, "self exists");
    Expect(exists(RValue(-4.0)) == 0, "noone does not");
    Expect(exists(Ref(REFTYPE_OBJECT, kChild)) == 1, "an object reference counts through its index");
    Expect(exists(Ref(REFTYPE_INSTANCE, west)) == 1, "an instance reference counts through its id");
    // Same index as the object reference above; only the type half differs, so this shows the type
    // is looked at and not just the number.
    Expect(exists(Ref(REFTYPE_SPRITE, kChild)) == 0, "a sprite reference is no instance");
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    Expect(exists(undefined) == 0, "undefined is no instance");
    Expect(RefId(CallAs(ctrl, "instance_find", {RValue(-3.0), RValue(0.0)})) == ctrl->m_id,
           "all: the room's first active instance is the controller");
    int others = With(ctrl, ctrl, kChild, [](CInstance* s, CInstance* o) {
        Expect(Number(CallAs(s, o, "instance_number", {RValue(-2.0)})) == 1, "other inside a with is the caller");
        Expect(RefId(CallAs(s, o, "instance_find", {RValue(-2.0), RValue(0.0)})) == o->m_id, "and is found as -2");
    });
    Expect(others == 2, "the with over the children visits both");
    CallAs(ctrl, "instance_destroy", {RValue(-4.0)});
    Expect(Count(ctrl, -1) == 1, "destroying noone destroys nothing");
    // A copy: the next id, the source's state, its create event.
    int creates = g_seen.unitCreates;
    CInstance* source = Instance_FindById(east);
    // The instance to copy is the caller itself, so source is passed as self.
    int32_t copied = RefId(CallAs(source, "instance_copy", {RValue(true)}));
    CInstance* copy = Instance_FindById(copied);
    Expect(copy && copy != source && copy->m_x == 100, "instance_copy makes a copy at the source's place");
    Expect(g_seen.unitCreates == creates + 1, "the copy's create event ran");
    // The copy does not go through Create, so its id is added by hand to keep the duplicate check
    // complete.
    if (copied > 0) g_seen.ids.push_back(copied);

    // A creation struct's members are instance variables by the create event.
    int hp = Code_Variable_FindAllocSlot("hp");
    RValue settings;
    VM_NewStruct(&settings);
    RValue seven(7.0);
    // The struct has to be filled before the creation call that takes it as its fifth argument.
    Variable_SetValueDirect(settings.pObj, hp, ARRAY_INDEX_NONE, &seven);
    RValue made = CallAs(ctrl, "instance_create_depth",
                         {RValue(0.0), RValue(0.0), RValue(0.0), RValue(double(kOther)), settings});
    g_seen.ids.push_back(RefId(made));
    RValue read;
    CInstance* withStruct = Instance_FindById(RefId(made));
    Expect(withStruct && Variable_GetValueDirect(withStruct, hp, ARRAY_INDEX_NONE, &read, false, false) &&
               RValue_ToReal(&read) == 7.0,
           "the struct's member is an instance variable");

    Expect(Number(CallAs(ctrl, "instance_find", {RValue(double(kChild)), RValue(-1.0)})) == -4,
           "instance_find with a negative n gives -4");

    // The nth live instance in the walk's order, a destroyed one passed over.
    auto find = [ctrl](double n) { return CallAs(ctrl, "instance_find", {RValue(double(kChild)), RValue(n)}); };
    // Three children exist: east at 0, west at 1 and the copy at 2, so n = 3 runs past the end.
    // Once west is destroyed, the copy moves up to 1.
    Expect(RefId(find(0)) == east && RefId(find(1)) == west && RefId(find(2)) == copied && Number(find(3)) == -4,
           "instance_find gives the children in the order they were made, then noone");
    CallAs(ctrl, "instance_destroy", {Ref(REFTYPE_INSTANCE, west)});
    Expect(RefId(find(0)) == east && RefId(find(1)) == copied && Number(find(2)) == -4,
           "a destroyed child is passed over");
}

void CtrlStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // Counted before the dispatch, so frames are numbered from 1. The walkers step after the
    // controller and use this number to pick their list.
    ++g_seen.steps;
    if (g_seen.steps == 1) FirstStep(self);
    if (g_seen.steps == 2) SecondStep(self);
    if (g_seen.steps == 3) {
        ThirdStep(self);
        // Set only after the third step's checks have run; this request is what ends the game.
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}
void UnitPreCreate(CInstance*, CInstance*, CCode*, RValue*) { ++g_seen.unitPreCreates; }
void UnitCreate(CInstance*, CInstance* other, CCode*, RValue*) {
    ++g_seen.unitCreates;
    // Each unit creation overwrites this, so it describes the latest one only.
    g_seen.lastCreateOther = other ? other->m_id : -1;
}
void UnitDestroy(CInstance*, CInstance*, CCode*, RValue*) { ++g_seen.unitDestroys; }
void UnitCleanUp(CInstance*, CInstance*, CCode*, RValue*) { ++g_seen.unitCleanUps; }
void OtherCreate(CInstance*, CInstance*, CCode*, RValue*) { ++g_seen.otherCreates; }
// Runs inside the instance_create_depth call that is making the instance, so that call resumes
// with an already destroyed instance.
void SelfDestroyerCreate(CInstance* self, CInstance*, CCode*, RValue*) { CallAs(self, "instance_destroy"); }
// The first walker stepped in the first frame makes a walker and destroys
// the last one, both while the step pass walks the walkers.
void WalkerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // Four lists exist, 0 to 3, and the index is capped at 3 so an extra frame could not write
    // past them. The reference stays valid during the calls below, since the outer vector is never
    // resized.
    std::vector<int32_t>& frame = g_seen.walked[size_t(g_seen.steps < 4 ? g_seen.steps : 3)];
    frame.push_back(self->m_id);
    // Only the first walker of frame 1 goes on; its own push has just made the size 1.
    if (g_seen.steps != 1 || frame.size() != 1) return;
    g_seen.walkerMade = Create(self, 0, 0, kWalker);
    // 100004 is the last walker placed in the room. Its turn in this pass has not come yet, so it
    // must never appear in any list.
    CallAs(self, "instance_destroy", {RValue(100004.0)});
}

// The third number of an event entry in game.objects is a row here: {kDestroy, 0, 3} runs
// UnitDestroy. New rows belong before the null row that ends the table, or the later numbers
// shift.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_ctrl_Step_0", Code_EventAsEntry(CtrlStep), nullptr},
    {"kxl_Object_obj_unit_PreCreate_0", Code_EventAsEntry(UnitPreCreate), nullptr},
    {"kxl_Object_obj_unit_Create_0", Code_EventAsEntry(UnitCreate), nullptr},
    {"kxl_Object_obj_unit_Destroy_0", Code_EventAsEntry(UnitDestroy), nullptr},
    {"kxl_Object_obj_unit_CleanUp_0", Code_EventAsEntry(UnitCleanUp), nullptr},
    {"kxl_Object_obj_other_Create_0", Code_EventAsEntry(OtherCreate), nullptr},
    {"kxl_Object_obj_gone_Create_0", Code_EventAsEntry(SelfDestroyerCreate), nullptr},
    {"kxl_Object_obj_walker_Step_0", Code_EventAsEntry(WalkerStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// The 8 matches the rows of kEntries before its null row and has to change along with them.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 8, kNoRecords, kNoRecords, kEntries, nullptr};

class InstanceBuiltinsRunTest : public ProgramRunTest {
protected:
    InstanceBuiltinsRunTest() : ProgramRunTest("instance_builtins_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        // Start from zero each time, since g_seen outlives a single run of the test.
        g_seen = Seen{};
    }
};

TEST_F(InstanceBuiltinsRunTest, CreateDestroyChangeFindAndActivateInsideRunningFrames) {
    GameSpec game;
    game.name = "instances";
    game.room = "rm_instances";
    // The ids are fixed because WalkerStep and the checks on the visiting order name them. The
    // controller comes first, so it steps before the walkers.
    game.instances = {InstanceOf(kCtrl, 100001), InstanceOf(kWalker, 100002), InstanceOf(kWalker, 100003),
                      InstanceOf(kWalker, 100004)};
    // Listed in the order of the Object enum. obj_child has no events and names kUnit as its
    // parent.
    game.objects = {
        {"obj_ctrl", {{kStep, 0, 0}}},
        {"obj_unit", {{kPreCreate, 0, 1}, {kCreate, 0, 2}, {kDestroy, 0, 3}, {kCleanUp, 0, 4}}},
        {"obj_other", {{kCreate, 0, 5}}},
        {"obj_gone", {{kCreate, 0, 6}}},
        {"obj_child", {}, kUnit},
        {"obj_walker", {{kStep, 0, 7}}},
    };
    // Without a completed run the records below mean nothing, so a failure here stops the test.
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    // An empty failure list alone proves little, as a step that never ran reports nothing; this
    // shows that all three did.
    EXPECT_EQ(g_seen.steps, 3);
    EXPECT_TRUE(g_seen.failures.empty()) << [] {
        std::string all;
        for (const std::string& failure : g_seen.failures) all += failure + "\n";
        return all;
    }();
    std::set<int32_t> unique(g_seen.ids.begin(), g_seen.ids.end());
    EXPECT_EQ(unique.size(), g_seen.ids.size()) << "no id was handed out twice";
    // Seven from the first step (three units, three made inside the `with`, the self-destroyer),
    // one walker, and four from the third step: two children, the copy and the instance made with
    // a struct.
    EXPECT_EQ(g_seen.ids.size(), 12u);
    // The step pass in which a walker was made and another destroyed visits
    // the two left once each and not the new one; the next pass visits it.
    EXPECT_EQ(g_seen.walked[1], (std::vector<int32_t>{100002, 100003}));
    EXPECT_EQ(g_seen.walked[2], (std::vector<int32_t>{100002, 100003, g_seen.walkerMade}));
}

}  // namespace
