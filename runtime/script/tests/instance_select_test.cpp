/*
 * Checks that two routes from a target code to an instance agree: the selection functions, and a
 * variable read of the kind compiled code makes. Each instance stores its own id in a variable, so
 * the value read tells which instance the read arrived at. The fake world supplies the object
 * table, the instances and this step's lists of changed and activated instances. The fixture sets
 * up variable storage first, then installs the object services and allocates the variable's slot.
 */
#include <climits>

#include <gtest/gtest.h>

#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/object_services.h"
#include "runtime/script/variable_access.h"
#include "script_world_fixture.h"

namespace {

// As an index, INT_MIN addresses the variable itself and not an element of an array.
constexpr int kWhole = INT_MIN;

// Each instance holds its own id in "tag", so a read shows which one it reached.
class InstanceSelect : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the install call below replaces the services; TearDown puts them back.
        m_savedServices = g_QVObjectServices;
        Variable_BuiltIn_Clear();
        g_BuiltinInstanceVarCount = 0;
        Code_Variable_Init(4, 8, 0);
        ScriptObjects_InstallServices();
        tag = Code_Variable_FindAllocSlot("tag");
        world.Object(0, "oPlayer");
        world.Object(1, "oEnemy");
        world.Object(2, "oBoss", 1);
        world.Object(3, "oGhost");
        world.Object(4, "oEmpty");
    }
    void TearDown() override {
        Code_Variable_Free();
        g_QVObjectServices = m_savedServices;
    }

    CInstance* Tagged(CInstance* instance) {
        RValue id((double)instance->m_id);
        Variable_SetValueDirect(instance, tag, kWhole, &id);
        return instance;
    }
    // The instance compiled code's read by target code reached, or null.
    CInstance* ReadBy(int target) {
        RValue result;
        if (!Variable_TryGetValueById(target, tag, kWhole, &result, false, false)) return nullptr;
        // The value read is the id that Tagged stored, so looking it up leads back to the
        // instance. A double holds these ids exactly.
        return Instance_FindById((int)result.val);
    }

    FakeWorld world;
    int tag = -1;
    QVObjectServices m_savedServices;
};

TEST_F(InstanceSelect, EveryTargetPicksTheInstanceCompiledReadsReach) {
    Tagged(world.Instance(100001, 0, INSTANCE_DEACTIVATED));
    CInstance* player = Tagged(world.Instance(100002, 0));
    CInstance* enemy = Tagged(world.Instance(100003, 1));
    CInstance* boss = Tagged(world.Loose(100004, 2));
    // Boss is of object 2, whose parent is object 1, so it also counts as an oEnemy. Target 1 must
    // still give enemy, because the object's own list is searched before this step's changes.
    world.changed.push_back(boss);
    CInstance* ghost = Tagged(world.Loose(100005, 3));
    world.activation.push_back(ghost);
    CInstance* resting = world.Loose(100006, 1, INSTANCE_DEACTIVATED);
    Tagged(resting);
    Tagged(world.Loose(100007, 1, INSTANCE_DESTROYED));

    struct Row {
        const char* what;
        int target;
        CInstance* expected;
        bool readByCode;  // compiled code reads self and other directly, not by code
    } rows[] = {
        {"self", TARGET_SELF, player, false},
        {"other", TARGET_OTHER, enemy, false},
        {"all skips the deactivated first", TARGET_ALL, player, true},
        {"object, own list", 0, player, true},
        {"object, own list before this step's changes", 1, enemy, true},
        {"object changed this step", 2, boss, true},
        {"object activated this step", 3, ghost, true},
        {"object without instances", 4, nullptr, true},
        {"no such object", 77, nullptr, true},
        {"id of a listed instance", 100003, enemy, true},
        {"id of a deactivated instance", 100006, resting, true},
        {"id of a destroyed instance", 100007, nullptr, true},
        {"unknown id", 100099, nullptr, true},
        {"noone", TARGET_NOONE, nullptr, true},
        {"global", TARGET_GLOBAL, nullptr, false},
    };
    for (const Row& row : rows) {
        // Self is player and other is enemy here; the table's self and other rows depend on that.
        EXPECT_EQ(Instance_FirstOfTarget(player, enemy, row.target), row.expected) << row.what;
        if (row.readByCode) {
            EXPECT_EQ(ReadBy(row.target), row.expected) << row.what;
        }
    }

    // Without a room, "all" has nothing to walk, while the search by object still succeeds.
    world.room = false;
    EXPECT_EQ(Instance_FirstOfTarget(player, enemy, TARGET_ALL), nullptr);
    EXPECT_EQ(ReadBy(TARGET_ALL), nullptr);
    EXPECT_EQ(Instance_FirstOfTarget(player, enemy, 1), enemy);
}

// Resolving a target for a write prefers the latest of this step's lists.
TEST_F(InstanceSelect, LatestOfObjectPrefersThisStepsChanges) {
    CInstance* listed = world.Instance(100001, 1);
    EXPECT_EQ(Instance_LatestOfObject(1), listed);
    CInstance* changed = world.Loose(100002, 2);
    world.changed.push_back(changed);
    // An instance of the child object 2 is accepted for object 1, and the changed list wins over
    // the own list.
    EXPECT_EQ(Instance_LatestOfObject(1), changed);
    EXPECT_EQ(Instance_FirstOfObject(1), listed);
    CInstance* activated = world.Loose(100003, 1);
    world.activation.push_back(activated);
    // The activation list in turn wins over the changed list.
    EXPECT_EQ(Instance_LatestOfObject(1), activated);
    EXPECT_EQ(Instance_LatestOfObject(0), nullptr);
}

}  // namespace
