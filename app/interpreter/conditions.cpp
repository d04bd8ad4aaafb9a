// The condition front end: the tokens from a `se` or `ripeti finche` keyword
// up to the next token holding "{" become the condition text, each operand
// evaluated first, the comparison and logic words turned into their letters.
// A "non" right after a comparison negates the operand after it at once;
// anywhere else it stays an "n" for the evaluator. Inactive-block markers on
// the tokens are ignored, and the tokens themselves are only read.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/conditions.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/tokenizer_text.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/convert.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/script/variable_access.h"

namespace {

// The message shows the keyword and at most nine tokens after it.
constexpr int kShownTokens = 10;

constexpr TokRule kLetters[] = {
    {"non", "n"}, {"o_esclusivamente", "x"}, {"==", "="}, {">=", "#"}, {"<=", "@"}, {"!=", "ù"},
};

// The value of a variable declared for a value command that has not run.
constexpr std::string_view kNotSetMark = "|not_set|";

const char kNoBrace[] = "1 - Manca una parentesi graffa aperta '{' o il costrutto 'allora' dopo la condizione";
const char kNoValue[] =
    "1 - La condizione è vuota, è solo un testo oppure manca un operatore di confronto o logico tra due valori";

// The fault is shown, every sound stops and the run returns to the editor.
void ReportFault(CInstance* self, const RValue& tok, int j, int end, const char* cause) {
    std::string line;
    for (int e = j; e < std::min(end, j + kShownTokens); ++e) {
        std::string token;
        if (!Expr_ElementText(tok, e, &token)) break;
        line += token + " ";
    }
    const std::string& rule = Stmt_Rule();
    Stmt_ReportRunError(self,
                        "Errore nell'istruzione condizionale:\r\n\t" + rule + "\r\n\r\n\t" + line + "\r\n\t" + rule +
                            "\r\n\r\n\tEsecuzione fallita: impossibile interpretare correttamente il codice!" +
                            "\r\n\r\n\tEcco le possibili cause:\r\n\t" + cause,
                        kRoomEditor);
}

int Count(const std::string& text, char c) {
    int count = 0;
    for (char x : text) count += x == c;
    return count;
}

bool IsComparisonToken(const std::string& entry) {
    return Expr_Contains(entry, "=") || Expr_Contains(entry, ">") || Expr_Contains(entry, "<");
}

// The value text of one operand token, its unmatched brackets set aside
// while it is evaluated and put back after.
void EvaluateOperand(CInstance* self, CInstance* other, std::string& entry, std::string& previous) {
    int opens = Count(entry, '['), closes = Count(entry, ']');
    std::string front, back;
    if (opens < closes && !entry.empty() && entry.back() == ']') {
        while (opens < closes && !entry.empty()) {
            closes -= entry.back() == ']';
            entry.pop_back();
            back += ']';
        }
    } else if (opens > closes && !entry.empty() && entry.front() == '[') {
        while (opens > closes && !entry.empty()) {
            opens -= entry.front() == '[';
            entry.erase(0, 1);
            front += '[';
        }
    }
    if (previous == "!") {
        std::string value;
        Expr_CalculateString(self, other, entry, &value);
        double number;
        // A text value after a negating "non" reads as 0, as the evaluator
        // reads one.
        if (!Text_ToReal(value.c_str(), &number)) number = Expr_StringIsReal(value);
        entry = number <= 0.5 ? "1" : "0";
        previous.clear();
    } else if (entry != "!") {
        std::string value;
        Expr_CalculateString(self, other, entry, &value);
        // A variable that no command has filled yet reads as 0 wherever a
        // number is read. Left in the condition text, its mark would fall
        // apart into the letters "n", "o" and "e", taken for logic words,
        // and the condition would hold whatever it compared.
        if (value == kNotSetMark) value = "0";
        entry = std::move(value);
    }
    entry = front + entry + back;
}

// Whether the condition's tokens reach a command's arrow before any "{": a
// command written on the keyword's line with no brace or "allora" before it.
// Its labels and values would be taken for the condition's operands, each
// a malformed expression of its own; the missing brace is the fault.
// The tokens are read where they lie: the scan runs at every test.
bool RunsIntoACommand(CInstance* self, int j, int last) {
    const int length = Stmt_ArrayLength(self, g_var_tok);
    for (int k = j + 1; k < last && k < length; ++k) {
        std::string_view token = Stmt_Tok(self, k);
        if (token.find('{') != std::string_view::npos) return false;
        for (std::string_view mark : {kIfSkipMark, kWhileMark})
            if (token.starts_with(mark)) token.remove_prefix(mark.size());
        if (token == "-->") return true;
    }
    return false;
}

// A text value the reduction compares as it is written: in quotes, with
// nothing inside that the reduction acts on (another quote, a part in "<"
// and ">" to fill in, the cipher mark's bytes, a line break).
bool IsPlainText(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
    for (size_t at = 1; at + 1 < value.size(); ++at) {
        const unsigned char c = (unsigned char)value[at];
        if (c < 0x20 || c > 0x7E || c == '"' || c == '<' || c == '>') return false;
    }
    return true;
}

// The commonest condition, one comparison of two values that are numbers,
// decided as the reduction decides it: the text "501>500" has no letter,
// quote or bracket for the letter rules, the spacing or the cut to act on,
// so the reduction comes to the comparison of the two numbers with its
// tolerance. Two plain texts ("abc"="abc") are sealed whole for the
// reduction, which fills nothing into them and compares them byte for byte.
// False, with nothing decided, for any other condition.
bool DecideOneComparison(const std::vector<std::string>& tb, bool* holds) {
    if (tb.size() != 4) return false;
    const std::string& op = tb[2];
    if (IsPlainText(tb[1]) && IsPlainText(tb[3])) {
        // Two texts compare equal or not, as their whole texts.
        if (op != "=" && op != "==" && op != "!=") return false;
        *holds = (tb[1] == tb[3]) == (op != "!=");
        return true;
    }
    if (!Expr_IsPlainNumber(tb[1]) || !Expr_IsPlainNumber(tb[3])) return false;
    const double d = Expr_StringIsReal(tb[1]) - Expr_StringIsReal(tb[3]);
    if (op == "=" || op == "==") *holds = d >= -kExprTolerance && d <= kExprTolerance;
    else if (op == "!=") *holds = !(d >= -kExprTolerance && d <= kExprTolerance);
    else if (op == ">") *holds = d > kExprTolerance;
    else if (op == "<") *holds = d < -kExprTolerance;
    else if (op == ">=") *holds = d >= -kExprTolerance;
    else if (op == "<=") *holds = d <= kExprTolerance;
    else return false;
    return true;
}

}  // namespace

