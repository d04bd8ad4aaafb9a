// The two walk forms give one meaning: random programs, made from a seed,
// run through the real start-up and run room once on the reference walk and
// once on the compiled one, and everything a user or the program could see
// must be equal: every message box in its order, the room the run ends in,
// its exit code, the program's whole variable table and the presented frame,
// byte for byte (the frame left out where either run's clock drew the
// slow-frame warning over it).
//
// The programs mix what the fast forms take apart from the general road:
// sums, products, quotients and powers of whole and ten-decimal numbers (the
// edges of ten decimals and of the whole numbers a double holds among them),
// quotients by zero, brackets, signed operands after any operator, texts
// joined and repeated, now and then a text mixed with a number (its box ends
// the run the same way on both), names made
// inside a loop and names no statement makes, steps, conditions on numbers
// and on texts (chains of comparisons joined by every logic word, "non"
// before some, their sides names, the counter, numbers, texts and names
// changed in the same pass or not yet made; parts in brackets nested, sides
// alone, "non" before a group or after a comparison), values grown pass after pass
// past 9 * 10^5 and far past 2^53, counted loops with `ripetizione` (in any
// expression too),
// nested, loops that test after their body (now and then one left as an
// error ends the run), `se` blocks nested in a loop that turns them on and
// off, a program run again once edited, a table written and read (its cells
// summed, rows and columns of any expression, the tables of the name made
// again or destroyed in the same pass, or read in a loop of many passes), a user
// function called in a loop, and drawing statements whose arguments are
// expressions, in the start section and in the loop section that runs every
// frame; and text commands whose positions and counts are names of any value.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/runhost_glue.h"
#include "app/interpreter/program_table.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"
#include "app/runhost/tests/app_run_support.h"
#include "platform/gpu.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/run_tick.h"

namespace {

// A small generator of its own, so a seed makes the same program with any
// standard library.
class Dice {
public:
    explicit Dice(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return uint32_t(m_state >> 16);
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T>
    const T& Pick(const std::vector<T>& from) {
        return from[size_t(Below(int(from.size())))];
    }

private:
    uint64_t m_state;
};

class ProgramMaker {
public:
    explicit ProgramMaker(uint64_t seed) : m_dice(seed) {}

    // One run's text: `pieces` programs of their own, each with its own
    // names, one after the other in both sections (a user function and a
    // table, where any uses them, are made first, for all).
    std::string Make(int pieces) {
        const bool function = m_dice.Chance(40), table = m_dice.Chance(40);
        std::string start, loop;
        for (int piece = 0; piece < pieces; ++piece) {
            const std::string own = std::string(1, char('p' + piece));
            m_names.clear();
            for (const char* name : {"a", "b", "c", "conta", "x1"}) m_names.push_back(name + own);
            m_own = own;
            for (const std::string& name : m_names) start += name + " = " + Number() + "\n";
            m_text.clear();
            if (m_dice.Chance(30)) {
                m_text = "s" + own;
                start += m_text + " = \"" + m_dice.Pick(kWords) + "\"\n";
            }
            const int statements = 3 + m_dice.Below(8);
            for (int k = 0; k < statements; ++k) start += Statement(0, function, table);
            if (table && m_dice.Chance(20)) start += TableLoop("t", TableCell("t"));
            const int looped = m_dice.Below(3);
            for (int k = 0; k < looped; ++k) loop += Statement(1, function, table);
            if (m_dice.Chance(40)) loop += Drawing();
        }
        std::string text = "INIZIA\n";
        if (function)
            text +=
                "definisci funzione \"ottieni doppio\" {\ncon questa funzione ottieni <\"N\"> * 2 + 1\n}\n";
        if (table) text += "crea tabella --> (NOME: t) (RIGHE: 6) (COLONNE: 2)\n";
        return text + start + "CICLO CONTINUO\n" + loop;
    }

private:
    inline static const std::vector<std::string> kWords = {"abc", "ciao", "3", "", "1.5", "x"};
    inline static const std::vector<std::string> kEdges = {
        "0.99999999995", "0.00000000005", "0.00000000004", "2.99999999999", "-0.00000000006", "123456.78901234567",
        "9007199254740993", "8796093022208.5", "123456789012345678901234567890", "999999999999999",
        "1000000000000000", "0.1", "-7.5", "900000.0000000001", "899999.99999999995", "987654.321",
        "4503599627370495.5", "26747109992174762490078489368265078232580096", "-18446744073709551616"};

    std::string Number() {
        switch (m_dice.Below(8)) {
            case 0:
                return std::to_string(m_dice.Below(2000) - 1000);
            case 1:
                return std::to_string(m_dice.Below(100)) + "." + std::to_string(m_dice.Below(1000));
            case 2:
                return "0." + std::string(size_t(m_dice.Below(9)), '0') + std::to_string(1 + m_dice.Below(9));
            case 3:
                return "1.0001";
            case 4:
                return std::to_string(m_dice.Below(1000000000)) + std::to_string(m_dice.Below(1000000));
            case 5:
                return "-" + std::to_string(m_dice.Below(10)) + "." + std::to_string(m_dice.Below(100));
            case 6:
                // The edges of ten decimals and of the whole numbers a double holds.
                return m_dice.Pick(kEdges);
            default:
                return std::to_string(m_dice.Below(20));
        }
    }

