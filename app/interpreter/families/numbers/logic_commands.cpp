// The logic family: the negation of a truth value. A value counts as true
// when its number is above 0.5, compared exactly; the result is the other
// truth value as "1" or "0".
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "runtime/core/stack_trace.h"

namespace {

BlockOutcome Negation(const BlockArgs& a) { return {RValue(a.Number(1) > 0.5 ? 0.0 : 1.0), BlockResult::String}; }

// phrase | labels (slot, default) | operation, result as `string`
const std::vector<BlockCommand> kLogic = {
    {"ottieni_la_negazione_di", {{"(VALORE:", 1, "0"}}, Negation},
};

}  // namespace

// The one command guard is the family's whole guard.
bool Logic_Takes(const StmtHead& head) { return Block_ValueCommand(kLogic, head) != nullptr; }

RValue& kxl_Script_funzioni_logiche(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_logiche", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    Block_RunValueCommand(kLogic, self, other, Block_StatementIndex(argc, args));
    return result;
}
