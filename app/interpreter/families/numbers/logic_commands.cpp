// The logic family: the negation of a truth value. A value counts as true
// when its number is above 0.5, compared exactly; the result is the other
// truth value as "1" or "0".
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/numbers/number_rows.h"
#include "app/interpreter/family_guards.h"
#include "runtime/core/stack_trace.h"

namespace {

BlockOutcome Negation(const BlockArgs& a) { return {RValue(a.Number(1) > 0.5 ? 0.0 : 1.0), BlockResult::String}; }

const std::vector<BlockCommand>& Logic() {
    static const std::vector<BlockCommand> kBlocks = Block_Commands(Logic_Rows());
    return kBlocks;
}

}  // namespace

// words, labels (slot, default, kind), hint, hint key, palette text, keyword
// place, colouring step and form | operation, result as `string`.
const std::vector<BlockRow>& Logic_Rows() {
    static const std::vector<BlockRow> kRows = {
        {{cmd::OttieniLaNegazioneDi, {{"(VALORE:", 1, "0", ArgKind::Number}}, nullptr, nullptr, nullptr,
          WordColour::Red},
         Negation},
    };
    return kRows;
}

// The one command guard is the family's whole guard.
bool Logic_Takes(const StmtHead& head) { return Block_ValueCommand(Logic(), head) != nullptr; }

RValue& kxl_Script_funzioni_logiche(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_logiche", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    Block_RunValueCommand(Logic(), self, other, Block_StatementIndex(argc, args));
    return result;
}
