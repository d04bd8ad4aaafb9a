// The parts a written text embeds. The write commands fill them in their
// own way, not as the evaluators fill "<" ">" parts of a text value: the
// opening mark is "<" and a blank, and the key that is replaced depends on
// what the part names (see text_files.h).
#include <string>
#include <vector>

#include "app/interpreter/expressions.h"
#include "app/interpreter/families/files/text_files.h"
#include "app/interpreter/statements_state.h"

namespace {

constexpr char kOpening[] = "< ";
// Stands in for an opening mark already taken, so the next pass finds the next.
constexpr char kTaken[] = "@<@<@";

struct Part {
    std::string written;  // from the "<" up to, not including, its ">"
    bool closed;
};

}  // namespace

std::string Files_FillWrittenParts(CInstance* self, CInstance* other, const std::string& text) {
    std::vector<Part> parts;
    std::string work = text;
    for (size_t at = work.find(kOpening); at != std::string::npos; at = work.find(kOpening)) {
        const size_t close = work.find('>', at);
        parts.push_back({work.substr(at, close == std::string::npos ? std::string::npos : close - at),
                         close != std::string::npos});
        work = Stmt_ReplaceFirst(work, kOpening, kTaken);
    }
    work = Stmt_ReplaceAll(work, kTaken, kOpening);
    for (const Part& part : parts) {
        // An opening mark with no ">" after it is kept as written: the rest
        // of the text is no expression to evaluate.
        if (!part.closed) continue;
        const std::string expression =
            Stmt_ReplaceAll(Stmt_ReplaceFirst(part.written, kOpening, ""), " ", "");
        const std::string held = Expr_CalculateVar(self, other, expression);
        if (held.empty() || held[0] != '"') {
            std::string value;
            if (!Expr_CalculateString(self, other, expression, &value)) continue;
            work = Stmt_ReplaceAll(work, " < " + expression + " > ", value);
        } else {
            work = Stmt_ReplaceAll(work, "< " + expression + " >", Files_WithoutQuotes(held));
        }
    }
    return work;
}
