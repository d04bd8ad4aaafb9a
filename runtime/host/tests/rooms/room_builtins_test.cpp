/*
 * Calls the room builtins by name, with no game running, and checks both what they answer and what
 * they change in the room table. SetUp registers the builtins and then adds two rooms, so each
 * test starts with indices 0 and 1 taken. Number, TextOf and Numbers pass a null self to Call and
 * turn its result into plain C++ values, while Room_GetByIndex shows the stored fields. Reports
 * gather in g_capturedErrors, which tells a quiet answer from a reported one.
 */
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/host/room_table.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room.h"
#include "runtime/world/room_lifecycle.h"

namespace {

// Two rooms made at run time, as the room table holds them.
class RoomBuiltinsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The function table is freed before it is filled and again in TearDown, so one test's
        // registrations do not carry over to the next.
        Code_Function_Free();
        InitKXLFunctions(Runtime_BuiltinOrder());
        Room_Init();
        Room_Add();
        Room_Add();
    }
    void TearDown() override {
        Room_Free();
        Code_Function_Free();
        HostTest::TearDown();
    }
    static double Number(const char* name, std::vector<RValue> args = {}) {
        RValue result = Call(nullptr, name, std::move(args));
        return RValue_ToReal(&result);
    }
    static std::string TextOf(const char* name, std::vector<RValue> args) {
        RValue result = Call(nullptr, name, std::move(args));
        return result.CStrOrEmpty();
    }
    static std::vector<double> Numbers(const char* name, std::vector<RValue> args) {
        RValue result = Call(nullptr, name, std::move(args));
        std::vector<double> numbers;
        // An answer that is no array gives an empty vector, which fails the comparison with five
        // numbers instead of reading pArray from a value that holds none.
        if ((result.kind & KIND_MASK) != VALUE_ARRAY) return numbers;
        for (int i = 0; i < Array_Length(result.pArray); ++i) numbers.push_back(RValue_ToReal(Array_ElementAt(result.pArray, i)));
        return numbers;
    }
};

TEST_F(RoomBuiltinsTest, AddedRoomsAreNamedByTheirIndexAndDuplicatesCopyTheirSource) {
    EXPECT_EQ(Number("room_add"), 2);
    EXPECT_EQ(Number("room_add"), 3);
    EXPECT_EQ(TextOf("room_get_name", {RValue(3.0)}), "__newroom3");
    EXPECT_EQ(TextOf("room_get_name", {RValue(99.0)}), "<undefined>");
    EXPECT_EQ(Number("room_exists", {RValue(3.0)}), 1);
    EXPECT_EQ(Number("room_exists", {RValue(99.0)}), 0);
    EXPECT_TRUE(g_capturedErrors.empty()) << "room_exists and room_get_name read quietly";

    // The fraction shows that a width is cut, not rounded: 333.7 is stored as 333, where rounding
    // would give 334. The duplicate takes over that width but is named by its own index, 4.
    Call(nullptr, "room_set_width", {RValue(1.0), RValue(333.7)});
    EXPECT_EQ(Number("room_duplicate", {RValue(1.0)}), 4);
    EXPECT_EQ(Room_GetByIndex(4)->m_width, 333);
    EXPECT_EQ(TextOf("room_get_name", {RValue(4.0)}), "__newroom4");

    // The destination comes first: room 0 receives the width of room 1.
    Call(nullptr, "room_assign", {RValue(0.0), RValue(1.0)});
    EXPECT_EQ(Room_GetByIndex(0)->m_width, 333);
    EXPECT_TRUE(g_capturedErrors.empty());
}

TEST_F(RoomBuiltinsTest, SettersChangeTheDefinitionAndMissingViewsAnswerTheirDefaults) {
    Call(nullptr, "room_set_height", {RValue(0.0), RValue(240.0)});
    Call(nullptr, "room_set_caption", {RValue(0.0), ::Text("Livello")});
    Call(nullptr, "room_set_persistent", {RValue(0.0), RValue(true)});
    Call(nullptr, "room_set_background_color", {RValue(0.0), RValue(255.0), RValue(false)});
    Call(nullptr, "room_set_view_enabled", {RValue(0.0), RValue(true)});
    // View 7 is the last valid one. After room and view come the visible flag, the position and
    // the size, and room_get_viewport answers those five in the same order, with the flag as 1.
    Call(nullptr, "room_set_viewport", {RValue(0.0), RValue(7.0), RValue(true), RValue(1.0), RValue(2.0), RValue(30.0), RValue(40.0)});
    Call(nullptr, "room_set_camera", {RValue(0.0), RValue(7.0), RValue(12.0)});
    const CRoom* room = Room_GetByIndex(0);
    EXPECT_EQ(room->m_height, 240);
    EXPECT_EQ(room->m_caption, "Livello");
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_backgroundColour, 255u);
    EXPECT_FALSE(room->m_showColour);
    EXPECT_TRUE(room->m_enableViews);
    EXPECT_EQ(Numbers("room_get_viewport", {RValue(0.0), RValue(7.0)}), (std::vector<double>{1, 1, 2, 30, 40}));
    EXPECT_EQ(Number("room_get_camera", {RValue(0.0), RValue(7.0)}), 12);

    // The other spelling changes the same fields.
    Call(nullptr, "room_set_background_colour", {RValue(0.0), RValue(65280.0), RValue(true)});
    // 65280 and true both differ from the 255 and false set earlier, so a second spelling that did
    // nothing would fail here.
    EXPECT_EQ(room->m_backgroundColour, 65280u);
    EXPECT_TRUE(room->m_showColour);

    // View numbers outside 0..7 name no view.
    EXPECT_EQ(Numbers("room_get_viewport", {RValue(0.0), RValue(8.0)}), (std::vector<double>(5, 0.0)));
    EXPECT_EQ(Number("room_get_camera", {RValue(0.0), RValue(-1.0)}), -1);
    Call(nullptr, "room_set_camera", {RValue(0.0), RValue(8.0), RValue(3.0)});
    EXPECT_TRUE(g_capturedErrors.empty());
}

TEST_F(RoomBuiltinsTest, InstancesAddedToARoomGetTheirIdsAtOnce) {
    int32_t before = g_NextInstanceId;
    RValue added = Call(nullptr, "room_instance_add", {RValue(1.0), RValue(5.0), RValue(6.0), RValue(0.0)});
    EXPECT_EQ(added.kind, uint32_t(VALUE_REF));
    // The reference type fills the high 32 bits and the id the low 32. With the counter at 100000
    // the instance gets 100001, and the counter then rests on that last id handed out.
    EXPECT_EQ(added.v64, int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | uint32_t(before + 1)));
    EXPECT_EQ(g_NextInstanceId, before + 1) << "no later instance can take the id";
    Call(nullptr, "room_instance_clear", {RValue(1.0)});

    // A room outside the table: the reference error, then an instance
    // reference to -1 when the report returns.
    RValue missing = Call(nullptr, "room_instance_add", {RValue(50.0), RValue(0.0), RValue(0.0), RValue(0.0)});
    EXPECT_EQ(g_capturedErrors, (std::vector<std::string>{"room_instance_add argument 1 invalid reference to (room)"}));
    EXPECT_EQ(missing.v64, int64_t((uint64_t(REFTYPE_INSTANCE) << 32) | 0xffffffffu));

    g_capturedErrors.clear();
    Call(nullptr, "room_assign", {RValue(0.0), RValue(50.0)});
    EXPECT_TRUE(ErrorContains("Error assigning a room."));
}

}  // namespace
