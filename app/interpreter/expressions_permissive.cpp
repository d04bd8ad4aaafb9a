// The permissive evaluator: an arithmetic text that a program holds as a
// value becomes its value text, and a malformed one a quoted failure text,
// so the run never stops over it. It follows the strict evaluator's plan on
// the token arrays as the splitter makes them (empty cells in place):
// innermost brackets first, then powers from the left, products and
// quotients, sums. Intermediate values are written with ten decimals; the
// final value loses its trailing zeros unless a single operand remains, which
// comes back as written («2^10» gives «1024.0000000000»).
#include <charconv>
#include <cmath>
#include <string>

#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

const std::string kFailure = "\"Impossibile risolvere l'espressione\"";
const std::string kFailureBracket = "\"3 Impossibile risolvere l'espressione\"";

// Bracket groups nest at most this deep, and one evaluation takes at most
// this many passes: a resolved operand that brings new brackets with it can
// otherwise feed the bracket step for ever.
constexpr int kMaxDepth = 200;
constexpr int kMaxPasses = 20000;

// Fixed notation with ten decimals, as string_format(v, 20, 10) without its
// padding.
std::string TenDecimals(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[512];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 10).ptr;
    return std::string(text, end);
}

bool IsOperator(const std::string& cell) {
    return cell == "+" || cell == "-" || cell == "*" || cell == "/" || cell == "^";
}

bool IsZero(double x) { return std::fabs(x) <= kExprTolerance; }

class Permissive {
public:
    // Each evaluation, a bracket group's included, starts from fresh working
    // values; the count of passes is shared by all of them.
    Permissive(CInstance* self, CInstance* other, int* passes) : m_self(self), m_other(other), m_passes(passes) {}

    std::string Evaluate(std::string text, int depth);

private:
    // A cell past the end of the array reads as no value.
    bool Undefined(int i) const { return i < 0 || size_t(i) >= m_tokens.cells.size() || m_tokens.IsUndefined(i); }
    const std::string& Cell(int i) const {
        static const std::string empty;
        return Undefined(i) ? empty : m_tokens.cells[size_t(i)];
    }
    void SetCell(int i, std::string text) {
        if (i < 0) return;
        if (size_t(i) >= m_tokens.cells.size()) m_tokens.cells.resize(size_t(i) + 1);
        if (m_tokens.undefinedCell == i) m_tokens.undefinedCell = 0;
        m_tokens.cells[size_t(i)] = std::move(text);
    }
    void Tokenize(const std::string& text) {
        m_tokens = Expr_Tokenize(m_self, m_other, text);
        m_n = Expr_CountPieces(m_tokens.cells);
    }
    std::string Joined() const {
        std::string joined;
        for (size_t i = 1; i < m_tokens.cells.size(); ++i) joined += m_tokens.cells[i];
        return joined;
    }
    int CountCells(const char* a, const char* b) const {
        int count = 0;
        for (size_t i = 1; i < m_tokens.cells.size(); ++i)
            if (m_tokens.cells[i] == a || m_tokens.cells[i] == b) ++count;
        return count;
    }

    // One cycle of a pass: the first of the pass's operators among cells
    // 1 to n - 1 is applied to its neighbours; where there is none, the
    // operands of the last applied operator are taken again.
    void Cycle(const char* first, const char* second);
    bool Alternates(const std::string& text) const;
    double Sum() const;

    CInstance* m_self;
    CInstance* m_other;
    ExprTokens m_tokens;
    int m_n = 0;
    std::string m_a = "0", m_op = "0", m_b = "0";
    bool m_aUndefined = false, m_bUndefined = false;
    double m_x = 0;
    std::string m_joined;
    int* m_passes;
};

void Permissive::Cycle(const char* first, const char* second) {
    int k = m_n;
    for (int i = 1; i <= m_n - 1; ++i)
        if (Cell(i) == first || Cell(i) == second) {
            k = i;
            break;
        }
    if (k != m_n) {
        m_a = Cell(k - 1);
        m_aUndefined = Undefined(k - 1);
        m_op = Cell(k);
        m_b = Cell(k + 1);
        m_bUndefined = Undefined(k + 1);
    }
    m_x = 0;
    if (!m_aUndefined && !m_bUndefined) {
        const double a = Expr_StringIsReal(m_a), b = Expr_StringIsReal(m_b);
        if (m_op == "^" && m_op == first) m_x = std::pow(a, b);
        if (m_op == "*" && m_op == first) m_x = a * b;
        if (m_op == "/" && m_op == second) m_x = a / b;
    }
    // A zero product is written; a zero power or quotient is not.
    if (!IsZero(m_x) || (m_op == "*" && m_op == first)) {
        SetCell(k - 1, TenDecimals(m_x));
        SetCell(k, "");
        SetCell(k + 1, "");
    }
}

