// An expression evaluated again and again, as a loop's statements are: what
// it names is looked up as the tables are at each pass, however they changed
// since the last one.
#include <algorithm>

#include "app/interpreter/statement_records.h"
#include "app/interpreter/tests/statements_test_support.h"
#include "app/interpreter/tests/token_rewrite.h"

namespace {

using namespace stmt_test;

// The value command's store: tok[at] names the target.
void Store(CInstance* self, const char* name, RValue output) {
    const int at = Stmt_ArrayLength(self, g_var_tok);
    Stmt_SetElement(self, g_var_tok, at, ::Text(name));
    Stmt_Set(self, g_var_output_result, output);
    Script(kxl_Script_aggiorna_variabile_tramite_funzione, self, {RValue(at)});
}

int EntryOf(CInstance* self, const std::string& name) {
    const std::vector<std::string> names = Texts(self, g_var_vari);
    return int(std::find(names.begin(), names.end(), name) - names.begin());
}

std::string Value(CInstance* self, const char* text) {
    const RValue value = Script(kxl_Script_calculate_string, self, {::Text(text)});
    return value.Kind() == VALUE_STRING ? value.CStrOrEmpty() : "(no value)";
}

TEST_F(StatementsRun, AnExpressionMetAgainReadsTheNamesAsTheTablesNowHoldThem) {
    std::vector<std::string> sums, lone, grouped;
    RunProgram("INIZIA\nx = 4\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        const auto pass = [&] {
            sums.push_back(Value(self, "x+nuova"));
            lone.push_back(Value(self, "nuova"));
            grouped.push_back(Value(self, "[x+nuova]*2"));
        };
        pass();  // no variable of the name yet: a named value, 0
        Store(self, "nuova", ::Text("7"));
        pass();  // made after the first pass
        const int k = EntryOf(self, "nuova");
        Stmt_SetElement(self, g_var_val, k, ::Text("\"ciao\""));
        pass();  // a text now: no sum with a number
        Stmt_SetElement(self, g_var_val, k, ::Text("2.5"));
        pass();  // a number again
        Stmt_SetElement(self, g_var_vari, k, ::Text("altra"));
        pass();  // its entry no longer holds the name
        Stmt_SetElement(self, g_var_vari, EntryOf(self, "x"), ::Text("nuova"));
        pass();  // x gone, its value now under the other name
    });
    EXPECT_EQ(sums, (std::vector<std::string>{"4", "11", "(no value)", "6.5", "4", "4"}));
    EXPECT_EQ(lone, (std::vector<std::string>{"0", "7", "\"ciao\"", "2.5", "0", "4"}));
    EXPECT_EQ(grouped, (std::vector<std::string>{"8", "22", "(no value)", "13", "8", "8"}));
}

// A token rewritten between two runs of its statement, the code compiled
// again as an edit tokenized again is, holds another text, and the
// statement evaluates that one.
TEST_F(StatementsRun, AStatementWhoseExpressionTokenIsRewrittenEvaluatesTheNewText) {
    std::vector<std::string> ys;
    RunProgram("INIZIA\nx = 4\ny = x + 1\nCICLO CONTINUO\n", [&](CInstance* self) {
        const std::vector<std::string> tok = Texts(self, g_var_tok);
        const int at = int(std::find(tok.begin(), tok.end(), "x+1") - tok.begin());
        ASSERT_LT(at, int(tok.size())) << ::testing::PrintToString(tok);
        for (const char* text : {"x+1", "x*3", "x+1", "x-x/2", "[x+1]*2"}) {
            Test_RewriteToken(self, at, ::Text(text));
            RunStart(self);
            ys.push_back(Variables(self)["y"]);
        }
    });
    EXPECT_EQ(ys, (std::vector<std::string>{"5", "12", "5", "2", "10"}));
}

// The same body runs while a block inside it is passed over and then run,
// its tokens marked and unmarked between the passes; a variable's value
// turns from text to number on the way.
TEST_F(StatementsRun, ALoopBodyMeetsItsExpressionsAgainAsBlocksAndValuesChange) {
    std::map<std::string, std::string> after;
    RunProgram("INIZIA\nx = 0\ny = 0\nt = \"testo\"\nu = 0\nripeti per 6 volte allora\nx = x + 1\n"
               "u = t * 2\nse x > 3 allora\ny = y + x\nt = x\n.\n.\nCICLO CONTINUO\n",
               [&](CInstance* self) {
                   RunStart(self);
                   after = Variables(self);
               });
    EXPECT_EQ(after["x"], "6");
    EXPECT_EQ(after["y"], "15");  // 4 + 5 + 6
    EXPECT_EQ(after["t"], "6");
    EXPECT_EQ(after["u"], "10");  // t read as 5 in the last pass, a text before
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

}  // namespace
