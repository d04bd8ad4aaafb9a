// The link's data-structure pages and element writes on structures made by
// the builtins: how a page's start picks its elements, the grid's columns,
// and positions outside a structure, which are never read or written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/debug/debug_dumps.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/lib/tests/ds_fixture.h"

namespace {

// Builds data structures through the script builtins, has Debug_WriteDsPage write pages of them
// into a byte vector, and checks what comes out. PageOf joins the two halves: it writes a page and
// Read decodes it into header words of 4 bytes followed by 12-byte records, a zero word and then a
// double. Pages that do not fit this form, such as a priority queue's, are checked on the raw
// bytes instead. The last test also changes elements with Debug_SetDsElement and reads them back
// through pages or builtins. The enumerators are sent as raw kind numbers, so their values must
// agree with the ones the page writer expects.
enum Kind : uint32_t { kList = 0, kMap = 1, kStack = 2, kQueue = 3, kPriority = 4, kGrid = 5 };

// A page read back: its header words and the numbers of its value records.
struct Page {
    std::vector<uint32_t> head;
    std::vector<double> values;
    size_t size = 0;
};

// Decodes by advancing one offset over the bytes. A page shorter than its header gives fewer head
// words, so callers check head before indexing it. A list page of 20 numbers takes 8 + 20 * 12 =
// 248 bytes.
Page Read(const std::vector<uint8_t>& bytes, int headWords) {
    Page page;
    page.size = bytes.size();
    size_t at = 0;
    // Past the end this yields 0 but still advances, so a cut-off word leaves the offset beyond
    // the size and the closing check reports it.
    auto u32 = [&] {
        uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, &bytes[at], 4);
        at += 4;
        return v;
    };
    for (int i = 0; i < headWords && at < bytes.size(); ++i) page.head.push_back(u32());
    while (at + 12 <= bytes.size()) {
        // The call inside the check also steps over the record's first word, so it must stay even
        // if the check is dropped.
        EXPECT_EQ(u32(), 0u) << "a number's record";
        double v;
        // Copied rather than cast because the double need not lie on an 8-byte boundary: after a
        // two-word header the first one starts at byte 12.
        std::memcpy(&v, &bytes[at], 8);
        at += 8;
        page.values.push_back(v);
    }
    // Leftover bytes, too few for another record, are a failure as well.
    EXPECT_EQ(at, bytes.size());
    return page;
}

class DebugPagesTest : public DsTest {
protected:
    // A grid's header has three words, the other kinds' two; a wrong count would shift every
    // record that follows. The index is a double because the builtins hand out their handles as
    // numbers.
    Page PageOf(uint32_t kind, double index, int32_t start) {
        std::vector<uint8_t> bytes;
        WireWriter out(bytes);
        Debug_WriteDsPage(out, kind, int32_t(index), start);
        return Read(bytes, kind == kGrid ? 3 : 2);
    }
    // Each element equals its position, so the values on a page show directly where it started.
    double List(int count) {
        const double list = N(Call("ds_list_create"));
        for (int i = 0; i < count; ++i) Call("ds_list_add", {Num(list), Num(i)});
        return list;
    }
    // The end is excluded: Range(50, 60) holds the ten values 50 to 59.
    static std::vector<double> Range(int from, int to) {
        std::vector<double> values;
        for (int i = from; i < to; ++i) values.push_back(i);
        return values;
    }
};

TEST_F(DebugPagesTest, AListPageStartsWhereAskedAndSendsAtMostFifty) {
    // Both lists stay alive together, so their handles differ and the loop below can tell from the
    // handle which size to expect.
    const double sixty = List(60), twenty = List(20);
    struct Row {
        double list;
        int32_t start;
        uint32_t n;
        std::vector<double> values;
    } rows[] = {
        {sixty, -1, 0, {}},  // too long to send whole
        {sixty, 50, 10, Range(50, 60)},
        {sixty, 60, 0, {}},
        {sixty, 70, 0xFFFFFFF6u, {}},  // n = size - start, and nothing follows
        {twenty, -1, 20, Range(0, 20)},
        {sixty, 0, 50, Range(0, 50)},
    };
    // The first header word is the full size of the list, the second the count for this page.
    // Start 50 of 60 leaves 10; start 70 gives 60 - 70 = -10, which is 0xFFFFFFF6 as an unsigned
    // word.
    for (const Row& row : rows) {
        const Page page = PageOf(kList, row.list, row.start);
        ASSERT_EQ(page.head.size(), 2u);
        EXPECT_EQ(page.head[0], row.list == sixty ? 60u : 20u) << row.start;
        EXPECT_EQ(page.head[1], row.n) << row.start;
        EXPECT_EQ(page.values, row.values) << row.start;
    }
}

