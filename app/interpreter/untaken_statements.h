// The statements no command family took. The dispatcher offers every
// statement to every family; one that none took (Stmt_NoteTaken was not
// called while it was offered) is kept here by its first four tokens, and
// the student is told of it once, in a box that names its line and shows
// it; the run goes on past it. The run controller clears the list as a run
// starts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Each statement once, in the order met since the last clear; at most
// kUntakenKept of them.
constexpr size_t kUntakenKept = 256;
const std::vector<std::string>& Stmt_Untaken();
void Stmt_ClearUntaken();

// The box of a statement no family took: its line in the program (from 1;
// 0 when no line holds it as written) and the text shown for it, the line
// as written or the statement's words.
std::string Stmt_UntakenMessage(int line, const std::string& text);

class CInstance;
// The dispatcher's note of the statement at j, which no family took.
void Stmt_NoteUntaken(CInstance* self, int j);

