// Stack, queue and priority-queue builtins.
#include "runtime/lib/ds_builtins.h"
#include "runtime/lib/ds_queue.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"

namespace {

// Connects script function names to the stack, queue and priority-queue classes. The three
// register functions instantiate a few shared templates with a class, its kind and sometimes a
// member function, so creating, destroying, clearing and peeking each have one body here;
// dequeuing and the priority operations have their own. Apart from creation, a routine here turns
// its first argument into a pointer through the table of that kind, and a null pointer means there
// is nothing to do. An index is usable from the moment create fills its slot until destroy empties
// it.
CDS_Queue* QueueArg(RValue* args, int pos = 0) { return DsArg<CDS_Queue, DS_KIND_QUEUE>(args, pos); }
CDS_Priority* PriorityArg(RValue* args, int pos = 0) { return DsArg<CDS_Priority, DS_KIND_PRIORITY>(args, pos); }

// The table holds untyped pointers and F_Destroy casts back to T from Kind alone, so T and Kind
// must be paired the same way in create and destroy.
template <typename T, int Kind>
BUILTIN_ROUTINE(F_Create) {
    DsTable& table = Ds_Table(Kind);
    int32_t index = DsTable_AllocIndex(table);
    table.m_items[index] = new T();
    // The result carries the kind along with the index. It is set last, when the slot already
    // holds the new object.
    Ds_SetReference(&result, Kind, index);
}

// Works from the index instead of DsArg because the slot itself must be emptied, not just the
// object found.
template <typename T, int Kind>
BUILTIN_ROUTINE(F_Destroy) {
    int32_t index = DsArg_Index(args, 0, Kind);
    DsTable& table = Ds_Table(Kind);
    if (T* structure = static_cast<T*>(DsTable_Get(table, index))) {
        // The slot is emptied before the delete, so a lookup made while the destructor runs cannot
        // reach a half-destroyed object.
        table.m_items[index] = nullptr;
        delete structure;
    }
}

template <typename T, int Kind>
BUILTIN_ROUTINE(F_Clear) {
    // Empties the structure but keeps it in its slot, so the script's index stays usable.
    if (T* structure = DsArg<T, Kind>(args)) structure->Clear();
}

// The copy of what the structure's accessor gives, or undefined when there is
// no structure or nothing to give.
template <typename T, int Kind, RValue* (T::*Get)()>
BUILTIN_ROUTINE(F_CopyOf) {
    // Get runs before the copy. With Pop as Get, the pointer it returns must therefore stay
    // readable after the element has been removed.
    T* structure = DsArg<T, Kind>(args);
    DsResult_CopyOrUndefined(result, structure ? (structure->*Get)() : nullptr);
}

// ---- queues ----

BUILTIN_ROUTINE(F_DsQueueDequeue) {
    // Dequeue hands back a pointer to the removed value, not a copy. The value is copied to the
    // result first and released afterwards; the other order would copy from a value already given
    // up.
    CDS_Queue* queue = QueueArg(args);
    RValue* out = queue ? queue->Dequeue() : nullptr;
    DsResult_CopyOrUndefined(result, out);
    if (out) {
        out->ReleaseIfHeap();
        // Turns the vacated cell into a plain number, so a later overwrite or clear of that
        // storage has no reference left to release a second time.
        out->v64 = 0;
        out->flags = 0;
        out->kind = VALUE_NUMBER;
    }
}

// ---- priority queues ----

// Value and priority: add, or change the priority of a value.
template <void (CDS_Priority::*Op)(const RValue*, const RValue*)>
BUILTIN_ROUTINE(F_DsPriorityValueAndPriority) {
    // args[0] is the structure, args[1] the value and args[2] the priority, which is why both
    // names using this are registered with 3 arguments.
    if (CDS_Priority* priority = PriorityArg(args)) (priority->*Op)(&args[1], &args[2]);
}

BUILTIN_ROUTINE(F_DsPriorityFindPriority) {
    // The entry stays in the queue; only its priority is copied out. A null from FindPriority
    // gives undefined, the same answer as for a missing structure.
    CDS_Priority* priority = PriorityArg(args);
    DsResult_CopyOrUndefined(result, priority ? priority->FindPriority(&args[1]) : nullptr);
}

BUILTIN_ROUTINE(F_DsPriorityDeleteValue) {
    if (CDS_Priority* priority = PriorityArg(args)) priority->DeleteValue(&args[1]);
}

// Removes the least or greatest entry into the result.
template <void (CDS_Priority::*Delete)(RValue*)>
BUILTIN_ROUTINE(F_DsPriorityDeleteEnd) {
    // Delete writes into the result itself, so no pointer to a removed entry has to outlive the
    // call. Without a structure the result is left as the caller set it.
    if (CDS_Priority* priority = PriorityArg(args)) (priority->*Delete)(&result);
}

}  // namespace

