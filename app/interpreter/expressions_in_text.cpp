// Parts of a text written between "<" and ">" are filled in with their
// values: «Hai <vite> vite» becomes «Hai 3 vite». A part is written without
// blanks inside: «<vite>», or «< vite >», the form in which a literal hands
// its parts over, whose blank on each side of the marks goes with them.
// Capital property words inside a part (X, SCALA_ASSE_Y, TIMER_1 ...) read
// the interpreting element's properties. Everything of the text outside its
// parts stays exactly as it was written: no mark, bracket or blank around
// them changes. A text carrying the cipher mark is never filled in: only the
// mark is taken out, so a cipher's output is shown exactly as it was made.
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "app/interpreter/command_block.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr std::string_view kCipherMark = "§CRIPTO§";

// The statement whose argument's parts are filled in now, or null.
ExprKeptParts* g_keptParts = nullptr;

// calculate_string of a part, by the kept expression of the statement whose
// parts are filled in, where one stands: Expr_CalculateString's answer.
bool PartEvaluated(CInstance* self, CInstance* other, const std::string& name, std::string* value) {
    ExprKeptParts* kept = g_keptParts;
    if (!kept) return Expr_CalculateString(self, other, name, value);
    // The part's own evaluation fills in no part of the statement's.
    g_keptParts = nullptr;
    const RValue result = Block_EvaluateText(kept->owner, kept->j, kept->key++, self, other, name);
    g_keptParts = kept;
    if (result.Kind() == VALUE_UNDEFINED || result.Kind() == VALUE_UNSET) return false;
    *value = Expr_ValueText(result);
    return true;
}

// The rewriting of a part before it is evaluated, in this order.
constexpr TokRule kPartRules[] = {
    {"SCALA_ASSE_X", "|scala_asse_x"},
    {"SCALA_ASSE_Y", "|scala_asse_y"},
    {"X", "|x"},
    {"Y", "|y"},
    {"TRASPARENZA", "|trasparenza"},
    {"VELOCITA", "|velocita"},
    {"DIREZIONE", "|direzione"},
    {"ROTAZIONE", "|rotazione"},
    {"Z", "|z"},
    {"IMMAGINE", "|immagine"},
    {"timer1", "timer_1"},
    {"timer2", "timer_2"},
    {"timer3", "timer_3"},
    {"timer4", "timer_4"},
    {"timer5", "timer_5"},
    {"timer6", "timer_6"},
    {"timer7", "timer_7"},
    {"timer8", "timer_8"},
    {"TIMER_1", "|timer1"},
    {"TIMER_2", "|timer2"},
    {"TIMER_3", "|timer3"},
    {"TIMER_4", "|timer4"},
    {"DURATA", "|durata"},
};

// A number as a part shows it: whole numbers as their digits, any other to
// the nearest hundredth, right-aligned in the width of its whole part.
std::string PartNumber(double number) {
    if (!std::isfinite(number)) return Expr_NumberText(number);
    const int whole = int(Expr_NumberText(std::floor(number)).size());
    const double fraction = number - std::trunc(number);
    const int decimals = fraction == 0 ? 0 : 2;
    const int width = whole + decimals + (decimals > 0 ? 1 : 0);
    const int size = std::snprintf(nullptr, 0, "%*.*f", width, decimals, number);
    if (size <= 0) return "0";
    std::string text(size_t(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%*.*f", width, decimals, number);
    text.pop_back();
    return text;
}

// A part's value text, or nothing where its evaluation gives none (the
// part then stays as written). written is the part without blanks.
std::optional<std::string> PartValue(CInstance* self, CInstance* other, const std::string& written) {
    std::string name = written;
    Tok_ApplyRules(name, kPartRules);
    // The part's first "(" and ")" group, as in a value of its own; the
    // evaluator then takes a second pair as its own first.
    Tok_ReplaceFirst(name, "(", "[");
    Tok_ReplaceFirst(name, ")", "]");

    const std::string variable = Expr_CalculateVar(self, other, name);
    std::string evaluated;
    const bool hasValue = PartEvaluated(self, other, name, &evaluated);
    // A text value fills in the part as it was written, like a number
    // does, also where the property and timer words were rewritten
    // before the evaluation.
    std::string value;
    if (!variable.empty() && variable[0] == '"') {
        value = evaluated;
        Expr_RemoveChar(value, '"');
    } else if (!hasValue) {
        return std::nullopt;
    } else if (!evaluated.empty() && evaluated[0] == '"') {
        value = evaluated;
        Expr_RemoveChar(value, '"');
    } else if (Expr_Contains(evaluated, kCipherMark)) {
        value = evaluated;
        Tok_ReplaceAll(value, kCipherMark, "");
    } else if (variable != "no var") {
        value = variable;
    } else {
        value = PartNumber(Expr_StringIsReal(evaluated));
    }
    return value;
}

}  // namespace

ExprKeptParts::ExprKeptParts(CInstance* owner, int j, int key) : owner(owner), j(j), key(key), outer(g_keptParts) {
    g_keptParts = this;
}
ExprKeptParts::~ExprKeptParts() { g_keptParts = outer; }

std::string Expr_FillInText(CInstance* self, CInstance* other, const std::string& original) {
    // Most texts have nothing to fill in and no mark to drop.
    if (original.find('<') == std::string::npos && !Expr_Contains(original, kCipherMark)) return original;
    std::string text = original;
    if (Expr_Contains(text, kCipherMark)) {
        Tok_ReplaceAll(text, kCipherMark, "");
        return text;
    }

    // Each part runs from a "<" to the first ">" after it; a "<" that no
    // ">" closes, and a part with blanks inside, are text. The same part
    // written twice takes the one value at both places.
    std::map<std::string, std::optional<std::string>> values;
    std::string out;
    size_t at = 0;
    for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
        if (open < at) continue;
        const size_t close = text.find('>', open + 1);
        if (close == std::string::npos) break;
        const std::string inside = text.substr(open + 1, close - open - 1);
        const bool spaced = inside.size() >= 3 && inside.front() == ' ' && inside.back() == ' ';
        const std::string written = spaced ? inside.substr(1, inside.size() - 2) : inside;
        if (written.empty() || written.find(' ') != std::string::npos) continue;
        auto found = values.find(written);
        if (found == values.end()) found = values.emplace(written, PartValue(self, other, written)).first;
        if (!found->second) continue;
        size_t from = open, to = close + 1;
        if (spaced && from > at && text[from - 1] == ' ') --from;
        if (spaced && to < text.size() && text[to] == ' ') ++to;
        out.append(text, at, from - at);
        out += *found->second;
        at = to;
        open = close;
    }
    out.append(text, at, std::string::npos);
    Tok_ReplaceAll(out, kCipherMark, "");
    return out;
}
