// The drawing statements' plans (see the header for why they hold).
#include "app/interpreter/families/drawing/drawing_plans.h"

#include <memory>
#include <unordered_map>

#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/program_table.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"

namespace {

// Statements kept over all instances (a plan is about a kilobyte), and
// instances: past either, every plan goes at the next outermost statement.
constexpr size_t kMostStatements = 4096;
constexpr size_t kMostInstances = 4096;
// Longer texts are no plain number anyone writes.
constexpr size_t kLongestText = 32;

using Plans = std::vector<std::unique_ptr<DrawPlan>>;
// Never torn down: the texts the plans hold are let go with the process.
std::unordered_map<const CInstance*, Plans>& g_plans = *new std::unordered_map<const CInstance*, Plans>;
const CInstance* g_lastSelf = nullptr;
Plans* g_last = nullptr;
size_t g_statements = 0;
int g_running = 0;

// Digits with at most one point, a digit first: a number form the operand
// rules take as written, which no splitter cut, edit or reduction changes.
bool IsPlainNumber(std::string_view text) {
    if (text.empty() || text.size() > kLongestText || text[0] < '0' || text[0] > '9') return false;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point) point = true;
        else if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

DrawPlanScope::DrawPlanScope() { ++g_running; }
DrawPlanScope::~DrawPlanScope() { --g_running; }

DrawPlan* Draw_PlanOf(CInstance* self, int j) {
    if (j < 0 || Stmt_ReferenceWalk()) return nullptr;
    Stmt_NoteFastForm();
    if (g_running == 1 && (g_statements >= kMostStatements || g_plans.size() >= kMostInstances)) {
        g_plans.clear();
        g_lastSelf = nullptr;
        g_last = nullptr;
        g_statements = 0;
    }
    if (self != g_lastSelf || !g_last) {
        // A full store takes no new plan until it is emptied.
        if (g_plans.size() >= kMostInstances && !g_plans.count(self)) return nullptr;
        g_last = &g_plans[self];
        g_lastSelf = self;
    }
    Plans& plans = *g_last;
    if (size_t(j) >= plans.size()) plans.resize(size_t(j) + 1);
    std::unique_ptr<DrawPlan>& plan = plans[size_t(j)];
    if (!plan) {
        if (g_statements >= kMostStatements) return nullptr;
        plan = std::make_unique<DrawPlan>();
        ++g_statements;
    }
    return plan.get();
}

bool Draw_SameLetters(const RValue* now, const RValue& kept) { return Stmt_TextOf(now) == Stmt_TextOf(&kept); }

void Draw_DecideLabels(DrawPlan* plan, const DrawCommand& command, int count, std::vector<RValue> labels) {
    plan->command = &command;
    plan->count = count;
    plan->labels = std::move(labels);
    for (int8_t& triple : plan->fedBy) triple = -1;
    // A label given twice keeps the later value; an unknown one feeds
    // nothing.
    for (int n = 0; n < count; ++n)
        for (const DrawLabel& label : command.labels)
            if (Stmt_TextOf(&plan->labels[size_t(n)]) == label.label) plan->fedBy[label.arg] = int8_t(n);
}

bool Draw_MayKeepNumber(const RValue* text) {
    return text && text->Kind() == VALUE_STRING && IsPlainNumber(Stmt_TextOf(text));
}

void Draw_KeepNumber(DrawPlan* plan, int arg, const RValue* text, double number) {
    if (!plan || arg < 0 || arg >= 16 || !Draw_MayKeepNumber(text)) return;
    DrawPlan::Known& kept = plan->args[arg];
    kept.held = false;
    // Without a run controller a name is read among the named values, and
    // a text some variable bears is that variable's.
    CInstance* controller = Stmt_Controller();
    if (!controller) return;
    const std::string_view written = Stmt_TextOf(text);
    if (Stmt_FindVariable(controller, written, 0, int(Stmt_Number(controller, g_var_vari_size))) >= 0) return;
    kept.text = *text;
    kept.number = number;
    kept.facts = Stmt_TableFactsNow(controller);
    kept.held = true;
}
