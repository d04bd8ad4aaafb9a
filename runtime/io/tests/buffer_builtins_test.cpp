/*
 * Drives the buffer builtins by name, as a script would, and checks results, error texts, console
 * lines and the files they leave in a sandbox. Slots are handed out from 0 after the fixture
 * clears the table, and many tests rely on those numbers. Asynchronous saves and loads only queue
 * a request; RunPass then does the work and calls Deliver, which copies the event's map into
 * g_delivered for the test to inspect. The builtin registry, buffer table, request state and map
 * hooks are all global, so SetUp and TearDown put them in order around each test.
 */
#include <cstring>
#include <map>
#include <vector>

#include "runtime/io/buffer.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/tests/io_fixture.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/game_variables.h"

namespace {

// The id, status and error come from the request's map; the event number is known only at delivery
// and is 0 until then.
struct Delivered {
    int event, id, status, error;
};
std::vector<Delivered> g_delivered;

// The event maps the buffer requests make ("id", "status", "error"), by slot.
std::map<int32_t, Delivered> g_maps;
// Checks the shape of a request's result map as it is made, so a changed key or order fails in
// whichever test makes one. Slots go one past the highest in use: with 0 and 2 alive the next is
// 3.
int32_t CreateMap(const AsyncMapEntry* entries, int32_t count) {
    if (count == 0) return -1;  // a request's header map: not needed here
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(entries[0].key, "id");
    EXPECT_STREQ(entries[1].key, "status");
    EXPECT_STREQ(entries[2].key, "error");
    int32_t index = g_maps.empty() ? 0 : g_maps.rbegin()->first + 1;
    g_maps[index] = {0, int(entries[0].number), int(entries[1].number), int(entries[2].number)};
    return index;
}
void (*g_onDeliver)() = nullptr;
void Deliver(int32_t number) {
    // Uses at(), so an event whose asyncMap names no live map throws instead of recording an empty
    // entry. The copy is needed because the map is erased after the event.
    Delivered delivered = g_maps.at(g_GameVariables.asyncMap);
    delivered.event = number;
    g_delivered.push_back(delivered);
    // Runs after the entry is added, so a hook can count the current event through
    // g_delivered.size().
    if (g_onDeliver) g_onDeliver();
}
// The request walk of the asynchronous pass.
void RunPass() {
    Async_DeliverRequests(Deliver);
}

// Joins the sandboxed folders and console of one base with the helpers of the other that call
// builtins by name.
class BufferBuiltinsTest : public IoSandboxTest, public BuiltinCalls {
public:
    void SetUp() override {
        IoSandboxTest::SetUp();
        // The registry is emptied before registering, so the builtins are not added on top of what
        // an earlier test left there.
        Code_Function_Free();
        BufferFunctions_Register();
        Buffer_FreeAll();
        BufferAsync_Reset();
        g_delivered.clear();
        g_onDeliver = nullptr;
        g_maps.clear();
        m_previousMaps = g_AsyncMapServices;
        // Only the create and destroy hooks are given; the remaining members take their defaults.
        g_AsyncMapServices = {CreateMap, [](int32_t index) { g_maps.erase(index); }};
    }
    void TearDown() override {
        // Pending requests and an open group are dropped first, while this test's map hooks are
        // still installed and the buffers they hold still exist.
        BufferAsync_Reset();
        g_AsyncMapServices = m_previousMaps;
        Buffer_FreeAll();
        Code_Function_Free();
        IoSandboxTest::TearDown();
    }

