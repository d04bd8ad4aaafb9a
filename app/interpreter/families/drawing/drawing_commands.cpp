// The drawing statement family: every statement whose command token holds
// "disegna" stays here, whether or not it names one of the commands, so no
// later family ever sees one. Every command has the same shape (argument
// count, default texts, label loop, evaluation, one drawing call), written
// once over a table of commands; a row gives the labels with their argument
// variable and default text, and an action that evaluates and draws.
//
// The argument variables hold raw texts only (a default or the labelled
// value as it stands); every block writes all its defaults first, so nothing
// passes from one statement to the next through them.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/families/drawing/drawing_commands.h"
#include "app/interpreter/families/drawing/drawing_plans.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/command_block.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/object.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/script_world.h"
#include "runtime/script/variable_access.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/shapes.h"

namespace {

const NameIdRecord* const kArgs[16] = {&g_var_arg0,  &g_var_arg1,  &g_var_arg2,  &g_var_arg3, &g_var_arg4,  &g_var_arg5,
                                       &g_var_arg6,  &g_var_arg7,  &g_var_arg8,  &g_var_arg9, &g_var_arg10, &g_var_arg11,
                                       &g_var_arg12, &g_var_arg13, &g_var_arg14, &g_var_arg15};

}  // namespace

DrawArgs::DrawArgs(CInstance* self, CInstance* other, int j) : self(self), other(other), j(j) {}

RValue DrawArgs::Text(int arg) const {
    if (const RValue* held = Stmt_Member(self, *kArgs[arg])) return *held;
    return RValue();
}

namespace {

// calculate_string of the argument's text, by the statement's kept
// expression for it.
RValue EvaluateText(const DrawArgs& a, int arg, const RValue* argument) {
    return Block_Evaluate(a.self, a.j, arg, a.self, a.other, argument ? *argument : RValue());
}

}  // namespace

RValue DrawArgs::Evaluate(int arg) const { return EvaluateText(*this, arg, Stmt_Member(self, *kArgs[arg])); }

RValue DrawArgs::Convert(const RValue& evaluated) const { return RValue(Expr_StringIsReal(evaluated)); }

bool DrawArgs::PlainNumber(int arg, double* number, std::optional<StmtTableFacts>& facts) const {
    if (!plan) return false;
    RValue* argument = Stmt_Member(self, *kArgs[arg]);
    if (argument && argument->Kind() == VALUE_STRING && plan->args[arg].held) {
        if (!facts) facts = Stmt_TableFactsNow(Stmt_Controller());
        if (Draw_KnownNumber(plan, arg, argument, *facts, number)) return true;
    }
    if (!Draw_MayKeepNumber(argument)) return false;
    // The text as it was evaluated: its number is kept for it, whatever the
    // evaluation leaves in the argument variable.
    const RValue text = *argument;
    facts.reset();
    RValue value = Convert(EvaluateText(*this, arg, argument));
    *number = RValue_ToReal(&value);
    Draw_KeepNumber(plan, arg, &text, *number);
    return true;
}

double DrawArgs::Number(int arg) const {
    double number;
    std::optional<StmtTableFacts> facts;
    if (PlainNumber(arg, &number, facts)) return number;
    RValue value = Convert(Evaluate(arg));
    return RValue_ToReal(&value);
}

DrawValues DrawArgs::Values(std::initializer_list<int> args) const {
    DrawValues values;
    // A plain number's conversion reads its text alone, so it is made at
    // once; every other result is converted after all are evaluated.
    uint32_t converted = 0;
    std::optional<StmtTableFacts> facts;
    for (int arg : args) {
        double number;
        const bool plain = PlainNumber(arg, &number, facts);
        if (plain) converted |= uint32_t(1) << values.size();
        else facts.reset();
        values.push_back(plain ? RValue(number) : Evaluate(arg));
    }
    for (size_t k = 0; k < values.size(); ++k)
        if (!(converted >> k & 1)) values[k] = Convert(values[k]);
    return values;
}

void DrawArgs::SetAlpha(int arg) const { GR_Draw_Set_Alpha(float(Number(arg))); }

void DrawArgs::SetColour(int arg) const {
    double number;
    std::optional<StmtTableFacts> facts;
    RValue value = PlainNumber(arg, &number, facts) ? RValue(number) : Convert(Evaluate(arg));
    GR_Draw_Set_Colour(int32_t(RValue_ToInt64(&value)));
}

void DrawArgs::SetResult(const RValue& value) const { Stmt_Set(self, g_var_output_result, value); }

