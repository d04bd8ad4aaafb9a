// The assignment's compiled form against what can change under it: a text
// another entry shares, a token rewritten at the statement, names moved in
// the tables, another instance running the same statement index.
#include <algorithm>

#include "app/interpreter/statement_records.h"
#include "app/interpreter/tests/statements_test_support.h"
#include "app/interpreter/tests/token_rewrite.h"
#include "runtime/core/chash.h"

namespace {

using namespace stmt_test;

// The statement index of the n-th assignment to `name` (from 0).
int AssignmentOf(CInstance* self, const std::string& name, int n = 0) {
    const std::vector<std::string> tok = Texts(self, g_var_tok);
    for (size_t j = 0; j + 1 < tok.size(); ++j)
        if (tok[j] == name && tok[j + 1] == "=" && n-- == 0) return int(j);
    ADD_FAILURE() << name;
    return 0;
}

void Assign(CInstance* self, int j) {
    Script(kxl_Script_var_update_direct, self, {Stmt_TokValue(self, j), RValue(j)});
}

// The values of every entry named `name`, in the table's order.
std::vector<std::string> ValuesOf(CInstance* self, const std::string& name) {
    const std::vector<std::string> names = Texts(self, g_var_vari), values = Texts(self, g_var_val);
    std::vector<std::string> found;
    for (size_t k = 0; k < names.size() && k < values.size() && int(k) < int(Number(self, g_var_vari_size)); ++k)
        if (names[k] == name) found.push_back(values[k]);
    return found;
}

// A copy takes the very text of its source; a number written over the source
// afterwards leaves the copy as it was.
TEST_F(StatementsRun, AnEntryThatSharesItsTextKeepsItWhenTheSourceTakesANewNumber) {
    std::map<std::string, std::string> first, later;
    RunProgram("INIZIA\nx = 5\ny = x\nx = x + 1\nz = y\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        first = Variables(self);
        const int step = AssignmentOf(self, "x", 1);
        for (int k = 0; k < 5; ++k) Assign(self, step);
        later = Variables(self);
    });
    EXPECT_EQ(first["x"], "6");
    EXPECT_EQ(first["y"], "5");
    EXPECT_EQ(first["z"], "5");
    EXPECT_EQ(later["x"], "11");
    EXPECT_EQ(later["y"], "5");
    EXPECT_EQ(later["z"], "5");
}

// The same statement index meets other tokens, the code compiled again as
// an edit tokenized again is: each pass takes what the tokens
// now say.
TEST_F(StatementsRun, AnAssignmentWhoseTokensAreRewrittenTakesTheNewTokens) {
    struct Rewrite {
        int offset;  // from the statement's name
        const char* text;
        const char* name;  // the entry to read after the pass
        const char* value;
    } rewrites[] = {
        {2, "x*7", "y", "21"},  // x is 3
        {2, "x-10", "y", "-7"},
        {0, "x", "x", "-7"},   // x = x-10
        {2, "x+1", "x", "-6"},
        {2, "4", "x", "4"},
        {2, "y", "x", "-7"},
        {0, "y", "y", "-7"},   // y = y
        {2, "x/8", "y", "-0.875"},
    };
    std::vector<std::string> seen;
    RunProgram("INIZIA\nx = 3\ny = x + 1\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        const int j = AssignmentOf(self, "y");
        seen.push_back(Variables(self)["y"]);
        for (const Rewrite& rewrite : rewrites) {
            Test_RewriteToken(self, j + rewrite.offset, ::Text(rewrite.text));
            Assign(self, j);
            seen.push_back(Variables(self)[rewrite.name]);
        }
    });
    std::vector<std::string> expected = {"4"};
    for (const Rewrite& rewrite : rewrites) expected.push_back(rewrite.value);
    EXPECT_EQ(seen, expected);
}

