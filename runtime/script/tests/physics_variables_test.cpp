#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/instance.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/physics_variables.h"
#include "runtime/script/room_variables.h"
#include "runtime/world/room.h"
#include "script_world_fixture.h"

namespace {

CRoom* g_room = nullptr;
bool g_world = true;
PhysicsBodyState g_body;
bool g_woken = false;

class PhysicsVariables : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        savedRoom = g_RoomVariableWorld;
        savedPhysics = g_PhysicsVariableWorld;
        g_RoomVariableWorld = {};
        g_PhysicsVariableWorld = {};
        g_room = &room;
        g_world = true;
        g_body = {};
        g_woken = false;
        room.m_speed = 60;
        g_RoomVariableWorld.currentRoom = [] { return g_room; };
        g_PhysicsVariableWorld.bodyState = [](CInstance*, PhysicsBodyState* state) {
            *state = g_body;
            return true;
        };
        g_PhysicsVariableWorld.hasWorld = [] { return g_world; };
        g_PhysicsVariableWorld.worldScale = [] { return 0.1f; };
        g_PhysicsVariableWorld.setPosition = [](CInstance*, float x, float y) {
            g_body.positionX = x;
            g_body.positionY = y;
        };
        g_PhysicsVariableWorld.setAngularVelocity = [](CInstance*, float v) {
            g_body.angularVelocity = v;
            g_woken = true;
        };
        world.Object(4, "oCrate");
        plain = world.Instance(100001, 4);
        body = world.Instance(100002, 4);
        body->m_pPhysicsBody = &g_body;
    }
    void TearDown() override {
        body->m_pPhysicsBody = nullptr;
        g_RoomVariableWorld = savedRoom;
        g_PhysicsVariableWorld = savedPhysics;
        Variable_BuiltIn_Clear();
    }

    RValue Read(CInstance* self, const char* name, int index = INT_MIN) {
        RValue result;
        EXPECT_TRUE(Variable_BuiltIn_Get(self, Variable_BuiltIn_Find(name), index, &result)) << name;
        return result;
    }
    bool Write(CInstance* self, const char* name, double value) {
        RValue v(value);
        return Variable_BuiltIn_Set(self, Variable_BuiltIn_Find(name), INT_MIN, &v);
    }

    CRoom room;
    RoomVariableWorld savedRoom;
    PhysicsVariableWorld savedPhysics;
    FakeWorld world;
    CInstance* plain = nullptr;
    CInstance* body = nullptr;
    RaiseCaptureScope raise;
};

TEST_F(PhysicsVariables, WithoutABodyReadsAreUndefinedAndWritesAreRefused) {
    for (const char* name : {"phy_mass", "phy_rotation", "phy_position_x", "phy_speed"})
        EXPECT_EQ(Read(plain, name).kind, (uint32_t)VALUE_UNDEFINED) << name;
    const std::string notEnabled =
        "Can not set the physics property for object \"oCrate\", as physics have not been enabled for this object.";
    EXPECT_EQ(ReportedBy([&] { Write(plain, "phy_bullet", 1); }), notEnabled);
    EXPECT_EQ(ReportedBy([&] { Write(plain, "phy_position_x", 1); }), notEnabled);

    g_world = false;
    EXPECT_EQ(ReportedBy([&] { Write(body, "phy_speed_x", 1); }),
              "Can not set any physics properties as physics has not been in this room.");
    EXPECT_EQ(Read(body, "phy_position_x").kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Read(body, "phy_mass").kind, (uint32_t)VALUE_NUMBER);  // needs only the body
    g_room = nullptr;
    EXPECT_TRUE(Write(body, "phy_position_x", 1));  // no room: nothing, no error
}

