// Argument texts kept as expressions of their own (see the header).
//
// The kept expressions are found by their text: a program has few argument
// texts, and whatever an expression compiled from depends on beyond its text
// (the instance, its object, the tables) is in its facts, which the kept run
// checks before each use and compiles again when they moved. Nothing here
// holds a value from one run to the next.
#include "app/interpreter/families/text/text_arguments.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"

namespace {

// Texts kept at most; past it every one goes before the next is made, so a
// program that makes its argument texts as it runs cannot grow the store.
constexpr size_t kMostKept = 1024;

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using KeptTexts = std::unordered_map<std::string, std::unique_ptr<ExprKept>, TextHash, std::equal_to<>>;
// Never torn down: the compiled forms hold texts of the memory manager,
// which go with the process.
KeptTexts& g_kept = *new KeptTexts;

ExprKept* KeptFor(std::string_view text) {
    if (auto found = g_kept.find(text); found != g_kept.end()) return found->second.get();
    if (g_kept.size() >= kMostKept) g_kept.clear();
    return g_kept.emplace(std::string(text), std::make_unique<ExprKept>(std::string(text))).first->second.get();
}

}  // namespace

bool TextArg_KeptValue(CInstance* self, CInstance* other, std::string_view text, RValue* value) {
    if (Stmt_ReferenceWalk() || !self) return false;
    CInstance* controller = Stmt_Controller();
    ExprQuickValue quick;
    if (!Expr_RunKept(self, other, controller, Expr_FactsNow(self, controller), *KeptFor(text), &quick)) return false;
    *value = quick.shared ? *quick.shared : Stmt_Text(std::string_view(quick.text, quick.length));
    return true;
}

void TextArg_ForgetKept() { g_kept.clear(); }
