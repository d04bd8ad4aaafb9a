// calculate_string_boolean: an expression text with "^", "*", "/", "+",
// "-" and square brackets, evaluated by rewriting its tokens (`t`): the
// innermost bracket first (through calculate_string), else powers, then
// products and quotients, each written back with ten decimals, then the sum.
// Two checks come first, each with its own message, the error sound and a
// way back (the Editor for unequal brackets, the start for operators and
// operands that do not fit), and an undefined result.
//
// The innermost-bracket scan stops at the end of the text: a last "[" with
// no "]" after it (or standing last) takes the bracket message instead of
// reading on for ever.
#include <cmath>
#include <string>
#include <string_view>

#include "app/interpreter/statements_state.h"
#include "runtime/core/array.h"
#include "runtime/core/compare.h"
#include "runtime/core/error_report.h"
#include "runtime/core/stack_trace.h"
#include "runtime/lib/string_ops.h"

namespace {

RValue Undefined() {
    RValue value;
    value.SetUndefined();
    return value;
}

// Working state lives in variables of the calling instance (`t`, `bl`, `tp1` to `tp3`, `ci`, `al`,
// `calc`), reached by name through m_self. Only the expression text and a plain number copy of
// `calc` are members.
class Evaluator {
public:
    Evaluator(CInstance* self, CInstance* other) : m_self(self), m_other(other) {}

    // The result text, or undefined after a message.
    RValue Run(const RValue& argument);

private:
    CInstance* m_self;
    CInstance* m_other;
    std::string m_expression;
    // Arithmetic reads this copy, and SetCalc writes it and `calc` together. Step 10 then puts a
    // text into `calc` alone.
    double m_calc = 0;

    void Set(const NameIdRecord& variable, RValue value) { Stmt_Set(m_self, variable, std::move(value)); }
    // A missing cell reads as an empty text, so looking one past the last token is allowed.
    RValue Cell(int k) const {
        const RValue* cell = Stmt_ElementAt(m_self, g_var_t, k);
        return cell ? *cell : Stmt_Literal("");
    }
    bool CellIs(int k, std::string_view text) const { return Stmt_TextAt(m_self, g_var_t, k) == text; }
    int Bl() const { return int(Stmt_Number(m_self, g_var_bl)); }