    // Returns the slot of the new buffer, or the builtin's -1 when it fails with errors
    // suppressed.
    static int Create(int size, int type, int alignment = 1) {
        return (int)Number("buffer_create", {RValue(size), RValue(type), RValue(alignment)});
    }

private:
    AsyncMapServices m_previousMaps{};
};

TEST_F(BufferBuiltinsTest, RegistersEveryBuiltinInOrder) {
    const char* names[] = {
        "buffer_create",
        "buffer_delete",
        "buffer_write",
        "buffer_read",
        "buffer_poke",
        "buffer_peek",
        "buffer_seek",
        "buffer_save",
        "buffer_save_ext",
        "buffer_load",
        "buffer_load_ext",
        "buffer_load_partial",
        "buffer_save_async",
        "buffer_load_async",
        "buffer_async_group_begin",
        "buffer_async_group_end",
        "buffer_async_group_option",
        "buffer_copy",
        "buffer_exists",
        "buffer_get_type",
        "buffer_get_alignment",
        "buffer_fill",
        "buffer_get_size",
        "buffer_tell",
        "buffer_resize",
        "buffer_md5",
        "buffer_sha1",
        "buffer_crc32",
        "buffer_base64_encode",
        "buffer_base64_decode",
        "buffer_base64_decode_ext",
        "buffer_sizeof",
        "buffer_get_address",
        "buffer_get_surface",
        "buffer_set_surface",
        "buffer_set_used_size",
        "buffer_create_from_vertex_buffer",
        "buffer_create_from_vertex_buffer_ext",
        "buffer_copy_from_vertex_buffer",
        "buffer_compress",
        "buffer_decompress",
    };
    // The list has to sit in the registry as one unbroken run: "buffer_read", at index 3 here,
    // must be found at first + 3. A builtin added or moved in the registration needs the same
    // change in this list.
    int first = Code_Function_FindBuiltin(names[0]);
    for (int i = 0; i < (int)(sizeof names / sizeof names[0]); ++i)
        EXPECT_EQ(Code_Function_FindBuiltin(names[i]), first + i) << names[i];
}

TEST_F(BufferBuiltinsTest, SlotsAreReusedLowestFirstAndTheTableDoubles) {
    EXPECT_EQ(Create(1, BUFFER_TYPE_FIXED), 0);
    EXPECT_EQ(Create(1, BUFFER_TYPE_FIXED), 1);
    EXPECT_EQ(Create(1, BUFFER_TYPE_FIXED), 2);
    Call("buffer_delete", {RValue(1)});
    EXPECT_EQ(Create(1, BUFFER_TYPE_FIXED), 1);
    // Slots 0 to 2 are taken, so this fills 3 to 31 and brings the table to exactly 32 live
    // buffers.
    for (int i = 3; i < 32; ++i) Create(1, BUFFER_TYPE_GROW);
    int highest = 0, size = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, &size), 32);
    // A full table has not grown yet; it doubles only when the next buffer finds no free slot.
    EXPECT_EQ(size, 32);
    EXPECT_EQ(Create(1, BUFFER_TYPE_FAST), 32);
    EXPECT_EQ(Buffer_CountLive(&highest, &size), 33);
    EXPECT_EQ(size, 64);
    // The highest index in use, not a count: 33 live buffers occupy 0 to 32.
    EXPECT_EQ(highest, 32);
}

TEST_F(BufferBuiltinsTest, ArgumentAndIndexErrors) {
    // The arguments are kept as a list, so calls of different lengths share one table and one
    // loop.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"buffer_create", {RValue(4), RValue(1), RValue(0)}, "buffer_create: Illegal alignment size 0"},
        {"buffer_create", {RValue(4), RValue(1), RValue(1025)}, "buffer_create: Illegal alignment size 1025"},
        {"buffer_create", {RValue(-1), RValue(1), RValue(1)}, "buffer_create: Illegal size -1"},
        {"buffer_create",
         {RValue(4), RValue(7), RValue(1)},
         "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
         "buffer_vbuffer"},
        {"buffer_write", {RValue(9), RValue(1), RValue(1)}, "Illegal Buffer Index 9"},
        {"buffer_tell", {RValue(-1)}, "Illegal Buffer Index -1"},
        {"buffer_copy",
         {RValue(9), RValue(0), RValue(1), RValue(0), RValue(0)},
         "Illegal Source Buffer Index 9"},
        {"buffer_copy",
         {RValue(0), RValue(0), RValue(1), RValue(9), RValue(0)},
         "Illegal Destination Buffer Index 9"},
        {"buffer_copy",
         {RValue(0), RValue(0), RValue(1), RValue(0), RValue(0)},
         "Source and Destination buffers can't be the same"},
        {"buffer_read",
         {RValue(0), RValue(BUFFER_DT_U32)},
         "Attempting to read from outside the buffer, returning 0"},
        {"buffer_set_used_size", {RValue(0), RValue(-2)}, "Illegal size passed to buffer_set_used_size -2"},
        {"buffer_compress",
         {RValue(9), RValue(0), RValue(-1)},
         "Error in buffer_compress(): Illegal Buffer Index"},
        {"buffer_decompress", {RValue(9)}, "Error in buffer_decompress(): Illegal Buffer Index"},
        {"buffer_get_surface", {RValue(0), RValue(3), RValue(0)}, "surface does not exist 3"},
        {"buffer_create_from_vertex_buffer",
         {RValue(0), RValue(1), RValue(1)},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
    };
    // Several cases need a live buffer in slot 0. Its two bytes are fewer than the four a U32 read
    // wants, which is what makes the buffer_read case raise, and index 9 stays unused for the
    // illegal-index cases.
    ASSERT_EQ(Create(2, BUFFER_TYPE_FIXED), 0);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raised runs the call and gives back the error text, so the whole message is compared and
        // not just the fact that it failed.
        EXPECT_EQ(Raised([&] { Call(c.name, c.args); }), c.message);
    }
    int highest = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, nullptr), 1);  // the unknown type left no slot taken

    // While errors are suppressed the builtin goes on with the result it set first.
    ErrorSuppressScope quiet;
    EXPECT_EQ(Number("buffer_create", {RValue(-1), RValue(1), RValue(1)}), -1);
    // Buffer 0 is still the two-byte one from above, so the read fails again, but now gives its
    // preset 0.
    EXPECT_EQ(Number("buffer_read", {RValue(0), RValue(BUFFER_DT_U32)}), 0);
}

