// The condition front end: the tokens from a `se` or `ripeti finche` keyword
// up to the next token holding "{" become the condition text, each operand
// evaluated first, the comparison and logic words turned into their letters.
// A "non" right after a comparison negates the operand after it at once;
// anywhere else it stays an "n" for the evaluator. Inactive-block markers on
// the tokens are ignored, and the tokens themselves are only read.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/conditions.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_compiled.h"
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

// A comparison's operator token, as the letter rules turn it.
enum class CondOp : uint8_t { Equal, NotEqual, Greater, Less, AtLeast, AtMost };

bool ComparisonOf(std::string_view token, CondOp* op) {
    if (token == "=" || token == "==") *op = CondOp::Equal;
    else if (token == "!=") *op = CondOp::NotEqual;
    else if (token == ">") *op = CondOp::Greater;
    else if (token == "<") *op = CondOp::Less;
    else if (token == ">=") *op = CondOp::AtLeast;
    else if (token == "<=") *op = CondOp::AtMost;
    else return false;
    return true;
}

// A logic word's token: 'e', 'o', or 'x' for "o_esclusivamente".
char LogicOf(std::string_view token) {
    return token == "e" ? 'e' : token == "o" ? 'o' : token == "o_esclusivamente" ? 'x' : 0;
}

// One operand's value as a decision at once can take it.
struct CondValue {
    enum class Kind : uint8_t { Number, Text, Other };
    Kind kind = Kind::Other;
    double number = 0;       // Number: the reduction's reading of its text
    std::string_view text;   // Text: the whole text, quotes and all
};

CondValue ValueOfText(std::string_view text) {
    CondValue value;
    value.text = text;
    if (Expr_IsPlainNumber(text)) {
        value.kind = CondValue::Kind::Number;
        value.number = Expr_StringIsReal(std::string(text));
    } else if (IsPlainText(text)) {
        value.kind = CondValue::Kind::Text;
    }
    return value;
}

// One comparison of a chain: "non" before it or not, its operator, and the
// logic letter that joins it to what comes before (0 for the first).
struct CondStep {
    bool negated = false;
    CondOp op = CondOp::Equal;
    char logic = 0;
};

// The most comparisons a chain decided at once holds.
constexpr size_t kMostSteps = 4;

// A chain of comparisons of two values that are numbers, or of two plain
// texts in quotes (equal or not), each perhaps after a "non", joined by
// logic words, decided as the reduction decides it: the text of such
// operands has no letter, quote or bracket for the letter rules, the spacing
// or the cut to act on (a plain text is sealed whole, and nothing is filled
// into it), so the reduction compares each pair (numbers with its
// tolerance, texts byte for byte), applies each "n" to the truth value after
// it and the logic letters from left to right, all of equal rank. False,
// with nothing decided, for anything else.
bool DecideSteps(const CondStep* steps, size_t count, const CondValue* values, bool* holds) {
    bool result = false;
    for (size_t k = 0; k < count; ++k) {
        const CondStep& step = steps[k];
        const CondValue& left = values[2 * k];
        const CondValue& right = values[2 * k + 1];
        bool compared = false;
        if (left.kind == CondValue::Kind::Text && right.kind == CondValue::Kind::Text) {
            if (step.op != CondOp::Equal && step.op != CondOp::NotEqual) return false;
            compared = (left.text == right.text) == (step.op == CondOp::Equal);
        } else if (left.kind == CondValue::Kind::Number && right.kind == CondValue::Kind::Number) {
            const double d = left.number - right.number;
            switch (step.op) {
            case CondOp::Equal: compared = d >= -kExprTolerance && d <= kExprTolerance; break;
            case CondOp::NotEqual: compared = !(d >= -kExprTolerance && d <= kExprTolerance); break;
            case CondOp::Greater: compared = d > kExprTolerance; break;
            case CondOp::Less: compared = d < -kExprTolerance; break;
            case CondOp::AtLeast: compared = d >= -kExprTolerance; break;
            case CondOp::AtMost: compared = d <= kExprTolerance; break;
            }
        } else {
            return false;
        }
        if (step.negated) compared = !compared;
        switch (step.logic) {
        case 'e': result = result && compared; break;
        case 'o': result = result || compared; break;
        case 'x': result = result != compared; break;
        default: result = compared;
        }
    }
    *holds = result;
    return true;
}

