// The middle of the pass sequence: the pre-token scans that the user-function,
// external-function and object-block scripts read, the main split into the
// first token array, the per-token folding of condition "=", labels, truth
// words and named values, and the re-join into one text with its expression
// spacing and label tightening.
#include <string>
#include <vector>

#include "app/interpreter/colour_words.h"
#include "app/interpreter/note_and_constant_names.h"
#include "app/interpreter/tokenizer.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

bool StartsWithQuote(const std::string& piece) { return !piece.empty() && piece[0] == '"'; }

// Bytes in the character that begins at the given offset, which must lie inside the text. A stray
// continuation byte counts as 1, and a character cut short by the end of the text gives only the
// bytes left, so the walk in Tokenizer_PreTokens moves forward on any input.
size_t CharSize(const std::string& text, size_t at) {
    unsigned char lead = (unsigned char)text[at];
    size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return at + size <= text.size() ? size : text.size() - at;
}

}  // namespace

// Cuts the text behind each separator, which stays at the end of its piece, so the pieces put
// together give the message back. A piece that begins with a quote ignores separators and ends at
// its second quote. For a "b c" d the pieces are "a ", the whole literal, a lone blank and "d".
// The last piece is whatever followed the last cut and may be empty, so the result holds at least
// one piece.
std::vector<std::string> Tokenizer_PreTokens(const std::string& message, bool semicolonSeparates) {
    std::vector<std::string> pieces(1);
    for (size_t at = 0; at < message.size();) {
        size_t size = CharSize(message, at);
        char c = message[at];
        pieces.back().append(message, at, size);
        at += size;
        bool separator = c == '#' || c == '}' || c == '{' || c == ' ' || (semicolonSeparates && c == ';');
        if (separator && !StartsWithQuote(pieces.back())) pieces.emplace_back();
        if (StartsWithQuote(pieces.back()) && c == '"' && Tok_Count("\"", pieces.back()) == 2) pieces.emplace_back();
    }
    return pieces;
}

void Tokenizer_FunctionsAndObjects(std::string& message, const TokenizerHandOffs& handOffs) {
    // User-function names written with spaces become one word, as the
    // definition's name piece spells them: its quoted text, read as typed.
    // Literals are sealed, so only the code's mentions of the name join.
    const std::vector<std::string> scanA = Tokenizer_PreTokens(message, false);
    // scanA is a snapshot: the joins below change message but not the pieces being walked. The
    // bound leaves a following piece to read as the name.
    for (size_t ab = 0; ab + 1 < scanA.size(); ++ab) {
        if (Tok_Count("definisci_funzione", scanA[ab]) != 1) continue;
        std::string name = Tok_Unsealed(scanA[ab + 1]);
        Tok_ReplaceAll(name, " ", "_");
        Tok_ReplaceAll(name, "\"", "");
        // For the name piece "disegna casa", name is disegna_casa and spacedName is disegna casa,
        // so mentions with blanks take the underscore form. A one-word name is replaced by itself,
        // and an empty one matches nothing.
        std::string spacedName = name;
        Tok_ReplaceAll(spacedName, "_", " ");
        Tok_ReplaceAll(message, spacedName, name);
    }

    // Split again, now with semicolons as separators too, because the joins above may have made
    // one word of several pieces.
    std::vector<std::string> preTokens = Tokenizer_PreTokens(message, true);
    if (handOffs.userFunctions) handOffs.userFunctions(message, preTokens);
    std::vector<std::string> externalNames;
    if (handOffs.externalFunctions) externalNames = handOffs.externalFunctions(message, preTokens);
    for (const std::string& name : externalNames) {
        std::string spaced = name;
        Tok_ReplaceAll(spaced, "_", " ");
        Tok_ReplaceAll(message, spaced, name);
    }
    // The external names just joined may have changed the text, so the earlier pieces may no
    // longer fit it.
    preTokens = Tokenizer_PreTokens(message, true);
    if (handOffs.objectBlocks) handOffs.objectBlocks(message, preTokens);
    // The marker becomes a full stop only after the hand-offs, which therefore meet the marker
    // itself.
    Tok_ReplaceAll(message, "/dot_safe/", ".");
}

