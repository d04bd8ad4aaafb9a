// The block tables and the object code front end. The front end runs the
// same kind of ordered rule lists as the source tokenizer, on one block's
// text: keyword joins and label spacing, the split into raw tokens, the
// squeeze and fold, a re-join with its own rule table, and the final split
// and token pass. Every scan is bounded by its text or token list.
#include "app/interpreter/object_code.h"

#include <string_view>

#include "app/interpreter/tokenizer.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr std::string_view kBlockPhrase = "esegue_al_suo_interno_questo_codice";
// Name slots below this always exist, whether or not a block fills them.
constexpr int kPreparedBlockSlots = 100;

bool StartsWithQuote(const std::string& token) { return !token.empty() && token[0] == '"'; }

size_t CharSize(const std::string& text, size_t at) {
    unsigned char lead = (unsigned char)text[at];
    size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return at + size <= text.size() ? size : text.size() - at;
}

// The front ends' split: a token takes every character up to and including
// the separator that ends it; a token that opens with a double quote ends at
// its second double quote instead; every cut opens a new empty token, so the
// last token is the one still open when the text ended.
std::vector<std::string> Split(const std::string& text, std::string_view separators) {
    std::vector<std::string> tokens(1);
    for (size_t at = 0; at < text.size();) {
        size_t size = CharSize(text, at);
        char c = text[at];
        tokens.back().append(text, at, size);
        at += size;
        if (separators.find(c) != std::string_view::npos && !StartsWithQuote(tokens.back())) tokens.emplace_back();
        if (StartsWithQuote(tokens.back()) && c == '"' && Tok_Count("\"", tokens.back()) == 2) tokens.emplace_back();
    }
    return tokens;
}

std::string WithEach(std::string text, std::string_view from, std::string_view to) {
    Tok_ReplaceAll(text, from, to);
    return text;
}

constexpr TokRule kFixedRewrites[] = {
    {"/dot_safe/", "."},
    {":   )", ":  )"},
    {":  )", ":  0 )"},
    {"]o", "] o"},
};

constexpr TokRule kSeparatorCleanUp[] = {{",", ""}, {";", ""}, {" ", ""}, {"#", ""}};

// Entry, keyword joins, label spacing, names and the main split into raw
// tokens. keywords comes back with each entry's first space joined.
std::vector<std::string> RawTokens(std::string& message, std::vector<std::string>& keywords,
                                   std::span<const std::string> externalNames) {
    // A literal that spells an entry is sealed, and keeps its spelling.
    for (std::string& entry : keywords) {
        Tok_ReplaceAll(message, entry, WithEach(entry, " ", "_"));
        Tok_ReplaceFirst(entry, " ", "_");
    }
    for (const std::string& entry : keywords) {
        Tok_ReplaceAll(message, "( " + entry + ": ", "(" + entry + ": ");
        Tok_ReplaceAll(message, "( " + entry + " :", "(" + entry + ": ");
        Tok_ReplaceAll(message, "(" + entry + " :", "(" + entry + ": ");
    }

    // A function defined with a quoted name of several words: every later
    // mention of the words in the code reads as the joined name.
    const std::vector<std::string> words = Split(message, ",; {}#");
    for (size_t ab = 0; ab + 1 < words.size(); ++ab) {
        if (Tok_Count("definisci_funzione", words[ab]) != 1) continue;
        std::string name = WithEach(WithEach(Tok_Unsealed(words[ab + 1]), " ", "_"), "\"", "");
        Tok_ReplaceAll(message, WithEach(name, "_", " "), name);
    }
    for (const std::string& name : externalNames) Tok_ReplaceAll(message, WithEach(name, "_", " "), name);
    Tok_ApplyRules(message, kFixedRewrites);
    return Split(message, "; {}#");
}

