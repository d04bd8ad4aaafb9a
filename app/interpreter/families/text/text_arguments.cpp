// Argument texts kept as expressions of their own (see the header).
//
// The kept expressions are found by the instance that runs them and their
// text: a program has few argument texts, and whatever an expression compiled
// from depends on beyond its text (its object, the tables) is in its facts,
// which the kept run checks before each use and compiles again when they
// moved. Keeping them by instance spares two instances that run the same
// statement a compilation at every turn. Nothing here holds a value from one
// run to the next.
#include "app/interpreter/families/text/text_arguments.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"

namespace {

// Texts kept at most over all instances; past it every one goes before the
// next is made, so a program that makes its argument texts as it runs
// cannot grow the store.
constexpr size_t kMostKept = 1024;

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using KeptTexts = std::unordered_map<std::string, std::unique_ptr<ExprKept>, TextHash, std::equal_to<>>;
// Never torn down: the compiled forms hold texts of the memory manager,
// which go with the process.
std::unordered_map<const CInstance*, KeptTexts>& g_kept = *new std::unordered_map<const CInstance*, KeptTexts>;
size_t g_keptCount = 0;
// The instance that ran last and its texts: a loop runs in one instance.
const CInstance* g_lastSelf = nullptr;
KeptTexts* g_last = nullptr;

void Forget() {
    g_kept.clear();
    g_keptCount = 0;
    g_lastSelf = nullptr;
    g_last = nullptr;
}

ExprKept* KeptFor(const CInstance* self, std::string_view text) {
    if (self != g_lastSelf || !g_last) {
        g_last = &g_kept[self];
        g_lastSelf = self;
    }
    if (auto found = g_last->find(text); found != g_last->end()) return found->second.get();
    if (g_keptCount >= kMostKept) {
        Forget();
        return KeptFor(self, text);
    }
    ++g_keptCount;
    return g_last->emplace(std::string(text), std::make_unique<ExprKept>(std::string(text))).first->second.get();
}

}  // namespace

bool TextArg_KeptValue(CInstance* self, CInstance* other, std::string_view text, RValue* value) {
    if (Stmt_ReferenceWalk() || !self) return false;
    CInstance* controller = Stmt_Controller();
    ExprQuickValue quick;
    if (!Expr_RunKept(self, other, controller, Expr_FactsNow(self, controller), *KeptFor(self, text), &quick))
        return false;
    *value = quick.shared ? *quick.shared : Stmt_Text(std::string_view(quick.text, quick.length));
    Stmt_NoteFastForm();
    return true;
}

void TextArg_ForgetKept() { Forget(); }