    // A text or a group that opens with one: a sum of it with a number ends
    // the run.
    bool IsText(const std::string& operand) const {
        const std::string_view inside = std::string_view(operand).substr(operand.starts_with('(') ? 1 : 0);
        return inside.starts_with('"') || (!m_text.empty() && inside.starts_with(m_text));
    }

    // A text operand: a text in quotes or the text variable.
    std::string TextOperand() {
        if (!m_text.empty() && m_dice.Chance(30)) return m_text;
        return "\"" + m_dice.Pick(kWords) + "\"";
    }

    // A negative number after an operator is its operand's sign ("3 * -4"):
    // kept now and then.
    std::string Operand(int depth, bool first) {
        const int kind = m_dice.Below(100);
        if (kind < 45) return m_dice.Pick(m_names);
        if (kind < 47) return "\"" + m_dice.Pick(kWords) + "\"";
        if (kind < 51 && depth < 2) return "(" + Expression(depth + 1) + ")";
        if (kind < 53) return m_dice.Pick(std::vector<std::string>{"vero", "falso", "nessuno"});
        // The loop counter, a name no statement makes, and the text variable.
        if (kind < 56) return "ripetizione";
        if (kind < 57) return "ignoto" + m_own;
        if (kind < 58 && !m_text.empty() && m_dice.Chance(40)) return m_text;
        std::string number = Number();
        if (!first && number[0] == '-' && m_dice.Chance(90)) number.erase(0, 1);
        return number;
    }

    std::string Expression(int depth = 0) {
        std::string text = Operand(depth, true);
        const int operators = depth == 0 ? m_dice.Below(4) : 1 + m_dice.Below(2);
        // A text is joined to texts and repeated a whole number of times.
        if (IsText(text)) {
            for (int k = 0; k < operators; ++k)
                text += m_dice.Chance(75) ? " + " + TextOperand() : " * " + std::to_string(1 + m_dice.Below(3));
            return text;
        }
        for (int k = 0; k < operators; ++k) {
            static const std::vector<std::string> ops = {"+", "+", "+", "-", "-", "*", "*", "/", "/", "^"};
            const std::string& op = m_dice.Pick(ops);
            const bool spaced = m_dice.Chance(80);
            // A quotient by zero ends the run: most divide by a number that is none.
            std::string operand =
                (op == "/" || op == "^") && m_dice.Chance(92)
                    ? std::to_string(1 + m_dice.Below(9)) + (m_dice.Chance(50) ? ".5" : "")
                    : Operand(depth, false);
            if (op == "/" && m_dice.Chance(1))
                operand = m_dice.Chance(50) ? "0" : "(" + m_dice.Pick(m_names) + " - " + m_dice.Pick(m_names) + ")";
            // A text among numbers ends the run: rare, so most runs go on.
            if (IsText(operand) && m_dice.Chance(90)) operand = std::to_string(1 + m_dice.Below(9));
            text += (spaced ? " " : "") + op + (spaced ? " " : "") + operand;
        }
        return text;
    }

    // An expression of numbers: a cell or an argument read into a sum later.
    std::string NumberExpression(int depth) {
        const std::string text = Expression(depth);
        return IsText(text) ? std::to_string(1 + m_dice.Below(9)) : text;
    }

    // One side of a comparison: a name (now and then one the loop makes
    // later, or none makes), the loop counter, a number, a text or the text
    // variable.
    std::string Side() {
        const int kind = m_dice.Below(100);
        if (kind < 45) return m_dice.Pick(m_names);
        if (kind < 55) return "ripetizione";
        if (kind < 70) return "\"" + m_dice.Pick(kWords) + "\"";
        if (kind < 75 && !m_text.empty()) return m_text;
        if (kind < 77) return "ignoto" + m_own;
        return Number();
    }

    std::string Condition() {
        static const std::vector<std::string> comparisons = {"<", ">", "=", "<=", ">=", "!="};
        static const std::vector<std::string> logic = {" e ", " o ", " o_esclusivamente "};
        // Another name's value is as often equal to it as not: the edges of
        // each comparison are met.
        const int right = m_dice.Below(100);
        std::string text = m_dice.Pick(m_names) + " " + m_dice.Pick(comparisons) + " " +
                           (right < 20   ? "\"" + m_dice.Pick(kWords) + "\""
                            : right < 50 ? m_dice.Pick(m_names)
                                         : Number());
        // The text variable against a text or a number, equal or not.
        if (!m_text.empty() && m_dice.Chance(25))
            text = m_text + " " + m_dice.Pick(std::vector<std::string>{"=", "!=", "==", ">"}) + " " +
                   (m_dice.Chance(75) ? "\"" + m_dice.Pick(kWords) + "\"" : Number());
        if (m_dice.Chance(25)) text = Side() + " " + m_dice.Pick(comparisons) + " " + Side();
        if (m_dice.Chance(10)) text = "non " + text;
        // Chains of up to four comparisons, mixed sides, a "non" before some.
        for (int more = m_dice.Chance(30) ? 1 + m_dice.Below(3) : 0; more > 0; --more) {
            text += m_dice.Pick(logic) + (m_dice.Chance(15) ? "non " : "");
            text += m_dice.Chance(50) ? m_dice.Pick(m_names) + " > 0" : Side() + " " + m_dice.Pick(comparisons) + " " + Side();
        }
        // Any other shape: parts in brackets, nested now and then, a side
        // alone read for its truth, "non" before a part or a side.
        if (m_dice.Chance(25)) {
            text = Part(0);
            for (int more = m_dice.Below(3); more > 0; --more)
                text += m_dice.Pick(logic) + (m_dice.Chance(15) ? "non " : "") + Part(0);
        }
        return text;
    }

