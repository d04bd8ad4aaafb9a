// The command block frame over a table of the test's own, in both statement
// forms, on the real program's controller.
#include "app/interpreter/command_block.h"
#include "app/interpreter/tests/statements_test_support.h"

namespace {

using namespace stmt_test;

std::vector<std::string> g_seen;

BlockOutcome Record(const BlockArgs& a) {
    for (int slot : {1, 2}) {
        const RValue text = a.Text(slot);
        g_seen.push_back(std::string(Stmt_TextOf(&text)));
    }
    g_seen.push_back(std::to_string(a.Count()));
    return {RValue(a.Number(1) + a.Number(2)), BlockResult::String};
}

const std::vector<BlockCommand> kTable = {
    {"somma", {{"(A:", 1, "1"}, {"(B:", 2, "2"}}, Record, BlockReading::Walk, BlockForm::Statement},
    {"ottieni_somma", {{"(A:", 1, "1"}, {"(B:", 2, "2"}}, Record},
};

class CommandBlockRun : public StatementsRun {
protected:
    // Runs the table on `tokens`, written after the program's own tokens.
    void RunOn(std::vector<std::string> tokens, bool statement) {
        g_seen.clear();
        RunProgram("INIZIA\nx = 1\nCICLO CONTINUO\n", [&](CInstance* self) {
            RunStart(self);
            const int at = Stmt_ArrayLength(self, g_var_tok);
            for (size_t k = 0; k < tokens.size(); ++k)
                Stmt_SetElement(self, g_var_tok, at + int(k), ::Text(tokens[k].c_str()));
            ran = statement ? Block_RunStatementCommand(kTable, self, self, at)
                            : Block_RunValueCommand(kTable, self, self, at);
            fai = Number(self, g_var_fai);
            after = Variables(self);
        });
    }
    bool ran = false;
    double fai = 0;
    std::map<std::string, std::string> after;
};

// The statement form: defaults first, a label given twice keeps the later
// value, an unknown label is skipped but counted, and a last label whose
// value would stand past the end of the tokens counts as a triple and gets
// the empty text; nothing is stored.
TEST_F(CommandBlockRun, TheStatementFormReadsItsOwnTriplesAndStoresNothing) {
    RunOn({"somma", "-->", "(B:", "5", ")", "(C:", "9", ")", "(B:", "7", ")", "(A:"}, true);
    EXPECT_TRUE(ran);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"", "7", "4"}));
    EXPECT_EQ(fai, 2 + 3 * 4);
    EXPECT_EQ(after.count("somma"), 0u);
}

// The value form stores `string` of the outcome into the target; a value
// row is never taken for a statement, nor a statement row for a value.
TEST_F(CommandBlockRun, TheValueFormStoresItsResultAndTheFormsDoNotMix) {
    RunOn({"t", "f=", "ottieni_somma", "-->", "(A:", "0.5", ")"}, false);
    EXPECT_TRUE(ran);
    EXPECT_EQ(after["t"], "2.50");
    RunOn({"t", "f=", "somma", "-->", "(A:", "0.5", ")"}, false);
    EXPECT_FALSE(ran);
    RunOn({"ottieni_somma", "-->", "(A:", "0.5", ")"}, true);
    EXPECT_FALSE(ran);
}

}  // namespace
