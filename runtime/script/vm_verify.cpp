// The check of outside code (see vm_verify.h): each instruction's form, then
// every path through the code with the stack it carries, item by item.
#include "runtime/script/vm_verify.h"

#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_variable.h"

namespace {

// An item on the checked stack: one of the VM_TYPE_ item types, or the
// record a with-block leaves, which only its end may pop.
constexpr int kWithRecord = 16;
// Bytes of items the stack may hold at any point.
constexpr int32_t kMaxStackBytes = 16384;

// One entry of the modelled stack. The type must match what an instruction names; known and value
// follow an int32 constant from its push to the place where it is used as a scope or a
// with-block's target.
struct Item {
    int type = VM_TYPE_DOUBLE;
    bool known = false;  // an int32 pushed as a constant
    int32_t value = 0;
    // The value counts only while both items are known, so two unknown int32 items are equal
    // whatever value still holds from before.
    bool operator==(const Item& o) const {
        return type == o.type && known == o.known && (!known || value == o.value);
    }
};
using Stack = std::vector<Item>;

// Size in bytes on the interpreter's stack. The with-record has its own type 16, outside the size
// table, which is read only for types 0 to 15; other types count as 0 bytes.
int32_t ItemBytes(int type) {
    if (type == kWithRecord) return 8;
    return type >= 0 && type < 16 ? g_VMItemSize[type] : 0;
}

// The item types an instruction may name for what it pops and pushes.
bool IsValueType(int type) {
    // INT16, CODE_STRING and NONE are missing because they are encodings in the word: an INT16
    // push leaves an INT32 item and a CODE_STRING push leaves a STRING item.
    return type == VM_TYPE_DOUBLE || type == VM_TYPE_FLOAT || type == VM_TYPE_INT32 || type == VM_TYPE_INT64 ||
           type == VM_TYPE_BOOL || type == VM_TYPE_VARIABLE || type == VM_TYPE_STRING;
}
// What an assignment pops as its value.
bool IsAssignable(int type) {
    // The value types without FLOAT: a float on the stack has to go through a conversion before an
    // assignment may pop it.
    return type == VM_TYPE_DOUBLE || type == VM_TYPE_INT32 || type == VM_TYPE_INT64 || type == VM_TYPE_BOOL ||
           type == VM_TYPE_VARIABLE || type == VM_TYPE_STRING;
}

// Copied with memcpy, so the code buffer needs no four-byte alignment; the word is taken in the
// machine's own byte order.
uint32_t Word(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// Runs the code on item types instead of values. Run marks where instructions start, then works
// through a queue of offsets; Step applies one instruction to a copy of the stack held for its
// offset, and Reach hands the result to each successor, queueing it again when that changed what
// is held there. The first failure ends the run and leaves its reason in m_why.
class Verifier {
public:
    // The code is borrowed and not copied, so it has to stay in place and unchanged until Run
    // returns.
    Verifier(const uint8_t* code, int32_t size) : m_code(code), m_size(size) {}

    // First pass: step from instruction to instruction by length, so the second pass can tell a
    // start from an operand. Second pass: follow the paths from offset 0 until the queue is empty.
    // Code that no path reaches gets only the length check.
    bool Run() {
        if (!m_code || m_size <= 0 || (m_size & 3)) return Fail(0, "the code is empty or not whole words");
        m_starts.assign(size_t(m_size / 4), false);
        // The walk relies on a length that is positive and whole words. A 12-byte code whose
        // instructions are 8 and 4 bytes long gives starts at 0 and 8; offset 4 stays false, being
        // an operand.
        for (int32_t p = 0; p < m_size;) {
            const int32_t length = VM_InstructionLength(Word(m_code + p));
            if (p + length > m_size) return Fail(p, "the instruction runs past the code's end");
            m_starts[size_t(p / 4)] = true;
            p += length;
        }
        // An offset without a stack has not been reached yet, which differs from one reached with
        // an empty stack.
        m_states.assign(size_t(m_size / 4), std::nullopt);
        m_queued.assign(size_t(m_size / 4), false);
        // Execution enters at offset 0 with nothing on the stack; this also puts the first entry
        // in the queue.
        if (!Reach(0, 0, Stack{})) return false;
        while (!m_work.empty()) {
            const int32_t p = m_work.front();
            m_work.pop_front();
            // Cleared before the step, so that a path leading back to this offset can queue it
            // again.
            m_queued[size_t(p / 4)] = false;
            // A copy, because Step changes the stack while the held one must stay as the state
            // later paths are compared with.
            Stack stack = *m_states[size_t(p / 4)];
            if (!Step(p, std::move(stack))) return false;
        }
        // The queue does run dry: a held stack never changes its depth or types after the first
        // arrival, and each of its items can turn from known to unknown once at most.
        return true;
    }

    const std::string& Why() const { return m_why; }

private:
    // Returns false in every case, so callers can return its result directly. Fail(8, "x") leaves
    // "offset 8: x".
    bool Fail(int32_t at, const std::string& what) {
        m_why = "offset " + std::to_string(at) + ": " + what;
        return false;
    }

    // The code's end: nothing left but the result, a value.
    bool End(int32_t from, const Stack& stack) {
        // Running off the end is allowed with an empty stack or one VARIABLE item. A single double
        // left there fails, as does a with-record.
        if (stack.empty() || (stack.size() == 1 && stack[0].type == VM_TYPE_VARIABLE)) return true;
        return Fail(from, "the code ends with more than its result on the stack");
    }

    // A path goes on at target with this stack.
    bool Reach(int32_t from, int64_t target, const Stack& stack) {
        // The end is a valid target but has no entry in m_starts or m_states, so it is handled
        // before either is indexed.
        if (target == m_size) return End(from, stack);
        // The order matters: range and alignment are settled before target / 4 is used as an
        // index.
        if (target < 0 || target > m_size || (target & 3) || !m_starts[size_t(target / 4)])
            return Fail(from, "a branch lands outside the code or inside an instruction");
        std::optional<Stack>& state = m_states[size_t(target / 4)];
        if (!state) {
            // The first arrival sets the depth and types that later paths have to match.
            state = stack;
        } else {
            // Each instruction is checked against one stack layout per offset, so two paths may
            // not bring different depths to the same place.
            if (state->size() != stack.size()) return Fail(from, "paths meet with stacks of different depths");
            bool changed = false;
            for (size_t i = 0; i < stack.size(); ++i) {
                Item& held = (*state)[i];
                if (held.type != stack[i].type) return Fail(from, "paths meet with items of different types");
                // A constant that differs between paths is a constant no more.
                if (held.known && !(held == stack[i])) {
                    // If one path brings the constant 3 and another 5, the item stays an int32 but
                    // is unknown from here on. The offset must then be stepped again, since an
                    // instruction that accepted 3 as a scope has to fail now.
                    held.known = false;
                    changed = true;
                }
            }
            // Nothing new was learned, so the offset is not queued again; this is what ends the
            // walk round a with-block.
            if (!changed) return true;
        }
        // One queue entry per offset is enough: the step reads the held stack when it is taken
        // out, with the merges made by then.
        if (!m_queued[size_t(target / 4)]) {
            m_queued[size_t(target / 4)] = true;
            m_work.push_back(int32_t(target));
        }
        return true;
    }

    // The type must match exactly; nothing is converted. out receives the item with its known
    // value, which scope and target checks need.
    bool Pop(int32_t at, Stack& stack, int type, Item* out = nullptr) {
        if (stack.empty()) return Fail(at, "an item is popped from an empty stack");
        if (stack.back().type != type) return Fail(at, "an item is popped as a type it is not");
        if (out) *out = stack.back();
        stack.pop_back();
        return true;
    }

    bool Push(int32_t at, Stack& stack, Item item) {
        int32_t bytes = 0;
        for (const Item& held : stack) bytes += ItemBytes(held.type);
        // Reaching the bound exactly is allowed. With-records take 8 bytes, so 2048 of them fill
        // 16384 and one more fails.
        if (bytes + ItemBytes(item.type) > kMaxStackBytes) return Fail(at, "the stack grows past its bound");
        stack.push_back(item);
        return true;
    }
    // The item is pushed as unknown, even for INT32: a result computed at run time cannot serve as
    // a scope.
    bool Push(int32_t at, Stack& stack, int type) {
        Item item;
        item.type = type;
        return Push(at, stack, item);
    }
    // The source of known items; Duplicate carries them on, and Reach may make them unknown.
    bool PushConstant(int32_t at, Stack& stack, int32_t value) {
        Item item;
        item.type = VM_TYPE_INT32;
        item.known = true;
        item.value = value;
        return Push(at, stack, item);
    }

    // What a variable reference pops (see vm_variable.h): an index, a scope
    // unless the word gives it, then what that scope takes from the stack.
    bool PopReference(int32_t at, Stack& stack, uint32_t word, uint32_t reference, bool forRead) {
        // With bit 31 clear an index is popped for reads and writes alike; with it set, only a
        // read that also has bit 28 pops one. The index lies above the scope, so it comes off
        // first.
        if (!(reference & 0x80000000u) || (forRead && (reference & 0x10000000u))) {
            if (!Pop(at, stack, VM_TYPE_INT32)) return false;
        }
        int32_t scope = VM_Immediate(word);
        if (!(reference & 0x20000000u)) {
            Item popped;
            if (!Pop(at, stack, VM_TYPE_INT32, &popped)) return false;
            // The scope decides how many more items come off. Without its value the depth after
            // this instruction could not be told.
            if (!popped.known) return Fail(at, "a variable's scope comes from the stack unknown");
            // A target taken from the stack as well is named in the word
            // itself, where every form of the handler reads it the same.
            if (popped.value == VM_SCOPE_STACK_TARGET || popped.value == VM_SCOPE_STACK_CONTAINER)
                return Fail(at, "a variable's stack target is named on the stack");
            scope = popped.value;
        }
        // With bit 30 a scope of 5 becomes instance id 100005. This comes before the tests below,
        // which look at the final scope.
        if (reference & 0x40000000u) scope += 100000;
        // The stack target takes one more VARIABLE item and the stack container two; other scopes
        // take nothing further.
        if (scope == VM_SCOPE_STACK_TARGET) return Pop(at, stack, VM_TYPE_VARIABLE);
        if (scope == VM_SCOPE_STACK_CONTAINER)
            return Pop(at, stack, VM_TYPE_VARIABLE) && Pop(at, stack, VM_TYPE_VARIABLE);
        return true;
    }

    bool HasOperand(uint32_t word, int32_t bytes) const {
        // The flag alone is not enough, since an operand's size follows from the first type: both
        // must hold before the operand's bytes are read.
        return (word & VM_WORD_OPERAND) && g_VMOperandSize[VM_Type1(word)] >= bytes;
    }

    bool CallableId(int32_t id) const {
        // An id below the script base needs a function entry that has a routine; one in the script
        // range needs an existing script. Negative ids and extension ids fail. The answer holds
        // for the tables as they are during the check.
        if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE) {
            const RFunction* function = Code_Function_Entry(id);
            return function && function->m_routine;
        }
        if (id >= FUNCTION_ID_SCRIPT_BASE && id < FUNCTION_ID_EXTENSION_BASE && id != 499999)
            return Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE) != nullptr;
        return false;
    }

