// The arithmetic evaluator: the text of one argument or right-hand side
// becomes its value text. Quoted text comes back as it is, a text
// variable's name as its value; anything else is arithmetic over "^", "*",
// "/", "+" and "-" with "[" and "]" for grouping, reduced one operator at a
// time on the expression splitter's tokens, each intermediate value written
// back as fixed text with ten decimals, until one value is left.
//
// The token arrays are kept in locals: the splitter's array is read once
// into a vector of texts, and every reduction works on that vector, so no
// step copies the variable table or rescans it per character.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/expressions_plan.h"
#include "app/interpreter/expressions_scope.h"
#include "app/interpreter/fixed_ten.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/convert.h"
#include "runtime/core/array.h"
#include "runtime/core/native_stack.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/value_print.h"

namespace {

// A cell of a token array: a text, or no value (the splitter's empty piece
// after a trailing operator). Cells that hold a number keep its text form.
struct Cell {
    std::string text;
    bool present = true;
};
using Cells = std::vector<Cell>;

bool IsOperator(std::string_view cell) {
    return cell == "+" || cell == "-" || cell == "*" || cell == "/" || cell == "^";
}

Cells CellsOf(ExprTokens&& tokens) {
    Cells cells;
    cells.reserve(tokens.cells.size());
    for (size_t k = 0; k < tokens.cells.size(); ++k)
        cells.push_back({std::move(tokens.cells[k]), !tokens.IsUndefined(int(k))});
    return cells;
}

// The splitter's array, cell 0 included, taken straight from the splitter
// rather than through a script array, which would cost an array and a text
// per cell on every pass.
Cells Split(CInstance* self, CInstance* other, const std::string& text) {
    // A lone operand (the commonest argument: a number or a name) has no
    // operator, bracket or line break for the splitter to cut at: it makes
    // six cells with the operand resolved in cell 1, built here directly.
    if (!text.empty() && text.find_first_of("+-*/^[]") == std::string::npos) {
        Cells cells(6);
        OperandScope scope{self, other};
        std::string value;
        if (Expr_ResolveIn(scope, text, &value)) cells[1].text = std::move(value);
        else cells[1].present = false;
        return cells;
    }
    return CellsOf(Expr_Tokenize(self, other, text));
}

// Cells that are neither missing nor the empty text, in their order.
void RemoveEmpty(Cells& cells) {
    size_t kept = 0;
    for (size_t k = 0; k < cells.size(); ++k)
        if (cells[k].present && !cells[k].text.empty()) {
            // A cell moved onto itself would lose its text.
            if (kept != k) cells[kept] = std::move(cells[k]);
            ++kept;
        }
    cells.resize(kept);
}

std::string Join(const Cells& cells) {
    std::string joined;
    for (const Cell& cell : cells) joined += cell.text;
    return joined;
}

// The splitter's count of pieces for the joined text of the cells.
inline int CountPiecesOf(std::string_view joined) { return Expr_PiecesIn(joined); }

int CountPieces(const Cells& cells) {
    // Called for every expression: the joined text reuses one buffer.
    thread_local std::string joined;
    joined.clear();
    for (const Cell& cell : cells) joined += cell.text;
    return CountPiecesOf(joined);
}

// A value text that is a text in double quotes, and nothing after it.
bool IsQuotedText(std::string_view text) {
    return text.size() >= 2 && text.front() == '"' && text.find('"', 1) == text.size() - 1;
}

// An operand as the reductions read it: a text in quotes is that text (its
// quotes off); anything else is the number string_is_real reads.
RValue OperandValue(const Cell& cell) {
    if (cell.present && IsQuotedText(cell.text)) return Stmt_Text(std::string_view(cell.text).substr(1, cell.text.size() - 2));
    return RValue(cell.present ? Expr_StringIsReal(cell.text) : 0.0);
}

inline double ApplyNumbers(char op, double a, double b) {
    switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return std::fabs(a) <= 1e-5 ? 0.0 : a / b;
    default: return std::pow(a, b);
    }
}

// The runtime's operators on two operands: numbers compute; two texts added
// are joined in the order written; a number times a text repeats the text.
// Any other mixture the runtime cannot compute: false, with nothing made.
bool Apply(char op, const RValue& left, const RValue& right, RValue* value) {
    const bool leftNumber = left.Kind() != VALUE_STRING, rightNumber = right.Kind() != VALUE_STRING;
    if (leftNumber && rightNumber) {
        *value = RValue(ApplyNumbers(op, RValue_ToReal(&left), RValue_ToReal(&right)));
        return true;
    }
    if (op == '+' && !leftNumber && !rightNumber) {
        *value = left;
        RValue_ConcatStrings(value, &right);
        return true;
    }
    if (op == '*' && leftNumber != rightNumber) {
        *value = leftNumber ? left : right;
        RValue_RepeatString(value, leftNumber ? &right : &left);
        return true;
    }
    return false;
}

enum class Reduced { Not, Done, Mixture };

// Reduces the operator at ci with its neighbours: the value (a number as
// fixed text, a text in quotes) takes the left operand's cell and the empty
// cells go. A mixture the runtime cannot compute changes nothing.
Reduced Reduce(Cells& cells, size_t ci) {
    if (ci == 0 || ci + 1 >= cells.size()) return Reduced::Not;
    const char op = cells[ci].text[0];
    RValue value;
    if (!Apply(op, OperandValue(cells[ci - 1]), OperandValue(cells[ci + 1]), &value)) return Reduced::Mixture;
    cells[ci - 1] = {value.Kind() == VALUE_STRING ? "\"" + std::string(Stmt_TextOf(&value)) + "\""
                                                  : Stmt_FixedText(RValue_ToReal(&value)),
                     true};
    cells[ci].text.clear();
    cells[ci + 1].text.clear();
    RemoveEmpty(cells);
    return Reduced::Done;
}

size_t CountWhere(const Cells& cells, size_t from, std::string_view operators) {
    size_t count = 0;
    for (size_t k = from; k < cells.size(); ++k)
        if (cells[k].text.size() == 1 && operators.find(cells[k].text[0]) != std::string_view::npos) ++count;
    return count;
}

// The first cell below n - 1 holding one of the operators, from `from`.
size_t FindOperator(const Cells& cells, size_t from, int n, std::string_view operators) {
    for (size_t ci = from; int(ci) < n - 1 && ci < cells.size(); ++ci)
        if (cells[ci].text.size() == 1 && operators.find(cells[ci].text[0]) != std::string_view::npos) return ci;
    return std::string::npos;
}


// The word of 1 to 8 bytes as eight bytes in memory order would load it,
// built in a register, the first byte lowest: two loads that meet or
// overlap cover every length, a byte read by both landing at the same place
// from each.
inline uint64_t ShortTextWord(const char* text, size_t count) {
    const auto load = [](const char* at, size_t size) {
        uint64_t word = 0;
        std::memcpy(&word, at, size);
        return word;
    };
    if (count >= 4) return load(text, 4) | (load(text + count - 4, 4) << (8 * (count - 4)));
    if (count >= 2) return load(text, 2) | (load(text + count - 2, 2) << (8 * (count - 2)));
    return uint8_t(text[0]);
}

