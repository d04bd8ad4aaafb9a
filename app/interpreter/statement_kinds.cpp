// What each statement of a code is (see statement_records.h), decided from
// its tokens and statement starts alone, once, as the code is compiled.
//
// The rule: a statement the marking starts is read by the form its first
// tokens name, and takes the tokens that form reads (an assignment its name,
// "=" and its value, a command its word, arrow and label triples, a block
// statement its condition up to its brace). What no statement takes is a
// brace, a piece of a definition or a declaration the front end leaves, or
// words of no statement at all: a run of such words, read as a command would
// be (its words, an arrow, its triples), is one statement of kind Unknown.
// A started statement whose command word no command has is Unknown too. So
// every line the student wrote is one of the language's statements or is
// told, and the telling needs no run to meet the line.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/element_properties.h"
#include "app/interpreter/prerun_statements.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/tokenizer.h"
#include "runtime/core/array.h"

namespace {

// Words that are statements of their own without a row (the walk and the
// block statements take them), beside the rows and the keyword table.
constexpr std::string_view kOwnWords[] = {
    "debug", "aumenta", "diminuisci", "finche", "ripeti", "se", "ottieni_il_quadrato_di"};

const std::unordered_map<std::string, const CommandRow*>& KnownCommands() {
    static const auto* known = [] {
        auto* table = new std::unordered_map<std::string, const CommandRow*>;
        for (const CommandRow* row : Command_Rows()) table->emplace(Command_Token(*row), row);
        const std::span<const char* const> keywords = Tokenizer_Keywords();
        for (size_t k = kTokFirstPhrase; k < keywords.size(); ++k) {
            std::string token = keywords[k];
            std::replace(token.begin(), token.end(), ' ', '_');
            table->emplace(token, nullptr);
        }
        for (std::string_view word : kOwnWords) table->emplace(std::string(word), nullptr);
        return table;
    }();
    return *known;
}

bool IsLabel(std::string_view token) {
    return token.size() > 2 && token.front() == '(' && token.back() == ':';
}

bool IsBrace(std::string_view token) {
    return token == "{" || token == "}";
}

bool StartsWithOperator(std::string_view token) {
    return !token.empty() && std::string_view("+-*/^").find(token.front()) != std::string_view::npos &&
           !token.starts_with("-->");
}

bool EndsWithOperator(std::string_view token) {
    return !token.empty() && std::string_view("+-*/^").find(token.back()) != std::string_view::npos &&
           !token.ends_with("-->") && !Stmt_IsText(token);
}

// A token that can only be a value: a number, a text, a group, an operation.
bool IsValueOnly(std::string_view token) {
    if (token.empty()) return false;
    const char c = token.front();
    return (c >= '0' && c <= '9') || c == '"' || c == '[' || c == '.' || StartsWithOperator(token);
}

class Classifier {
public:
    explicit Classifier(const StmtCodeTokens& code) : m_code(code), m_n(int(code.tok.size())) {}

    StmtShape Run() {
        for (int i = 0; i < m_n;) {
            const std::string_view t = Tok(i);
            if (t.empty() || t == "FINE" || t == "filler_string") {
                ++i;
                continue;
            }
            const int end = Starts(i) ? Started(i) : Unstarted(i);
            i = std::max(end, i + 1);
        }
        return std::move(m_shape);
    }

private:
    std::string_view Tok(int i) const {
        return i >= 0 && i < m_n ? m_code.tok[size_t(i)] : std::string_view();
    }
    bool Starts(int i) const { return i >= 0 && i < m_n && m_code.starts[size_t(i)]; }

    int Add(int at, int end, StmtKind kind, StmtFault fault = StmtFault::None,
            const CommandRow* row = nullptr) {
        end = std::min(std::max(end, at + 1), m_n);
        m_shape.statements.push_back({at + m_code.offset, end + m_code.offset, kind, fault, row, 0});
        return end;
    }

