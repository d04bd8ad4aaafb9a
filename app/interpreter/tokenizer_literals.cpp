// Literal protection and grouping brackets: from here on the passes rewrite
// phrases by plain replacement, so every character of a text literal that a
// later rule could act on stands as a placeholder until the literal's final
// form; and a parenthesis that groups values becomes "[" "]", leaving "(" ")"
// to labelled arguments.
#include "app/interpreter/tokenizer.h"

#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr TokRule kLineBreakMarkers[] = {
    {"(a capo)", "/carriage_return/"},
    {"[a capo]", "/carriage_return/"},
    {"\t", ""},
};

constexpr TokRule kLiteralProtection[] = {
    {",", "/virgola_safe/"},
    {"%", "/percentuale_safe/"},
    {"=", "§uguale_safe§"},
    {" ", "§space§"},
    {"(", "§apri_tonda§"},
    {")", "§chiudi_tonda§"},
    {"!", "§punto_esclamativo§"},
    {".", "§punto§"},
    // The colon too: the argument spacing gives every colon a blank after
    // it, which would double the blank of "punti: <punti>".
    {":", "§due_punti§"},
};

constexpr TokRule kLiteralPossessives[] = {
    {"§space§della§space§", " /d_e_l_l_a/ "},
    {"§space§dello§space§", " /d_e_l_l_o/ "},
    {"§space§dell'", " /d_e_l_l/ "},
};

constexpr TokRule kAfterLiteralScan[] = {
    {" della ", "_del_"},
    {" dello ", "_del_"},
    {" dell'", "_del_"},
    {" /d_e_l_l_a/ ", " della "},
    {" /d_e_l_l_o/ ", " dello "},
    {" /d_e_l_l/ ", " dell'"},
    {"/str_safe", "\""},
    {", ", ")("},
    {",", "."},
    {"/virgola_safe/", ","},
};

// A literal is scanned for at most this many characters after its quote.
constexpr int kLiteralScanCap = 999;

size_t NextChar(const std::string& text, size_t at) {
    unsigned char lead = (unsigned char)text[at];
    size_t next = at + (lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
    return next < text.size() ? next : text.size();
}

constexpr TokRule kOMarker[] = {
    {")@#o ", "]o "},
    {")@#e ", "]e "},
    {"){", "]{"},
    {"@#o ", " o "},
};

constexpr TokRule kOperatorBrackets[] = {
    {")+", "]+"}, {")-", "]-"}, {")*", "]*"}, {")//", "] //"}, {")/", "]/"}, {")^", "]^"},
    {"+(", "+["}, {"-(", "-["}, {"*(", "*["}, {"//(", "// ["}, {"/(", "/["}, {"^(", "^["},
};

}  // namespace

void Tokenizer_ProtectLiterals(std::string& message) {
    Tok_ApplyRules(message, kLineBreakMarkers);

    // The scan walks byte offsets; a quote is one byte, and the cap counts
    // characters as the positions of the text do.
    for (size_t at = 0; at < message.size(); at = NextChar(message, at)) {
        if (message[at] != '"') continue;
        std::string literal;
        int closingChars = 0;  // from the opening quote to the closing one
        size_t inner = NextChar(message, at);
        for (int k = 1; k < kLiteralScanCap + 1; ++k) {
            if (inner < message.size() && message[inner] == '"') {
                closingChars = k;
                break;
            }
            if (inner < message.size()) {
                size_t next = NextChar(message, inner);
                literal.append(message, inner, next - inner);
                inner = next;
            }
            if (literal.find("str_safe") != std::string::npos) break;
        }
        if (closingChars == 0) continue;  // unclosed: left as written
        // Only this literal is rewritten. Replacing its content plus quote
        // everywhere would also rewrite the tail of every later literal that
        // ends the same way ("casa" inside "gatto della casa"), which the scan
        // would then find already marked and leave unprotected, so its words
        // would be joined like program text; an empty literal would take
        // every later quote for its closing one.
        const size_t start = NextChar(message, at);
        const size_t length = inner - start + 1;
        literal += "/str_safe";
        Tok_ApplyRules(literal, kLiteralProtection);
        Tok_ApplyRules(literal, kLiteralPossessives);
        message.replace(start, length, literal);
        // The protected form holds no quote: the scan goes on behind it.
        at = start + literal.size() - 1;
    }

    Tok_ApplyRules(message, kAfterLiteralScan);
}

void Tokenizer_GroupingBrackets(std::string& message) {
    int parOpen = 0, parClose = 0;
    bool tonda = false;
    char previous = 0;
    size_t previousPosition = 0;
    // The last character is never examined; single-byte rewrites keep every
    // offset where it was.
    size_t last = message.size();
    while (last > 0 && ((unsigned char)message[last - 1] & 0xC0) == 0x80) --last;
    if (last > 0) --last;
    for (size_t st = 0; st < last; ++st) {
        if (message[st] == '(') {
            ++parOpen;
            if (parOpen != parClose) message[st] = '[';
            previous = '(';
            previousPosition = st;
        }
        if (message[st] == '=') tonda = false;
        if (message[st] == ')') {
            ++parClose;
            if (parClose != parOpen || !tonda) message[st] = ']';
            previous = ')';
            previousPosition = st;
        }
        if (message[st] == ':') {
            if (previous == '(' && message[previousPosition] == '[') message[previousPosition] = '(';
            previous = ':';
            previousPosition = st;
            tonda = true;
        }
    }

    while (Tok_Count(" o ", message) != 0) Tok_ReplaceAll(message, " o ", "@#o ");
    Tok_ApplyRules(message, kOMarker);
    Tok_ApplyRulesFirst(message, kOperatorBrackets);
}