    // One instruction: its form, what it pops and pushes, where it goes on.
    bool Step(int32_t at, Stack stack) {
        const uint32_t word = Word(m_code + at);
        const int32_t next = at + VM_InstructionLength(word);
        const uint8_t* operand = m_code + at + 4;
        const int t1 = VM_Type1(word), t2 = VM_Type2(word);
        // Counted in words from the instruction's own start, not from the next one: at offset 8 a
        // branch offset of 3 leads to 20. Computed in 64 bits, so a large offset cannot wrap round
        // into the code.
        const int64_t branch = int64_t(at) + 4 * int64_t(VM_BranchOffset(word));
        // These words are told apart by the whole top byte and choose their operation by the
        // immediate, so they are taken out before the handler switch.
        if ((word >> 24) == 0xFF) return Extended(at, next, word, stack);
        switch (VM_Handler(word)) {
        case VM_OP_PUSH:
            switch (t1) {
            case VM_TYPE_DOUBLE:
            case VM_TYPE_INT64:
            case VM_TYPE_FLOAT:
            case VM_TYPE_BOOL:
            case VM_TYPE_STRING:
                // The operand's size follows from the type.
                if (!(word & VM_WORD_OPERAND)) return Fail(at, "a push without its operand");
                if (!Push(at, stack, t1)) return false;
                break;
            case VM_TYPE_INT32: {
                if (!HasOperand(word, 4)) return Fail(at, "a push without its operand");
                int32_t value;
                std::memcpy(&value, operand, 4);
                if (!PushConstant(at, stack, value)) return false;
                break;
            }
            case VM_TYPE_CODE_STRING:
                if (!HasOperand(word, 4)) return Fail(at, "a push without its operand");
                if (!Push(at, stack, VM_TYPE_STRING)) return false;
                break;
            case VM_TYPE_INT16:
                // The value sits in the word itself and becomes an INT32 constant, so it can name
                // a scope just as a four-byte push can.
                if (!PushConstant(at, stack, VM_Immediate(word))) return false;
                break;
            case VM_TYPE_VARIABLE: {
                if (!HasOperand(word, 4)) return Fail(at, "a push without its operand");
                // What the reference takes comes off first, then the value read goes on. The read
                // value is VARIABLE whatever the variable holds.
                if (!PopReference(at, stack, word, Word(operand), true) || !Push(at, stack, VM_TYPE_VARIABLE))
                    return false;
                break;
            }
            default:
                return Fail(at, "a push of no item type");
            }
            break;
        case VM_OP_PUSH_LOCAL:
        case VM_OP_PUSH_GLOBAL:
        case VM_OP_PUSH_BUILTIN:
            if (!HasOperand(word, 4)) return Fail(at, "a push without its operand");
            // The builtin push reads its variable for no instance: one kept
            // per instance would be read through none.
            if (VM_Handler(word) == VM_OP_PUSH_BUILTIN && int32_t(Word(operand) & 0x7ffffff) < g_BuiltinInstanceVarCount)
                return Fail(at, "an instance's variable read with no instance");
            if (!Push(at, stack, VM_TYPE_VARIABLE)) return false;
            break;
        case VM_OP_PUSH_IMMEDIATE:
            if (!PushConstant(at, stack, VM_Immediate(word))) return false;
            break;
        case VM_OP_POP: {
            if (!HasOperand(word, 4)) return Fail(at, "an assignment without its reference");
            const uint32_t reference = Word(operand);
            if (t1 == VM_TYPE_INT32) {
                if (!IsAssignable(t2)) return Fail(at, "an assignment of no value type");
                // In this form the value lies on top and is popped before the index and scope.
                if (!Pop(at, stack, t2) || !PopReference(at, stack, word, reference, false)) return false;
            } else if (t1 == VM_TYPE_VARIABLE) {
                if (t2 != VM_TYPE_NONE && !IsAssignable(t2)) return Fail(at, "an assignment of no value type");
                // Here the order is reversed: the reference's items lie above the value. With NONE
                // as second type no value is popped.
                if (!PopReference(at, stack, word, reference, false)) return false;
                if (t2 != VM_TYPE_NONE && !Pop(at, stack, t2)) return false;
            } else {
                return Fail(at, "an assignment form that is not allowed here");
            }
            break;
        }
        case VM_OP_DUP:
            if (!Duplicate(at, word, stack)) return false;
            break;
        case VM_OP_CONV: {
            if (!IsValueType(t1)) return Fail(at, "a conversion of no item type");
            if (!Pop(at, stack, t1)) return false;
            // These modes leave the second type unread; bit 8 of the word chooses between INT32
            // and VARIABLE as the result.
            if (VM_Mode(word) & 3) {
                if (!Push(at, stack, (word & 0x100) ? VM_TYPE_INT32 : VM_TYPE_VARIABLE)) return false;
            } else {
                if (!IsValueType(t2)) return Fail(at, "a conversion to no item type");
                if (!Push(at, stack, t2)) return false;
            }
            break;
        }
        case VM_OP_MUL:
        case VM_OP_DIV:
        case VM_OP_REM:
        case VM_OP_MOD:
        case VM_OP_ADD:
        case VM_OP_SUB:
        case VM_OP_AND:
        case VM_OP_OR:
        case VM_OP_XOR:
        case VM_OP_SHL:
        case VM_OP_SHR:
            // With a value among the operands the result is a value whatever
            // the operands hold; between two plain items its type depends on
            // them, which a check cannot follow.
            if (!IsValueType(t1) || !IsValueType(t2) || (t1 != VM_TYPE_VARIABLE && t2 != VM_TYPE_VARIABLE))
                return Fail(at, "an operation of operand types that are not allowed here");
            // The first type names the top item and the second the one below it; two items go and
            // one VARIABLE comes.
            if (!Pop(at, stack, t1) || !Pop(at, stack, t2) || !Push(at, stack, VM_TYPE_VARIABLE)) return false;
            break;
        case VM_OP_NEG:
        case VM_OP_NOT: {
            if (!IsValueType(t1)) return Fail(at, "an operation of no item type");
            if (!Pop(at, stack, t1)) return false;
            const int mode = VM_Mode(word);
            const bool negate = VM_Handler(word) == VM_OP_NEG;
            int result = t1;
            // Modes 1 and 2 override the operand's type: NOT in mode 1 leaves an INT32, the other
            // three combinations a VARIABLE. Otherwise the result keeps the operand's type, apart
            // from strings, and NOT refuses a float.
            if (mode == 1 || mode == 2) result = !negate && mode == 1 ? VM_TYPE_INT32 : VM_TYPE_VARIABLE;
            else if (t1 == VM_TYPE_STRING) result = negate ? VM_TYPE_VARIABLE : VM_TYPE_DOUBLE;
            else if (!negate && t1 == VM_TYPE_FLOAT) return Fail(at, "an operation of no item type");
            if (!Push(at, stack, result)) return false;
            break;
        }
        case VM_OP_SET:
            if (!IsValueType(t1) || !IsValueType(t2)) return Fail(at, "a comparison of no item types");
            if (!Pop(at, stack, t1) || !Pop(at, stack, t2) || !Push(at, stack, VM_TYPE_BOOL)) return false;
            break;
        case VM_OP_BRANCH:
            // Zero and negative offsets fail here, as for conditional branches and with-block
            // entries, so only a with-block's end can lead back.
            if (branch <= at) return Fail(at, "a branch back: the code could run for ever");
            // Nothing falls through: the next instruction is reached from here only if the branch
            // names it.
            return Reach(at, branch, stack);
        case VM_OP_BRANCH_TRUE:
        case VM_OP_BRANCH_FALSE: {
            if (branch <= at) return Fail(at, "a branch back: the code could run for ever");
            // The handler reads four bytes as the condition: a plain item of that size.
            if (stack.empty() || ItemBytes(stack.back().type) != 4)
                return Fail(at, "a conditional branch without a condition on the stack");
            // Popped before either path goes on, so the target and the next instruction both see
            // the stack without the condition.
            stack.pop_back();
            if (!Reach(at, branch, stack)) return false;
            break;
        }
        case VM_OP_CALL: {
            // A negative count is taken as no arguments.
            const int argc = VM_Immediate(word) < 0 ? 0 : VM_Immediate(word);
            if (t1 == VM_TYPE_INT32) {
                if (!HasOperand(word, 4)) return Fail(at, "a call without its function");
                int32_t id;
                std::memcpy(&id, operand, 4);
                if (!CallableId(id)) return Fail(at, "a call of a function this program has not got");
            } else if (t1 == VM_TYPE_VARIABLE) {
                // The callee and the self it runs with, above the arguments.
                if (!Pop(at, stack, VM_TYPE_VARIABLE) || !Pop(at, stack, VM_TYPE_VARIABLE)) return false;
            } else {
                return Fail(at, "a call form that is not allowed here");
            }
            for (int i = 0; i < argc; ++i)
                if (!Pop(at, stack, VM_TYPE_VARIABLE)) return false;
            // The call's one result replaces everything it popped: with two arguments the VARIABLE
            // form takes four items off and puts one on.
            if (!Push(at, stack, VM_TYPE_VARIABLE)) return false;
            break;
        }
        case VM_OP_PUSH_ENV: {
            if (t2 & 8) {
                if (!Pop(at, stack, VM_TYPE_VARIABLE)) return false;
            } else {
                // The target must be a known constant, because the stack target takes a further
                // VARIABLE item from below and so changes the depth.
                Item target;
                if (!Pop(at, stack, VM_TYPE_INT32, &target)) return false;
                if (!target.known) return Fail(at, "a with-block's target comes from the stack unknown");
                if (target.value == VM_SCOPE_STACK_TARGET && !Pop(at, stack, VM_TYPE_VARIABLE)) return false;
            }
            if (!Push(at, stack, kWithRecord)) return false;
            if (branch <= at) return Fail(at, "a with-block whose end lies before it");
            // Nothing to visit: on at the block's end with the record.
            if (!Reach(at, branch, stack)) return false;
            break;
        }
        case VM_OP_POP_ENV:
            if (stack.empty() || stack.back().type != kWithRecord)
                return Fail(at, "a with-block's end without its record on the stack");
            // The form with 0xF0 in bits 16 to 23 does not go back. Otherwise the path back is
            // followed with the record still on the stack, as the block's entry left it: with the
            // entry at 8 and the body at 12, an end at 20 with offset -2 returns to 12, and the
            // depths agree.
            if (((word >> 16) & 0xff) != 0xF0 && !Reach(at, branch, stack)) return false;
            // Past the block the record is gone; this is the one place that takes it off.
            stack.pop_back();
            break;
        case VM_OP_RET: {
            // INT16 marks a return without a value here, so nothing is popped.
            if (t1 != VM_TYPE_INT16) {
                if (!IsValueType(t1)) return Fail(at, "a return of no item type");
                if (!Pop(at, stack, t1)) return false;
            }
            // A with-record counts as well: a return from inside a block must come after an end
            // that has popped it.
            if (!stack.empty()) return Fail(at, "the code returns with more than its result on the stack");
            return true;
        }
        case VM_OP_EXIT:
            if (!stack.empty()) return Fail(at, "the code exits with items on the stack");
            return true;
        case VM_OP_POP_NULL:
            if (!IsValueType(t1)) return Fail(at, "a discard of no item type");
            if (!Pop(at, stack, t1)) return false;
            break;
        default:
            return Fail(at, "an instruction that is not allowed here");
        }
        return Reach(at, next, stack);
    }

