// The shared frame of the parse-time statement rewriters (see the header).
#include "app/interpreter/variants/statement_rewriter.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "app/interpreter/command_rows.h"

#include <cstdint>
#include <string>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"

namespace {

// Folds one statement into the token that held its command. Rewrite_Statement compares the token
// at `i` with each row's command, and RunRow handles a match: it has the triples counted, fills
// the argument variables with defaults, lets the labels found overwrite them, and joins the values
// into the text written back at `i`. Values, count and position pass through the interpreter's own
// variables, so the order of these steps matters. A slot number is the index into this table, so
// rows must keep theirs within 0 to 14.
const NameIdRecord* const kSlots[15] = {&g_var_arg0,  &g_var_arg1,  &g_var_arg2,  &g_var_arg3,  &g_var_arg4,
                                        &g_var_arg5,  &g_var_arg6,  &g_var_arg7,  &g_var_arg8,  &g_var_arg9,
                                        &g_var_arg10, &g_var_arg11, &g_var_arg12, &g_var_arg13, &g_var_arg14};

// The token at index as compiled code reads an element: a read outside the
// array is the runtime's error, or (quiet ends) no token at all.
const RValue* TokenAt(CInstance* self, const RewriteSetting& setting, int index) {
    const RValue* array = Stmt_Member(self, *setting.tokens);
    if (!array || array->Kind() != VALUE_ARRAY || !array->pArray) {
        if (setting.quietEnds) return nullptr;
        Error_ReportText("trying to index variable that is not an array");
        return nullptr;
    }
    const int length = array->pArray->m_length;
    if (index < 0 || index >= length) {
        if (!setting.quietEnds) Error_Report("index out of bounds request %d maximum size is %d", index, length);
        return nullptr;
    }
    // Points into the live array, not at a copy, so read it before the next write to the array.
    return &array->pArray->m_elements[index];
}

// A missing token or one that is not a text matches nothing, so callers can pass TokenAt's null
// straight in.
bool TokenIs(const RValue* token, std::string_view text) {
    return token && token->Kind() == VALUE_STRING && Stmt_TextOf(token) == text;
}

int Length(CInstance* self, const RewriteSetting& setting) { return Stmt_ArrayLength(self, *setting.tokens); }

RValue DefaultValue(CInstance* self, const RewriteDefault& made) {
    switch (made.kind) {
    case RewriteDefaultKind::Text: return Stmt_Literal(made.text);
    case RewriteDefaultKind::StringOfNumber: return Stmt_Builtin(g_fn_string, self, {RValue(made.number)});
    case RewriteDefaultKind::GlobalFont:
        return Stmt_Builtin(g_fn_string, self, {Stmt_Builtin(g_fn_asset_get_index, self, {Stmt_Literal("global.font")})});
    }
    return RValue();
}

// The runtime's + of texts: a piece that is not a text cannot join them.
void Append(std::string& text, const RValue* piece) {
    // Where the report returns, the piece is left out and the text keeps what it had.
    if (!piece || piece->Kind() != VALUE_STRING) {
        Error_ReportText("unable to add a number to string");
        return;
    }
    text += Stmt_TextOf(piece);
}

void Blank(CInstance* self, CInstance* other, const RewriteSetting& setting, int at) {
    // The script gets no arguments, so `at` does not reach it; RunRow has already stored this
    // pass's position in `fai`.
    if (setting.blankThroughScript) {
        Stmt_Call(kxl_Script_svuota_tok, self, other, {});
        return;
    }
    for (int k = 0; k < 3; ++k) Stmt_SetElement(self, *setting.tokens, at + k, Stmt_Literal(""));
}

void Screenshot(CInstance* self) {
    Stmt_Set(self, g_var_file,
             Stmt_Builtin(g_fn_get_save_filename, self, {Stmt_Literal("schermata|*.png"), Stmt_Literal("schermata_salvata")}));
    // An empty name means the dialog was cancelled, and no picture is saved.
    const RValue* file = Stmt_Member(self, g_var_file);
    if (file && !TokenIs(file, "")) Stmt_Builtin(g_fn_screen_save, self, {*file});
}

void RunRow(const RewriteSetting& setting, const RewriteRow& row, CInstance* self, CInstance* other, int i) {
    if (row.screenshot) {
        Screenshot(self);
        return;
    }
    Stmt_Call(setting.count, self, other, {RValue(i)});
    const int count = int(Stmt_Number(self, g_var_arg_count));
    const RValue* word = TokenAt(self, setting, i);
    const RValue command = word ? *word : RValue();
    if (row.arg0 == RewriteArg0::BeforeDefaults) Stmt_Set(self, g_var_arg0, command);
    // The argument variables are shared by all statements: without this reset, a label left out
    // here would show the value of an earlier statement.
    for (const RewriteDefault& made : row.defaults) Stmt_Set(self, *kSlots[made.slot], DefaultValue(self, made));
    if (row.arg0 == RewriteArg0::AfterDefaults) Stmt_Set(self, g_var_arg0, command);

    // Passes at fai = 2, 5, 8, ... while fai <= 3 * count + 1; a count taken
    // from the memo is trusted, so the bound is kept wide.
    const int64_t last = int64_t(count) * 3 + 1;
    int fai = 2;
    Stmt_Set(self, g_var_fai, RValue(fai));
    for (; fai <= last; fai += 3) {
        Stmt_Set(self, g_var_fai, RValue(fai));
        // Quiet ends: a triple that would run past the array ends the scan.
        if (setting.quietEnds && int64_t(i) + fai + 2 >= Length(self, setting)) break;
        const RValue* at = TokenAt(self, setting, i + fai);
        if (!at) break;  // past the end, reported unless the ends are quiet
        for (const RewriteLabel& label : row.labels) {
            // The token is read again for each label because a blanked triple now holds "", which
            // ends the matching at this position.
            if (!TokenIs(TokenAt(self, setting, i + fai), label.label)) continue;
            const RValue* value = TokenAt(self, setting, i + fai + 1);
            // The value must be stored before the triple is blanked, since blanking in place
            // erases it too.
            Stmt_Set(self, *kSlots[label.slot], value ? *value : Stmt_Literal(""));
            if (label.blank) Blank(self, other, setting, i + fai);
        }
    }
    // With two triples `last` is 7: the passes run at 2 and 5, and `fai` ends at 8, the first
    // token after the statement. A scan cut short leaves `fai` at the triple where it stopped.
    Stmt_Set(self, g_var_fai, RValue(fai));

    std::string folded = " ";
    Append(folded, TokenAt(self, setting, i));
    folded += " --> ";
    for (const RewriteValue& value : row.values) {
        const RValue* held = Stmt_Member(self, *kSlots[value.slot]);
        // `string` lets a value held as a number join the text; without it Append reports an
        // error.
        if (value.throughString) {
            RValue text = Stmt_Builtin(g_fn_string, self, {held ? *held : RValue()});
            Append(folded, &text);
        } else {
            Append(folded, held);
        }
        folded += " ";
    }
    // The second token after the statement: "." or an empty token ends a line.
    const RValue* next = TokenAt(self, setting, i + fai + 1);
    if (next) {
        // The token is the text sought and "." the text searched, so "." counts 1 while "a."
        // counts 0.
        const RValue count = Stmt_Builtin(g_fn_string_count, self, {*next, Stmt_Literal(".")});
        if (RValue_ToBool(&count)) folded += " . ";
    }
    Stmt_SetElement(self, *setting.tokens, i, Stmt_Text(folded));
}

}  // namespace

