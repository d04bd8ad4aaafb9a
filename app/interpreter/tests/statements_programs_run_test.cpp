// Small ORVENA programs run by the real program: the controller tokenizes,
// declares and marks them at its creation, and the probe runs the start
// section and frames of the loop section through the dispatcher.
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "app/interpreter/tests/statements_test_support.h"
#include "app/interpreter/walk_form.h"
#include "app/runhost/tests/wait_only_clock.h"
#include "runtime/core/chash.h"
#include "runtime/core/timing.h"

namespace {

using namespace stmt_test;


TEST_F(StatementsRun, TheEvaluatorFollowsPrecedenceGroupingAndSigns) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"2+3", "5"},           {"10/4", "2.5"},       {"1/3", "0.3333333333"}, {"2/3", "0.6666666667"},
        {"2+3*4", "14"},        {"2*3^2", "18"},       {"2^3^2", "64"},         {"8/4/2", "1"},
        {"1+2+3+4", "10"},      {"[2+3]*4", "20"},     {"[[1+1]*3]^2", "36"},   {"(2+3)*4", "20"},
        {"-x", "-4"},           {"-5", "-5"},          {"7", "7"},              {"x", "4"},
        {"0*5/2", "0"},         {"0.000001/2", "0"},   {"1/1000000", "0.000001"}, {"10-4", "6"},
        {"x-10", "-6"},         {"5/0", "inf"},        {"0/0", "0"},            {"\"ciao\"+\"1\"", "\"ciao1\""},
        {"t", "\"testo\""},
    };
    std::vector<std::string> values;
    RunProgram("INIZIA\nx = 4\nt = \"testo\"\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        for (const Case& c : cases) {
            RValue value = Script(kxl_Script_calculate_string, self, {::Text(c.text)});
            values.push_back(value.Kind() == VALUE_STRING ? value.CStrOrEmpty() : "(no value)");
        }
    });
    for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(values[k], cases[k].value) << cases[k].text;
    EXPECT_TRUE(Messages().empty());
}

}  // namespace