TEST_F(DebugPagesTest, StacksCountFromTheTopQueuesFromTheHeadPrioritiesInStorageOrder) {
    const double stack = N(Call("ds_stack_create"));
    // The last value pushed is on top, so start 0 gives 3, 2, 1 and start 1 leaves out the 3.
    for (double v : {1.0, 2.0, 3.0}) Call("ds_stack_push", {Num(stack), Num(v)});
    EXPECT_EQ(PageOf(kStack, stack, 0).values, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(PageOf(kStack, stack, 1).values, (std::vector<double>{2, 1}));

    const double queue = N(Call("ds_queue_create"));
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0}) Call("ds_queue_enqueue", {Num(queue), Num(v)});
    // Taking two elements out moves the head away from the first one added, so position 0 must now
    // be the 3, and both header words count the three that are left.
    Call("ds_queue_dequeue", {Num(queue)}), Call("ds_queue_dequeue", {Num(queue)});
    const Page head = PageOf(kQueue, queue, 0);
    EXPECT_EQ(head.head, (std::vector<uint32_t>{3, 3}));
    EXPECT_EQ(head.values, (std::vector<double>{3, 4, 5}));

    // Value then priority, both read back as numbers here.
    const double priority = N(Call("ds_priority_create"));
    Call("ds_priority_add", {Num(priority), Num(7), Num(2)});
    // The second element has the higher priority yet is expected second, so a page sorted by
    // descending priority would fail here.
    Call("ds_priority_add", {Num(priority), Num(8), Num(9)});
    // PageOf cannot decode this page: the priority follows its value as a bare double without a
    // leading word, so an element takes 20 bytes instead of a multiple of 12.
    std::vector<uint8_t> bytes;
    WireWriter out(bytes);
    Debug_WriteDsPage(out, kPriority, int32_t(priority), -1);
    // This must hold before the fixed offsets below are read. After the 8-byte header the first
    // value's double is at 12 and its priority at 20; the second element starts at 28, with its
    // doubles at 32 and 40.
    ASSERT_EQ(bytes.size(), 8u + 2 * (12 + 8));
    double values[4];
    std::memcpy(&values[0], &bytes[12], 8), std::memcpy(&values[1], &bytes[20], 8);
    std::memcpy(&values[2], &bytes[32], 8), std::memcpy(&values[3], &bytes[40], 8);
    EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{7, 2, 8, 9}));
}

TEST_F(DebugPagesTest, AGridSendsWholeOnlyUpToFourHundredCellsOrOneColumn) {
    // 10 * 40 is exactly 400 cells, the most that is sent whole; one more row makes 410.
    const double small = N(Call("ds_grid_create", {Num(10), Num(40)}));
    const double large = N(Call("ds_grid_create", {Num(10), Num(41)}));
    // With fewer than 100 rows, x * 100 + y is different for each cell, so a value names its
    // column and row.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 40; ++y) Call("ds_grid_set", {Num(small), Num(x), Num(y), Num(x * 100 + y)});
    const Page whole = PageOf(kGrid, small, -1);
    // The header holds width, height and the number of columns sent.
    EXPECT_EQ(whole.head, (std::vector<uint32_t>{10, 40, 10}));
    ASSERT_EQ(whole.values.size(), 400u);
    EXPECT_EQ(whole.values[0], 0);
    EXPECT_EQ(whole.values[39], 39) << "column by column";
    // Cell (x, y) lies at x * 40 + y, so entry 40 is the top of column 1.
    EXPECT_EQ(whole.values[40], 100);
    EXPECT_EQ(PageOf(kGrid, large, -1).head, (std::vector<uint32_t>{10, 41, 0}));
    // For a grid the start picks a single column: entry 5 of column 3 is 3 * 100 + 5 = 305.
    const Page third = PageOf(kGrid, small, 3);
    EXPECT_EQ(third.head, (std::vector<uint32_t>{10, 40, 1}));
    ASSERT_EQ(third.values.size(), 40u);
    EXPECT_EQ(third.values[5], 305);
    EXPECT_EQ(PageOf(kGrid, small, 10).head, (std::vector<uint32_t>{10, 40, 0})) << "a column outside is not read";
}

