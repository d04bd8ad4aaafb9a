// User-defined functions: the definitions are collected from the word list,
// their bodies leave the program text, and every call is replaced by an
// instance of its body. The pass is purely textual, found by word positions
// relative to the word that holds "definisci_funzione": the name at d + 1,
// the opening brace among d + 2 to d + 6, the body from d + 7 to the word
// before the brace that balances it.
//
// Every read of a word is bounded by the list, and the expansion stops
// growing the text past kMaxExpandedText: a body that calls itself would
// otherwise multiply the text at each call.
#include "app/interpreter/user_functions.h"

#include <string_view>
#include <tuple>
#include <utility>

#include "app/interpreter/colour_words.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr std::string_view kDefinition = "definisci_funzione";
// The referenced names a body may have; the call's values fill the first 15.
constexpr size_t kArgumentNames = 16;
constexpr size_t kArgumentValues = 15;
// At most this many argument groups are read after a call's arrow.
constexpr int kCallGroupWords = 40;
constexpr size_t kMaxExpandedText = size_t(1) << 20;

bool StartsWithQuote(const std::string& word) { return !word.empty() && word[0] == '"'; }
bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string WithEach(std::string text, std::string_view from, std::string_view to) {
    Tok_ReplaceAll(text, from, to);
    return text;
}

const std::string& WordAt(const std::vector<std::string>& words, long index) {
    static const std::string none;
    return index >= 0 && size_t(index) < words.size() ? words[size_t(index)] : none;
}

// Cuts a default list "(BASE:1)(ALTEZZA:2)" into its pieces: each ends at
// ":", "(", ")" or "#", except that a piece opened by a single quote runs to
// its second single quote, whatever it holds.
std::vector<std::string> DefaultPieces(const std::string& list) {
    std::vector<std::string> pieces(1);
    for (char c : list) {
        std::string& piece = pieces.back();
        piece += c;
        const bool quoted = piece[0] == '\'';
        if (!quoted && (c == ':' || c == '(' || c == ')' || c == '#'))
            pieces.emplace_back();
        else if (quoted && c == '\'' && Tok_Count("'", piece) == 2)
            pieces.emplace_back();
    }
    return pieces;
}

// A default written as a text stands in the clause with its quotes sealed
// (the clause is itself quoted); as a value it is that text again.
void ReadDefaults(const std::string& word, UserFunction& function) {
    const std::vector<std::string> pieces = DefaultPieces(WithEach(word, " ", ""));
    const std::string sealedQuote = Tok_Sealed("\"");
    for (size_t p = 0; p < pieces.size(); ++p) {
        if (!Contains(pieces[p], ":")) continue;
        function.defaultLabels.push_back(WithEach(pieces[p], ":", ""));
        const std::string value = p + 1 < pieces.size() ? WithEach(pieces[p + 1], ")", "") : "";
        function.defaultValues.push_back(WithEach(value, sealedQuote, "\""));
    }
}

// One definition starting at word d; the local-variable list is the last
// definition's.
UserFunction Collect(std::vector<std::string>& words, long d, std::vector<std::string>& locals) {
    UserFunction function;
    function.name = WithEach(Tok_Unsealed(WordAt(words, d + 1)), "\"", "");
    const long ap = long(words.size()) - 1;
    long end = 0;
    int open = 0, close = 0;
    for (long j = d + 2; j < ap; ++j) {
        if (Tok_Count("{", words[size_t(j)]) == 1) ++open;
        if (Tok_Count("}", words[size_t(j)]) == 1) ++close;
        if (close == open && open != 0) {
            end = j;
            break;
        }
    }
    // An "=" three words after a condition word compares.
    for (long j = d + 7; j < end; ++j) {
        std::string& word = words[size_t(j)];
        const std::string& before = WordAt(words, j - 3);
        if (Tok_Count("=", word) == 1 && !Contains(word, "angolo e") &&
            (before == "se " || before == "e " || before == "o " || before == "o_esclusivamente "))
            word = "==";
    }
    // An assignment stands as the name, a lone space and the word with "=".
    locals.clear();
    for (long j = d + 6; j < end; ++j) {
        const std::string& target = WordAt(words, j - 2);
        const std::string& between = WordAt(words, j - 1);
        if (Tok_Count("=", words[size_t(j)]) == 1 && !target.empty() && target != " " && !Contains(between, "<") &&
            !Contains(between, ">") && !Contains(between, "!") && !Contains(target, "larghezza_finestra") &&
            !Contains(target, "altezza_finestra") && !Contains(target, "colore_sfondo") &&
            !Contains(target, "nome_finestra"))
            locals.push_back(target);
    }
    for (long j = d + 7; j < end; ++j) function.body += words[size_t(j)];
    for (long j = d + 5; j < end; ++j)
        if (Tok_Count("argomenti", words[size_t(j)]) == 1) ReadDefaults(WordAt(words, j + 1), function);
    return function;
}

