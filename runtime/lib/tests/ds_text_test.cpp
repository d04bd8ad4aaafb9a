/*
 * Checks the hex text that the data structure write functions produce and the read functions
 * accept, for lists, stacks, queues, priority queues, maps and grids. Tests either write a
 * structure and read the text into a fresh one, or build a stream by hand with Hex() and feed that
 * in. In the binary form a version number comes first, then sizes, then values led by their kind,
 * with integers and doubles spelled low byte first. The later tests cover refused versions, older
 * layouts, kinds without a payload, the separate colon form for maps and counts larger than the
 * text can hold.
 */
#include "runtime/io/stream.h"
#include "runtime/lib/ds_grid.h"
#include "runtime/lib/ds_list.h"
#include "runtime/lib/ds_map.h"
#include "runtime/lib/tests/ds_fixture.h"

namespace {

using DsText = DsTest;

// Hex spelling of a stream built by the test.
std::string Hex(void (*build)(CStream&)) {
    // The builder is a plain function pointer, so lambdas passed here can't capture anything;
    // whatever they write must be spelled inside them.
    CStream stream;
    build(stream);
    return stream.ToHex();
}

TEST_F(DsText, ListWritesTheKnownTextAndReadsItBack) {
    RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, Num(1), Str("a"), Undef()});
    std::string text = Text(Call("ds_list_write", {l}));
    // Reading the bytes: 2F010000 is version 303 and 03000000 the count. Kind 0 is followed by the
    // eight bytes of 1.0 (F03F at the end), kind 1 by length 1 and the byte 61 for "a", and kind
    // 5, undefined, by nothing.
    EXPECT_EQ(text, "2F0100000300000000000000000000000000F03F01000000010000006105000000");
    RValue back = Call("ds_list_create");
    // The text holds only hex digits, so passing it through c_str() can't cut it short, even
    // though the stream it spells is full of zero bytes.
    Call("ds_list_read", {back, Str(text.c_str())});
    EXPECT_EQ(N(Call("ds_list_size", {back})), 3);
    EXPECT_EQ(N(Call("ds_list_find_value", {back, Num(0)})), 1);
    EXPECT_EQ(Text(Call("ds_list_find_value", {back, Num(1)})), "a");
    EXPECT_TRUE(IsUndefined(Call("ds_list_find_value", {back, Num(2)})));
    // Lower-case digits read the same.
    std::string lower = text;
    for (char& c : lower) c = (char)std::tolower(c);
    RValue third = Call("ds_list_create");
    Call("ds_list_read", {third, Str(lower.c_str())});
    EXPECT_EQ(Text(Call("ds_list_find_value", {third, Num(1)})), "a");
}

