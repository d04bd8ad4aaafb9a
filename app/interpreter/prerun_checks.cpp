// The working copy of the pre-run checks and the checks themselves. The
// copy exists only to be counted: literals become a quoted s, comments go,
// block words and block-ending points become braces.
#include "app/interpreter/prerun_checks.h"

#include <cmath>
#include <string_view>

#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr TokRule kSpacing[] = {
    {" )", ")"},        {") ", ")"},         {"  )", ")"},        {"   ) ", ")"},      {"    ) ", ")"},
    {"     ) ", ")"},   {"      ) ", ")"},   {"(  ", "("},        {"(   ", "("},       {"(    ", "("},
    {"(     ", "("},    {"(      ", "("},    {"(       ", "("},   {"  ", ""},          {"allora", "{"},
};

constexpr TokRule kPhrases[] = {
    {"INIZIALE", "INIZiale"}, {"(a capo)", "\n"}, {"[a capo]", "\n"}, {"\t", ""}, {"$#", ""},
};

// A comment loses at most this many characters at once.
constexpr int kCommentCap = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t CharSize(const std::string& text, size_t at) {
    unsigned char lead = (unsigned char)text[at];
    size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return at + size <= text.size() ? size : text.size() - at;
}

// The byte length of count characters from at (fewer at the text's end).
size_t CharsSpan(const std::string& text, size_t at, int count) {
    size_t end = at;
    for (int k = 0; k < count && end < text.size(); ++k) end += CharSize(text, end);
    return end - at;
}

// A point that touches no digit ends a block; the first and the last
// character are never looked at.
void BlockEndingPoints(std::string& text) {
    if (text.empty()) return;
    size_t last = text.size() - 1;
    while (last > 0 && ((unsigned char)text[last] & 0xC0) == 0x80) --last;
    for (size_t p = 1; p < last; ++p)
        if (text[p] == '.' && !IsDigit(text[p - 1]) && !IsDigit(text[p + 1])) text[p] = '}';
}

// Every double quote from the second character on opens a segment; the odd
// segments (a literal's opening quote and content) become a quoted s, the
// even ones lose their quotes. The last of two appended spaces stays out.
void ProtectLiterals(std::string& text) {
    text += "  ";
    const std::string_view body(text.data(), text.size() - 1);
    std::string out;
    bool literal = false;
    size_t from = 0;
    auto flush = [&](size_t to) {
        if (literal) {
            out += "\"s\"";
        } else {
            for (size_t k = from; k < to; ++k)
                if (body[k] != '"') out += body[k];
        }
        literal = !literal;
        from = to;
    };
    for (size_t at = 1; at < body.size(); ++at)
        if (body[at] == '"') flush(at);
    flush(body.size());
    text = std::move(out);
}

// Removes every comment that opens with "/" and second: a line comment runs
// to its line feed, a block comment through its "*/", each at most the cap.
// A removal cannot make a new opening before the character ahead of it, so
// the scan goes on from there as from the text's start.
void RemoveComments(std::string& text, char second) {
    size_t at = 0;
    while (at + 1 < text.size()) {
        if (text[at] != '/' || text[at + 1] != second) {
            ++at;
            continue;
        }
        size_t end = at;
        int count = 0;
        while (count < kCommentCap) {
            if (end >= text.size()) {
                ++count;
                continue;
            }
            if (second == '/' && text[end] == '\n') break;
            if (second == '*' && text[end] == '*' && end + 1 < text.size() && text[end + 1] == '/') break;
            end += CharSize(text, end);
            ++count;
        }
        if (second == '*') end += CharsSpan(text, std::min(end, text.size()), 2);
        text.erase(at, std::min(end, text.size()) - at);
        if (at > 0) --at;
        while (at > 0 && ((unsigned char)text[at] & 0xC0) == 0x80) --at;
    }
}

const char* const kMessageOffline =
    "ERRORE: questo codice ha bisogno della connessione internet per funzionare correttamente... Ma il "
    "computer è offline! Per farlo funzionare devi connetterti a una rete oppure puoi sostituire le risorse "
    "che vengono scaricate dal web con altre già presenti nel computer (nella cartella delle risorse di "
    "Orvena) ";