std::string Cond_Evaluate(CInstance* self, CInstance* other, int j) {
    RValue iff(j);
    Variable_SetValueDirect(self, g_var_iff.id, ARRAY_INDEX_NONE, &iff);
    const RValue tok = Expr_Member(self, g_var_tok);
    const RValue total = Expr_Member(self, g_var_totale_tok);
    const int last = int(Expr_StringIsReal(total));
    if (RunsIntoACommand(self, j, last)) {
        ReportFault(self, tok, j, last, kNoBrace);
        return "error";
    }

    std::vector<std::string> tb(1);
    int z = 1;
    for (;;) {
        std::string token;
        // The token array ends before any "{": the same fault as a condition
        // that runs to the end of the program.
        if (!Expr_ElementText(tok, j + z, &token)) {
            ReportFault(self, tok, j, j + z, kNoBrace);
            return "error";
        }
        if (!Stmt_IsText(token) && Expr_Contains(token, "{")) break;
        Tok_ReplaceFirst(token, kIfSkipMark, "");
        Tok_ReplaceFirst(token, kWhileMark, "");
        tb.push_back(std::move(token));
        std::string& entry = tb[size_t(z)];
        std::string& previous = tb[size_t(z) - 1];
        // A text written right after a comparison is compared, whatever
        // words it holds.
        if (z > 1 && !Stmt_IsText(entry) && Expr_Contains(entry, "non") && IsComparisonToken(previous) &&
            Tok_Length(previous) <= 2)
            entry = "!";
        if (!IsComparisonToken(entry) && !Expr_Contains(entry, "non") && entry != "e" && entry != "o" &&
            entry != "o_esclusivamente")
            EvaluateOperand(self, other, entry, previous);
        ++z;
        if (j + z >= last) {
            ReportFault(self, tok, j, j + z, kNoBrace);
            return "error";
        }
    }

    RValue count(z - 1);
    Variable_SetValueDirect(self, g_var_pre_maxx.id, ARRAY_INDEX_NONE, &count);
    if (bool holds; !Stmt_ReferenceWalk() && DecideOneComparison(tb, &holds)) {
        Stmt_NoteFastForm();
        return holds ? "1" : "0";
    }
    std::string text;
    for (size_t i = 1; i < tb.size(); ++i) text += tb[i];
    // The words become letters around the text values, never inside one.
    text = Tok_SealedQuotes(text);
    Tok_ApplyRules(text, kLetters);
    text = Tok_Unsealed(text);
    if (text == "1" || text == "0") return text;
    std::string result = Cond_Reduce(self, other, std::move(text));
    if (result == "error") ReportFault(self, tok, j, j + z, kNoValue);
    return result;
}

void Cond_DeactivateWhile(CInstance* self, int j, int end) {
    if (end == 0) return;
    // An end before the body's start marks nothing (it could never be met),
    // nor does one past the token array.
    const int length = Expr_ArrayLength(Expr_Member(self, g_var_tok));
    for (int i = std::max(j + 4, 0); i < std::min(end, length); ++i) {
        RValue token;
        Variable_GetValueDirect(self, g_var_tok.id, i, &token, false, false);
        if (token.Kind() != VALUE_STRING) continue;
        const std::string text = token.CStrOrEmpty();
        if (Expr_Contains(text, kWhileMark)) continue;
        RValue marked = Expr_Text(std::string(kWhileMark) + text);
        Variable_SetValueDirect(self, g_var_tok.id, i, &marked);
    }
}
