// The tokenizer's pass sequence. Each rule list below is one pass, in the
// order it runs; the scans keep their fixed bounds (a comment is removed at
// most 1000 characters at a time) so that no text can make them run on.
#include "app/interpreter/tokenizer.h"

#include <cctype>
#include <cmath>

#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr TokRule kFirstNormalisation[] = {
    {"{#", "{ #"},
    {"{ #", "{ ##"},
    {"sé stesso", "se_stesso"},
    {"definisci funzione", "definisci_funzione"},
    {"esegue al suo interno questo codice", "esegue_al_suo_interno_questo_codice"},
};

constexpr TokRule kLineJoins[] = {
    {"$#", ""},
};


bool IsDoubleQuote(const std::string& piece) { return !piece.empty() && piece[0] == '"'; }

// Removes the comments that open with "/" + second: a line comment runs to
// its line end, a block comment through its "*/". After a deletion the scan
// goes on from the character before the deleted run, the first place where
// the text changed; the character at position 1 is never looked at again.
void RemoveCommentKind(std::string& message, char second) {
    size_t at = 0;
    bool atStart = true;
    while (at + 1 < message.size()) {
        if (message[at] != '/' || message[at + 1] != second) {
            ++at;
            atStart = false;
            continue;
        }
        // Measure in characters, as the scan counts them.
        size_t end = at;
        int count = 0;
        while (count < kTokCommentCap && end < message.size()) {
            if (second == '/' && message[end] == '#') break;
            if (second == '*' && message[end] == '*' && end + 1 < message.size() && message[end + 1] == '/') break;
            unsigned char lead = (unsigned char)message[end];
            end += lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            ++count;
        }
        if (end > message.size()) end = message.size();
        if (second == '*') {
            // "*/" itself goes too; past a missing close, two more characters.
            int extra = 2;
            while (extra-- > 0 && end < message.size()) {
                unsigned char lead = (unsigned char)message[end];
                end += lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            }
            if (end > message.size()) end = message.size();
        }
        message.erase(at, end - at);
        if (atStart) {
            // Position 1 was just scanned; the scan resumes at position 2.
            at = 0;
            if (message.empty()) break;
            unsigned char lead = (unsigned char)message[0];
            at = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            atStart = false;
        } else {
            // Step back one character (skip continuation bytes).
            do --at; while (at > 0 && ((unsigned char)message[at] & 0xC0) == 0x80);
            if (at == 0) {
                unsigned char lead = (unsigned char)message[0];
                at = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            }
        }
    }
}

}  // namespace

int Tokenizer_FirstNormalisation(std::string& message) {
    Tok_ApplyRules(message, kFirstNormalisation);
    if (Tok_Count("CICLO CONTINUO", message) == 0) message = "CICLO_CONTINUO #" + message;
    if (Tok_Count("INIZIA", message) == 0) message = "INIZIA #" + message;
    // The header's own literal is sealed like the program's.
    Tok_Insert(message, Tok_SealedQuotes(kTokDefaultWindowHeader), 7);
    // The estimate counts the characters and lines as typed.
    const std::string typed = Tok_Unsealed(message);
    double estimate = Tok_Length(typed) / 1.5;
    return 1 + int(std::nearbyint(estimate)) + 10 * Tok_Count("#", typed) +
           100 * Tok_Count("definisci_funzione", message);
}

void Tokenizer_RemoveComments(std::string& message) {
    Tok_ApplyRules(message, kLineJoins);
    RemoveCommentKind(message, '/');
    RemoveCommentKind(message, '*');
}

namespace {

constexpr TokRule kFinalCleanUp[] = {{",", ""}, {";", ""}, {" ", ""}, {"#", ""}};

// A literal's piece as a split ends it: a quote, the content, the closing quote.
bool IsClosedLiteral(const std::string& piece) {
    return piece.size() >= 2 && piece.front() == '"' && piece.back() == '"' && Tok_Count("\"", piece) % 2 == 0;
}

// What continues the value a literal begins: an operator or a fill's "|"
// (an arrow is no subtraction).
bool ContinuesALiteral(const std::string& piece) {
    if (piece.empty() || piece.starts_with("-->")) return false;
    switch (piece[0]) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '^':
    case '|': return true;
    default: return false;
    }
}

}  // namespace