// Gives the first token array with an empty slot at index 0 and the first piece moved to the last
// index: pieces p0, p1, p2 become "", p1, p2, p0. Folding and re-joining below depend on this
// shape, as both stop before the last index.
std::vector<std::string> Tokenizer_MainSplit(std::string& message) {
    constexpr TokRule kEmptyValues[] = {
        {":   )", ":  )"},
        {":  )", ":  0 )"},
        {"]o", "] o"},
    };
    // A label with nothing behind it gets the value 0: "(LATO:   )" loses one blank to the first
    // rule and then becomes "(LATO:  0 )". The first rule has to run first, since the second looks
    // for exactly two blanks.
    Tok_ApplyRules(message, kEmptyValues);

    std::vector<std::string> pieces = Tokenizer_PreTokens(message, true);
    // Text that no separator closes is not kept: "a b" leaves only "a ". There is a piece to drop
    // even for an empty message.
    pieces.pop_back();  // what followed the last split

    static constexpr TokRule kCleanUp[] = {{",", ""}, {";", ""}, {" ", ""}, {"#", ""}};
    Tokenizer_JoinLiteralTails(pieces, [](std::string& piece) {
        Tok_ApplyRules(piece, kCleanUp);
        Tok_ReplaceAll(piece, "/carriage_return/", "");
    });
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (StartsWithQuote(pieces[i])) continue;
        if (i > 0) Tok_ApplyRules(pieces[i], kCleanUp);  // the first piece keeps its separator
        Tok_ReplaceAll(pieces[i], "/carriage_return/", "");
    }

    // The squeeze: the non-empty pieces in order but for the first, which
    // goes to index n; index 0 holds no token.
    std::vector<std::string> kept;
    // Pieces that held nothing but separators are empty by now and drop out, so tokens that follow
    // each other in the program get neighbouring indices, which folding relies on when it looks
    // two back.
    for (std::string& piece : pieces)
        if (!piece.empty()) kept.push_back(std::move(piece));
    std::vector<std::string> tok(kept.size() + 1);
    for (size_t k = 1; k < kept.size(); ++k) tok[k] = std::move(kept[k]);
    if (!kept.empty()) tok[kept.size()] = std::move(kept[0]);
    return tok;
}

namespace {

struct NamedValue {
    const char* name;
    const char* value;
};

// Words that make an "=" a comparison when they stand exactly two tokens before it.
constexpr const char* kFoldConditionWords[] = {"se", "finche", "e", "o", "o_esclusivamente", "non"};

// The values carry their own quotes, so a folded alignment counts as a text literal from then on.
constexpr NamedValue kAlignments[] = {
    {"al_centro", "\"al centro\""},   {"a_destra", "\"a destra\""}, {"a_sinistra", "\"a sinistra\""},
    {"in_alto", "\"in alto\""},       {"in_basso", "\"in basso\""},
};

struct BracketTruth {
    const char* words[3];
    const char* value;
};
constexpr BracketTruth kBracketTruths[] = {
    {{"vero]", "intero]", "intera]"}, "1]"},
    {{"falso]", "niente]", "nullo]"}, "0]"},
    {{"[vero", "[intero", "[intera"}, "[1"},
    {{"[falso", "[niente", "[nullo"}, "[0"},
};

bool IsWord(const std::string& token, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (token == word) return true;
    return false;
}

}  // namespace