    // A part of a condition: a comparison, a side alone, or a group of parts
    // in brackets, "non" before it now and then; a text in quotes closes its
    // group with a space between now and then.
    std::string Part(int depth) {
        static const std::vector<std::string> comparisons = {"<", ">", "=", "<=", ">=", "!="};
        static const std::vector<std::string> logic = {" e ", " o ", " o_esclusivamente "};
        const int kind = m_dice.Below(100);
        const std::string non = m_dice.Chance(15) ? "non " : "";
        // Mostly a name of a number: a text alone, where no logic word
        // reads it, is a fault that ends the run.
        if (kind < 20) return non + (m_dice.Chance(75) ? m_dice.Pick(m_names) : Side());
        if (kind < 45 && depth < 2) {
            std::string group = Part(depth + 1);
            for (int more = m_dice.Below(2); more >= 0; --more) group += m_dice.Pick(logic) + Part(depth + 1);
            return non + "(" + group + ")";
        }
        if (kind < 55)
            return non + "(" + Side() + " " + m_dice.Pick(comparisons) + " \"" + m_dice.Pick(kWords) + "\"" +
                   (m_dice.Chance(50) ? " )" : ")");
        return non + Side() + " " + m_dice.Pick(comparisons) + " " + (m_dice.Chance(15) ? "non " : "") + Side();
    }

    // A name the program has, or now and then a new one it makes here (in a
    // loop's body, made at its first pass). A new name is the target of the
    // statement that makes it, whose value was made before it.
    std::string Target() {
        if (m_dice.Chance(8) && m_names.size() < 12) {
            m_names.push_back("n" + std::to_string(m_names.size()) + m_own);
            return m_names.back();
        }
        return m_dice.Pick(m_names);
    }

    std::string Statement(int depth, bool function, bool table) {
        const int kind = m_dice.Below(100);
        if (kind < 40) {
            // A name made here never reads itself in its first value: the
            // declaration takes that value's text as the name's, which would
            // grow by itself at every pass of the evaluator.
            const std::string value = Expression();
            // A text's value goes to the text variable (or is shown): the
            // names summed later hold numbers.
            if (IsText(value)) return (m_text.empty() ? "debug " : m_text + " = ") + value + "\n";
            return Target() + " = " + value + "\n";
        }
        if (kind < 45) {
            // A step of a name by a number or by any expression of numbers;
            // now and then of the text variable (its box ends the run).
            const std::string target = !m_text.empty() && m_dice.Chance(1) ? m_text : m_dice.Pick(m_names);
            return std::string(m_dice.Chance(50) ? "aumenta " : "diminuisci ") + target + " di " +
                   (m_dice.Chance(30) ? NumberExpression(1) : Number()) + "\n";
        }
        if (kind < 52) return "debug " + (m_dice.Chance(70) ? m_dice.Pick(m_names) : Expression()) + "\n";
        if (kind < 62 && depth < 2) return "se " + Condition() + " {\n" + Body(depth) + "}\n";
        if (kind < 72 && depth < 2) {
            std::string body = Body(depth);
            if (m_dice.Chance(60))
                body += m_dice.Pick(m_names) + " = " + m_dice.Pick(m_names) + " + ripetizione\n";
            return "ripeti per " + std::to_string(m_dice.Below(depth == 0 ? 12 : 5)) + " volte {\n" + body +
                   "}\n";
        }
        if (kind < 77 && depth < 2) {
            // The counter goes up by one a pass and its loop ends within a few;
            // now and then the condition names another value the body changes
            // too, or the loop would never end but an error in a later pass
            // ends the run, and the loop with it.
            const std::string counter = "w" + std::to_string(depth);
            const int shape = m_dice.Below(100);
            if (shape < 4)
                return counter + " = 0\nripeti finche " + counter + " > -1 {\n" + Body(depth) + counter + " = " +
                       counter + " + 1\nse " + counter + " > " + std::to_string(1 + m_dice.Below(3)) +
                       " {\nzero = 1 / 0\n}\n}\n";
            std::string condition = counter + " < " + std::to_string(1 + m_dice.Below(6));
            std::string body = Body(depth);
            if (shape < 30) {
                const std::string other = m_dice.Pick(m_names);
                // "e": the counter alone still ends the loop, whatever the
                // body makes of the other name.
                condition += " e " + other + " < " + Number();
                body += other + " = " + other + " + " + std::to_string(1 + m_dice.Below(3)) + "\n";
            }
            return counter + " = 0\nripeti finche " + condition + " {\n" + body + counter + " = " + counter +
                   " + 1\n}\n";
        }
        if (kind < 80 && depth < 2) return Chain(depth);
        if (kind < 83 && function) return Target() + " = ottieni doppio --> (N: " + NumberExpression(2) + ")\n";
        if (kind < 89 && table) return TableStatement(depth);
        if (kind < 91 && depth < 2) return Growth();
        if (kind < 94) return Drawing();
        if (kind < 97) return TextCommand();
        // The source is read first: the target may add a name and move the list.
        const std::string source = m_dice.Pick(m_names);
        return Target() + " = " + source + "\n";
    }