RValue DrawArgs::Call(const NameIdRecord& builtin, DrawValues values) const {
    // The builtin may write its arguments: it is handed a copy of its own.
    RValue result;
    Builtin_Call(builtin.id, result, self, self, int(values.size()), values.data());
    return result;
}

DrawValues::DrawValues(std::initializer_list<RValue> values) {
    for (const RValue& value : values) push_back(value);
}

void DrawValues::push_back(const RValue& value) {
    // The commands' tables name every list: a longer one is a fault here.
    if (m_size == kMost) std::abort();
    m_values[m_size++] = value;
}

void DrawValues::insert(RValue* at, const RValue& value) {
    if (m_size == kMost) std::abort();
    for (RValue* to = end(); to != at; --to) *to = std::move(to[-1]);
    *at = value;
    ++m_size;
}

void Draw_ResetColourAndAlpha() {
    GR_Draw_Set_Colour(0);
    GR_Draw_Set_Alpha(1);
}

RValue Draw_Global(const NameIdRecord& variable) {
    RValue value;
    Variable_GetValueDirect(g_GlobalObject, variable.id, ARRAY_INDEX_NONE, &value, false, false);
    if (value.Kind() == VALUE_UNSET) value.SetUndefined();
    return value;
}

void Draw_KeepInRunSprites(const RValue& sprite) {
    const uint32_t kind = sprite.Kind();
    if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_REF) return;
    const double index = RValue_ToReal(&sprite);
    const RValue loaded = Draw_Global(g_var_tot_img_load);
    // Never lowered; a count not yet set is left to the start-up that sets it.
    if (loaded.Kind() == VALUE_UNDEFINED || !(index > RValue_ToReal(&loaded))) return;
    RValue highest(index);
    Variable_SetValueDirect(g_GlobalObject, g_var_tot_img_load.id, ARRAY_INDEX_NONE, &highest);
}

RValue Draw_EditorFont() {
    RValue font = Draw_Global(g_var_font);
    // Before the editor's font is chosen, no font: the built-in one.
    if (font.Kind() == VALUE_UNDEFINED) return Stmt_Text("-1");
    return font;
}