namespace {

using namespace stmt_test;

// The program's variables after its start section ran.
std::map<std::string, std::string> g_after;
void KeepVariables(CInstance* self) {
    RunStart(self);
    g_after = Variables(self);
}

TEST_F(StatementsRun, AssignmentsStoreNumbersTextsAndExpressions) {
    RunProgram("INIZIA\na = 5\nb = \"ciao\"\nc = a * 2 + 1\nd = (a + 1) * 2\ne = -a\nf = 7 / 2\n"
               "g = non 0\nh = non a\nper = 3\ni = per + 1\nCICLO CONTINUO\n",
               KeepVariables);
    EXPECT_EQ(g_after["a"], "5");
    EXPECT_EQ(g_after["b"], "\"ciao\"");
    EXPECT_EQ(g_after["c"], "11");
    EXPECT_EQ(g_after["d"], "12");
    EXPECT_EQ(g_after["e"], "-5");
    EXPECT_EQ(g_after["f"], "3.5");
    EXPECT_EQ(g_after["g"], "1");  // a negated assignment stores a truth value
    EXPECT_EQ(g_after["h"], "0");
    EXPECT_EQ(g_after["i"], "4");  // a variable named like a word of the language
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

TEST_F(StatementsRun, IncreaseAndDecreaseChangeEveryEntryOfTheNameWithTenDecimalsAtMost) {
    RunProgram("INIZIA\nx = 0\ny = 10\nz = 1\naumenta x di 0.1\naumenta x di 0.2\ndiminuisci y di 2/3\n"
               "diminuisci z di 1\naumenta manca di 5\nCICLO CONTINUO\n",
               KeepVariables);
    EXPECT_EQ(g_after["x"], "0.3");
    EXPECT_EQ(g_after["y"], "9.3333333333");
    EXPECT_EQ(g_after["z"], "0");
    EXPECT_EQ(g_after.count("manca"), 0u);
}

// A step's amount written with its sign: the minus is the amount's, written
// against it or apart; a value that takes away from a name "di" still does.
TEST_F(StatementsRun, AStepsNegativeAmountIsItsOwnSign) {
    RunProgram("INIZIA\nw = 5\nv = 0\nu = 10\nk = 3\ndi = 4\naumenta w di -1\ndiminuisci v di - 2.5\n"
               "aumenta u di -k\nq = di - 1\nCICLO CONTINUO\n",
               KeepVariables);
    EXPECT_EQ(g_after["w"], "4");
    EXPECT_EQ(g_after["v"], "2.5");
    EXPECT_EQ(g_after["u"], "7");
    EXPECT_EQ(g_after["q"], "3");
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// Each condition, in a loop of 8 passes whose counter k goes from 1 to 8,
// holds as many times on both walks; and on the compiled walk a ninth pass
// sends nothing to the text walk: brackets nested or not, "non" before a
// comparison, a group or an operand, o_esclusivamente, a text against a
// number, a text or a number alone read for its truth ("non" reads every
// text as 0), a closing bracket apart after a text.
TEST_F(StatementsRun, EveryConditionShapeHoldsAsOftenOnBothWalksWithNoPassForTheTextWalk) {
    struct Case {
        const char* condition;
        const char* count;
    } cases[] = {
        {"k > 5 e f < 1 o non k", "3"},
        {"(k > 5) o (f = 1)", "3"},
        {"(k > 2 e k < 5) o k = 8", "3"},
        {"((k > 1) e (k < 4)) o non (k < 7)", "4"},
        {"non (k > 3 e k < 6)", "6"},
        {"k > 2 e (f o k > 5)", "3"},
        {"k > 4 o_esclusivamente k > 6", "2"},
        {"(k > 6) o_esclusivamente (t = \"uno\")", "6"},
        {"t = 5 o k > 6", "2"},
        {"t != 5 e k < 3", "2"},
        {"t e k > 6", "2"},
        {"v o k > 6", "2"},
        {"non t o k = 1", "8"},
        {"k = non f", "1"},
        {"k o f", "8"},
        {"k > 7 o non (t = \"uno\" )", "1"},
        {"(t != \"uno\") o (k = 3)", "1"},
        {"(k > 6) o (w = \"città\")", "8"},
        {"w != \"citta\" e k < 4", "3"},
    };
    const auto run = [&](StmtWalkForm form, const char* condition, int passes) {
        return RunOnWalk(form, "INIZIA\nk = 0\nf = 0\nt = \"uno\"\nv = \"\"\nw = \"città\"\nn = 0\nripeti per " +
                                   std::to_string(passes) + " volte {\nk = k + 1\nse " + condition +
                                   " {\nn = n + 1\n}\n}\nCICLO CONTINUO\n");
    };
    const StmtWalkForm form = g_stmtWalkForm;
    for (const Case& c : cases) {
        const WalkSeen reference = run(StmtWalkForm::Reference, c.condition, 8);
        const WalkSeen compiled = run(StmtWalkForm::Compiled, c.condition, 8);
        EXPECT_EQ(reference.variables.at("n"), c.count) << c.condition;
        EXPECT_EQ(compiled.variables, reference.variables) << c.condition;
        EXPECT_EQ(compiled.messages, reference.messages) << c.condition;
        EXPECT_TRUE(compiled.messages.empty()) << c.condition;
        EXPECT_EQ(run(StmtWalkForm::Compiled, c.condition, 9).text, compiled.text) << c.condition;
    }
    Stmt_SetWalkForm(form);
}

// aumenta and diminuisci write the same text on both walks, pass after pass
// (fractions of ten decimals, negative amounts, an amount of any expression,
// a value past a double's whole numbers), and where the step is a fault (a
// text to step or to step by) tell the same message; a step of numbers sends
// nothing to the text walk on the compiled one.
TEST_F(StatementsRun, StepsWriteTheSameTextOnBothWalksWithNoPassForTheTextWalk) {
    struct Case {
        const char* start;
        const char* step;
        const char* value;  // q's after 4 passes, "" for a run the fault ends
    } cases[] = {
        {"0", "aumenta q di 0.1", "0.4"},
        {"10", "diminuisci q di 2/3", "7.3333333332"},
        {"-3.25", "aumenta q di 0 - 1.5", "-9.25"},
        {"0.5", "diminuisci q di z * 2 + 0.25", "-6.1"},
        {"1000000000", "diminuisci q di 0.1", "999999999.5999999046"},
        {"0.3333333333", "aumenta q di q", "5.3333333328"},
        {"9007199254740990", "aumenta q di 1", "9007199254740992"},
        {"\"testo\"", "aumenta q di 1", ""},
        {"1", "aumenta q di \"a\"", ""},
    };
    const auto run = [&](StmtWalkForm form, const Case& c, int passes) {
        return RunOnWalk(form, std::string("INIZIA\nq = ") + c.start + "\nz = 0.7\nripeti per " + std::to_string(passes) +
                                   " volte {\n" + c.step + "\n}\nCICLO CONTINUO\n");
    };
    const StmtWalkForm form = g_stmtWalkForm;
    for (const Case& c : cases) {
        const WalkSeen reference = run(StmtWalkForm::Reference, c, 4);
        const WalkSeen compiled = run(StmtWalkForm::Compiled, c, 4);
        EXPECT_EQ(compiled.variables, reference.variables) << c.step;
        EXPECT_EQ(compiled.messages, reference.messages) << c.step;
        if (*c.value) {
            EXPECT_EQ(reference.variables.at("q"), c.value) << c.step;
            EXPECT_TRUE(reference.messages.empty()) << c.step;
            EXPECT_EQ(run(StmtWalkForm::Compiled, c, 5).text, compiled.text) << c.step;
        } else {
            ASSERT_FALSE(reference.messages.empty()) << c.step;
            EXPECT_NE(reference.messages[0].find("Errore nell'espressione"), std::string::npos) << c.step;
        }
    }
    Stmt_SetWalkForm(form);
}

TEST_F(StatementsRun, SeBlocksRunOrArePassedOverNestedAndClosedEitherWay) {
    struct Case {
        int x;
        const char* y;
        const char* z;
    } cases[] = {{1, "0", "0"}, {5, "1", "2"}, {20, "1", "3"}};
    for (const Case& c : cases) {
        RunProgram("INIZIA\nx = " + std::to_string(c.x) +
                       "\ny = 0\nz = 0\nse x > 3 allora\ny = 1\nse x > 10 allora\nz = 1\n}\nz = z + 2\n.\n"
                       "CICLO CONTINUO\n",
                   KeepVariables);
        EXPECT_EQ(g_after["y"], c.y) << c.x;
        EXPECT_EQ(g_after["z"], c.z) << c.x;
    }
}

// A comparison of two numbers holds within the conditions' tolerance of
// 0.00001, whatever operator it is, for values written as digits, fractions
// with ten decimals, negative ones and values far past a double's digits;
// the count shows how many of ten passes of a loop it held in, as the value
// on its left grows by a tenth a pass.
TEST_F(StatementsRun, AComparisonOfTwoNumbersHoldsWithinTheTolerance) {
    struct Case {
        const char* start;
        const char* condition;
        const char* count;
    } cases[] = {
        {"0", "x > 0.5", "5"},
        {"0", "x >= 0.5", "6"},
        {"0", "x < 0.5", "4"},
        {"0", "x <= 0.5", "5"},
        {"0", "x = 0.3", "1"},
        {"0", "x != 0.3", "9"},
        {"0.299995", "x = 0.6", "1"},
        {"0.29999", "x = 0.6", "1"},  // a difference of the tolerance itself holds
        {"0.29998", "x = 0.6", "0"},
        {"-1", "x < -0.5", "4"},
        {"-1", "x > 0 - 0.5", "5"},
        {"0", "x * 10 > 4", "6"},
        {"26747109992174762490078489368265078232580096", "x > 26747109992174762490078489368265078232580095", "0"},
        {"0", "x > y", "10"},
        {"0", "x > 0.5 e x < 0.8", "2"},
    };
    for (const Case& c : cases) {
        RunProgram(std::string("INIZIA\nx = ") + c.start + "\ny = 0.05\nn = 0\nripeti per 10 volte {\nx = x + 0.1\nse " +
                       c.condition + " {\nn = n + 1\n}\n}\nCICLO CONTINUO\n",
                   KeepVariables);
        EXPECT_EQ(g_after["n"], c.count) << c.start << ": " << c.condition;
    }
}

// A text is compared with another as it is written, every byte of it, and
// only for equality; its parts in "<" and ">" are filled in first, and a
// text against a number is a text against that number's digits.
TEST_F(StatementsRun, AComparisonOfTwoTextsHoldsWhenTheyAreWrittenTheSame) {
    struct Case {
        const char* value;  // of s
        const char* condition;
        const char* count;  // of the 4 passes that hold
    } cases[] = {
        {"\"abc\"", "s = \"abc\"", "4"},
        {"\"abc\"", "s != \"abc\"", "0"},
        {"\"abc\"", "s = \"abd\"", "0"},
        {"\"abc\"", "s = \"ABC\"", "0"},
        {"\"abc\"", "s != \"abcd\"", "4"},
        {"\"\"", "s = \"\"", "4"},
        {"\"a b\"", "s = \"a b\"", "4"},
        {"\"a b\"", "s = \"ab\"", "0"},
        {"\"e o non\"", "s = \"e o non\"", "4"},
        {"\"3\"", "s = 3", "0"},
        {"\"3\"", "s = \"3\"", "4"},
        {"\"<k>\"", "s = \"2\"", "4"},
        {"\"<k>\"", "s = \"<k>\"", "4"},
        {"\"a<k>\"", "s = \"a3\"", "0"},
        {"\"abc\"", "s = \"abc\" e k > 0", "4"},
        {"\"abc\"", "s > \"abc\"", "0"},
    };
    for (const Case& c : cases) {
        RunProgram(std::string("INIZIA\nk = 2\ns = ") + c.value + "\nn = 0\nripeti per 4 volte {\nse " + c.condition +
                       " {\nn = n + 1\n}\n}\nCICLO CONTINUO\n",
                   KeepVariables);
        EXPECT_EQ(g_after["n"], c.count) << c.value << ": " << c.condition;
    }
}

TEST_F(StatementsRun, DeeplyNestedBlocksRunOnlyWhenEveryConditionHolds) {
    for (int falseAt : {-1, 0, 17, 39}) {
        std::string code = "INIZIA\nd = 0\n";
        for (int level = 0; level < 40; ++level) code += level == falseAt ? "se 1 > 2 allora\n" : "se 1 < 2 allora\n";
        code += "d = 1\n";
        for (int level = 0; level < 40; ++level) code += level % 2 ? ".\n" : "}\n";
        code += "CICLO CONTINUO\n";
        RunProgram(code, KeepVariables);
        EXPECT_EQ(g_after["d"], falseAt < 0 ? "1" : "0") << falseAt;
    }
}

TEST_F(StatementsRun, RipetiPerRunsItsBodyItsCountOfTimes) {
    struct Case {
        const char* count;
        const char* runs;
    } cases[] = {{"3", "3"}, {"0", "1"}, {"-2", "1"}, {"1", "1"}, {"2.9", "2"}, {"k", "3"}};
    for (const Case& c : cases) {
        // The count is read once: a body that raises its own bound does not
        // run longer.
        RunProgram(std::string("INIZIA\nk = 3\nn = 0\ns = 0\nripeti per ") + c.count +
                       " volte allora\nn = n + 1\ns = s + ripetizione\nk = k + 1\n.\nCICLO CONTINUO\n",
                   KeepVariables);
        EXPECT_EQ(g_after["n"], c.runs) << c.count;
    }
    EXPECT_EQ(g_after["s"], "6");  // ripetizione read 1, 2 and 3
}

TEST_F(StatementsRun, NestedRipetiPerRunsTheInnerBodyForEveryOuterPass) {
    RunProgram("INIZIA\nn = 0\nripeti per 3 volte allora\nripeti per 2 volte allora\nn = n + 1\n.\n.\n"
               "CICLO CONTINUO\n",
               KeepVariables);
    EXPECT_EQ(g_after["n"], "6");
}

// A body of quick assignments around a block whose condition turns partway
// through the loop: every pass from then on takes the block, before the
// assignments and after them.
TEST_F(StatementsRun, ABlockInALoopsBodyThatTurnsPartwayIsTakenFromThatPassOn) {
    struct Case {
        const char* body;
        const char* a;
        const char* b;
    } cases[] = {{"se a > 4 allora\nb = b + 1\n}\na = a + 1\n", "10", "5"},
                 {"a = a + 1\nse a > 6 allora\nb = b + a\n}\nc = a * 2\n", "10", "34"}};
    for (const Case& c : cases) {
        RunProgram(std::string("INIZIA\na = 0\nb = 0\nc = 0\nripeti per 10 volte {\n") + c.body +
                       "}\nCICLO CONTINUO\n",
                   KeepVariables);
        EXPECT_EQ(g_after["a"], c.a) << c.body;
        EXPECT_EQ(g_after["b"], c.b) << c.body;
    }
    EXPECT_EQ(g_after["c"], "20");
}

TEST_F(StatementsRun, RipetiFincheTestsAfterItsBodyAndRestsBetweenFrames) {
    struct Case {
        int start;
        const char* x;
    } cases[] = {{0, "3"}, {5, "6"}};
    for (const Case& c : cases) {
        RunProgram("INIZIA\nx = " + std::to_string(c.start) +
                       "\nripeti finche x < 3 allora\nx = x + 1\n.\nCICLO CONTINUO\n",
                   KeepVariables);
        EXPECT_EQ(g_after["x"], c.x) << c.start;
    }
    // In the loop section the body rests under its mark between frames and
    // is run by the loop statement alone.
    std::vector<std::string> perFrame;
    RunFrames("INIZIA\nn = 0\nCICLO CONTINUO\nx = 0\nripeti finche x < 2 allora\nx = x + 1\nn = n + 1\n.\n", 3,
              [&](CInstance* self, int) { perFrame.push_back(Variables(self)["n"]); });
    EXPECT_EQ(perFrame, (std::vector<std::string>{"2", "4", "6"}));
}

// On the wait-only clock a long loop reaches its pass limit before the
// ten-second frame limit however slow the machine runs it.
TEST_F(StatementsRun, ARipetiFincheThatNeverEndsStopsAtItsLimit) {
    WaitOnlyClock clock;
    RunProgram("INIZIA\nc = 0\nripeti finche 1 < 2 allora\nc = c + 1\n.\nCICLO CONTINUO\n", KeepVariables);
    // 250,001 passes, and the outer walk runs the unmarked body once more.
    EXPECT_EQ(g_after["c"], "250002");
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Ciclo 'ripeti finche' fallito! Un ciclo 'finche' non è terminato dopo 250000 passaggi: "
                              "molto probabilmente hai scritto un ciclo infinito. Controlla il tuo codice e riprova!"});
    EXPECT_EQ(g_returnedTo, kRoomEditor);
}

// A loop whose passes the compiled walk runs one after another in a single
// walk leaves what the text walk leaves, pass by pass a walk of its own: the
// values, the messages, the walk's members and the loops' counts. Each
// program's loop is run to its end, some pass of it taken the whole way.
TEST_F(StatementsRun, LoopsRunPassAfterPassInOneWalkLeaveWhatTheTextWalkLeaves) {
    const char* const programs[] = {
        "INIZIA\nx = 0\nripeti finche x < 50 {\nx = x + 1\n}\nCICLO CONTINUO\n",
        // A block at the body's end turns on partway, its condition read by
        // the loop's too.
        "INIZIA\nx = 0\ny = 0\nripeti finche x < 40 e y < 30 {\nx = x + 1\nse x > 20 {\ny = y + 2\n}\n}\n"
        "CICLO CONTINUO\n",
        "INIZIA\nx = 0\nripeti per 30 volte {\nx = x + ripetizione\n}\nCICLO CONTINUO\n",
        // One pass shows a message: the passes after it run in one walk again.
        "INIZIA\nx = 0\nripeti per 12 volte {\nx = x + 1\nse x = 6 {\ndebug x\n}\n}\ndebug ripetizione\n"
        "CICLO CONTINUO\n",
        "INIZIA\nn = 0\nripeti per 3 volte {\nx = 0\nripeti finche x < 5 {\nx = x + 1\nn = n + 1\n}\n}\n"
        "CICLO CONTINUO\n",
        // A text the condition compares, written within the body.
        "INIZIA\ns = \"no\"\nn = 0\nripeti finche s != \"fine\" {\nn = n + 1\nse n > 7 {\ns = \"fine\"\n}\n}\n"
        "CICLO CONTINUO\n",
    };
    struct Seen {
        std::map<std::string, std::string> variables;
        std::vector<std::string> members, messages;
    };
    const auto run = [&](StmtWalkForm form, const char* program) {
        Stmt_SetWalkForm(form);
        Seen seen;
        const size_t before = Messages().size();
        RunProgram(program, [&](CInstance* self) {
            RunStart(self);
            seen.variables = Variables(self);
            for (const NameIdRecord* member : {&g_var_j, &g_var_tkk, &g_var_exx, &g_var_iff, &g_var_pre_maxx,
                                               &g_var_RES, &g_var_attiva, &g_var_ripetizione, &g_var_tenta})
                if (const RValue* held = Stmt_Member(self, *member); !held || held->Kind() == VALUE_UNSET ||
                                                                     held->Kind() == VALUE_UNDEFINED)
                    seen.members.push_back("(none)");
                else  // the text walk's tokens carry the marks a compiled program holds apart
                    seen.members.push_back(Stmt_ReplaceAll(
                        Stmt_ReplaceAll(held->Kind() == VALUE_STRING ? held->CStrOrEmpty() : RValue_ToText(held),
                                        kWhileMark, ""),
                        kIfSkipMark, ""));
        });
        const std::vector<std::string> all = Messages();
        seen.messages.assign(all.begin() + std::ptrdiff_t(before), all.end());
        return seen;
    };
    const StmtWalkForm form = g_stmtWalkForm;
    for (const char* program : programs) {
        const Seen text = run(StmtWalkForm::Reference, program);
        const uint64_t fastBefore = g_stmtFastForms;
        const Seen compiled = run(StmtWalkForm::Compiled, program);
        EXPECT_GT(g_stmtFastForms, fastBefore) << program;
        EXPECT_EQ(compiled.variables, text.variables) << program;
        EXPECT_EQ(compiled.members, text.members) << program;
        EXPECT_EQ(compiled.messages, text.messages) << program;
    }
    Stmt_SetWalkForm(form);
    // The values themselves, as a check that the loops ran.
    EXPECT_EQ(run(StmtWalkForm::Compiled, programs[1]).variables["y"], "30");
    EXPECT_EQ(run(StmtWalkForm::Compiled, programs[3]).messages, (std::vector<std::string>{"6", "12"}));
    Stmt_SetWalkForm(form);
}

// A clock that moves by its step at every reading on the main thread: the
// statements between two readings seem to take that long.
std::atomic<int64_t> g_steppedNow{0}, g_step{1};
std::thread::id g_clockThread;
const TimingClock kSteppedClock{
    [] { return std::this_thread::get_id() == g_clockThread ? g_steppedNow += g_step : g_steppedNow.load(); },
    [](int64_t microseconds) { g_steppedNow += microseconds; }};
struct SteppedClock {
    explicit SteppedClock(int64_t step) {
        g_clockThread = std::this_thread::get_id();
        g_step = step;
        Timing_SetClock(&kSteppedClock);
    }
    ~SteppedClock() { Timing_SetClock(nullptr); }
};

// Quick statements let the walk read the clock seldom; slow ones after them,
// in the same frame, are timed one by one again, so the ten seconds stop them
// within a few passes of the limit, not dozens of slow passes later.
TEST_F(StatementsRun, SlowStatementsAfterQuickOnesStopWithinAFewPassesOfTheTenSeconds) {
    std::map<std::string, std::string> after;
    RunProgram("INIZIA\nx = 0\ny = 0\nripeti per 20000 volte allora\naumenta x di 1\n.\n"
               "CICLO CONTINUO\nripeti per 1000000000 volte allora\naumenta y di 1\n.\n",
               [&](CInstance* self) {
                   SteppedClock clock(1);
                   RunStart(self);
                   // From here every reading finds half a second gone: the
                   // limit is twenty readings away.
                   g_step = 500000;
                   RunLoop(self);
                   after = Variables(self);
               });
    EXPECT_EQ(after["x"], "20000");
    const int slowPasses = std::stoi(after["y"]);
    EXPECT_GT(slowPasses, 0);
    EXPECT_LE(slowPasses, 40);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Esecuzione fermata! Il programma non ha finito un fotogramma dopo 10 secondi: molto "
                              "probabilmente un ciclo ha troppi passaggi o non termina mai. Controlla il tuo codice e "
                              "riprova!"});
}

