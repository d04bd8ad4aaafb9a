// The command block frame shared by the command families (see the header for
// the statement forms and the rule the label walk keeps).
#include "app/interpreter/command_block.h"

#include <memory>

#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/convert.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_registry.h"

namespace {

const NameIdRecord* const kSlots[16] = {&g_var_arg0,  &g_var_arg1,  &g_var_arg2,  &g_var_arg3, &g_var_arg4,  &g_var_arg5,
                                        &g_var_arg6,  &g_var_arg7,  &g_var_arg8,  &g_var_arg9, &g_var_arg10, &g_var_arg11,
                                        &g_var_arg12, &g_var_arg13, &g_var_arg14, &g_var_arg15};

}  // namespace

int Block_Count(CInstance* self, CInstance* other, int j) {
    // Counting its arguments is the first step of every command a family runs.
    Stmt_NoteTaken();
    Stmt_Call(kxl_Script_conta_argomenti, self, other, {RValue(j)});
    return int(Stmt_Number(self, g_var_arg_count));
}

namespace {

bool HoldsABlankOutsideQuotes(std::string_view value) {
    bool quoted = false;
    for (char c : value) {
        if (c == '"') quoted = !quoted;
        else if (c == ' ' && !quoted) return true;
    }
    return false;
}

}  // namespace

std::string_view Block_TwoValues(CInstance* self, int j) {
    const int first = Stmt_Tok(self, j + 1) == "f=" ? Block_FirstLabel(j, BlockForm::Value) : j + 2;
    if (Stmt_Tok(self, first - 1) != "-->") return {};
    for (int at = first; Stmt_Tok(self, at).starts_with('('); at += 3)
        if (const std::string_view value = Stmt_Tok(self, at + 1); HoldsABlankOutsideQuotes(value)) return value;
    return {};
}

RValue BlockArgs::Text(int slot) const {
    if (const RValue* held = Stmt_Member(self, *kSlots[slot])) return *held;
    return RValue();
}

RValue BlockArgs::Evaluate(int slot) const {
    const RValue* argument = Stmt_Member(self, *kSlots[slot]);
    return Block_Evaluate(self, j, slot, self, other, argument ? *argument : RValue());
}

namespace {

// The expressions one statement keeps for its arguments, by key. A family
// gives a statement a handful of keys, fixed by its code, so a list serves.
struct KeptArguments final : StmtFamilyRecord {
    static constexpr StmtFamilyKind kKind = StmtFamilyKind::Arguments;
    KeptArguments() : StmtFamilyRecord(kKind) {}
    struct Kept {
        int key;
        RValue held;  // the text last given, held: the very text needs no letters compared
        std::unique_ptr<ExprKept> expression;
    };
    std::vector<Kept> keys;
};

// The expression the statement at j of owner's program keeps for `key`, made
// to hold `text` (`held`, where the text lies in a value); null where nothing
// is kept (the reference walk, a code without a program).
ExprKept* KeptFor(CInstance* owner, int j, int key, std::string_view text, const RValue* held) {
    if (!owner || j < 0 || Stmt_ReferenceWalk()) return nullptr;
    StmtProgram* program = Stmt_ProgramOf(owner);
    if (!program) return nullptr;
    KeptArguments& record = Stmt_FamilyRecordIn<KeptArguments>(program->ArgumentsRecord(j));
    KeptArguments::Kept* kept = nullptr;
    for (KeptArguments::Kept& candidate : record.keys)
        if (candidate.key == key) kept = &candidate;
    if (!kept) {
        record.keys.push_back({key, RValue(), std::make_unique<ExprKept>(std::string(text))});
        kept = &record.keys.back();
    } else if (held && held->Kind() == VALUE_STRING && kept->held.Kind() == VALUE_STRING &&
               held->pRefString == kept->held.pRefString && held->pRefString &&
               size_t(held->pRefString->Length()) == kept->expression->text.size()) {
        return kept->expression.get();
    } else if (kept->expression->text != text) {
        kept->expression->text = std::string(text);
        kept->expression->compiled = false;
    }
    kept->held = held && held->Kind() == VALUE_STRING ? *held : RValue();
    return kept->expression.get();
}

// The kept expression's value where its compiled run takes it.
bool KeptValue(ExprKept* kept, CInstance* self, CInstance* other, RValue* value) {
    if (!kept) return false;
    CInstance* controller = Stmt_Controller();
    ExprQuickValue quick;
    if (!Expr_RunKept(self, other, controller, Expr_FactsNow(self, controller), *kept, &quick)) return false;
    *value = quick.shared ? *quick.shared : Stmt_Text(std::string_view(quick.text, quick.length));
    Stmt_NoteFastForm();
    return true;
}

}  // namespace