TEST_F(PhysicsVariables, UnitsConvertByScaleAndSteps) {
    g_body.positionX = 3;
    g_body.linearVelocityX = 6;
    g_body.mass = 2;
    g_body.inertia = 1;
    g_body.localCenterX = 3;
    g_body.localCenterY = 4;
    g_body.angle = 3.14159265f;
    EXPECT_NEAR(Read(body, "phy_position_x").val, 30, 1e-4);
    EXPECT_NEAR(Read(body, "phy_linear_velocity_x").val, 60, 1e-4);
    EXPECT_NEAR(Read(body, "phy_speed_x").val, 1, 1e-5);
    EXPECT_NEAR(Read(body, "phy_speed").val, 1, 1e-5);
    EXPECT_NEAR(Read(body, "phy_inertia").val, 51, 1e-4);
    EXPECT_NEAR(Read(body, "phy_rotation").val, 180, 1e-3);
    EXPECT_TRUE(Write(body, "phy_position_x", 30));
    EXPECT_NEAR(g_body.positionX, 3, 1e-5);
    EXPECT_TRUE(Write(body, "phy_angular_velocity", 0));
    EXPECT_TRUE(g_woken);
}

float g_written;
void RecordFloat(CInstance*, float v) {
    g_written = v;
}
void RecordFlag(CInstance*, bool v) {
    g_written = v ? 1.0f : 0.0f;
}

TEST_F(PhysicsVariables, BodySettersConvertTheirValue) {
    PhysicsVariableWorld& w = g_PhysicsVariableWorld;
    w.setRotation = w.setAngularVelocity = w.setAngularDamping = w.setLinearDamping = RecordFloat;
    w.setActive = w.setBullet = w.setFixedRotation = RecordFlag;
    const struct {
        const char* name;
        double value;
        float written;
    } rows[] = {
        {"phy_rotation", 180, 3.14159265f},   {"phy_angular_velocity", -90, -1.5707963f},
        {"phy_angular_damping", 0.5, 0.5f},   {"phy_linear_damping", 0.25, 0.25f},
        {"phy_bullet", 0.6, 1},               {"phy_bullet", 0.5, 0},
        {"phy_fixed_rotation", 1, 1},         {"phy_active", 0.4, 0},
    };
    for (const auto& row : rows) {
        g_written = -7;
        EXPECT_TRUE(Write(body, row.name, row.value)) << row.name;
        EXPECT_NEAR(g_written, row.written, 1e-5) << row.name << " " << row.value;
    }

    // Without its hook a setter does not even read the value.
    w.setRotation = nullptr;
    RValue text;
    RValue_SetString(&text, "abc");
    EXPECT_EQ(ReportedBy([&] { Variable_BuiltIn_Set(body, Variable_BuiltIn_Find("phy_rotation"), INT_MIN, &text); }),
              "");
}

TEST_F(PhysicsVariables, BodyCoordinatesReadInRoomUnits) {
    const struct {
        const char* name;
        float PhysicsBodyState::*field;
    } rows[] = {{"phy_position_y", &PhysicsBodyState::positionY},
                {"phy_com_x", &PhysicsBodyState::worldCenterX},
                {"phy_com_y", &PhysicsBodyState::worldCenterY},
                {"phy_linear_velocity_y", &PhysicsBodyState::linearVelocityY},
                {"phy_position_xprevious", &PhysicsBodyState::previousX},
                {"phy_position_yprevious", &PhysicsBodyState::previousY}};
    for (const auto& row : rows) {
        g_body = {};
        g_body.*row.field = 2.5f;
        g_world = true;
        EXPECT_NEAR(Read(body, row.name).val, 25, 1e-4) << row.name;
        g_world = false;
        EXPECT_EQ(Read(body, row.name).kind, (uint32_t)VALUE_UNDEFINED) << row.name;
    }
}

TEST_F(PhysicsVariables, ContactIndicesMustNotBeNegative) {
    RValue result;
    EXPECT_EQ(ReportedBy([&] { Variable_BuiltIn_Get(body, Variable_BuiltIn_Find("phy_collision_x"), INT_MIN, &result); }),
              "Invalid index passed to phy_collision_x -2147483648");
    EXPECT_EQ(ReportedBy([&] { Variable_BuiltIn_Get(body, Variable_BuiltIn_Find("phy_col_normal_y"), -1, &result); }),
              "Invalid index passed to phy_col_normal_y -1");
    EXPECT_EQ(Read(body, "phy_collision_x", 0).kind, (uint32_t)VALUE_UNSET);  // no such point
    EXPECT_EQ(Read(body, "phy_collision_points").val, 0.0);
}

}  // namespace