// The value of 1 to 8 decimal digits, all eight at once: the digits are
// laid in a word behind leading zeros, checked to be digits and combined
// pairwise. False for any byte that is no digit.
inline bool ReadDigits(const char* text, size_t count, uint64_t* value) {
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u;
    uint64_t chunk = ShortTextWord(text, count);
    if (count < 8) chunk = (chunk << (8 * (8 - count))) | (kThrees >> (8 * count));
    // A digit is 0x30 to 0x39: its high half is 3, and still is with 6 added.
    if ((chunk & kHigh) != kThrees || ((chunk + 0x0606060606060606u) & kHigh) != kThrees) return false;
    // The first byte is the most significant digit: pairs, then fours.
    chunk -= kThrees;
    chunk = chunk * 10 + (chunk >> 8);
    chunk = (((chunk & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
             (((chunk >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
            32;
    *value = chunk;
    return true;
}

// A whole number's text, as std::to_chars writes it, into at least 24 bytes.
inline size_t WriteWhole(int64_t value, char* out) {
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    if (magnitude == 0 || magnitude >= 100000000) return size_t(std::to_chars(out, out + 24, value).ptr - out);
    if (value >= 0) return FixedTen_WriteDigits(magnitude, out);
    out[0] = '-';
    return 1 + FixedTen_WriteDigits(magnitude, out + 1);
}

// A whole number of at most fifteen digits, as `real` reads it: every such
// number is a double exactly, so no reading is needed.
inline bool ReadWhole(std::string_view text, double* number) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t digits = text.size() - negative;
    if (digits == 0 || digits > 15) return false;
    const char* first = text.data() + negative;
    uint64_t whole = 0;
    if (digits <= 8) {
        if (!ReadDigits(first, digits, &whole)) return false;
    } else {
        uint64_t high = 0, low = 0;
        if (!ReadDigits(first, digits - 8, &high) || !ReadDigits(first + digits - 8, 8, &low)) return false;
        whole = high * 100000000u + low;
    }
    *number = negative ? -double(whole) : double(whole);
    return true;
}

// The whole numbers the quick assignments last wrote as digits, by the text
// record they went into. A record found holding the very bytes written reads
// as that number, which is what reading the digits would give: the text alone
// decides it. So the next statement's operand takes the number as it is,
// rather than waiting for the digits just written to be read back.
struct WrittenNumber {
    const RefCountedString* record = nullptr;
    uint64_t word = 0;  // the first eight bytes at most, as ShortTextWord loads them
    uint32_t length = 0;
    double number = 0;
    char bytes[sizeof ExprQuickValue::text];  // all of them, for a text past eight bytes
};
constexpr size_t kWrittenNumbers = 64;
WrittenNumber g_writtenNumbers[kWrittenNumbers];

inline WrittenNumber& WrittenNumberOf(const RefCountedString* record) {
    return g_writtenNumbers[(reinterpret_cast<uintptr_t>(record) >> 5) % kWrittenNumbers];
}

// The number a record's text was written from, where it still holds those bytes.
// Only the walk's compiled assignments write notes, so a reference walk
// meets none of its own.
inline bool WrittenNumberIn(const RefCountedString* record, double* number) {
    const WrittenNumber& written = WrittenNumberOf(record);
    // The commonest text, a whole number's digits, is one word compared.
    if (written.record != record || record->m_length != written.length ||
        (written.length <= 8 ? ShortTextWord(record->m_text, written.length) != written.word
                             : std::memcmp(record->m_text, written.bytes, written.length) != 0))
        return false;
    *number = written.number;
    return true;
}

// The powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain number's text (Expr_IsPlainNumber) as `real` reads it. With at
// most fifteen digits in all, the digits N are a double exactly and so is
// the power of ten d decimals divide them by: the one correctly rounded
// division is the double nearest the decimal, which is what the reading
// gives. Longer texts are read by the runtime's reading itself.
double ReadPlainNumber(std::string_view text) {
    const bool negative = text[0] == '-';
    const size_t point = text.find('.');
    const size_t whole = (point == std::string_view::npos ? text.size() : point) - negative;
    const size_t decimals = point == std::string_view::npos ? 0 : text.size() - point - 1;
    if (whole + decimals <= 15 && whole > 0) {
        const auto digitsOf = [](const char* at, size_t count, uint64_t* into) {
            uint64_t value = 0;
            for (size_t done = 0; done < count;) {
                const size_t chunk = std::min<size_t>(8, count - done);
                uint64_t part = 0;
                if (!ReadDigits(at + done, chunk, &part)) return false;
                value = value * uint64_t(kExactTens[chunk]) + part;
                done += chunk;
            }
            *into = value;
            return true;
        };
        uint64_t high = 0, low = 0;
        if (digitsOf(text.data() + negative, whole, &high) &&
            (decimals == 0 || digitsOf(text.data() + point + 1, decimals, &low))) {
            const double number = double(high * uint64_t(kExactTens[decimals]) + low) / kExactTens[decimals];
            return negative ? -number : number;
        }
    }
    char buffer[80];
    if (text.size() < sizeof buffer) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = 0;
        double number = 0;
        return Text_ToReal(buffer, &number) && number == number ? number : 0;
    }
    return Expr_StringIsReal(std::string(text));
}

// A plain number's text as the general reading reads it.
double ReadPlain(const std::string& text) {
    double number;
    return ReadWhole(text, &number) ? number : Expr_StringIsReal(text);
}

// A finite value's fixed text with ten decimals, as the reductions write it,
// into out (false where it does not fit), and the number that text reads
// back as (fixed_ten.h).
constexpr size_t kMostFixedText = 400;
static_assert(kMostFixedText >= kFixedTenMost);

bool WriteTen(double value, char* out, size_t capacity, size_t* length, double* read) {
    if (value - value != 0 || capacity < kFixedTenMost) return false;
    *length = FixedTen_Write(value, out, read);
    return true;
}

// A whole number below 10^15 in size, as floor(value) == value with that
// bound tells it: below the bound the integer conversion is exact, and it
// costs far less than floor on every operand and value.
inline bool IsWholeBelowLimit(double value) { return std::fabs(value) < 1e15 && double(int64_t(value)) == value; }

// A value as the reductions write it: fixed text with ten decimals, or for a
// whole number below 10^15 its digits alone, which is what that text comes
// to once the final value drops its zeros and point.
std::string ReducedText(double value) {
    if (!IsWholeBelowLimit(value)) return Stmt_FixedText(value);
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buffer[24];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, int64_t(value));
    return std::string(buffer, end.ptr);
}

// One operator, the commonest expression ("x + 1"): its level reduces it and
// the others pass it by, so it is reduced without the lists. False, with
// nothing computed, unless both operands are plain numbers and the value is
// one too.
bool ReduceOne(const std::string& left, const std::string& op, const std::string& right, std::string* value) {
    if (op.size() != 1 || std::string_view("^*/+").find(op[0]) == std::string_view::npos) return false;
    // Whole numbers are plain numbers: the commonest operands are read once.
    double a = 0, b = 0;
    if (!ReadWhole(left, &a)) {
        if (!Expr_IsPlainNumber(left)) return false;
        a = Expr_StringIsReal(left);
    }
    if (!ReadWhole(right, &b)) {
        if (!Expr_IsPlainNumber(right)) return false;
        b = Expr_StringIsReal(right);
    }
    // Two numbers: Apply's arithmetic, without a value made for each.
    std::string text = ReducedText(op[0] == '+' ? ApplyNumbers('+', b, a) : ApplyNumbers(op[0], a, b));
    if (!Expr_IsPlainNumber(text)) return false;
    *value = std::move(text);
    return true;
}

// The passes below reduce one operator each and split the whole text again,
// which makes a long sum cost its length squared in time and in memory. For
// the commonest long expression, plain numbers between "^", "*", "/" and
// "+", the same reductions are made in one walk per level: every power from
// the left, then every product and quotient from the left, then every sum
// from the left, each value written as fixed text and read back, as the
// passes do. False, with nothing computed, for any other cells, or when a
// value stops being a plain number (an infinity): the passes take the text.
// The cells are `count` texts, text(k) the k-th, null for one with no value.
// A value of the linear reduction: as the next reduction reads it, and the
// reduction's own result, whose text is the value's.
struct Item {
    double read;
    double computed;
    char op;  // the operator after it, 0 for the last
};

// How a value's text is made and read back: by the general conversions, as
// the evaluator's passes do (the meaning), or by WriteTen, which the compiled
// values use and the walk forms' comparison holds to the general ones.
enum class Reading : uint8_t { General, Exact };

// Every power from the left, then every product and quotient from the left,
// then every sum from the left, over items[0 .. n): each value is written as
// its text and read back, as the passes do; the text is made only where that
// can change the number (a whole number's digits read back as the same
// number). False where a value stops being a plain number (an infinity).
// Never inlined: the general reading's text would otherwise sit in the
// frame of every nested evaluation that reduces a plain sum, and a deep
// expression would find the stack short sooner (far sooner under the
// address sanitizer, which keeps each local apart).
[[gnu::noinline]] bool ReduceItems(Item* items, size_t& n, Reading reading) {
    // The levels by rank: 1 powers, 2 products and quotients, 3 sums.
    const auto rank = [](char op) { return op == '^' ? 1 : op == '*' || op == '/' ? 2 : op == '+' ? 3 : 0; };
    const auto level = [&](int of) {
        size_t kept = 0;
        for (size_t k = 1; k < n; ++k) {
            Item& left = items[kept];
            if (rank(left.op) != of) {
                items[++kept] = items[k];
                continue;
            }
            const double a = left.read, b = items[k].read;
            const double computed = left.op == '+' ? ApplyNumbers('+', b, a) : ApplyNumbers(left.op, a, b);
            double read = computed;
            if (!IsWholeBelowLimit(computed)) {
                if (reading == Reading::General) {
                    const std::string written = ReducedText(computed);
                    if (!Expr_IsPlainNumber(written)) return false;
                    read = Expr_StringIsReal(written);
                } else {
                    if (computed - computed != 0) return false;
                    read = FixedTen_Read(computed);
                }
            }
            left = {read, computed, items[k].op};
        }
        n = kept + 1;
        return true;
    };
    return level(1) && level(2) && level(3);
}

// The passes below reduce one operator each and split the whole text again,
// which makes a long sum cost its length squared in time and in memory. For
// the commonest long expression, plain numbers between "^", "*", "/" and
// "+", the same reductions are made in one walk per level (ReduceItems).
// False, with nothing computed, for any other cells, or when a value stops
// being a plain number: the passes take the text. The cells are `count`
// texts, text(k) the k-th, null for one with no value.
// Never inlined, as ReduceItems: its list and texts would otherwise sit in
// the frame of every nested evaluation.
template <typename CellOf>
[[gnu::noinline]] bool ReduceLinear(size_t count, CellOf text, std::string* value) {
    if (count < 3 || count % 2 == 0) return false;
    if (count == 3) {
        if (!text(0) || !text(1) || !text(2)) return false;
        return ReduceOne(*text(0), *text(1), *text(2), value);
    }
    std::vector<Item> items;
    items.reserve(count / 2 + 1);
    for (size_t k = 0; k < count; k += 2) {
        const std::string* operand = text(k);
        const std::string* op = k + 1 < count ? text(k + 1) : nullptr;
        if (!operand || !Expr_IsPlainNumber(*operand)) return false;
        if (k + 1 < count && (!op || op->size() != 1 || std::string_view("^*/+").find((*op)[0]) == std::string_view::npos))
            return false;
        const double read = ReadPlain(*operand);
        items.push_back({read, read, op ? (*op)[0] : '\0'});
    }
    size_t n = items.size();
    if (!ReduceItems(items.data(), n, Reading::General)) return false;
    *value = ReducedText(items[0].computed);
    return true;
}

enum class ExpressionError { Brackets, Shape, Reversed, TooLong, Mixture };

// A text too long to show whole in a message box shows its start.
constexpr size_t kShownLength = 200;

// A malformed expression ends the program's run: the report, then no value.
void ReportExpression(CInstance* self, const std::string& text, ExpressionError error) {
    // An expression too long for the evaluator is told once: the run stops
    // with the report (as with every report), and every pass still under way
    // finds it stopped.
    if (error == ExpressionError::TooLong && !Stmt_WalkGoesOn()) return;
    std::string shown = Stmt_ReplaceAll(Stmt_ReplaceAll(text, "[", "("), "]", ")");
    if (error == ExpressionError::TooLong && shown.size() > kShownLength) shown = shown.substr(0, kShownLength) + " ...";
    std::string causes;
    int room = kRoomIntro;
    switch (error) {
    case ExpressionError::Brackets:
        causes = "1 - Manca un operatore tra due valori ( + , - , * , / , ^ ) \r\n"
                 "2 - Il nome di una variabile composta da più parole è scritto in modo sbagliato (ad esempio "
                 "'gatto blu' al posto di 'gatto_blu')";
        room = kRoomEditor;
        break;
    case ExpressionError::Shape:
        causes = "1 - Hai scritto un operatore di troppo ( + , - , * , / , ^ ) \r\n"
                 "2 - Hai scritto troppi spazi bianchi tra i valori oppure sei andato a capo";
        break;
    case ExpressionError::Reversed:
        causes = "1 - Hai invertito le parentesi tonde: hai scritto ')' prima di '('";
        break;
    case ExpressionError::TooLong:
        causes = "1 - L'espressione è troppo lunga o ha troppe parentesi: dividila in più istruzioni, salvando i "
                 "risultati parziali in variabili";
        room = kRoomEditor;
        break;
    case ExpressionError::Mixture:
        causes = "1 - Hai usato un testo in un calcolo: due testi si possono unire con + e un testo si può ripetere "
                 "moltiplicandolo per un numero, ma con un testo non si possono fare altri calcoli\r\n"
                 "2 - Per scrivere un numero dentro un testo, mettilo tra < e > nel testo (ad esempio \"punti: <p>\")";
        room = kRoomEditor;
        break;
    }
    const std::string message = "Errore nell'espressione:\r\n" + Stmt_Rule() + "\r\n\r\n" + shown + "\r\n" +
                                Stmt_Rule() +
                                "\r\n\r\nEsecuzione fallita: impossibile interpretare correttamente il codice!"
                                "\r\n\r\nEcco le possibili cause:\r\n" +
                                causes;
    Stmt_ReportRunError(self, message, room);
}

size_t CountOutsideQuotes(std::string_view text, char c) {
    size_t count = 0;
    bool quoted = false;
    for (char k : text) {
        if (k == '"') quoted = !quoted;
        else count += !quoted && k == c;
    }
    return count;
}

// The last occurrence of c outside the texts in quotes.
size_t RFindOutsideQuotes(std::string_view text, char c) {
    size_t found = std::string::npos;
    bool quoted = false;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"') quoted = !quoted;
        else if (!quoted && text[at] == c) found = at;
    }
    return found;
}

// A text kept with its line breaks is no expression: the splitter makes it
// one empty piece, and no operator of it is checked.
bool HasExtraOperator(std::string_view text) {
    return !Stmt_Contains(text, "/carriage_return/") && Expr_HasExtraOperator(text);
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A text that opens with a quote and holds one text in quotes, or no
// closing quote at all: its value is itself.
bool IsOneLiteral(std::string_view text) {
    if (text.empty() || text[0] != '"') return false;
    const size_t close = text.find('"', 1);
    return close == std::string_view::npos || close + 1 == text.size();
}

// Letters, digits and underscores only: a text that names a variable and
// holds no part, bracket or operator.
bool IsPlainName(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

// A group of a text that has a plan is part of the statement's text too:
// it has one of its own (see step 7).
RValue Evaluate(CInstance* self, CInstance* other, std::string text, bool groupOfPlanned = false);

// The first occurrence of c outside the texts in quotes, from `from` on.
size_t FindOutsideQuotes(std::string_view text, char c, size_t from = 0) {
    bool quoted = false;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"') quoted = !quoted;
        else if (!quoted && at >= from && text[at] == c) return at;
    }
    return std::string::npos;
}

bool StartsAName(char c) { return IsAsciiLetter(c) || c == '_' || c == '|'; }

// A name signed after an operator ("3*-y", "2^-x") is 0 minus the name, in
// a group of its own: "3*[0-y]". A name's value is found only once the text
// is cut, and the sign of a number is read with the number, not the sign
// of a name.
std::string GroupSignedNames(std::string text) {
    ExprCut cut;
    bool before = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const bool op = cut.Take(text[at]);
        const bool sign = !op && text[at] == '-' && before;
        before = op;
        if (!sign || at + 1 >= text.size() || !StartsAName(text[at + 1])) continue;
        size_t end = at + 1;
        while (end < text.size() && !ExprCut::IsOperatorChar(text[end]) && text[end] != '[' && text[end] != ']' &&
               text[end] != '"')
            ++end;
        text = text.substr(0, at) + "[0-" + text.substr(at + 1, end - at - 1) + "]" + text.substr(end);
        return GroupSignedNames(std::move(text));
    }
    return text;
}

// Step 3's edits, which depend on the text alone: the first "(" and ")"
// outside the texts in quotes become brackets, a plus that opens the text
// before an operand signs it and goes, a negated name opening the text
// reads as 0 minus it, and a signed name after an operator is 0 minus it in
// a group. Most texts hold none of the marks: no copy is made for those.
std::string Prepare(std::string text) {
    if (text.size() > 1 && text[0] == '+' && !ExprCut::IsOperatorChar(text[1])) text.erase(0, 1);
    if (const size_t open = FindOutsideQuotes(text, '('); open != std::string::npos) text[open] = '[';
    if (const size_t close = FindOutsideQuotes(text, ')'); close != std::string::npos) text[close] = ']';
    if (text.size() > 1 && text[0] == '-' && IsAsciiLetter(text[1])) text.insert(0, "0");
    if (text.find('-', 1) != std::string::npos) text = GroupSignedNames(std::move(text));
    return text;
}

// Whether the text is one bracket group from its first character to its
// last: the "[" it opens with is closed by its last "]".
bool IsOneGroup(std::string_view text) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
    int depth = 0;
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        depth += text[at] == '[';
        depth -= text[at] == ']';
        if (depth == 0) return false;
    }
    return true;
}

