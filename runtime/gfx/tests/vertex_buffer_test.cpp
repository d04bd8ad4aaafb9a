/*
 * Checks the script builtins that build, freeze, submit and copy vertex buffers, by calling them
 * by name and comparing error texts, stored bytes, batch reservations and screen pixels. Calls go
 * through one helper base: one method hands back the error message, the other expects no error and
 * hands back the number. A plain fixture looks at memory and messages, while a second one adds a
 * graphics target so that submitted buffers can be read back as pixels. The usual order in a test
 * is to declare a format, begin a build, write each element of each vertex, end the build, then
 * submit or freeze. Buffers and the builtin table are global state, so each fixture sets them up
 * and clears them around a test.
 */
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/gfx/tests/builtin_calls.h"
#include "runtime/gfx/tests/gfx_test_support.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Builtins by name over the vertex-format and vertex-buffer tables.
struct Builtins {
    // The table is emptied before the two init calls fill it, so names left by an earlier test
    // cannot answer. Errors must arrive as exceptions for Call to hand their text back.
    void Start() {
        Code_Function_Free();
        InitVertexFormatFunctions();
        InitVertexBufferFunctions();
        RaiseErrorsAsExceptions();
    }
    // Deleting every buffer here is what lets the next test count on slot 0 for its first one, as
    // ErrorsAndSlots does.
    void Stop() {
        Error_SetRaiseHandler(nullptr);
        VertexBuffer_DeleteAll();
        Code_Function_Free();
    }
    // The message of a raised error, or "" when none.
    std::string Call(const char* name, std::vector<RValue> args = {}, double* out = nullptr) {
        RValue result;
        std::string message = CallBuiltin(name, std::move(args), &result);
        // The result is copied out only when no error was raised; after a failed call the caller's
        // number keeps its old value.
        if (out && message.empty()) *out = result.val;
        return message;
    }
    // An error is recorded as a test failure but does not stop the test: the caller then goes on
    // with 0, which is also a valid buffer slot.
    double Value(const char* name, std::vector<RValue> args = {}) {
        double out = 0;
        EXPECT_EQ(Call(name, args, &out), "") << name;
        return out;
    }
    // Elements are declared in list order, and that order fixes their byte offsets: a float3, a
    // colour and a float2 lie at 0, 12 and 16. An empty list is allowed and yields a format with
    // no elements.
    int32_t Format(std::initializer_list<std::pair<int, int>> elements) {
        VertexFormat_Begin();
        for (auto [type, usage] : elements) VertexFormat_Add(type, usage);
        return VertexFormat_End();
    }
};

class VertexBufferTest : public ::testing::Test, protected Builtins {
protected:
    // The log is cleared here so a test can compare the whole of it, not just look for one line in
    // it.
    void SetUp() override {
        Start();
        HostLog_SetSink(GfxLogSink);
        GfxLogLines().clear();
    }
    void TearDown() override {
        HostLog_SetSink(nullptr);
        Stop();
    }
};

