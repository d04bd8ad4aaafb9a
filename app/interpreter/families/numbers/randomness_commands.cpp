// The randomness family: reseeding the runtime's one generator, and three
// value commands that draw from it. The generator starts from the same state
// whenever the application starts, so a program draws the same values on
// every start until it runs "attiva casualità diversa per ogni avvio".
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "runtime/core/stack_trace.h"

namespace {

constexpr int kMostValues = 8;

// One of the first arg_count values (the count, not the labels, decides
// which slots take part). When VALORE_1 as written is a quoted text, the
// written texts are the candidates; otherwise every candidate is evaluated
// as a number. More than eight values choose among the first eight; with
// none there is nothing to choose from, and the result is 0.
BlockOutcome OneOf(const BlockArgs& a) {
    const int count = std::min(a.Count(), kMostValues);
    if (count <= 0) return {RValue(0.0), BlockResult::String};
    std::vector<RValue> candidates;
    const RValue first = a.Text(1);
    const std::string_view written = Stmt_TextOf(&first);
    if (!written.empty() && written[0] == '"') {
        for (int slot = 1; slot <= count; ++slot) candidates.push_back(a.Text(slot));
    } else {
        std::vector<RValue> texts;
        for (int slot = 1; slot <= count; ++slot) texts.push_back(a.Evaluate(slot));
        for (const RValue& text : texts) candidates.push_back(RValue(a.Convert(text)));
    }
    return {a.CallWith(g_fn_choose, std::move(candidates)), BlockResult::String};
}

BlockOutcome Between(const BlockArgs& a) {
    const std::vector<double> v = a.Numbers({1, 2});
    return {a.Call(g_fn_random_range, {v[0], v[1]}), BlockResult::String};
}

BlockOutcome WholeBetween(const BlockArgs& a) {
    const std::vector<double> v = a.Numbers({1, 2});
    return {a.Call(g_fn_irandom_range, {std::trunc(v[0]), std::trunc(v[1])}), BlockResult::String};
}

const std::vector<BlockLabel> kEightValues = {
    {"(VALORE_1:", 1, "0"}, {"(VALORE_2:", 2, "0"}, {"(VALORE_3:", 3, "0"}, {"(VALORE_4:", 4, "0"},
    {"(VALORE_5:", 5, "0"}, {"(VALORE_6:", 6, "0"}, {"(VALORE_7:", 7, "0"}, {"(VALORE_8:", 8, "0"},
};
const std::vector<BlockLabel> kTwoValues = {{"(VALORE_1:", 1, "0"}, {"(VALORE_2:", 2, "0"}};

// phrase | labels (slot, default) | operation, result as `string`
const std::vector<BlockCommand> kRandomness = {
    {"ottieni_uno_a_caso_di_questi_valori", kEightValues, OneOf},
    {"ottieni_un_valore_compreso_tra_questi", kTwoValues, Between},
    {"ottieni_un_valore_intero_compreso_tra_questi", kTwoValues, WholeBetween},
};

// The one statement command of the family.
constexpr std::string_view kRandomize = "attiva_casualità_diversa_per_ogni_avvio";

}  // namespace

bool Randomness_Takes(const StmtHead& head) {
    return head.first == kRandomize || Block_AsksForValue(kRandomness, head);
}

RValue& kxl_Script_funzioni_di_casualita(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_di_casualita", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    const StmtHead head = Stmt_Head(self, j);
    if (!Randomness_Takes(head)) return result;
    // The one statement command: any triples after it are ignored.
    if (head.first == kRandomize) {
        Stmt_NoteTaken();
        Stmt_Builtin(g_fn_randomize, self, {});
        return result;
    }
    Block_RunValueCommand(kRandomness, self, other, j);
    return result;
}