// The final value: a number's text without trailing zeros or point; a
// text in quotes as it is.
RValue FinishText(std::string_view value) {
    if (IsQuotedText(value)) return Stmt_Text(value);
    // The commonest final value, a whole number's digits, has nothing to drop.
    if (value.find_first_of(" .") == std::string_view::npos) return Stmt_Text(value);
    std::string r = value.find(' ') == std::string_view::npos ? std::string(value) : Stmt_ReplaceAll(value, " ", "");
    if (r.find('.') != std::string::npos) {
        while (!r.empty() && r.back() == '0') r.pop_back();
        if (!r.empty() && r.back() == '.') r.erase(r.find('.'), 1);
    }
    return Stmt_Text(r);
}

// A mixture of a text and a number, or of two texts, that the runtime
// cannot compute: told in Italian, then no value.
RValue Mixture(CInstance* self, const std::string& text) {
    ReportExpression(self, text, ExpressionError::Mixture);
    RValue undefined;
    undefined.SetUndefinedNoRelease();
    return undefined;
}

RValue Finish(const Cells& cells) { return cells.empty() ? Stmt_Text("0") : FinishText(cells[0].text); }

// Nesting of the evaluator's own calls, one per bracket group and reduction:
// at most this deep, and never so deep that less native stack is left than
// the report of the too-long text and the calls under one pass take (the
// thread's stack may be far smaller than the usual 8 MB, a sanitizer's
// frames far larger).
constexpr int kMaxDepth = 4000;
constexpr size_t kStackKeptBack = 256 * 1024;
int g_depth = 0;
struct DepthScope {
    DepthScope() : level(++g_depth) {}
    ~DepthScope() { --g_depth; }
    int level;
};

