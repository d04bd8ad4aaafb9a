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
#include "app/interpreter/untaken_statements.h"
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
    std::string line, before;
    // A comparison written "==" reaches the condition as "==" and "=".
    bool doubled = false;
    for (int e = j; e < std::min(end, j + kShownTokens); ++e) {
        std::string token;
        if (!Expr_ElementText(tok, e, &token)) break;
        doubled = doubled || (before == "==" && token == "=");
        line += token + " ";
        before = std::move(token);
    }
    const std::string& rule = Stmt_Rule();
    Stmt_ReportRunError(self,
                        "Errore nell'istruzione condizionale:\r\n\t" + rule + "\r\n\r\n\t" + line + "\r\n\t" + rule +
                            "\r\n\r\n\tEsecuzione fallita: impossibile interpretare correttamente il codice!" +
                            "\r\n\r\n\tEcco le possibili cause:\r\n\t" + cause +
                            (doubled ? "\r\n\t2 - Per confrontare due valori si scrive un solo segno '=' (per "
                                       "esempio: se x = 3)"
                                     : "") +
                            Stmt_AtLine(self, j),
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

// An operand token's unmatched brackets, set aside into `front` and `back`
// while it is evaluated, to be put back after.
void SetAsideBrackets(std::string& entry, std::string& front, std::string& back) {
    int opens = Count(entry, '['), closes = Count(entry, ']');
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
}

// The value text of one operand token, its unmatched brackets set aside
// while it is evaluated and put back after.
void EvaluateOperand(CInstance* self, CInstance* other, std::string& entry, std::string& previous) {
    std::string front, back;
    SetAsideBrackets(entry, front, back);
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
// and ">" to fill in, the cipher mark, which opens with a "§", a line
// break). Letters past ASCII ("città") are sealed with the rest.
bool IsPlainText(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
    for (size_t at = 1; at + 1 < value.size(); ++at) {
        const unsigned char c = (unsigned char)value[at];
        if (c < 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>') return false;
    }
    return value.find("\xC2\xA7") == std::string_view::npos;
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

// A block statement's condition compiled. The front end's entries (each
// operand's value text in its place, the words as letters) go to the
// reduction as one text, whose passes first turn every comparison and every
// number left alone into a truth value and keep a text left alone as it
// is; after that first turn, nothing the reduction does reads a value but
// through that truth or, for a text, whether it is the empty text (what a
// logic letter reads of it) and that it is a text (a "non" reads every text
// as 0). So the condition is cut, once, into its atoms (each comparison of
// two operands, each operand on its own) and the words and brackets around
// them; a pass reads the operands by their compiled values, finds each
// atom's class, and looks the classes up in the condition's table of
// outcomes. An outcome missing from the table is made once, by the
// reduction itself, of the same words and brackets around atoms of the same
// classes written as the least texts that have them ("1=1", "0", "\"\"",
// ...): the same pieces in the same places, so the same passes, so the same
// truth or the same fault.
//
// That holds where every operand's value is one piece of the text that no
// neighbour joins and where each comparison meets its own two operands:
// every comparison stands between two operands, no operand is in two
// comparisons, and two atoms have a logic word or a "non" between them (no
// two values side by side, or apart only by brackets, which the reduction
// may drop or join). The operands' values must be plain numbers or plain
// texts in quotes, whose characters no rule of the reduction acts on; a
// condition of any other shape, and a pass with any other value, goes the
// general road.
struct CondKept {
    int j = -1;
    std::vector<RValue> tokens;  // tok[j + 1] up to the condition's brace, both included
    bool shaped = false;
    struct Operand {
        explicit Operand(std::string text) : expression(std::move(text)) {}
        ExprKept expression;
        bool quoted = false;   // a plain text in quotes, its own value
        bool negated = false;  // right after "non" right after a comparison: its number at most 0.5 reads 1, else 0
    };
    std::vector<Operand> operands;
    struct Atom {
        uint8_t left = 0, right = 0;  // the operands compared; an operand alone is `left`
        char op = 0;                  // the comparison's letter, 0 for an operand alone
        uint8_t shift = 0;            // where its class lies in the key
        bool glued = false;           // a piece follows it with no space: its least text ends in a quote
    };
    std::vector<Atom> atoms;
    // The condition's text in letters with its atoms cut out: part k before atom k, the last after all.
    std::vector<std::string> parts;
    // The outcome by the atoms' classes: -1 not known yet, 0 or 1, or 2 where the reduction finds a fault.
    std::vector<int8_t> outcomes;
    // A `ripeti per`'s count instead, and the token it was made from (held).
    std::unique_ptr<ExprKept> count;
    RValue countToken;
};

void CondKeptFree::operator()(CondKept* kept) const { delete kept; }

namespace {

// The most atoms a compiled condition holds, and the bits of their classes together.
constexpr size_t kMostAtoms = 8;
constexpr int kMostKeyBits = 12;

// A comparison's letter, as the letter rules turn its token; 0 for any other token.
const char* ComparisonLetter(std::string_view token) {
    if (token == "=" || token == "==") return "=";
    if (token == "!=") return "ù";
    if (token == ">") return ">";
    if (token == "<") return "<";
    if (token == ">=") return "#";
    if (token == "<=") return "@";
    return nullptr;
}

// Literal: a piece of the text that is always the same, the value "0" of a
// token of closing brackets alone (the empty text evaluated).
enum class Item : uint8_t { Open, Close, Value, Compare, Not, Logic, Literal };

struct CondItem {
    Item kind;
    std::string letter;  // a comparison's or a logic word's letter
    int operand = -1;    // a Value's operand
};

// The entries of the condition as the front end reads them, made items;
// false for a token the compiled form does not take (one whose reading
// depends on the values around it, a text that is filled in, a mark).
bool ItemsOf(const std::vector<std::string_view>& entries, CondKept& kept, std::vector<CondItem>& items) {
    bool negateNext = false;
    const auto value = [&](std::string text, bool quoted) {
        kept.operands.emplace_back(std::move(text));
        kept.operands.back().quoted = quoted;
        kept.operands.back().negated = negateNext;
        negateNext = false;
        items.push_back({Item::Value, {}, int(kept.operands.size()) - 1});
    };
    for (const std::string_view entry : entries) {
        if (entry.empty() || Expr_Contains(entry, kIfSkipMark) || Expr_Contains(entry, kWhileMark)) return false;
        const Item last = items.empty() ? Item::Open : items.back().kind;
        // The front end evaluates an entry that is no comparison, logic word or "non" word.
        const bool evaluated = !IsComparisonToken(std::string(entry)) && !Expr_Contains(entry, "non") && !LogicOf(entry);
        if (Stmt_IsText(entry) && !evaluated) {
            // A text the front end leaves as it is written (it holds a
            // comparison's sign or "non"): its own value, but after the
            // negating "non", which waits for an operand it evaluates.
            if (!IsPlainText(entry) || negateNext) return false;
            value(std::string(entry), true);
            continue;
        }
        if (IsComparisonToken(std::string(entry))) {
            const char* letter = ComparisonLetter(entry);
            if (!letter || negateNext) return false;
            items.push_back({Item::Compare, letter});
            continue;
        }
        if (Expr_Contains(entry, "non")) {
            // After an operand, whether it negates at once depends on the operand's value.
            if (entry != "non" || negateNext || last == Item::Value || last == Item::Close) return false;
            if (!items.empty() && last == Item::Compare) negateNext = true;
            else items.push_back({Item::Not, "n"});
            continue;
        }
        if (const char logic = LogicOf(entry)) {
            if (negateNext) return false;
            items.push_back({Item::Logic, std::string(1, logic)});
            continue;
        }
        std::string operand(entry), front, back;
        SetAsideBrackets(operand, front, back);
        // Closing brackets alone ("\"uno\" )") leave the empty text's value
        // "0" beside the operand before them: a piece of its own only after
        // a text in quotes, whose closing quote ends its piece.
        if (operand.empty() && front.empty() && !back.empty() && last == Item::Value &&
            kept.operands[size_t(items.back().operand)].quoted) {
            items.push_back({Item::Literal, "0"});
            for (size_t k = 0; k < back.size(); ++k) items.push_back({Item::Close, "]"});
            continue;
        }
        if (operand.empty() || (Expr_Contains(operand, "\"") && !IsPlainText(operand))) return false;
        for (size_t k = 0; k < front.size(); ++k) items.push_back({Item::Open, "["});
        const bool quoted = operand.front() == '"';
        value(std::move(operand), quoted);
        for (size_t k = 0; k < back.size(); ++k) items.push_back({Item::Close, "]"});
    }
    return !negateNext && !items.empty();
}

// The atoms of the items and the parts between them, where the items have
// the shape the outcome table stands for.
bool AtomsOf(const std::vector<CondItem>& items, CondKept& kept) {
    const auto kindAt = [&](size_t i) { return i < items.size() ? items[i].kind : Item::Open; };
    std::string part;
    bool separated = true;  // a logic word or "non" since the last atom
    int bits = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const CondItem& item = items[i];
        if (item.kind == Item::Compare) return false;  // one not between two operands of its own
        if (item.kind != Item::Value) {
            separated = separated || item.kind == Item::Logic || item.kind == Item::Not;
            part += item.letter;
            continue;
        }
        if (!separated || kept.atoms.size() == kMostAtoms) return false;
        CondKept::Atom atom;
        atom.left = uint8_t(item.operand);
        atom.shift = uint8_t(bits);
        if (kindAt(i + 1) == Item::Compare) {
            if (i + 2 >= items.size() || items[i + 2].kind != Item::Value || kindAt(i + 3) == Item::Compare)
                return false;
            atom.op = items[i + 1].letter == "ù" ? 'u' : items[i + 1].letter[0];
            atom.right = uint8_t(items[i + 2].operand);
            bits += 1;
            i += 2;
        } else {
            bits += 2;
        }
        atom.glued = kindAt(i + 1) == Item::Literal;
        kept.atoms.push_back(atom);
        kept.parts.push_back(std::move(part));
        part.clear();
        separated = false;
    }
    kept.parts.push_back(std::move(part));
    if (kept.atoms.empty() || bits > kMostKeyBits) return false;
    kept.outcomes.assign(size_t(1) << bits, -1);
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
    std::vector<CondItem> items;
    if (kept.tokens.size() != entries.size() + 1 || !ItemsOf(entries, kept, items) || !AtomsOf(items, kept)) {
        kept.operands.clear();
        kept.atoms.clear();
        return;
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

// The kept form made to stand for the condition at j, once: it lives in the
// program of the code, whose tokens stand with it; false where the general front end must read it (no shape the kept
// form takes, or a brace at or past the program's last token, which it reports).
bool Shaped(CInstance* self, int j, CondKeptPtr& kept) {
    if (!kept) kept.reset(new CondKept);
    if (kept->j != j) CompileCondition(self, j, *kept);
    const int brace = j + int(kept->tokens.size());
    const RValue* total = Stmt_Member(self, g_var_totale_tok);
    return kept->shaped && total && total->Kind() == VALUE_NUMBER && brace < total->val;
}

// One operand's value, as the front end leaves its entry: false where it is
// no plain number or plain text (the general road reads it then). `quick`
// holds the text a value may lie in.
bool OperandValue(CInstance* self, CInstance* other, CInstance* controller, const ExprFacts& now,
                  CondKept::Operand& operand, ExprQuickValue& quick, CondValue* value) {
    if (operand.quoted) {
        value->kind = CondValue::Kind::Text;
        value->text = operand.expression.text;
    } else if (Expr_KeptNumber(controller, now, operand.expression, &value->number)) {
        value->kind = CondValue::Kind::Number;
    } else if (!Expr_RunKept(self, other, controller, now, operand.expression, &quick)) {
        return false;
    } else if (Expr_QuickNumber(quick, &value->number)) {
        value->kind = CondValue::Kind::Number;
    } else {
        value->text = quick.shared ? Stmt_TextOf(quick.shared) : std::string_view(quick.text, quick.length);
        if (value->text == kNotSetMark) {
            value->kind = CondValue::Kind::Number;
            value->number = 0;
        } else if (IsPlainText(value->text)) {
            value->kind = CondValue::Kind::Text;
        } else {
            return false;
        }
    }
    if (operand.negated) {
        // The front end's reading of a value after its negating "non".
        double number = value->number;
        if (value->kind == CondValue::Kind::Text) {
            const std::string text(value->text);
            if (!Text_ToReal(text.c_str(), &number)) number = Expr_StringIsReal(text);
        }
        value->kind = CondValue::Kind::Number;
        value->number = number <= 0.5 ? 1 : 0;
    }
    return true;
}

// A comparison as the reduction makes it: two texts compared by their
// letters for equality, a text and a number never equal (a text keeps its
// quotes, a number's text has none), and otherwise by number, a text
// reading as 0, with the reduction's tolerance.
bool Compared(const CondValue& left, char op, const CondValue& right) {
    using Kind = CondValue::Kind;
    if ((op == '=' || op == 'u') && (left.kind == Kind::Text || right.kind == Kind::Text)) {
        const bool equal = left.kind == right.kind && left.text == right.text;
        return op == '=' ? equal : !equal;
    }
    const double d = (left.kind == Kind::Number ? left.number : 0) - (right.kind == Kind::Number ? right.number : 0);
    switch (op) {
    case '=': return d >= -kExprTolerance && d <= kExprTolerance;
    case 'u': return !(d >= -kExprTolerance && d <= kExprTolerance);
    case '>': return d > kExprTolerance;
    case '<': return d < -kExprTolerance;
    case '#': return d >= -kExprTolerance;
    default: return d <= kExprTolerance;
    }
}

// An atom's class: a comparison's truth (1 bit); an operand alone, a number
// (0 below a half, 1) or a text (2 empty, 3 any other).
unsigned ClassOf(const CondKept::Atom& atom, const CondValue& left, const CondValue& right) {
    if (atom.op) return Compared(left, atom.op, right) ? 1 : 0;
    if (left.kind == CondValue::Kind::Number) return left.number - 0.5 >= -kExprTolerance ? 1 : 0;
    return left.text.size() >= 2 && left.text[1] == '"' ? 2 : 3;
}

// The outcome for the classes of `key`, the reduction made of the least texts that have them.
int8_t OutcomeOf(CInstance* self, CInstance* other, const CondKept& kept, unsigned key) {
    std::string text;
    for (size_t a = 0; a < kept.atoms.size(); ++a) {
        const CondKept::Atom& atom = kept.atoms[a];
        const unsigned cls = (key >> atom.shift) & (atom.op ? 1u : 3u);
        static const char* const kAlone[] = {"0", "1", "\"\"", "\"a\""};
        text += kept.parts[a];
        text += !atom.op ? kAlone[cls] : atom.glued ? (cls ? "\"a\"=\"a\"" : "\"a\"=\"b\"") : cls ? "1=1" : "1=0";
    }
    text += kept.parts.back();
    if (text != "1" && text != "0") text = Cond_Reduce(self, other, std::move(text));
    return text == "1" ? 1 : text == "0" ? 0 : 2;
}

// Cond_DecideKept once the kept form stands for the condition as the tokens hold it.
bool DecideShaped(CInstance* self, CInstance* other, CInstance* controller, CondKeptPtr& kept, bool* holds,
                  int* entries) {
    const ExprFacts now = Expr_FactsNow(self, controller);
    unsigned key = 0;
    for (const CondKept::Atom& atom : kept->atoms) {
        ExprQuickValue leftText, rightText;
        CondValue left, right;
        if (!OperandValue(self, other, controller, now, kept->operands[atom.left], leftText, &left)) return false;
        if (atom.op && !OperandValue(self, other, controller, now, kept->operands[atom.right], rightText, &right))
            return false;
        key |= ClassOf(atom, left, right) << atom.shift;
    }
    int8_t& outcome = kept->outcomes[key];
    if (outcome < 0) outcome = OutcomeOf(self, other, *kept, key);
    if (outcome > 1) return false;
    *holds = outcome == 1;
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
    int entries = 0;
    if (bool holds; Cond_DecideKept(self, other, Stmt_Controller(), j, kept, &holds, &entries)) {
        Cond_NoteDecided(self, j, entries);
        return holds ? "1" : "0";
    }
    // Some operand's value is the evaluator's to make, or the whole shape the
    // general front end's to read: it reads every operand again, as the
    // compiled values only read.
    return Cond_Evaluate(self, other, j);
}

RValue Cond_RepeatCountKept(CInstance* self, CInstance* other, int j, CondKeptPtr& kept) {
    const RValue token = Stmt_TokValue(self, j + 2);
    if (Stmt_ReferenceWalk() || token.Kind() != VALUE_STRING || !token.pRefString)
        return Stmt_Call(kxl_Script_calculate_string, self, other, {token});
    if (!kept) kept.reset(new CondKept);
    if (!kept->count || kept->countToken.pRefString != token.pRefString) {
        kept->count = std::make_unique<ExprKept>(std::string(Stmt_TextOf(&token)));
        kept->countToken = token;
    }
    return Expr_EvaluateKept(self, other, *kept->count);
}
