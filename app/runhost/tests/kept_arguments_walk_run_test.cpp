// The commands' arguments a loop evaluates, which the compiled walk takes by
// the expressions their statements keep (Block_Evaluate), seen from a run on
// both walks: every message, the program's whole variable table and the
// elements' places must be the same, whatever the loop does to the values
// the arguments name (a value changing at every pass, a name that comes to
// hold a text, a text that is no number, a default whose digits a variable
// bears); and on the compiled walk the loop sends none of its arguments to
// the text walk, however many passes it makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/families/elements/element_commands.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"
#include "app/runhost/tests/app_run_support.h"
#include "app/runhost/tests/table_text_support.h"
#include "runtime/core/instance.h"
#include "runtime/core/value_print.h"

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class KeptArgumentsWalkRun : public AppRunTest {
protected:
    KeptArgumentsWalkRun() : AppRunTest("kept_arguments_walk_run") {}
    void TearDown() override {
        Stmt_SetWalkForm(m_form);
        AppRunTest::TearDown();
    }

    struct Seen {
        std::vector<std::string> messages;
        std::string state;  // the variable table and the elements' places as the last frame starts
        uint64_t text = 0;  // the evaluations the run sent to the text walk
    };

    // The program with its loop's count, %N%, made `passes`.
    Seen RunOn(StmtWalkForm form, const std::string& program, int passes) {
        Stmt_SetWalkForm(form);
        constexpr int kFrames = 2;
        Seen seen;
        const uint64_t before = g_stmtWalkCounts.text;
        const ProgramRunResult result =
            Run(Replaced(program, "%N%", std::to_string(passes)), kFrames + 1, [&](int frame) {
                if (frame != kFrames) return;
                CInstance* controller = Stmt_Controller();
                if (!controller) return;
                seen.state += Test_TableText(controller);
                for (CInstance* element : Elem_All())
                    seen.state += "element at " + std::to_string(element->m_x) + ", " + std::to_string(element->m_y) +
                                  " " + Test_ValueText(Stmt_Member(element, g_var_xx)) + "\n";
            });
        seen.text = g_stmtWalkCounts.text - before;
        seen.messages = result.messages;
        return seen;
    }

private:
    StmtWalkForm m_form = g_stmtWalkForm;
};

struct ArgumentsCase {
    const char* name;
    const char* program;  // its loop makes %N% passes
    std::vector<std::string> messages;  // at 12 passes, where the case names them
    // Whether the loop sends nothing to the text walk: a value that is no
    // number in a sum, an element's designation (evaluated as each element)
    // and an element made (its start section) still go there.
    bool held = true;
};