TEST_F(DsText, EveryKindRoundTripsThroughItsText) {
    RValue s = Call("ds_stack_create"), q = Call("ds_queue_create"), p = Call("ds_priority_create");
    // The array is pushed last, so it must be the first value popped from the copy, with "two"
    // after it. A reader that reversed the order would return 1 first.
    Call("ds_stack_push", {s, Num(1), Str("two"), Array({3, 4})});
    for (int i = 0; i < 20; ++i) Call("ds_queue_enqueue", {q, Num(i)});
    // Twenty in and eighteen out leaves 18 and 19. The copy must have size 2 and give 18 first, so
    // values already dequeued must not come back through the text.
    for (int i = 0; i < 18; ++i) Call("ds_queue_dequeue", {q});
    Call("ds_priority_add", {p, Str("low"), Num(1)});
    Call("ds_priority_add", {p, Str("high"), Num(8)});
    RValue s2 = Call("ds_stack_create"), q2 = Call("ds_queue_create"), p2 = Call("ds_priority_create");
    Call("ds_stack_read", {s2, Call("ds_stack_write", {s})});
    Call("ds_queue_read", {q2, Call("ds_queue_write", {q})});
    Call("ds_priority_read", {p2, Call("ds_priority_write", {p})});
    RValue top = Call("ds_stack_pop", {s2});
    // A fatal check, because the next lines follow pArray, which is only meaningful for an array.
    ASSERT_EQ(top.kind, (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(top.pArray->m_length, 2);
    EXPECT_EQ(top.pArray->m_elements[1].val, 4);
    EXPECT_EQ(Text(Call("ds_stack_pop", {s2})), "two");
    EXPECT_EQ(N(Call("ds_queue_size", {q2})), 2);
    EXPECT_EQ(N(Call("ds_queue_dequeue", {q2})), 18);
    EXPECT_EQ(Text(Call("ds_priority_find_max", {p2})), "high");
    EXPECT_EQ(N(Call("ds_priority_find_priority", {p2, Str("low")})), 1);

    RValue m = Call("ds_map_create"), m2 = Call("ds_map_create");
    Call("ds_map_add", {m, Str("k"), Num(2)});
    // One string key and one number key, so the text has to keep the kind of a key as well as that
    // of its value.
    Call("ds_map_add", {m, Num(3), Str("v")});
    Call("ds_map_read", {m2, Call("ds_map_write", {m})});
    EXPECT_EQ(N(Call("ds_map_find_value", {m2, Str("k")})), 2);
    EXPECT_EQ(Text(Call("ds_map_find_value", {m2, Num(3)})), "v");
}

TEST_F(DsText, GridCellsGoColumnByColumn) {
    RValue g = Call("ds_grid_create", {Num(2), Num(2)});
    double v = 1;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) Call("ds_grid_set", {g, Num(x), Num(y), Num(v++)});
    std::string text = Text(Call("ds_grid_write", {g}));
    std::string expected = Hex([](CStream& s) {
        s.WriteInt(603);
        s.WriteInt(2);
        s.WriteInt(2);
        for (double cell : {1.0, 2.0, 3.0, 4.0}) {
            s.WriteInt(0);
            s.WriteDouble(cell);
        }
    });
    EXPECT_EQ(text, expected);
    // Deliberately smaller than the saved grid: cells (0,1) and (1,0) exist after the read only if
    // it takes its size from the text.
    RValue back = Call("ds_grid_create", {Num(1), Num(1)});
    Call("ds_grid_read", {back, Str(text.c_str())});
    EXPECT_EQ(N(Call("ds_grid_get", {back, Num(0), Num(1)})), 2);
    EXPECT_EQ(N(Call("ds_grid_get", {back, Num(1), Num(0)})), 3);
}

TEST_F(DsText, UnknownVersionsLeaveStructuresAloneButAMapIsClearedFirst) {
    RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, Num(5)});
    // One above the 303 that the list writer emits. The stream declares zero items, so a list that
    // still has size 1 shows the read stopped at the version and did not replace the contents.
    std::string v304 = Hex([](CStream& s) {
        s.WriteInt(304);
        s.WriteInt(0);
    });
    Call("ds_list_read", {l, Str(v304.c_str())});
    EXPECT_EQ(N(Call("ds_list_size", {l})), 1);
    RValue m = Call("ds_map_create");
    Call("ds_map_add", {m, Num(1), Num(1)});
    std::string v404 = Hex([](CStream& s) {
        s.WriteInt(404);
        s.WriteInt(0);
    });
    // The map holds one entry before this call and none after it, so unlike a list it does not
    // keep its old contents when the version is unknown.
    Call("ds_map_read", {m, Str(v404.c_str())});
    EXPECT_EQ(N(Call("ds_map_size", {m})), 0);
}

TEST_F(DsText, LegacyAndOlderValueForms) {
    std::string legacy = Hex([](CStream& s) {
        s.WriteInt(302);
        s.WriteInt(2);
        // In the legacy layout an item carries its kind, a double and a string, whichever of the
        // two is used. The extra argument 1 on the read selects this layout; the same version 302
        // is read below without it as form 2.
        s.WriteInt(0), s.WriteDouble(7), s.WriteString("7", 1);
        s.WriteInt(1), s.WriteDouble(0), s.WriteString("", 0);
    });
    RValue l = Call("ds_list_create");
    Call("ds_list_read", {l, Str(legacy.c_str()), Num(1)});
    EXPECT_EQ(Text(Call("ds_list_find_value", {l, Num(0)})), "7");
    EXPECT_EQ(Text(Call("ds_list_find_value", {l, Num(1)})), "");

    // Form 1: arrays are two levels of rows; form 2: a count of 1 means one flat row.
    std::string form1 = Hex([](CStream& s) {
        s.WriteInt(301);
        s.WriteInt(1);
        // Kind 2 is an array, here with 2 rows. Row 0 has one item, the number 5, and row 1 has
        // none, so the result is [[5], []].
        s.WriteInt(2), s.WriteInt(2);
        s.WriteInt(1), s.WriteInt(0), s.WriteDouble(5);
        s.WriteInt(0);
    });
    // The same list is read into again. Index 0 now gives the array instead of the earlier 7, so a
    // read replaces the contents and does not append.
    Call("ds_list_read", {l, Str(form1.c_str())});
    RValue rows = Call("ds_list_find_value", {l, Num(0)});
    ASSERT_EQ(rows.kind, (uint32_t)VALUE_ARRAY);
    ASSERT_EQ(rows.pArray->m_length, 2);
    EXPECT_EQ(rows.pArray->m_elements[0].pArray->m_elements[0].val, 5);
    EXPECT_EQ(rows.pArray->m_elements[1].pArray->m_length, 0);

    std::string form2 = Hex([](CStream& s) {
        s.WriteInt(302);
        s.WriteInt(1);
        // Kind 2, then a row count of 1, then a length of 2. The single row is unwrapped, so the
        // value is [5, true] and not [[5, true]]; kind 13 stores its truth value as a double.
        s.WriteInt(2), s.WriteInt(1), s.WriteInt(2);
        s.WriteInt(0), s.WriteDouble(5), s.WriteInt(13), s.WriteDouble(1);
    });
    Call("ds_list_read", {l, Str(form2.c_str())});
    RValue flat = Call("ds_list_find_value", {l, Num(0)});
    ASSERT_EQ(flat.pArray->m_length, 2);
    EXPECT_EQ(flat.pArray->m_elements[1].kind, (uint32_t)VALUE_BOOL);
}