// A long run of assignments stops at the ten seconds between two of them:
// the values are those of the statements run up to there, and `tkk` holds the
// first token of the last one that ran, as every statement leaves it.
TEST_F(StatementsRun, ARunOfAssignmentsStopsAtTheTenSecondsBetweenTwoOfThem) {
    std::map<std::string, std::string> after;
    std::string tkk;
    double exx = -1;
    RunProgram("INIZIA\na = 0\nb = 0\nc = 0\nd = 0\nCICLO CONTINUO\nripeti per 1000000000 volte allora\n"
               "a = a + 1\nb = a + 2\nc = b * 2\nd = c - a\n.\n",
               [&](CInstance* self) {
                   SteppedClock clock(1);
                   RunStart(self);
                   // Every reading from here finds a tenth of a second gone.
                   g_step = 100000;
                   RunLoop(self);
                   for (const char* name : {"a", "b", "c", "d"}) after[name] = Variables(self)[name];
                   tkk = Text(self, g_var_tkk);
                   exx = Number(self, g_var_exx);
               });
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Esecuzione fermata! Il programma non ha finito un fotogramma dopo 10 secondi: molto "
                              "probabilmente un ciclo ha troppi passaggi o non termina mai. Controlla il tuo codice e "
                              "riprova!"});
    // The assignments one by one, from the first pass on, until the values
    // are those the run left.
    long long v[4] = {0, 0, 0, 0};
    const auto state = [&] {
        return std::map<std::string, std::string>{{"a", std::to_string(v[0])}, {"b", std::to_string(v[1])},
                                                  {"c", std::to_string(v[2])}, {"d", std::to_string(v[3])}};
    };
    int ran = 0;
    for (; ran < 400 && state() != after; ++ran) {
        const int k = ran % 4;
        v[k] = k == 0 ? v[0] + 1 : k == 1 ? v[0] + 2 : k == 2 ? v[1] * 2 : v[2] - v[0];
    }
    ASSERT_EQ(state(), after);
    // Passes enough that the body ran as it does once its assignments are known.
    EXPECT_GT(ran, 12);
    EXPECT_EQ(tkk, std::string(1, "abcd"[(ran + 3) % 4]));
    EXPECT_EQ(exx, 0);
}

