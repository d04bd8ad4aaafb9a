// Argument texts kept as expressions of their own (see the header).
//
// The kept expressions are the statement's record in the program of the
// code it belongs to, one a slot: a program is its instance's alone, and
// whatever an expression compiled from depends on beyond its text (its
// object, the tables) is in its facts, which the kept run checks before each
// use and compiles again when they moved. A slot's text is the one the
// statement last gave it, compared at each use, as the caller hands a text
// rather than a token: another text is compiled in its place. The slots'
// texts are the statement's tokens or its labels' defaults, which no run
// writes, so nothing grows as the code runs. Nothing here holds a value
// from one run to the next.
#include "app/interpreter/families/text/text_arguments.h"

#include <memory>
#include <string>

#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"

namespace {

// The command's argument slots are arg1 ... arg15.
constexpr int kSlots = 16;

struct TextArguments final : StmtFamilyRecord {
    static constexpr StmtFamilyKind kKind = StmtFamilyKind::TextArguments;
    TextArguments() : StmtFamilyRecord(kKind) {}
    std::unique_ptr<ExprKept> slots[kSlots];
};

// The expression the statement at j keeps for `slot`, holding `text`.
ExprKept* KeptFor(StmtProgram& program, int j, int slot, std::string_view text) {
    if (slot < 0 || slot >= kSlots) return nullptr;
    std::unique_ptr<ExprKept>& kept = Stmt_FamilyRecordIn<TextArguments>(program.FamilyRecord(j)).slots[slot];
    if (!kept) {
        kept = std::make_unique<ExprKept>(std::string(text));
    } else if (kept->text != text) {
        kept->text = std::string(text);
        kept->compiled = false;
    }
    return kept.get();
}

}  // namespace

bool TextArg_KeptValue(CInstance* self, CInstance* other, int j, int slot, std::string_view text, RValue* value) {
    if (Stmt_ReferenceWalk() || !self || j < 0) return false;
    StmtProgram* program = Stmt_ProgramOf(self);
    if (!program) return false;
    ExprKept* kept = KeptFor(*program, j, slot, text);
    if (!kept) return false;
    CInstance* controller = Stmt_Controller();
    ExprQuickValue quick;
    if (!Expr_RunKept(self, other, controller, Expr_FactsNow(self, controller), *kept, &quick)) return false;
    *value = quick.shared ? *quick.shared : Stmt_Text(std::string_view(quick.text, quick.length));
    Stmt_NoteFastForm();
    return true;
}