    // A row or column: a number, the loop counter, a name's value (large,
    // negative or a fraction: its leading whole number, or no cell at all),
    // a sum, a fraction or a text.
    std::string Index(int size) {
        const int kind = m_dice.Below(100);
        if (kind < 55) return std::to_string(1 + m_dice.Below(size));
        if (kind < 70) return "ripetizione";
        if (kind < 80) return m_dice.Pick(m_names);
        if (kind < 88) return "1 + " + std::to_string(m_dice.Below(size));
        if (kind < 95) return std::to_string(m_dice.Below(size)) + ".7";
        return "\"" + m_dice.Pick(kWords) + "\"";
    }

    std::string TableCell(const std::string& name) {
        return "(NOME: " + name + ") (RIGA: " + Index(6) + ") (COLONNA: " + Index(2) + ")";
    }

    // A table's cell written, read into a name and summed, or the tables of
    // the name changed in the same pass: made again (the last of the name
    // gives the cell) or destroyed (no table: the read gives 0).
    std::string TableStatement(int depth) {
        const std::string name = m_dice.Chance(90) ? "t" : "t2";
        const std::string at = TableCell(name);
        const int kind = m_dice.Below(100);
        if (kind < 40) return "modifica tabella --> " + at + " (NUOVO VALORE: " + NumberExpression(2) + ")\n";
        if (kind < 55 && depth < 2) return TableLoop(name, at);
        if (kind < 94 || depth == 0) {
            const std::string target = Target();
            std::string text = target + " = ottieni dato da tabella --> " + at + "\n";
            if (m_dice.Chance(50)) {
                const std::string sum = m_dice.Pick(m_names);
                text += sum + " = " + sum + " + " + target + "\n";
            }
            return text;
        }
        if (kind < 97) return "crea tabella --> (NOME: " + name + ") (RIGHE: 6) (COLONNE: 2)\n";
        return "distruggi tabella --> (NOME: " + name + ")\n";
    }

    // A cell written, then read and summed pass after pass, enough passes for
    // the read to be taken whole after its first, its row or column perhaps the counter
    // (past the table's end in later passes); at one pass the cell is written,
    // or the tables of the name destroyed or made again, before the read or
    // after it.
    std::string TableLoop(const std::string& name, const std::string& at) {
        const int passes = 5 + m_dice.Below(20);
        const std::string target = Target();
        const std::string sum = m_dice.Pick(m_names);
        std::string event;
        const int kind = m_dice.Below(4);
        switch (kind) {
        case 0: event = "modifica tabella --> " + TableCell(name) + " (NUOVO VALORE: " + NumberExpression(2) + ")\n"; break;
        case 1: event = "distruggi tabella --> (NOME: " + name + ")\n"; break;
        case 2: event = "crea tabella --> (NOME: " + name + ") (RIGHE: 6) (COLONNE: 2)\n"; break;
        default: break;
        }
        if (!event.empty())
            event = "se ripetizione = " + std::to_string(1 + m_dice.Below(passes)) + " {\n" + event + "}\n";
        // Summed in some loops only, never after a table made again: a read of
        // an empty cell ends the run at the sum.
        std::string read = target + " = ottieni dato da tabella --> " + at + "\n";
        if (kind != 2 && m_dice.Chance(50)) read += sum + " = " + sum + " + " + target + "\n";
        const std::string body = m_dice.Chance(50) ? event + read : read + event;
        // The cell is written first: an empty one would end most runs at the sum.
        return "modifica tabella --> " + at + " (NUOVO VALORE: " + Number() + ")\nripeti per " +
               std::to_string(passes) + " volte {\n" + body + "}\n";
    }

    // A value grown or shrunk pass after pass, through every range its
    // ten-decimal text is made in: past 9 * 10^5, past 2^53 and far past it.
    std::string Growth() {
        const std::string name = m_dice.Pick(m_names);
        static const std::vector<std::string> steps = {" * 7.5", " * 1.5 + 0.25", " * 13 / 3", " * -3.3",
                                                       " / 3 + 1000000", " * 1.0001"};
        return "ripeti per " + std::to_string(10 + m_dice.Below(30)) + " volte {\n" + name + " = " + name +
               m_dice.Pick(steps) + "\n}\n";
    }

    // A text grown, cut or read at a position, kept in a name of its own the
    // sums never read; the position and the count are whatever a side of a
    // comparison is (a name of any value, the counter, a text, a name none
    // makes, a number) or now and then an expression.
    std::string TextCommand() {
        const std::string text = "u" + m_own;
        const auto position = [&] { return m_dice.Chance(20) ? Expression(1) : Side(); };
        const int kind = m_dice.Below(100);
        if (kind < 60)
            return text + " = ottieni testo con inserito altro testo a una determinata posizione --> (TESTO: " + text +
                   ") (TESTO INSERITO: \"" + m_dice.Pick(kWords) + "\") (POSIZIONE: " + position() + ")\n";
        if (kind < 80)
            return "c" + text + " = ottieni il simbolo di un testo a una determinata posizione --> (TESTO: " + text +
                   ") (POSIZIONE: " + position() + ")\n";
        return "c" + text + " = ottieni un pezzo di questo testo --> (TESTO: \"" + m_dice.Pick(kWords) +
               "abc\") (POSIZIONE: " + position() + ") (LUNGHEZZA: " + position() + ")\n";
    }

