// The boxes a run shows of its program's faults. One mistake, one box: a
// fault that ends the run (Stmt_ReportRunError, the walk's stop) is the
// run's last word, and a fault after which the run goes on is told once per
// statement. The run controller starts each run afresh.
#pragma once

#include <string>

class CInstance;

// Whether the run has ended with a report (an error, or the walk's stop);
// Stmt_TakeRunEnd marks it ended and answers whether it was not before.
bool Stmt_RunEnded();
bool Stmt_TakeRunEnd();
// A fault the run goes on after (a missing file, a division by zero): the
// box, unless the same statement told the same text before in this run.
void Stmt_TellOnce(CInstance* self, const std::string& message);
// A run starts: nothing is told yet, and no statement is untaken.
void Stmt_RunStarts();