// Nesting of the passes that only put a name's value text in its place:
// a chain of variables whose values name each other is short, a name that
// leads back to itself never ends.
constexpr int kMaxExpansions = 64;
int g_expansions = 0;
struct ExpansionScope {
    explicit ExpansionScope(bool counts) : counted(counts), level(counts ? ++g_expansions : g_expansions) {}
    ~ExpansionScope() { g_expansions -= counted; }
    bool counted;
    int level;
};

RValue Evaluate(CInstance* self, CInstance* other, std::string text, bool groupOfPlanned) {
    DepthScope depth;
    RValue undefined;
    undefined.SetUndefinedNoRelease();

    // 1-2: quoted text, and a name whose program variable holds quoted text.
    // A text in quotes followed by more ("q"+"a") is an expression.
    if (IsOneLiteral(text)) return Stmt_Text(text);
    // A name alone has nothing to fill in, and its value is what
    // calculate_var reads: the commonest read of a text needs no plan.
    if (IsPlainName(text)) {
        const RValue* value = Stmt_ProgramValue(text);
        if (value && Stmt_TextOf(value).substr(0, 1) == "\"") return *value;
    }
    // The outermost call's text is most often a statement's own, met again
    // on every pass: its plan decides what the text alone decides, and
    // which rule finds each name. The texts a pass builds from values are
    // met once each and have none, nor have the calls an operand's own
    // resolution makes while the outer call's cells are being filled.
    OperandScope scope{self, other};
    const ExprPlan* plan = depth.level == 1 || groupOfPlanned ? Expr_PlanOf(scope, text, Prepare) : nullptr;
    {
        const RValue* value = plan ? Stmt_ProgramValueAmong(scope.Controller(), plan->entries) : Stmt_ProgramValue(text);
        if (value && Stmt_TextOf(value).substr(0, 1) == "\"") {
            RValue expanded = Stmt_Call(kxl_Script_calculate_expression_in_string, self, other, {Stmt_Text(text)});
            return Stmt_Call(kxl_Script_calculate_var, self, other, {expanded});
        }
    }

    if (depth.level > kMaxDepth || NativeStack_Left() < kStackKeptBack) {
        ReportExpression(self, text, ExpressionError::TooLong);
        return undefined;
    }
    // Every pass after the first counts against the frame's ten seconds: a
    // long text of many passes stops with the run.
    if (depth.level > 1 && !Stmt_WalkGoesOn()) return undefined;

    // 3: the first "(" and ")" only; a negated name reads as 0 minus it.
    text = plan ? plan->prepared : Prepare(std::move(text));

    // 4: brackets that do not pair.
    if (plan ? !plan->bracketsPair : CountOutsideQuotes(text, '[') != CountOutsideQuotes(text, ']')) {
        ReportExpression(self, text, ExpressionError::Brackets);
        return undefined;
    }
    // An operator too many, wherever it stands: a text whose operands and
    // operators do not alternate has no value, whatever its cut resolves to.
    if (plan ? plan->extraOperator : HasExtraOperator(text)) {
        ReportExpression(self, text, ExpressionError::Shape);
        return undefined;
    }

    // A whole text in one bracket group is the value of what it holds:
    // "[1]" is 1 and "[[2*3]]" is 6, as "[1]+1" is 2.
    if (IsOneGroup(text)) return Evaluate(self, other, text.substr(1, text.size() - 2), plan != nullptr);

    // 5: a single operand comes back as the splitter resolved it.
    Cells t;
    if (plan) {
        // The cells are filled in place, pass after pass, with no array made:
        // only the outermost call and its groups, one after the other, have
        // a plan, so one set of cells serves.
        static ExprTokens cells;
        cells.cells.resize(plan->cut.cellCount);
        for (std::string& cell : cells.cells) cell.clear();
        cells.undefinedCell = 0;
        Expr_ResolvePlanned(scope, *plan, cells);
        // A single operand whose value is no expression comes back as it is.
        if (plan->cut.pieces.size() == 1 && CountPiecesOf(cells.cells[1]) < 3)
            return Stmt_Text(cells.IsUndefined(1) ? "0" : cells.cells[1]);
        // Plain numbers and operators in turn: steps 5 and 6 pass them (the
        // splitter counts one piece a cell, a "-" after "^" joining the
        // operator's), and the reduction below gives this value.
        std::string value;
        const auto cell = [&](size_t k) { return &cells.cells[k + 1]; };
        if (!plan->grouped && cells.undefinedCell == 0 && ReduceLinear(plan->cut.pieces.size(), cell, &value))
            return FinishText(value);
        t = CellsOf(std::move(cells));
    } else {
        t = Split(self, other, text);
    }
    const int n = CountPieces(t);
    if (n < 3) {
        if (t.size() > 1 && t[1].present) return Stmt_Text(t[1].text);
        return Stmt_Text("0");
    }

    // 6: operands and operators must alternate; "[-" skips the check.
    {
        int operators = 0, values = 0, opening = 0, closing = 0;
        for (int m = 1; m <= n; ++m) {
            const Cell* cell = size_t(m) < t.size() ? &t[size_t(m)] : nullptr;
            const std::string_view piece = cell && cell->present ? std::string_view(cell->text) : std::string_view();
            if (IsOperator(piece)) {
                ++operators;
            } else if (piece != "[" && piece != "]" && !piece.empty() && piece != " ") {
                ++values;
                // A text in quotes may hold any bracket.
                if (!IsQuotedText(piece)) {
                    opening += Stmt_Contains(piece, "(");
                    closing += Stmt_Contains(piece, ")");
                }
            }
        }
        if ((operators != values - 1 || opening != 0 || closing != 0) && !Stmt_Contains(text, "[-")) {
            ReportExpression(self, text, ExpressionError::Shape);
            return undefined;
        }
    }

    // Plain numbers and operators alone: every pass at once, in linear time.
    if (text.find('[') == std::string::npos) {
        RemoveEmpty(t);
        std::string value;
        const auto cell = [&](size_t k) { return t[k].present ? &t[k].text : nullptr; };
        if (ReduceLinear(t.size(), cell, &value)) return FinishText(value);
    }

    // 7: the last group first, evaluated on its own and put back as a value.
    if (const size_t last = RFindOutsideQuotes(text, '['); last != std::string::npos) {
        const size_t close = FindOutsideQuotes(text, ']', last + 1);
        if (close == std::string::npos) {
            ReportExpression(self, text, ExpressionError::Reversed);
            return undefined;
        }
        const std::string inner = text.substr(last + 1, close - last - 1);
        // Each pass keeps nothing of the whole text while the next runs, or
        // a long text would be held once per pass. This call is done with
        // its plan and its cells: the group may use the ones they share.
        Cells().swap(t);
        RValue value = Evaluate(self, other, inner, plan != nullptr);
        if (value.Kind() != VALUE_STRING) return undefined;
        text = Stmt_ReplaceFirst(text, "[" + inner + "]", Stmt_TextOf(&value));
        return Evaluate(self, other, std::move(text));
    }

    // 8: powers, the leftmost first.
    // A text is split again only once a reduction has changed it: the split
    // of step 5 serves every step that meets the same text.
    bool reduced = false;
    std::string firstText = text;
    Cells v = std::move(t);
    RemoveEmpty(v);
    for (size_t u = CountWhere(v, 1, "^"); u > 0; --u) {
        if (text != firstText) {
            v = Split(self, other, text);
            RemoveEmpty(v);
        }
        const size_t ci = FindOperator(v, 0, CountPieces(v), "^");
        const Reduced power = ci == std::string::npos ? Reduced::Not : Reduce(v, ci);
        if (power == Reduced::Mixture) return Mixture(self, text);
        if (power == Reduced::Not) break;
        reduced = true;
        text = Join(v);
    }

    // 9: one product or quotient, the leftmost; the rest by the next call.
    if (text.find_first_of("*/") != std::string::npos) {
        if (text != firstText) {
            v = Split(self, other, text);
            RemoveEmpty(v);
        }
        if (CountWhere(v, 1, "*/") >= 1) {
            const size_t ci = FindOperator(v, 0, CountPieces(v), "*/");
            const Reduced product = ci == std::string::npos ? Reduced::Not : Reduce(v, ci);
            if (product == Reduced::Mixture) return Mixture(self, text);
            reduced |= product == Reduced::Done;
        }
    }

    // 10-11: one sum, the leftmost, once no multiplicative operator is left.
    if (text.find_first_of("+-") != std::string::npos && CountWhere(v, 1, "^/*") == 0) {
        RemoveEmpty(v);
        const size_t i = FindOperator(v, 1, CountPieces(v), "+-");
        const Reduced sum = i == std::string::npos ? Reduced::Not : Reduce(v, i);
        if (sum == Reduced::Mixture) return Mixture(self, text);
        reduced |= sum == Reduced::Done;
    }

    // 12: one value left, or another pass over what remains. A pass may
    // reduce nothing and still leave a new text: a name whose value is
    // itself an expression (a variable's first value before the declaration
    // pass has evaluated it, "r" holding "21*2") resolves to that text,
    // which the next pass evaluates.
    RemoveEmpty(v);
    if (CountPieces(v) < 3) return Finish(v);
    std::string next = Join(v);
    // A pass that neither reduced nor changed the text would meet the same
    // text again, forever (an operator the splitter leaves first, as after
    // "[-"); names whose values lead back to themselves ("a" holding "[a]+1")
    // expand without end: both are reported as malformed, as is a text
    // nested too deep for the stack.
    ExpansionScope expansion(!reduced);
    if ((!reduced && next == text) || expansion.level > kMaxExpansions) {
        ReportExpression(self, text, ExpressionError::Shape);
        return undefined;
    }
    Cells().swap(v);
    std::string().swap(text);
    std::string().swap(firstText);
    return Evaluate(self, other, std::move(next));
}

}  // namespace

