// The working copy of the pre-run checks and the checks themselves. The
// copy exists only to be counted: literals become a quoted s, comments go,
// block words and block-ending points become braces.
#include "app/interpreter/prerun_checks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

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

// ---------------------------------------------------------------------------
// The line a refusal names. The counts above say whether the program is at
// fault; where, they cannot: the program's own lines are scanned for it, each
// with its texts in quotes and its comments blanked as the working copy loses
// them.

std::vector<std::string> MaskedLines(const std::string& program) {
    std::vector<std::string> lines(1);
    bool text = false, comment = false;
    for (size_t k = 0; k < program.size(); ++k) {
        const char c = program[k];
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        if (c == '\r') continue;
        std::string& line = lines.back();
        const char next = k + 1 < program.size() ? program[k + 1] : '\0';
        if (comment) {
            if (c == '*' && next == '/') comment = false, ++k, line += "  ";
            else line += ' ';
            continue;
        }
        if (text) {
            line += c == '"' ? '"' : ' ';
            if (c == '"') text = false;
            continue;
        }
        if (c == '"') {
            text = true;
            line += c;
        } else if (c == '/' && next == '/') {
            while (k + 1 < program.size() && program[k + 1] != '\n') ++k;
        } else if (c == '/' && next == '*') {
            comment = true;
            line += "  ";
            ++k;
        } else {
            line += c;
        }
    }
    return lines;
}

std::vector<std::string> TypedLines(const std::string& program) {
    std::vector<std::string> lines(1);
    for (char c : program) {
        if (c == '\n') lines.emplace_back();
        else if (c != '\r') lines.back() += c;
    }
    return lines;
}

int Count(const std::string& text, std::string_view what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

size_t Indent(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? 0 : first;
}

// The line (from 1) of the n-th occurrence of a section word, 0 for none.
int LineOfOccurrence(const std::vector<std::string>& lines, std::string_view word, int n) {
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t at = lines[l].find(word); at != std::string::npos; at = lines[l].find(word, at + 1))
            if (!(word == "INIZIA" && lines[l].compare(at, 8, "INIZIALE") == 0) && --n == 0) return int(l) + 1;
    return 0;
}

// What opens a block on a line and what closes one, in their order: "{",
// " allora", a "ripeti per" loop that opens with neither (its block ends at
// a point), "}", and a point that touches no digit.
struct BlockMark {
    bool opens;
    size_t at;
};
std::vector<BlockMark> BlockMarks(const std::string& line) {
    std::vector<BlockMark> marks;
    for (size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (c == '{') marks.push_back({true, k});
        if (c == '}') marks.push_back({false, k});
        if (c == '.' && (k == 0 || !IsDigit(line[k - 1])) && (k + 1 >= line.size() || !IsDigit(line[k + 1])))
            marks.push_back({false, k});
        if (line.compare(k, 7, " allora") == 0) marks.push_back({true, k});
    }
    if (Count(line, "ripeti per ") > 0 && Count(line, " volte") > 0 && Count(line, "{") == 0 &&
        Count(line, " allora") == 0)
        marks.insert(marks.begin(), {true, 0});
    std::sort(marks.begin(), marks.end(), [](const BlockMark& a, const BlockMark& b) { return a.at < b.at; });
    return marks;
}

// The block the braces leave open or the brace that closes none: a closing
// brace meets the latest open block, unless that block stands further in than
// the brace and an earlier one stands as far in as it (the inner block was
// left open). The line (from 1) and whether it is an opening one.
struct BlockFault {
    int line = 0;
    bool opening = false;
};
BlockFault UnbalancedBlock(const std::vector<std::string>& lines) {
    struct Open {
        int line;
        size_t indent;
    };
    std::vector<Open> open;
    BlockFault left;
    for (size_t l = 0; l < lines.size(); ++l) {
        const size_t indent = Indent(lines[l]);
        for (const BlockMark& mark : BlockMarks(lines[l])) {
            if (mark.opens) {
                open.push_back({int(l) + 1, indent});
                continue;
            }
            if (open.empty()) return {int(l) + 1, false};
            if (open.back().indent > indent)
                for (size_t k = open.size() - 1; k-- > 0;)
                    if (open[k].indent == indent) {
                        if (!left.line) left = {open.back().line, true};
                        open.resize(k + 1);
                        break;
                    }
            open.pop_back();
        }
    }
    if (left.line) return left;
    if (!open.empty()) return {open.back().line, true};
    return {};
}