TEST_F(DebugPagesTest, AMissingStructureIsOneWordAndAnUnknownKindWritesNothing) {
    // One live list makes sure that index 99 is refused while the list table is not empty.
    List(3);
    for (uint32_t kind : {kList, kMap, kStack, kQueue, kPriority, kGrid}) {
        std::vector<uint8_t> bytes;
        WireWriter out(bytes);
        Debug_WriteDsPage(out, kind, 99, 0);
        EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF})) << kind;
        // The writer appends to this same vector, so clearing it lets the next page be measured
        // alone.
        bytes.clear();
        Debug_WriteDsPage(out, kind, -1, 0);
        EXPECT_EQ(bytes.size(), 4u) << kind;
    }
    std::vector<uint8_t> bytes;
    WireWriter out(bytes);
    // 6 is the first number after the known kinds. An empty answer keeps this case apart from a
    // missing structure, which still sends its one word.
    Debug_WriteDsPage(out, 6, 0, 0);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(DebugPagesTest, AMapPageKeepsItsOrderAndAWriteReplacesOnlyAValueInside) {
    const double map = N(Call("ds_map_create"));
    for (int i = 0; i < 30; ++i) Call("ds_map_add", {Num(map), Num(i * 7), Num(i)});
    std::vector<uint8_t> first, again;
    WireWriter a(first), b(again);
    // The order of the pairs is not assumed; two pages of an unchanged map only have to agree byte
    // for byte.
    Debug_WriteDsPage(a, kMap, int32_t(map), 0);
    Debug_WriteDsPage(b, kMap, int32_t(map), 0);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.size(), 8u + 30 * 24) << "30 pairs of number records";

    const double queue = N(Call("ds_queue_create"));
    for (double v : {1.0, 2.0, 3.0}) Call("ds_queue_enqueue", {Num(queue), Num(v)});
    const double grid = N(Call("ds_grid_create", {Num(4), Num(3)}));
    const double stack = N(Call("ds_stack_create"));
    for (double v : {1.0, 2.0}) Call("ds_stack_push", {Num(stack), Num(v)});
    const RValue nine(9.0);
    // For a grid, position is the column and row the row; the other cases leave row at 0. The
    // table pairs the last valid place with the first one outside: a queue of 3 takes 2 but not 3
    // or -1, and a 4 by 3 grid takes (3, 2) but neither column 4 nor row 3.
    struct Row {
        uint32_t kind;
        double index;
        int32_t position, row;
        bool written;
    } rows[] = {
        {kQueue, queue, 2, 0, true},  {kQueue, queue, 3, 0, false}, {kQueue, queue, -1, 0, false},
        {kGrid, grid, 3, 2, true},    {kGrid, grid, 4, 0, false},   {kGrid, grid, 0, 3, false},
        {kStack, stack, 0, 0, true},  {kStack, stack, 2, 0, false}, {kMap, map, 29, 0, true},
        {kMap, map, 30, 0, false},    {kList, 99, 0, 0, false},     {6, queue, 0, 0, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Debug_SetDsElement(r.kind, int32_t(r.index), r.position, r.row, nine), r.written)
            << r.kind << " " << r.position << "," << r.row;
    // Only the last element has changed, so the refused writes at 3 and -1 did not land on a
    // neighbour.
    EXPECT_EQ(PageOf(kQueue, queue, 0).values, (std::vector<double>{1, 2, 9}));
    EXPECT_EQ(N(Call("ds_grid_get", {Num(grid), Num(3), Num(2)})), 9);
    EXPECT_EQ(N(Call("ds_stack_top", {Num(stack)})), 9) << "position 0 is the top";
}

}  // namespace