// Rewrites the tokens in place from left to right. The last index is not folded, which also keeps
// the look at i + 1 inside the array; an empty array gives a = -1 and the loop does not run.
void Tokenizer_FoldTokens(std::vector<std::string>& tok) {
    const int a = int(tok.size()) - 1;
    for (int i = 0; i < a; ++i) {
        std::string& token = tok[size_t(i)];
        // In "se x = 5" the tokens se, x and = stand at 1, 2 and 3, so the word two back is se and
        // = becomes ==. Starting at 3 keeps i - 2 off the empty slot 0.
        if (i >= 3 && token == "=") {
            for (const char* word : kFoldConditionWords)
                if (tok[size_t(i - 2)] == word) token = "==";
        }
        // A label that lacks its closing colon gets one: for "(LATO" Tok_Pos gives 0 and the
        // length is 5, while "(LATO:" gives 6 for both and stays as it is.
        if (token.size() >= 2 && token[0] == '(' && token[1] >= 'A' && token[1] <= 'Z' &&
            Tok_Pos(":", token) != Tok_Length(token))
            token += ":";
        // Marks an assignment whose value comes from a command. It follows the condition test, so
        // an "=" already turned into "==" is not touched.
        if (token == "=" && tok[size_t(i + 1)].compare(0, 7, "ottieni") == 0) token = "f=";
        if (IsWord(token, {"vero", "intero", "intera"})) token = "1";
        if (IsWord(token, {"falso", "niente", "nullo"})) token = "0";
        for (const BracketTruth& truth : kBracketTruths)
            for (const char* word : truth.words)
                if (token.find(word) != std::string::npos) {
                    token = truth.value;
                    break;
                }
        for (const NamedValue& alignment : kAlignments)
            if (token == alignment.name) token = alignment.value;
        if (const char* number = ColourWord_Number(token)) token = number;
        for (const NoteName& note : kNoteNames)
            if (token == note.name) token = note.ratio;
        for (const ConstantName& constant : kConstantNames)
            if (token == constant.name) token = constant.value;
        if (!StartsWithQuote(token)) Tok_ReplaceAll(token, "/carriage_return/", "");
    }
}

namespace {

// Rules expanded from their member lists once.
struct ExpandedRules {
    // Find and replace texts in turn: a find text at each even index, its replacement right after
    // it.
    std::vector<std::string> texts;
    // Views into texts, which must not grow or change once these are made.
    std::vector<TokRule> rules;
    void Add(std::string find, std::string replace) {
        texts.push_back(std::move(find));
        texts.push_back(std::move(replace));
    }
    // Call once, after the last Add: growing texts can move its strings and leave earlier views
    // dangling. Returning the table from its lambda keeps the views valid, because moving a vector
    // leaves its elements where they are.
    void Fix() {
        for (size_t k = 0; k < texts.size(); k += 2) rules.push_back({texts[k], texts[k + 1]});
    }
};

constexpr const char* kKeyboardLetters = "qwertyuiopasdfghjklzxcvbnm";

// Built on the first call and shared by later ones. The letter rules close a single blank between
// an opening bracket and a capital, so "( LATO" becomes "(LATO".
const ExpandedRules& RejoinRules() {
    static const ExpandedRules table = [] {
        ExpandedRules r;
        r.Add("-->", "-->#");
        for (char c = 'A'; c <= 'Z'; ++c) r.Add(std::string("( ") + c, std::string("(") + c);
        r.Fix();
        return r;
    }();
    return table;
}

// Each rule touches at most one place in the whole text. On "x = [ 1" the three give "x =[ 1", "x
// =[1" and "x = [1" in turn.
constexpr TokRule kExpressionFirstOnly[] = {
    {" [", "["},
    {"[ ", "["},
    {"=[", "= ["},
};

// The order matters: split comparison signs are joined and then padded, blanks inside square
// brackets go, and then round brackets beside an operator become square. "2 * (a + b) / c" ends as
// "2 *[a+b]/ c".
const ExpandedRules& ExpressionRules() {
    static const ExpandedRules table = [] {
        ExpandedRules r;
        r.Add("> ==", ">=");
        r.Add("< ==", "<=");
        r.Add(">=", " >= ");
        r.Add("<=", " <= ");
        // Has to precede the next rule, which would find its own text inside "! ==" and leave
        // "!==".
        r.Add("! ==", "!=");
        r.Add("! =", "!=");
        r.Add("!=", " != ");
        for (char d = '0'; d <= '9'; ++d) r.Add(std::string(1, d) + " ]", std::string(1, d) + "]");
        for (char d = '0'; d <= '9'; ++d) r.Add(std::string("[ ") + d, std::string("[") + d);
        for (const char* c = kKeyboardLetters; *c; ++c) r.Add(std::string(1, *c) + " ]", std::string(1, *c) + "]");
        for (const char* c = kKeyboardLetters; *c; ++c) r.Add(std::string("[ ") + *c, std::string("[") + *c);
        for (const char* c = kKeyboardLetters; *c; ++c) r.Add(std::string(")") + *c, std::string(") ") + *c);
        const TokRule fixed[] = {
            {"+ [", "+["}, {"- [", "-["}, {"* [", "*["}, {"/ [", "/["},
            {"] +", "]+"}, {"] -", "]-"}, {"] *", "]*"}, {"] /", "]/"},
            {"+ (", "+["}, {"- (", "-["}, {"* (", "*["}, {"/ (", "/["},
            {") +", "]+"}, {") -", "]-"}, {") *", "]*"}, {") /", "]/"},
            {"+(", "+["},  {"-(", "-["},  {"*(", "*["},  {"/(", "/["},
            {")+", "]+"},  {")-", "]-"},  {")*", "]*"},  {")/", "]/"},
            {" + ", "+"},  {" - ", "-"},  {" * ", "*"},  {" / ", "/"},
            {"se[", "se ["}, {"]e ", "] e "}, {"]o ", "] o "}, {"]o_", "] o_"},
            {" e[", " e ["}, {" o[", " o ["}, {"!", " !"}, {"per[", "per ["},
            {"%", "/100"}, {":[", ": ["}, {"non[", "non ["},
            // A loop's condition in brackets is a condition as a `se`'s is.
            {"finche[", "finche ["}, {"o_esclusivamente[", "o_esclusivamente ["},
        };
        for (const TokRule& rule : fixed) r.Add(std::string(rule.find), std::string(rule.replace));
        r.Fix();
        return r;
    }();
    return table;
}

constexpr TokRule kFinalBracketJoins[] = {
    {"/(", "/["}, {")/", "]/"}, {"*(", "*["}, {")*", "]*"},
    {"+(", "+["}, {")+", "]+"}, {"-(", "-["}, {")-", "]-"},
    {" ]/[", "]/["}, {" ]*[", "]*["}, {" ]+[", "]+["}, {" ]-[", "]-["},
};

}  // namespace