    // `se` blocks nested three deep, inside a counted loop whose passes turn
    // each condition now true, now false, so the blocks are hidden and shown
    // again pass by pass, inner ones while the outer are hidden.
    std::string Chain(int depth) {
        static const std::vector<std::string> comparisons = {"<", ">", "=", "<=", ">=", "!="};
        std::string inner = Statement(depth + 2, false, false);
        for (int level = 0; level < 3; ++level) {
            std::string condition = "ripetizione " + m_dice.Pick(comparisons) + " " + std::to_string(1 + m_dice.Below(5));
            if (m_dice.Chance(30)) condition = m_dice.Pick(m_names) + " " + m_dice.Pick(comparisons) + " " + Number();
            std::string block = m_dice.Chance(50) ? Statement(depth + 2, false, false) : "";
            inner = "se " + condition + " {\n" + block + inner + "}\n" +
                    (m_dice.Chance(50) ? m_dice.Pick(m_names) + " = " + m_dice.Pick(m_names) + " + 1\n" : "");
        }
        return "ripeti per " + std::to_string(2 + m_dice.Below(5)) + " volte {\n" + inner + "}\n";
    }

    std::string Body(int depth) {
        std::string body;
        const int count = 1 + m_dice.Below(3);
        for (int k = 0; k < count; ++k) body += Statement(depth + 1, false, false);
        return body;
    }

    std::string Drawing() {
        const std::string at = "(X: " + std::to_string(m_dice.Below(900)) + " + " + m_dice.Pick(m_names) +
                               " / 100) (Y: " + std::to_string(m_dice.Below(600)) + ")";
        const std::string colour = std::to_string(m_dice.Below(16777216));
        if (m_dice.Chance(50))
            return "disegna cerchio --> " + at + " (RAGGIO: " + std::to_string(5 + m_dice.Below(60)) +
                   ") (COLORE: " + colour + ")\n";
        return "disegna rettangolo --> " + at + " (BASE: " + std::to_string(5 + m_dice.Below(200)) +
               " * 1.5) (ALTEZZA: " + std::to_string(5 + m_dice.Below(100)) + ") (COLORE: " + colour + ")\n";
    }

    Dice m_dice;
    std::vector<std::string> m_names;
    std::string m_own;
    std::string m_text;  // this piece's text variable, where it has one
};

// What a run showed, as its lines: every message box and the room it ended
// in (the run driver's own lines), then the variable table and a hash of the
// frame as the next to last frame left them, and how the process ended.
using Seen = std::string;

std::string TextOf(const RValue* value) {
    if (!value) return "(none)";
    if (value->Kind() == VALUE_STRING) return std::string(Stmt_TextOf(value));
    return "(kind " + std::to_string(int(value->Kind())) + ") " + std::to_string(RValue_ToReal(value));
}

uint64_t HashOf(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

FILE* g_lines = nullptr;
// An error of the application ends the process of its run: its code is
// part of what the run showed.
void NoteExit(int code) {
    std::fprintf(g_lines, "EXIT %d\n", code);
    std::fflush(g_lines);
}

// The statement members a handler reads (`j`, `exx`, and where asked
// `tkk`) and the variable table of an instance, looked up by the runtime as
// any reader would. `tkk` is left out of the random programs: a statement of
// a skipped block, which the text walk marks in its tokens and runs as a
// start no family takes, leaves its marked token there, where the compiled
// walk passes over it; no statement of the language reads `tkk`.
void PrintMembers(const char* what, CInstance* instance, bool statementWord) {
    const std::string word = statementWord ? " tkk " + Rh_String(Rh_Get(instance, g_var_tkk)) : "";
    std::fprintf(g_lines, "%s%s j %s exx %s\n", what, word.c_str(), Rh_String(Rh_Get(instance, g_var_j)).c_str(),
                 Rh_String(Rh_Get(instance, g_var_exx)).c_str());
    const RValue names = Rh_Get(instance, g_var_vari);
    const int size = names.Kind() == VALUE_ARRAY ? Array_Length(names.pArray) : 0;
    for (int v = 0; v < size; ++v)
        std::fprintf(g_lines, "%s %s = %s\n", what, Rh_String(Rh_Get(instance, g_var_vari, v)).c_str(),
                     Rh_String(Rh_Get(instance, g_var_val, v)).c_str());
}

// The elements, in the runtime's order of its instances.
std::vector<CInstance*> Elements() {
    std::vector<CInstance*> found;
    const RValue object(double(game_object::esemplare));
    const int count = int(Rh_Number(Rh_Call(nullptr, nullptr, g_fn_instance_number, {object})));
    for (int n = 0; n < count; ++n)
        if (CInstance* element = Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {object, RValue(n)})))
            found.push_back(element);
    return found;
}

class WalkFormsRun : public AppRunTest {
protected:
    WalkFormsRun() : AppRunTest("walk_forms_differential_run") {}

    // Whether a run shows each instance's `tkk` as well.
    bool m_statementWord = false;

    static constexpr int kFrames = 6;

