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

struct KeptKey {
    const CInstance* self;
    std::string_view text;  // the kept expression's own text, or the text looked up
};
struct KeptHash {
    size_t operator()(const KeptKey& key) const {
        return std::hash<std::string_view>()(key.text) ^ (std::hash<const void*>()(key.self) * 31);
    }
};
struct KeptSame {
    bool operator()(const KeptKey& a, const KeptKey& b) const { return a.self == b.self && a.text == b.text; }
};
// Each key's text is its expression's, which lives as long as the entry.
// Never torn down: the compiled forms hold texts of the memory manager,
// which go with the process.
using Kept = std::unordered_map<KeptKey, std::unique_ptr<ExprKept>, KeptHash, KeptSame>;
Kept& g_kept = *new Kept;

ExprKept* KeptFor(const CInstance* self, std::string_view text) {
    if (auto found = g_kept.find({self, text}); found != g_kept.end()) return found->second.get();
    if (g_kept.size() >= kMostKept) g_kept.clear();
    auto kept = std::make_unique<ExprKept>(std::string(text));
    const KeptKey key{self, kept->text};
    return g_kept.emplace(key, std::move(kept)).first->second.get();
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

void TextArg_ForgetKept() { g_kept.clear(); }