    // A label, its value's tokens and its closing bracket.
    int TripleEnd(int k) const {
        int m = k + 1;
        while (m < m_n && m - k < 64 && Tok(m) != ")" && !IsLabel(Tok(m)) && !IsBrace(Tok(m))) ++m;
        return Tok(m) == ")" ? m + 1 : m;
    }
    int Triples(int k) const {
        while (k < m_n && IsLabel(Tok(k))) k = TripleEnd(k);
        return k;
    }
    // A value and what continues it: a text the tokens cut from the
    // operation that joins it ("\"ciao \"" "+nome").
    int ValueEnd(int k) const {
        if (k >= m_n) return k;
        int m = k + 1;
        while (m < m_n && !Starts(m) && !IsLabel(Tok(m)) && !IsBrace(Tok(m)) &&
               (StartsWithOperator(Tok(m)) || EndsWithOperator(Tok(m - 1))))
            ++m;
        return m;
    }
    // A block statement's condition, up to and with its brace; a statement
    // met first (the brace left out) ends it.
    int ConditionEnd(int k) const {
        for (int m = k; m < m_n && m - k < 256; ++m) {
            const std::string_view t = Tok(m), next = Tok(m + 1);
            if (t == "{") return m + 1;
            if (t == "}") return m;
            if (Starts(m) && (next == "-->" || next == "=" || next == "f=" || Stmt_KnownCommand(t))) return m;
        }
        return k + 1;
    }
    bool External(std::string_view t) const {
        return std::find(m_code.externals.begin(), m_code.externals.end(), t) != m_code.externals.end();
    }

    // The command word at k (a value form's phrase or a command's), read
    // with what follows it.
    int Commanded(int at, int k, bool valueForm) {
        std::string_view word = Tok(k);
        // A label written against the words: "disegna_pixel_art(X:".
        if (const size_t open = word.find('(');
            open != std::string_view::npos && open > 0 && word.back() == ':') {
            const CommandRow* row = nullptr;
            const bool known = Stmt_KnownCommand(word.substr(0, open), &row);
            return Add(at, Triples(TripleEnd(k)),
                       known ? (valueForm ? StmtKind::ValueCommand : StmtKind::Command) : StmtKind::Unknown,
                       known ? StmtFault::MissingArrow : StmtFault::UnknownWords, row);
        }
        const CommandRow* row = nullptr;
        const bool known = Stmt_KnownCommand(word, &row);
        const StmtKind kind = valueForm ? StmtKind::ValueCommand : StmtKind::Command;
        if (Tok(k + 1) == "-->")
            return known ? Add(at, Triples(k + 2), kind, StmtFault::None, row)
                         : Add(at, Triples(k + 2), StmtKind::Unknown, StmtFault::UnknownWords);
        if (IsLabel(Tok(k + 1)))
            return known ? Add(at, Triples(k + 1), kind, StmtFault::MissingArrow, row)
                         : Add(at, Triples(k + 1), StmtKind::Unknown, StmtFault::UnknownWords);
        if (known) return Add(at, k + 1, kind, StmtFault::None, row);
        // Words the tokenizer left apart ("ottieni il nulla di"): they run to
        // an arrow, a label or the next statement.
        int m = k + 1;
        while (m < m_n && m - k < 16 && !Starts(m) && !IsBrace(Tok(m)) && !IsLabel(Tok(m)) &&
               Tok(m) != "-->" && !IsValueOnly(Tok(m)))
            ++m;
        if (Tok(m) == "-->") ++m;
        return Add(at, Triples(m), StmtKind::Unknown, StmtFault::UnknownWords);
    }

