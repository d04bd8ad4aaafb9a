// The randomness family: reseeding the runtime's one generator, and three
// value commands that draw from it. The generator starts from the same state
// whenever the application starts, so a program draws the same values on
// every start until it runs "attiva casualità diversa per ogni avvio".
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/families/numbers/number_rows.h"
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

constexpr ArgKind N = ArgKind::Number;
const std::vector<CommandArg> kEightValues = {
    {"(VALORE_1:", 1, "0", N}, {"(VALORE_2:", 2, "0", N}, {"(VALORE_3:", 3, "0", N}, {"(VALORE_4:", 4, "0", N},
    {"(VALORE_5:", 5, "0", N}, {"(VALORE_6:", 6, "0", N}, {"(VALORE_7:", 7, "0", N}, {"(VALORE_8:", 8, "0", N},
};
const std::vector<CommandArg> kTwoValues = {{"(VALORE_1:", 1, "0", N}, {"(VALORE_2:", 2, "0", N}};

const std::vector<BlockCommand>& Randomness() {
    static const std::vector<BlockCommand> kBlocks = Block_Commands(Randomness_Rows());
    return kBlocks;
}

}  // namespace

// words, labels (slot, default, kind), hint, hint key, palette text, keyword
// place, colouring step and form (and the piece coloured before it) |
// operation, result as `string`.
const std::vector<BlockRow>& Randomness_Rows() {
    constexpr WordColour Red = WordColour::Red, Across = WordColour::RedAcrossMarked;
    static const std::vector<BlockRow> kRows = {
        {{cmd::OttieniUnoACasoDiQuestiValori, kEightValues,
          "nome_variabile = ottieni uno a caso di questi valori --> (VALORE 1:) (VALORE 2:) (VALORE 3:) (VALORE 4:) "
          "(VALORE 5:) (VALORE 6:) (VALORE 7:) (VALORE 8:)",
          nullptr, "variabile = ottieni uno a caso di questi valori --> (VALORE 1: ) (VALORE 2: )", Across,
          " di "},
         OneOf},
        {{cmd::OttieniUnValoreCompresoTraQuesti, kTwoValues,
          "nome_variabile = ottieni un valore compreso tra questi --> (VALORE 1:) (VALORE 2:)", nullptr,
          "variabile = ottieni un valore compreso tra questi --> (VALORE 1: ) (VALORE 2: )", Red},
         Between},
        {{cmd::OttieniUnValoreInteroCompresoTraQuesti, kTwoValues,
          "nome_variabile = ottieni un valore intero compreso tra questi --> (VALORE 1:) (VALORE 2:)",
          "un valore intero compreso tra questi",
          "variabile = ottieni un valore intero compreso tra questi --> (VALORE 1: ) (VALORE 2: )", Across,
          "intero"},
         WholeBetween},
    };
    return kRows;
}

// The one statement command of the family; any triples after it are
// ignored.
const CommandRow& Randomize_Row() {
    static const CommandRow kRow = {cmd::AttivaCasualitaDiversaPerOgniAvvio, {}, nullptr, nullptr, nullptr,
                                    WordColour::Red};
    return kRow;
}

namespace {

bool IsRandomize(const StmtHead& head) {
    static const std::string kToken = Command_Token(Randomize_Row());
    return head.first == kToken;
}

}  // namespace

bool Randomness_Takes(const StmtHead& head) { return IsRandomize(head) || Block_AsksForValue(Randomness(), head); }

RValue& kxl_Script_funzioni_di_casualita(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_di_casualita", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    const StmtHead head = Stmt_Head(self, j);
    if (!Randomness_Takes(head)) return result;
    if (IsRandomize(head)) {
        Stmt_NoteTaken();
        Stmt_Builtin(g_fn_randomize, self, {});
        return result;
    }
    Block_RunValueCommand(Randomness(), self, other, j);
    return result;
}