// The refusal's message with the line it names, as the program writes it
// (its leading blanks too: a blank before INIZIA is code before it).
std::string WithLine(const char* message, const std::vector<std::string>& typed, int line, const char* before,
                     const char* after = "") {
    std::string text = message;
    if (line < 1 || size_t(line) > typed.size()) return text;
    std::string shown;
    for (char c : typed[size_t(line) - 1]) shown += c == '\t' ? ' ' : c;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return text + "\r\n\r\n\t" + before + std::to_string(line) + after + ":\r\n\t" + shown;
}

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
    const std::vector<std::string> typed = TypedLines(original), masked = MaskedLines(original);
    auto refuse = [&](std::string message, bool withSound) {
        verdict.messages.push_back(std::move(message));
        verdict.refused = true;
        verdict.withSound = withSound;
        return verdict;
    };
    constexpr const char* kAtLine = "Alla riga ";
    // Before the copy is made: a web address in a literal or a comment counts.
    if (Tok_Count("internet/", received) > 0 && !networkConnected) return refuse(kMessageOffline, true);

    const std::string text = PreRun_Normalise(received);
    const int starts = Tok_Count("INIZIA", text);
    const int loops = Tok_Count("CICLO CONTINUO", text);
    if (Tok_Pos("INIZIA", text) != 1) {
        int first = 0;
        for (size_t l = 0; l < masked.size() && !first; ++l)
            if (!Blank(masked[l])) first = int(l) + 1;
        return refuse(WithLine(kMessageCodeBeforeStart, typed, first, kAtLine), false);
    }
    if (starts > 1) return refuse(WithLine(kMessageStartTwice, typed, LineOfOccurrence(masked, "INIZIA", 2), kAtLine), false);
    if (loops > 1)
        return refuse(WithLine(kMessageLoopTwice, typed, LineOfOccurrence(masked, "CICLO CONTINUO", 2), kAtLine), false);
    if (starts == 1 && loops == 0) {
        verdict.messages.push_back(kMessageNoLoop);
        original += kAppendedLoop;
        verdict.loopAppended = true;
    }
    const auto firstLineWhere = [&](auto differs) {
        for (size_t l = 0; l < masked.size(); ++l)
            if (differs(masked[l])) return int(l) + 1;
        return 0;
    };
    if (Tok_Count("(", text) != Tok_Count(")", text)) {
        const int line = firstLineWhere([](const std::string& l) { return Count(l, "(") != Count(l, ")"); });
        return refuse(WithLine(kMessageParentheses, typed, line, kAtLine), true);
    }
    const double repeats = (Tok_Count("ripeti per ", text) + Tok_Count(" volte", text)) / 2.0;
    if (repeats != std::floor(repeats)) {
        const int line = firstLineWhere([](const std::string& l) { return Count(l, "ripeti per ") != Count(l, " volte"); });
        return refuse(WithLine(kMessageRepeat, typed, line, kAtLine), false);
    }
    const int opening = Tok_Count("{", text) + Tok_Count(" allora", text);
    int closing = Tok_Count("}", text) + Tok_Count(").", text) + Tok_Count(" .", text);
    for (char letter = 'a'; letter <= 'z'; ++letter) closing += Tok_Count(std::string(1, letter) + ".", text);
    if (opening != closing && opening + repeats != closing) {
        const BlockFault fault = UnbalancedBlock(masked);
        return refuse(fault.opening ? WithLine(kMessageBlocks, typed, fault.line, "Il blocco che si apre alla riga ",
                                               " non viene chiuso")
                                    : WithLine(kMessageBlocks, typed, fault.line, "La parentesi graffa alla riga ",
                                               " non chiude nessun blocco"),
                      true);
    }
    return verdict;
}