// The shape of a chain in the condition's entries (tb[1] on, as
// Cond_Evaluate gathers them): for each comparison its logic word after the
// first, a "non" perhaps, an operand, the operator, an operand. `operand`
// receives the index of each operand's entry. False for any other shape.
bool ShapeOf(const std::vector<std::string_view>& entries, CondStep* steps, size_t* count, size_t* operands) {
    size_t at = 0, k = 0;
    while (at < entries.size()) {
        if (k == kMostSteps) return false;
        CondStep& step = steps[k];
        step = CondStep();
        if (k > 0) {
            step.logic = LogicOf(entries[at++]);
            if (!step.logic || at >= entries.size()) return false;
        }
        if (entries[at] == "non") {
            step.negated = true;
            ++at;
        }
        if (at + 3 > entries.size() || !ComparisonOf(entries[at + 1], &step.op)) return false;
        operands[2 * k] = at;
        operands[2 * k + 1] = at + 2;
        at += 3;
        ++k;
    }
    *count = k;
    return k > 0;
}

}  // namespace

bool Cond_DecideAtOnce(const std::vector<std::string>& tb, bool* holds) {
    std::vector<std::string_view> entries(tb.begin() + (tb.empty() ? 0 : 1), tb.end());
    CondStep steps[kMostSteps];
    size_t count = 0, operands[2 * kMostSteps];
    if (!ShapeOf(entries, steps, &count, operands)) return false;
    CondValue values[2 * kMostSteps];
    for (size_t v = 0; v < 2 * count; ++v) values[v] = ValueOfText(entries[operands[v]]);
    return DecideSteps(steps, count, values, holds);
}