// Joins indices 1 to a - 1 with a blank after each; the empty slot 0 and the last slot, where
// Tokenizer_MainSplit puts the first piece, stay out. The empty array is tested before the
// subtraction because size_t would wrap round.
std::string Tokenizer_Rejoin(const std::vector<std::string>& tok) {
    std::string message;
    const size_t a = tok.empty() ? 0 : tok.size() - 1;
    for (size_t i = 1; i < a; ++i) {
        message += tok[i];
        message += ' ';
    }
    Tok_ApplyRules(message, RejoinRules().rules);
    if (Tok_Count("CICLO_CONTINUO", message) == 1 && Tok_Count("CICLO_CONTINUO #", message) == 0)
        Tok_ReplaceFirst(message, "CICLO_CONTINUO", "CICLO_CONTINUO #");
    // The count is of plain substrings, so INIZIALE would pass for the section word; the phrase
    // joins respell it INIZiale, which this search does not match.
    if (Tok_Count("INIZIA", message) == 0) message = "INIZIA #" + message;
    return message;
}

void Tokenizer_ExpressionSpacing(std::string& message) {
    Tok_ApplyRulesFirst(message, kExpressionFirstOnly);
    Tok_ApplyRules(message, ExpressionRules().rules);
}

// Closes one or two blanks between an opening bracket and a known label, so "(  LATO: 5" becomes
// "(LATO: 5", then turns round brackets that touch an operator into square ones once more.
void Tokenizer_TightenLabels(std::string& message, const std::vector<std::string>& keywords) {
    for (const std::string& label : keywords) {
        const std::string tight = "(" + label + ": ";
        Tok_ReplaceAll(message, "( " + label + ": ", tight);
        Tok_ReplaceAll(message, "(  " + label + ": ", tight);
    }
    Tok_ApplyRules(message, kFinalBracketJoins);
}
