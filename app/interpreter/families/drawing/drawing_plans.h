// What a drawing statement's tokens decide, kept in its code's compiled
// program as the statement's record (statement_records.h): which argument
// variable each of its labelled triples feeds, and the numbers of the
// arguments that their text alone decides. A loop runs the same drawing
// statement again and again; both are worked out the first time and used
// while what they were found from is as it was. A code without a program,
// and the reference walk, keep no plan and work both out at every run.
//
// Which argument each triple feeds is decided by the command's row, the
// count of triples (conta_argomenti, still run on every pass, as its writes
// are part of the block) and the label tokens' texts. No run writes a
// compiled code's tokens, so it is decided once for the row and the count
// and stands with the program; the code tokenized again has a new program,
// with no plan.
//
// The numbers: every argument a drawing command reads is evaluated
// (`calculate_string`) and the result read as a number (`string_is_real`),
// on every run of the statement. Most of those texts are plain numbers: a
// default ("150"), a number written in the statement ("10"), a colour word
// the tokenizer made a number ("255"). For a text of digits with at most one
// point, every step of the evaluator is decided by the text, save one: a
// program variable of that very name holding quoted text is expanded instead
// (a value command can store into any name, and an assignment to "350" makes
// one). The evaluation has no effect of its own. A number is used only while
// the argument still holds the very text it was found from and the tables'
// facts that decided that no program variable bears that name read as they
// did (StmtTableFacts: the run controller, the count of writes to any
// table's names or size, the count of member cells given back), the facts
// the evaluator's own plans keep (expressions_plan.h). Any of them moved,
// the text is evaluated again and its number found anew; texts of any other
// form are always evaluated.
//
// The argument's text a number was found from is held with a count of its
// own, so none can be freed and another text made at its address: while the
// argument variable holds that very text (texts never change in place), it
// reads as it did, with no letters compared. A text equal but not the same
// is compared letter by letter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/program_table.h"
#include "app/interpreter/statement_records.h"
#include "runtime/core/value.h"

class CInstance;
struct DrawCommand;

struct DrawPlan final : StmtFamilyRecord {
    static constexpr StmtFamilyKind kKind = StmtFamilyKind::DrawPlan;
    DrawPlan() : StmtFamilyRecord(kKind) {}
    // The labels: the row and count they were decided for, and for each
    // argument variable the last triple whose label names it (-1: none, the
    // default stays).
    const DrawCommand* command = nullptr;
    int count = -1;
    int8_t fedBy[16] = {};

    struct Known {
        RValue text;  // the argument's text the number was found from, held
        double number = 0;
        StmtTableFacts facts;
        bool held = false;
    };
    Known args[16];
};

// Whether `now` is the text `kept` holds: the very same text, or one of the
// same letters.
bool Draw_SameLetters(const RValue* now, const RValue& kept);
inline bool Draw_SameText(const RValue* now, const RValue& kept) {
    if (now && now->Kind() == VALUE_STRING && kept.Kind() == VALUE_STRING && now->pRefString == kept.pRefString)
        return true;
    return Draw_SameLetters(now, kept);
}

// The plan of statement j of self, which lives as long as self's compiled
// program. Null where none is kept: the reference walk, a code without a
// program.
DrawPlan* Draw_PlanOf(CInstance* self, int j);

// plan->fedBy, decided unless the plan was made for this row and count
// (label(n): the n-th triple's label token, null past the tokens' end).
template <class Label>
const int8_t* Draw_FedBy(DrawPlan* plan, const DrawCommand& command, int count, Label&& label);
// Decides the labels of a plan for the row, the count and the label tokens
// in triple order.
void Draw_DecideLabels(DrawPlan* plan, const DrawCommand& command, int count, const std::vector<const RValue*>& labels);

// The number `text` (the argument's text as it is now) gives, when the
// plan kept it for that text and the facts it was kept with are `facts`.
inline bool Draw_KnownNumber(DrawPlan* plan, int arg, const RValue* text, const StmtTableFacts& facts,
                             double* number) {
    if (!plan || arg < 0 || arg >= 16 || !text || text->Kind() != VALUE_STRING) return false;
    const DrawPlan::Known& kept = plan->args[arg];
    if (!kept.held || !Draw_SameText(text, kept.text) || !(kept.facts == facts)) return false;
    *number = kept.number;
    return true;
}
// Whether `text` is of the form whose number the text alone decides.
bool Draw_MayKeepNumber(const RValue* text);
// Keeps the number a text gave, when the text is of that form and no
// program variable bears its name.
void Draw_KeepNumber(DrawPlan* plan, int arg, const RValue* text, double number);

template <class Label>
const int8_t* Draw_FedBy(DrawPlan* plan, const DrawCommand& command, int count, Label&& label) {
    if (plan->command != &command || plan->count != count) {
        std::vector<const RValue*> labels;
        for (int n = 0; n < count; ++n) labels.push_back(label(n));
        Draw_DecideLabels(plan, command, count, labels);
    }
    return plan->fedBy;
}