TEST_F(VertexBufferTest, CheckedWritersFillWholeVertices) {
    // The stride is 12 + 4 + 8 = 24 bytes, which the offsets and sizes below rest on.
    int32_t format = Format({{VERTEX_TYPE_FLOAT3, 1}, {VERTEX_TYPE_COLOUR, 2}, {VERTEX_TYPE_FLOAT2, 4}});
    RValue vb = Value("vertex_create_buffer_ext", {RValue(10)});
    // The request for 10 is raised to 256.
    EXPECT_EQ(Value("vertex_get_buffer_size", {vb}), 256.0);
    EXPECT_EQ(Call("vertex_begin", {vb, RValue(format)}), "");
    // Alpha is clamped to 0..1, then scaled and truncated: 0.5 gives 127.5 and so 0x7F, 2 gives
    // 0xFF, -1 gives 0.
    const double alphas[] = {0.5, 2, -1};
    for (double alpha : alphas) {
        EXPECT_EQ(Call("vertex_position_3d", {vb, RValue(1), RValue(2), RValue(3)}), "");
        EXPECT_EQ(Call("vertex_colour", {vb, RValue(0x123456), RValue(alpha)}), "");
        EXPECT_EQ(Call("vertex_texcoord", {vb, RValue(0.25), RValue(0.75)}), "");
    }
    EXPECT_EQ(Value("vertex_get_number", {vb}), 3.0);
    VertexBuffer* b = VertexBuffer_Get(int32_t(vb.val));
    // Three whole vertices of 24 bytes.
    EXPECT_EQ(b->usedSize, 72u);
    const uint32_t expectedColours[] = {0x7F123456u, 0xFF123456u, 0x00123456u};
    for (int v = 0; v < 3; ++v) {
        uint32_t colour;
        // The colour follows the 12 bytes of position in its vertex, so vertex 2 has it at 2 * 24
        // + 12 = 60.
        std::memcpy(&colour, b->data + v * 24 + 12, 4);
        EXPECT_EQ(colour, expectedColours[v]);
    }
    // Colour before position: warned once, both stored.
    EXPECT_EQ(Call("vertex_argb", {vb, RValue(double(0xFF00FF00u))}), "");
    EXPECT_EQ(Call("vertex_position_3d", {vb, RValue(4), RValue(5), RValue(6)}), "");
    // The fourth vertex still lacks its texcoord, so a second position has no free element to go
    // to and is refused rather than starting a fifth vertex.
    EXPECT_EQ(Call("vertex_position_3d", {vb, RValue(4), RValue(5), RValue(6)}),
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Call("vertex_float4", {vb, RValue(1), RValue(1), RValue(1), RValue(1)}),
              "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    // The refused end leaves the build open: the next write can still complete the vertex.
    EXPECT_EQ(Call("vertex_end", {vb}), "Must finish writing vertex before end.");
    // The type-named writer fills the float2 declared for the texcoord, the last element missing.
    EXPECT_EQ(Call("vertex_float2", {vb, RValue(0), RValue(0)}), "");
    EXPECT_EQ(GfxLogLines(),
              std::vector<std::string>{"warning - vertex_argb - vertex buffer is being filled out of "
                                       "order, should be filled in same order as format declaration\n"});
    // The three refused calls added nothing: the count is 4 and the size 4 * 24 = 96.
    EXPECT_EQ(Value("vertex_get_number", {vb}), 4.0);
    EXPECT_EQ(b->usedSize, 96u);
    EXPECT_GE(b->capacity, 96u);
    EXPECT_EQ(Call("vertex_end", {vb}), "");
    EXPECT_EQ(b->formatId, format);

    // Two float2 positions in one format take two vertex_position calls per vertex.
    int32_t twice = Format({{VERTEX_TYPE_FLOAT2, 1}, {VERTEX_TYPE_FLOAT2, 1}});
    // Beginning again starts the buffer over, so the count below is 1, not 5.
    EXPECT_EQ(Call("vertex_begin", {vb, RValue(twice)}), "");
    EXPECT_EQ(Call("vertex_position", {vb, RValue(1), RValue(2)}), "");
    EXPECT_EQ(Call("vertex_position", {vb, RValue(3), RValue(4)}), "");
    EXPECT_EQ(Value("vertex_get_number", {vb}), 1.0);
}

TEST_F(VertexBufferTest, ErrorsAndSlots) {
    RValue vb = Value("vertex_create_buffer");
    EXPECT_EQ(vb.val, 0.0);
    EXPECT_EQ(Value("vertex_get_buffer_size", {vb}), 32768.0);
    int32_t noColour = Format({{VERTEX_TYPE_FLOAT2, 1}});
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    // The table runs before vb is ever begun, which the "must use vertex_begin()" and "must finish
    // with vertex_end()" cases need. No case may open a build, or those after it would meet
    // another message.
    const Case cases[] = {
        {"vertex_create_buffer", {RValue(1)}, "vertex_create_buffer: Illegal argument count"},
        {"vertex_delete_buffer", {}, "vertex_delete_buffer: Illegal argument count"},
        {"vertex_delete_buffer", {RValue(5)}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_begin", {RValue(9), RValue(noColour)}, "Illegal vertex buffer specified"},
        {"vertex_begin", {vb, RValue(12345)}, "Illegal vertex format specified"},
        {"vertex_position", {vb, RValue(1)}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position",
         {RValue(-1), RValue(1), RValue(2)},
         "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position",
         {vb, RValue(1), RValue(2)},
         "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_end", {RValue(3)}, "Illegal vertex buffer specified."},
        {"vertex_submit", {vb, RValue(4)}, "vertex_submit: Illegal argument count"},
        {"vertex_submit",
         {RValue(7), RValue(4), RValue(-1)},
         "vertex_submit: Illegal vertex buffer specified."},
        {"vertex_submit",
         {vb, RValue(4), RValue(-1)},
         "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_freeze", {}, "vertex_freeze: Illegal argument count"},
        {"vertex_get_number", {}, "vertex_get_number: Illegal argument count"},
        {"vertex_get_number", {RValue(8)}, "vertex_get_number: specified vertex buffer doesn't exists"},
        {"vertex_get_buffer_size", {RValue(8)}, "Vertex Buffer index is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Call(c.name, c.args), c.message);
    }
    EXPECT_EQ(Call("vertex_begin", {vb, RValue(noColour)}), "");
    EXPECT_EQ(Call("vertex_position", {vb, RValue(1), RValue(2)}), "");
    // This needs the build still open, so it stands between the write and vertex_end.
    EXPECT_EQ(Call("vertex_freeze", {vb}), "vertex_freeze: must end the vertex builder first");
    EXPECT_EQ(Call("vertex_end", {vb}), "");
    // The format has no colour either, yet the primitive type is what gets reported: it is checked
    // first. The next call passes a valid type to reach the format check.
    EXPECT_EQ(Call("vertex_submit", {vb, RValue(7), RValue(-1)}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(Call("vertex_submit", {vb, RValue(4), RValue(-1)}),
              "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
              "position and colour)");
    EXPECT_EQ(Value("vertex_delete_buffer", {vb}), -1.0);
    EXPECT_EQ(Value("vertex_create_buffer"), 0.0);  // the freed slot again
    // Slot 0 is taken again by the line above, so the next free one is 1.
    EXPECT_EQ(Value("vertex_create_buffer"), 1.0);
}

class VertexBufferDrawTest : public GfxTest, protected Builtins {
protected:
    // The graphics fixture comes up first and goes down last, so Stop deletes the buffers while it
    // is still there.
    void SetUp() override {
        GfxTest::SetUp();
        Start();
        VertexFormat_Install();
    }
    void TearDown() override {
        Stop();
        Graphics_SetVertexFormatLookup(nullptr);
        GfxTest::TearDown();
    }

    // A buffer of count vertices of position (float2) and colour, in triangles covering x 0..w.
    RValue Quads(int32_t format, int32_t count, float w, uint32_t colour) {
        RValue vb = Value("vertex_create_buffer");
        EXPECT_EQ(Call("vertex_begin", {vb, RValue(format)}), "");
        // Two triangles make one square of side w. The corners repeat every six vertices, so a
        // larger count draws the same square again and again.
        const float corners[6][2] = {{0, 0}, {w, 0}, {w, w}, {w, w}, {0, w}, {0, 0}};
        for (int32_t i = 0; i < count; ++i) {
            Call("vertex_position", {vb, RValue(corners[i % 6][0]), RValue(corners[i % 6][1])});
            // Passed as a double, since a colour with its top byte set does not fit a signed
            // 32-bit integer.
            Call("vertex_argb", {vb, RValue(double(colour))});
        }
        EXPECT_EQ(Call("vertex_end", {vb}), "");
        return vb;
    }
};

TEST_F(VertexBufferDrawTest, SubmittedAndFrozenBuffersDraw) {
    int32_t format = Format({{VERTEX_TYPE_FLOAT2, 1}, {VERTEX_TYPE_COLOUR, 2}});
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    RValue red = Quads(format, 6, 10, kRed);
    EXPECT_EQ(Value("vertex_submit", {red, RValue(4), RValue(-1)}), -1.0);
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(5, 5), kRed));
    EXPECT_TRUE(Near(ScreenPixel(15, 15), kBlack));

    // The square is 20 wide against the red one's 10, so pixel (15, 15), black until now, shows
    // that the frozen buffer drew.
    RValue blue = Quads(format, 6, 20, kBlue);
    EXPECT_EQ(Value("vertex_freeze", {blue}), 0.0);
    // A buffer can be frozen once; the second attempt is an error.
    EXPECT_EQ(Call("vertex_freeze", {blue}), "vertex_freeze: Illegal vertex buffer specified.");
    // Type 6, a fan, is refused for a frozen buffer, while the list in the next call is drawn.
    EXPECT_EQ(Call("vertex_submit", {blue, RValue(6), RValue(-1)}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(Call("vertex_submit", {blue, RValue(4), RValue(-1)}), "");
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(15, 15), kBlue));

    // 20000 list vertices go in two batch reservations; a strip that large draws nothing.
    RValue big = Quads(format, 20000, 30, kGreen);
    // Reset after the build and just before the submits, so the reservations counted are theirs
    // alone.
    Graphics::FrameStats() = Graphics::BatchStats{};
    EXPECT_EQ(Call("vertex_submit", {big, RValue(5), RValue(-1)}), "");
    // The oversized strip raises no script error: it shows only in the log and in the count of
    // reservations, which stays 0.
    EXPECT_TRUE(GfxLogged("vertex_submit()::size exceeds maximum allowable size\n"));
    EXPECT_EQ(Graphics::FrameStats().reservations, 0);
    EXPECT_EQ(Call("vertex_submit", {big, RValue(4), RValue(-1)}), "");
    EXPECT_EQ(Graphics::FrameStats().reservations, 2);
    Graphics::Flush();
    // Pixel (25, 25) lies outside both earlier squares, so only the 30-wide one can have coloured
    // it.
    EXPECT_TRUE(Near(ScreenPixel(25, 25), kGreen));
}

}  // namespace

#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"

namespace {

// A buffer begun again keeps its earlier format until vertex_end, while its
// count and bytes are the new build's. Begun again with a narrower format,
// drawing or copying it takes only the whole vertices of the earlier format
// that the new bytes hold, never the count times the wider stride.
TEST_F(VertexBufferDrawTest, ABufferBegunAgainNarrowerReadsOnlyTheBytesWritten) {
    int32_t wide = Format({{VERTEX_TYPE_FLOAT2, 1}, {VERTEX_TYPE_COLOUR, 2}, {VERTEX_TYPE_FLOAT4, 4}});  // 28
    int32_t narrow = Format({{VERTEX_TYPE_FLOAT2, 1}, {VERTEX_TYPE_COLOUR, 2}});                         // 12
    RValue vb = Value("vertex_create_buffer");
    EXPECT_EQ(Call("vertex_begin", {vb, RValue(wide)}), "");
    for (int i = 0; i < 3; ++i) {
        Call("vertex_position", {vb, RValue(0), RValue(0)});
        Call("vertex_argb", {vb, RValue(double(kRed))});
        Call("vertex_float4", {vb, RValue(0), RValue(0), RValue(0), RValue(0)});
    }
    EXPECT_EQ(Call("vertex_end", {vb}), "");
    constexpr int kNarrowVertices = 40000;
    // This build is never ended, on purpose: the buffer keeps the wide format from the first build
    // while its bytes are narrow vertices.
    EXPECT_EQ(Call("vertex_begin", {vb, RValue(narrow)}), "");
    for (int i = 0; i < kNarrowVertices; ++i) {
        Call("vertex_position", {vb, RValue(i % 50), RValue(i % 40)});
        Call("vertex_argb", {vb, RValue(double(kGreen))});
    }
    ASSERT_EQ(Value("vertex_get_number", {vb}), double(kNarrowVertices));
    // 40000 * 12 = 480000 bytes hold 17142 vertices of 28, with 24 bytes over that must not be
    // read as one more.
    constexpr int kWholeWide = kNarrowVertices * 12 / 28;  // 17142

    // 17142 list vertices go in two batch reservations (40000 would take three).
    Graphics::FrameStats() = Graphics::BatchStats{};
    // An open build does not block the submit here, because the earlier vertex_end already gave
    // the buffer a format; one that never had an end is refused.
    EXPECT_EQ(Call("vertex_submit", {vb, RValue(4), RValue(-1)}), "");
    EXPECT_EQ(Graphics::FrameStats().reservations, 2);
    Graphics::Flush();

    VertexBuffer_Install();  // for its lookup of vertex buffers by the buffer builtins
    BufferFunctions_Register();
    RValue bytes = Value("buffer_create_from_vertex_buffer", {vb, RValue(BUFFER_TYPE_FIXED), RValue(1)});
    EXPECT_EQ(Value("buffer_get_size", {bytes}), double(kWholeWide * 28));
    // Starts at the last whole vertex and asks for 100: the copy is cut to the one that is there,
    // 28 bytes.
    RValue part = Value("buffer_create_from_vertex_buffer_ext",
                        {vb, RValue(BUFFER_TYPE_FIXED), RValue(1), RValue(kWholeWide - 1), RValue(100)});
    EXPECT_EQ(Value("buffer_get_size", {part}), 28.0);
    // Stop knows nothing of byte buffers or of this lookup, so the test that made them clears
    // both.
    Buffer_FreeAll();
    Buffer_SetVertexLookup(nullptr);
}

TEST_F(VertexBufferTest, MadeFromByteBuffers) {
    int32_t format = Format({{VERTEX_TYPE_FLOAT1, 4}, {VERTEX_TYPE_UBYTE4, 1}});  // stride 8
    int32_t empty = Format({});
    uint8_t bytes[20];
    // Values run from 1 to 20, so a 0 in a copy can only be a byte the source did not supply.
    for (int i = 0; i < 20; ++i) bytes[i] = uint8_t(i + 1);
    int grow = Buffer_CreateFromData(bytes, 20, false, 1, 1);  // type 1: grow
    int wrap = Buffer_CreateFromData(bytes, 20, false, 2, 1);  // type 2: wrap
    ASSERT_GE(grow, 0);
    ASSERT_GE(wrap, 0);

    RValue plain = Value("vertex_create_buffer_from_buffer", {RValue(grow), RValue(format)});
    VertexBuffer* b = VertexBuffer_Get(int32_t(plain.val));
    ASSERT_NE(b, nullptr);
    // 20 bytes are raised to the 256 minimum, as with vertex_create_buffer_ext.
    EXPECT_EQ(b->capacity, 256u);
    EXPECT_EQ(b->vertexCount, 2);  // 20 / 8
    EXPECT_EQ(b->formatId, format);
    // The 4 bytes after the second whole vertex are copied as well, though the count leaves them
    // out.
    EXPECT_EQ(b->data[19], 20);

    struct Case {
        int source, offset, count;
        std::vector<uint8_t> expected;  // first and last byte of the copy
    };
    // One vertex is 8 bytes. From offset 16 the grow buffer gives 17 to 20 and then zeros; the
    // wrap buffer goes on with 1 to 4. Offset -4 in the wrap buffer means 20 - 4 = 16, hence the
    // same bytes.
    const Case cases[] = {
        {grow, 16, 1, {17, 0}},  // stops at the end, the rest zero
        {grow, -5, 1, {1, 8}},   // offset clamped to 0
        {wrap, 16, 1, {17, 4}},  // wraps around
        {wrap, -4, 1, {17, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        RValue ext = Value("vertex_create_buffer_from_buffer_ext",
                           {RValue(c.source), RValue(format), RValue(c.offset), RValue(c.count)});
        VertexBuffer* e = VertexBuffer_Get(int32_t(ext.val));
        ASSERT_NE(e, nullptr);
        // The ranged form allocates count * stride exactly, 1 * 8, with no minimum of 256.
        EXPECT_EQ(e->capacity, 8u);
        EXPECT_EQ(e->vertexCount, 1);
        EXPECT_EQ((std::vector<uint8_t>{e->data[0], e->data[7]}), c.expected);
    }
    for (std::string name : {"vertex_create_buffer_from_buffer", "vertex_create_buffer_from_buffer_ext"}) {
        SCOPED_TRACE(name);
        bool ranged = name.ends_with("_ext");
        auto call = [&](int source, int32_t format) {
            std::vector<RValue> args = {RValue(source), RValue(format)};
            // The ranged builtin takes an offset and a count as well; without them each call would
            // stop at the argument count.
            if (ranged) args.insert(args.end(), {RValue(0), RValue(1)});
            return Call(name.c_str(), args);
        };
        EXPECT_EQ(call(99, format), name + ": specified buffer doesn't exists");
        EXPECT_EQ(call(grow, 1), name + ": specified vertex format doesn't exist");
        // The format exists but has no elements, so no vertex can be made from it: a different
        // error from an unknown id.
        EXPECT_EQ(call(grow, empty), name + ": could not create vertex buffer");
        // Three arguments are wrong for both: one too many for the plain builtin, one too few for
        // the ranged one.
        EXPECT_EQ(Call(name.c_str(), {RValue(grow), RValue(format), RValue(0)}),
                  name + ": Illegal argument count");
    }
    Buffer_FreeAll();
}

}  // namespace

namespace {

// Release mode puts the unchecked writers in place: they append element
// after element and count a vertex every element count, raise nothing, and
// quietly leave alone what they cannot serve. Checked mode puts the checks back.
TEST_F(VertexBufferDrawTest, ReleaseModeWritersAppendUncheckedAndStillDraw) {
    int32_t format = Format({{VERTEX_TYPE_FLOAT2, 1}, {VERTEX_TYPE_COLOUR, 2}});
    RValue vb(Value("vertex_create_buffer"));
    VertexBuffer_SetReleaseMode(true);
    EXPECT_EQ(Call("vertex_colour", {vb, RValue(0x0000FF), RValue(1)}), "") << "no build open: nothing";
    EXPECT_EQ(Call("vertex_begin", {vb, RValue(format)}), "");
    const float corners[6][2] = {{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}};
    for (const auto& c : corners) {
        // The colour written first still lands where the position belongs:
        // release mode appends in call order, as it is told.
        Call("vertex_position", {vb, RValue(c[0]), RValue(c[1])});
        Call("vertex_colour", {vb, RValue(0x0000FF), RValue(2)});
    }
    EXPECT_EQ(Call("vertex_position", {RValue(99), RValue(0), RValue(0)}), "") << "a missing buffer: nothing";
    EXPECT_EQ(Call("vertex_end", {vb}), "");
    // Twelve writes at two elements a vertex make 6.
    EXPECT_EQ(Value("vertex_get_number", {vb}), 6);
    Graphics::Clear(kBlack, 1.0f, 0, 7);
    EXPECT_EQ(Call("vertex_submit", {vb, RValue(4), RValue(-1)}), "");
    Graphics::Flush();
    EXPECT_TRUE(Near(ScreenPixel(3, 3), kRed));
    EXPECT_EQ(Call("vertex_freeze", {vb}), "");
    EXPECT_EQ(Call("vertex_submit", {vb, RValue(6), RValue(-1)}), "") << "a fan of a frozen buffer: nothing";
    EXPECT_EQ(Call("vertex_submit", {RValue(77), RValue(4), RValue(-1)}), "");
    // The mode is global and Stop does not reset it, so it must be put back here. The checks above
    // are all EXPECTs, which carry on after a failure, so this line is still reached.
    VertexBuffer_SetReleaseMode(false);
    EXPECT_EQ(Call("vertex_position", {RValue(99), RValue(0), RValue(0)}),
              "VERTEX BUILDER: Illegal vertex buffer specified.");
    // The same fan of the same frozen buffer that passed quietly above now raises.
    EXPECT_EQ(Call("vertex_submit", {vb, RValue(6), RValue(-1)}), "vertex_submit: Primitive type error.");
}

}  // namespace