void Rewrite_Statement(const RewriteSetting& setting, const std::vector<RewriteRow>& rows, CInstance* self,
                       CInstance* other) {
    // Read once, so every row works on the same position even if a called script changes the
    // variable.
    const int i = int(Stmt_Number(self, g_var_i));
    for (const RewriteRow& row : rows) {
        if (!TokenIs(TokenAt(self, setting, i), row.command)) continue;
        RunRow(setting, row, self, other, i);
    }
}

RewriteDefault Rewrite_DefaultOf(const CommandRow& row, std::string_view label, int slot) {
    // Only this copy is respelled for the lookup: "(COLORE 1:" is sought as "(COLORE_1:", while
    // the caller's row keeps its own spelling.
    std::string tight(label);
    for (char& c : tight)
        if (c == ' ') c = '_';
    const CommandArg* arg = Command_Arg(row, tight);
    if (!arg) {
        std::fprintf(stderr, "\"%s\" reads no label %s\n", row.words, tight.c_str());
        std::abort();
    }
    // Must come before the kinds below, which read the default's text and cannot take a null.
    if (!arg->defaultText) return RwGlobalFont(slot);
    if (arg->kind == ArgKind::Colour) return RwNumber(slot, std::strtod(arg->defaultText, nullptr));
    if (arg->kind == ArgKind::Text) {
        // The rows' texts live as long as the program: the bare text is kept
        // beside them, once.
        static std::deque<std::string> bare;
        std::string_view text = arg->defaultText;
        // One pair of enclosing quotes is dropped, so "\"0\"" gives 0; the size test keeps a lone
        // quote whole.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        return RwText(slot, bare.emplace_back(text).c_str());
    }
    return RwText(slot, arg->defaultText);
}