bool Permissive::Alternates(const std::string& text) const {
    int operators = 0, operands = 0;
    for (int i = 1; i <= m_n; ++i) {
        if (Undefined(i)) continue;
        const std::string& cell = Cell(i);
        if (IsOperator(cell))
            ++operators;
        else if (cell != "[" && cell != "]" && !cell.empty() && cell != " ")
            ++operands;
    }
    return operators == operands - 1 || Expr_Contains(text, "[-");
}

double Permissive::Sum() const {
    double x = 0;
    const std::string& c1 = Cell(1);
    const std::string& c2 = Cell(2);
    const std::string& c3 = Cell(3);
    if (c2 == "+") x = Expr_StringIsReal(c1) + Expr_StringIsReal(c3);
    if (c2 == "-") x = Expr_StringIsReal(c1) - Expr_StringIsReal(c3);
    if (c2 != "+" && c2 != "-" && c1 != "+" && c1 != "-") x = Expr_StringIsReal(c1);
    if (c1 == "-") x = Expr_StringIsReal(c1 + c2);
    for (int i = 4; i <= m_n - 1; ++i) {
        if (Cell(i) == "+") x += Expr_StringIsReal(Cell(i + 1));
        if (Cell(i) == "-") x -= Expr_StringIsReal(Cell(i + 1));
    }
    return x;
}

std::string Permissive::Evaluate(std::string text, int depth) {
    for (;;) {
        if (depth > kMaxDepth || ++*m_passes > kMaxPasses) return kFailure;
        if (!text.empty() && text[0] == '"') return text;
        Tok_ReplaceFirst(text, "--", "-");
        Tok_ReplaceFirst(text, "(", "[");
        Tok_ReplaceFirst(text, ")", "]");
        if (Tok_Count("[", text) != Tok_Count("]", text)) return kFailure;

        Tokenize(text);
        if (m_n < 3) return Undefined(1) ? "0" : Cell(1);
        if (!Alternates(text)) return kFailure;

        const size_t open = text.rfind('[');
        if (open == std::string::npos) break;
        const size_t close = text.find(']', open + 1);
        if (close == std::string::npos) return kFailureBracket;
        const std::string inner = text.substr(open + 1, close - open - 1);
        const std::string value = Permissive(m_self, m_other, m_passes).Evaluate(inner, depth + 1);
        Tok_ReplaceFirst(text, "[" + inner + "]", value);
    }

    if (Expr_Contains(text, "^")) {
        Tokenize(text);
        const int powers = CountCells("^", "^");
        m_joined.clear();
        if (m_n >= 3 && powers != 0)
            for (int cycle = 0; cycle < powers; ++cycle) {
                if (cycle > 0) Tokenize(m_joined);
                Cycle("^", "^");
                m_joined = Joined();
            }
        if (!m_joined.empty()) {
            Tokenize(m_joined);
            text = m_joined;
        }
    }

    if (Expr_Contains(text, "*") || Expr_Contains(text, "/")) {
        Tokenize(text);
        const int products = CountCells("*", "/");
        if (m_n >= 3) {
            Cycle("*", "/");
            m_joined = Joined();
        }
        for (int cycle = 1; cycle < products; ++cycle) {
            Tokenize(m_joined);
            Cycle("*", "/");
            m_joined = Joined();
        }
    }

    if (Expr_Contains(text, "+") || Expr_Contains(text, "-")) {
        std::string sum;
        for (int i = 1; size_t(i) < m_tokens.cells.size(); ++i) sum += Undefined(i) ? "undefined" : Cell(i);
        Tokenize(sum);
        m_x = Sum();
    }

    std::string result = TenDecimals(m_x);
    if (Expr_Contains(result, ".")) {
        while (!result.empty() && result.back() == '0') result.pop_back();
        if (!result.empty() && result.back() == '.') result.erase(result.find('.'), 1);
    }
    if (m_n >= 3) return result;
    if (Undefined(1)) return "0";
    std::string single = Cell(1);
    Expr_RemoveChar(single, ' ');
    return single;
}

}  // namespace

std::string Expr_EvaluatePermissive(CInstance* self, CInstance* other, const std::string& text) {
    int passes = 0;
    return Permissive(self, other, &passes).Evaluate(text, 0);
}