const char* const kMessageCodeBeforeStart = "ERRORE: non puoi scrivere codice prima dell'evento INIZIA";
const char* const kMessageStartTwice = "ERRORE: non puoi scrivere più volte l'evento INIZIA";
const char* const kMessageLoopTwice = "ERRORE: non puoi scrivere più volte l'evento CICLO CONTINUO";
const char* const kMessageParentheses = "ERRORE: una parentesi tonda non è stata chiusa o aperta correttamente";
const char* const kMessageRepeat = "ERRORE: un costrutto ripeti per n volte non è stato scritto correttamente";
const char* const kMessageBlocks =
    "ERRORE: una parentesi graffa non è stata chiusa o aperta correttamente, oppure manca un punto \" . \" "
    "alla fine del costrutto \"allora\"";
const char* const kMessageNoLoop =
    "ATTENZIONE: non hai utilizzato l'evento CICLO CONTINUO, il tuo codice verrà eseguito una sola volta. "
    "\r\n\r\n\tTutte le funzioni di disegno per esempio non avranno effetto: \r\n\tlo schermo del computer è "
    "come una lavagna che viene cancellata ogni trentesimo di secondo. Se ciò non avvenisse sarebbe "
    "impossibile creare l\u2019illusione delle animazioni!";

}  // namespace

const char* const kAppendedLoop = "\r\nCICLO CONTINUO";

std::string PreRun_Normalise(std::string text) {
    Tok_ApplyRules(text, kSpacing);
    BlockEndingPoints(text);
    ProtectLiterals(text);
    Tok_ApplyRules(text, kPhrases);
    RemoveComments(text, '/');
    RemoveComments(text, '*');
    if (Tok_Count("CICLO CONTINUO", text) == 0 && Tok_Count("INIZIA", text) == 0) text = "CICLO CONTINUO " + text;
    if (Tok_Count("INIZIA", text) == 0) text = "INIZIA " + text;
    Tok_ReplaceAll(text, "\n", "");
    return text;
}

PreRunVerdict PreRun_Check(const std::string& received, std::string& original, bool networkConnected) {
    PreRunVerdict verdict;
    auto refuse = [&](const char* message, bool withSound) {
        verdict.messages.push_back(message);
        verdict.refused = true;
        verdict.withSound = withSound;
        return verdict;
    };
    // Before the copy is made: a web address in a literal or a comment counts.
    if (Tok_Count("internet/", received) > 0 && !networkConnected) return refuse(kMessageOffline, true);

    const std::string text = PreRun_Normalise(received);
    const int starts = Tok_Count("INIZIA", text);
    const int loops = Tok_Count("CICLO CONTINUO", text);
    if (Tok_Pos("INIZIA", text) != 1) return refuse(kMessageCodeBeforeStart, false);
    if (starts > 1) return refuse(kMessageStartTwice, false);
    if (loops > 1) return refuse(kMessageLoopTwice, false);
    if (starts == 1 && loops == 0) {
        verdict.messages.push_back(kMessageNoLoop);
        original += kAppendedLoop;
        verdict.loopAppended = true;
    }
    if (Tok_Count("(", text) != Tok_Count(")", text)) return refuse(kMessageParentheses, true);
    const double repeats = (Tok_Count("ripeti per ", text) + Tok_Count(" volte", text)) / 2.0;
    if (repeats != std::floor(repeats)) return refuse(kMessageRepeat, false);
    const int opening = Tok_Count("{", text) + Tok_Count(" allora", text);
    int closing = Tok_Count("}", text) + Tok_Count(").", text) + Tok_Count(" .", text);
    for (char letter = 'a'; letter <= 'z'; ++letter) closing += Tok_Count(std::string(1, letter) + ".", text);
    if (opening != closing && opening + repeats != closing) return refuse(kMessageBlocks, true);
    return verdict;
}
