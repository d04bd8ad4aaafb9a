// What a run's statements gave that no command used. The dispatcher offers
// every statement to every family; one that none took (Stmt_NoteTaken was
// not called while it was offered) is kept here by its first four tokens,
// and the student is told of it once, in a box that names its line and
// shows it; the run goes on past it. The run controller clears the list as
// a run starts.
//
// While a check asks for them, the labels read are kept too: a label a
// statement gives that the command which took it never read is listed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Each statement once, in the order met since the last clear; at most
// kUntakenKept of them.
constexpr size_t kUntakenKept = 256;
const std::vector<std::string>& Stmt_Untaken();
void Stmt_ClearUntaken();

// The box of a statement no family takes: its line in the program (from 1;
// 0 when no line holds it as written), the text shown for it, the line as
// written or the statement's words, and what is most likely wrong with it
// ("Forse volevi scrivere: ..."), empty for nothing more to say.
std::string Stmt_UntakenMessage(int line, const std::string& text, const std::string& hint = "");
// The box of a label its command never reads (as a program writes it:
// "RAGIO", the command "disegna cerchio"), with the nearest it reads.
std::string Stmt_UnreadLabelMessage(int line, const std::string& text, const std::string& command,
                                    const std::string& label, const std::string& hint);
// The box for values after a statement's own (`extra`), which nothing reads.
std::string Stmt_ExtraValueMessage(int line, const std::string& text, const std::string& extra);
// The box of the names a line reads that no statement gives a value.
std::string Stmt_UnknownNamesMessage(int line, const std::string& text, const std::vector<std::string>& names,
                                     const std::string& hint);

class CInstance;
// The line of the program (from 1) the statement of self's code at j stands
// on, 0 where no line holds it as written (an included file's, a text the
// run made).
int Stmt_LineOf(CInstance* self, int j);
// "Alla riga N:" and that line as written, as a box ends with it; empty
// where no line holds the statement.
std::string Stmt_AtLine(CInstance* self, int j);
// The dispatcher's note of the statement at j, which no family took.
void Stmt_NoteUntaken(CInstance* self, int j);
// The statement at `line` (0: none; then `text` is shown) told in its box,
// once a run for its line or text, whether the checks before the run or the
// walk meet it first; false where it was told before or the run is ending.
bool Stmt_TellStatement(CInstance* self, int line, const std::string& text, const std::string& hint);

// Whether the labels read are kept (off unless a check turns it on, which
// also forgets the labels listed), and the labels listed since: each as the
// statement's command word (a value form's phrase), a blank and the label
// token ("disegna_cerchio (RAGGIO_X:"), once, in the order met.
void Stmt_KeepLabelsRead(bool keep);
const std::vector<std::string>& Stmt_UnreadLabels();
// Around one statement's offers, while the labels read are kept: the
// labels its command reads are gathered, and once it was taken those it
// gives and its command never read are listed.
class StmtLabelsRead {
public:
    StmtLabelsRead(CInstance* self, int j);
    ~StmtLabelsRead();
    StmtLabelsRead(const StmtLabelsRead&) = delete;
    StmtLabelsRead& operator=(const StmtLabelsRead&) = delete;
    void Taken();

private:
    CInstance* m_self;
    int m_j;
    bool m_kept;
};
