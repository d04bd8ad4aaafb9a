// The line each statement stands on (see prerun_statements.h): the words of
// a code's tokens walked beside the words of the program's lines.
//
// Why a walk of words and not the tokens' own record of their lines: the
// tokenizer's passes rewrite the whole text (they join lines, move phrases,
// insert the window's settings, cut out element codes and function bodies),
// and no line survives them. What survives is the order of the words: most
// tokens keep the words the student wrote ("disegna_cerchio" the words
// "disegna" and "cerchio"), and those that do not (a colour turned into its
// number, a text in quotes, an expansion of a user function) are passed over
// and take the line of the word before them. Each token's first word is
// looked for a little ahead of the last word found; where a run of tokens
// finds nothing near (the words of an element's code cut out of the
// program's tokens), the walk looks further ahead for two words in a row.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/interpreter/families/files/text_files.h"
#include "app/interpreter/prerun_statements.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/value.h"

namespace {

// The program's lines, kept from the tokenizer to the end of the checks
// before the run; after them read again from "code.txt" only where the walk
// has a statement to tell, so a long program does not keep a second copy of
// its text for the run.
std::vector<std::string> g_programLines;
bool g_linesLetGo = false;

bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

char Small(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Two words alike but for the case of their letters.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (Small(a[k]) != Small(b[k])) return false;
    return true;
}

// A word of a line, where it lies in the line: the walk reads the lines in
// place, a long program's hundred thousand words made into no texts.
struct SourceWord {
    int32_t line;  // from 1
    uint32_t at;
    uint32_t size;
};

// The words of the lines from `fromLine` on, comments and the texts in
// quotes left out (a text may run over lines, a block comment too).
std::vector<SourceWord> SourceWords(const std::vector<std::string>& lines, int fromLine) {
    std::vector<SourceWord> words;
    bool text = false, comment = false;
    for (size_t l = size_t(std::max(fromLine, 1)) - 1; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        size_t from = std::string::npos;
        const auto flush = [&](size_t to) {
            if (from != std::string::npos)
                words.push_back({int32_t(l + 1), uint32_t(from), uint32_t(to - from)});
            from = std::string::npos;
        };
        for (size_t k = 0; k < line.size(); ++k) {
            const char c = line[k];
            if (comment) {
                if (c == '*' && k + 1 < line.size() && line[k + 1] == '/') comment = false, ++k;
                continue;
            }
            if (text) {
                if (c == '"') text = false;
                continue;
            }
            if (IsWordByte((unsigned char)c)) {
                if (from == std::string::npos) from = k;
                continue;
            }
            flush(k);
            if (c == '"') {
                text = true;
            } else if (c == '/' && k + 1 < line.size() && line[k + 1] == '/') {
                break;
            } else if (c == '/' && k + 1 < line.size() && line[k + 1] == '*') {
                comment = true;
                ++k;
            }
        }
        flush(line.size());
    }
    return words;
}

// The words of a token, as views of it; a text in quotes has none.
void TokenWords(std::string_view token, std::vector<std::string_view>& words) {
    words.clear();
    if (Stmt_IsText(token)) return;
    size_t from = std::string_view::npos;
    for (size_t k = 0; k <= token.size(); ++k) {
        if (k < token.size() && IsWordByte((unsigned char)token[k])) {
            if (from == std::string_view::npos) from = k;
        } else if (from != std::string_view::npos) {
            words.push_back(token.substr(from, k - from));
            from = std::string_view::npos;
        }
    }
}

// The tokens the tokenizer writes into the program's start section before
// its first statement: the window's settings, no words of the student's.
constexpr std::string_view kWindowHeader[] = {
    "colore_sfondo",      "=", "-1",   "altezza_finestra", "=", "700",
    "larghezza_finestra", "=", "1000", "nome_finestra",    "=", "\"Orvena\""};

bool HoldsWindowHeaderAt(const std::vector<std::string_view>& tok, size_t at) {
    if (at + std::size(kWindowHeader) > tok.size()) return false;
    for (size_t k = 0; k < std::size(kWindowHeader); ++k)
        if (tok[at + k] != kWindowHeader[k]) return false;
    return true;
}

bool IsNumber(std::string_view word) {
    return !word.empty() && word.front() >= '0' && word.front() <= '9';
}

// How far ahead of the last word found a token's first word is looked for:
// a number (which any value may repeat) only just ahead.
constexpr size_t kNearWords = 24, kNearNumbers = 6;
// Misses in a row before the walk looks further ahead, and how much further
// ahead it looks in all (every far look adds to it).
constexpr int kMissesBeforeFar = 3;
constexpr size_t kFarWordsPerWord = 64;

// The line of each token, the words of `lines` walked beside them.
std::vector<int32_t> TokenLines(const std::vector<std::string_view>& tok,
                                const std::vector<std::string>& lines, const std::vector<SourceWord>& words) {
    std::vector<int32_t> found(tok.size(), 0);
    const size_t n = words.size();
    const auto word = [&](size_t p) {
        const SourceWord& w = words[p];
        return std::string_view(lines[size_t(w.line) - 1]).substr(w.at, w.size);
    };
    size_t at = 0;
    int32_t last = words.empty() ? 0 : words.front().line;
    int misses = 0;
    size_t farBudget = kFarWordsPerWord * (n + 1);
    std::vector<std::string_view> mine, next;
    for (size_t k = 0; k < tok.size(); ++k) {
        if (k == 1 && HoldsWindowHeaderAt(tok, 1)) {
            k += std::size(kWindowHeader) - 1;
            continue;
        }
        TokenWords(tok[k], mine);
        if (mine.empty()) {
            found[k] = last;
            continue;
        }
        const size_t reach = std::min(n, at + (IsNumber(mine.front()) ? kNearNumbers : kNearWords));
        size_t hit = n;
        for (size_t p = at; p < reach; ++p)
            if (SameWord(word(p), mine.front()) &&
                (mine.size() < 2 || p + 1 >= n || SameWord(word(p + 1), mine[1]))) {
                hit = p;
                break;
            }
        if (hit == n && ++misses >= kMissesBeforeFar && farBudget > 0) {
            // Two words in a row, this token's first and the one after it
            // (its own second, or the next token's first).
            std::string_view second;
            if (mine.size() >= 2) second = mine[1];
            for (size_t m = k + 1; second.empty() && m < tok.size() && m < k + 8; ++m) {
                TokenWords(tok[m], next);
                if (!next.empty()) second = next.front();
            }
            for (size_t p = reach; p + 1 < n && farBudget > 0 && !second.empty(); ++p, --farBudget)
                if (SameWord(word(p), mine.front()) && SameWord(word(p + 1), second)) {
                    hit = p;
                    break;
                }
        }
        if (hit == n) {
            found[k] = last;
            continue;
        }
        misses = 0;
        last = words[hit].line;
        found[k] = last;
        at = hit + 1;
        for (size_t w = 1; w < mine.size() && at < n && SameWord(word(at), mine[w]); ++w) ++at;
    }
    return found;
}

}  // namespace