RValue Block_Evaluate(CInstance* owner, int j, int key, CInstance* self, CInstance* other, const RValue& text) {
    // Only a text or a number has a text to keep; anything else (no value)
    // goes to the evaluator.
    const uint32_t kind = text.Kind();
    if (kind == VALUE_STRING) {
        if (RValue value; KeptValue(KeptFor(owner, j, key, Stmt_TextOf(&text), &text), self, other, &value))
            return value;
    } else if (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) {
        const std::string written = RValue_ToText(&text);
        if (RValue value; KeptValue(KeptFor(owner, j, key, written, nullptr), self, other, &value)) return value;
    }
    // The text is handed over as it lies: the evaluation reads its argument
    // once, before anything else runs.
    RValue argument = text;
    RValue* arguments[] = {&argument};
    RValue result;
    result.SetUndefinedNoRelease();
    kxl_Script_calculate_string(self, other, result, 1, arguments);
    return result;
}

RValue Block_EvaluateText(CInstance* owner, int j, int key, CInstance* self, CInstance* other, std::string_view text) {
    if (RValue value; KeptValue(KeptFor(owner, j, key, text, nullptr), self, other, &value)) return value;
    return Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(text)});
}

double BlockArgs::Convert(const RValue& evaluated) const { return Expr_StringIsReal(evaluated); }

std::vector<double> BlockArgs::Numbers(std::initializer_list<int> slots) const {
    std::vector<RValue> texts;
    texts.reserve(slots.size());
    for (int slot : slots) texts.push_back(Evaluate(slot));
    std::vector<double> numbers;
    numbers.reserve(texts.size());
    for (const RValue& text : texts) numbers.push_back(Convert(text));
    return numbers;
}

RValue BlockArgs::Call(const NameIdRecord& builtin, std::initializer_list<double> numbers) const {
    RValue values[8];
    int count = 0;
    for (double number : numbers) values[count++] = RValue(number);
    RValue result;
    Builtin_Call(builtin.id, result, self, self, count, values);
    return result;
}

RValue BlockArgs::CallWith(const NameIdRecord& builtin, std::vector<RValue> values) const {
    RValue result;
    Builtin_Call(builtin.id, result, self, self, int(values.size()), values.data());
    return result;
}

int BlockArgs::Count() const { return int(Stmt_Number(self, g_var_arg_count)); }

RValue Block_String(CInstance* self, const RValue& value) { return Stmt_Builtin(g_fn_string, self, {value}); }

void Block_Run(const BlockCommand& command, CInstance* self, CInstance* other, int j) {
    Stmt_NoteTaken();
    // Each slot is written once, with what the default and then the labels
    // leave in it: nothing reads the slots in between. A default is made
    // only for a slot no label filled.
    RValue held[16];
    const char* defaults[16] = {};
    bool given[16] = {};
    for (const BlockLabel& label : command.labels) defaults[label.slot] = label.defaultText;
    const auto give = [&](const BlockLabel& label, int at) {
        held[label.slot] = Stmt_TokValue(self, at);
        given[label.slot] = true;
    };
    if (command.reading == BlockReading::Walk) {
        const int count = Block_WalkLabels(self, other, j, command.form, [&](BlockLabelToken token, int at) {
            for (const BlockLabel& label : command.labels)
                if (token == label.label) give(label, at);
        });
        Stmt_Set(self, g_var_fai, RValue(Block_FaiAfter(count, command.form)));
    } else if (command.reading == BlockReading::FirstTripleOnly) {
        const int at = Block_FirstLabel(j, command.form);
        for (const BlockLabel& label : command.labels)
            if (BlockLabelToken(Stmt_Tok(self, at)) == label.label) give(label, at + 1);
    }
    for (int k = 0; k < 16; ++k)
        if (defaults[k]) Stmt_Set(self, *kSlots[k], given[k] ? held[k] : Stmt_Literal(defaults[k]));
    const BlockOutcome outcome = command.operate(BlockArgs(self, other, j));
    if (command.form == BlockForm::Statement || outcome.form == BlockResult::Kept) return;
    Stmt_Set(self, g_var_output_result,
             outcome.form == BlockResult::String ? Block_String(self, outcome.value) : outcome.value);
    Stmt_Call(kxl_Script_aggiorna_variabile_tramite_funzione, self, other, {RValue(j)});
}