// Names written into the table move where an operand and the target stand:
// the next pass reads the first entry of the operand's name and writes every
// entry of the target's.
TEST_F(StatementsRun, AnAssignmentAfterTheTablesNamesMoveReadsAndWritesWhereTheyNowStand) {
    std::vector<std::string> before, renamedOperand, renamedTarget;
    std::vector<std::string> names;
    RunProgram("INIZIA\na = 1\nz = 10\nc = a + 1\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        const int j = AssignmentOf(self, "c");
        for (int k = 0; k < 3; ++k) Assign(self, j);
        before = ValuesOf(self, "c");
        names = Texts(self, g_var_vari);
        // The first entry of "a" is now the one that held z (10).
        int z = -1;
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == "z") z = int(k);
        ASSERT_GE(z, 0);
        Stmt_SetElement(self, g_var_vari, z, ::Text("a"));
        Assign(self, j);
        renamedOperand = ValuesOf(self, "c");
        // That entry becomes a second "c": both take the value.
        Stmt_SetElement(self, g_var_vari, z, ::Text("c"));
        Assign(self, j);
        renamedTarget = ValuesOf(self, "c");
    });
    ASSERT_EQ(names.size() >= 3, true);
    // Declared last to first: c, z, a.
    EXPECT_EQ(names[0], "c");
    EXPECT_EQ(names[1], "z");
    EXPECT_EQ(before, (std::vector<std::string>{"2"}));
    EXPECT_EQ(renamedOperand, (std::vector<std::string>{"11"}));
    EXPECT_EQ(renamedTarget, (std::vector<std::string>{"2", "2"}));
}

// An element running the same tokens at the same index as the program reads
// and writes its own table first, then the program's; its entry's name a text
// of its own or the very text of the program's entry, which only the table
// tells apart.
TEST_F(StatementsRun, AnElementAtTheProgramsStatementIndexUsesItsOwnTable) {
    for (const bool sharedName : {false, true}) {
        SCOPED_TRACE(sharedName ? "the program's name text" : "a name text of its own");
        std::map<std::string, std::string> element, program;
        RunProgram("INIZIA\nw = 1\nw = w + 1\nCICLO CONTINUO\n", [&](CInstance* self) {
            RunStart(self);
            const int j = AssignmentOf(self, "w", 1);
            RValue made =
                Call(self, "instance_create_depth", {RValue(0), RValue(0), RValue(0), RValue(kObjectEsemplare)});
            CInstance* esemplare = Instance_FindById(int32_t(double(made)));
            ASSERT_NE(esemplare, nullptr);
            const std::vector<std::string> programTok = Texts(self, g_var_tok);
            for (size_t k = 0; k < programTok.size(); ++k)
                Stmt_SetElement(esemplare, g_var_tok, int(k), ::Text(programTok[k]));
            const std::vector<std::string> names = Texts(self, g_var_vari);
            const int w = int(std::find(names.begin(), names.end(), "w") - names.begin());
            ASSERT_LT(w, int(names.size()));
            Stmt_SetElement(esemplare, g_var_vari, 0, sharedName ? *Stmt_ElementAt(self, g_var_vari, w) : ::Text("w"));
            Stmt_SetElement(esemplare, g_var_val, 0, ::Text("50"));
            Stmt_Set(esemplare, g_var_vari_size, RValue(1));
            // The program's passes come after every table write: only the
            // instance tells the two statements apart.
            for (int k = 0; k < 3; ++k) Assign(self, j);
            Assign(esemplare, j);
            element = Variables(esemplare);
            // Back on the program: its own table again.
            Assign(self, j);
            program = Variables(self);
        });
        EXPECT_EQ(element["w"], "51");
        // The element's value reached the program's entry (51 + 1, the operand
        // read from the element's own table), and the program's pass added one.
        EXPECT_EQ(program["w"], "53");
    }
}

