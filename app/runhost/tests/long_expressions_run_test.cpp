// One long expression in a program: a sum of sixteen thousand terms is
// worked out in time and memory that grow with its length, and one the
// evaluator cannot take (thousands of groups in brackets) ends the run with
// one Italian report, never the runtime's own box or a box per pass. The
// clock answers only the frames' waits, so the ten seconds of a frame are
// never near whatever the machine's load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/runhost/tests/app_run_support.h"
#include "app/runhost/tests/wait_only_clock.h"
#include "runtime/core/timing.h"

namespace {

class LongExpressionsRun : public AppRunTest {
protected:
    LongExpressionsRun() : AppRunTest("long_expressions_run") {}
    void SetUp() override {
        AppRunTest::SetUp();
        Timing_SetClock(&kWaitOnlyClock);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        AppRunTest::TearDown();
    }
};

std::string Repeated(const std::string& term, const std::string& between, int count) {
    std::string text = term;
    for (int k = 1; k < count; ++k) text += between + term;
    return text;
}

// Sixteen thousand terms, a plain sum and one with a product and a power in
// every term, each to its exact value; the process holds far less than
// the squares of their lengths would take.
TEST_F(LongExpressionsRun, SixteenThousandTermsAreWorkedOutWithoutTheirSquareInMemory) {
    PackAppGame();
    const long before = PeakKilobytes();
    const ProgramRunResult result =
        Run("INIZIA\nx = " + Repeated("1", " + ", 16000) + "\ndebug x\ny = " + Repeated("2 * 3 + 2 ^ 2", " + ", 4000) +
                "\ndebug y\nCICLO CONTINUO\n",
            3);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"16000", "40000"}));
    EXPECT_EQ(result.lastRoom, "main_room");
    ASSERT_GT(before, 0);
    EXPECT_LT(PeakKilobytes() - before, 256 * 1024) << "kilobytes more at the peak";
}

// More groups in brackets than the evaluator's passes may take (each group
// is a pass of its own): one report, in Italian, naming the cause, nothing
// after it, and the run back in the editor.
TEST_F(LongExpressionsRun, AnExpressionTooLongForTheEvaluatorIsReportedOnceInItalian) {
    const ProgramRunResult result =
        Run("INIZIA\nx = " + Repeated("[1 + 1]", " + ", 4000) + "\ndebug \"dopo\"\nCICLO CONTINUO\n", 4);
    ASSERT_EQ(result.messages.size(), 1u);
    const std::string& told = result.messages[0];
    EXPECT_EQ(told.rfind("Errore nell'espressione:", 0), 0u) << told;
    EXPECT_NE(told.find("1 - L'espressione è troppo lunga o ha troppe parentesi: dividila in più istruzioni, "
                        "salvando i risultati parziali in variabili"),
              std::string::npos)
        << told;
    EXPECT_EQ(result.lastRoom, "Editor");
}

}  // namespace