// Each run-time error of a program is reported once, in Italian, and sends
// the run back where the error says.
TEST_F(StatementsRun, EveryRunTimeErrorOfAProgramIsReportedInItalian) {
    WaitOnlyClock clock;
    const std::string expression = "Errore nell'espressione:\r\n" + Stmt_Rule() + "\r\n\r\n";
    const std::string failed = "\r\n" + Stmt_Rule() +
                               "\r\n\r\nEsecuzione fallita: impossibile interpretare correttamente il codice!\r\n\r\n"
                               "Ecco le possibili cause:\r\n";
    const std::string loop = "Errore nell'istruzione iterativa:\r\n\t" + Stmt_Rule() + "\r\n\r\n\t";
    const std::string loopFailed = "\r\n\t" + Stmt_Rule() +
                                   "\r\n\r\n\tEsecuzione fallita: impossibile interpretare correttamente il "
                                   "codice!\r\n\r\n\tEcco le possibili cause:\r\n\t";
    struct Case {
        const char* program;  // the loop section, where x is declared already
        std::string message;
        int room;
    } cases[] = {
        {"x = [2+3",
         expression + "(2+3" + failed +
             "1 - Manca un operatore tra due valori ( + , - , * , / , ^ ) \r\n2 - Il nome di una variabile composta "
             "da più parole è scritto in modo sbagliato (ad esempio 'gatto blu' al posto di 'gatto_blu')",
         kRoomEditor},
        {"x = 2+3+",
         expression + "2+3+" + failed +
             "1 - Hai scritto un operatore di troppo ( + , - , * , / , ^ ) \r\n2 - Hai scritto troppi spazi bianchi "
             "tra i valori oppure sei andato a capo",
         kRoomIntro},
        {"x = 2+3)*(4", expression + "2+3)*(4" + failed + "1 - Hai invertito le parentesi tonde: hai scritto ')' prima di '('",
         kRoomIntro},
        // The step's amount has no value: it is told once, in Italian, and
        // x is stepped by nothing, with no conversion error over it.
        {"aumenta x di 30/",
         expression + "30/" + failed +
             "1 - Hai scritto un operatore di troppo ( + , - , * , / , ^ ) \r\n2 - Hai scritto troppi spazi bianchi "
             "tra i valori oppure sei andato a capo",
         kRoomIntro},
        {"diminuisci x di 2*3*",
         expression + "2*3*" + failed +
             "1 - Hai scritto un operatore di troppo ( + , - , * , / , ^ ) \r\n2 - Hai scritto troppi spazi bianchi "
             "tra i valori oppure sei andato a capo",
         kRoomIntro},
        {"ripeti per 2 volte allora\nx = 1",
         loop + "ripeti per 2 volte { x = 1  FINE " + loopFailed +
             "1 - Manca una parentesi graffa chiusa '}' o il simbolo punto ' . ' alla fine della sequenza d'istruzioni",
         kRoomEditor},
        {"ripeti finche x < 3 allora\nx = 1\ny = 2\nz = 3",
         loop + "finche x < 3 { x = 1 y = " + loopFailed +
             "1 - Manca una parentesi graffa chiusa '}' o il simbolo punto separato da spazi ' . ' alla fine della "
             "sequenza d'istruzioni",
         kRoomEditor},
        {"ripeti finche 1 < 2 allora\nx = 1\n.",
         "Ciclo 'ripeti finche' fallito! Un ciclo 'finche' non è terminato dopo 250000 passaggi: molto "
         "probabilmente hai scritto un ciclo infinito. Controlla il tuo codice e riprova!",
         kRoomEditor},
    };
    for (const Case& c : cases) {
        m_dialogs.requests.clear();
        // The error comes when the statement runs: the first value of x is 0.
        RunProgram(std::string("INIZIA\nx = 0\nCICLO CONTINUO\n") + c.program + "\n", RunLoop);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.program;
        EXPECT_EQ(g_returnedTo, c.room) << c.program;
    }
}

