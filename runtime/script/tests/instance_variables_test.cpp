#include <climits>

#include <gtest/gtest.h>

#include "runtime/core/instance.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/variable_access.h"

namespace {

class InstanceVariables : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        instance = new CInstance(4, 5, 100007, 3, false);
    }
    void TearDown() override {
        delete instance;
        Variable_BuiltIn_Clear();
    }

    RValue Read(const char* name, int index = INT_MIN) {
        RValue result;
        EXPECT_TRUE(Variable_GetValueDirect(instance, Variable_BuiltIn_Find(name), index, &result, false, false))
            << name;
        return result;
    }
    void Write(const char* name, double value, int index = INT_MIN) {
        RValue v(value);
        EXPECT_TRUE(Variable_SetValueDirect(instance, Variable_BuiltIn_Find(name), index, &v)) << name;
    }

    CInstance* instance = nullptr;
    RaiseCaptureScope raise;
};

TEST_F(InstanceVariables, AlarmsClampTheirIndexAndTruncate) {
    Write("alarm", 2.9, 3);
    EXPECT_EQ(instance->m_alarm[3], 2);
    Write("alarm", -0.5, 3);
    EXPECT_EQ(instance->m_alarm[3], 0);
    for (int index : {INT_MIN, 12, -1}) {
        Write("alarm", 40 + index % 7, index);
        EXPECT_EQ(instance->m_alarm[0], 40 + index % 7) << index;
        EXPECT_EQ(Read("alarm", index).val, 40 + index % 7) << index;
    }
    EXPECT_EQ(Read("alarm", 3).val, 0.0);
}

TEST_F(InstanceVariables, FlagsFollowTheRoundingRules) {
    struct Row {
        const char* name;
        uint32_t flag;
        double value;
        bool on;
    } rows[] = {
        {"visible", INSTANCE_VISIBLE, 0.5, false},           {"visible", INSTANCE_VISIBLE, -1, true},
        {"visible", INSTANCE_VISIBLE, 1.5, true},            {"persistent", INSTANCE_PERSISTENT, 0.4, false},
        {"persistent", INSTANCE_PERSISTENT, 2, true},        {"timeline_running", INSTANCE_TIMELINE_RUNNING, -1, false},
        {"timeline_running", INSTANCE_TIMELINE_RUNNING, 1, true}, {"timeline_loop", INSTANCE_TIMELINE_LOOP, 0.5, false},
        {"timeline_loop", INSTANCE_TIMELINE_LOOP, 0.6, true}, {"drawn_by_sequence", INSTANCE_DRAWN_BY_SEQUENCE, 0, false},
    };
    for (const Row& row : rows) {
        // Start from the opposite state, so the write must change it.
        if (row.on)
            instance->m_instanceFlags &= ~row.flag;
        else
            instance->m_instanceFlags |= row.flag;
        Write(row.name, row.value);
        EXPECT_EQ((instance->m_instanceFlags & row.flag) != 0, row.on) << row.name << " " << row.value;
        EXPECT_EQ(Read(row.name).val, row.on ? 1.0 : 0.0) << row.name;
    }
}

TEST_F(InstanceVariables, FieldsAndReferences) {
    Write("xstart", 1.25);
    Write("gravity_direction", 90);
    Write("image_speed", 0.1);
    EXPECT_EQ(instance->m_xstart, 1.25f);
    EXPECT_EQ(Read("gravity_direction").val, 90.0);
    EXPECT_EQ(Read("image_speed").val, (double)0.1f);
    EXPECT_EQ(Read("xprevious").val, 4.0);

    RValue id = Read("id");
    EXPECT_EQ(id.kind, (uint32_t)VALUE_REF);
    EXPECT_EQ(id.v64, ((int64_t)REFTYPE_INSTANCE << 32) | 100007);
    RValue object = Read("object_index");
    EXPECT_EQ(object.v64, ((int64_t)REFTYPE_OBJECT << 32) | 3);
    instance->m_className = "Object";
    EXPECT_EQ(Read("id").val, -1.0);

    instance->m_instanceFlags |= INSTANCE_MANAGED;
    EXPECT_EQ(Read("managed").val, 1.0);
    RValue one(1.0);
    EXPECT_EQ(ReportedBy([&] { Variable_SetValueDirect(instance, Variable_BuiltIn_Find("managed"), INT_MIN, &one); }),
              "unable to set built in variable managed\n");
}

}  // namespace
