// What a statement has done once in its code's run that changes how it runs
// again: a direction game's move queued or colour set (its family passes it
// by from then on), a text style's size brought down to 100 (it reads 100
// from then on, with nothing told). Kept by instance and statement start, beside the tokens rather than
// in them, so no token is written while a code runs and nothing that stands
// for its tokens has a write to notice.
//
// Invariant: what is noted holds for the instance's code as it was tokenized;
// the code tokenized again, or the instance gone, forgets it
// (Stmt_ForgetProgram), and a new run starts with nothing noted
// (Stmt_ForgetPrograms). The same on both walks.
#pragma once

#include <cstdint>

class CInstance;

enum class StmtOnce : uint8_t {
    GameCommandRan = 1,
    SizeLimited = 2,
};

// Whether the statement at j of self's code did `what` already.
bool Stmt_DoneOnce(CInstance* self, int j, StmtOnce what);
void Stmt_NoteDoneOnce(CInstance* self, int j, StmtOnce what);
// What self's statements did forgotten, and every instance's.
void Stmt_ForgetDoneOnce(CInstance* self);
void Stmt_ForgetAllDoneOnce();
