// A loop's cell reads, which the compiled walk takes whole after their first
// pass, seen from a run on both walks: every message, the program's whole
// variable table and the members the read and its store leave must be the
// same bytes, whatever the loop does to the table meanwhile (a cell written
// late, rows past the end, cells the table pads with 0, the tables of the
// name destroyed or made again, a table of the name made in the loop beside
// another, a target that is a window name or is made in the loop).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/tests/token_rewrite.h"
#include "app/interpreter/walk_form.h"
#include "app/runhost/tests/app_run_support.h"
#include "app/runhost/tests/table_text_support.h"
#include "runtime/core/value_print.h"

namespace {

class CellReadsWalkRun : public AppRunTest {
protected:
    CellReadsWalkRun() : AppRunTest("cell_reads_walk_run") {}
    void TearDown() override {
        Stmt_SetWalkForm(m_form);
        AppRunTest::TearDown();
    }

    struct Seen {
        std::vector<std::string> messages;
        std::string state;  // the variable table and the walk's members as the last frame starts
    };

    Seen RunOn(StmtWalkForm form, const std::string& program) {
        Stmt_SetWalkForm(form);
        constexpr int kFrames = 2;
        Seen seen;
        const ProgramRunResult result = Run(program, kFrames + 1, [&](int frame) {
            if (frame != kFrames) return;
            CInstance* controller = Stmt_Controller();
            if (!controller) return;
            seen.state += Test_TableText(controller);
            for (const NameIdRecord* member : {&g_var_arg_count, &g_var_output_result, &g_var_vux,
                                               &g_var_aggiorna_variabile, &g_var_tkk, &g_var_exx, &g_var_j})
                seen.state += Test_ValueText(Stmt_Member(controller, *member)) + "\n";
        });
        seen.messages = result.messages;
        return seen;
    }

private:
    StmtWalkForm m_form = g_stmtWalkForm;
};

struct ReadsCase {
    const char* name;
    const char* program;
    std::vector<std::string> messages;
};

const ReadsCase kCases[] = {
    {"ATextCellSummed",
     "INIZIA\ns = 0\ncrea tabella --> (NOME: t)\nmodifica tabella --> (NOME: t) (RIGA: 2) (COLONNA: 1) "
     "(NUOVO VALORE: 7)\nripeti per 40 volte {\nv = ottieni dato da tabella --> (NOME: t) (RIGA: 2) (COLONNA: 1)\n"
     "s = s + v\n}\ndebug s\ndebug v\nCICLO CONTINUO\n",
     {"280", "7"}},
    // Written anew at the loop's fifth pass.
    {"ACellWrittenAgain",
     "INIZIA\ns = 0\ncrea tabella --> (NOME: t)\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) "
     "(NUOVO VALORE: 1)\nripeti per 12 volte {\n"
     "se ripetizione = 5 {\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 3)\n}\n"
     "v = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\ns = s + v\n}\n"
     "debug s\nCICLO CONTINUO\n",
     {"28"}},
    // Rows past the table's last, and a column before the one written.
    {"RowsPastTheEndAndPaddedCells",
     "INIZIA\ncrea tabella --> (NOME: t)\nmodifica tabella --> (NOME: t) (RIGA: 3) (COLONNA: 3) (NUOVO VALORE: 9)\n"
     "ripeti per 10 volte {\nv = ottieni dato da tabella --> (NOME: t) (RIGA: ripetizione) (COLONNA: 3)\n"
     "p = ottieni dato da tabella --> (NOME: t) (RIGA: 3) (COLONNA: 1)\nse ripetizione = 3 {\ndebug v\n}\n}\n"
     "debug p\nCICLO CONTINUO\n",
     {"9", ""}},
    // No table of the name from the fourth pass (the number 0, stored as a
    // text of thirty decimals), then a new one, empty.
    {"TheTableDestroyedThenMadeAgain",
     "INIZIA\ncrea tabella --> (NOME: t)\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 5)\n"
     "ripeti per 9 volte {\nse ripetizione = 4 {\ndistruggi tabella --> (NOME: t)\n}\n"
     "se ripetizione = 7 {\ncrea tabella --> (NOME: t)\n}\n"
     "v = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\n"
     "se ripetizione = 3 {\ndebug v\n}\nse ripetizione = 5 {\ndebug v\n}\n}\n"
     "debug v + 1\nCICLO CONTINUO\n",
     {"5", "0.000000000000000000000000000000", ""}},
    // A table of the name made at the fourth pass while another table
    // stands: the reads before it find none (the number 0), the reads after
    // it the new table's cell.
    {"ATableOfTheNameMadeInTheLoop",
     "INIZIA\ns = 0\ncrea tabella --> (NOME: altra)\nripeti per 8 volte {\nse ripetizione = 4 {\n"
     "crea tabella --> (NOME: t)\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 5)\n}\n"
     "v = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\ns = s * 10 + v\n}\n"
     "debug s\nCICLO CONTINUO\n",
     {"55555"}},
    // The table of the name destroyed and made again within a pass, every
    // third, with another cell: the new table's members are other cells,
    // perhaps where the old one's were, and the reads find them.
    {"TheTableMadeAgainWithinAPass",
     "INIZIA\ns = 0\ncrea tabella --> (NOME: t)\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 1)\n"
     "ripeti per 9 volte {\nse ripetizione = 3 {\ndistruggi tabella --> (NOME: t)\ncrea tabella --> (NOME: t)\n"
     "modifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 2)\n}\n"
     "se ripetizione = 6 {\ndistruggi tabella --> (NOME: t)\ncrea tabella --> (NOME: t)\n"
     "modifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 3)\n}\n"
     "v = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\ns = s * 10 + v\n}\n"
     "debug s\nCICLO CONTINUO\n",
     {"112223333"}},
    // Names made in the loop, four every fourth pass, grow the program's
    // table between a read and the sum of its value: the table's arrays
    // move, its members stay.
    {"NamesMadeBesideASum",
     "INIZIA\ns = 0\ncrea tabella --> (NOME: t)\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 4)\n"
     "ripeti per 40 volte {\nv = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\n"
     "se ripetizione = 4 {\na1_1 = s\na1_2 = s\na1_3 = s\na1_4 = s\n}\n"
     "se ripetizione = 8 {\na2_1 = s\na2_2 = s\na2_3 = s\na2_4 = s\n}\n"
     "se ripetizione = 12 {\na3_1 = s\na3_2 = s\na3_3 = s\na3_4 = s\n}\n"
     "se ripetizione = 16 {\na4_1 = s\na4_2 = s\na4_3 = s\na4_4 = s\n}\n"
     "se ripetizione = 20 {\na5_1 = s\na5_2 = s\na5_3 = s\na5_4 = s\n}\n"
     "se ripetizione = 24 {\na6_1 = s\na6_2 = s\na6_3 = s\na6_4 = s\n}\n"
     "se ripetizione = 28 {\na7_1 = s\na7_2 = s\na7_3 = s\na7_4 = s\n}\n"
     "se ripetizione = 32 {\na8_1 = s\na8_2 = s\na8_3 = s\na8_4 = s\n}\n"
     "s = s + v\n}\ndebug s\ndebug a8_4\nCICLO CONTINUO\n",
     {"160", "124"}},
    // A target the loop makes, and one that is the window's width.
    {"TargetsMadeInTheLoopAndTheWindow",
     "INIZIA\ncrea tabella --> (NOME: t)\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 640)\n"
     "ripeti per 6 volte {\nnuovo = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\n"
     "larghezza_finestra = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\n}\n"
     "debug nuovo\nCICLO CONTINUO\n",
     {"640"}},
    // A sum of a text cell ends the run with the evaluator's error at the
    // pass that first reads it.
    {"ATextThatIsNoNumber",
     "INIZIA\ns = 0\ncrea tabella --> (NOME: t)\nripeti per 8 volte {\n"
     "se ripetizione = 6 {\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: \"x\")\n}\n"
     "se ripetizione < 6 {\nmodifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 2)\n}\n"
     "v = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\ns = s * 1 + v\n}\nCICLO CONTINUO\n",
     {}},
};

TEST_F(CellReadsWalkRun, BothWalksLeaveTheSameBytes) {
    for (const ReadsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Seen reference = RunOn(StmtWalkForm::Reference, c.program);
        const Seen compiled = RunOn(StmtWalkForm::Compiled, c.program);
        if (!c.messages.empty()) {
            EXPECT_EQ(reference.messages, c.messages);
        }
        EXPECT_EQ(compiled.messages, reference.messages);
        EXPECT_EQ(compiled.state, reference.state);
    }
}

// The read's value tokens written over between frames, the code compiled
// again as an edit tokenized again is: from the fourth pass on the
// statement reads what it now says, though its record was made and taken
// whole from the tokens it had.
TEST_F(CellReadsWalkRun, AReadWhoseTokenIsWrittenBetweenFramesReadsWhatItNowSays) {
    struct Written {
        const char* label;  // the written token follows this label of the read
        const char* text;
        std::vector<std::string> messages;
    };
    const Written kWritten[] = {
        {"(RIGA:", "2", {"7", "7", "7", "9", "9"}},
        {"(NOME:", "u", {"7", "7", "7", "4", "4"}},
    };
    const char* program =
        "INIZIA\ncrea tabella --> (NOME: t)\ncrea tabella --> (NOME: u)\n"
        "modifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 7)\n"
        "modifica tabella --> (NOME: t) (RIGA: 2) (COLONNA: 1) (NUOVO VALORE: 9)\n"
        "modifica tabella --> (NOME: u) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 4)\n"
        "CICLO CONTINUO\nv = ottieni dato da tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1)\ndebug v\n";
    for (const Written& w : kWritten) {
        SCOPED_TRACE(w.label);
        for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
            SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
            Stmt_SetWalkForm(form);
            int at = -1;
            const ProgramRunResult result = Run(program, 6, [&](int frame) {
                CInstance* controller = Stmt_Controller();
                if (frame != 4 || !controller) return;
                bool read = false;
                for (int k = 0; k + 1 < Stmt_ArrayLength(controller, g_var_tok) && at < 0; ++k) {
                    const std::string_view token = Stmt_TextAt(controller, g_var_tok, k);
                    read = read || token == "ottieni_dato_da_tabella";
                    if (read && token == w.label) at = k + 1;
                }
                if (at >= 0) Test_RewriteToken(controller, at, Stmt_Text(w.text));
            });
            ASSERT_GE(at, 0);
            EXPECT_EQ(result.messages, w.messages);
        }
    }
}

}  // namespace
