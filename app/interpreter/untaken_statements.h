// The statements no command family took. The dispatcher offers every
// statement to every family; one that none took (Stmt_NoteTaken was not
// called while it was offered) is kept here by its first four tokens, so a
// test can tell a phrase no command recognises from one that ran: the run
// itself goes on silently past it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Each statement once, in the order met since the last clear; at most
// kUntakenKept of them.
constexpr size_t kUntakenKept = 256;
const std::vector<std::string>& Stmt_Untaken();
void Stmt_ClearUntaken();