TEST_F(BufferBuiltinsTest, QueriesThatNeverRaise) {
    // The first buffer of the test, so its slot is 0; the text case "0" below depends on that.
    int index = Create(4, BUFFER_TYPE_WRAP, 8);
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    struct Case {
        RValue value;
        bool exists;
    } cases[] = {{undefined, false},
                 {RValue(-1), false},
                 {RValue(index), true},
                 {Text("0"), true},
                 {RValue((int64_t)index), true}};
    for (Case& c : cases) {
        // Compared as a truth value, so the test does not depend on which nonzero number stands
        // for true.
        EXPECT_EQ(Number("buffer_exists", {c.value}) != 0, c.exists);
    }
    EXPECT_EQ(Number("buffer_get_type", {RValue(index)}), BUFFER_TYPE_WRAP);
    EXPECT_EQ(Number("buffer_get_alignment", {RValue(index)}), 8);
    Call("buffer_delete", {RValue(index)});
    // A deleted buffer gives -1 here, where buffer_tell and others raise an illegal-index error.
    EXPECT_EQ(Number("buffer_get_type", {RValue(index)}), -1);
    EXPECT_EQ(Number("buffer_sizeof", {RValue(BUFFER_DT_F64)}), 8);
    // A string has no fixed size, so the answer is 0 and not an error.
    EXPECT_EQ(Number("buffer_sizeof", {RValue(BUFFER_DT_STRING)}), 0);
}

TEST_F(BufferBuiltinsTest, WritesReadsAndUsedSize) {
    int index = Create(0, BUFFER_TYPE_GROW);
    // The string type stores a terminator, so "hi" takes 3 bytes, growing the buffer from 0. That
    // is the 3 expected from buffer_tell below.
    EXPECT_EQ(Number("buffer_write", {RValue(index), RValue(BUFFER_DT_STRING), Text("hi")}), 0);
    // An unknown data type gives -1 and must not move the position, as the next check shows.
    EXPECT_EQ(Number("buffer_write", {RValue(index), RValue(99), RValue(1)}), -1);
    EXPECT_EQ(Number("buffer_tell", {RValue(index)}), 3);
    Call("buffer_seek", {RValue(index), RValue(0), RValue(0)});
    RValue text = Call("buffer_read", {RValue(index), RValue(BUFFER_DT_STRING)});
    EXPECT_STREQ(text.CStrOrEmpty(), "hi");
    // Peeking past the end gives undefined, without the error that buffer_read raises for the same
    // mistake.
    RValue peek = Call("buffer_peek", {RValue(index), RValue(100), RValue(BUFFER_DT_U8)});
    EXPECT_EQ(peek.Kind(), VALUE_UNDEFINED);

    // The pointer is kept across the resize below, so the Buffer_Standard object must stay in
    // place; only its data may move.
    Buffer_Standard* buffer = Buffer_Get(index);
    Call("buffer_set_used_size", {RValue(index), RValue(1)});
    EXPECT_EQ(buffer->usedSize, 3);  // never lowered
    Call("buffer_set_used_size", {RValue(index), RValue(100)});
    // A request past the end is capped: 100 becomes the buffer's current size.
    EXPECT_EQ(buffer->usedSize, buffer->size);
    Call("buffer_resize", {RValue(index), RValue(-5)});
    // A negative size is not refused; asking for -5 leaves a buffer of 4 bytes.
    EXPECT_EQ(buffer->size, 4);

    // Asked for after the resize, since an address taken earlier could point to the old data.
    RValue address = Call("buffer_get_address", {RValue(index)});
    EXPECT_EQ(address.Kind(), VALUE_PTR);
    EXPECT_EQ(address.ptr, buffer->data);
}

