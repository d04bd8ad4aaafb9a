// Phrase joins, property forms, block closing by full stop, and the fixed
// spacing of argument groups, operators and braces: after these passes a
// multi-word name is one word and punctuation has one shape.
#include "app/interpreter/tokenizer.h"

#include "app/interpreter/command_names.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

// The property joins run after " del " is joined; the two "SCALA ASSE"
// rules come before the single letters their find texts contain.
constexpr TokRule kPhraseJoins[] = {
    {"definisci funzione", "definisci_funzione"},
    {"x del mouse", "x_del_mouse"},
    {"y del mouse", "y_del_mouse"},
    {"x casuale", "x_casuale"},
    {"y casuale", "y_casuale"},
    {"angolo casuale", "angolo_casuale"},
    {"colore casuale", "colore_casuale"},
    {"finché", "finche"},
    {cmd::OttieniLaComponenteXDelVettoreDatoAngoloELunghezza.words, "ottieni_cxv"},
    {cmd::OttieniLaComponenteYDelVettoreDatoAngoloELunghezza.words, "ottieni_cyv"},
    {"INIZIALE", "INIZiale"},
    {" del ", "_del_"},
    {"SCALA ASSE X_del_", "|scala_asse_x_del_"},
    {"SCALA ASSE Y_del_", "|scala_asse_y_del_"},
    {"X_del_", "|x_del_"},
    {"Y_del_", "|y_del_"},
    {"Z_del_", "|z_del_"},
    {"TRASPARENZA_del_", "|trasparenza_del_"},
    {"ROTAZIONE_del_", "|rotazione_del_"},
    {"VELOCITA_del_", "|velocita_del_"},
    {"DIREZIONE_del_", "|direzione_del_"},
    {"TIMER 1_del_", "|timer1_del_"},
    {"TIMER 2_del_", "|timer2_del_"},
    {"TIMER 3_del_", "|timer3_del_"},
    {"TIMER 4_del_", "|timer4_del_"},
    {"DURATA_del_", "|durata_del_"},
    {"nome_del_esemplare", "nome dell'esemplare"},
    {" se ", "  se  "},
    {"   ", " "},
    {"  ", " "},
};

constexpr TokRule kSpacing[] = {
    // Argument groups meet as ") (" through a marker no other rule touches.
    {")#(", "}f{"},
    {")(", "}f{"},
    {") (", "}f{"},
    {" ( ", "("},
    {"( ", "("},
    {" (", "("},
    {" ) ", ")"},
    {") ", ")"},
    {" )", ")"},
    {"}f{", ") ("},
    // Operators.
    {"+ ", "+"},
    {" +", "+"},
    {"- ", "-"},
    {" -", "-"},
    {"* ", "*"},
    {" *", "*"},
    {"/ ", "/"},
    {" /", "/"},
    {"^ ", "^"},
    {" ^", "^"},
    // Block braces.
    {"allora", "{"},
    {")}", ") }"},
    {"]{", "] {"},
    {"){", ") {"},
    {"{", " { "},
    {"}", " } "},
    // The argument arrow after a command name written without it.
    {"a(", "a --> ("},
    {"e(", "e --> ("},
    {"i(", "i --> ("},
    {"o(", "o --> ("},
    {"u(", "u --> ("},
    {"b(", "b --> ("},
    {"v(", "v --> ("},
    // Late joins.
    {"x del mouse", "x_del_mouse"},
    {"y del mouse", "y_del_mouse"},
    {"larghezza finestra", "larghezza_finestra"},
    {"altezza finestra", "altezza_finestra"},
    {"colore sfondo", "colore_sfondo"},
    {"colore griglia", "colore_griglia"},
    {"dimensione griglia", "dimensione_griglia"},
    {"nome finestra", "nome_finestra"},
    {"x casuale", "x_casuale"},
    {"y casuale", "y_casuale"},
    {"angolo casuale", "angolo_casuale"},
    {"colore casuale", "colore_casuale"},
    {"o esclusivamente", "o_esclusivamente"},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void Tokenizer_PhraseJoins(std::string& message) { Tok_ApplyRules(message, kPhraseJoins); }

void Tokenizer_CloseBlocksByFullStop(std::string& message) {
    // Positions 2 to length - 1; a full stop is one byte and so are the
    // digits, so neighbours are the bytes beside it, and the one-for-one
    // rewrite keeps every position.
    if (message.size() >= 3) {
        size_t last = message.size();
        while (last > 0 && ((unsigned char)message[last - 1] & 0xC0) == 0x80) --last;
        if (last > 0) --last;  // the last character's start
        size_t first = message.empty() ? 0 : 1;
        while (first < message.size() && ((unsigned char)message[first] & 0xC0) == 0x80) ++first;
        for (size_t p = first; p < last; ++p) {
            if (message[p] != '.') continue;
            if (!IsDigit(message[p - 1]) && !IsDigit(message[p + 1])) message[p] = '}';
        }
    }
    Tok_ReplaceAll(message, "§punto§", ".");
}

void Tokenizer_Spacing(std::string& message) {
    // A step's amount may be negative ("aumenta x di -1"): its minus is the
    // amount's sign, which the operators' rules would join to "di" as if it
    // took away from it. It waits the rules out under a mark no rule reads,
    // the blanks after it dropped as they drop after an operator.
    static constexpr std::string_view kSign = "§meno§";
    for (size_t at = message.find(" di "); at != std::string::npos; at = message.find(" di ", at + 1)) {
        // Only a step's "di": a name "di" in a value keeps its operator.
        const size_t from = message.find_last_of("#;{}", at);
        const size_t first = message.find_first_not_of(' ', from == std::string::npos ? 0 : from + 1);
        const std::string_view statement = std::string_view(message).substr(first, at - first);
        if (!statement.starts_with("aumenta ") && !statement.starts_with("diminuisci ")) continue;
        size_t k = at + 4;
        while (k < message.size() && message[k] == ' ') ++k;
        if (k + 1 >= message.size() || message[k] != '-' || message[k + 1] == '-' || message[k + 1] == '>') continue;
        size_t after = k + 1;
        while (after < message.size() && message[after] == ' ') ++after;
        message.replace(k, after - k, kSign);
    }
    Tok_ApplyRules(message, kSpacing);
    for (size_t at = message.find(kSign); at != std::string::npos; at = message.find(kSign, at))
        message.replace(at, kSign.size(), "-");
}