// A reference typed with spaces inside its angle brackets reaches the
// text with the spacing the source tokenizer adds around "<" and ">";
// it reads as < "NAME" > all the same. Each round shortens the text.
std::string TightReferences(std::string text) {
    while (Tok_ReplaceAll(text, "<  \"", "< \"") || Tok_ReplaceAll(text, "\"  >", "\" >")) {
    }
    return text;
}

// The names a body refers to as < "NAME" >, first reference first, each as
// typed (the body holds it sealed, as every literal).
std::vector<std::string> ReferencedNames(const std::string& body) {
    std::string marked = TightReferences(body);
    Tok_ReplaceAll(marked, "< \"", "[arg]");
    Tok_ReplaceAll(marked, "\" >", "[arg]");
    for (int k = 0; k < 10; ++k) Tok_ReplaceAll(marked, " [arg]", "[arg]");
    for (int k = 0; k < 10; ++k) Tok_ReplaceAll(marked, "[arg] ", "[arg]");
    // The fields between the markers: the odd ones that a marker closes are
    // the references.
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at = marked.find("[arg]"); at != std::string::npos; at = marked.find("[arg]", from)) {
        fields.push_back(marked.substr(from, at - from));
        from = at + 5;
    }
    std::vector<std::string> names;
    for (size_t m = 1; m < fields.size() && names.size() < kArgumentNames; m += 2) {
        const std::string candidate = Tok_Unsealed(fields[m]);
        if (candidate.empty() || candidate.find_first_of("/*+-:()") != std::string::npos) continue;
        bool known = false;
        for (const std::string& name : names) known = known || name == candidate;
        if (!known) names.push_back(candidate);
    }
    return names;
}

// A call's value as it stands in the body: an expression of several terms
// in brackets, so that it is one value wherever the body puts it (2+3 given
// for N makes <"N">*2 read [2+3]*2, not 2+3*2). A single term, a leading
// sign, a point between digits and a text stay as they are: a name may be
// the target of an assignment or of a command in the body.
std::string OneValue(const std::string& value) {
    if (Contains(value, "\"") || Tok_HasSealed(value)) return value;
    const std::string terms = WithEach(value, "/dot_safe/", ".");
    if (terms.find_first_of("+-*/^", 1) == std::string::npos) return value;
    return "[" + value + "]";
}

// The instance text's spacing, in the order the rules run.
constexpr TokRule kInstanceSpacing[] = {
    {"[ ", "["},     {" + ", "+"},   {"+ ", "+"},   {" +", "+"},   {" - ", "-"},   {"- ", "-"},
    {" -", "-"},     {" * ", "*"},   {"* ", "*"},   {" *", "*"},   {" / ", "/"},   {"/ ", "/"},
    {" /", "/"},     {" ^ ", "^"},   {"^ ", "^"},   {" ^", "^"},   {"   ", " "},   {")}", ") }"},
    {"definisci costante", "definisci_costante"},
    {"a(", "a --> ("}, {"e(", "e --> ("}, {"i(", "i --> ("}, {"o(", "o --> ("}, {"u(", "u --> ("},
    {"b(", "b --> ("}, {"v(", "v --> ("},
    {"/carriage_return/", " /carriage_return/ "}, {") /carriage_return/ (", ") ("},
    {"a-->", "a -->"}, {"e-->", "e -->"}, {"i-->", "i -->"}, {"o-->", "o -->"}, {"u-->", "u -->"},
    {"b-->", "b -->"}, {"v-->", "v -->"},
};

