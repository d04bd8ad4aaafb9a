// The statements no command family took, and the one box that tells the
// student of each: a mistyped command is never run, and a run that went on
// past it in silence would leave the student looking for a drawing that
// never came. The box names the line of the program that holds the
// statement and shows that line as written; the run goes on after it. Each
// line is told once a run, and nothing is told once the run is ending after
// an error report.
#include "app/interpreter/untaken_statements.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/labels_read.h"
#include "app/interpreter/prerun_statements.h"
#include "app/interpreter/run_messages.h"
#include "app/interpreter/statement_once.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "runtime/script/script.h"

namespace {

std::vector<std::string> g_untaken;

// The lines told in this run (1 for the first line), and the statements
// told that no line holds.
std::vector<int> g_toldLines;
std::vector<std::string> g_toldTexts;

// Starts the marking leaves on words that are no statement of their own:
// the section words, the "ripeti" of "ripeti finche" (the loop is its
// "finche"), the command word of a value form, whose statement starts at its
// target, a word the statement before it reads (a value the marking's stems
// hold, "nome_file"), and the statements of a skipped `se` block or of a
// `ripeti finche` body after its loop, whose words carry their block's mark
// (the loop ran them, and the walk passes over them); and the direction
// game's moves and colourings once run, which its family passes by from
// then on.
bool IsPartOfAStatement(CInstance* self, int j) {
    const std::string_view word = Stmt_Tok(self, j);
    if (word == "INIZIA" || word == "CICLO_CONTINUO" || (word == "ripeti" && Stmt_Tok(self, j + 1) == "finche") ||
        (j > 0 && Stmt_Tok(self, j - 1) == "f=") || word.starts_with(kWhileMark) || word.starts_with(kIfSkipMark) ||
        Stmt_DoneOnce(self, j, StmtOnce::GameCommandRan))
        return true;
    const StmtShape* shape = Stmt_ShapeOf(self);
    const StmtStatement* holding = shape ? shape->Holding(j) : nullptr;
    return holding && holding->at != j;
}

// The words of a command token as a program writes them.
std::string Words(std::string_view token) {
    std::string words(token);
    std::replace(words.begin(), words.end(), '_', ' ');
    return words;
}

// The statement's tokens up to the next statement, as words, for a
// statement no line of the program holds as written.
std::string StatementText(CInstance* self, int j) {
    constexpr int kShownTokens = 12;
    const int total = int(Stmt_Number(self, g_var_totale_tok));
    std::string text;
    for (int k = j; k < total && k < j + kShownTokens; ++k) {
        const RValue* mark = Stmt_ElementAt(self, g_var_tok_ok, k);
        if (k > j && mark && mark->Kind() == VALUE_NUMBER && mark->val == 1) break;
        text += ' ';
        text += Words(Stmt_Tok(self, k));
    }
    return Stmt_PlainLine(text);
}

// The first two words of the statement at j's tokens, as its line is
// compared by (a value form's: its target and its command's first word).
std::vector<std::string> FirstWords(CInstance* self, int j) {
    std::vector<std::string> words;
    for (int k = j; k < j + 4 && words.size() < 2; ++k) {
        const std::string_view token = Stmt_Tok(self, k);
        if (Stmt_IsText(token)) continue;
        for (std::string& word : Stmt_WordsOf(token))
            if (words.size() < 2) words.push_back(std::move(word));
    }
    return words;
}

void Tell(CInstance* self, int j) { Stmt_TellStatement(self, Stmt_LineOf(self, j), StatementText(self, j), ""); }

}  // namespace

int Stmt_LineOf(CInstance* self, int j) {
    if (!self || j < 0) return 0;
    Stmt_ProgramLines(self);
    const StmtShape* shape = Stmt_ShapeOf(self);
    const StmtStatement* statement = shape ? shape->Holding(j) : nullptr;
    return Stmt_LineHolding(statement ? statement->line : 0, FirstWords(self, j));
}