    // Duplication of the top items (the swapping form is not allowed here).
    bool Duplicate(int32_t at, uint32_t word, Stack& stack) {
        const int type = int((word >> 16) & 0xff);
        if (type > VM_TYPE_STRING) return true;  // the handler does nothing
        if (word & 0x8000) return Fail(at, "a swapping duplication");
        // The low 15 bits hold one less than the number of units: with an item size of 4 and a
        // field of 1, 8 bytes are copied, which two 4-byte items can make up.
        const int32_t bytes = (int32_t(word & 0x7fff) + 1) * g_VMItemSize[type];
        if (bytes == 0) return true;
        int32_t covered = 0;
        size_t first = stack.size();
        while (covered < bytes && first > 0) covered += ItemBytes(stack[--first].type);
        // Whole items are gathered from the top down. Overshooting, such as 12 bytes for 8, fails
        // here, and so does a stack that ends too early.
        if (covered != bytes) return Fail(at, "a duplication that splits the stack's items");
        for (size_t i = first; i < stack.size(); ++i) {
            const int held = stack[i].type;
            // The with-record is in this group although no plain type can name it, so a
            // duplication that covers one is refused.
            const bool counted = held == VM_TYPE_VARIABLE || held == VM_TYPE_STRING || held == kWithRecord;
            // Counted items are copied with a new count only when named as what they are.
            if (counted ? held != type : (type == VM_TYPE_VARIABLE || type == VM_TYPE_STRING))
                return Fail(at, "a duplication of items as a type they are not");
        }
        // Taken out first, because pushing onto the stack may move its storage. Constants stay
        // known in their copies.
        const Stack copies(stack.begin() + std::ptrdiff_t(first), stack.end());
        for (const Item& item : copies)
            if (!Push(at, stack, item)) return false;
        return true;
    }