void Tokenizer_JoinLiteralTails(std::vector<std::string>& pieces, void (*clean)(std::string& piece)) {
    size_t kept = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (kept > 0 && IsClosedLiteral(pieces[kept - 1]) && ContinuesALiteral(pieces[k])) {
            clean(pieces[k]);
            pieces[kept - 1] += pieces[k];
            continue;
        }
        if (kept != k) pieces[kept] = std::move(pieces[k]);
        ++kept;
    }
    pieces.resize(kept);
}

std::vector<std::string> Tokenizer_FinalSplit(const std::string& message) {
    // The character scan: a separator ends a piece (and stays at its end)
    // unless the piece is a literal; a literal ends with its second quote.
    std::vector<std::string> pieces(1);
    for (size_t at = 0; at < message.size();) {
        unsigned char lead = (unsigned char)message[at];
        size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (at + size > message.size()) size = message.size() - at;
        char c = message[at];
        pieces.back().append(message, at, size);
        at += size;
        if ((c == ';' || c == ' ' || c == '{' || c == '}') && !IsDoubleQuote(pieces.back())) pieces.emplace_back();
        if (IsDoubleQuote(pieces.back()) && c == '"' && Tok_Count("\"", pieces.back()) == 2) pieces.emplace_back();
    }
    // The last piece is what followed the last split; it is dropped.
    pieces.pop_back();

    Tokenizer_JoinLiteralTails(pieces, [](std::string& piece) { Tok_ApplyRules(piece, kFinalCleanUp); });
    for (std::string& piece : pieces) {
        if (!IsDoubleQuote(piece)) Tok_ApplyRules(piece, kFinalCleanUp);
        if (piece == ":") piece.clear();
        if (piece == "allora") piece = "{";
    }

    // The squeeze keeps the non-empty pieces in order but for the first,
    // which goes to the end: index n holds it, index 0 the section word.
    std::vector<std::string> kept;
    for (std::string& piece : pieces)
        if (!piece.empty()) kept.push_back(std::move(piece));
    std::vector<std::string> tok(kept.size() + 1);
    for (size_t k = 1; k < kept.size(); ++k) tok[k] = std::move(kept[k]);
    if (!kept.empty()) tok[kept.size()] = std::move(kept[0]);
    tok[0] = "INIZIA";
    return tok;
}

namespace {

// "(LABEL:" as the folding leaves a label: a parenthesis, a capital, a colon last.
bool IsLabelToken(const std::string& token) {
    return token.size() >= 3 && token[0] == '(' && token[1] >= 'A' && token[1] <= 'Z' && token.back() == ':';
}

// A token no value of a group holds: it opens or ends a statement, a block
// or another group.
bool EndsAGroupsValues(const std::string& token) {
    return IsLabelToken(token) || token == "-->" || token == "=" || token == "f=" || token == "FINE" ||
           token.find_first_of("{}") != std::string::npos;
}

// A label's second word as the split leaves a label no row knows:
// "(VALORE 9:" is "(VALORE:" and "9:".
bool IsLabelsLastWord(const std::string& token) {
    if (token.size() < 2 || token.back() != ':') return false;
    for (size_t at = 0; at + 1 < token.size(); ++at)
        if (!std::isalnum(static_cast<unsigned char>(token[at])) && token[at] != '_') return false;
    return true;
}

}  // namespace

void Tokenizer_OneValueAGroup(std::vector<std::string>& tok) {
    size_t kept = 0;
    for (size_t k = 0; k < tok.size(); ++k) {
        if (kept != k) tok[kept] = std::move(tok[k]);
        ++kept;
        if (!IsLabelToken(tok[kept - 1])) continue;
        // A label of two words is one label, as the known ones are joined.
        if (k + 1 < tok.size() && IsLabelsLastWord(tok[k + 1])) {
            std::string& label = tok[kept - 1];
            label.back() = '_';
            label += tok[++k];
        }
        if (k + 3 >= tok.size()) continue;
        size_t close = k + 1;
        while (close < tok.size() && tok[close] != ")" && !EndsAGroupsValues(tok[close])) ++close;
        if (close >= tok.size() || tok[close] != ")" || close <= k + 2) continue;
        std::string values = std::move(tok[k + 1]);
        for (size_t v = k + 2; v < close; ++v) values += " " + tok[v];
        tok[kept++] = std::move(values);
        k = close - 1;
    }
    tok.resize(kept);
}

