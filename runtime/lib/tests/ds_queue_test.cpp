#include "runtime/lib/ds_queue.h"
#include "runtime/lib/tests/ds_fixture.h"

namespace {

using DsSequences = DsTest;

TEST_F(DsSequences, StackPopsInReverse) {
    RValue s = Call("ds_stack_create");
    Call("ds_stack_push", {s, Num(1), Num(2), Num(3)});
    EXPECT_EQ(N(Call("ds_stack_top", {s})), 3);
    for (double expected : {3, 2, 1}) EXPECT_EQ(N(Call("ds_stack_pop", {s})), expected);
    EXPECT_TRUE(IsUndefined(Call("ds_stack_pop", {s})));
    EXPECT_TRUE(IsUndefined(Call("ds_stack_top", {s})));
    EXPECT_EQ(N(Call("ds_stack_empty", {s})), 1);
}

TEST_F(DsSequences, QueueKeepsOrderThroughCompactions) {
    RValue q = Call("ds_queue_create");
    for (int i = 1; i <= 40; ++i) Call("ds_queue_enqueue", {q, Num(i)});
    for (int i = 1; i <= 30; ++i) {
        EXPECT_EQ(N(Call("ds_queue_dequeue", {q})), i);
        EXPECT_EQ(N(Call("ds_queue_size", {q})), 40 - i);
    }
    EXPECT_EQ(N(Call("ds_queue_tail", {q})), 40);
    EXPECT_EQ(N(Call("ds_queue_head", {q})), 31);
    CDS_Queue* queue = static_cast<CDS_Queue*>(Ds_Table(DS_KIND_QUEUE).m_items[0]);
    EXPECT_EQ(queue->m_tail, 19);  // compacted once, at the 21st dequeue
    RValue copy = Call("ds_queue_create");
    Call("ds_queue_copy", {copy, q});
    Call("ds_queue_clear", {q});
    EXPECT_TRUE(IsUndefined(Call("ds_queue_dequeue", {q})));
    EXPECT_EQ(N(Call("ds_queue_size", {copy})), 10);
    EXPECT_EQ(N(Call("ds_queue_dequeue", {copy})), 31);
}

TEST_F(DsSequences, QueueOfStringsReleasesWhatItHandsOut) {
    RValue q = Call("ds_queue_create");
    for (int i = 0; i < 40; ++i) Call("ds_queue_enqueue", {q, Str(std::to_string(i).c_str())});
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Text(Call("ds_queue_dequeue", {q})), std::to_string(i));
}

TEST_F(DsSequences, PriorityExtremesTiesAndRemovals) {
    RValue p = Call("ds_priority_create");
    Call("ds_priority_add", {p, Str("a"), Num(5)});
    Call("ds_priority_add", {p, Str("b"), Num(5)});
    Call("ds_priority_add", {p, Str("c"), Num(1)});
    EXPECT_EQ(Text(Call("ds_priority_find_max", {p})), "a");
    EXPECT_EQ(Text(Call("ds_priority_delete_min", {p})), "c");
    EXPECT_EQ(Text(Call("ds_priority_delete_max", {p})), "a");
    EXPECT_EQ(N(Call("ds_priority_size", {p})), 1);
    EXPECT_EQ(Text(Call("ds_priority_find_min", {p})), "b");
    EXPECT_EQ(N(Call("ds_priority_find_priority", {p, Str("b")})), 5);
    EXPECT_TRUE(IsUndefined(Call("ds_priority_find_priority", {p, Str("z")})));

    RValue q = Call("ds_priority_create");
    Call("ds_priority_add", {q, Str("a"), Num(1)});
    Call("ds_priority_add", {q, Str("b"), Num(3)});
    Call("ds_priority_add", {q, Str("c"), Num(3)});
    Call("ds_priority_delete_value", {q, Str("a")});  // "c" moves into position 0
    EXPECT_EQ(Text(Call("ds_priority_find_max", {q})), "c");
    Call("ds_priority_change_priority", {q, Str("b"), Num(9)});
    EXPECT_EQ(Text(Call("ds_priority_find_max", {q})), "b");

    RValue e = Call("ds_priority_create");
    RValue removed = Call("ds_priority_delete_max", {e});
    EXPECT_EQ(removed.kind, (uint32_t)VALUE_NUMBER);
    EXPECT_EQ(N(removed), 0);
    EXPECT_TRUE(IsUndefined(Call("ds_priority_find_max", {e})));
    Call("ds_priority_copy", {e, q});
    Call("ds_priority_copy", {e, e});
    EXPECT_EQ(N(Call("ds_priority_size", {e})), 2);
}

TEST_F(DsSequences, CopiesTakeTheSourcesContents) {
    RValue a = Call("ds_stack_create"), b = Call("ds_stack_create");
    Call("ds_stack_push", {a, Str("x"), Array({1})});
    Call("ds_stack_push", {b, Num(9), Num(9), Num(9)});
    Call("ds_stack_copy", {b, a});
    EXPECT_EQ(N(Call("ds_stack_size", {b})), 2);
    EXPECT_EQ(Call("ds_stack_pop", {b}).kind, (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(Text(Call("ds_stack_pop", {b})), "x");
    EXPECT_EQ(N(Call("ds_stack_size", {a})), 2);
    EXPECT_NE(static_cast<CDS_Stack*>(Ds_Table(DS_KIND_STACK).m_items[1])->m_pProxy, nullptr);
    Call("ds_stack_destroy", {a});
    EXPECT_EQ(Raises("ds_stack_size", {a}), "ds_stack_size argument 1 invalid reference to (ds_stack)");
}

}  // namespace