TEST_F(BufferBuiltinsTest, DeleteRefusesABufferInUse) {
    int index = Create(4, BUFFER_TYPE_FIXED);
    // Set by hand to play a pending request that holds the buffer. It has to return to 0 below, or
    // the delete there would be refused as well.
    Buffer_Get(index)->refCount = 1;
    EXPECT_EQ(Raised([&] { Call("buffer_delete", {RValue(index)}); }),
              "Cannot delete buffer, it's in use by 1 others");
    // The refused delete must leave the buffer in its slot.
    ASSERT_NE(Buffer_Get(index), nullptr);
    Buffer_Get(index)->refCount = 0;
    Call("buffer_delete", {RValue(index)});
    EXPECT_EQ(Buffer_Get(index), nullptr);
    Call("buffer_delete", {RValue(index)});  // silent for an empty slot
}

TEST_F(BufferBuiltinsTest, LoadSaveBase64AndCompression) {
    // Files to load are put in the program folder, while the save further down is looked for in
    // the save area.
    WriteFile(Program() + "empty.bin", "");
    EXPECT_EQ(Number("buffer_load", {Text("missing.bin")}), -1);
    EXPECT_EQ(Console().back(), "ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n");
    int empty = (int)Number("buffer_load", {Text("empty.bin")});
    ASSERT_GE(empty, 0);
    // An empty file is a successful load with a zero-size buffer, which tells it apart from the
    // missing file's -1.
    EXPECT_EQ(Buffer_Get(empty)->size, 0);

    WriteFile(Program() + "data.bin", "hello");
    int loaded = (int)Number("buffer_load", {Text("data.bin")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Buffer_Get(loaded)->size, 5);
    // Offset 1 and size 3 of "hello" give "ell". The folder "out" does not have to exist
    // beforehand.
    Call("buffer_save_ext", {RValue(loaded), Text("out/part.bin"), RValue(1), RValue(3)});
    EXPECT_EQ(ReadFile(Save() + "out/part.bin"), "ell");

    // A size of -1 takes everything from the offset on: five bytes make eight characters, the last
    // one padding.
    RValue encoded = Call("buffer_base64_encode", {RValue(loaded), RValue(0), RValue(-1)});
    EXPECT_STREQ(encoded.CStrOrEmpty(), "aGVsbG8=");
    int decoded = (int)Number("buffer_base64_decode", {encoded});
    ASSERT_GE(decoded, 0);
    EXPECT_EQ(std::string((char*)Buffer_Get(decoded)->data, 5), "hello");
    EXPECT_EQ(Number("buffer_base64_decode", {Text("")}), -1);

    // Compression goes by the used size, not the allocated size: eight bytes are there but none
    // were written, so there is nothing to pack and the result is -1.
    int nothingUsed = Create(8, BUFFER_TYPE_FIXED);
    EXPECT_EQ(Number("buffer_compress", {RValue(nothingUsed), RValue(0), RValue(-1)}), -1);
    for (int type : {BUFFER_TYPE_GROW, BUFFER_TYPE_FAST}) {
        int source = Create(5, type);
        std::memcpy(Buffer_Get(source)->data, "hello", 5);
        // The memcpy goes round the write functions, which would have moved the used size, so it
        // is set by hand. Without this, compressing would fail like the unused buffer above.
        Buffer_Get(source)->usedSize = 5;
        int packed = (int)Number("buffer_compress", {RValue(source), RValue(0), RValue(-1)});
        ASSERT_GE(packed, 0);
        // The packed buffer takes over the type of its source, so the loop checks that for two
        // types.
        EXPECT_EQ(Buffer_Get(packed)->type, type);
        int unpacked = (int)Number("buffer_decompress", {RValue(packed)});
        ASSERT_GE(unpacked, 0);
        EXPECT_EQ(Buffer_Get(unpacked)->usedSize, 5);
        EXPECT_EQ(std::string((char*)Buffer_Get(unpacked)->data, 5), "hello");
    }
}

// A decompression bomb, a megabyte of zlib that would inflate past the limit,
// fails the way buffer_decompress reports failures: -1 and the reason on the
// console, no new buffer.
TEST_F(BufferBuiltinsTest, DecompressingABombFailsAtTheLimit) {
    // One byte more than the limit allows, so the test pins the exact boundary.
    std::vector<uint8_t> bomb = PackedZeros(BUFFER_INFLATE_LIMIT + 1);
    int packed = Create(0, BUFFER_TYPE_GROW);
    // The whole block has to be in the buffer, since a shortened one would fail for a reason other
    // than the limit.
    ASSERT_EQ(Buffer_Get(packed)->WriteRaw(bomb.data(), 1, (int)bomb.size()), (int)bomb.size());
    // Cleared so that the comparison below sees just the lines buffer_decompress writes.
    Console().clear();
    EXPECT_EQ(Number("buffer_decompress", {RValue(packed)}), -1);
    EXPECT_EQ(Console(),
              std::vector<std::string>{"inflate failed with error:-4 output larger than the limit\n"});
    // Slots are filled from the lowest, so a buffer left over from the failed call would sit right
    // after the packed one.
    EXPECT_EQ(Buffer_Get(packed + 1), nullptr);
}

TEST_F(BufferBuiltinsTest, VertexBuffersThroughTheLookup) {
    // Three vertices of four bytes each, starting with the values 1, 5 and 9, so the first byte of
    // a copy tells which vertex it began at. Static, because the lookup lambda captures nothing.
    static const uint8_t vertices[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    BufferVertexLookup previous = Buffer_SetVertexLookup([](int vb, BufferVertexSource* out) {
        // Only vertex buffer 5 exists; the other numbers play missing ones.
        if (vb != 5) return false;
        *out = {vertices, 3, false, 4};
        return true;
    });
    int whole =
        (int)Number("buffer_create_from_vertex_buffer", {RValue(5), RValue(BUFFER_TYPE_FIXED), RValue(1)});
    ASSERT_GE(whole, 0);
    EXPECT_EQ(Buffer_Get(whole)->size, 12);
    // Starts at vertex 1 and asks for 9, but two remain, so the count is cut to 2 and the result
    // is 2 * 4 = 8 bytes beginning with value 5.
    int part = (int)Number("buffer_create_from_vertex_buffer_ext",
                           {RValue(5), RValue(BUFFER_TYPE_GROW), RValue(1), RValue(1), RValue(9)});
    ASSERT_GE(part, 0);
    EXPECT_EQ(Buffer_Get(part)->size, 8);
    EXPECT_EQ(Buffer_Get(part)->data[0], 5);
    // Start 3 is one past the last vertex. A count that is too large is cut, but a start out of
    // range is an error.
    EXPECT_EQ(Raised([&] {
                  Call("buffer_create_from_vertex_buffer_ext",
                       {RValue(5), RValue(BUFFER_TYPE_GROW), RValue(1), RValue(3), RValue(1)});
              }),
              "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.");
    // Both create variants check the vertex buffer before the alignment.
    for (const char* name : {"buffer_create_from_vertex_buffer", "buffer_create_from_vertex_buffer_ext"}) {
        SCOPED_TRACE(name);
        // The last two arguments are the start and count of the _ext form; they are passed to both
        // so one lambda serves the loop.
        auto zeroAlignment = [&](int vertexBuffer) {
            Call(name, {RValue(vertexBuffer), RValue(BUFFER_TYPE_GROW), RValue(0), RValue(0), RValue(1)});
        };
        EXPECT_EQ(Raised([&] { zeroAlignment(5); }), std::string(name) + ": Illegal alignment size");
        // Both the vertex buffer and the alignment are wrong here, so the message shows which
        // check comes first.
        EXPECT_EQ(Raised([&] { zeroAlignment(6); }),
                  std::string(name) + ": Specified vertex buffer doesn't exist.");
    }
    // A count of 0 is refused, unlike one that is too large.
    EXPECT_EQ(Raised([&] {
                  Call("buffer_copy_from_vertex_buffer",
                       {RValue(5), RValue(0), RValue(0), RValue(whole), RValue(0)});
              }),
              "buffer_copy_from_vertex_buffer: Specified number of verts invalid.");
    int target = Create(0, BUFFER_TYPE_GROW);
    // Starts at vertex 2 and asks for 5, of which one is left: 4 bytes written at offset 2. The
    // empty target grows to 2 + 4 = 6, and byte 2 holds that vertex's first value, 9.
    Call("buffer_copy_from_vertex_buffer", {RValue(5), RValue(2), RValue(5), RValue(target), RValue(2)});
    EXPECT_EQ(Buffer_Get(target)->size, 6);
    EXPECT_EQ(Buffer_Get(target)->data[2], 9);
    // The lookup is global and the fixture does not restore it.
    Buffer_SetVertexLookup(previous);
}

TEST_F(BufferBuiltinsTest, AsyncSaveCopiesNowAndWritesAtThePass) {
    int index = Create(0, BUFFER_TYPE_GROW);
    // The text type writes no terminator, so the saved file is exactly "abc".
    Call("buffer_write", {RValue(index), RValue(BUFFER_DT_TEXT), Text("abc")});
    int id = (int)Number("buffer_save_async", {RValue(index), Text("save.dat"), RValue(0), RValue(-1)});
    EXPECT_GE(id, 0);
    // Changes the buffer after the save was queued. The file still has to read "abc" and not
    // "zbc", which shows that the bytes were copied at the call.
    Call("buffer_poke", {RValue(index), RValue(0), RValue(BUFFER_DT_U8), RValue('z')});
    // Nothing reaches the disk before the pass. Outside a group the file goes into the folder
    // "default".
    EXPECT_FALSE(Exists(Save() + "default/save.dat"));
    RunPass();
    EXPECT_EQ(ReadFile(Save() + "default/save.dat"), "abc");
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].event, 72);
    EXPECT_EQ(g_delivered[0].id, id);
    EXPECT_EQ(g_delivered[0].status, 1);
}

