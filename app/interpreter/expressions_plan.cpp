// The evaluator's plans, kept by text (see expressions_plan.h for why that
// is sound while tokens are rewritten).
#include "app/interpreter/expressions_plan.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/program_table.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/instance.h"

namespace {

// Texts longer than this are rare, and keeping them would let one long
// program fill the store with texts met once.
constexpr size_t kLongestKept = 256;
// Texts built at run time (a value spliced into a text) are met once each:
// past this many plans the store starts again.
constexpr size_t kMostKept = 2048;

using Facts = ExprFacts;

Facts FactsNow(OperandScope& scope) { return Expr_FactsNow(scope.self, scope.Controller()); }

struct Kept {
    ExprPlan plan;
    Facts facts;
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> g_plans;

void FindRules(OperandScope& scope, const std::string& text, Kept& kept) {
    ExprPlan& plan = kept.plan;
    plan.rules.clear();
    for (const std::string& piece : plan.cut.pieces) plan.rules.push_back(Expr_RuleOf(scope, piece));
    plan.entries.clear();
    if (CInstance* controller = scope.Controller()) {
        const int size = int(Stmt_Number(controller, g_var_vari_size));
        for (int k = Stmt_FindVariable(controller, text, 0, size); k >= 0; k = Stmt_FindVariable(controller, text, k + 1, size))
            plan.entries.push_back(k);
    }
    kept.facts = FactsNow(scope);
}

}  // namespace

const ExprPlan* Expr_PlanOf(OperandScope& scope, const std::string& text, std::string (*prepare)(std::string)) {
    if (text.size() > kLongestKept || Stmt_ReferenceWalk()) return nullptr;
    auto found = g_plans.find(std::string_view(text));
    if (found == g_plans.end()) {
        if (g_plans.size() >= kMostKept) g_plans.clear();
        found = g_plans.emplace(text, Kept()).first;
        ExprPlan& plan = found->second.plan;
        plan.prepared = prepare(text);
        plan.grouped = plan.prepared.find('[') != std::string::npos;
        plan.bracketsPair = std::count(plan.prepared.begin(), plan.prepared.end(), '[') ==
                            std::count(plan.prepared.begin(), plan.prepared.end(), ']');
        plan.extraOperator =
            plan.prepared.find("/carriage_return/") == std::string::npos && Expr_HasExtraOperator(plan.prepared);
        plan.cut = Expr_Pieces(plan.prepared);
        FindRules(scope, text, found->second);
    } else if (!(found->second.facts == FactsNow(scope))) {
        FindRules(scope, text, found->second);
    }
    return &found->second.plan;
}

void Expr_ResolvePlanned(OperandScope& scope, const ExprPlan& plan, ExprTokens& tokens) {
    Expr_ResolvePieces(scope, plan.cut.pieces, plan.rules.data(), tokens);
}