void Expr_ReportShape(CInstance* self, const std::string& text) { ReportExpression(self, text, ExpressionError::Shape); }
void Expr_ReportMixture(CInstance* self, const std::string& text) { ReportExpression(self, text, ExpressionError::Mixture); }

RValue& kxl_Script_calculate_string(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_calculate_string", 0);
    ArrayOwnerScope owner;
    // An evaluation's own inner calls are part of it.
    if (g_depth == 0) ++g_stmtWalkCounts.text;
    std::string text;
    if (argc > 0 && args[0]) {
        if (args[0]->Kind() == VALUE_STRING) text = Stmt_TextOf(args[0]);
        else if (args[0]->Kind() == VALUE_UNDEFINED || args[0]->Kind() == VALUE_UNSET) text.clear();
        else text = RValue_ToText(args[0]);
    }
    if (IsOneLiteral(text) && argc > 0 && args[0]->Kind() == VALUE_STRING) {
        result = *args[0];
        return result;
    }
    result = Evaluate(self, other, std::move(text));
    return result;
}

namespace {

// The most operands a compiled text keeps: longer sums are rare in loops
// and take the evaluator.
constexpr size_t kMostCompiledOperands = 16;
constexpr size_t kMostCompiledGroups = 4;

// RValue_ArrayElementPtr of a member, read here where the member holds an
// array: every operand of every pass reads two.
inline const RValue* ElementOf(const RValue* member, int index) {
    if (!member) return nullptr;
    if (member->Kind() != VALUE_ARRAY || !member->pArray) return RValue_ArrayElementPtr(member, index);
    const RValueArray* array = member->pArray;
    return index >= 0 && index < array->m_length ? &array->m_elements[index] : nullptr;
}

// The cells of the names' and the values' members of a table the compiled
// values read, found at a run and kept for the next: a member's cell stays
// where it is until the count of member cells given back moves
// (statements_state.cpp), so while that count and the table stand a run
// reads its entries through these rather than looking both members up for
// every operand. Only the cells are kept: the arrays they hold, the names
// and the values are read anew. One is kept for the operands of the
// instance's own table and one for the program's; they are kept apart from
// the compiled forms, whose records every pass reads and which stay small.
struct TableCells {
    const CInstance* table = nullptr;
    uint32_t freed = 0;
    const RValue* names = nullptr;
    const RValue* values = nullptr;
};
TableCells g_ownCells, g_programCells;

// The cells of the table's names and values looked up, and kept for the
// next run; nothing is kept of a member not found, which a later write may
// make, nor on the reference walk, which keeps no cell.
[[gnu::noinline]] const TableCells& FindCells(CInstance* table, uint32_t freed, TableCells& kept, TableCells& unkept) {
    unkept = TableCells();
    if (!table) return unkept;
    unkept.names = Stmt_Member(table, g_var_vari);
    unkept.values = Stmt_Member(table, g_var_val);
    kept = TableCells();
    if (!unkept.names || !unkept.values || Stmt_ReferenceWalk()) return unkept;
    kept = unkept;
    kept.table = table;
    kept.freed = freed;
    return kept;
}

// The cells of the table's names and values, the kept ones where they still
// stand; `unkept` holds any found but not kept.
[[gnu::always_inline]] inline const TableCells& CellsOf(CInstance* table, uint32_t freed, TableCells& kept,
                                                        TableCells& unkept) {
    if (kept.table == table && kept.freed == freed && table) return kept;
    return FindCells(table, freed, kept, unkept);
}

// An operand's entry value in place, as its table's cells hold it; null where
// the entry no longer holds the operand's name.
inline const RValue* NamedEntryValue(const TableCells& table, const ExprCompiled::Operand& operand) {
    const RValue* name = ElementOf(table.names, operand.index);
    if (!name || name->Kind() != VALUE_STRING || name->pRefString != operand.name.pRefString) return nullptr;
    return ElementOf(table.values, operand.index);
}

// An entry's value text in place; false where the entry no longer holds its
// name or has no text value.
bool EntryText(const TableCells& table, const ExprCompiled::Operand& operand, std::string_view* text) {
    const RValue* value = NamedEntryValue(table, operand);
    if (!value || value->Kind() != VALUE_STRING || !value->pRefString) return false;
    *text = Stmt_TextOf(value);
    return true;
}

// A plain number's text as the reduction reads it; false for any other text.
inline bool ReadOperand(std::string_view text, double* number) {
    if (ReadWhole(text, number)) return true;
    if (!Expr_IsPlainNumber(text)) return false;
    *number = ReadPlainNumber(text);
    return true;
}

// The number the reduction reads for an entry's value: a text as the cell
// gives it, a number cell as its text (its digits, for a whole number) is read.
bool EntryNumber(const TableCells& table, const ExprCompiled::Operand& operand, double* number) {
    const RValue* value = NamedEntryValue(table, operand);
    if (!value) return false;
    if (value->Kind() == VALUE_STRING)
        return value->pRefString &&
               (WrittenNumberIn(value->pRefString, number) || ReadOperand(Stmt_TextOf(value), number));
    if (value->Kind() != VALUE_NUMBER || !IsWholeBelowLimit(value->val))
        return false;
    *number = value->val + 0.0;  // minus zero writes "0"
    return true;
}

// A subtraction's operand as the splitter leaves it: the runtime's text of
// 0 minus it (two decimals for a fraction), read back.
bool Negate(double* number) {
    const double negated = 0 - *number;
    if (IsWholeBelowLimit(negated)) {
        *number = negated;
        return true;
    }
    const std::string text = Expr_NumberText(negated);
    return ReadOperand(text, number);
}

// The loop counter as the named value gives it (expressions_named.cpp): the
// walking program's, else the evaluating instance's; one that never counted
// reads "0". Only a whole number is taken: any other counter's text has
// the runtime's two decimals, which the evaluator writes.
bool RepetitionNumber(CInstance* self, double* number) {
    CInstance* walker = Stmt_Walker();
    const RValue* counter = Stmt_Member(walker ? walker : self, g_var_ripetizione);
    if (!counter || counter->Kind() == VALUE_UNSET) {
        *number = 0;
        return true;
    }
    if (counter->Kind() != VALUE_NUMBER || !IsWholeBelowLimit(counter->val)) return false;
    *number = counter->val + 0.0;  // minus zero writes "0"
    return true;
}

// The number a named value's text reads as, as an entry's is read.
bool NamedNumber(CInstance* self, int row, double* number) {
    std::string text;
    Expr_NamedRowValue(self, row, &text);
    return ReadOperand(text, number);
}

const RValue* EntryValue(const TableCells& table, const ExprCompiled::Operand& operand) {
    return table.values ? RValue_ArrayElementPtr(table.values, operand.index) : nullptr;
}

}  // namespace