    // A statement the marking starts at i.
    int Started(int i) {
        const std::string_view t = Tok(i), next = Tok(i + 1);
        if (Stmt_IsSectionWord(t, next)) return Add(i, i + 1, StmtKind::Section);
        if (next == "=" || next == "<--d-->=") {
            const int value = Tok(i + 2) == "non" ? i + 3 : i + 2;
            return Add(i, ValueEnd(value), StmtKind::Assignment);
        }
        if (next == "f=") {
            if (External(Tok(i + 2)))
                return Add(i, Tok(i + 3) == "-->" ? Triples(i + 4) : i + 3, StmtKind::ExternalCall);
            return Commanded(i, i + 2, true);
        }
        if (t == "aumenta" || t == "diminuisci") return Add(i, ValueEnd(i + 3), StmtKind::Step);
        if (t == "debug") return Add(i, ValueEnd(i + 1), StmtKind::Debug);
        if (t == "se") return Add(i, ConditionEnd(i + 1), StmtKind::If);
        if (t == "finche") return Add(i, ConditionEnd(i + 1), StmtKind::While);
        if (t == "ripeti") {
            if (next == "finche") return Add(i, i + 1, StmtKind::While);
            // "ripeti per n volte", its block opened by a brace or closed by
            // a full stop alone.
            int m = i + 1;
            while (m < m_n && m - i < 64 && Tok(m) != "volte" && Tok(m) != "{" && !IsBrace(Tok(m))) ++m;
            if (Tok(m) == "volte") ++m;
            return Add(i, Tok(m) == "{" ? m + 1 : m, StmtKind::Repeat);
        }
        if (External(t)) return Add(i, next == "-->" ? Triples(i + 2) : i + 1, StmtKind::ExternalCall);
        return Commanded(i, i, false);
    }

    // Tokens the marking starts no statement at.
    int Unstarted(int i) {
        const std::string_view t = Tok(i), next = Tok(i + 1);
        if (t == "INIZIA" || t == "CICLO_CONTINUO") return Add(i, i + 1, StmtKind::Section);
        if (t == "{") return Add(i, i + 1, StmtKind::BlockOpen);
        if (t == "}") return Add(i, i + 1, StmtKind::BlockClose);
        if (next == "esegue_al_suo_interno_questo_codice") return Add(i, i + 2, StmtKind::ElementBlock);
        if (t == "definisci_funzione" || t == "argomenti")
            return Add(i, Stmt_IsText(next) ? i + 2 : i + 1, StmtKind::FunctionDefinition);
        if (t == "con_questa_funzione_ottieni") return Add(i, ValueEnd(i + 1), StmtKind::FunctionDefinition);
        if (t == "importa_funzione_esterna")
            return Add(i, next == "-->" ? Triples(i + 2) : Triples(i + 1), StmtKind::Declaration);
        if (t == "includi" || t == "includi_libreria")
            return Add(i, Stmt_IsText(next) ? i + 2 : i + 1, StmtKind::Declaration);
        if (t == "definisci_costante") return Add(i, i + 1, StmtKind::Declaration);
        if (t == "definisci" && next == "costante") return Add(i, i + 2, StmtKind::Declaration);
        if (std::find(m_code.userFunctions.begin(), m_code.userFunctions.end(), t) !=
            m_code.userFunctions.end())
            return Add(i, next == "-->" ? Triples(i + 2) : Triples(i + 1), StmtKind::FunctionCall);
        // A value command no name before it takes the value of: the marking
        // starts it at its target alone.
        if (const CommandRow* row = nullptr; t.starts_with("ottieni") && Stmt_KnownCommand(t, &row))
            return Add(i, next == "-->" ? Triples(i + 2) : Triples(i + 1), StmtKind::Unknown,
                       StmtFault::MissingTarget, row);
        if (IsValueOnly(t)) {
            int m = i + 1;
            while (m < m_n && !Starts(m) && !IsBrace(Tok(m)) && IsValueOnly(Tok(m))) ++m;
            return Add(i, m, StmtKind::ExtraValue);
        }
        // Words of no statement, read as a command would be read.
        int m = i + 1;
        while (m < m_n && m - i < 16 && !Starts(m) && !IsBrace(Tok(m)) && !IsLabel(Tok(m)) &&
               Tok(m) != "-->" && !IsValueOnly(Tok(m)) && Tok(m + 1) != "esegue_al_suo_interno_questo_codice")
            ++m;
        if (Tok(m) == "-->") ++m;
        const CommandRow* row = nullptr;
        const bool arrowLeftOut = m == i + 1 && IsLabel(Tok(m)) && Stmt_KnownCommand(t, &row);
        return Add(i, Triples(m), StmtKind::Unknown,
                   arrowLeftOut ? StmtFault::MissingArrow : StmtFault::UnknownWords, row);
    }

