// The text family: eleven value commands on texts (digits, the character at
// a position, occurrences, length, replacing, inserting, cutting, finding,
// capitals and small letters).
//
// Each command chooses how each argument is read, and the choice is part of
// the language: "evaluated" (calculate_string: a quoted text stays as
// written, a bare name gives its variable's value), "expanded" (the parts
// written between "<" and ">" filled in), "unquoted" (every double quote
// dropped) and "as a number" (string_is_real). So a bare variable name is a
// value for some commands and the name itself for others, and a text value
// keeps, loses or gains its quotes as each command says.
//
// Positions inside a quoted TESTO count from 1 at the first character after
// its opening quote; the piece cut out of a quoted text never takes one of
// its quotes, and an unquoted TESTO (a number, say) counts from its own first
// character.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/command_block.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/families/text/text_rows.h"
#include "app/interpreter/expressions.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/string_set.h"
#include "runtime/lib/utf8.h"

namespace {

// Expansion of "ottieni numero da testo" stops at a pass that changes
// nothing and after this many passes in any case: a variable whose text
// holds its own part would otherwise fill itself in for ever.
constexpr int kMostExpansions = 10;

std::string Evaluated(const BlockArgs& a, const std::string& text) {
    // A quoted text is its own value.
    if (!text.empty() && text[0] == '"') return text;
    return Expr_ValueText(Stmt_Call(kxl_Script_calculate_string, a.self, a.other, {Stmt_Text(text)}));
}
std::string Expanded(const BlockArgs& a, const std::string& text) { return Expr_FillInText(a.self, a.other, text); }
std::string Unquoted(std::string text) {
    // Texts are long and their quotes few: the runs between quotes move
    // whole rather than a character at a time.
    size_t kept = text.find('"');
    if (kept == std::string::npos) return text;
    for (size_t from = kept + 1; from < text.size();) {
        size_t quote = text.find('"', from);
        if (quote == std::string::npos) quote = text.size();
        std::memmove(&text[kept], text.data() + from, quote - from);
        kept += quote - from;
        from = quote + 1;
    }
    text.resize(kept);
    return text;
}
std::string Written(const BlockArgs& a, int slot) { return Expr_ValueText(a.Text(slot)); }
double AsNumber(const std::string& text) { return Expr_StringIsReal(text); }
bool Has(const std::string& text, char c) { return text.find(c) != std::string::npos; }

RValue Call(const BlockArgs& a, const NameIdRecord& builtin, std::vector<RValue> values) {
    return a.CallWith(builtin, std::move(values));
}
RValue T(const std::string& text) { return Stmt_Text(text); }
std::string TextOf(const RValue& value) { return Expr_ValueText(value); }
BlockOutcome Stored(const std::string& text) { return {Stmt_Text(text), BlockResult::Text}; }
BlockOutcome Quoted(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return Stored(quoted);
}

// A position or count as the builtins read it, held inside their 32-bit
// range so a huge number is past the end rather than wrapped around.
RValue Whole(double number) { return RValue(std::clamp(std::trunc(number), -2147483648.0, 2147483647.0)); }

bool IsQuoted(const std::string& text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }

// calculate_string of the text the statement writes for argument `slot`,
// which a loop meets at every pass: by its kept expression where that runs.
// A text made as the command runs goes to the evaluator, as there is nothing
// to keep.
RValue WrittenValue(const BlockArgs& a, int slot, const std::string& written) {
    return Block_EvaluateText(a.self, a.j, slot, a.self, a.other, written);
}

// A number argument as the evaluator gives it. A whole number written out,
// perhaps after a minus, is its own value: read without the evaluator's
// round trip through its text, which is most of what a position costs in a
// loop. Fifteen digits at most, so the double holds it exactly.
double NumberArgument(const BlockArgs& a, int slot) {
    const std::string text = Written(a, slot);
    const size_t digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - digitsFrom;
    if (digits >= 1 && digits <= 15 &&
        std::all_of(text.begin() + long(digitsFrom), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return AsNumber(text);
    return AsNumber(!text.empty() && text[0] == '"' ? text : TextOf(WrittenValue(a, slot, text)));
}

// 1. The digits of a text, without quotes.
BlockOutcome Digits(const BlockArgs& a) {
    std::string text = Evaluated(a, Written(a, 1));
    for (int pass = 0; pass < kMostExpansions && Has(text, '<') && Has(text, '>'); ++pass) {
        std::string next = Expanded(a, text);
        if (next == text) break;
        text = std::move(next);
    }
    return Stored(TextOf(Call(a, g_fn_string_digits, {T(Evaluated(a, text))})));
}

// 2. The character at a position, in new quotes.
BlockOutcome CharacterAt(const BlockArgs& a) {
    const std::string text = Unquoted(Evaluated(a, Written(a, 1)));
    const double position = NumberArgument(a, 2);
    return Quoted(TextOf(Call(a, g_fn_string_char_at, {T(text), Whole(position)})));
}

// 3. How many times a word begins in the text (overlaps count).
BlockOutcome Occurrences(const BlockArgs& a) {
    std::string text = Written(a, 1);
    for (int pass = 0; pass < 3; ++pass) text = Expanded(a, Evaluated(a, text));
    const std::string word = Unquoted(Evaluated(a, Written(a, 2)));
    return {Call(a, g_fn_string_count, {T(word), T(text)}), BlockResult::Number};
}

// 4. The number of characters, parts counted as written.
BlockOutcome Length(const BlockArgs& a) {
    return {Call(a, g_fn_string_length, {T(Unquoted(Evaluated(a, Written(a, 1))))}), BlockResult::Number};
}

// 5 and 6. TESTO, PAROLA and NUOVA_PAROLA are expanded, never evaluated: a
// bare name stands for itself.
template <bool every>
BlockOutcome Replace(const BlockArgs& a) {
    const std::string text = Expanded(a, Written(a, 1));
    const std::string word = Unquoted(Expanded(a, Written(a, 2)));
    const std::string with = Unquoted(Expanded(a, Written(a, 3)));
    return Stored(TextOf(Call(a, every ? g_fn_string_replace_all : g_fn_string_replace, {T(text), T(word), T(with)})));
}

// Texts grown at their end. A loop that builds a text a piece at a time had
// the text read, unquoted, walked to the position, joined and quoted again
// at every pass, each a pass over the whole text: building it took time in
// the square of its length. So the text this command stored last is kept
// with what the next insert needs of it: its record is its body between two
// quotes, with no quote inside (every result stored here is); the bytes its
// buffer holds; and the characters the insert's walk counts in the body,
// counted once. The note holds a count of the record, so no write changes
// the text in place behind it. An insert into that very text past its last
// character is the body, the inserted text and the quotes, which is what the
// insert builtin and the quoting give: joined in one copy with as much room
// again after it; and where the result goes back into the entry that holds
// the text and nothing else holds it, put into that room where it lies.
struct StoredText {
    RValue* record = new RValue();  // never given back: no exit frees a text
    size_t capacity = 0;            // its buffer's bytes, its zero's among them; 0 unknown
    int64_t steps = -1;             // not counted yet
    bool whole = true;              // the body's last character has all its bytes
};
StoredText g_stored;

void NoteStored(const RValue& value, size_t capacity, int64_t steps, bool whole) {
    *g_stored.record = value;
    g_stored.capacity = capacity;
    g_stored.steps = steps;
    g_stored.whole = whole;
}

// The body of the text last stored, where `text` is that text.
bool StoredBody(const RValue& text, std::string_view* body) {
    const RValue& stored = *g_stored.record;
    if (text.Kind() != VALUE_STRING || stored.Kind() != VALUE_STRING || text.pRefString != stored.pRefString)
        return false;
    const std::string_view quoted = Stmt_TextOf(&text);
    if (quoted.size() < 2) return false;
    *body = quoted.substr(1, quoted.size() - 2);
    if (g_stored.steps < 0) g_stored.steps = utf8_skip_steps(body->data(), body->size(), &g_stored.whole);
    return true;
}

// The builtin reads the position as a whole number held within 32 bits and
// inserts at the end from one past the last character on.
bool PastTheEnd(double position, int64_t steps) {
    return std::min(std::trunc(position), 2147483647.0) >= double(steps) + 1;
}

// The stored text `text` (body between its quotes) with `inserted` at its end.
BlockOutcome Appended(const BlockArgs& a, RValue& text, std::string_view body, const std::string& inserted) {
    bool whole = true;
    const int64_t added = utf8_skip_steps(inserted.data(), inserted.size(), &whole);
    const int64_t steps = g_stored.whole ? g_stored.steps + added : -1;
    whole = whole || !g_stored.whole;
    const int entry = Stmt_ValueResultEntry(a.self, Stmt_Tok(a.self, a.j));
    const RValue* held = entry >= 0 ? Stmt_ElementAt(a.self, g_var_val, entry) : nullptr;
    if (held && held->Kind() == VALUE_STRING && held->pRefString == text.pRefString) {
        // The entry keeps the text alive. This command's own counts go, and
        // the result it left last, which the result replaces in any case.
        const size_t capacity = g_stored.capacity;
        text = RValue();
        *g_stored.record = RValue();
        const RValue* output = Stmt_Member(a.self, g_var_output_result);
        if (output && output->Kind() == VALUE_STRING && output->pRefString == held->pRefString)
            Stmt_Set(a.self, g_var_output_result, RValue());
        if (Stmt_GrowElementText(a.self, g_var_val, entry, body.size() + 1, inserted, capacity)) {
            BlockOutcome outcome{*held, BlockResult::Text};
            NoteStored(outcome.value, capacity, steps, whole);
            return outcome;
        }
    }
    BlockOutcome outcome{RValue(), BlockResult::Text};
    const size_t capacity =
        RValue_SetStringOfPieces(&outcome.value, {"\"", body, inserted, "\""}, body.size() + inserted.size() + 2);
    if (capacity) NoteStored(outcome.value, capacity, steps, whole);
    return outcome;
}

// 7. Insert one text into another; here a bare name gives its value.
BlockOutcome Insert(const BlockArgs& a) {
    const std::string written = Written(a, 1), expanded = Expanded(a, written);
    RValue text = expanded == written ? WrittenValue(a, 1, written)
                                      : Stmt_Call(kxl_Script_calculate_string, a.self, a.other, {T(expanded)});
    const std::string inserted = Unquoted(Evaluated(a, Expanded(a, Written(a, 2))));
    const double position = NumberArgument(a, 3);
    std::string_view body;
    if (StoredBody(text, &body) && PastTheEnd(position, g_stored.steps)) return Appended(a, text, body, inserted);
    const std::string unquoted = Unquoted(Expr_ValueText(text));
    BlockOutcome outcome = Quoted(TextOf(Call(a, g_fn_string_insert, {T(inserted), T(unquoted), Whole(position)})));
    NoteStored(outcome.value, 0, -1, true);
    return outcome;
}

// 8. LUNGHEZZA characters from POSIZIONE on, in new quotes. On a quoted
// text the window is clipped to the characters between its quotes.
BlockOutcome Piece(const BlockArgs& a) {
    const std::string text = Expanded(a, Written(a, 1));
    const double position = NumberArgument(a, 3);
    const double count = NumberArgument(a, 2);
    if (!IsQuoted(text)) return Quoted(TextOf(Call(a, g_fn_string_copy, {T(text), Whole(position), Whole(count)})));
    const std::string inner = text.substr(1, text.size() - 2);
    // Whole positions as the builtins cut them, worked in doubles so no
    // count can wrap: the window [first, last] of the inner text.
    const double first = std::trunc(position), last = first + std::trunc(count) - 1;
    const double from = std::max(first, 1.0);
    if (last < from || from > 2147483647.0) return Quoted("");
    return Quoted(TextOf(Call(a, g_fn_string_copy, {T(inner), Whole(from), Whole(last - from + 1)})));
}

// 9. Where the word first begins inside TESTO's quotes, -1 when absent.
BlockOutcome Find(const BlockArgs& a) {
    const std::string text = Expanded(a, Written(a, 1));
    const std::string word = Unquoted(Evaluated(a, Expanded(a, Written(a, 2))));
    if (word.empty()) return {RValue(0.0), BlockResult::String};
    const double found = Call(a, g_fn_string_pos, {T(word), T(text)}).val;
    const bool quoted = !text.empty() && text.front() == '"';
    return {RValue(quoted ? found - 1 : (found == 0 ? -1.0 : found)), BlockResult::String};
}

// 10 and 11. Capitals and small letters through the runtime's own case
// tables, whatever the locale.
template <bool upper>
BlockOutcome Case(const BlockArgs& a) {
    const std::string text = Expanded(a, Evaluated(a, Written(a, 1)));
    return Stored(TextOf(Call(a, upper ? g_fn_string_upper : g_fn_string_lower, {T(text)})));
}

constexpr ArgKind N = ArgKind::Number, X = ArgKind::Text;
const std::vector<CommandArg> kText = {{"(TESTO:", 1, "0", X}};
const std::vector<CommandArg> kTextWord = {{"(TESTO:", 1, "0", X}, {"(PAROLA:", 2, "0", X}};
const std::vector<CommandArg> kReplace = {{"(TESTO:", 1, "0", X}, {"(PAROLA:", 2, "0", X}, {"(NUOVA_PAROLA:", 3, "0", X}};

const std::vector<BlockCommand>& Strings() {
    static const std::vector<BlockCommand> kBlocks = Block_Commands(Strings_Rows());
    return kBlocks;
}

}  // namespace

// words, labels (variable, default, kind), hint, hint key, palette text,
// keyword place, colouring step and form | operation; tried in this order.
// Every argument defaults to "0", which the parse-time rewriter folds too.
const std::vector<BlockRow>& Strings_Rows() {
    constexpr WordColour Red = WordColour::Red, Over = WordColour::RedOverEarlier;
    static const std::vector<BlockRow> kRows = {
        {{cmd::OttieniNumeroDaTesto, kText, "nome_variabile = ottieni numero da testo --> (TESTO: \" \")", nullptr,
          "numero = ottieni numero da testo --> ", Red},
         Digits},
        {{cmd::OttieniIlSimboloDiUnTestoAUnaDeterminataPosizione,
          {{"(TESTO:", 1, "0", X}, {"(POSIZIONE:", 2, "0", N}},
          "nome_variabile = ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \" \") (POSIZIONE:)",
          "simbolo di un testo a una determinata posizione",
          "lettera = ottieni il simbolo di un testo a una determinata posizione --> ", Over},
         CharacterAt},
        {{cmd::OttieniIlNumeroDiParoleSpecificateInUnTesto, kTextWord,
          "nome_variabile = ottieni il numero di parole specificate in un testo --> (TESTO: \" \") (PAROLA: \" \")",
          "numero di parole specificate in un testo", nullptr, Over},
         Occurrences},
        {{cmd::OttieniLunghezzaTesto, kText, "nome_variabile = ottieni lunghezza testo --> (TESTO:)", nullptr, nullptr, Red},
         Length},
        {{cmd::OttieniTestoConParolaSostituita, kReplace,
          "nome_variabile = ottieni testo con parola sostituita --> (TESTO: \" \") (PAROLA:) (NUOVA PAROLA:)", nullptr,
          "testo = ottieni testo con parola sostituita --> ", Red},
         Replace<true>},
        {{cmd::OttieniTestoConParolaSostituitaSoloLaPrimaVolta, kReplace,
          "nome_variabile = ottieni testo con parola sostituita solo la prima volta --> (TESTO: \" \") (PAROLA:) "
          "(NUOVA PAROLA:)",
          "con parola sostituita solo la prima volta",
          "testo = ottieni testo con parola sostituita solo la prima volta --> ", Over},
         Replace<false>},
        {{cmd::OttieniTestoConInseritoAltroTestoAUnaDeterminataPosizione,
          {{"(TESTO:", 1, "0", X}, {"(TESTO_INSERITO:", 2, "0", X}, {"(POSIZIONE:", 3, "0", N}},
          "nome_variabile = ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: \" \") "
          "(TESTO INSERITO: \" \") (POSIZIONE:)",
          "inserito altro testo a una determinata posizione", nullptr, Red},
         Insert},
        {{cmd::OttieniUnPezzoDiQuestoTesto,
          {{"(TESTO:", 1, "0", X}, {"(LUNGHEZZA:", 2, "0", N}, {"(POSIZIONE:", 3, "0", N}},
          "nome_variabile = ottieni un pezzo di questo testo --> (TESTO: \" \") (POSIZIONE:) (LUNGHEZZA:)", nullptr,
          nullptr, Over},
         Piece},
        {{cmd::OttieniPosizioneParola, kTextWord,
          "nome_variabile = ottieni posizione parola --> (TESTO: \" \") (PAROLA: \" \")", nullptr, nullptr,
          Red},
         Find},
        {{cmd::OttieniTestoMaiuscolo, kText, "nome_variabile = ottieni testo maiuscolo --> (TESTO: \" \")", nullptr,
          nullptr, Red},
         Case<true>},
        {{cmd::OttieniTestoMinuscolo, kText, "nome_variabile = ottieni testo minuscolo --> (TESTO: \" \")", nullptr,
          nullptr, Red},
         Case<false>},
    };
    return kRows;
}

bool Strings_Takes(const StmtHead& head) { return Block_AsksForValue(Strings(), head); }

RValue& kxl_Script_funzioni_sulle_stringhe(CInstance* self, CInstance* other, RValue& result, int argc,
                                           RValue** args) {
    StackTraceFrame frame("kxl_Script_funzioni_sulle_stringhe", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = Block_StatementIndex(argc, args);
    if (Strings_Takes(Stmt_Head(self, j))) Block_RunValueCommand(Strings(), self, other, j);
    return result;
}