    // The run is made in a process of its own, forked from the test's before
    // it ever started the runtime: an error that ends a run's process ends
    // only that one, and no run inherits what an earlier one left.
    // A second program, where given, is run after the first in the same
    // process: the code is tokenized again, each token at another index.
    Seen RunOn(StmtWalkForm form, const std::string& program, const std::string& edited = {}) {
        PackAppGame();
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return "(no pipe)";
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            g_lines = fdopen(pipeEnds[1], "w");
            Host_SetExitHandler(NoteExit);
            Stmt_SetWalkForm(form);
            // Nothing the programs do waits on the clock: the frames run unpaced.
            g_FramePacing = false;
            ProgramRunOptions options;
            options.program = program;
            options.frames = kFrames;
            options.out = g_lines;
            options.runnerArguments = {"-game", PackAppGame()};
            options.beforeFrame = [&](int frames) {
                if (frames != kFrames - 1) return;
                if (CInstance* controller = Stmt_Controller()) {
                    const int size = int(Stmt_Number(controller, g_var_vari_size));
                    for (int v = 0; v < size; ++v)
                        std::fprintf(g_lines, "VARIABLE %s = %s\n",
                                     TextOf(Stmt_ElementAt(controller, g_var_vari, v)).c_str(),
                                     TextOf(Stmt_ElementAt(controller, g_var_val, v)).c_str());
                    PrintMembers("PROGRAM", controller, m_statementWord);
                }
                for (CInstance* element : Elements()) PrintMembers("ELEMENT", element, m_statementWord);
                std::vector<uint8_t> frame(size_t(kRunWidth) * kRunHeight * 4, 0);
                if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, frame.data())) frame.clear();
                std::fprintf(g_lines, "FRAME %zu %016llx\n", frame.size(), (unsigned long long)HashOf(frame));
                if (CInstance* controller = Stmt_Controller(); controller && Stmt_Number(controller, g_var_alert_time) > 0)
                    std::fprintf(g_lines, "SLOW\n");
            };
            const ProgramRunResult result = Program_Run(options);
            std::fprintf(g_lines, "END %d in %s\n", result.exitCode, result.lastRoom.c_str());
            if (!edited.empty()) {
                options.program = edited;
                const ProgramRunResult again = Program_Run(options);
                std::fprintf(g_lines, "END %d in %s\n", again.exitCode, again.lastRoom.c_str());
            }
            std::fflush(g_lines);
            _exit(0);
        }
        close(pipeEnds[1]);
        Seen seen;
        char buffer[4096];
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            seen.append(buffer, size_t(got));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        seen += "STATUS " + std::to_string(status) + "\n";
        return seen;
    }
};

