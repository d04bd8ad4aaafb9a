// The drawing statements' plans (see the header for why they hold).
#include "app/interpreter/families/drawing/drawing_plans.h"

#include <memory>

#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/program_table.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"

namespace {

// Longer texts are no plain number anyone writes.
constexpr size_t kLongestText = 32;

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

DrawPlan* Draw_PlanOf(CInstance* self, int j) {
    if (j < 0 || Stmt_ReferenceWalk()) return nullptr;
    StmtProgram* program = Stmt_ProgramOf(self);
    if (!program) return nullptr;
    Stmt_NoteFastForm();
    return &Stmt_FamilyRecordIn<DrawPlan>(program->FamilyRecord(j));
}

bool Draw_SameLetters(const RValue* now, const RValue& kept) { return Stmt_TextOf(now) == Stmt_TextOf(&kept); }

void Draw_DecideLabels(DrawPlan* plan, const DrawCommand& command, int count, const std::vector<const RValue*>& labels) {
    plan->command = &command;
    plan->count = count;
    for (int8_t& triple : plan->fedBy) triple = -1;
    // A label given twice keeps the later value; an unknown one feeds
    // nothing.
    for (int n = 0; n < count; ++n)
        for (const DrawLabel& label : command.labels)
            if (Stmt_TextOf(labels[size_t(n)]) == label.label) plan->fedBy[label.arg] = int8_t(n);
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