void Expr_Compile(CInstance* self, CInstance* other, const std::string& text, ExprCompiled* compiled) {
    using Kind = OperandRule::Kind;
    *compiled = ExprCompiled();
    // One quoted text comes back as it is, its own literal; a text in
    // quotes followed by more, or any text without a controller (every
    // piece is searched for), the evaluator takes.
    if (IsOneLiteral(text)) {
        compiled->literal = Stmt_Text(text);
        compiled->shape = ExprCompiled::Shape::Literal;
        return;
    }
    if (text.empty() || text[0] == '"') return;
    OperandScope scope{self, other};
    if (!scope.Controller()) return;
    const ExprPlan* plan = Expr_PlanOf(scope, text, Prepare);
    if (!plan || !plan->bracketsPair) return;
    std::vector<std::string> pieces = plan->cut.pieces;
    std::vector<OperandRule> rules = plan->rules;
    if (pieces.empty() || pieces.size() % 2 == 0 || rules.size() != pieces.size() ||
        pieces.size() > 2 * kMostCompiledOperands - 1)
        return;
    // Groups side by side, none in another, with operators between them and
    // the rest: the passes evaluate the last group on its own and put its
    // value text in its place, then the one before it, each value read back
    // where its group stood.
    struct Span {
        size_t first, last;
    };
    std::vector<Span> groups;
    if (plan->grouped) {
        if (plan->prepared.find_first_of("()") != std::string::npos) return;
        for (size_t k = 0; k < pieces.size(); ++k) {
            const std::string& piece = pieces[k];
            const size_t opening = piece.find('['), closing = piece.find(']');
            if (opening == std::string::npos && closing == std::string::npos) continue;
            if (k % 2 || piece.size() < 2) return;
            if (opening == 0 && closing == std::string::npos && piece.find('[', 1) == std::string::npos) {
                if (!groups.empty() && groups.back().last == size_t(-1)) return;
                groups.push_back({k, size_t(-1)});
            } else if (opening == std::string::npos && closing == piece.size() - 1) {
                if (groups.empty() || groups.back().last != size_t(-1)) return;
                groups.back().last = k;
            } else {
                return;
            }
        }
        if (groups.empty() || groups.back().last == size_t(-1) || groups.size() > kMostCompiledGroups) return;
        // A text that is one group is the value it holds, taken apart.
        if (groups.size() == 1 && groups[0].first == 0 && groups[0].last + 1 == pieces.size()) return;
        for (const Span& group : groups) {
            pieces[group.first].erase(0, 1);
            pieces[group.last].pop_back();
            // The group's pieces are found as the group's own text finds them.
            for (size_t k = group.first; k <= group.last; k += 2) rules[k] = Expr_RuleOf(scope, pieces[k]);
        }
    }
    const auto entryOperand = [&](size_t k, ExprCompiled::Operand* operand) {
        const OperandRule& rule = rules[k];
        if (rule.kind != Kind::OwnEntry && rule.kind != Kind::ProgramEntry) return false;
        operand->kind = rule.kind == Kind::OwnEntry ? ExprCompiled::Operand::Kind::Own : ExprCompiled::Operand::Kind::Program;
        operand->index = rule.index;
        CInstance* table = rule.kind == Kind::OwnEntry ? self : scope.Controller();
        const RValue* names = Stmt_Member(table, g_var_vari);
        const RValue* name = names ? RValue_ArrayElementPtr(names, rule.index) : nullptr;
        if (!name || name->Kind() != VALUE_STRING || !name->pRefString || Stmt_TextOf(name) != pieces[k]) return false;
        operand->name = *name;
        return true;
    };
    std::vector<ExprCompiled::Operand> operands;
    if (pieces.size() == 1) {
        ExprCompiled::Operand operand;
        if (entryOperand(0, &operand)) {
            operands.push_back(std::move(operand));
            compiled->shape = ExprCompiled::Shape::Entry;
        } else if (const int row = rules[0].kind == Kind::Named ? Expr_NamedRowOf(pieces[0]) : -1; row >= 0) {
            operand.kind = ExprCompiled::Operand::Kind::Named;
            operand.index = row;
            operands.push_back(std::move(operand));
            compiled->shape = ExprCompiled::Shape::Named;
        } else if (plan->rules[0].kind == Kind::AsWritten && pieces[0] != "-" && CountPiecesOf(pieces[0]) < 3) {
            // A lone minus is edited into a sum by the splitter; any other
            // piece as written is the value.
            compiled->literal = Stmt_Text(pieces[0]);
            compiled->literalReadable = ReadOperand(pieces[0], &compiled->literalNumber);
            compiled->shape = ExprCompiled::Shape::Literal;
        } else {
            return;
        }
    } else {
        // The operands of pieces[from .. to] in turn, a linear text.
        const auto linear = [&](size_t from, size_t to, std::vector<ExprCompiled::Operand>* into) {
            bool negated = false;
            for (size_t k = from; k <= to; k += 2) {
                ExprCompiled::Operand operand;
                const auto group = std::find_if(groups.begin(), groups.end(), [&](const Span& g) { return g.first == k; });
                if (into == &operands && group != groups.end()) {
                    operand.kind = ExprCompiled::Operand::Kind::Group;
                    operand.index = int(group - groups.begin());
                    k = group->last;
                } else if (rules[k].kind == Kind::Named && pieces[k] == "ripetizione") {
                    operand.kind = ExprCompiled::Operand::Kind::Repetition;
                } else if (const int row = rules[k].kind == Kind::Named ? Expr_NamedRowOf(pieces[k]) : -1; row >= 0) {
                    operand.kind = ExprCompiled::Operand::Kind::Named;
                    operand.index = row;
                } else if (!entryOperand(k, &operand)) {
                    if (rules[k].kind != Kind::AsWritten || !ReadOperand(pieces[k], &operand.number)) return false;
                    operand.kind = ExprCompiled::Operand::Kind::Number;
                }
                operand.negated = negated;
                negated = false;
                if (k + 1 <= to) {
                    const std::string& op = pieces[k + 1];
                    if (rules[k + 1].kind != Kind::AsWritten || op.size() != 1 ||
                        std::string_view("+-*/^").find(op[0]) == std::string_view::npos)
                        return false;
                    // The splitter carries a subtraction as the sum of the negated operand.
                    negated = op[0] == '-';
                    operand.op = negated ? '+' : op[0];
                }
                into->push_back(std::move(operand));
            }
            return true;
        };
        for (const Span& group : groups) {
            compiled->groups.emplace_back();
            if (!linear(group.first, group.last, &compiled->groups.back())) return;
        }
        if (!linear(0, pieces.size() - 1, &operands)) return;
        compiled->shape = plan->grouped ? ExprCompiled::Shape::Grouped : ExprCompiled::Shape::Linear;
    }
    compiled->operands = std::move(operands);
    const auto reads = [&](const std::vector<ExprCompiled::Operand>& linear) {
        for (const ExprCompiled::Operand& operand : linear) {
            compiled->readsOwn |= operand.kind == ExprCompiled::Operand::Kind::Own;
            compiled->readsProgram |= operand.kind == ExprCompiled::Operand::Kind::Program;
        }
    };
    reads(compiled->operands);
    for (const auto& group : compiled->groups) reads(group);
    compiled->entries = plan->entries;
    compiled->plainName = IsPlainName(text);
}