// Clean-up and squeeze: separators and line-break placeholders leave the
// code tokens, empty ones go. The kept tokens but the first stand at 1 to
// n - 1 and the first at n: the block's text opens with the separator after
// its brace, a token that the re-join leaves out. Index 0 holds no token.
std::vector<std::string> Squeeze(std::vector<std::string> raw) {
    const size_t open = raw.size() - 1;  // the token still open at the end is dropped
    for (size_t i = 0; i < open; ++i) {
        if (StartsWithQuote(raw[i])) continue;
        if (i > 0) Tok_ApplyRules(raw[i], kSeparatorCleanUp);
        Tok_ReplaceAll(raw[i], "/carriage_return/", "");
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < open; ++i)
        if (!raw[i].empty()) kept.push_back(std::move(raw[i]));
    std::vector<std::string> tok(kept.size() + 1);
    for (size_t k = 1; k < kept.size(); ++k) tok[k] = std::move(kept[k]);
    if (!kept.empty()) tok[kept.size()] = std::move(kept[0]);
    return tok;
}

// The re-join's rules, expanded once from their member lists, in the order
// they run.
struct RejoinTable {
    std::vector<std::string> texts;
    std::vector<TokRule> rules;
    void Add(std::string find, std::string replace) {
        texts.push_back(std::move(find));
        texts.push_back(std::move(replace));
    }
    RejoinTable() {
        const std::string digits = "0123456789";
        const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
        Add("\n", "\r\n\t");
        Add("-->", "-->#");
        for (char c = 'A'; c <= 'Z'; ++c) Add(std::string("( ") + c, std::string("(") + c);
        firstOnly = texts.size() / 2;
        Add(" [", "[");
        Add("[ ", "[");
        Add("=[", "= [");
        rest = texts.size() / 2;
        const char* fixed[][2] = {
            {"> ==", ">="}, {"< ==", "<="}, {">=", " >= "}, {"<=", " <= "},
            {"! ==", "!="}, {"! =", "!="},  {"!=", " != "},
        };
        for (auto& rule : fixed) Add(rule[0], rule[1]);
        for (char d : digits) Add(std::string(1, d) + " ]", std::string(1, d) + "]");
        for (char d : digits) Add(std::string("[ ") + d, std::string("[") + d);
        for (char c : letters) Add(std::string(1, c) + " ]", std::string(1, c) + "]");
        for (char c : letters) Add(std::string("[ ") + c, std::string("[") + c);
        for (char c : letters) Add(std::string(")") + c, std::string(") ") + c);
        const char* operators[][2] = {
            {"+ [", "+["}, {"- [", "-["}, {"* [", "*["}, {"/ [", "/["},
            {"] +", "]+"}, {"] -", "]-"}, {"] *", "]*"}, {"] /", "]/"},
            {" + ", "+"},  {" - ", "-"},  {" * ", "*"},  {" / ", "/"},
            {"se[", "se ["}, {"]e ", "] e "}, {"]o ", "] o "}, {"]o_", "] o_"},
            {" e[", " e ["}, {" o[", " o ["}, {"!", " !"},
        };
        for (auto& rule : operators) Add(rule[0], rule[1]);
        for (char d : digits) {
            Add(std::string(1, d) + "o ", std::string(1, d) + " o ");
            Add(std::string(1, d) + "o_", std::string(1, d) + " o_");
        }
        const char* last[][2] = {{"per[", "per ["}, {"%", "/100"}, {":[", ": ["}, {"non[", "non ["}};
        for (auto& rule : last) Add(rule[0], rule[1]);
        for (size_t k = 0; k < texts.size(); k += 2) rules.push_back({texts[k], texts[k + 1]});
    }
    size_t firstOnly = 0, rest = 0;  // rule indices where the first-only rules begin and end
};

const RejoinTable& Rejoin() {
    static const RejoinTable table;
    return table;
}