TEST_F(BufferBuiltinsTest, ASaveMadeInItsOwnEventWaitsForTheNextPass) {
    // Static, so the hook below can use it without a capture; it has to convert to a plain
    // function pointer.
    static int index = 0;
    index = Create(0, BUFFER_TYPE_GROW);
    Call("buffer_write", {RValue(index), RValue(BUFFER_DT_TEXT), Text("a")});
    // Every event asks for the next save (a few times, so a pass that took
    // them all would still end).
    g_onDeliver = [] {
        if (g_delivered.size() < 5)
            Call("buffer_save_async", {RValue(index), Text("chain.dat"), RValue(0), RValue(-1)});
    };
    Call("buffer_save_async", {RValue(index), Text("chain.dat"), RValue(0), RValue(-1)});
    RunPass();
    // The hook has already queued a second save by now, yet the pass ends after one event.
    // Otherwise a game that saves again on each save event would never leave the pass.
    EXPECT_EQ(g_delivered.size(), 1u);
    RunPass();
    EXPECT_EQ(g_delivered.size(), 2u);
    // The chained save was the only request made in between, so its id is the next one.
    EXPECT_EQ(g_delivered[1].id, g_delivered[0].id + 1);
}

TEST_F(BufferBuiltinsTest, AsyncGroups) {
    int index = Create(0, BUFFER_TYPE_GROW);
    Call("buffer_write", {RValue(index), RValue(BUFFER_DT_TEXT), Text("xy")});
    EXPECT_EQ(Raised([] { Call("buffer_async_group_begin", {Text("a/b")}); }),
              "Group name should not contain whitespace or slash characters.");
    EXPECT_EQ(Raised([] { Call("buffer_async_group_end", {}); }), "no matching buffer_group_begin");
    Call("buffer_async_group_begin", {Text("slot1")});
    // The refused begin must not replace or close the open group: the files below still land in
    // "slot1".
    EXPECT_EQ(Raised([] { Call("buffer_async_group_begin", {Text("slot2")}); }),
              "only one buffer group at a time");
    // Ending an empty group raises but leaves it open, so the saves that follow can still join it.
    EXPECT_EQ(Raised([] { Call("buffer_async_group_end", {}); }), "no content in group to save");
    // Inside a group a save returns -1, because the files share one request whose id comes from
    // buffer_async_group_end.
    EXPECT_EQ(Number("buffer_save_async", {RValue(index), Text("one.dat"), RValue(0), RValue(-1)}), -1);
    EXPECT_EQ(Number("buffer_save_async", {RValue(index), Text("two.dat"), RValue(1), RValue(-1)}), -1);
    EXPECT_EQ(Raised([&] {
                  Call("buffer_load_async", {RValue(index), Text("one.dat"), RValue(0), RValue(-1)});
              }),
              "mixing async save and loads in the same group");
    int id = (int)Number("buffer_async_group_end", {});
    EXPECT_GE(id, 0);
    RunPass();
    EXPECT_EQ(ReadFile(Save() + "slot1/one.dat"), "xy");
    // Saved from offset 1 of "xy", so only "y" is written.
    EXPECT_EQ(ReadFile(Save() + "slot1/two.dat"), "y");
    // Two files, one event: the group finishes as a whole and carries the id its end returned.
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].id, id);

    // The mixing rule the other way round: a load first, then a save. This group is left open with
    // a load pending, and the fixture's reset drops both.
    Call("buffer_async_group_begin", {Text("g")});
    Call("buffer_load_async", {RValue(index), Text("one.dat"), RValue(0), RValue(-1)});
    EXPECT_EQ(Raised([&] {
                  Call("buffer_save_async", {RValue(index), Text("x"), RValue(0), RValue(-1)});
              }),
              "mixing async save and loads in the same group");
}

