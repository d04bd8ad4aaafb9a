/*
 * Drives the vertex-format builtins by their script names and checks the error text they give and
 * the format records they leave, then draws a quad with a format built through the C++ calls.
 * Whether a format is under construction is state that outlives a single call, so the fixture ends
 * an unfinished one before and after each test. Format runs a whole begin, add, end sequence and
 * returns the id, which VertexFormat_Find turns into a record. The drawing test has its own
 * fixture because it reads pixels back from the screen.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/gfx/tests/builtin_calls.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/script/builtin_registry.h"

namespace {

class VertexFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        Code_Function_Free();
        InitVertexFormatFunctions();
        RaiseErrorsAsExceptions();
        while (VertexFormat_Building()) VertexFormat_End();
    }
    void TearDown() override {
        // The handler must not outlive the fixture that installed it.
        Error_SetRaiseHandler(nullptr);
        while (VertexFormat_Building()) VertexFormat_End();
        Code_Function_Free();
    }

    // Returns the error text; an empty string means the builtin succeeded. The builtin's own
    // result arrives through out.
    static std::string Call(const char* name, std::vector<RValue> args = {}, RValue* out = nullptr) {
        return CallBuiltin(name, std::move(args), out);
    }

    // Uses EXPECT rather than ASSERT, because ASSERT returns without a value and cannot compile in
    // a function that returns an id. A failed step is recorded and the sequence still runs to its
    // end.
    int32_t Format(std::initializer_list<const char*> adds) {
        RValue id;
        EXPECT_EQ(Call("vertex_format_begin"), "");
        for (const char* add : adds) EXPECT_EQ(Call(add), "");
        EXPECT_EQ(Call("vertex_format_end", {}, &id), "");
        return int32_t(id.val);
    }
};

TEST_F(VertexFormatTest, ElementsOffsetsMasksAndSemanticIndices) {
    RValue begun;
    ASSERT_EQ(Call("vertex_format_begin", {}, &begun), "");
    // Begin hands out no id; the id is known only once the format ends.
    EXPECT_EQ(begun.val, -1.0);
    for (const char* add :
         {"vertex_format_add_position_3d", "vertex_format_add_color", "vertex_format_add_texcoord"})
        EXPECT_EQ(Call(add), "");
    EXPECT_EQ(Call("vertex_format_add_custom", {RValue(1), RValue(5)}), "");  // BLENDWEIGHT becomes TEXCOORD
    RValue id;
    ASSERT_EQ(Call("vertex_format_end", {}, &id), "");
    VertexFormat* f = VertexFormat_Find(int32_t(id.val));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->id & 0x1000000, 0x1000000);
    ASSERT_EQ(f->elementCount, 4);
    // The sizes are 12, 4, 8 and 4 bytes, so the offsets run 0, 12, 16, 24 and the stride is 28.
    // The custom element shares usage 4 with the texcoord before it and so takes semantic index 1.
    const int32_t offsets[] = {0, 12, 16, 24}, usages[] = {1, 2, 4, 4}, indices[] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f->elements[i].offset, offsets[i]);
        EXPECT_EQ(f->elements[i].usage, usages[i]);
        EXPECT_EQ(f->elements[i].bit, 1u << i);
        EXPECT_EQ(f->inputElements[i].semanticIndex, indices[i]);
    }
    EXPECT_EQ(f->stride, 28u);
    EXPECT_EQ(f->elementBits, 15u);
    // One bit per distinct usage: 1, 2 and 4 give 2 + 4 + 16 = 0x16, and the repeated 4 adds
    // nothing.
    EXPECT_EQ(f->usageMask, 0x16u);
    EXPECT_STREQ(VertexFormat_SemanticName(f->elements[2].usage), "TEXCOORD");

    // A format without elements is legal and still uses up the next id.
    int32_t empty = Format({});
    EXPECT_EQ(empty, int32_t(id.val) + 1);
    EXPECT_EQ(VertexFormat_Find(empty)->stride, 0u);
    EXPECT_EQ(VertexFormat_Find(empty)->elementCount, 0);
}

TEST_F(VertexFormatTest, ErrorsChangeNothing) {
    struct Case {
        // Whether a format is open before the call; the failed call must leave that unchanged.
        bool building;
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    const Case cases[] = {
        {false, "vertex_format_begin", {RValue(1)}, "vertex_format_begin(): Illegal argument count"},
        {true,
         "vertex_format_begin",
         {},
         "vertex_format_begin(): Can't start a new format, still creating another one."},
        {false,
         "vertex_format_add_position",
         {},
         "vertex_format_add_position(): haven't started a new format."},
        {false,
         "vertex_format_add_position_3d",
         {},
         "vertex_format_add_position_3d(): haven't started a new format."},
        {false, "vertex_format_add_color", {}, "vertex_format_add_colour(): haven't started a new format."},
        {false, "vertex_format_add_normal", {}, "vertex_format_add_normal(): haven't started a new format."},
        {false,
         "vertex_format_add_texcoord",
         {},
         "vertex_format_add_textcoord(): haven't started a new format."},
        {true,
         "vertex_format_add_custom",
         {RValue(7), RValue(1)},
         "vertex_format_add_custom(): illegal types"},
        {true,
         "vertex_format_add_custom",
         {RValue(1), RValue(15)},
         "vertex_format_add_custom(): illegal usage"},
        {false,
         "vertex_format_end",
         {},
         "vertex_format_end(): Can't end format, you haven't started one yet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.building) {
            ASSERT_TRUE(VertexFormat_Begin());
        }
        EXPECT_EQ(Call(c.name, c.args), c.message);
        EXPECT_EQ(VertexFormat_Building(), c.building);
        if (c.building) {
            // Ending the format shows that the rejected call added no element, and closes it so
            // that the next row can start clean.
            EXPECT_EQ(VertexFormat_Find(VertexFormat_End())->elementCount, 0);
        }
    }

    ASSERT_EQ(Call("vertex_format_begin"), "");
    // Each element owns one bit of a 32-bit mask, so 32 elements fill it and a 33rd must be
    // refused by the plain and the custom add alike.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(Call("vertex_format_add_normal"), "");
    EXPECT_EQ(Call("vertex_format_add_normal"), "vertex_format_add_normal(): Too many elements");
    EXPECT_EQ(Call("vertex_format_add_custom", {RValue(1), RValue(1)}),
              "vertex_format_add_custom(): Too many elements");
    VertexFormat* full = VertexFormat_Find(VertexFormat_End());
    EXPECT_EQ(full->elementCount, 32);
    EXPECT_EQ(full->elementBits, 0xFFFFFFFFu);
}

TEST_F(VertexFormatTest, DeletedIdsAreGoneAndNeverReused) {
    int32_t a = Format({"vertex_format_add_position"});
    ASSERT_NE(VertexFormat_Find(a), nullptr);  // now cached
    EXPECT_EQ(Call("vertex_format_delete", {RValue(double(a))}), "");
    EXPECT_EQ(VertexFormat_Find(a), nullptr);
    EXPECT_EQ(Call("vertex_format_delete", {RValue(double(0x1FFFFFF))}), "");  // never issued
    int32_t b = Format({"vertex_format_add_position"});
    // Deleting a does not step the id counter back.
    EXPECT_EQ(b, a + 1);
}

using VertexFormatDrawTest = GfxTest;

// A script-built format feeds the batch with the built-in shaders' inputs.
TEST_F(VertexFormatDrawTest, FormatsDrawThroughTheBatch) {
    VertexFormat_Install();
    ASSERT_TRUE(VertexFormat_Begin());
    VertexFormat_Add(VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
    VertexFormat_Add(VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
    int32_t id = VertexFormat_End();
    // Must match the format byte for byte: two floats, then the colour at offset 8.
    struct V {
        float x, y;
        uint32_t colour;
    };
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    auto* v = static_cast<V*>(Graphics::AllocVerts(PRIM_TRIANGLESTRIP, nullptr, id, 4));
    v[0] = V{0, 0, kGreen};
    v[1] = V{20, 0, kGreen};
    v[2] = V{0, 20, kGreen};
    v[3] = V{20, 20, kGreen};
    Graphics::Flush();
    // The strip covers 0 to 20 on both axes, so (10, 10) lies inside it and (30, 30) keeps the
    // clear colour.
    EXPECT_TRUE(Near(ScreenPixel(10, 10), kGreen));
    EXPECT_TRUE(Near(ScreenPixel(30, 30), kBlack));
    // Deleted only after the flush, since the batched vertices name their format by id.
    VertexFormat_Delete(uint32_t(id));
    Graphics_SetVertexFormatLookup(nullptr);
}

}  // namespace
