// The command families' guards: whether a statement whose first tokens are
// `head` names one of the family's commands. Each family's script takes its
// guard as its first step and, where the guard answers false, does nothing
// and touches nothing. A guard reads only those three tokens (no variable,
// no element, no other state), so the dispatcher may keep its answer beside
// the tokens it was given (see dispatcher.cpp). Where a family's commands
// also depend on other state (an element that exists, a character in the
// room), that test comes after the guard, in the script.
#pragma once

#include <string_view>

#include "app/interpreter/statements_state.h"

// The cheap guard of the families whose every command names a word of
// theirs in its command token or in its value form's phrase.
inline bool Guard_Mentions(const StmtHead& head, std::string_view word) {
    return Stmt_Contains(head.first, word) || Stmt_Contains(head.phrase, word);
}

bool Draw_Takes(const StmtHead& head);
bool Sound_Takes(const StmtHead& head);
bool VirtualKeys_Takes(const StmtHead& head);
bool Interface_Takes(const StmtHead& head);
bool Strings_Takes(const StmtHead& head);
bool Randomness_Takes(const StmtHead& head);
bool Maths_Takes(const StmtHead& head);
bool Trigonometry_Takes(const StmtHead& head);
bool Paths_Takes(const StmtHead& head);
bool Miscellaneous_Takes(const StmtHead& head);
bool Dates_Takes(const StmtHead& head);
bool DirectionGame_Takes(const StmtHead& head);
bool TextFiles_Takes(const StmtHead& head);
bool Ciphers_Takes(const StmtHead& head);
bool Arduino_Takes(const StmtHead& head);
bool Particles_Takes(const StmtHead& head);
bool Tables_Takes(const StmtHead& head);
bool Logic_Takes(const StmtHead& head);
bool Debug_Takes(const StmtHead& head);
bool Elements_Takes(const StmtHead& head);
// The external functions compare a statement with the declarations the
// program has made so far, so they have no guard to keep; with none declared
// they do nothing at all, which the dispatcher asks at each offer instead.
bool External_Idle(CInstance* self);
bool PixelArt_Takes(const StmtHead& head);
bool While_Takes(const StmtHead& head);
bool Repeat_Takes(const StmtHead& head);
bool If_Takes(const StmtHead& head);
