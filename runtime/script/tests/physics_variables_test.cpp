// The phy_ variables of a program without a physics world: no instance has a
// body, so every read is undefined, a body's property cannot be set, and a
// world's (position, velocity, speed) only while there is no room.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/instance.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "script_world_fixture.h"

namespace {

class PhysicsVariables : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        world.Object(4, "oCrate");
        crate = world.Instance(100001, 4);
    }
    void TearDown() override { Variable_BuiltIn_Clear(); }

    RValue Read(const char* name) {
        RValue result;
        EXPECT_TRUE(Variable_BuiltIn_Get(crate, Variable_BuiltIn_Find(name), INT_MIN, &result)) << name;
        return result;
    }
    bool Write(const char* name, double value) {
        RValue v(value);
        return Variable_BuiltIn_Set(crate, Variable_BuiltIn_Find(name), INT_MIN, &v);
    }

    FakeWorld world;
    CInstance* crate = nullptr;
    RaiseCaptureScope raise;
};

TEST_F(PhysicsVariables, WithoutAPhysicsWorldReadsAreUndefinedAndWritesAreRefused) {
    for (const char* name : {"phy_mass", "phy_rotation", "phy_position_x", "phy_speed", "phy_collision_x"})
        EXPECT_EQ(Read(name).kind, (uint32_t)VALUE_UNDEFINED) << name;
    const std::string notEnabled =
        "Can not set the physics property for object \"oCrate\", as physics have not been enabled for this object.";
    EXPECT_EQ(ReportedBy([&] { Write("phy_bullet", 1); }), notEnabled);
    EXPECT_EQ(ReportedBy([&] { Write("phy_rotation", 1); }), notEnabled);
    const std::string noWorld = "Can not set any physics properties as physics has not been in this room.";
    EXPECT_EQ(ReportedBy([&] { Write("phy_position_x", 1); }), noWorld);
    EXPECT_EQ(ReportedBy([&] { Write("phy_speed_y", 1); }), noWorld);
    world.room = false;
    EXPECT_TRUE(Write("phy_position_x", 1));  // no room: nothing, no error
    // Read-only ones have no setter at all.
    EXPECT_EQ(Variable_BuiltIn_Entry(Variable_BuiltIn_Find("phy_mass"))->setter, nullptr);
}

}  // namespace