std::string Stmt_AtLine(CInstance* self, int j) {
    const int line = Stmt_LineOf(self, j);
    const std::vector<std::string>& lines = Stmt_ProgramLines();
    if (line < 1 || size_t(line) > lines.size()) return "";
    return "\r\n\r\n\tAlla riga " + std::to_string(line) + ":\r\n\t" + Stmt_PlainLine(lines[size_t(line) - 1]);
}

std::string Stmt_UntakenMessage(int line, const std::string& text, const std::string& hint) {
    const std::string& rule = Stmt_Rule();
    const std::string where = line > 0 ? "alla riga " + std::to_string(line) + " " : "";
    return "ATTENZIONE: l'istruzione " + where + "non è stata riconosciuta e non verrà eseguita:\r\n\t" + rule +
           "\r\n\r\n\t" + text + "\r\n\t" + rule + (hint.empty() ? "" : "\r\n\r\n\t" + hint) +
           "\r\n\r\n\tIl programma continua senza eseguirla.\r\n\r\n\tEcco le possibili cause:\r\n\t"
           "1 - Il nome del comando è scritto in modo sbagliato: controlla ogni parola, oppure inseriscilo dalla "
           "tavolozza\r\n\t"
           "2 - Manca la freccia ' --> ' tra il nome del comando e i suoi valori";
}

std::string Stmt_UnreadLabelMessage(int line, const std::string& text, const std::string& command,
                                    const std::string& label, const std::string& hint) {
    const std::string& rule = Stmt_Rule();
    const std::string where = line > 0 ? "alla riga " + std::to_string(line) + " " : "";
    return "ATTENZIONE: " + where + "il comando \"" + command + "\" non conosce il valore (" + label +
           ":), che non verrà usato: al suo posto il comando userà il suo valore predefinito.\r\n\t" + rule +
           "\r\n\r\n\t" + text + "\r\n\t" + rule + (hint.empty() ? "" : "\r\n\r\n\t" + hint) +
           "\r\n\r\n\tIl programma continua.";
}

std::string Stmt_UnknownNamesMessage(int line, const std::string& text, const std::vector<std::string>& names,
                                     const std::string& hint) {
    const std::string& rule = Stmt_Rule();
    const std::string where = line > 0 ? "alla riga " + std::to_string(line) + " " : "";
    std::string listed;
    for (const std::string& name : names) listed += (listed.empty() ? "\"" : ", \"") + name + "\"";
    const bool one = names.size() == 1;
    return "ATTENZIONE: " + where + (one ? "il nome " : "i nomi ") + listed +
           (one ? " non è un colore né un nome conosciuto, e nessuna istruzione del programma gli dà un valore: "
                  "al suo posto il programma userà 0."
                : " non sono colori né nomi conosciuti, e nessuna istruzione del programma dà loro un valore: "
                  "al loro posto il programma userà 0.") +
           "\r\n\t" + rule + "\r\n\r\n\t" + text + "\r\n\t" + rule + (hint.empty() ? "" : "\r\n\r\n\t" + hint) +
           "\r\n\r\n\tIl programma continua.";
}

std::string Stmt_ExtraValueMessage(int line, const std::string& text, const std::string& extra) {
    const std::string& rule = Stmt_Rule();
    const std::string where = line > 0 ? "alla riga " + std::to_string(line) + " " : "";
    return "ATTENZIONE: " + where + "c'è un valore in più, " + extra +
           ", che non verrà usato: ogni istruzione prende un valore solo.\r\n\t" + rule + "\r\n\r\n\t" + text +
           "\r\n\t" + rule +
           "\r\n\r\n\tSe volevi unire i valori, scrivi un'operazione tra di loro (per esempio + oppure *)."
           "\r\n\r\n\tIl programma continua.";
}