// An element's property names move the element with every pass, each pass
// from the value its entry now holds.
TEST_F(StatementsRun, AnElementsPropertyAssignmentsMoveItAtEveryPass) {
    std::vector<double> xs, ys;
    std::map<std::string, std::string> element;
    RunProgram("INIZIA\np = 1\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        RValue made = Call(self, "instance_create_depth", {RValue(0), RValue(0), RValue(0), RValue(kObjectEsemplare)});
        CInstance* esemplare = Instance_FindById(int32_t(double(made)));
        ASSERT_NE(esemplare, nullptr);
        const std::vector<std::string> tok = {"INIZIA", "X", "=", "10",     "X", "=", "X+5", "Y", "=",
                                              "X/4",    "Y", "=", "Y-0.25", "CICLO_CONTINUO", "", "FINE"};
        for (size_t k = 0; k < tok.size(); ++k) Stmt_SetElement(esemplare, g_var_tok, int(k), ::Text(tok[k]));
        for (size_t k = 0; k < tok.size() + 4; ++k) Stmt_SetElement(esemplare, g_var_mem_argn, int(k), RValue(0));
        Stmt_Set(esemplare, g_var_totale_tok, RValue(int(tok.size()) - 1));
        Stmt_Set(esemplare, g_var_DISEGNA, RValue(13));
        Stmt_Set(esemplare, g_var_entered_vari, ::Text(""));
        Script(kxl_Script_var_inizialization, esemplare, {RValue(0)});
        Script(kxl_Script_mem_function, esemplare, {RValue(0), RValue(int(tok.size()) - 1)});
        for (int pass = 0; pass < 3; ++pass) {
            Script(kxl_Script_execute_function_ext, esemplare, {RValue(pass == 0 ? 0 : 4), RValue(13)});
            xs.push_back(esemplare->m_x);
            ys.push_back(esemplare->m_y);
        }
        element = Variables(esemplare);
    });
    EXPECT_EQ(xs, (std::vector<double>{15, 20, 25}));
    EXPECT_EQ(ys, (std::vector<double>{3.5, 4.75, 6}));
    EXPECT_EQ(element["X"], "25");
    EXPECT_EQ(element["Y"], "6");
}

// An assignment that cannot be taken quickly after others that were reports
// as it does in a walk of its own: the ones before it have run, the one after
// it runs, and the walk's members hold what its last statement wrote.
TEST_F(StatementsRun, AnAssignmentThatFailsAfterQuickOnesReportsAsItDoesAlone) {
    struct Outcome {
        std::vector<std::string> messages;
        std::map<std::string, std::string> variables;
        std::string tkk;
        double j = -1, exx = -1;
    };
    const auto run = [&](int warmPasses) {
        Outcome outcome;
        const size_t before = Messages().size();
        RunProgram("INIZIA\na = 0\nb = 0\nc = 0\nd = 0\ne = 0\nCICLO CONTINUO\na = a + 1\nb = a + 2\n"
                   "c = b + 1\ne = b - a\n",
                   [&](CInstance* self) {
                       RunStart(self);
                       for (int k = 0; k < warmPasses; ++k) RunLoop(self);
                       // The third statement's value becomes a malformed expression.
                       Test_RewriteToken(self, AssignmentOf(self, "c", 1) + 2, ::Text("[2+3"));
                       RunLoop(self);
                       outcome.variables = Variables(self);
                       outcome.tkk = Text(self, g_var_tkk);
                       outcome.j = Number(self, g_var_j);
                       outcome.exx = Number(self, g_var_exx);
                   });
        const std::vector<std::string> all = Messages();
        outcome.messages.assign(all.begin() + std::ptrdiff_t(before), all.end());
        return outcome;
    };
    Outcome alone = run(0), after = run(3);
    ASSERT_EQ(alone.messages.size(), 1u);
    EXPECT_EQ(alone.messages[0].rfind("Errore nell'espressione:", 0), 0u) << alone.messages[0];
    EXPECT_EQ(after.messages, alone.messages);
    EXPECT_EQ(alone.variables["a"], "1");
    EXPECT_EQ(after.variables["a"], "4");
    EXPECT_EQ(after.variables["b"], "6");
    EXPECT_EQ(after.variables["e"], "2");
    EXPECT_EQ(after.variables["c"], alone.variables["c"]);
    EXPECT_EQ(after.tkk, "e");
    EXPECT_EQ(after.tkk, alone.tkk);
    EXPECT_EQ(after.j, alone.j);
    EXPECT_EQ(after.exx, alone.exx);
}

// A number a quick assignment wrote is read back as that number only while
// its text holds the bytes written: a text rewritten in place between two
// passes is read as what it now says.
TEST_F(StatementsRun, ANumberRewrittenInPlaceBetweenPassesIsReadAsItsNewText) {
    std::map<std::string, std::string> before, after;
    bool rewritten = false;
    RunProgram("INIZIA\na = 0\nb = 0\nCICLO CONTINUO\na = a + 1\nb = a + 10\n", [&](CInstance* self) {
        RunStart(self);
        for (int k = 0; k < 3; ++k) RunLoop(self);
        before = Variables(self);
        const std::vector<std::string> names = Texts(self, g_var_vari);
        const int entry = int(std::find(names.begin(), names.end(), "a") - names.begin());
        rewritten = RValue_SetPlainElementTextInPlace(Stmt_Member(self, g_var_val), "7", 1, entry);
        RunLoop(self);
        after = Variables(self);
    });
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(before["a"], "3");
    EXPECT_EQ(before["b"], "13");
    EXPECT_EQ(after["a"], "8");
    EXPECT_EQ(after["b"], "18");
}

