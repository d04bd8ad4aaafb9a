// The path builtins as scripts call them: missing paths, the errors they
// raise, and the edits they forward to the path.
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/world/path_table.h"

namespace {

// Each test drives the builtins by name through Call, with no calling instance, and reads the
// numbers back. The path table is emptied around every test because the tests rely on numbering
// from zero: the first path_add takes 0, so its duplicate is expected at 1.
class PathBuiltinsTest : public HostTest {
protected:
    // The function table is emptied before the builtins are registered into it, so no entries from
    // an earlier test remain.
    void SetUp() override {
        HostTest::SetUp();
        Code_Function_Free();
        InitKXLFunctions(Runtime_BuiltinOrder());
        Path_FreeAll();
    }
    void TearDown() override {
        Path_FreeAll();
        Code_Function_Free();
        HostTest::TearDown();
    }
    static double Number(const char* name, std::vector<RValue> args = {}) {
        RValue result = Call(nullptr, name, std::move(args));
        return RValue_ToReal(&result);
    }
};

TEST_F(PathBuiltinsTest, BuildEditAndReadAPath) {
    RValue path = Call(nullptr, "path_add");
    EXPECT_EQ(path.kind & KIND_MASK, uint32_t(VALUE_NUMBER)) << "a plain number, not a reference";
    // With the path open, the length is just the way from x 0 to x 30; a closed one would also
    // count the way back.
    Call(nullptr, "path_set_closed", {path, RValue(0.0)});
    Call(nullptr, "path_add_point", {path, RValue(0.0), RValue(0.0), RValue(100.0)});
    Call(nullptr, "path_add_point", {path, RValue(30.0), RValue(0.0), RValue(50.0)});
    // Inserting at index 1 puts the new point between the two others, so x runs 0, 15, 30 and the
    // old second point moves to index 2.
    Call(nullptr, "path_insert_point", {path, RValue(1.0), RValue(15.0), RValue(0.0), RValue(100.0)});
    EXPECT_EQ(Number("path_get_number", {path}), 3);
    EXPECT_EQ(Number("path_get_length", {path}), 30);
    EXPECT_EQ(Number("path_get_x", {path, RValue(0.5)}), 15);
    EXPECT_EQ(Number("path_get_speed", {path, RValue(1.0)}), 50);
    EXPECT_EQ(Number("path_get_point_x", {path, RValue(2.0)}), 30);
    EXPECT_EQ(Number("path_get_point_speed", {path, RValue(7.0)}), 1) << "the default point";
    // Source and target are the same path, so the copy must stop at the three points present at
    // the start: 3 becomes 6.
    Call(nullptr, "path_append", {path, path});
    EXPECT_EQ(Number("path_get_number", {path}), 6);
    Call(nullptr, "path_set_precision", {path, RValue(20.0)});
    // The 20 asked for is limited to 8.
    EXPECT_EQ(Number("path_get_precision", {path}), 8);
    Call(nullptr, "path_set_kind", {path, RValue(1.0)});
    EXPECT_EQ(Number("path_get_kind", {path}), 1);
    Call(nullptr, "path_shift", {path, RValue(5.0), RValue(1.0)});
    EXPECT_EQ(Number("path_get_point_y", {path, RValue(0.0)}), 1);
    EXPECT_EQ(Number("path_duplicate", {path}), 1);
    EXPECT_EQ(Call(nullptr, "path_get_name", {RValue(1.0)}).CStrOrEmpty(), std::string("__newpath1"));
    EXPECT_TRUE(g_capturedErrors.empty());
}

TEST_F(PathBuiltinsTest, MissingPathsAnswerQuietlyOrRaiseTheirOwnErrors) {
    RValue path = Call(nullptr, "path_add");
    EXPECT_EQ(Number("path_delete", {path}), 1);
    struct Row {
        const char* name;
        double missing;
    } getters[] = {
        {"path_get_length", -1}, {"path_get_kind", -1},    {"path_get_closed", 0},
        {"path_get_precision", -1}, {"path_get_number", -1}, {"path_exists", 0},
    };
    // The deleted path's number still lies within the table, so these getters answer quietly,
    // unlike 99999 at the end.
    for (const Row& row : getters) EXPECT_EQ(Number(row.name, {path}), row.missing) << row.name;
    EXPECT_EQ(Number("path_get_x", {path, RValue(0.5)}), -1);
    EXPECT_EQ(Call(nullptr, "path_get_name", {path}).CStrOrEmpty(), std::string("<undefined>"));
    Call(nullptr, "path_add_point", {path, RValue(1.0), RValue(1.0), RValue(100.0)});
    EXPECT_TRUE(g_capturedErrors.empty()) << "a deleted path reads as missing, without an error";

    // Path is already deleted here, so the path_assign row also shows that equal indices are
    // reported before a missing path is.
    struct Raise {
        const char* name;
        std::vector<RValue> args;
        const char* error;
    } raises[] = {
        {"path_delete", {path}, "Trying to delete non-existing path."},
        {"path_duplicate", {path}, "Trying to duplicate non-existing path."},
        {"path_assign", {path, path}, "ERROR: Can not assign a path to itself!"},
        {"path_append", {path, RValue(0.0)}, "Appending to non-existing path."},
    };
    for (const Raise& r : raises) {
        // Cleared for each row, so that front() is this call's own first error.
        g_capturedErrors.clear();
        Call(nullptr, r.name, r.args);
        ASSERT_FALSE(g_capturedErrors.empty()) << r.name;
        EXPECT_EQ(g_capturedErrors.front(), r.error) << r.name;
    }

    // This relies on path_add not reusing the deleted number; otherwise path would exist again and
    // the append would raise nothing.
    RValue other = Call(nullptr, "path_add");
    g_capturedErrors.clear();
    Call(nullptr, "path_append", {other, path});
    ASSERT_EQ(g_capturedErrors.size(), 1u);
    EXPECT_EQ(g_capturedErrors[0], "Appending a non-existing path.");

    g_capturedErrors.clear();
    EXPECT_EQ(Number("path_get_length", {RValue(99999.0)}), -1);
    ASSERT_EQ(g_capturedErrors.size(), 1u);
    EXPECT_NE(g_capturedErrors[0].find("invalid reference"), std::string::npos) << g_capturedErrors[0];
}

}  // namespace