// The first number in each registration is the argument count, structure included. It must cover
// the highest args index the routine reads.
void DsBuiltins_RegisterStacks() {
    Code_Function_Add("ds_stack_create", F_Create<CDS_Stack, DS_KIND_STACK>, 0, 1);
    Code_Function_Add("ds_stack_destroy", F_Destroy<CDS_Stack, DS_KIND_STACK>, 1, 1);
    Code_Function_Add("ds_stack_clear", F_Clear<CDS_Stack, DS_KIND_STACK>, 1, 1);
    Code_Function_Add("ds_stack_copy", DsBuiltin_Copy<CDS_Stack, DS_KIND_STACK>, 2, 1);
    Code_Function_Add("ds_stack_size", DsBuiltin_Size<CDS_Stack, DS_KIND_STACK>, 1, 1);
    Code_Function_Add("ds_stack_empty", DsBuiltin_Empty<CDS_Stack, DS_KIND_STACK>, 1, 1);
    // Push takes any number of values after the stack, hence -1 in place of a fixed count.
    Code_Function_Add("ds_stack_push", DsBuiltin_AddEach<CDS_Stack, DS_KIND_STACK, &CDS_Stack::Push>, -1, 1);
    // Pop and Top share one body and differ only in the accessor, which decides whether the value
    // stays on the stack.
    Code_Function_Add("ds_stack_pop", F_CopyOf<CDS_Stack, DS_KIND_STACK, &CDS_Stack::Pop>, 1, 1);
    Code_Function_Add("ds_stack_top", F_CopyOf<CDS_Stack, DS_KIND_STACK, &CDS_Stack::Top>, 1, 1);
    Code_Function_Add("ds_stack_write", DsBuiltin_Write<CDS_Stack, DS_KIND_STACK>, 1, 1);
    Code_Function_Add("ds_stack_read", DsBuiltin_Read<CDS_Stack, DS_KIND_STACK>, 2, 1);
}

void DsBuiltins_RegisterQueues() {
    Code_Function_Add("ds_queue_create", F_Create<CDS_Queue, DS_KIND_QUEUE>, 0, 1);
    Code_Function_Add("ds_queue_destroy", F_Destroy<CDS_Queue, DS_KIND_QUEUE>, 1, 1);
    Code_Function_Add("ds_queue_clear", F_Clear<CDS_Queue, DS_KIND_QUEUE>, 1, 1);
    Code_Function_Add("ds_queue_copy", DsBuiltin_Copy<CDS_Queue, DS_KIND_QUEUE>, 2, 1);
    Code_Function_Add("ds_queue_size", DsBuiltin_Size<CDS_Queue, DS_KIND_QUEUE>, 1, 1);
    Code_Function_Add("ds_queue_empty", DsBuiltin_Empty<CDS_Queue, DS_KIND_QUEUE>, 1, 1);
    Code_Function_Add("ds_queue_enqueue", DsBuiltin_AddEach<CDS_Queue, DS_KIND_QUEUE, &CDS_Queue::Enqueue>,
                      -1, 1);
    // Has its own routine instead of F_CopyOf because the dequeued cell must be released after the
    // copy.
    Code_Function_Add("ds_queue_dequeue", F_DsQueueDequeue, 1, 1);
    Code_Function_Add("ds_queue_head", F_CopyOf<CDS_Queue, DS_KIND_QUEUE, &CDS_Queue::Head>, 1, 1);
    Code_Function_Add("ds_queue_tail", F_CopyOf<CDS_Queue, DS_KIND_QUEUE, &CDS_Queue::Tail>, 1, 1);
    Code_Function_Add("ds_queue_write", DsBuiltin_Write<CDS_Queue, DS_KIND_QUEUE>, 1, 1);
    Code_Function_Add("ds_queue_read", DsBuiltin_Read<CDS_Queue, DS_KIND_QUEUE>, 2, 1);
}

void DsBuiltins_RegisterPriorities() {
    Code_Function_Add("ds_priority_create", F_Create<CDS_Priority, DS_KIND_PRIORITY>, 0, 1);
    Code_Function_Add("ds_priority_destroy", F_Destroy<CDS_Priority, DS_KIND_PRIORITY>, 1, 1);
    Code_Function_Add("ds_priority_clear", F_Clear<CDS_Priority, DS_KIND_PRIORITY>, 1, 1);
    Code_Function_Add("ds_priority_copy", DsBuiltin_Copy<CDS_Priority, DS_KIND_PRIORITY>, 2, 1);
    Code_Function_Add("ds_priority_size", DsBuiltin_Size<CDS_Priority, DS_KIND_PRIORITY>, 1, 1);
    Code_Function_Add("ds_priority_empty", DsBuiltin_Empty<CDS_Priority, DS_KIND_PRIORITY>, 1, 1);
    Code_Function_Add("ds_priority_add", F_DsPriorityValueAndPriority<&CDS_Priority::Add>, 3, 1);
    Code_Function_Add("ds_priority_change_priority",
                      F_DsPriorityValueAndPriority<&CDS_Priority::ChangePriority>, 3, 1);
    Code_Function_Add("ds_priority_find_priority", F_DsPriorityFindPriority, 2, 1);
    Code_Function_Add("ds_priority_delete_value", F_DsPriorityDeleteValue, 2, 1);
    // The delete pair goes through F_DsPriorityDeleteEnd, which removes the entry; the find pair
    // goes through F_CopyOf and copies what the accessor points to.
    Code_Function_Add("ds_priority_delete_min", F_DsPriorityDeleteEnd<&CDS_Priority::DeleteMin>, 1, 1);
    Code_Function_Add("ds_priority_find_min",
                      F_CopyOf<CDS_Priority, DS_KIND_PRIORITY, &CDS_Priority::FindMin>, 1, 1);
    Code_Function_Add("ds_priority_delete_max", F_DsPriorityDeleteEnd<&CDS_Priority::DeleteMax>, 1, 1);
    Code_Function_Add("ds_priority_find_max",
                      F_CopyOf<CDS_Priority, DS_KIND_PRIORITY, &CDS_Priority::FindMax>, 1, 1);
    Code_Function_Add("ds_priority_write", DsBuiltin_Write<CDS_Priority, DS_KIND_PRIORITY>, 1, 1);
    Code_Function_Add("ds_priority_read", DsBuiltin_Read<CDS_Priority, DS_KIND_PRIORITY>, 2, 1);
}