// A group in brackets is evaluated first, on its own, and its value text is
// read back where the group stood, pass after pass: a value cut to ten
// decimals stays cut, a negative group value meets the operator before it
// as its text does, and a group at the start, in the middle or at the end
// gives what the same text gives once; so do groups side by side, each in
// turn.
TEST_F(StatementsRun, ABracketGroupsValueIsReadBackWhereItStoodOnEveryPass) {
    struct Case {
        const char* body;
        const char* name;
        const char* value;
    } cases[] = {
        {"x = (x + 3) / 2", "x", "2.9999999999"},
        {"x = 1 + (x * 3 - 1) / 4", "x", "2.9999698303"},
        {"x = 10 - (x + 1) * 0.5", "x", "6.335"},
        {"x = (x + 1) * 2 - x * 2", "x", "2"},
        {"x = 2 * (0 - x - 1)", "x", "733007751850"},
        {"x = x / 3 + (x - 7)", "x", "-2088162.9772100509"},
        {"x = (x + 0.1) ^ 1", "x", "4"},
        {"x = (x + 1) * (x - 2) / (x * x + 1)", "x", "0.4974386037"},
        {"x = (x + 3) / 2 - (x - 1) / 3", "x", "2.2"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> after;
        RunProgram(std::string("INIZIA\nx = 0\nripeti per 40 volte {\n") + c.body + "\n}\nCICLO CONTINUO\n",
                   [&](CInstance* self) {
                       RunStart(self);
                       after = Variables(self);
                   });
        EXPECT_EQ(after[c.name], c.value) << c.body;
    }
}

// Values whose ten-decimal texts are cut or grow past every whole number a
// double holds, and the loop counter as an operand, pass after pass: each
// value is what its text gives, read back as the next pass's operand, and
// "ripetizione" is the counter of the loop that runs the statement (the
// inner one of two), or the variable once the program makes one by that name.
TEST_F(StatementsRun, FractionsHugeNumbersAndTheCounterAreReadAsTheirTextsOnEveryPass) {
    struct Case {
        const char* start;
        const char* loop;  // the loop's head, its body the assignment
        const char* body;
        const char* value;  // x afterwards
    } cases[] = {
        {"1", "ripeti per 2000 volte", "x = x * 1.0001", "1.2213905461"},
        {"1", "ripeti per 200 volte", "x = x * 1.5", "165291991078859935566789446832488448"},
        {"1", "ripeti per 60 volte", "x = x * -0.7 + 1", "0.5882352943"},
        {"1", "ripeti per 30 volte", "x = (0 - x) / 7", "0"},
        {"3", "ripeti per 50 volte", "x = x * 0.1", "0"},
        // Halfway between two tenth decimals, the even one is written.
        {"1", "ripeti per 1 volte", "x = x / 2048", "0.0004882812"},
        {"3", "ripeti per 1 volte", "x = x / 2048", "0.0014648438"},
        {"3", "ripeti per 1 volte", "x = (0 - x) / 2048", "-0.0014648438"},
        {"899999", "ripeti per 1 volte", "x = x + 0.99999999995", "900000"},
        {"5", "ripeti per 1 volte", "x = x * 0.00000000001", "0"},
        {"0", "ripeti per 40 volte", "x = x + ripetizione", "820"},
        {"0", "ripeti per 40 volte", "x = x - ripetizione * 2", "-1640"},
        {"0", "ripeti per 40 volte", "x = (x + ripetizione) / 3", "19.75"},
        {"0", "ripeti per 3 volte {\nripeti per 4 volte", "x = x + ripetizione * 10 + 1\n}", "312"},
        {"0", "ripeti per 5 volte", "x = x + ripetizione\nripetizione = 100", "400"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> after;
        RunProgram(std::string("INIZIA\nx = ") + c.start + "\n" + c.loop + " {\n" + c.body + "\n}\nCICLO CONTINUO\n",
                   [&](CInstance* self) {
                       RunStart(self);
                       after = Variables(self);
                   });
        EXPECT_EQ(after["x"], c.value) << c.loop << " " << c.body;
    }
}

}  // namespace
