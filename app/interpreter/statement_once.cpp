// What statements did once in their run (see the header).
#include "app/interpreter/statement_once.h"

#include <cstdint>
#include <unordered_map>

namespace {

// A byte of StmtOnce bits a statement start, by instance. Few statements
// ever note anything (a move, a text style too large), so the store is
// empty for most runs and a look finds it so at once.
using Notes = std::unordered_map<int, uint8_t>;
std::unordered_map<CInstance*, Notes> g_done;

}  // namespace

bool Stmt_DoneOnce(CInstance* self, int j, StmtOnce what) {
    if (g_done.empty()) return false;
    const auto instance = g_done.find(self);
    if (instance == g_done.end()) return false;
    const auto statement = instance->second.find(j);
    return statement != instance->second.end() && (statement->second & uint8_t(what));
}

void Stmt_NoteDoneOnce(CInstance* self, int j, StmtOnce what) { g_done[self][j] |= uint8_t(what); }

void Stmt_ForgetDoneOnce(CInstance* self) {
    if (!g_done.empty()) g_done.erase(self);
}

void Stmt_ForgetAllDoneOnce() { g_done.clear(); }