// The folded tokens 1 to n - 1 joined, each followed by one space, then
// re-normalised and the table's labels pulled against their bracket.
std::string Rejoined(const std::vector<std::string>& tok, const std::vector<std::string>& keywords) {
    std::string message;
    for (size_t i = 1; i + 1 < tok.size(); ++i) {
        message += tok[i];
        message += ' ';
    }
    const RejoinTable& table = Rejoin();
    std::span<const TokRule> rules = table.rules;
    Tok_ApplyRules(message, rules.subspan(0, table.firstOnly));
    Tok_ApplyRulesFirst(message, rules.subspan(table.firstOnly, table.rest - table.firstOnly));
    Tok_ApplyRules(message, rules.subspan(table.rest));
    for (const std::string& entry : keywords) {
        const std::string tight = "(" + entry + ": ";
        Tok_ReplaceAll(message, "( " + entry + ": ", tight);
        Tok_ReplaceAll(message, "(  " + entry + ": ", tight);
    }
    return message;
}

// The final split, cleaned and compacted: the block's tokens from index 0.
std::vector<std::string> FinalTokens(const std::string& message) {
    std::vector<std::string> pieces = Split(message, "; {}#");
    pieces.pop_back();  // what followed the last cut
    std::vector<std::string> tokens;
    for (std::string& piece : pieces) {
        if (!StartsWithQuote(piece)) Tok_ApplyRules(piece, kSeparatorCleanUp);
        if (piece == ":") piece.clear();
        if (piece == "allora") piece = "{";
        if (!piece.empty()) tokens.push_back(std::move(piece));
    }
    return tokens;
}

}  // namespace

ObjectBlocks ObjectBlocks_Extract(std::string& message, const std::vector<std::string>& words) {
    ObjectBlocks blocks;
    blocks.ogg.assign(kPreparedBlockSlots, "not_set");
    blocks.contenutoOgg.assign(kPreparedBlockSlots, "");
    blocks.ogg[0].clear();
    const size_t last = words.empty() ? 0 : words.size() - 1;
    for (size_t ab = 2; ab <= last && !words.empty(); ++ab) {
        if (words[ab].find(kBlockPhrase) == std::string::npos) continue;
        const size_t f = size_t(blocks.totOgg);
        if (f >= blocks.ogg.size()) {
            blocks.ogg.resize(f + 1, "not_set");
            blocks.contenutoOgg.resize(f + 1);
        }
        blocks.ogg[f] = words[ab - 1];
        // The text starts behind the brace: the phrase's word, a one-space
        // word, the brace's word. Only the brace that balances the block's
        // opening one ends it; nested blocks stay in the text.
        int opening = 1, closing = 0;
        for (size_t at = ab + 3; at <= last; ++at) {
            const std::string& word = words[at];
            if (word.find('{') != std::string::npos) ++opening;
            if (word.find('}') != std::string::npos) ++closing;
            if (opening == closing) break;
            blocks.contenutoOgg[f] += word;
        }
        ++blocks.totOgg;
    }
    for (int f = 1; f < blocks.totOgg; ++f)
        if (blocks.ogg[size_t(f)] != "not_set") Tok_ReplaceFirst(message, blocks.contenutoOgg[size_t(f)], "");
    // Each conditional statement of the block found last starts a line.
    Tok_ReplaceAll(blocks.contenutoOgg[size_t(blocks.totOgg - 1)], " se ", "#se ");
    return blocks;
}

ObjectCodeTokens ObjectCode_Tokenize(std::string message, std::span<const std::string> keywords,
                                     std::span<const std::string> externalNames,
                                     const std::function<void()>& onDivisionByZero) {
    ObjectCodeTokens result;
    result.particles = Tok_Count("ottieni_particella", message) > 0 ||
                       Tok_Count("ottieni_generatore_di_particelle", message) > 0;
    std::vector<std::string> table(keywords.begin(), keywords.end());
    std::vector<std::string> tok = Squeeze(RawTokens(message, table, externalNames));
    Tokenizer_FoldTokens(tok);
    result.tokens = FinalTokens(Rejoined(tok, table));
    TokenSections sections = Tokenizer_PassTokens(result.tokens, int(result.tokens.size()), onDivisionByZero);
    result.inizia = sections.inizia;
    result.disegna = sections.disegna;
    return result;
}