bool Stmt_TellStatement(CInstance* self, int line, const std::string& text, const std::string& hint) {
    // A run that is ending after an error report (its room change asked
    // for) tells nothing more.
    if (Stmt_RunEnded() || g_NewRoom != -1) return false;
    const std::vector<std::string>& lines = Stmt_ProgramLines();
    std::string shown = text;
    if (line > 0 && size_t(line) <= lines.size()) {
        if (std::find(g_toldLines.begin(), g_toldLines.end(), line) != g_toldLines.end()) return false;
        g_toldLines.push_back(line);
        shown = Stmt_PlainLine(lines[size_t(line) - 1]);
    } else {
        line = 0;
        if (std::find(g_toldTexts.begin(), g_toldTexts.end(), shown) != g_toldTexts.end()) return false;
        g_toldTexts.push_back(shown);
    }
    Stmt_Builtin(g_fn_show_message, self, {Stmt_Text(Stmt_UntakenMessage(line, shown, hint))});
    return true;
}

void Stmt_NoteUntaken(CInstance* self, int j) {
    if (g_untaken.size() >= kUntakenKept || IsPartOfAStatement(self, j)) return;
    std::string text(Stmt_Tok(self, j));
    for (int k = 1; k <= 3; ++k) text += " " + std::string(Stmt_Tok(self, k + j));
    for (const std::string& known : g_untaken)
        if (known == text) return;
    g_untaken.push_back(text);
    Tell(self, j);
}

const std::vector<std::string>& Stmt_Untaken() { return g_untaken; }

void Stmt_ClearUntaken() {
    g_untaken.clear();
    g_toldLines.clear();
    g_toldTexts.clear();
}

// ---------------------------------------------------------------------------
// The labels read.

bool g_blockLabelsKept = false;

namespace {

// The labels read by each statement whose offers are under way, the
// innermost last: a loop's body runs its statements within the loop's.
std::vector<std::vector<std::string>> g_labelsRead;
std::vector<std::string> g_unreadLabels;

bool IsLabel(std::string_view token) { return token.size() > 2 && token.front() == '(' && token.back() == ':'; }

}  // namespace

void Block_KeepLabelRead(std::string_view label) {
    if (!g_labelsRead.empty()) g_labelsRead.back().emplace_back(label);
}

void Stmt_KeepLabelsRead(bool keep) {
    g_blockLabelsKept = keep;
    g_unreadLabels.clear();
    g_labelsRead.clear();
}

const std::vector<std::string>& Stmt_UnreadLabels() { return g_unreadLabels; }

StmtLabelsRead::StmtLabelsRead(CInstance* self, int j) : m_self(self), m_j(j), m_kept(g_blockLabelsKept) {
    if (m_kept) g_labelsRead.emplace_back();
}

StmtLabelsRead::~StmtLabelsRead() {
    if (m_kept && !g_labelsRead.empty()) g_labelsRead.pop_back();
}

// The statement's triples follow its arrow: "command --> (LABEL: value )"
// or "target f= command --> ...".
void StmtLabelsRead::Taken() {
    if (!m_kept || g_labelsRead.empty()) return;
    const bool valueForm = Stmt_Tok(m_self, m_j + 1) == "f=";
    const int arrow = m_j + (valueForm ? 3 : 1);
    if (Stmt_Tok(m_self, arrow) != "-->") return;
    const std::vector<std::string>& read = g_labelsRead.back();
    const std::string command(Stmt_Tok(m_self, valueForm ? m_j + 2 : m_j));
    for (int at = arrow + 1; IsLabel(Stmt_Tok(m_self, at)); at += 3) {
        const std::string_view label = Stmt_Tok(m_self, at);
        if (std::find(read.begin(), read.end(), label) != read.end()) continue;
        const std::string entry = command + " " + std::string(label);
        if (std::find(g_unreadLabels.begin(), g_unreadLabels.end(), entry) == g_unreadLabels.end())
            g_unreadLabels.push_back(entry);
    }
}