    const StmtCodeTokens& m_code;
    const int m_n;
    StmtShape m_shape;
};

// ---------------------------------------------------------------------------
// The shapes of the run's codes.

// By instance; an element's is its code's, made before the run.
auto& g_shapes = *new std::unordered_map<CInstance*, std::shared_ptr<const StmtShape>>;
// By the code's row of the run controller's block tables.
auto& g_codeShapes = *new std::unordered_map<int, std::shared_ptr<const StmtShape>>;

// The user functions the program defines, as its calls name them.
std::vector<std::string> UserFunctionNames(CInstance* self) {
    std::vector<std::string> names;
    CInstance* controller = Stmt_Controller();
    if (!controller) controller = self;
    const int count = int(Stmt_Number(controller, g_var_tot_funzioni_pers));
    for (int n = 1; n < count; ++n) {
        const std::string_view name = Stmt_TextAt(controller, g_var_funzione, n);
        if (!name.empty() && name != "not_set") names.emplace_back(name);
    }
    return names;
}

}  // namespace

bool Stmt_KnownCommand(std::string_view token, const CommandRow** row) {
    const auto& known = KnownCommands();
    const auto found = known.find(std::string(token));
    if (found == known.end()) return false;
    if (row) *row = found->second;
    return true;
}

const StmtStatement* StmtShape::Holding(int i) const {
    const auto it = std::upper_bound(statements.begin(), statements.end(), i,
                                     [](int index, const StmtStatement& s) { return index < s.at; });
    if (it == statements.begin()) return nullptr;
    const StmtStatement& s = *std::prev(it);
    return i < s.end ? &s : nullptr;
}

StmtShape Stmt_Classify(const StmtCodeTokens& code) {
    return Classifier(code).Run();
}

const StmtShape* Stmt_ShapeOf(CInstance* self) {
    const auto it = g_shapes.find(self);
    return it == g_shapes.end() ? nullptr : it->second.get();
}

std::shared_ptr<const StmtShape> Stmt_ShapeCode(CInstance* self) {
    std::shared_ptr<const StmtShape> shape;
    if (Stmt_IsElement(self)) {
        const RValue* row = Stmt_Member(self, g_var_code_index);
        if (row && row->Kind() == VALUE_NUMBER)
            if (const auto it = g_codeShapes.find(int(row->val)); it != g_codeShapes.end())
                shape = it->second;
    }
    if (!shape) {
        StmtCodeTokens code;
        const int total = int(Stmt_Number(self, g_var_totale_tok));
        const RValue* starts = Stmt_Member(self, g_var_tok_ok);
        code.tok.reserve(size_t(std::max(total, 0)));
        for (int i = 0; i < total; ++i) {
            code.tok.push_back(Stmt_Tok(self, i));
            const RValue* cell = starts && starts->Kind() == VALUE_ARRAY && i < Array_Length(starts->pArray)
                                     ? Array_ElementAt(starts->pArray, i)
                                     : nullptr;
            code.starts.push_back(cell && RValue_ToReal(cell) == 1);
        }
        code.userFunctions = UserFunctionNames(self);
        for (int k = 1; k < Stmt_ArrayLength(self, g_var_fe); ++k) {
            const std::string_view name = Stmt_TextAt(self, g_var_fe, k);
            if (!name.empty() && name != "!@ERROR@!") code.externals.emplace_back(name);
        }
        auto made = std::make_shared<StmtShape>(Stmt_Classify(code));
        if (!Stmt_IsElement(self)) Stmt_PlaceLines(*made, code.tok, 0, 1);
        shape = std::move(made);
    }
    g_shapes[self] = shape;
    return shape;
}

void Stmt_KeepCodeShape(int row, std::shared_ptr<const StmtShape> shape) {
    g_codeShapes[row] = std::move(shape);
}

void Stmt_ForgetShape(CInstance* self) {
    g_shapes.erase(self);
}

void Stmt_ForgetShapes() {
    g_shapes.clear();
    g_codeShapes.clear();
}

int Stmt_ElementHeaderTokens() {
    return 2 + 3 * int(std::size(kElementProperties));
}