    // The 0xFF instructions: only those that neither read nor write through a
    // pointer held on the stack.
    bool Extended(int32_t at, int32_t next, uint32_t word, Stack& stack) {
        switch (VM_Immediate(word)) {
        case -1:  // the array index on top is checked, not popped
            // The item has to be there but stays, so a following reference can still pop it as its
            // index.
            if (stack.empty() || stack.back().type != VM_TYPE_INT32) return Fail(at, "an index check without an index");
            break;
        case -6:  // whether the code's statics are set up
            // Pushed as unknown, like the nullish result below: both are settled only at run time.
            if (!Push(at, stack, VM_TYPE_INT32)) return false;
            break;
        case -10:  // whether the value on top is nullish; the value stays
            if (stack.empty() || stack.back().type != VM_TYPE_VARIABLE)
                return Fail(at, "a nullish test without a value");
            if (!Push(at, stack, VM_TYPE_INT32)) return false;
            break;
        case -11:  // an asset reference
            if (!HasOperand(word, 4)) return Fail(at, "a reference push without its operand");
            if (!Push(at, stack, VM_TYPE_VARIABLE)) return false;
            break;
        default:
            return Fail(at, "an instruction that is not allowed here");
        }
        return Reach(at, next, stack);
    }

    const uint8_t* m_code;
    int32_t m_size;
    // Indexed by offset / 4, like m_states and m_queued; true where an instruction begins.
    std::vector<bool> m_starts;
    // The merged stack on arrival at each instruction, before it has run; empty until a path gets
    // there.
    std::vector<std::optional<Stack>> m_states;
    // True while an offset waits in m_work, which keeps it from being entered twice.
    std::vector<bool> m_queued;
    std::deque<int32_t> m_work;
    std::string m_why;
};

}  // namespace

// Each call uses a fresh Verifier, so no state carries over. why may be null; otherwise it is
// overwritten in both cases, with an empty text on success and the first failure's offset and
// reason when the code is refused.
bool VM_VerifyCode(const uint8_t* code, int32_t size, std::string* why) {
    Verifier verifier(code, size);
    const bool ok = verifier.Run();
    if (why) *why = ok ? std::string() : verifier.Why();
    return ok;
}
