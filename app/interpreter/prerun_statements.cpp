// The checks before the run (see prerun_statements.h): every code's shape,
// what each finding says, and its telling, by line, before the first frame.
#include "app/interpreter/prerun_statements.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/colour_words.h"
#include "app/interpreter/command_rows.h"
#include "app/interpreter/element_properties.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/note_and_constant_names.h"
#include "app/interpreter/object_code.h"
#include "app/interpreter/run_messages.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/untaken_statements.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"

namespace {

// One code the checks read: its tokens (tok[0] at `offset` of the arrays
// that run it) and its shape.
struct Code {
    std::vector<std::string> own;  // the tokens of an element's code, which no instance holds yet
    std::vector<std::string_view> tok;
    int offset = 0;
    const StmtShape* shape = nullptr;

    std::string_view Tok(int i) const {
        const int k = i - offset;
        return k >= 0 && size_t(k) < tok.size() ? tok[size_t(k)] : std::string_view();
    }
};

bool IsLabel(std::string_view token) {
    return token.size() > 2 && token.front() == '(' && token.back() == ':';
}

// The edit distance of two texts, byte by byte.
size_t Distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t k = 0; k <= b.size(); ++k) row[k] = k;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t k = 1; k <= b.size(); ++k) {
            const size_t above = row[k];
            row[k] = std::min({row[k] + 1, row[k - 1] + 1, diagonal + (a[i - 1] == b[k - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Whether two texts are near enough to name the one for the other: a few
// letters apart for their length.
bool Near(std::string_view written, std::string_view known, size_t distance) {
    return distance <= std::max<size_t>(2, std::min(written.size(), known.size()) / 4);
}

// A token's words as a program writes them.
std::string Spoken(std::string_view token) {
    std::string words(token);
    std::replace(words.begin(), words.end(), '_', ' ');
    return words;
}

// A label as a program writes it: "(COLORE_1:" is "COLORE 1".
std::string LabelWords(std::string_view label) {
    if (label.starts_with("(")) label.remove_prefix(1);
    if (label.ends_with(":")) label.remove_suffix(1);
    return Spoken(label);
}

// The command whose words are nearest the words written, where near enough;
// a value form's among the value commands only. Else words that end a
// command's ("cerchio" of "disegna cerchio") name the shortest such command,
// and words that start with a command's ("disegna cerchiolino") the longest.
const CommandRow* NearestCommand(const std::string& written, bool valueForm) {
    const CommandRow* best = nullptr;
    size_t bestDistance = std::string::npos;
    const CommandRow* ending = nullptr;
    const CommandRow* starting = nullptr;
    const auto size = [](const CommandRow* row) { return row ? std::string_view(row->words).size() : 0; };
    for (const CommandRow* row : Command_Rows()) {
        const std::string_view words = row->words;
        if (words.starts_with("ottieni") != valueForm) continue;
        const size_t distance = Distance(written, words);
        if (distance < bestDistance) best = row, bestDistance = distance;
        if (words.size() > written.size() && words.ends_with(written) &&
            words[words.size() - written.size() - 1] == ' ' && (!ending || size(ending) > words.size()))
            ending = row;
        if (words.size() < written.size() && written.starts_with(words) &&
            words.find(' ') != std::string::npos && size(starting) < words.size())
            starting = row;
    }
    if (best && Near(written, best->words, bestDistance)) return best;
    return ending ? ending : starting;
}

// The nearest of `known` to the name written, where near enough; a known
// name of the same first word ("rosa" of "rosa_shocking") counts as near.
std::string NearestName(std::string_view written, const std::vector<std::string>& known) {
    std::string best;
    size_t bestDistance = std::string::npos;
    bool bestShares = false;
    const std::string_view first = written.substr(0, written.find('_'));
    for (const std::string& name : known) {
        const size_t distance = Distance(written, name);
        const bool shares = first.size() >= 3 && std::string_view(name).substr(0, name.find('_')) == first;
        // A short name is near only a letter or two apart from a longer one.
        const bool near =
            (distance * 3 <= std::max(written.size(), name.size()) && name.size() >= 3) || shares;
        if (!near) continue;
        if (best.empty() || (shares && !bestShares) || (shares == bestShares && distance < bestDistance))
            best = name, bestDistance = distance, bestShares = shares;
    }
    return best;
}

// The words of the statement's first tokens, its line's key.
std::vector<std::string> FirstWords(const Code& code, const StmtStatement& s) {
    std::vector<std::string> words;
    for (int i = s.at; i < s.end && words.size() < 2; ++i) {
        const std::string_view token = code.Tok(i);
        if (Stmt_IsText(token)) continue;
        for (std::string& word : Stmt_WordsOf(token))
            if (words.size() < 2) words.push_back(std::move(word));
    }
    return words;
}

// The statement as its tokens write it, labels closed as a program writes them.
std::string Written(const Code& code, int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
        const std::string_view token = code.Tok(i);
        if (token == ")") {
            text += ")";
            continue;
        }
        if (!text.empty() && text.back() != '(') text += ' ';
        text += Stmt_IsText(token) ? std::string(token)
                : IsLabel(token)   ? "(" + LabelWords(token) + ":"
                                   : Spoken(token);
    }
    return text;
}

// Where a statement's triples start, and its command word's token.
struct Head {
    int word = -1;    // the command word's token
    int labels = -1;  // the first label's token (a label glued to the word: the word's)
};
Head HeadOf(const Code& code, const StmtStatement& s) {
    Head head;
    head.word = code.Tok(s.at + 1) == "f=" ? s.at + 2 : s.at;
    const int after = head.word + (code.Tok(head.word + 1) == "-->" ? 2 : 1);
    head.labels = code.Tok(head.word).find('(') != std::string_view::npos ? head.word : after;
    return head;
}

// The label at token i, the part after the words where they are glued.
std::string_view LabelAt(const Code& code, int i) {
    std::string_view token = code.Tok(i);
    if (const size_t open = token.find('('); open != std::string_view::npos && open > 0)
        token.remove_prefix(open);
    return IsLabel(token) ? token : std::string_view();
}

// The tokens after a label up to its closing bracket.
int ValueEnd(const Code& code, int label, int end) {
    int m = label + 1;
    while (m < end && code.Tok(m) != ")" && !IsLabel(code.Tok(m))) ++m;
    return m;
}

// Whether the command reads the label's value as a number: its argument is
// a number or a colour filled into a variable, which the family evaluates. A
// label the family reads by its text alone may name something (an element,
// an object, a widget's variable) or be a word of its own ("trasparente").
bool ReadAsNumber(const CommandRow* row, std::string_view label) {
    const CommandArg* arg = row ? Command_Arg(*row, label) : nullptr;
    return arg && arg->arg != kArgByLabel && (arg->kind == ArgKind::Colour || arg->kind == ArgKind::Number);
}

// A local variable's name as its label gives it: "(punti:" is "punti".
std::string LocalName(std::string_view label) {
    std::string name(label);
    if (const size_t open = name.find('('); open != std::string::npos) name.erase(open, 1);
    if (const size_t colon = name.find(':'); colon != std::string::npos) name.erase(colon, 1);
    return name;
}

struct Finding {
    enum class Kind { Statement, Label, Names, ExtraValue };
    Kind kind;
    int line;
    size_t order;
    std::string text;  // shown where no line holds it
    std::string hint;
    std::string command, label;
    std::vector<std::string> names;
};

class Checks {
public:
    explicit Checks(CInstance* controller) : m_controller(controller) {}

    void Run() {
        Code program;
        program.shape = Stmt_ShapeOf(m_controller);
        const int total = int(Stmt_Number(m_controller, g_var_totale_tok));
        for (int i = 0; i < total; ++i) program.tok.push_back(Stmt_Tok(m_controller, i));
        m_codes.push_back(std::move(program));
        ElementCodes();
        for (const Code& code : m_codes)
            if (code.shape) GatherWritten(code);
        m_knownList.assign(m_written.begin(), m_written.end());
        for (std::string_view colour : ColourWord_Words()) m_knownList.emplace_back(colour);
        for (std::string_view name : Expr_FixedNames()) m_knownList.emplace_back(name);
        std::sort(m_knownList.begin(), m_knownList.end());
        for (const Code& code : m_codes)
            if (code.shape)
                for (const StmtStatement& s : code.shape->statements) Check(code, s);
        std::stable_sort(m_findings.begin(), m_findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
        Tell();
    }

private:
    // Each element code classified as its elements will mark it: their own
    // tokenizer, no external function imported yet, after their start
    // section.
    void ElementCodes() {
        const int blocks = int(Stmt_Number(m_controller, g_var_tot_ogg));
        if (blocks <= 1) return;
        std::vector<std::string> keywords;
        RValue table;
        Variable_GetValueDirect(g_GlobalObject, g_var_ctrl_keyword.id, ARRAY_INDEX_NONE, &table, false,
                                false);
        if (table.Kind() == VALUE_ARRAY)
            for (int k = 0; k < Array_Length(table.pArray); ++k)
                keywords.push_back(Array_ElementAt(table.pArray, k)->CStrOrEmpty());
        for (int row = 1; row < blocks; ++row) {
            Code code;
            code.own = ObjectCode_Tokenize(std::string(Stmt_TextAt(m_controller, g_var_contenuto_ogg, row)),
                                           keywords, {}, [] {})
                           .tokens;
            // The views are taken once the vector of the code's own tokens stands.
            m_codes.push_back(std::move(code));
            Code& kept = m_codes.back();
            for (const std::string& token : kept.own) kept.tok.push_back(token);
            kept.offset = Stmt_ElementHeaderTokens();
            StmtCodeTokens tokens;
            tokens.tok = kept.tok;
            tokens.starts = Stmt_MarkStarts(kept.tok, {});
            tokens.offset = kept.offset;
            auto shape = std::make_shared<StmtShape>(Stmt_Classify(tokens));
            Stmt_PlaceLines(*shape, kept.tok, kept.offset,
                            BlockLine(Stmt_TextAt(m_controller, g_var_ogg, row)));
            kept.shape = shape.get();
            Stmt_KeepCodeShape(row, std::move(shape));
        }
    }

    // The line that opens the code of the object named so, or 1.
    static int BlockLine(std::string_view object) {
        std::vector<std::string> words = Stmt_WordsOf(object);
        for (const char* word : {"esegue", "al", "suo", "interno", "questo", "codice"})
            words.emplace_back(word);
        const int line = Stmt_LineHolding(1, words);
        return line > 0 ? line : 1;
    }

    // The names some statement gives a value: an assignment's or a value
    // command's target, and a name a command is given to make (an element's,
    // a table's, a widget's variable), which is any label's value the
    // command does not read as a number.
    void GatherWritten(const Code& code) {
        for (const StmtStatement& s : code.shape->statements) {
            const std::string_view second = code.Tok(s.at + 1);
            if (second == "=" || second == "f=" || second == "<--d-->=") m_written.emplace(code.Tok(s.at));
            for (int i = s.at; i < s.end; ++i) {
                const std::string_view label = LabelAt(code, i);
                if (label.empty() || ReadAsNumber(s.row, label)) continue;
                if (s.row && s.row->localLabels && !Command_Arg(*s.row, label))
                    m_written.emplace(LocalName(label));
                const std::string_view value = code.Tok(i + 1);
                if (!value.empty() && !Stmt_IsText(value)) m_written.emplace(value);
            }
        }
        for (const ElementProperty& property : kElementProperties) m_written.emplace(property.label);
        const int count = int(Stmt_Number(m_controller, g_var_tot_funzioni_pers));
        for (int n = 1; n < count; ++n) m_written.emplace(Stmt_TextAt(m_controller, g_var_funzione, n));
    }

    void Check(const Code& code, const StmtStatement& s) {
        const size_t before = m_findings.size();
        Find(code, s);
        if (m_findings.size() == before) return;
        // The line is looked for only where there is something to tell.
        // Words no line of the program holds are none the student wrote
        // there (what the tokenizer makes of a missing section word, an
        // included file's): the walk tells such a statement if it meets it.
        const int line = Stmt_LineHolding(s.line, FirstWords(code, s));
        if (line == 0 && !Stmt_ProgramLines().empty()) {
            for (size_t k = before; k < m_findings.size(); ++k)
                for (const std::string& name : m_findings[k].names) m_toldNames.erase(name);
            m_findings.resize(before);
            return;
        }
        for (size_t k = before; k < m_findings.size(); ++k) m_findings[k].line = line;
    }

    void Find(const Code& code, const StmtStatement& s) {
        const Head head = HeadOf(code, s);
        // Values after a statement's own ("q = 50 30"): the statement runs
        // with its first, the rest is read by nothing.
        if (s.kind == StmtKind::ExtraValue) {
            m_findings.push_back({Finding::Kind::ExtraValue, 0, m_findings.size(), Written(code, s.at, s.end), "",
                                  "", "", {}});
            return;
        }
        if (s.kind == StmtKind::Unknown || s.fault != StmtFault::None) {
            Finding finding{
                Finding::Kind::Statement, 0, m_findings.size(), Written(code, s.at, s.end), "", "", "", {}};
            const bool valueForm = code.Tok(s.at + 1) == "f=";
            if (s.fault == StmtFault::MissingArrow) {
                finding.hint =
                    "Manca la freccia ' --> ' tra il nome del comando e i suoi valori. Forse volevi "
                    "scrivere: " +
                    MendedArrow(code, s, head);
            } else if (s.fault == StmtFault::MissingTarget) {
                finding.hint =
                    "Manca il nome della variabile che riceve il valore del comando. Forse volevi scrivere: "
                    "variabile = " +
                    Written(code, s.at, s.end);
            } else {
                if (const CommandRow* row = NearestCommand(CommandWords(code, s, head), valueForm))
                    finding.hint = std::string("Forse volevi scrivere: ") + row->words;
            }
            m_findings.push_back(std::move(finding));
            if (s.kind == StmtKind::Unknown) return;
        }
        if (s.row && !s.row->localLabels && (s.kind == StmtKind::Command || s.kind == StmtKind::ValueCommand))
            Labels(code, s, head);
        Reads(code, s, head);
    }

    // The words the student wrote for the command: a value form's from its
    // phrase, up to the arrow or the first label.
    static std::string CommandWords(const Code& code, const StmtStatement& s, const Head& head) {
        std::string words;
        for (int i = head.word; i < s.end; ++i) {
            std::string_view token = code.Tok(i);
            if (token == "-->" || IsLabel(token)) break;
            if (const size_t open = token.find('('); open != std::string_view::npos)
                token = token.substr(0, open);
            if (!words.empty()) words += ' ';
            words += Spoken(token);
            if (code.Tok(i).find('(') != std::string_view::npos) break;
        }
        return words;
    }

    // The statement with the arrow its command left out.
    static std::string MendedArrow(const Code& code, const StmtStatement& s, const Head& head) {
        std::string text;
        if (head.word > s.at) text = Spoken(code.Tok(s.at)) + " = ";
        text += s.row ? std::string(s.row->words) : CommandWords(code, s, head);
        text += " -->";
        std::string rest = Written(code, head.labels, s.end);
        if (head.labels == head.word) {
            const std::string_view glued = code.Tok(head.word);
            rest = "(" + LabelWords(glued.substr(glued.find('('))) + ":" +
                   Written(code, head.word + 1, s.end).insert(0, " ");
        }
        return text + " " + rest;
    }

    // Every label the command does not read.
    void Labels(const Code& code, const StmtStatement& s, const Head& head) {
        for (int i = head.labels; i < s.end; ++i) {
            std::string label(LabelAt(code, i));
            if (label.empty() || Command_Arg(*s.row, label)) continue;
            // A label of words the keyword table does not join is cut after
            // its first word: "(VALORE 9:" is "(VALORE:" and "9:".
            int value = i + 1;
            const std::string_view rest = code.Tok(value);
            if (rest.size() > 1 && rest.back() == ':' && !Stmt_IsText(rest)) {
                label.pop_back();
                label += "_" + std::string(rest);
                ++value;
            }
            Finding finding{Finding::Kind::Label,       0,  m_findings.size(),
                            Written(code, s.at, s.end), "", s.row->words,
                            LabelWords(label),          {}};
            // The nearest among the labels the statement leaves out.
            const CommandArg* nearest = nullptr;
            size_t best = std::string::npos;
            for (const CommandArg& arg : s.row->args) {
                bool given = false;
                for (int k = head.labels; k < s.end && !given; ++k) given = LabelAt(code, k) == arg.label;
                const size_t distance = Distance(label, arg.label);
                if (!given && distance < best) nearest = &arg, best = distance;
            }
            if (nearest && Near(label, nearest->label, best))
                finding.hint = "Forse volevi scrivere: (" + LabelWords(nearest->label) + ": " +
                               Written(code, value, ValueEnd(code, i, s.end)) + ")";
            m_findings.push_back(std::move(finding));
        }
    }

    // The names the statement reads as values: its value, its condition or
    // count, and the labels its command reads as numbers.
    void Reads(const Code& code, const StmtStatement& s, const Head& head) {
        std::vector<std::string> unknown;
        const auto read = [&](int from, int to) {
            for (int i = from; i < to; ++i) Names(code.Tok(i), unknown);
        };
        switch (s.kind) {
            case StmtKind::Assignment:
                read(code.Tok(s.at + 2) == "non" ? s.at + 3 : s.at + 2, s.end);
                break;
            case StmtKind::Step:
                read(s.at + 1, s.at + 2);
                read(s.at + 3, s.end);
                break;
            case StmtKind::Debug:
                read(s.at + 1, s.end);
                break;
            case StmtKind::If:
            case StmtKind::While:
                read(s.at + 1, s.end);
                break;
            case StmtKind::Repeat:
                for (int i = s.at + 2; i < s.end && code.Tok(i) != "volte"; ++i) read(i, i + 1);
                break;
            case StmtKind::Command:
            case StmtKind::ValueCommand:
                if (!s.row) break;
                for (int i = head.labels; i < s.end; ++i) {
                    const std::string_view label = LabelAt(code, i);
                    if (!label.empty() && ReadAsNumber(s.row, label)) read(i + 1, ValueEnd(code, i, s.end));
                }
                break;
            default:
                break;
        }
        if (unknown.empty()) return;
        std::vector<std::string> names;
        std::string hint;
        for (std::string& name : unknown) {
            if (!m_toldNames.insert(name).second) continue;
            // A variable as the program writes it; a colour or a named value
            // as a student types it ("rosa vivo", "x del mouse").
            if (const std::string nearest = NearestName(name, m_knownList); !nearest.empty())
                hint += (hint.empty() ? "Forse volevi scrivere: " : ", ") +
                        (m_written.count(nearest) ? nearest : Spoken(nearest));
            names.push_back(std::move(name));
        }
        if (names.empty()) return;
        m_findings.push_back({Finding::Kind::Names, 0, m_findings.size(), Written(code, s.at, s.end), hint,
                              "", "", std::move(names)});
    }

    // The names a value's token reads that nothing gives a value, each once.
    void Names(std::string_view token, std::vector<std::string>& unknown) const {
        if (Stmt_IsText(token)) return;
        for (size_t k = 0; k < token.size();) {
            const unsigned char c = (unsigned char)token[k];
            if (c == '"') {
                const size_t close = token.find('"', k + 1);
                k = close == std::string_view::npos ? token.size() : close + 1;
                continue;
            }
            const bool nameByte = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_' || c == '|' || c >= 0x80;
            if (!nameByte) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end < token.size()) {
                const unsigned char d = (unsigned char)token[end];
                if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || (d >= '0' && d <= '9') ||
                      d == '_' || d == '|' || d == '.' || d >= 0x80))
                    break;
                ++end;
            }
            const std::string_view name = token.substr(k, end - k);
            k = end;
            if (Known(name)) continue;
            if (std::find(unknown.begin(), unknown.end(), name) == unknown.end()) unknown.emplace_back(name);
        }
    }

    bool Known(std::string_view name) const {
        const char c = name.front();
        if ((c >= '0' && c <= '9') || c == '.' || c == '|' || name.find('|') != std::string_view::npos)
            return true;
        if (name.find("_del_") != std::string_view::npos || name.find("§") != std::string_view::npos)
            return true;
        for (std::string_view word : {"e", "o", "non", "o_esclusivamente", "se_stesso", "not_set"})
            if (name == word) return true;
        if (m_written.count(std::string(name)) || Expr_IsNamed(name) || ColourWord_Number(name)) return true;
        for (const NoteName& note : kNoteNames)
            if (note.name == name) return true;
        for (const ConstantName& constant : kConstantNames)
            if (constant.name == name) return true;
        return false;
    }

    // A text that is no program (a page of prose pasted in) would raise a
    // box a line: the first ones are told, the rest counted in one more.
    static constexpr size_t kMostTold = 10;

    void Tell() {
        const std::vector<std::string>& lines = Stmt_ProgramLines();
        if (m_findings.size() > kMostTold) {
            const size_t more = m_findings.size() - kMostTold;
            m_findings.resize(kMostTold);
            TellFindings(lines);
            Show("ATTENZIONE: il programma ha ancora " + std::to_string(more) +
                 (more == 1 ? " riga da correggere" : " righe da correggere") +
                 ", oltre a quelle già indicate. Correggi le righe indicate e avvia di nuovo il programma per "
                 "vedere le altre.\r\n\r\n\tIl programma continua.");
            return;
        }
        TellFindings(lines);
    }

    void TellFindings(const std::vector<std::string>& lines) {
        for (const Finding& finding : m_findings) {
            const bool held = finding.line > 0 && size_t(finding.line) <= lines.size();
            const int line = held ? finding.line : 0;
            const std::string shown = held ? Stmt_PlainLine(lines[size_t(line) - 1]) : finding.text;
            switch (finding.kind) {
                case Finding::Kind::Statement:
                    Stmt_TellStatement(m_controller, line, finding.text, finding.hint);
                    break;
                case Finding::Kind::Label:
                    Show(Stmt_UnreadLabelMessage(line, shown, finding.command, finding.label, finding.hint));
                    break;
                case Finding::Kind::Names:
                    Show(Stmt_UnknownNamesMessage(line, shown, finding.names, finding.hint));
                    break;
                case Finding::Kind::ExtraValue:
                    Show(Stmt_ExtraValueMessage(line, shown, finding.text));
                    break;
            }
        }
    }

    void Show(const std::string& message) {
        if (Stmt_RunEnded() || g_NewRoom != -1) return;
        Stmt_Builtin(g_fn_show_message, m_controller, {Stmt_Text(message)});
    }

    CInstance* m_controller;
    std::deque<Code> m_codes;  // a deque: a code keeps its place as others come
    std::unordered_set<std::string> m_written;
    std::vector<std::string> m_knownList;
    std::unordered_set<std::string> m_toldNames;
    std::vector<Finding> m_findings;
};

}  // namespace

void Stmt_CheckBeforeRun(CInstance* controller) {
    if (controller) Checks(controller).Run();
    Stmt_LetGoOfProgramLines();
}