// A malformed expression gives no value to whoever asked for it.
TEST_F(StatementsRun, AMalformedExpressionHasNoValue) {
    RValue value;
    RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
        value = Script(kxl_Script_calculate_string, self, {::Text("[2+3")});
    });
    EXPECT_EQ(value.Kind(), VALUE_UNDEFINED);
}

// The real run: the controller's start section once, its loop section every
// frame, until an assignment's expression is malformed.
TEST_F(StatementsRun, AProgramRunsFrameByFrameUntilItsErrorSendsItBackToTheEditor) {
    std::vector<std::string> xs;
    RunFrames("INIZIA\nx = 0\ny = 0\nCICLO CONTINUO\naumenta x di 1\nse x > 3 allora\ny = [x + 1\n.\n", 10,
              [&](CInstance* self, int) { xs.push_back(Variables(self)["x"]); });
    EXPECT_EQ(xs, (std::vector<std::string>{"1", "2", "3", "4"}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Errore nell'espressione:", 0), 0u) << Messages()[0];
    EXPECT_EQ(g_returnedTo, kRoomEditor);
}

}  // namespace

namespace {

using namespace stmt_test;

// An element runs its own token array: its properties move it at once, and
// the names the program declared are the program's.
TEST_F(StatementsRun, AnElementsCodeMovesItAndReachesTheProgramsVariables) {
    double x = 0, timer = 0;
    std::map<std::string, std::string> element, program;
    RunProgram("INIZIA\np = 1\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        RValue made = Call(self, "instance_create_depth", {RValue(0), RValue(0), RValue(0), RValue(kObjectEsemplare)});
        CInstance* esemplare = Instance_FindById(int32_t(double(made)));
        ASSERT_NE(esemplare, nullptr);
        Script(kxl_Script_chr_to_ord, esemplare, {});
        const std::vector<std::string> tok = {"INIZIA", "X",     "=", "10", "TIMER_2", "=", "2",       "CICLO_CONTINUO",
                                              "aumenta", "X",    "di", "5", "p",       "=", "7",       "aumenta",
                                              "p",      "di",    "1",  "",  "FINE"};
        for (size_t k = 0; k < tok.size(); ++k) Stmt_SetElement(esemplare, g_var_tok, int(k), ::Text(tok[k]));
        for (size_t k = 0; k < tok.size() + 4; ++k) Stmt_SetElement(esemplare, g_var_mem_argn, int(k), RValue(0));
        Stmt_Set(esemplare, g_var_totale_tok, RValue(int(tok.size()) - 1));
        Stmt_Set(esemplare, g_var_DISEGNA, RValue(7));
        Stmt_Set(esemplare, g_var_entered_vari, ::Text(""));
        Script(kxl_Script_var_inizialization, esemplare, {RValue(0)});
        Script(kxl_Script_mem_function, esemplare, {RValue(0), RValue(int(tok.size()) - 1)});
        Script(kxl_Script_execute_function_ext, esemplare, {RValue(0), RValue(int(tok.size()) - 1)});
        x = esemplare->m_x;
        timer = Number(esemplare, g_var_timer_2);
        element = Variables(esemplare);
        program = Variables(self);
    });
    EXPECT_EQ(x, 15);
    EXPECT_EQ(timer, 60);
    EXPECT_EQ(element["X"], "15");
    EXPECT_EQ(element.count("p"), 0u);
    EXPECT_EQ(program["p"], "8");
}

}  // namespace

namespace {

using namespace stmt_test;

TEST_F(StatementsRun, DebugShowsAValueOrATextWithItsPartsFilledIn) {
    RunProgram("INIZIA\nx = 4\ndebug x * 2\ndebug \"x vale <x>\"\nCICLO CONTINUO\n", KeepVariables);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"8", "x vale 4"}));
}

}  // namespace
