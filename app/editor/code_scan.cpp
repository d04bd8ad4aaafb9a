// The code scan: which names the shown program defines, so the colouring can
// paint its user and external functions red and the hint bar can show each
// user function's labels. It reads the editor's copy of the program
// (`editor_ctrl.message_box`), never the box's own text, and runs only on
// frames on which the text may have changed.
//
// Two passes cut the text into tokens with one tokeniser. The include pass
// reads each file named after "includi" once and caches it by the position
// of its token (`includi`, `includi_cont`), then splices the cached content
// in place of the statement, so the definition pass finds the functions of
// included files as if they were written there. The definition pass fills
// the name lists (`funzione_ctext`, `funzione_esterna_ctext`) and the hints
// (`suggerimento`).
//
// The token list and the name lists are reused from scan to scan: each pass
// empties only an estimate of the entries it will write, and what lies
// beyond stays as an earlier scan left it (a hint whose line ends the text
// reads on into those entries).
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/compiled_code.h"
#include "app/editor/code_box_hooks.h"
#include "app/editor/editor_screen.h"
#include "app/widgets/text_box.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"

namespace {

constexpr int kIncludeCacheEntries = 100;

// Overlapping occurrences count separately, as `string_count` counts them.
size_t Count(std::u32string_view text, std::u32string_view sought) {
    if (sought.empty()) return 0;
    size_t n = 0;
    for (size_t at = text.find(sought); at != std::u32string_view::npos; at = text.find(sought, at + 1)) ++n;
    return n;
}
bool Holds(std::u32string_view text, std::u32string_view sought) { return text.find(sought) != std::u32string_view::npos; }

std::u32string ReplaceAll(std::u32string text, const std::u32string& from, const std::u32string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::u32string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
std::u32string Without(std::u32string text, char32_t c) {
    std::erase(text, c);
    return text;
}

// The keywords of two words become one token while a pass cuts the text.
std::u32string Joined(std::u32string text) {
    text = ReplaceAll(std::move(text), U"definisci funzione", U"definisci_funzione");
    return ReplaceAll(std::move(text), U"importa funzione esterna", U"importa_funzione_esterna");
}
std::u32string Parted(std::u32string text) {
    text = ReplaceAll(std::move(text), U"definisci_funzione", U"definisci funzione");
    return ReplaceAll(std::move(text), U"importa_funzione_esterna", U"importa funzione esterna");
}

struct Codes {
    char32_t quote, hash, colon, open, close;
    std::vector<char32_t> include, definition;
};

Codes ReadCodes(CInstance* w) {
    auto code = [&](const NameIdRecord& v) { return char32_t(int64_t(Rh_Real(w, v))); };
    Codes c{code(g_var_virgoletta), code(g_var_hashtag), code(g_var_due_punti), code(g_var_aperta_tonda),
            code(g_var_chiusa_tonda), {}, {}};
    c.include = {code(g_var_virgola),       code(g_var_punto_e_virgola), code(g_var_spazio),
                 code(g_var_aperta_graffa), code(g_var_chiusa_graffa),   code(g_var_hashtag)};
    c.definition = c.include;
    c.definition.push_back(U'\n');
    return c;
}

// The token list of each code box. It is the scan's own working memory,
// read by nothing else, so it is kept here rather than in an instance array:
// a pass cuts tens of thousands of tokens on a program with an included
// file, and as an instance array their writes alone took seconds a key. It
// keeps what an earlier scan left beyond the tokens a pass writes, as the
// hint of a definition on the text's last line reads on into it.
struct TokenStore {
    std::vector<std::u32string> tokens;
    std::vector<bool> text;  // false: a cell that growth added, the number 0
};
std::unordered_map<int64_t, TokenStore>& Stores() {
    static std::unordered_map<int64_t, TokenStore> stores;
    return stores;
}

class Tokens {
public:
    explicit Tokens(CInstance* w) : m(Stores()[int64_t(Rh_Number(Rh_GetBuiltin(w, g_var_id)))]) {}
    void Empty(size_t count) {
        Grow(count);
        for (size_t k = 0; k < count; ++k) m.tokens[k].clear(), m.text[k] = true;
    }
    std::u32string& At(size_t k) {
        Grow(k + 1);
        m.text[k] = true;
        return m.tokens[k];
    }
    // A read past the last token gives the empty text.
    const std::u32string& Read(size_t k, size_t last) const {
        static const std::u32string none;
        return k <= last && k < m.tokens.size() && m.text[k] ? m.tokens[k] : none;
    }
    bool IsText(size_t k) const { return k < m.tokens.size() && m.text[k]; }
    size_t Length() const { return m.tokens.size(); }

private:
    void Grow(size_t n) {
        if (n <= m.tokens.size()) return;
        m.tokens.resize(n);
        m.text.resize(n, false);
    }
    TokenStore& m;
};

// Cuts `text` into tokens; each keeps the delimiter that ended it. A token
// that opens with a double quote runs to its closing one. Returns the index
// of the last token. The include pass empties every token from index 2 on
// as soon as a later one has begun.
size_t Tokenise(Tokens& tokens, const std::u32string& text, const std::vector<char32_t>& delimiters, char32_t quote,
                bool includePass) {
    size_t ap = 0;
    tokens.At(0).clear();
    for (char32_t c : text) {
        std::u32string* token = &tokens.At(ap);
        *token += c;
        const bool quoted = (*token)[0] == quote;
        int hits = 0;
        for (char32_t d : delimiters) hits += c == d && !quoted;
        if (hits % 2 == 1) {
            ++ap;
            tokens.At(ap).clear();
            token = &tokens.At(ap);
        }
        if (includePass && ap > 2) tokens.At(ap - 1).clear();
        token = &tokens.At(ap);
        if (c == quote && !token->empty() && (*token)[0] == quote && Count(*token, std::u32string_view(&quote, 1)) == 2) {
            ++ap;
            tokens.At(ap).clear();
        }
    }
    return ap;
}

// Empties the first `count` entries of a name list, as far as it reaches:
// nothing reads past its count, so entries that do not exist need not be
// made for this.
void EmptyEntries(CInstance* w, const NameIdRecord& list, size_t count) {
    const RValue v = Rh_Get(w, list);
    if (v.Kind() != VALUE_ARRAY) return;
    const size_t length = size_t(Rh_Number(Rh_Call(w, g_fn_array_length_1d, {v})));
    const RValue empty = Rh_Text("");
    for (size_t k = 0; k < std::min(count, length); ++k) {
        const RValue entry = Rh_Get(w, list, int(k));
        if (entry.Kind() != VALUE_STRING || !Rh_String(entry).empty()) Rh_Set(w, list, empty, int(k));
    }
}

// An included file's lines, each followed by "#". A file that cannot be
// opened reads as missing.
std::u32string ReadIncluded(CInstance* w, const std::u32string& name) {
    const RValue fileName = Tb_Text(name);
    if (!Rh_True(Rh_Call(w, g_fn_file_exists, {fileName}))) return {};
    const RValue path = Rh_Text(Rh_String(Rh_GetBuiltin(w, g_var_working_directory)) + Tb_Encode(name));
    const RValue file = Rh_Call(w, g_fn_file_text_open_read, {path});
    if (Rh_Number(file) < 0) return {};
    std::string content;
    while (!Rh_True(Rh_Call(w, g_fn_file_text_eof, {file}))) {
        content += Rh_String(Rh_Call(w, g_fn_file_text_read_string, {file}));
        content += '#';
        Rh_Call(w, g_fn_file_text_readln, {file});
    }
    Rh_Call(w, g_fn_file_text_close, {file});
    return Tb_Decode(content);
}

std::u32string CachedText(CInstance* w, const NameIdRecord& list, size_t k) {
    const RValue v = Rh_Get(w, list);
    if (v.Kind() != VALUE_ARRAY || double(k) >= Rh_Number(Rh_Call(w, g_fn_array_length_1d, {v}))) return {};
    const RValue entry = Rh_Get(w, list, int(k));
    return entry.Kind() == VALUE_STRING ? Tb_Decode(Rh_String(entry)) : std::u32string();
}

void IncludePass(CInstance* w, std::u32string& program, const Codes& codes, size_t estimate) {
    Rh_Set(w, g_var_no_includi, RValue(0));
    Tokens tokens(w);
    tokens.Empty(estimate);
    EmptyEntries(w, g_var_funzione_ctext, estimate);
    EmptyEntries(w, g_var_funzione_esterna_ctext, estimate);
    const size_t ap = Tokenise(tokens, Joined(program), codes.include, codes.quote, true);
    program = Parted(Joined(program));
    for (size_t ab = 0; ab <= ap; ++ab) {
        const std::u32string& keyword = tokens.Read(ab, ap);
        if (Count(keyword, U"includi") != 1) continue;
        const std::u32string& named = tokens.Read(ab + 1, ap);
        std::u32string fileName = Without(named, codes.quote);
        if (!Holds(fileName, U".txt")) fileName += U".txt";
        if (CachedText(w, g_var_includi, ab) != fileName) {
            const std::u32string content = ReadIncluded(w, fileName);
            Rh_Set(w, g_var__new_code, RValue(1));
            Rh_Set(w, g_var_includi, Tb_Text(fileName), int(ab));
            Rh_Set(w, g_var_includi_cont, Tb_Text(content), int(ab));
        } else {
            const std::u32string statement = keyword + named;
            const size_t at = statement.empty() ? std::u32string::npos : program.find(statement);
            if (at != std::u32string::npos) program.replace(at, statement.size(), CachedText(w, g_var_includi_cont, ab));
        }
    }
    Rh_Set(w, g_var_ap, RValue(0));
}

// The labels of a definition's argument list: every piece of the rest of its
// line that holds a colon, in parentheses; a piece with "#" ends the hint.
// The argument part runs to the first token holding a line feed, which an
// included file's lines (joined by "#") never hold: the pieces are cut only
// up to the first "#", where the hint ends anyway.
std::u32string HintFromArguments(const Tokens& tokens, size_t s, const Codes& codes) {
    std::u32string base;
    for (size_t j = 0; s + j < tokens.Length(); ++j) {
        if (!tokens.IsText(s + j)) continue;
        const std::u32string& token = tokens.Read(s + j, tokens.Length());
        base += token;
        if (Holds(token, U"\n")) break;
    }
    std::vector<std::u32string> pieces(1);
    for (char32_t c : base) {
        pieces.back() += c;
        if (c == U'#') break;
        const bool quoted = pieces.back()[0] == U'\'';
        if (!quoted && (c == codes.colon || c == codes.open || c == codes.close || c == codes.hash)) pieces.emplace_back();
    }
    std::u32string hint;
    for (const std::u32string& piece : pieces) {
        if (Holds(piece, U"#")) break;
        if (Holds(piece, U":")) hint += U"(" + piece + U") ";
    }
    return hint;
}

void Hint(CInstance* w, const Tokens& tokens, size_t ab, size_t ap, size_t k, const Codes& codes) {
    for (size_t s = ab; s < ap; ++s) {
        const std::u32string& token = tokens.Read(s, ap);
        if (Count(token, U"argomenti") == 1) {
            Rh_Set(w, g_var_suggerimento, Tb_Text(HintFromArguments(tokens, s, codes)), int(k));
            return;
        }
        if (Count(token, U"suggerimento") == 1) {
            Rh_Set(w, g_var_suggerimento, Tb_Text(Without(tokens.Read(s + 1, ap), codes.quote)), int(k));
            return;
        }
    }
}

void DefinitionPass(CInstance* w, const std::u32string& program, const Codes& codes, size_t estimate) {
    Tokens tokens(w);
    tokens.Empty(estimate);
    EmptyEntries(w, g_var_funzione_ctext, estimate);
    EmptyEntries(w, g_var_suggerimento, estimate);
    const size_t ap = Tokenise(tokens, Joined(program), codes.definition, codes.quote, false);
    Rh_Set(w, g_var_ap, RValue(double(ap)));
    size_t functions = 0, externals = 0;
    const bool holdsText = Holds(program, U"TESTO");
    for (size_t ab = 0; ab <= ap; ++ab) {
        if (!tokens.IsText(ab)) continue;
        const std::u32string& token = tokens.Read(ab, ap);
        if (Count(token, U"definisci_funzione") == 1) {
            const std::u32string name = Without(ReplaceAll(tokens.Read(ab + 1, ap), U" ", U"_"), codes.quote);
            Rh_Set(w, g_var_funzione_ctext, Tb_Text(ReplaceAll(name, U"_", U" ")), int(functions));
            Hint(w, tokens, ab, ap, functions, codes);
            ++functions;
        }
        if (Count(token, U"importa_funzione_esterna") == 1 && holdsText) {
            // The search stops at the last token when no later one holds the text.
            size_t at = ab;
            while (!Holds(tokens.Read(at, ap), U"(TESTO:") && at + 1 != ap && at < ap) ++at;
            std::u32string call = Without(tokens.Read(at + 1, ap), codes.quote);
            if (const size_t arrow = call.find(U"-->"); arrow != std::u32string::npos) call.erase(arrow);
            Rh_Set(w, g_var_funzione_esterna_ctext, Tb_Text(call), int(externals));
            ++externals;
        }
    }
    Rh_Set(w, g_var_tot_funz_ctext, RValue(double(functions)));
    Rh_Set(w, g_var_tot_funz_ext_ctext, RValue(double(externals)));
}

}  // namespace

void Ed_ForgetCodeScan(CInstance* w) { Stores().erase(int64_t(Rh_Number(Rh_GetBuiltin(w, g_var_id)))); }

void Ed_CodeScan(CInstance* w, CInstance* other, CInstance* editor) {
    Rh_Set(w, g_var__new_code, RValue(0));
    const Codes codes = ReadCodes(w);
    std::u32string program = Tb_Get32(editor, g_var_message_box);
    const size_t estimate = size_t(Rh_Number(Rh_Call(w, g_fn_round, {RValue(double(program.size()) / 1.5)})));
    if (!program.empty() && !Holds(program, U"includi") && Tb_Is(Rh_Get(w, g_var_no_includi), 0)) {
        EmptyEntries(w, g_var_includi, kIncludeCacheEntries);
        EmptyEntries(w, g_var_includi_cont, kIncludeCacheEntries);
        Tokens tokens(w);
        tokens.Empty(estimate);
            EmptyEntries(w, g_var_funzione_ctext, estimate);
        EmptyEntries(w, g_var_funzione_esterna_ctext, estimate);
        RValue text;
        RValue box = Rh_Get(editor, g_var_box);
        RValue* args[1] = {&box};
        kxl_Script_input_text_get_text(w, other, text, 1, args);
        program = Tb_Decode(Rh_String(text));
        Rh_Set(w, g_var_no_includi, RValue(1));
    }
    if (!program.empty() && Holds(program, U"includi")) IncludePass(w, program, codes, estimate);
    if (!program.empty() && (Holds(program, U"definisci funzione") || Holds(program, U"importa funzione esterna")))
        DefinitionPass(w, program, codes, estimate);
}
