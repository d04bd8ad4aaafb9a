// Parts of a text written between "<" and ">" are filled in with their
// values: «Hai <vite> vite» becomes «Hai 3 vite». A part is written without
// blanks inside; capital property words inside a part (X, SCALA_ASSE_Y,
// TIMER_1 ...) read the interpreting element's properties. A text carrying
// the cipher mark is never filled in: only the mark is taken out, so a
// cipher's output is shown exactly as it was made.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr std::string_view kCipherMark = "§CRIPTO§";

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

constexpr TokRule kSpacing[] = {
    {"<", " < "},
    {"  <  ", " < "},
    {">", " > "},
    {"  >  ", " > "},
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

}  // namespace

std::string Expr_FillInText(CInstance* self, CInstance* other, const std::string& original) {
    std::string text = original;
    if (Expr_Contains(text, kCipherMark)) {
        Tok_ReplaceAll(text, kCipherMark, "");
        return text;
    }
    if (Expr_Contains(text, "(") || Expr_Contains(text, ")")) {
        Tok_ReplaceFirst(text, "(", "[");
        Tok_ReplaceFirst(text, ")", "]");
    }
    Tok_ApplyRules(text, kSpacing);

    // Each part runs from its "< " to the first ">" after it; one that no
    // ">" closes is left as it stands.
    std::vector<std::string> parts;
    for (size_t from = text.find("< "); from != std::string::npos; from = text.find("< ", from + 2)) {
        const size_t close = text.find('>', from);
        if (close == std::string::npos) break;
        parts.push_back(text.substr(from + 2, close - from - 2));
    }

    for (const std::string& part : parts) {
        std::string written = part;
        Expr_RemoveChar(written, ' ');
        std::string name = part;
        Tok_ApplyRules(name, kPartRules);
        Expr_RemoveChar(name, ' ');

        const std::string variable = Expr_CalculateVar(self, other, name);
        std::string evaluated;
        const bool hasValue = Expr_CalculateString(self, other, name, &evaluated);
        // A text value fills in the part as it was written, like a number
        // does, also where the property and timer words were rewritten
        // before the evaluation.
        std::string value;
        if (!variable.empty() && variable[0] == '"') {
            value = evaluated;
            Expr_RemoveChar(value, '"');
        } else if (!hasValue) {
            continue;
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
        Tok_ReplaceAll(text, " < " + written + " > ", value);
    }
    Tok_ReplaceAll(text, kCipherMark, "");
    return text;
}