bool Draw_NameStaysInside(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.size() > 1 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

namespace {

// An argument variable that already holds a text equal to the one it is
// to take is left as it is: the write would change nothing anyone reads.
// A managed instance's checked write is always made. The very text the
// token holds, or the very literal, is that text with no letters compared.
bool MayLeave(const RValue* cell) { return cell && !g_ManagedWriteCheck.check && cell->Kind() == VALUE_STRING; }

bool HoldsText(const RValue* cell, std::string_view text) { return MayLeave(cell) && Stmt_TextOf(cell) == text; }

bool HoldsToken(const RValue* cell, const RValue* token) {
    if (!MayLeave(cell)) return false;
    if (token && token->Kind() == VALUE_STRING && token->pRefString == cell->pRefString) return true;
    return Stmt_TextOf(cell) == Stmt_TextOf(token);
}

bool HoldsLiteral(const RValue* cell, const char* literal) {
    if (!MayLeave(cell)) return false;
    // A literal's text is the literal itself, never a copy.
    if (cell->pRefString && cell->pRefString->IsConst() && cell->pRefString->m_text == literal) return true;
    return Stmt_TextOf(cell) == literal;
}

// The common block: defaults, the label walk over the statement's own
// triples (which counts them), then the action; a value statement's result
// goes into its target. Each argument variable is written once, with what
// the defaults and then the labels leave in it: nothing reads them in
// between. Which triple feeds which variable is the statement's plan.
void RunBlock(const DrawCommand& command, CInstance* self, CInstance* other, int j) {
    const bool value = command.form == DrawForm::Value;
    DrawPlan* plan = Draw_PlanOf(self, j);
    DrawArgs args(self, other, j);
    args.plan = plan;
    const BlockForm form = value ? BlockForm::Value : BlockForm::Statement;
    // Each variable's default is its last row's; the editor's font is read
    // before the triples are counted, as the defaults are written first.
    const DrawLabel* defaults[16] = {};
    // Only a text's style takes the font: one label a row at most.
    RValue font;
    for (const DrawLabel& label : command.labels) {
        defaults[label.arg] = &label;
        if (!label.defaultText) font = Draw_EditorFont();
    }
    const int count = Block_Count(self, other, j);
    const int first = Block_FirstLabel(j, form);
    // The tokens are read where they lie, their array found once: nothing
    // here writes `tok` before the action runs.
    const RValue* tokCell = Stmt_Member(self, g_var_tok);
    RValueArray* tokens = tokCell && tokCell->Kind() == VALUE_ARRAY ? tokCell->pArray : nullptr;
    const auto token = [&](int index) -> const RValue* {
        if (!tokens || index < 0 || index >= Array_Length(tokens)) return nullptr;
        return Array_ElementAt(tokens, index);
    };
    int8_t walked[16];
    const int8_t* fedBy = walked;
    if (plan) {
        fedBy = Draw_FedBy(plan, command, count, [&](int n) { return token(first + 3 * n); });
    } else {
        for (int8_t& triple : walked) triple = -1;
        for (int n = 0; n < count; ++n)
            for (const DrawLabel& label : command.labels)
                if (Stmt_TextOf(token(first + 3 * n)) == label.label) walked[label.arg] = int8_t(n);
    }
    if (g_blockLabelsKept)
        for (int k = 0; k < 16; ++k)
            if (fedBy[k] >= 0) Block_NoteLabelRead(Stmt_TextOf(token(first + 3 * fedBy[k])));
    for (int k = 0; k < 16; ++k) {
        // A value statement's target name goes into the first variable.
        const bool target = k == 0 && value;
        if (!defaults[k] && !target) continue;
        const RValue* cell = Stmt_Member(self, *kArgs[k]);
        if (fedBy[k] >= 0) {
            const int at = first + 3 * fedBy[k] + 1;
            args.valueAt[k] = at;
            // The token's own text, shared rather than copied.
            const RValue* held = token(at);
            if (!HoldsToken(cell, held))
                Stmt_Set(self, *kArgs[k], held && held->Kind() == VALUE_STRING ? *held : Stmt_Text(""));
        } else if (!defaults[k]) {
            const std::string_view name = Stmt_TextOf(token(j));
            if (!HoldsText(cell, name)) Stmt_Set(self, *kArgs[k], Stmt_Text(name));
        } else if (const char* text = defaults[k]->defaultText) {
            if (!HoldsLiteral(cell, text)) Stmt_Set(self, *kArgs[k], Stmt_Literal(text));
        } else {
            Stmt_Set(self, *kArgs[k], font);
        }
    }
    Stmt_SetNumber(self, g_var_fai, double(Block_FaiAfter(count, form)));
    command.action(args);
    if (value) Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

bool RunFrom(const std::vector<const std::vector<DrawCommand>*>& tables, std::string_view token, CInstance* self,
             CInstance* other, int j) {
    for (const std::vector<DrawCommand>* table : tables)
        for (const DrawCommand& command : *table)
            if (token == command.token) {
                RunBlock(command, self, other, j);
                return true;
            }
    return false;
}

bool Unguarded(const DrawCommand& block, const StmtHead& head) {
    return block.form == DrawForm::Value ? head.valueForm && head.phrase == block.token : head.first == block.token;
}

}  // namespace

bool Draw_Takes(const StmtHead& head) {
    if (Stmt_Contains(head.first, "disegna")) return true;
    // Another family's "ottieni" value command (a table's cell, an element's
    // property) is none of the drawing's: the handler would pass it by.
    if (head.valueForm && Stmt_Contains(head.phrase, "ottieni"))
        for (const DrawCommand& command : Draw_ValueCommands())
            if (head.phrase == command.token) return true;
    for (const DrawCommand& block : Draw_UnguardedCommands())
        if (Unguarded(block, head)) return true;
    return false;
}

RValue& kxl_Script_funzioni_di_disegno(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_di_disegno", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    const StmtHead head = Stmt_Head(self, j);
    if (!Draw_Takes(head)) return result;
    const std::string_view token = head.first;
    // The chain's order is the order of the tables and of their rows.
    static const std::vector<const std::vector<DrawCommand>*> kDrawing = {
        &Draw_ShapeCommands(),
        &Draw_ImageCommands(),
        &Draw_SectorCommands(),
        &Draw_TextCommands(),
    };
    if (Stmt_Contains(token, "disegna")) {
        RunFrom(kDrawing, token, self, other, j);
        return result;
    }
    static const std::vector<const std::vector<DrawCommand>*> kValues = {&Draw_ValueCommands()};
    if (head.valueForm && Stmt_Contains(head.phrase, "ottieni") && RunFrom(kValues, head.phrase, self, other, j))
        return result;
    // Under no guard of their own: the colour difference (a value form) and
    // the grid and screenshot commands.
    for (const DrawCommand& block : Draw_UnguardedCommands()) {
        if (Unguarded(block, head)) {
            RunBlock(block, self, other, j);
            break;
        }
    }
    return result;
}

std::vector<DrawCommand> Draw_Blocks(const std::vector<DrawRow>& rows) {
    std::vector<DrawCommand> blocks;
    for (const DrawRow& row : rows)
        blocks.push_back({Command_Token(row.row), row.row.args, row.action, row.form});
    return blocks;
}