namespace {

// A linear text's run: its operands read (the groups' values given in
// `groups`, by index), reduced as the passes reduce them, the value's text
// written. Inlined into the one run that calls it for every shape.
template <typename TableOf>
[[gnu::always_inline]] inline bool RunLinear(CInstance* self, const std::vector<ExprCompiled::Operand>& operands,
                                             const TableOf& tableOf, const double* groups, ExprQuickValue* value) {
    using Kind = ExprCompiled::Operand::Kind;
    {
        Item items[kMostCompiledOperands];
        size_t n = 0;
        for (const ExprCompiled::Operand& operand : operands) {
            double number = operand.kind == Kind::Group ? groups[operand.index] : operand.number;
            if (operand.kind == Kind::Repetition) {
                if (!RepetitionNumber(self, &number)) return false;
            } else if (operand.kind == Kind::Named) {
                if (!NamedNumber(self, operand.index, &number)) return false;
            } else if (operand.kind != Kind::Number && operand.kind != Kind::Group &&
                       !EntryNumber(tableOf(operand), operand, &number)) {
                return false;
            }
            if (operand.negated && !Negate(&number)) return false;
            items[n++] = {number, number, operand.op};
        }
        // Two operands, the commonest: one reduction, whose value is the final one.
        if (n == 2) {
            const double a = items[0].read, b = items[1].read;
            const char op = items[0].op;
            items[0].computed = op == '+' ? ApplyNumbers('+', b, a) : ApplyNumbers(op, a, b);
        } else if (!ReduceItems(items, n, Reading::Exact)) {
            return false;
        }
        const double computed = items[0].computed;
        // A whole number below 10^15 writes its digits alone (ReducedText).
        if (IsWholeBelowLimit(computed) && computed != 0) {
            value->length = WriteWhole(int64_t(computed), value->text);
            value->shared = nullptr;
            value->readable = true;
            value->number = computed;
            return true;
        }
        char reduced[kMostFixedText];
        size_t length = 0;
        double read = 0;
        if (computed == 0) {
            // Zero writes "0" and minus zero "-0" (ReducedText), no decimals.
            length = std::signbit(computed) ? 2 : 1;
            std::memcpy(reduced, "-0", 2);
            if (length == 1) reduced[0] = '0';
            read = computed;
        } else if (!WriteTen(computed, reduced, sizeof reduced, &length, &read)) {
            return false;
        }
        // The final value drops its trailing zeros and point; a fixed text
        // always has its point ("0" and "-0" end in no zero to drop).
        std::string_view finished(reduced, length);
        while (length > 2 && finished.back() == '0') finished.remove_suffix(1);
        if (finished.back() == '.') finished.remove_suffix(1);
        if (finished.size() > sizeof value->text) return false;
        std::memcpy(value->text, finished.data(), finished.size());
        value->length = finished.size();
        value->shared = nullptr;
        value->readable = true;
        value->number = read;
        return true;
    }
}

}  // namespace