// The call's text with the spacing the program text gives it.
constexpr TokRule kCallSpacing[] = {
    {":", ":  "}, {")", " )"}, {")(", ") ("}, {"-->", " -->  "},
};

// Each local variable of the instance takes the call's word position as a
// suffix where it stands between an operator or space and a closing
// character.
void SuffixLocals(std::string& instance, const std::vector<std::string>& locals, long position) {
    constexpr std::string_view kBefore = " #*/+-^)(:";
    constexpr std::string_view kAfter = " #*/+-^)";
    const std::string suffix = std::to_string(position);
    for (const std::string& local : locals) {
        const std::string name = WithEach(local, " ", "");
        for (int sweeps = Tok_Count(name, instance); sweeps > 0; --sweeps) {
            bool changed = false;
            for (char c : kBefore)
                for (char e : kAfter)
                    changed |= Tok_ReplaceFirst(instance, c + name + e, c + name + suffix + e);
            if (!changed) break;  // a further sweep finds nothing either
        }
    }
}

// A byte of a name: a letter, a digit, "_" or a byte of a letter beyond ASCII.
bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Whether the call's text found from start to end is a call without
// arguments: its name a whole word (no longer name holds it) with no arrow
// or argument group after it, which would make it a call of its own.
bool IsBareCall(const std::string& message, size_t start, size_t end) {
    if (start > 0 && IsNameByte(message[start - 1])) return false;
    if (end < message.size() && IsNameByte(message[end])) return false;
    size_t after = end;
    while (after < message.size() && message[after] == ' ') ++after;
    return message.compare(after, 3, "-->") != 0 && (after >= message.size() || message[after] != '(');
}

// The first occurrence of the call's text from `from` on, wherever the
// program spaces its pieces differently from the rebuilt text: the source
// tokenizer writes the arrow it supplies for a call typed without one, and
// an "=" typed without spaces, with spacings of its own. A bare call is
// found only where it stands as one (IsBareCall). Answers the occurrence's
// start and length, or npos.
std::pair<size_t, size_t> FindCall(const std::string& message, const std::vector<std::string>& pieces, size_t from,
                                   bool bare) {
    if (pieces.empty()) return {std::string::npos, 0};
    for (size_t start = message.find(pieces[0], from); start != std::string::npos;
         start = message.find(pieces[0], start + 1)) {
        size_t at = start + pieces[0].size();
        bool whole = true;
        for (size_t p = 1; p < pieces.size() && whole; ++p) {
            while (at < message.size() && message[at] == ' ') ++at;
            whole = message.compare(at, pieces[p].size(), pieces[p]) == 0;
            at += pieces[p].size();
        }
        if (whole && (!bare || IsBareCall(message, start, at))) return {start, at - start};
    }
    return {std::string::npos, 0};
}

// Replaces the first occurrence of the call's text, or, for a call without
// arguments, every one that stands as such a call; true when one was found.
bool ReplaceCall(std::string& message, const std::string& line, const std::string& instance, bool all) {
    std::vector<std::string> pieces;
    for (size_t at = 0; at < line.size();) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        if (end > at) pieces.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    bool found = false;
    std::string out;
    size_t from = 0;
    for (auto [start, length] = FindCall(message, pieces, 0, all); start != std::string::npos;
         std::tie(start, length) = FindCall(message, pieces, from, all)) {
        out.append(message, from, start - from);
        out += instance;
        from = start + length;
        found = true;
        if (!all) break;
    }
    if (!found) return false;
    out.append(message, from, std::string::npos);
    message.swap(out);
    return true;
}