    // Replaces `t` and `bl` as a pair. Substitute and Rebuild leave `bl` alone, so it counts the
    // cells of the last Tokenise, including those emptied since.
    void Tokenise(const std::string& text) {
        Set(g_var_t, Stmt_Call(kxl_Script_tokenizza_espressione, m_self, m_other, {Stmt_Text(text)}));
        const RValue* t = Stmt_Member(m_self, g_var_t);
        Set(g_var_bl, Stmt_Call(kxl_Script_calculate_bl, m_self, m_other, {t ? *t : RValue()}));
    }
    double Real(const RValue& value) const {
        const RValue number = Stmt_Call(kxl_Script_string_is_real, m_self, m_other, {value});
        return RValue_ToReal(&number);
    }
    RValue Tp(const NameIdRecord& variable) const {
        const RValue* held = Stmt_Member(m_self, variable);
        return held ? *held : RValue();
    }
    // A tolerance, not an exact test: a result within g_MathEpsilon of 0 also counts as 0 when the
    // stages decide whether to write it back.
    bool CalcIsZero() const { return std::fabs(m_calc) <= g_MathEpsilon; }
    void SetCalc(double value) {
        m_calc = value;
        Set(g_var_calc, RValue(value));
    }
    // The fixed text with ten decimals; a text comes back without its spaces.
    static std::string Format(const RValue& value) {
        if (value.Kind() == VALUE_STRING) return Stmt_ReplaceAll(Stmt_TextOf(&value), " ", "");
        return Stmt_FixedText(RValue_ToReal(&value));
    }
    // The first cell from 1 below bl holding one of the operators.
    int Find(std::initializer_list<std::string_view> operators) {
        // Cells "3", "*", "4" with `bl` 3 give ci 2, tp1 "3" and tp3 "4". The cell at `bl` is not
        // tested, as an operator there has no right operand. With no match, tp1 to tp3 keep their
        // earlier values.
        int ci = 1;
        for (; ci < Bl(); ++ci) {
            bool found = false;
            for (std::string_view op : operators) found = found || CellIs(ci, op);
            if (!found) continue;
            Set(g_var_tp1, Cell(ci - 1));
            Set(g_var_tp2, Cell(ci));
            Set(g_var_tp3, Cell(ci + 1));
            break;
        }
        Set(g_var_ci, RValue(ci));
        return ci;
    }
    // The result takes the left operand's cell and the other two become empty, so the array keeps
    // its length and indices until the next Tokenise. "2*3+1" is then joined as "6.0000000000+1".
    void Substitute(int ci) {
        Stmt_SetElement(m_self, g_var_t, ci - 1, Stmt_Text(Stmt_FixedText(m_calc)));
        Stmt_SetElement(m_self, g_var_t, ci, Stmt_Literal(""));
        Stmt_SetElement(m_self, g_var_t, ci + 1, Stmt_Literal(""));
    }
    // Joins from cell 1, leaving out cell 0. `al` is the length taken when the stage began; the
    // second bound stops at the end of `t` once a later pass has made it shorter.
    std::string Rebuild(int al) {
        std::string rebuilt;
        const int length = Stmt_ArrayLength(m_self, g_var_t);
        for (int qw = 1; qw < al && qw < length; ++qw) rebuilt += Stmt_TextAt(m_self, g_var_t, qw);
        Set(g_var__newargument0, Stmt_Text(rebuilt));
        return rebuilt;
    }
    bool TpIs(const NameIdRecord& variable, std::string_view text) const {
        const RValue held = Tp(variable);
        return Stmt_TextOf(&held) == text && held.Kind() == VALUE_STRING;
    }
    // Without "^" in tp2 the value set by the caller stands. Step 7 sets 0 first, so nothing is
    // then substituted.
    void Power() {
        if (!TpIs(g_var_tp2, "^")) return;
        const RValue base = Stmt_Call(kxl_Script_string_is_real, m_self, m_other, {Tp(g_var_tp1)});
        const RValue exponent = Stmt_Call(kxl_Script_string_is_real, m_self, m_other, {Tp(g_var_tp3)});
        const RValue power = Stmt_Builtin(g_fn_power, m_self, {base, exponent});
        SetCalc(RValue_ToReal(&power));
    }
    void Product() {
        if (TpIs(g_var_tp2, "*")) SetCalc(Real(Tp(g_var_tp1)) * Real(Tp(g_var_tp3)));
        if (TpIs(g_var_tp2, "/")) SetCalc(Real(Tp(g_var_tp1)) / Real(Tp(g_var_tp3)));
    }
    int Al() {
        const int al = Stmt_ArrayLength(m_self, g_var_t);
        Set(g_var_al, RValue(al));
        return al;
    }
    void Report(bool brackets);
    // Asks the expression text, not the cells. Step 7 stores its rewritten text there, but step 8
    // does not, so step 9 still decides by the text from before the products.
    bool Contains(std::string_view piece) const { return m_expression.find(piece) != std::string::npos; }
    int CountOf(char c) const {
        int n = 0;
        for (char k : m_expression) n += k == c;
        return n;
    }
};

const char* const kFailed =
    "Esecuzione fallita: impossibile interpretare correttamente il codice!\r\n\r\n\tEcco le possibili cause:\r\n\t";

// Run has turned round brackets into square ones, so they are turned back for display. Report only
// shows the message; the caller must return undefined itself.
void Evaluator::Report(bool brackets) {
    const std::string shown = Stmt_ReplaceAll(Stmt_ReplaceAll(m_expression, "[", "("), "]", ")");
    std::string message = brackets ? "Errore nell'espressione booleana:" : "Errore nell'espressione:";
    message += "\r\n\t" + Stmt_Rule() + "\r\n\r\n\t" + shown + "\r\n\t" + Stmt_Rule() + "\r\n\r\n\t" + kFailed;
    if (brackets) {
        message +=
            "1 - Manca un operatore di confronto tra due valori ( = , > , < , >= , <=, !=) \r\n\t"
            "2 - Manca un operatore logico tra due proposizioni ( e , o , o esclusivamente) \r\n\t"
            "3 - Il nome di una variabile composta da più parole è scritto in modo sbagliato (ad esempio 'gatto blu' "
            "al posto di 'gatto_blu')";
    } else {
        message +=
            "1 - Hai scritto un operatore di troppo ( + , - , * , / , ^ ) \r\n\t"
            "2 - Hai scritto troppi spazi bianchi tra i valori oppure sei andato a capo";
    }
    Stmt_ReportRunError(m_self, message, brackets ? kRoomEditor : kRoomIntro);
}

RValue Evaluator::Run(const RValue& argument) {
    // 1. Start.
    Set(g_var_tp1, Stmt_Literal("0"));
    Set(g_var_tp2, Stmt_Literal("0"));
    Set(g_var_tp3, Stmt_Literal("0"));
    SetCalc(0);
    Set(g_var_bl, RValue(0));
    // 2. Normalise: each rule once.
    const RValue text = Stmt_Builtin(g_fn_string, m_self, {argument});
    m_expression = std::string(Stmt_TextOf(&text));
    m_expression = Stmt_ReplaceFirst(m_expression, "--", "-");
    // Just the first bracket of each kind is turned: "(1+2)*(3+4)" becomes "[1+2]*(3+4)". The
    // balance test counts square brackets alone, and step 5 looks for the round ones left.
    m_expression = Stmt_ReplaceFirst(m_expression, "(", "[");
    m_expression = Stmt_ReplaceFirst(m_expression, ")", "]");
    // 3. Bracket balance.
    if (CountOf('[') != CountOf(']')) {
        Report(true);
        return Undefined();
    }
    // 4. First tokenisation.
    Tokenise(m_expression);
    // Fewer than three cells cannot hold a value, an operator and a value, so the first cell is
    // the answer as it stands.
    if (Bl() < 3) {
        const RValue first = Cell(1);
        return first.Kind() == VALUE_STRING ? first : Stmt_Literal("0");
    }
    // 5. Operators and operands must fit.
    int operators = 0, values = 0, opened = 0, closed = 0;
    for (int j = 1; j <= Bl(); ++j) {
        const std::string_view cell = Stmt_TextAt(m_self, g_var_t, j);
        if (cell == "+" || cell == "-" || cell == "*" || cell == "/" || cell == "^") {
            ++operators;
            continue;
        }
        // Brackets, empty cells and spaces are neither operators nor values. "2+3*4" counts 2
        // operators and 3 values, which fits.
        if (cell != "[" && cell != "]" && cell != "" && cell != " ") ++values;
        if (Stmt_Contains(cell, "(")) ++opened;
        if (Stmt_Contains(cell, ")")) ++closed;
    }
    Set(g_var_n_oper, RValue(operators));
    Set(g_var_n_val, RValue(values));
    // A minus right after a bracket has no left operand: in "4*[-2]" a separate "-" makes 2
    // operators for 2 values. Finding "[-" anywhere waives the whole test, round brackets
    // included.
    if ((operators != values - 1 || opened != 0 || closed != 0) && !Contains("[-")) {
        Report(false);
        return Undefined();
    }
    // 6. Brackets: the innermost through the arithmetic evaluator, then the rest.
    const int brackets = CountOf('[');
    // This branch always returns, and the counts of "[" and "]" are equal, so steps 7 to 10 see no
    // brackets.
    if (brackets >= 1) {
        const RValue lengthValue = Stmt_Builtin(g_fn_string_length, m_self, {Stmt_Text(m_expression)});
        const int length = int(RValue_ToReal(&lengthValue));
        const char* chars = m_expression.c_str();
        int innermost = 0, seen = 0;
        // Positions count from 1. The last "[" has no other opening after it, so its content is
        // free of nested brackets: in "2*[3+[4-1]]" it is at 6 and the content is "4-1".
        for (int pc = 1; pc < length; ++pc) {
            if (String_OrdAt(chars, pc) != '[') continue;
            if (++seen == brackets) {
                innermost = pc;
                break;
            }
        }
        std::string inside;
        int pc = innermost + 1;
        for (; innermost > 0 && pc <= length && String_OrdAt(chars, pc) != ']'; ++pc) {
            const RValue character = Stmt_Builtin(g_fn_string_char_at, m_self, {Stmt_Text(m_expression), RValue(pc)});
            inside += Stmt_TextOf(&character);
        }
        // Equal counts do not prove the right order: "1]+[2" passes step 3, yet the scan from its
        // "[" runs off the end.
        if (innermost == 0 || pc > length) {
            // No "]" after the last "[": the scan ends with the text.
            Report(true);
            return Undefined();
        }
        Set(g_var_calc_par, Stmt_Text(inside));
        const RValue value = Stmt_Call(kxl_Script_calculate_string, m_self, m_other, {Stmt_Text(inside)});
        const RValue valueText = Stmt_Builtin(g_fn_string, m_self, {value});
        // If the same bracket text occurs earlier, that one is replaced instead, which is harmless
        // as both have the same content. The second calculate_string call takes whatever brackets
        // remain.
        const std::string rewritten =
            Stmt_ReplaceFirst(m_expression, "[" + inside + "]", std::string(Stmt_TextOf(&valueText)));
        return Stmt_Call(kxl_Script_calculate_string, m_self, m_other, {Stmt_Text(rewritten)});
    }
    // 7. Powers; one that comes to 0 stays and is found again.
    std::string rebuilt;
    if (Contains("^")) {
        Tokenise(m_expression);
        const int al = Al();
        int powers = 0;
        for (int ope = 1; ope < al; ++ope) powers += CellIs(ope, "^");
        if (Bl() >= 3 && powers != 0) {
            // One pass for each "^" counted beforehand, leftmost first, so "2^3^2" becomes 8^2 and
            // then 64, not 2^9.
            for (int pass = 0; pass < powers; ++pass) {
                if (pass > 0) Tokenise(rebuilt);
                const int ci = Find({"^"});
                SetCalc(0);
                Power();
                if (!CalcIsZero()) Substitute(ci);
                rebuilt = Rebuild(al);
            }
        }
        // Later stages test and tokenise m_expression, so it must take the powers' results. An
        // empty text means no power was worked on, and the expression stays.
        if (!rebuilt.empty()) {
            Tokenise(rebuilt);
            m_expression = rebuilt;
        }
    }
    // 8. Products and quotients; a quotient of 0 stays, a product of 0 goes in.
    if (Contains("*") || Contains("/")) {
        Tokenise(m_expression);
        const int al = Al();
        int products = 0;
        for (int op = 1; op < al; ++op) products += CellIs(op, "*") || CellIs(op, "/");
        if (Bl() >= 3) {
            const int ci = Find({"*", "/"});
            SetCalc(0);
            Product();
            if (!CalcIsZero() || TpIs(g_var_tp2, "*")) Substitute(ci);
        }
        rebuilt = Rebuild(al);
        // Starts at 1 because the first operator was handled above. Working from the left, "8/2*3"
        // becomes 4*3 and then 12.
        for (int pass = 1; pass < products; ++pass) {
            Tokenise(rebuilt);
            const int ci = Find({"*", "/"});
            Product();
            if (!CalcIsZero() || TpIs(g_var_tp2, "*")) Substitute(ci);
            rebuilt = Rebuild(al);
        }
    }
    // 9. The sum, from the cells the stages left.
    if (Contains("+") || Contains("-")) {
        // Joining drops the emptied cells and tokenising numbers the rest afresh, which the fixed
        // positions below rely on: value 1, sign 2, value 3.
        rebuilt = Rebuild(Al());
        Tokenise(rebuilt);
        SetCalc(0);
        if (CellIs(2, "+")) SetCalc(Real(Cell(1)) + Real(Cell(3)));
        if (CellIs(2, "-")) SetCalc(Real(Cell(1)) - Real(Cell(3)));
        if (!CellIs(2, "+") && !CellIs(2, "-") && !CellIs(1, "+") && !CellIs(1, "-")) SetCalc(Real(Cell(1)));
        if (CellIs(1, "-"))
            SetCalc(Real(Stmt_Text(std::string(Stmt_TextAt(m_self, g_var_t, 1)) + std::string(Stmt_TextAt(m_self, g_var_t, 2)))));
        // The first pair is already in m_calc, so the next sign is at 4: "5-2+4" gives 3 and then
        // 7. Stopping at `bl` - 1 keeps the operand at bi + 1 inside the cells.
        for (int bi = 4; bi <= Bl() - 1; ++bi) {
            if (CellIs(bi, "+")) SetCalc(m_calc + Real(Cell(bi + 1)));
            if (CellIs(bi, "-")) SetCalc(m_calc - Real(Cell(bi + 1)));
        }
    }
    // 10. The result without trailing zeros.
    std::string calc = Stmt_FixedText(m_calc);
    // Without the test for a point, a text such as "100" would lose its own zeros. "2.5000000000"
    // becomes "2.5"; "6.0000000000" becomes "6." and then loses the point below.
    if (calc.find('.') != std::string::npos)
        while (!calc.empty() && calc.back() == '0') calc.pop_back();
    if (!calc.empty() && calc.back() == '.') calc = Stmt_ReplaceFirst(calc, ".", "");
    Set(g_var_calc, Stmt_Text(calc));
    // After "2*3" `bl` is still 3, though two cells were emptied, so `calc` is returned. If the
    // last Tokenise left fewer than three cells, the first cell is the answer instead.
    if (Bl() >= 3) return Stmt_Text(calc);
    return Stmt_Text(Format(Cell(1)));
}

}  // namespace

RValue& kxl_Script_calculate_string_boolean(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_calculate_string_boolean", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    RValue argument;
    argument.SetUndefined();
    // With no argument, or a null one, Run gets undefined and converts it to text like any other
    // value.
    if (argc >= 1 && args[0]) argument = *args[0];
    result = Evaluator(self, other).Run(argument);
    return result;
}