namespace {

struct WordNormalisation {
    const char* word;
    bool exactlyOnce;  // else: at least once
    const char* becomes;
};
constexpr WordNormalisation kWordNormalisation[] = {
    {"allora", true, "allora"},
    {"aumenta", true, "aumenta"},
    {"diminuisci", true, "diminuisci"},
    {"ottieni_cxv", false, "ottieni_la_componente_x_del_vettore_dato_angolo_e_lunghezza"},
    {"ottieni_cyv", false, "ottieni_la_componente_y_del_vettore_dato_angolo_e_lunghezza"},
    {"finche", true, "finche"},
};

// Words two tokens before an "=" that make it a comparison, per test.
constexpr const char* kConditionWords[] = {"se", "e", "o", "o_esclusivamente", "non"};
constexpr const char* kLoopConditionWords[] = {"finche", "e", "o", "o_esclusivamente", "non"};

template <size_t N>
bool IsOneOf(const std::string& token, const char* const (&words)[N]) {
    for (const char* word : words)
        if (token == word) return true;
    return false;
}

// A literal's final form; a literal that opens a value ("q"+x) takes it
// alone, so the rest of the value keeps its brackets and operators.
void FinishLiteralPart(std::string& token) {
    const size_t close = token.size() > 1 && token[0] == '"' ? token.find('"', 1) : std::string::npos;
    if (close == std::string::npos || close + 1 == token.size()) {
        Tokenizer_FinishLiteral(token);
        return;
    }
    std::string literal = token.substr(0, close + 1);
    Tokenizer_FinishLiteral(literal);
    token = literal + token.substr(close + 1);
}

}  // namespace

TokenSections Tokenizer_PassTokens(std::vector<std::string>& tok, int count,
                                   const std::function<void()>& onDivisionByZero) {
    TokenSections sections;
    for (int i = 0; i < count && i < int(tok.size()); ++i) {
        std::string& token = tok[i];
        if (token == "INIZIA") sections.inizia = i;
        if (token == "CICLO_CONTINUO") sections.disegna = i;

        for (const WordNormalisation& rule : kWordNormalisation) {
            int occurrences = Tok_Count(rule.word, token);
            if (rule.exactlyOnce ? occurrences == 1 : occurrences >= 1) token = rule.becomes;
        }

        if (i >= 3) {
            if (token == "=" && IsOneOf(tok[i - 2], kConditionWords)) token = "==";
            if (token == "=" && IsOneOf(tok[i - 2], kLoopConditionWords)) token = "==";
            std::string& value = tok[i - 1];
            if (token == ")" && Tok_Count("[", value) != Tok_Count("]", value) && Tok_Pos("[", value) != 0 &&
                tok[i - 2] == "=") {
                token.clear();
                value += "]";
            }
        }

        if (Tok_Count("/0", token) >= 1 && Tok_Count("/0.", token) == 0 && !IsDoubleQuote(token) &&
            onDivisionByZero)
            onDivisionByZero();

        if (Tok_Count("\"", token) == 2) FinishLiteralPart(token);
        else if (Tok_HasSealed(token)) token = Tok_UnsealedEach(token, Tokenizer_LiteralForm);
    }
    return sections;
}

TokenSections Tokenizer_FinalTokenPass(std::vector<std::string>& tok, const std::function<void()>& onDivisionByZero) {
    const int a = int(tok.size()) - 1;
    TokenSections sections = Tokenizer_PassTokens(tok, a, onDivisionByZero);
    if (tok[a] == "INIZIA") tok[a].clear();
    tok.push_back("FINE");
    sections.totaleTok = a + 1;
    return sections;
}

namespace {

constexpr TokRule kExpressionRules[] = {
    {"§space§del§space§", "_del_"},
    {"§space§della§space§", "_del_"},
    {"§space§dello§space§", "_del_"},
    {"§space§dell'", "_del_"},
    {" del ", "_del_"},
    {" della ", "_del_"},
    {" dello ", "_del_"},
    {" dell'", "_del_"},
    {"§space§", ""},
};

// A part of a sealed literal, as typed: its "del" phrases joined as the
// phrase joins join them in code, then every blank dropped.
constexpr TokRule kSealedPartRules[] = {
    {" del ", "_del_"},
    {" della ", "_del_"},
    {" dello ", "_del_"},
    {" dell'", "_del_"},
    {" ", ""},
};

constexpr TokRule kLiteralFinalRules[] = {
    {">*<", "> * <"},
    {">/<", "> / <"},
    {">+<", "> + <"},
    {">-<", "> - <"},
    {"§uguale_safe§", "="},
    {"§space§", " "},
    {"§apri_tonda§", "("},
    {"§chiudi_tonda§", ")"},
    {"§hash§", "#"},
    {"§punto_esclamativo§", "!"},
    {"§due_punti§", ":"},
    {"/percentuale_safe/", "%"},
    {"%del", "% del"},
    {"[", "("},
    {"]", ")"},
    {" } png", ".png"},
    {" } jpg", ".jpg"},
    {" } jpeg", ".jpeg"},
    {" } bmp", ".bmp"},
    {" } txt", ".txt"},
    {" } csv", ".csv"},
};

}  // namespace

