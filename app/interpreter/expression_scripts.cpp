// The expression and condition scripts as compiled code calls them: each
// reads its arguments, calls the C++ function that does the work and writes
// its result. A missing argument reads as undefined, as in every script.
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/conditions.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "runtime/core/array.h"
#include "runtime/core/stack_trace.h"

namespace {

RValue Undefined() {
    RValue value;
    value.SetUndefinedNoRelease();
    return value;
}

}  // namespace

// Gives back a reference, not a copy: either the caller's own argument, good as long as `args` is,
// or the one shared undefined value. An index at or past the count, a null `args` and a null slot
// all read the same. Only the upper bound is checked, so `i` must not be negative.
const RValue& Expr_Argument(int argc, RValue** args, int i) {
    // Static because a reference to it is returned: a local would be gone by the time the caller
    // read it.
    static const RValue undefined = Undefined();
    return i < argc && args && args[i] ? *args[i] : undefined;
}

// A missing argument comes out as the text "undefined", not as the empty text, so the scripts
// below that take a text evaluate that word when called with none.
std::string Expr_TextArgument(int argc, RValue** args, int i) { return Expr_ValueText(Expr_Argument(argc, args, i)); }

namespace {

const RValue& Argument(int argc, RValue** args, int i) { return Expr_Argument(argc, args, i); }
std::string TextArgument(int argc, RValue** args, int i) { return Expr_TextArgument(argc, args, i); }

// The cast drops the fraction toward zero: 2.7 gives 2, -1.5 gives -1. A missing argument or a
// text that is no number reads as 0, so it can't be told from a real 0.
int IntArgument(int argc, RValue** args, int i) { return int(Expr_StringIsReal(Argument(argc, args, i))); }

// The text cells of an array value, other cells as the empty text.
std::vector<std::string> TextCells(const RValue& array) {
    std::vector<std::string> cells;
    const int length = Expr_ArrayLength(array);
    cells.reserve(size_t(length));
    for (int i = 0; i < length; ++i) {
        const RValue* cell = RValue_ArrayElementPtr(&array, i);
        // A cell that is no string still takes its place: "a", 5, "b" gives "a", "", "b", so the
        // indexes match the array's.
        cells.emplace_back(cell->Kind() == VALUE_STRING ? cell->CStrOrEmpty() : "");
    }
    return cells;
}

}  // namespace

RValue& kxl_Script_cal_var_and_const(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_cal_var_and_const", 0);
    ArrayOwnerScope owner;
    std::string value;
    // False comes only for the empty operand, and undefined tells the caller so; a name that
    // stands for nothing still has a value text, "0".
    if (Expr_ResolveOperand(self, other, TextArgument(argc, args, 0), &value))
        result = Expr_Text(value);
    else
        result.SetUndefined();
    return result;
}

RValue& kxl_Script_tokenizza_espressione(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_tokenizza_espressione", 0);
    ArrayOwnerScope owner;
    const ExprTokens tokens = Expr_Tokenize(self, other, TextArgument(argc, args, 0));
    // The piece without a value has an empty text in `cells`, just like a spare cell; its index
    // goes along so that the two can be told apart.
    result = Expr_TextArray(tokens.cells, tokens.undefinedCell);
    return result;
}

RValue& kxl_Script_calculate_bl(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_calculate_bl", 0);
    result = double(Expr_CountPieces(TextCells(Argument(argc, args, 0))));
    return result;
}

RValue& kxl_Script_remove_empty_cells(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_remove_empty_cells", 0);
    ArrayOwnerScope owner;
    const RValue& source = Argument(argc, args, 0);
    // The cells go into a new array, and `result` is set only after the loop, so `source` is read
    // whole before anything is overwritten.
    RValue kept = Expr_TextArray({});
    int next = 0;
    for (int i = 0; i < Expr_ArrayLength(source); ++i) {
        const RValue* cell = RValue_ArrayElementPtr(&source, i);
        const uint32_t kind = cell->Kind();
        if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) continue;
        // Just the empty string is dropped here: a blank " " stays, and so does a number, 0
        // included.
        if (kind == VALUE_STRING && *cell->CStrOrEmpty() == '\0') continue;
        // `next` moves on only when a cell is stored, which closes the gaps: "a", "", undefined,
        // "b" becomes "a", "b" at 0 and 1.
        RValue_StoreArrayElement(&kept, cell, nullptr, next++);
    }
    result = kept;
    return result;
}

RValue& kxl_Script_string_is_real(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_string_is_real", 0);
    result = Expr_StringIsReal(Argument(argc, args, 0));
    return result;
}

RValue& kxl_Script_calculate_string_permessive(CInstance* self, CInstance* other, RValue& result, int argc,
                                               RValue** args) {
    StackTraceFrame frame("kxl_Script_calculate_string_permessive", 0);
    ArrayOwnerScope owner;
    // A malformed expression also ends here as a text, a quoted failure message, so the caller
    // must look at the text to notice it.
    result = Expr_Text(Expr_EvaluatePermissive(self, other, TextArgument(argc, args, 0)));
    return result;
}

RValue& kxl_Script_calculate_expression_in_string(CInstance* self, CInstance* other, RValue& result, int argc,
                                                  RValue** args) {
    StackTraceFrame frame("kxl_Script_calculate_expression_in_string", 0);
    ArrayOwnerScope owner;
    result = Expr_Text(Expr_FillInText(self, other, TextArgument(argc, args, 0)));
    return result;
}

RValue& kxl_Script_tokenizza_boolean(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_tokenizza_boolean", 0);
    ArrayOwnerScope owner;
    result = Expr_Text(Cond_Evaluate(self, other, IntArgument(argc, args, 0)));
    return result;
}

RValue& kxl_Script_deactivate_while(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_deactivate_while", 0);
    ArrayOwnerScope owner;
    // `result` is not written, so the caller finds in it whatever it held before the call.
    Cond_DeactivateWhile(self, IntArgument(argc, args, 0), IntArgument(argc, args, 1));
    return result;
}

// Kept for the scripts that once called it; it does nothing.
RValue& kxl_Script_tokenizza_boolean_while(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

RValue& kxl_Script_boolean_parse(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_boolean_parse", 0);
    ArrayOwnerScope owner;
    // Works on a text handed in, where tokenizza_boolean and calculate_boolean take a number.
    result = Expr_Text(Cond_ReducePass(self, other, TextArgument(argc, args, 0)));
    return result;
}

RValue& kxl_Script_calculate_boolean(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_calculate_boolean", 0);
    ArrayOwnerScope owner;
    const int value = Cond_EvaluateChain(self, other, IntArgument(argc, args, 0));
    // A negative value means there is no answer: `result` then keeps what the caller had in it,
    // rather than turning undefined. 0 and 1 go back as numbers, not as texts as in
    // tokenizza_boolean.
    if (value >= 0) result = double(value);
    return result;
}

// Stands where the window's close command was once hooked; it does nothing.
RValue& kxl_Script_window_command_hook_init(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}