namespace {

// What Cond_Evaluate does once every operand of the condition is read: the
// entries' count noted, the condition decided at once where it can be, or
// its text reduced.
std::string DecideEntries(CInstance* self, CInstance* other, int j, int z, const std::vector<std::string>& tb) {
    RValue count(z - 1);
    Variable_SetValueDirect(self, g_var_pre_maxx.id, ARRAY_INDEX_NONE, &count);
    if (bool holds; !Stmt_ReferenceWalk() && Cond_DecideAtOnce(tb, &holds)) {
        Stmt_NoteFastForm();
        return holds ? "1" : "0";
    }
    ++g_stmtWalkCounts.text;
    std::string text;
    for (size_t i = 1; i < tb.size(); ++i) text += tb[i];
    // The words become letters around the text values, never inside one.
    text = Tok_SealedQuotes(text);
    Tok_ApplyRules(text, kLetters);
    text = Tok_Unsealed(text);
    if (text == "1" || text == "0") return text;
    std::string result = Cond_Reduce(self, other, std::move(text));
    if (result == "error") ReportFault(self, Expr_Member(self, g_var_tok), j, j + z, kNoValue);
    return result;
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

    return DecideEntries(self, other, j, z, tb);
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

// The condition of one block statement compiled: the tokens it was made from,
// which no run of its compiled code writes, and, where they have a chain's
// shape, its steps and operands.
struct CondKept {
    int j = -1;
    std::vector<RValue> tokens;  // tok[j + 1] up to the condition's brace, both included
    bool shaped = false;
    CondStep steps[kMostSteps];
    size_t count = 0;
    struct Operand {
        explicit Operand(std::string text) : expression(std::move(text)) {}
        ExprKept expression;
        bool quoted = false;  // the token is a quoted text, its own value
    };
    std::vector<Operand> operands;
    size_t at[2 * kMostSteps] = {};  // each operand's place among the condition's tokens
};

void CondKeptFree::operator()(CondKept* kept) const { delete kept; }

namespace {

// A condition token the general front end evaluates as an operand, with
// nothing set aside or turned: the compiled form keeps such operands alone.
bool IsKeptOperand(std::string_view token) {
    if (token.empty() || Expr_Contains(token, "=") || Expr_Contains(token, ">") || Expr_Contains(token, "<") ||
        Expr_Contains(token, "non") || LogicOf(token) || token == "!" || Expr_Contains(token, "[") ||
        Expr_Contains(token, "]") || Expr_Contains(token, kIfSkipMark) || Expr_Contains(token, kWhileMark))
        return false;
    return true;
}

void CompileCondition(CInstance* self, int j, CondKept& kept) {
    kept = CondKept();
    kept.j = j;
    const RValue* tok = Stmt_Member(self, g_var_tok);
    if (!tok || tok->Kind() != VALUE_ARRAY || !tok->pArray) return;
    std::vector<std::string_view> entries;
    for (int k = j + 1; k < Array_Length(tok->pArray); ++k) {
        const RValue* cell = Array_ElementAt(tok->pArray, k);
        if (cell->Kind() != VALUE_STRING || !cell->pRefString) return;
        kept.tokens.push_back(*cell);
        const std::string_view text = Stmt_TextOf(cell);
        if (!Stmt_IsText(text) && Expr_Contains(text, "{")) break;
        entries.push_back(text);
    }
    if (kept.tokens.size() != entries.size() + 1 || !ShapeOf(entries, kept.steps, &kept.count, kept.at)) return;
    for (size_t v = 0; v < 2 * kept.count; ++v) {
        const std::string_view text = entries[kept.at[v]];
        if (!IsKeptOperand(text)) return;
        kept.operands.emplace_back(std::string(text));
        kept.operands.back().quoted = text.front() == '"';
    }
    kept.shaped = true;
}

// A member set to a whole number, where it does not hold that very number already.
void SetCount(CInstance* self, const NameIdRecord& variable, int number) {
    const RValue* held = Stmt_Member(self, variable);
    if (held && held->kind == VALUE_NUMBER && held->flags == 0 && held->val == number && !std::signbit(held->val))
        return;
    RValue value(number);
    Variable_SetValueDirect(self, variable.id, ARRAY_INDEX_NONE, &value);
}

}  // namespace

namespace {

// The kept form made to stand for the condition at j, once: it lives in the
// program of the code, whose tokens stand with it. False where the general
// front end must read it (no chain's shape, or a brace at or past the
// program's last token, which it reports).
bool Shaped(CInstance* self, int j, CondKeptPtr& kept) {
    if (!kept) kept.reset(new CondKept);
    if (kept->j != j) CompileCondition(self, j, *kept);
    const int brace = j + int(kept->tokens.size());
    const RValue* total = Stmt_Member(self, g_var_totale_tok);
    return kept->shaped && total && total->Kind() == VALUE_NUMBER && brace < total->val;
}

}  // namespace

namespace {

// Cond_DecideKept once the kept form stands for the condition as the tokens hold it.
bool DecideShaped(CInstance* self, CInstance* other, CInstance* controller, CondKeptPtr& kept, bool* holds,
                  int* entries) {
    // Each operand's value made as it is read: the steps read no other place,
    // and a loop decides its condition at every pass.
    union Values {
        Values() {}
        CondValue at[2 * kMostSteps];
    } values;
    const ExprFacts now = Expr_FactsNow(self, controller);
    for (size_t v = 0; v < kept->operands.size(); ++v) {
        CondKept::Operand& operand = kept->operands[v];
        CondValue& value = *new (&values.at[v]) CondValue;
        ExprQuickValue quick;
        if (operand.quoted) {
            value.text = operand.expression.text;
            value.kind = IsPlainText(value.text) ? CondValue::Kind::Text : CondValue::Kind::Other;
        } else if (Expr_KeptNumber(controller, now, operand.expression, &value.number)) {
            value.kind = CondValue::Kind::Number;
        } else if (!Expr_RunKept(self, other, controller, now, operand.expression, &quick)) {
            return false;
        } else if (Expr_QuickNumber(quick, &value.number)) {
            value.kind = CondValue::Kind::Number;
        } else {
            // Only a shared cell's text outlives the next run.
            if (!quick.shared) return false;
            value.text = Stmt_TextOf(quick.shared);
            if (value.text == kNotSetMark) {
                value.kind = CondValue::Kind::Number;
                value.number = 0;
            } else if (IsPlainText(value.text)) {
                value.kind = CondValue::Kind::Text;
            } else {
                return false;
            }
        }
    }
    if (!DecideSteps(kept->steps, kept->count, values.at, holds)) return false;
    *entries = int(kept->tokens.size()) - 1;
    return true;
}

}  // namespace

bool Cond_DecideKept(CInstance* self, CInstance* other, CInstance* controller, int j, CondKeptPtr& kept, bool* holds,
                     int* entries) {
    if (Stmt_ReferenceWalk() || !Shaped(self, j, kept)) return false;
    return DecideShaped(self, other, controller, kept, holds, entries);
}

bool Cond_DecideKeptAgain(CInstance* self, CInstance* other, CInstance* controller, int j, CondKeptPtr& kept,
                          bool* holds, int* entries) {
    if (Stmt_ReferenceWalk() || !kept || !kept->shaped || kept->j != j) return false;
    return DecideShaped(self, other, controller, kept, holds, entries);
}

void Cond_NoteDecided(CInstance* self, int j, int entries) {
    SetCount(self, g_var_iff, j);
    SetCount(self, g_var_pre_maxx, entries);
    Stmt_NoteFastForm();
}

std::string Cond_EvaluateKept(CInstance* self, CInstance* other, int j, CondKeptPtr& kept) {
    if (Stmt_ReferenceWalk()) return Cond_Evaluate(self, other, j);
    int entries = 0;
    CInstance* controller = Stmt_Controller();
    if (bool holds; Cond_DecideKept(self, other, controller, j, kept, &holds, &entries)) {
        Cond_NoteDecided(self, j, entries);
        return holds ? "1" : "0";
    }
    if (!Shaped(self, j, kept)) return Cond_Evaluate(self, other, j);

    // Some operand is left to the evaluator, or some value to the reduction.
    SetCount(self, g_var_iff, j);
    // Each operand in order, by its compiled form where it has one, else by
    // the evaluator; its text is kept for the reduction only where the
    // decision at once cannot be made.
    const size_t operands = kept->operands.size();
    ExprQuickValue quick[2 * kMostSteps];
    std::string texts[2 * kMostSteps];
    bool general[2 * kMostSteps] = {};
    CondValue values[2 * kMostSteps];
    ExprFacts now = Expr_FactsNow(self, controller);
    for (size_t v = 0; v < operands; ++v) {
        CondKept::Operand& operand = kept->operands[v];
        CondValue& value = values[v];
        if (operand.quoted) {
            value.text = operand.expression.text;
            value.kind = IsPlainText(value.text) ? CondValue::Kind::Text : CondValue::Kind::Other;
            continue;
        }
        if (Expr_RunKept(self, other, controller, now, operand.expression, &quick[v])) {
            const std::string_view text = quick[v].shared ? Stmt_TextOf(quick[v].shared)
                                                          : std::string_view(quick[v].text, quick[v].length);
            value.text = text;
            if (text == kNotSetMark) {
                value.kind = CondValue::Kind::Number;
                value.text = "0";
            } else if (Expr_QuickNumber(quick[v], &value.number)) {
                value.kind = CondValue::Kind::Number;
            } else if (IsPlainText(text)) {
                value.kind = CondValue::Kind::Text;
            }
            continue;
        }
        // The evaluator may write what an earlier value's text lies in.
        for (size_t earlier = 0; earlier < v; ++earlier)
            if (!general[earlier] && quick[earlier].shared && !kept->operands[earlier].quoted) {
                texts[earlier] = values[earlier].text;
                values[earlier].text = texts[earlier];
                quick[earlier].shared = nullptr;
            }
        general[v] = true;
        std::string entry = operand.expression.text, previous;
        EvaluateOperand(self, other, entry, previous);
        texts[v] = std::move(entry);
        value = ValueOfText(texts[v]);
        // The evaluator may have made names: the next operand's facts are read anew.
        controller = Stmt_Controller();
        now = Expr_FactsNow(self, controller);
    }
    const int z = int(kept->tokens.size());
    if (bool holds; DecideSteps(kept->steps, kept->count, values, &holds)) {
        SetCount(self, g_var_pre_maxx, z - 1);
        Stmt_NoteFastForm();
        return holds ? "1" : "0";
    }
    // The general reduction of the same entries, each operand's value in its place.
    std::vector<std::string> tb(1);
    for (int k = 0; k < z - 1; ++k) tb.emplace_back(Stmt_TextOf(&kept->tokens[size_t(k)]));
    for (size_t v = 0; v < operands; ++v) {
        std::string& entry = tb[kept->at[v] + 1];
        if (general[v]) entry = std::move(texts[v]);
        else entry = values[v].text;
    }
    return DecideEntries(self, other, j, z, tb);
}