void Tokenizer_LiteralForm(std::string& typed) {
    // A line end inside a literal that spans lines breaks its text there; a
    // "#" typed inside one is itself again.
    Tok_ReplaceAll(typed, "#", "/carriage_return/");
    Tok_ReplaceAll(typed, "§hash§", "#");
    // Each part from a "<" to the first ">" after it reaches the evaluator
    // as every part always has: its "del" phrases joined, its blanks gone,
    // one blank on each side of its marks, which the filling-in takes away
    // with the marks. A "<" that no ">" closes is text.
    std::string out;
    for (size_t at = 0; at < typed.size();) {
        const size_t open = typed.find('<', at);
        const size_t close = open == std::string::npos ? open : typed.find('>', open + 1);
        if (close == std::string::npos) {
            out.append(typed, at, std::string::npos);
            break;
        }
        std::string part = typed.substr(open + 1, close - open - 1);
        Tok_ApplyRules(part, kSealedPartRules);
        out.append(typed, at, open - at);
        out += " < " + part + " > ";
        at = close + 1;
    }
    typed = std::move(out);
}

void Tokenizer_FinishLiteral(std::string& token) {
    const int totExp = Tok_Count("<", token);
    Tok_ReplaceAll(token, "#", "/carriage_return/");

    // Cut out each embedded expression from its "<" up to its ">" (or the
    // token's end when the ">" is missing), masking each "<" once taken.
    std::vector<std::string> expr(size_t(totExp) + 1);
    for (int ex = 1; ex <= totExp; ++ex) {
        size_t at = token.find('<');
        if (at == std::string::npos) break;
        size_t end = token.find('>', at + 1);
        expr[ex] = token.substr(at, end == std::string::npos ? std::string::npos : end - at);
        Tok_ReplaceFirst(token, "<", "@§@§@");
    }
    Tok_ReplaceAll(token, "@§@§@", "<");

    std::vector<std::string> expr2(expr);
    for (int ex = 1; ex <= totExp; ++ex) Tok_ApplyRules(expr2[ex], kExpressionRules);
    for (int ex = 1; ex <= totExp; ++ex) Tok_ReplaceFirst(token, expr[ex], expr2[ex]);

    Tok_ApplyRules(token, kLiteralFinalRules);
    // The final rules above mend only what passes made of an unsealed
    // literal; a sealed one is given back as it was typed.
    if (Tok_HasSealed(token)) token = Tok_UnsealedEach(token, Tokenizer_LiteralForm);
}

TokenizerResult Tokenizer_Run(std::string message, const TokenizerHandOffs& handOffs) {
    TokenizerResult result;
    Tokenizer_SealLiterals(message);
    result.resetCount = Tokenizer_FirstNormalisation(message);
    Tokenizer_RemoveComments(message);
    Tokenizer_MarksAndCommas(message);
    Tokenizer_GroupingBrackets(message);
    Tokenizer_PhraseJoins(message);
    Tokenizer_CloseBlocksByFullStop(message);
    Tokenizer_Spacing(message);
    Tokenizer_KeyStates(message);
    Tokenizer_NotesSoundsFonts(message, handOffs.soundIndexText);
    Tokenizer_WordComparisons(message);
    result.particles = Tokenizer_UsesParticles(message);
    result.keywords = Tokenizer_ApplyKeywords(message);
    Tokenizer_ContinuationLines(message);
    Tokenizer_ArgumentClauses(message);
    Tokenizer_NumberDots(message);
    Tokenizer_FunctionsAndObjects(message, handOffs);
    std::vector<std::string> tok = Tokenizer_MainSplit(message);
    Tokenizer_FoldTokens(tok);
    message = Tokenizer_Rejoin(tok);
    Tokenizer_ExpressionSpacing(message);
    Tokenizer_TightenLabels(message, result.keywords);
    result.tok = Tokenizer_FinalSplit(message);
    Tokenizer_OneValueAGroup(result.tok);
    result.sections = Tokenizer_FinalTokenPass(result.tok, handOffs.divisionByZero);
    result.message = std::move(message);
    return result;
}