// The temprloc option lets saves go below a folder of the save area or the
// program folder, and nowhere else: not the root, not a climb out, not a
// folder that merely begins like the save area, not a symlink leading out.
TEST_F(BufferBuiltinsTest, TemprlocOpensNoFolderOutsideTheSandbox) {
    std::filesystem::create_directories(Root() + "/elsewhere");
    // The link lies inside the save area but leads out of it, so a check of the path's text alone
    // would accept it.
    std::filesystem::create_symlink(Root() + "/elsewhere", Save() + "link");
    const struct {
        std::string folder;
        bool accepted;
    } cases[] = {
        {"/", false},
        {"", false},
        {Save() + "..", false},
        {Save() + "slots/../../elsewhere", false},
        {Root() + "/elsewhere", false},
        {Root() + "/save2", false},
        {Save() + "link", false},
        {Save() + "link/deeper", false},
        {Save() + "slots", true},
        {Program() + "saves/", true},
        {Root() + "/save", true},  // the save area itself, written without its "/"
    };
    // Targets that have to stay refused after each case, whether or not that case's folder was
    // accepted.
    const std::string outside[] = {Root() + "/elsewhere/x.sav", Root() + "/save2/x.sav", "/x.sav"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Without this, a folder accepted by one case could still be in force for the next and
        // hide a wrong answer.
        Whitelist_Clear();
        Console().clear();
        // The builtin answers 0 for accepted and refused folders alike, so the outcome is read
        // from chosenSaveFiles and the console instead.
        EXPECT_EQ(Number("buffer_async_group_option", {Text("temprloc"), Text(c.folder.c_str())}), 0);
        EXPECT_EQ(chosenSaveFiles != nullptr, c.accepted);
        // A refusal has to leave a line on the console, and an accepted folder none.
        EXPECT_EQ(Console().empty(), c.accepted);
        for (const std::string& path : outside) EXPECT_EQ(LoadSave_SavePath(path.c_str()), "") << path;
    }
    // The last case chose the save area itself, and a path below it comes back unchanged.
    EXPECT_EQ(LoadSave_SavePath((Save() + "slots/a.sav").c_str()), Save() + "slots/a.sav");
}