void Stmt_KeepProgramLines(std::vector<std::string> lines) {
    g_programLines = std::move(lines);
    g_linesLetGo = false;
}

void Stmt_LetGoOfProgramLines() {
    std::vector<std::string>().swap(g_programLines);
    g_linesLetGo = true;
}

const std::vector<std::string>& Stmt_ProgramLines(CInstance* reader) {
    if (!g_linesLetGo || !reader) return g_programLines;
    g_linesLetGo = false;
    const int file = Files_Open(reader, g_fn_file_text_open_read, Files_WorkingDirectory(reader) + "code.txt");
    if (file < 0) return g_programLines;
    while (!Files_AtEnd(reader, file)) {
        g_programLines.push_back(Files_ReadString(reader, file));
        Stmt_Builtin(g_fn_file_text_readln, reader, {RValue(file)});
    }
    Stmt_Builtin(g_fn_file_text_close, reader, {RValue(file)});
    return g_programLines;
}

std::vector<std::string> Stmt_WordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (IsWordByte((unsigned char)c)) {
            word += Small(c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::string Stmt_PlainLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        const char k = c == '\t' || c == '\r' ? ' ' : c;
        if (k == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(k);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void Stmt_PlaceLines(StmtShape& shape, const std::vector<std::string_view>& tok, int offset, int fromLine) {
    if (g_programLines.empty() || shape.statements.empty()) return;
    const std::vector<int32_t> lines = TokenLines(tok, g_programLines, SourceWords(g_programLines, fromLine));
    // A statement stands where its first token with words does.
    std::vector<std::string_view> words;
    for (StmtStatement& statement : shape.statements) {
        statement.line = 0;
        for (int i = statement.at; i < statement.end && statement.line == 0; ++i) {
            const int k = i - offset;
            if (k < 0 || size_t(k) >= tok.size()) continue;
            TokenWords(tok[size_t(k)], words);
            if (!words.empty()) statement.line = lines[size_t(k)];
        }
        if (statement.line == 0 && statement.at - offset >= 0 && size_t(statement.at - offset) < tok.size())
            statement.line = lines[size_t(statement.at - offset)];
    }
}

int Stmt_LineHolding(int placed, const std::vector<std::string>& words) {
    const std::vector<std::string>& lines = g_programLines;
    if (words.empty() || lines.empty()) return placed;
    // Whether the line holds the first `count` words, in their order.
    const auto holds = [&](int line, size_t count) {
        if (line < 1 || size_t(line) > lines.size()) return false;
        size_t w = 0;
        for (const std::string& word : Stmt_WordsOf(lines[size_t(line) - 1]))
            if (w < count && word == words[w]) ++w;
        return w == count;
    };
    const auto nearest = [&](size_t count) {
        if (holds(placed, count)) return placed;
        for (int d = 1; d <= int(lines.size()); ++d) {
            if (holds(placed - d, count)) return placed - d;
            if (holds(placed + d, count)) return placed + d;
        }
        return 0;
    };
    if (const int line = nearest(words.size())) return line;
    // A later word the tokenizer rewrote (a colour's number) is not in the
    // line; a first word no line holds is none the student wrote.
    return nearest(1);
}