TEST_F(DsText, UnsupportedKindsWriteTheirKindAlone) {
    RValue l = Call("ds_list_create");
    RValue object;
    object.kind = VALUE_STRUCT;
    object.pObj = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Call("ds_list_add", {l, object, Num(1)});
    std::string text = Text(Call("ds_list_write", {l}));
    // Characters 0 to 15 hold the version and the count, so the first value's kind starts at 16.
    // The struct leaves just its kind, 6, which the reader turns into undefined. As no payload
    // follows, the reader stays in step and still finds the 1 behind it.
    EXPECT_EQ(text.substr(16, 8), "06000000");
    RValue back = Call("ds_list_create");
    Call("ds_list_read", {back, Str(text.c_str())});
    EXPECT_TRUE(IsUndefined(Call("ds_list_find_value", {back, Num(0)})));
    EXPECT_EQ(N(Call("ds_list_find_value", {back, Num(1)})), 1);
}

TEST_F(DsText, MapColonForm) {
    // The leading digit gives the kinds: 0 is number key and number value, 1 string key and number
    // value, 3 strings for both. Strings are hex bytes, 6B being "k". Numbers are doubles with the
    // high byte first, and missing digits on the right count as zero, so 3FF0 is 1.0.
    struct Case {
        const char* text;
        RValue key;
        RValue value;
    } cases[] = {
        {"1:6B:3FF0000000000000", Str("k"), Num(1)},
        {"3:6B6579:76616C7565", Str("key"), Str("value")},
        {"0:3FF0:4000000000000000", Num(1), Num(2)},
    };
    for (Case& c : cases) {
        RValue m = Call("ds_map_create");
        Call("ds_map_read", {m, Str(c.text)});
        RValue found = Call("ds_map_find_value", {m, c.key});
        EXPECT_EQ(Ds_Compare(&found, &c.value), 0) << c.text;
    }
    RValue m = Call("ds_map_create");
    Call("ds_map_read", {m, Str("0:3FF0:1,0:3FF0:2")});  // repeated keys stay repeated
    EXPECT_EQ(N(Call("ds_map_size", {m})), 2);
}

TEST_F(DsText, HostileCountsAreBoundedByTheText) {
    std::string huge = Hex([](CStream& s) {
        s.WriteInt(303);
        // Claims 2147483647 values, but only 12 bytes follow. The shortest value is a bare 4-byte
        // kind, so at most 12 / 4 = 3 values can exist, which is the limit checked below.
        s.WriteInt(0x7fffffff);
        s.WriteInt(0), s.WriteDouble(1);
    });
    RValue l = Call("ds_list_create");
    Call("ds_list_read", {l, Str(huge.c_str())});
    EXPECT_LE(N(Call("ds_list_size", {l})), 3);
    std::string grid = Hex([](CStream& s) {
        s.WriteInt(603);
        // Ten billion cells are announced and none follow; the grid must keep its width of 1.
        s.WriteInt(100000), s.WriteInt(100000);
    });
    RValue g = Call("ds_grid_create", {Num(1), Num(1)});
    Call("ds_grid_read", {g, Str(grid.c_str())});
    EXPECT_EQ(N(Call("ds_grid_width", {g})), 1);
    std::string queue = Hex([](CStream& s) {
        s.WriteInt(203);
        // No values follow these three integers. The queue still reports size 2, and after two
        // dequeues it must behave as empty and return undefined.
        s.WriteInt(50), s.WriteInt(-3), s.WriteInt(2);
    });
    RValue q = Call("ds_queue_create");
    Call("ds_queue_read", {q, Str(queue.c_str())});
    EXPECT_EQ(N(Call("ds_queue_size", {q})), 2);
    Call("ds_queue_dequeue", {q});
    Call("ds_queue_dequeue", {q});
    EXPECT_TRUE(IsUndefined(Call("ds_queue_dequeue", {q})));
}

}  // namespace