TEST_F(BufferBuiltinsTest, AsyncRequestsFromTheRuntimeStartAloneWhileAGroupIsOpen) {
    WriteFile(Program() + "ten.bin", "0123456789");
    int index = Create(0, BUFFER_TYPE_GROW);
    Call("buffer_write", {RValue(index), RValue(BUFFER_DT_TEXT), Text("xy")});
    Call("buffer_async_group_begin", {Text("g")});
    Call("buffer_save_async", {RValue(index), Text("one.dat"), RValue(0), RValue(-1)});
    // Called directly and not through the builtin, so it gets an id of its own at once, where a
    // script's call inside the open group would give -1.
    int load = BufferAsync_QueueLoad(index, "ten.bin", 0, -1, nullptr, nullptr, false, "");
    int save = BufferAsync_QueueSave(index, "two.dat", 0, -1, nullptr, nullptr, false, "own");
    EXPECT_GE(load, 0);
    EXPECT_GE(save, 0);
    // A bad index raises from the direct call as well, and no request is queued for it: the pass
    // below delivers exactly three events.
    EXPECT_EQ(Raised([&] { BufferAsync_QueueSave(99, "x", 0, -1, nullptr, nullptr, false, "own"); }),
              "Illegal Buffer Index 99");
    // The group's request is created here and not at its begin, which makes it the newest of the
    // three.
    int group = (int)Number("buffer_async_group_end", {});
    RunPass();
    EXPECT_EQ(ReadFile(Save() + "g/one.dat"), "xy");
    EXPECT_EQ(ReadFile(Save() + "own/two.dat"), "xy");
    // The runtime's save keeps to its own folder although a group was open when it was queued.
    EXPECT_FALSE(Exists(Save() + "g/two.dat"));
    // Requests join the list at its head: the newest is delivered first.
    ASSERT_EQ(g_delivered.size(), 3u);
    EXPECT_EQ(g_delivered[0].id, group);
    EXPECT_EQ(g_delivered[1].id, save);
    EXPECT_EQ(g_delivered[2].id, load);
    // The load replaced the two bytes with the file's ten. Both saves still wrote "xy", since
    // their bytes were copied when they were queued.
    EXPECT_EQ(Buffer_Get(index)->size, 10);
}