// Words without spaces (outside literals), line ends or empty ones, in
// order from index 1; index 0 holds no word.
void Compact(std::vector<std::string>& words) {
    std::vector<std::string> kept(1);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        std::string word = std::move(words[i]);
        if (!StartsWithQuote(word)) Tok_ReplaceAll(word, " ", "");
        Tok_ReplaceAll(word, "#", "");
        Tok_ReplaceAll(word, "\n", " ");
        Tok_ReplaceAll(word, "\r", " ");
        if (!word.empty()) kept.push_back(std::move(word));
    }
    words = std::move(kept);
}

}  // namespace

UserFunctionPass UserFunctions_Expand(std::string& message, std::vector<std::string>& words) {
    UserFunctionPass pass;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string& word = words[i];
        if (Contains(word, "x_del_vettore_dato_angolo")) word = "ottieni_cxv";
        if (Contains(word, "y_del_vettore_dato_angolo")) word = "ottieni_cyv";
        if (Tok_Count(kDefinition, word) == 1) pass.functions.push_back(Collect(words, long(i), pass.localVariables));
    }
    for (std::string& word : words)
        if (const char* number = ColourWord_Number(word)) word = number;

    // The records end at the first empty body; the definitions after it
    // are neither removed nor expanded.
    for (size_t n = 0; n < pass.functions.size(); ++n)
        if (pass.functions[n].body.empty()) {
            pass.functions.resize(n);
            break;
        }
    for (UserFunction& function : pass.functions) function.arguments = ReferencedNames(function.body);
    for (UserFunction& function : pass.functions) {
        Tok_ReplaceAll(message, WithEach(function.body, "==", "= "), " ");
        const std::string joined = WithEach(function.name, " ", "_");
        Tok_ReplaceAll(message, function.name, joined);
        function.name = joined;
    }

    Compact(words);
    const long ap = long(words.size()) - 1;
    for (long i = 1; i <= ap; ++i) {
        for (const UserFunction& function : pass.functions) {
            if (words[size_t(i)] != function.name) continue;
            int groups = 0;
            for (long j = i + 2; j < i + kCallGroupWords && WordAt(words, j).starts_with('('); j += 3) ++groups;

            // Defaults first, then the call's labelled values; a name with
            // neither reads 0.
            std::vector<std::string> values(kArgumentValues, "0");
            for (size_t k = 0; k < function.defaultLabels.size(); ++k)
                for (size_t s = 0; s < kArgumentValues && s < function.arguments.size(); ++s)
                    if (function.arguments[s] == function.defaultLabels[k])
                        values[s] = OneValue(function.defaultValues[k]);
            for (long q = 2; q <= 3 * groups + 1; q += 3)
                for (size_t s = 0; s < kArgumentValues && s < function.arguments.size(); ++s)
                    if (WordAt(words, i + q) == "(" + function.arguments[s] + ":")
                        values[s] = OneValue(WordAt(words, i + q + 1));

            std::string instance = TightReferences(function.body);
            for (size_t s = 0; s < kArgumentValues && s < function.arguments.size(); ++s)
                Tok_ReplaceAll(instance, "< \"" + Tok_Sealed(function.arguments[s]) + "\" >", values[s]);
            SuffixLocals(instance, pass.localVariables, i);

            std::string line = words[size_t(i)];
            if (groups >= 1)
                for (long k = i + 1; k <= i + 3 * groups + 1; ++k) line += WordAt(words, k);
            Tok_ApplyRules(line, kCallSpacing);
            Tok_ApplyRules(instance, kInstanceSpacing);

            // A value function gives its value to the assignment it stands in.
            if (Contains(function.name, "ottieni")) {
                const std::string target = WordAt(words, i - 2) + "  " + WordAt(words, i - 1) + "  ";
                line = target + line;
                Tok_ReplaceFirst(instance, "con_questa_funzione_ottieni", target);
            }

            // A call without arguments is every call of the name that gives
            // none: a call with arguments and a longer name holding it are
            // not it. The definition's quoted name is sealed, and stays.
            std::string expanded = message;
            ReplaceCall(expanded, line, instance, groups == 0);
            if (expanded.size() > kMaxExpandedText) return pass;
            if (expanded != message) ++pass.expansions;
            message = std::move(expanded);
        }
    }
    return pass;
}