const ArgumentsCase kCases[] = {
    // A maths command's argument, a sum of a value that changes every pass.
    {"AValueChangingEveryPass",
     "INIZIA\nx = 0\ns = 0\nripeti per %N% volte {\nx = x + 1\n"
     "r = ottieni il valore assoluto di --> (VALORE: 5 - x)\ns = s + r\n}\ndebug s\nCICLO CONTINUO\n",
     {"38"}},
    // A drawing's argument named by a variable that holds a number and, from
    // the sixth pass, a text in quotes.
    {"ANameThatComesToHoldAText",
     "INIZIA\nr = 10\nripeti per %N% volte {\nse ripetizione = 6 {\nr = \"dieci\"\n}\n"
     "disegna cerchio --> (X: r * 2) (Y: 300) (RAGGIO: r) (COLORE: 255)\n}\ndebug r\nCICLO CONTINUO\n",
     {},
     false},
    // A text that is no number given to a number argument.
    {"ATextThatIsNoNumber",
     "INIZIA\nv = 4\ns = 0\nripeti per %N% volte {\nse ripetizione = 7 {\nv = \"x\"\n}\n"
     "q = ottieni la radice quadrata di --> (VALORE: v)\ns = s + q\n}\nCICLO CONTINUO\n",
     {},
     false},
    // A default's digits borne by a variable the program made: the default
    // "150" of X is that variable's text in quotes.
    {"ADefaultAVariableBears",
     "INIZIA\n150 = ottieni testo maiuscolo --> (TESTO: \"a\")\nripeti per %N% volte {\n"
     "disegna cerchio --> (Y: 300) (RAGGIO: ripetizione + 1) (COLORE: 255)\n}\nCICLO CONTINUO\n",
     {}},
    // A drawn text's parts, named by the statement's text, whose values
    // change every pass; one of them a text.
    {"ATextsPartsChangingEveryPass",
     "INIZIA\nx = 0\nt = \"ciao\"\nripeti per %N% volte {\nx = x + 3\n"
     "disegna testo --> (X: 10) (Y: x) (TESTO: \"<x> e <t>, <x>\")\n}\nCICLO CONTINUO\n",
     {}},
    // A table's cell written at a row and with a value the loop counts.
    {"ATableWrittenByTheLoop",
     "INIZIA\ni = 0\ncrea tabella --> (NOME: t)\nripeti per %N% volte {\ni = i + 1\n"
     "modifica tabella --> (NOME: t) (RIGA: i) (COLONNA: 1) (NUOVO VALORE: i * 2)\n}\n"
     "v = ottieni dato da tabella --> (NOME: t) (RIGA: 12) (COLONNA: 1)\ndebug v\nCICLO CONTINUO\n",
     {"24"}},
    // Elements moved towards a point that moves, each evaluating the point as
    // itself, and elements made with places and properties the loop counts.
    {"ElementsMovedAndMade",
     "INIZIA\ncrea un esemplare --> (NOME: a) (X: 100) (Y: 100)\ncrea un esemplare --> (NOME: b) (X: 500) (Y: 50)\n"
     "px = 300\nripeti per %N% volte {\npx = px + 7\n"
     "muovi un elemento verso un punto --> (ELEMENTO: a) (X: px) (Y: px / 2) (VELOCITA: 3)\n"
     "muovi un elemento verso un punto --> (ELEMENTO: b) (X: px) (Y: px / 2) (VELOCITA: 5)\n}\n"
     "ripeti per 3 volte {\ncrea un esemplare --> (NOME: c) (X: 10 * ripetizione) (Y: px) (DIREZIONE: 90) "
     "(VITE: px - 1)\n}\nCICLO CONTINUO\n",
     {},
     false},
    // Named values in sums, alone and as arguments: the mouse's place, a
    // key's and a mouse button's states, the window's width, a truth word
    // and the loop's count.
    {"NamedValues",
     "INIZIA\ns = 0\nripeti per %N% volte {\nm = x_del_mouse + y_del_mouse + 1\nk = tasto_barra_spaziatrice_e_premuto\n"
     "b = tasto_sinistro_del_mouse_e_stato_premuto + k\nw = larghezza_finestra / 2 + vero\nr = ripetizione\n"
     "s = s + r + k\ndisegna cerchio --> (X: x_del_mouse) (Y: ripetizione) (RAGGIO: r) (COLORE: 255)\n}\n"
     "debug s\nCICLO CONTINUO\n",
     {"78"}},
    // Texts in quotes assigned, and names holding them assigned, the block
    // that runs flipping every pass.
    {"QuotedTextsAssigned",
     "INIZIA\ns = \"a\"\nn = \"b\"\nripeti per %N% volte {\nse s = \"a\" {\nn = \"c\"\n}\nse s = \"c\" {\nn = \"a\"\n}\n"
     "s = n\nt = \"x y\"\nu = t\n}\ndebug s\ndebug u\nCICLO CONTINUO\n",
     {"a", "x y"}},
};

TEST_F(KeptArgumentsWalkRun, BothWalksGiveTheSameAndTheLoopSendsNothingToTheTextWalk) {
    for (const ArgumentsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Seen reference = RunOn(StmtWalkForm::Reference, c.program, 12);
        const Seen compiled = RunOn(StmtWalkForm::Compiled, c.program, 12);
        if (!c.messages.empty()) {
            EXPECT_EQ(reference.messages, c.messages);
        }
        EXPECT_EQ(compiled.messages, reference.messages);
        EXPECT_EQ(compiled.state, reference.state);
        // Twice the passes, and not one evaluation more for the text walk.
        if (!c.held) continue;
        const Seen longer = RunOn(StmtWalkForm::Compiled, c.program, 24);
        EXPECT_EQ(longer.text, compiled.text);
    }
}

}  // namespace