TEST_F(BufferBuiltinsTest, AsyncLoadsHoldTheirBufferUntilTheEvent) {
    WriteFile(Program() + "ten.bin", "0123456789");
    // The same ten-byte file goes into a buffer that cannot grow and one that can; the third load
    // names a file that does not exist.
    int fixed = Create(4, BUFFER_TYPE_FIXED);
    int grow = Create(4, BUFFER_TYPE_GROW);
    int missing = Create(4, BUFFER_TYPE_GROW);
    Call("buffer_load_async", {RValue(fixed), Text("ten.bin"), RValue(0), RValue(-1)});
    Call("buffer_load_async", {RValue(grow), Text("ten.bin"), RValue(0), RValue(-1)});
    Call("buffer_load_async", {RValue(missing), Text("none.bin"), RValue(0), RValue(-1)});
    // The queued load counts as a user of the buffer, so a script cannot delete the memory the
    // pass is going to fill.
    EXPECT_EQ(Raised([&] { Call("buffer_delete", {RValue(fixed)}); }),
              "Cannot delete buffer, it's in use by 1 others");
    RunPass();
    // The fixed buffer keeps its 4 bytes and takes the start of the file, while the growing one
    // below is enlarged to all 10.
    EXPECT_EQ(std::string((char*)Buffer_Get(fixed)->data, 4), "0123");
    EXPECT_EQ(Buffer_Get(grow)->size, 10);
    ASSERT_EQ(g_delivered.size(), 3u);  // newest first
    // Entry 0 is the missing file, queued last, with status 0 for failure; entry 2 is the fixed
    // buffer's load, which counts as a success although the file was cut.
    EXPECT_EQ(g_delivered[0].status, 0);
    EXPECT_EQ(g_delivered[2].status, 1);
    // The hold ends with the event, so the delete that was refused above now goes through.
    Call("buffer_delete", {RValue(fixed)});
    EXPECT_EQ(Buffer_Get(fixed), nullptr);
}

}  // namespace
