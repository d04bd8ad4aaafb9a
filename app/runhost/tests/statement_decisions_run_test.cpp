// Which command family takes a statement is worked out once and kept beside
// its tokens; these programs change what that decision reads between two
// runs of the same statement, and the program must behave as if every
// family had been asked again: tokens rewritten between frames (the code
// compiled again, as an edit tokenized again is), block marks
// that come and go within one loop, and the program's declared external
// functions, which are no tokens at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/interpreter/statement_records.h"
#include "app/interpreter/tests/token_rewrite.h"
#include "app/interpreter/untaken_statements.h"
#include "app/runhost/tests/elements_run_support.h"

namespace fs = std::filesystem;

namespace {

using namespace elements_run;

// The index of the first token of the controller's program with that text.
int TokenIndex(CInstance* controller, const std::string& text) {
    for (int k = 0; k <= int(Rh_Real(controller, g_var_totale_tok)); ++k)
        if (Rh_String(Rh_Get(controller, g_var_tok, k)) == text) return k;
    return -1;
}

// The first frame of a run runs its start section only; the loop's pass p
// runs in frame p, after the test's step before that frame.
TEST_F(ElementsRun, AStatementWhoseCommandTokenIsRewrittenBetweenFramesRunsWhatItNowSays) {
    // Pass by pass the statement's command word is written over: a word no
    // family knows silences it (the student is told once, by the statement's
    // words, which no line of the program holds), the command written again
    // as a new text brings it back.
    const std::vector<std::string> words = {"debugga", "debug", "debug", "debugga", "debug", "debugga"};
    int at = -1;
    const ProgramRunResult result =
        Run("INIZIA\nx = 0\nCICLO CONTINUO\nx = x + 1\ndebug x\n", int(words.size()) + 1, [&](int frame) {
            CInstance* controller = Controller();
            if (!controller || frame == 0) return;
            if (at < 0) at = TokenIndex(controller, "debug");
            if (at >= 0) Test_RewriteToken(controller, at, Rh_Text(words[size_t(frame - 1)]));
        });
    ASSERT_GE(at, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{Stmt_UntakenMessage(0, "debugga x"), "2", "3", "5"}));
}

TEST_F(ElementsRun, StatementsInsideBlocksMarkedAndUnmarkedPassByPassRunOnlyWhenTheirBlockDoes) {
    // The two `se` blocks mark and unmark their statements on every pass of
    // the loop, so the same statement is skipped and run in turn.
    const ProgramRunResult result = Run("INIZIA\nripeti per 6 volte allora\n"
                                        "se ripetizione < 3 allora\ndebug ripetizione\n.\n"
                                        "se ripetizione > 4 allora\ndebug ripetizione * 10\n.\n"
                                        ".\nCICLO CONTINUO\n",
                                        2);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"1", "2", "50", "60"}));
    EXPECT_EQ(result.lastRoom, "main_room");
}

class DecisionsWithExternalFunctions : public ElementsRun {
protected:
    DecisionsWithExternalFunctions() : ElementsRun("decisions_external_run") {}
    void SetUp() override {
        ElementsRun::SetUp();
        fs::create_directories(RunDir() / "estensioni");
        fs::copy_file(ORVENA_PROVA_LIBRARY, RunDir() / "estensioni" / "libprova.so",
                      fs::copy_options::overwrite_existing);
    }
};

TEST_F(DecisionsWithExternalFunctions, ACallRunsInThePassesItsFunctionIsDeclaredIn) {
    // The declarations are the call family's input beside the tokens: the
    // same statement calls nothing while its function is left out of their
    // count (the student is told once: no command took it), and calls once
    // it is counted again.
    const std::vector<int> declared = {1, 2, 1, 2, 2};
    std::vector<std::string> totals;  // after each pass
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "importa funzione esterna --> (PERCORSO: \"libprova.so\") (NOME: \"totale\") (TESTO: \"ottieni il totale --> "
        "(X: 0 )\")\n"
        "importa funzione esterna --> (PERCORSO: \"libprova.so\") (NOME: \"aggiungi\") (TESTO: \"aggiungi al totale "
        "--> (QUANTO: 1 )\")\n"
        "CICLO CONTINUO\naggiungi al totale --> (QUANTO: 1)\nt = ottieni il totale --> (X: 0)\n",
        int(declared.size()) + 2, [&](int frame) {
            CInstance* controller = Controller();
            if (!controller) return;
            if (frame >= 2) totals.push_back(ProgramValue("t"));
            if (frame >= 1 && frame <= int(declared.size()))
                Rh_Set(controller, g_var_tot_funzioni_esterne, RValue(declared[size_t(frame - 1)]));
        });
    EXPECT_EQ(result.messages,
              std::vector<std::string>{Stmt_UntakenMessage(5, "aggiungi al totale --> (QUANTO: 1)")});
    // The library's total lives as long as the process: its steps count.
    ASSERT_EQ(totals.size(), declared.size());
    std::vector<int> steps;
    for (size_t k = 1; k < totals.size(); ++k) steps.push_back(std::stoi(totals[k]) - std::stoi(totals[k - 1]));
    EXPECT_EQ(steps, (std::vector<int>{1, 0, 1, 1}));
}

}  // namespace