// A statement and a block put first, so every token moves, and each `se`
// condition's comparison turned round (a loop's is left as it is, or it
// might never end).
std::string Edited(const std::string& program) {
    std::string edited;
    size_t from = 0;
    for (size_t end; (end = program.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string line = program.substr(from, end + 1 - from);
        if (line.rfind("se ", 0) == 0)
            for (char& c : line) c = c == '<' ? '>' : c == '>' ? '<' : c;
        edited += line;
        if (line == "INIZIA\n") edited += "primo = 1\nse primo = 1 {\nprimo = 2\n}\n";
    }
    return edited + program.substr(from);
}

// A run whose frames came too slowly on the clock (a loaded machine) draws the
// slow-frame warning over its picture: that is the clock's, not the
// program's, so where either run met it the frames are left out of the
// comparison, and everything else is compared as ever.
void LeaveOutFramesIfSlow(Seen& reference, Seen& compiled) {
    if (reference.find("\nSLOW\n") == std::string::npos && compiled.find("\nSLOW\n") == std::string::npos) return;
    for (Seen* seen : {&reference, &compiled}) {
        Seen kept;
        size_t from = 0;
        for (size_t end; (end = seen->find('\n', from)) != std::string::npos; from = end + 1) {
            const std::string_view line(seen->data() + from, end + 1 - from);
            if (line.rfind("FRAME ", 0) != 0 && line != "SLOW\n") kept += line;
        }
        *seen = kept + seen->substr(from);
    }
}

class WalkFormsSeedRun : public WalkFormsRun {
protected:
    // What the programs of some seeds showed, tallied as they run.
    int m_ranToTheEnd = 0, m_drew = 0;

    // The program of one seed on both walks; false, the failure told with
    // its seed, where they show differently.
    bool ShowsTheSameOnBothWalks(uint64_t seed) {
        const std::string program = ProgramMaker(seed).Make(kProgramsARun);
        // Every fourth program is run again edited, as a student changes a
        // line and runs once more.
        const std::string edited = seed % 4 == 3 ? Edited(program) : std::string();
        Seen reference = RunOn(StmtWalkForm::Reference, program, edited);
        Seen compiled = RunOn(StmtWalkForm::Compiled, program, edited);
        if (reference.find(" in main_room\nSTATUS 0\n") != std::string::npos) ++m_ranToTheEnd;
        if (reference.find("\nFRAME 2800000 ") != std::string::npos && program.find("disegna") != std::string::npos)
            ++m_drew;
        LeaveOutFramesIfSlow(reference, compiled);
        if (reference == compiled) return true;
        ADD_FAILURE() << "seed " << seed << " shows differently on the two walks:\n"
                      << program << (edited.empty() ? "" : "\n--- then:\n" + edited) << "\n--- reference:\n"
                      << reference << "\n--- compiled:\n"
                      << compiled;
        return false;
    }

    static constexpr int kProgramsARun = 5;
};

class WalkFormsDifferentialRun : public WalkFormsSeedRun, public ::testing::WithParamInterface<int> {};

// Each shard is its own test, which a filter runs alone
// (Seeds/WalkFormsDifferentialRun.RandomProgramsShowTheSameOnBothWalks/N); a
// run holds several programs, as the start-up is most of a short run's time.
constexpr int kRunsAShard = 40;
constexpr int kShards = 10;

TEST_P(WalkFormsDifferentialRun, RandomProgramsShowTheSameOnBothWalks) {
    for (int n = 0; n < kRunsAShard; ++n)
        if (!ShowsTheSameOnBothWalks(uint64_t(GetParam()) * kRunsAShard + uint64_t(n))) return;
    // The programs must mostly run through, or they would compare little
    // but the first error.
    RecordProperty("runs_to_the_end", m_ranToTheEnd);
    EXPECT_GT(m_ranToTheEnd, kRunsAShard / 3);
    EXPECT_GT(m_drew, 0);
}

// Beside the fixed seeds, seeds drawn anew at every run, so each run of the
// suite tries programs no run tried before; each is printed as it is drawn.
// ORVENA_DIFFERENTIAL_SEED=S runs seed S alone again (its program is the
// same on any machine: ProgramMaker's dice are its own).
TEST_F(WalkFormsSeedRun, FreshRandomProgramsShowTheSameOnBothWalks) {
    std::vector<uint64_t> seeds;
    if (const char* again = std::getenv("ORVENA_DIFFERENTIAL_SEED")) {
        char* end = nullptr;
        seeds.push_back(std::strtoull(again, &end, 10));
        ASSERT_TRUE(end && end != again && *end == 0) << "ORVENA_DIFFERENTIAL_SEED=" << again << " is no seed";
    } else {
        std::random_device device;
        // Past the fixed seeds, which the shards run already.
        for (int n = 0; n < kRunsAShard / 2; ++n)
            seeds.push_back(kShards * kRunsAShard + ((uint64_t(device()) << 32 | device()) >> 1));
    }
    for (const uint64_t seed : seeds) {
        std::printf("fresh seed %llu (ORVENA_DIFFERENTIAL_SEED=%llu runs it again)\n",
                    static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
        std::fflush(stdout);
        if (!ShowsTheSameOnBothWalks(seed)) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, WalkFormsDifferentialRun, ::testing::Range(0, kShards));

// Elements running their code frame after frame, among what changes their
// members between two runs of it: the draw that moves them and counts their
// timers down, their own code writing their properties, another element's
// code moving or destroying them, the main program making new ones (which
// may take a destroyed one's place), elements whose lifetime ends between
// two frames, an element whose loop section is its section word alone, and
// elements whose code reads none of their state while another element's
// code and the program read and write it between their draws.
TEST_F(WalkFormsRun, ElementsRunningTheirCodeShowTheSameOnBothWalks) {
    struct Case {
        const char* name;
        const char* program;
        bool runAgainEdited = false;
    };
    const Case kCases[] = {
        {"MovedByTheDraw",
         "INIZIA\ncrea un esemplare --> (NOME: a) (X: 10) (Y: 20) (VELOCITA: 0.25)\n"
         "crea un esemplare --> (NOME: b) (X: 30) (Y: 20) (VELOCITA: 3) (DIREZIONE: 90)\n"
         "a esegue al suo interno questo codice {\nv = v + X\nw = v * 2\ndebug \"<v> <w> <X> <Y>\"\n}\n"
         "b esegue al suo interno questo codice {\nv = Y + 1\nw = v * 2\n}\nCICLO CONTINUO\n"},
        {"OwnPropertiesAndTimers",
         "INIZIA\nripeti per 3 volte {\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n}\n"
         "palla esegue al suo interno questo codice {\nv = v + 1\nX = X + v\nw = X * 2\n"
         "se TIMER_1 = 0 {\nTIMER_1 = 2\n}\nt = TIMER_1\n}\nCICLO CONTINUO\n"},
        {"MovedAndDestroyedByAnother",
         "INIZIA\ncrea un esemplare --> (NOME: a) (X: 100) (Y: 50)\n"
         "crea un esemplare --> (NOME: cacciatore) (X: 0) (Y: 0)\n"
         "a esegue al suo interno questo codice {\nv = v + 1\nw = X + v\n}\n"
         "preda esegue al suo interno questo codice {\nv = v + 1\nw = v * 2\n}\n"
         "cacciatore esegue al suo interno questo codice {\n"
         "muovi un elemento verso un punto --> (ELEMENTO: a) (X: 200) (Y: 300) (VELOCITA: 4)\n"
         "distruggi un esemplare --> (ESEMPLARE: preda)\n}\n"
         "CICLO CONTINUO\ncrea un esemplare --> (OGGETTO: preda) (X: 5) (Y: 5)\n"
         "crea un esemplare --> (OGGETTO: preda) (X: 6) (Y: 5)\nn = n + 1\n"},
        // Elements of two objects of the same code, among elements made each
        // frame whose lifetime ends between two frames' walks, outside any
        // walk: the walks' order and the elements walked change under them.
        {"ShortLivedAmongOthersOfTheSameCode",
         "INIZIA\nripeti per 3 volte {\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n}\n"
         "crea un esemplare --> (OGGETTO: pallina) (X: 50) (Y: 50)\n"
         "palla esegue al suo interno questo codice {\nv = v + 1\nw = v * 2\n}\n"
         "pallina esegue al suo interno questo codice {\nv = v + 1\nw = v * 2\n}\n"
         "preda esegue al suo interno questo codice {\nv = v + 3\nw = v + X\n}\n"
         "CICLO CONTINUO\ncrea un esemplare --> (OGGETTO: preda) (X: 5) (Y: 5) (Z: -1000) (DURATA: 0.1)\n"
         "crea un esemplare --> (OGGETTO: preda) (X: 7) (Y: 5) (Z: -1000) (DURATA: 0.05)\nn = n + 1\n"},
        {"SectionWordAlone",
         "INIZIA\ncrea un esemplare --> (NOME: a) (X: 100) (Y: 50)\n"
         "a esegue al suo interno questo codice {\n}\nCICLO CONTINUO\n"},
        // Two elements of one code where a `se` is taken by one and not the
        // other: each keeps its own block marks and values.
        {"AnIfTakenByOneElementOfItsCodeAlone",
         "INIZIA\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n"
         "crea un esemplare --> (OGGETTO: palla) (X: 200) (Y: 100)\n"
         "palla esegue al suo interno questo codice {\nv = v + 1\nse X > 150 {\nv = v + 10\n}\nw = v * 2\n}\n"
         "CICLO CONTINUO\n"},
        // Many elements of two objects of one code text, with elements made
        // and ending every frame among them, then the program run again
        // edited, its codes tokenized again: programs found by instance come
        // and go under the walks, an instance's place perhaps taken by
        // another's.
        {"ManyMadeAndEndingAmongOthersOfOneCodeRunAgain",
         "INIZIA\nripeti per 12 volte {\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n}\n"
         "crea un esemplare --> (OGGETTO: pallina) (X: 60) (Y: 100)\n"
         "palla esegue al suo interno questo codice {\nv = v + 1\nse v > 2 {\nw = v * 2\n}\n}\n"
         "pallina esegue al suo interno questo codice {\nv = v + 1\nse v > 2 {\nw = v * 2\n}\n}\n"
         "preda esegue al suo interno questo codice {\nv = v + 3\nw = v + X\n}\n"
         "CICLO CONTINUO\nripeti per 3 volte {\n"
         "crea un esemplare --> (OGGETTO: preda) (X: 5) (Y: 5) (Z: -1000) (DURATA: 0.05)\n}\n"
         "crea un esemplare --> (OGGETTO: preda) (X: 7) (Y: 5) (Z: -1000) (DURATA: 0.1)\nn = n + 1\n",
         true},
        // A moving element whose code reads its own state in assignments of
        // plain values alone, beside one whose code reads none of it.
        {"PlainValuesOfTheirOwnState",
         "INIZIA\ncrea un esemplare --> (NOME: a) (X: 100) (Y: 50) (VELOCITA: 3) (DIREZIONE: 30)\n"
         "crea un esemplare --> (NOME: b) (X: 10) (Y: 10) (VELOCITA: 2)\n"
         "a esegue al suo interno questo codice {\nv = v + 1\nw = v + X\nu = (Y - v) * 2\n"
         "s = VELOCITA + DIREZIONE\n}\n"
         "b esegue al suo interno questo codice {\nv = v + 1\nw = v * 2\n}\nCICLO CONTINUO\n"},
        // Moving elements whose code reads none of their state, theirs read
        // between their draws by another element's code and by the program,
        // and written by the program.
        {"ReadAndWrittenByOthers",
         "INIZIA\ncrea un esemplare --> (NOME: a) (X: 100) (Y: 50) (VELOCITA: 3)\n"
         "crea un esemplare --> (NOME: b) (X: 100) (Y: 80) (VELOCITA: 2) (DIREZIONE: 90)\n"
         "crea un esemplare --> (NOME: c) (X: 10) (Y: 10)\n"
         "a esegue al suo interno questo codice {\nv = v + 1\nw = v * 2\n}\n"
         "b esegue al suo interno questo codice {\nv = v + 1\n}\n"
         "c esegue al suo interno questo codice {\n"
         "distruggi elemento quando questa sua variabile locale equivale a --> (ELEMENTO: a) (VARIABILE: X) "
         "(VALORE: 109)\n}\n"
         "CICLO CONTINUO\nn = n + 1\nmodifica un elemento --> (ELEMENTO: b) (VELOCITA: 3)\n"
         "distruggi elemento quando questa sua variabile locale equivale a --> (ELEMENTO: b) (VARIABILE: Y) "
         "(VALORE: 71)\n"},
    };
    m_statementWord = true;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string edited = c.runAgainEdited ? Edited(c.program) : std::string();
        Seen reference = RunOn(StmtWalkForm::Reference, c.program, edited);
        Seen compiled = RunOn(StmtWalkForm::Compiled, c.program, edited);
        EXPECT_NE(reference.find(" in main_room\nSTATUS 0\n"), std::string::npos) << reference;
        EXPECT_NE(reference.find("\nELEMENT "), std::string::npos) << reference;
        LeaveOutFramesIfSlow(reference, compiled);
        EXPECT_EQ(reference, compiled);
    }
}

}  // namespace