const BlockCommand* Block_ValueCommand(const std::vector<BlockCommand>& table, const StmtHead& head) {
    if (!head.valueForm) return nullptr;
    for (const BlockCommand& command : table)
        if (command.form == BlockForm::Value && head.phrase == command.phrase) return &command;
    return nullptr;
}

bool Block_RunValueCommand(const std::vector<BlockCommand>& table, CInstance* self, CInstance* other, int j) {
    const BlockCommand* command = Block_ValueCommand(table, Stmt_Head(self, j));
    if (!command) return false;
    Block_Run(*command, self, other, j);
    return true;
}

bool Block_RunStatementCommand(const std::vector<BlockCommand>& table, CInstance* self, CInstance* other, int j) {
    const std::string_view phrase = Stmt_Tok(self, j);
    for (const BlockCommand& command : table)
        if (command.form == BlockForm::Statement && phrase == command.phrase) {
            Block_Run(command, self, other, j);
            return true;
        }
    return false;
}

const PhraseCommand* Block_FindPhrase(std::span<const PhraseCommand> commands, const StmtHead& head) {
    for (const PhraseCommand& command : commands)
        if (command.form == BlockForm::Value ? head.valueForm && head.phrase == command.phrase
                                             : head.first == command.phrase)
            return &command;
    return nullptr;
}

namespace {

// The row's token, the words with every space joined, compared without
// making it: a family asks for every statement it is offered.
bool IsToken(const CommandRow& row, std::string_view token) {
    const std::string_view words = row.words;
    if (words.size() != token.size()) return false;
    for (size_t k = 0; k < words.size(); ++k)
        if ((words[k] == ' ' ? '_' : words[k]) != token[k]) return false;
    return true;
}

}  // namespace

const PhraseRow* Block_FindRow(const std::vector<PhraseRow>& rows, const StmtHead& head) {
    for (const PhraseRow& row : rows)
        if (row.form == BlockForm::Value ? head.valueForm && IsToken(row.row, head.phrase)
                                         : IsToken(row.row, head.first))
            return &row;
    return nullptr;
}

const PhraseRow* Block_FindRow(const std::vector<PhraseRow>& rows, CInstance* self, int j) {
    return Block_FindRow(rows, Stmt_Head(self, j));
}

bool Block_AsksForValue(const std::vector<BlockCommand>& table, const StmtHead& head) {
    return Stmt_Contains(head.phrase, "ottieni") && Block_ValueCommand(table, head);
}

int Block_StatementIndex(int argc, RValue** args) {
    return argc > 0 && args[0] && args[0]->Kind() != VALUE_UNDEFINED ? RValue_ToInt32(args[0]) : 0;
}

std::vector<BlockCommand> Block_Commands(const std::vector<BlockRow>& rows) {
    std::vector<BlockCommand> blocks;
    for (const BlockRow& row : rows) {
        std::vector<BlockLabel> labels;
        for (const CommandArg& arg : row.row.args) labels.push_back({arg.label, arg.arg, arg.defaultText});
        blocks.push_back({Command_Token(row.row), std::move(labels), row.operate, row.reading, row.form});
    }
    return blocks;
}