namespace {

// Whether a value text standing alone comes back from the evaluator as it
// is: not a lone minus, which the splitter edits, nor itself an expression.
bool ComesBackAsIs(std::string_view text) {
    return text != "-" && CountPiecesOf(text) < 3 && !std::memchr(text.data(), 0, text.size());
}

// Expr_RunCompiled where `unnamed` tells the text names no quoted text.
bool RunCompiled(CInstance* self, CInstance* controller, const ExprCompiled& compiled, ExprQuickValue* value,
                 bool unnamed) {
    using Kind = ExprCompiled::Operand::Kind;
    // Only the outermost call has a plan: a value evaluated inside another's
    // pass takes the evaluator's checks of a nested call.
    if (compiled.shape == ExprCompiled::Shape::None || g_depth != 0 || !controller) return false;
    if (!unnamed && !compiled.entries.empty()) {
        // A name alone whose program variable holds quoted text is that
        // text, the evaluator's first answer; any other text that names one
        // the evaluator expands.
        const RValue* named = Stmt_ProgramValueAmong(controller, compiled.entries);
        if (named && Stmt_TextOf(named).substr(0, 1) == "\"") {
            if (!compiled.plainName) return false;
            value->shared = named;
            value->readable = false;
            return true;
        }
    }
    // The cells of each table an operand reads, once a run.
    const uint32_t freed = MemberCells_FreedCount();
    TableCells ownFound, programFound;
    const TableCells* own = &ownFound;
    const TableCells* program = &programFound;
    if (compiled.readsOwn) own = &CellsOf(self, freed, g_ownCells, ownFound);
    if (compiled.readsProgram) program = &CellsOf(controller, freed, g_programCells, programFound);
    const auto tableOf = [&](const ExprCompiled::Operand& operand) -> const TableCells& {
        return operand.kind == Kind::Own ? *own : *program;
    };
    switch (compiled.shape) {
    case ExprCompiled::Shape::Literal:
        value->shared = &compiled.literal;
        value->readable = compiled.literalReadable;
        value->number = compiled.literalNumber;
        return true;
    case ExprCompiled::Shape::Entry: {
        // The entry's text comes back as it is, unless the splitter would
        // edit it (a lone minus) or it is itself an expression.
        const ExprCompiled::Operand& operand = compiled.operands[0];
        // A number's text a quick assignment wrote, with no minus, is one
        // piece of digits: it comes back as it is, read as it was written.
        if (const RValue* cell = NamedEntryValue(tableOf(operand), operand);
            cell && cell->Kind() == VALUE_STRING && cell->pRefString &&
            WrittenNumberIn(cell->pRefString, &value->number) && !std::signbit(value->number)) {
            value->shared = cell;
            value->readable = true;
            return true;
        }
        std::string_view text;
        if (!EntryText(tableOf(operand), operand, &text) || !ComesBackAsIs(text)) return false;
        value->shared = EntryValue(tableOf(operand), operand);
        return true;
    }
    case ExprCompiled::Shape::Named: {
        // Its text comes back as it is, as an entry's does.
        std::string text;
        Expr_NamedRowValue(self, compiled.operands[0].index, &text);
        if (text.empty() || text.size() > sizeof value->text || !ComesBackAsIs(text)) return false;
        std::memcpy(value->text, text.data(), text.size());
        value->length = text.size();
        value->shared = nullptr;
        value->readable = ReadOperand(text, &value->number);
        return true;
    }
    case ExprCompiled::Shape::Linear:
        return RunLinear(self, compiled.operands, tableOf, nullptr, value);
    case ExprCompiled::Shape::Grouped: {
        // The group's value text is read back where the group stood; a
        // negative one would meet the operator before it in the splitter.
        double numbers[kMostCompiledGroups];
        for (size_t g = 0; g < compiled.groups.size(); ++g) {
            ExprQuickValue inner;
            if (!RunLinear(self, compiled.groups[g], tableOf, nullptr, &inner) || inner.shared || inner.length == 0 ||
                inner.text[0] == '-')
                return false;
            numbers[g] = inner.number;
        }
        return RunLinear(self, compiled.operands, tableOf, numbers, value);
    }
    case ExprCompiled::Shape::None: break;
    }
    return false;
}

}  // namespace

bool Expr_RunCompiled(CInstance* self, CInstance* controller, const ExprCompiled& compiled, ExprQuickValue* value) {
    return RunCompiled(self, controller, compiled, value, false);
}


bool Expr_RunKept(CInstance* self, CInstance* other, CInstance* controller, const ExprFacts& now, ExprKept& kept,
                  ExprQuickValue* value) {
    if (Stmt_ReferenceWalk()) return false;
    if (!kept.compiled || !(kept.facts == now)) {
        Expr_Compile(self, other, kept.text, &kept.form);
        kept.facts = now;
        // Compiling finds the plan, which looks names up but writes no
        // table: facts that moved all the same keep nothing compiled.
        kept.compiled = kept.facts == Expr_FactsNow(self, controller);
    }
    if (!kept.compiled) return false;
    // A name alone whose program variable holds a text is that text, the
    // evaluator's first answer, where the compiled run gives up on it.
    // Either way the run need not look the names up again.
    if (kept.form.plainName) {
        // A program variable whose one entry holds a number's text a quick
        // assignment wrote holds no quoted text: its run answers first.
        const ExprCompiled& form = kept.form;
        if (form.shape == ExprCompiled::Shape::Entry && form.entries.size() == 1 &&
            form.operands[0].kind == ExprCompiled::Operand::Kind::Program && form.operands[0].index == form.entries[0]) {
            if (ExprQuickValue run; RunCompiled(self, controller, form, &run, true) && run.readable && run.shared) {
                *value = run;
                return true;
            }
        }
        return RunCompiled(self, controller, kept.form, value, false);
    }
    return Expr_RunCompiled(self, controller, kept.form, value);
}

bool Expr_KeptNumber(CInstance* controller, const ExprFacts& now, const ExprKept& kept, double* number) {
    // What Expr_RunKept and the compiled run answer for a text written as a
    // number once its facts are checked: the number read as it was compiled,
    // no cell read and nothing written. A text that names no entry (digits
    // alone are a plain name too) takes the literal on either road.
    const ExprCompiled& form = kept.form;
    if (form.shape != ExprCompiled::Shape::Literal || !form.literalReadable || !form.entries.empty() ||
        !kept.compiled || !(kept.facts == now) || Stmt_ReferenceWalk() || g_depth != 0 || !controller)
        return false;
    *number = form.literalNumber;
    return true;
}

RValue Expr_EvaluateKept(CInstance* self, CInstance* other, ExprKept& kept) {
    if (!Stmt_ReferenceWalk()) {
        CInstance* controller = Stmt_Controller();
        if (ExprQuickValue quick; Expr_RunKept(self, other, controller, Expr_FactsNow(self, controller), kept, &quick))
            return quick.shared ? *quick.shared : Stmt_Text(std::string_view(quick.text, quick.length));
    }
    RValue text = Stmt_Text(kept.text);
    return Stmt_Call(kxl_Script_calculate_string, self, other, {text});
}

bool Expr_QuickNumber(const ExprQuickValue& value, double* number) {
    if (value.readable) {
        *number = value.number;
        return true;
    }
    if (!value.shared) return false;
    const RValue* cell = value.shared;
    return cell->Kind() == VALUE_STRING && cell->pRefString &&
           (WrittenNumberIn(cell->pRefString, number) || ReadOperand(Stmt_TextOf(cell), number));
}

void Expr_NoteWrittenNumber(const RefCountedString* record, const ExprQuickValue& value) {
    // Only a number's text whose reading is known, into a record that now holds it.
    if (!value.readable || value.shared || value.length == 0 || !record || record->m_length != value.length)
        return;
    WrittenNumber& written = WrittenNumberOf(record);
    written.record = record;
    written.length = uint32_t(value.length);
    written.number = value.number;
    if (value.length <= 8) written.word = ShortTextWord(value.text, value.length);
    else std::memcpy(written.bytes, value.text, value.length);
}
