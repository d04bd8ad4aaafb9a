// The number command families on the real program: each statement of a
// program runs through the dispatcher and the target variable holds the
// text a user's program would read back.
#include <cstring>

#include "app/interpreter/tests/statements_test_support.h"
#include "app/interpreter/untaken_statements.h"

namespace {

using namespace stmt_test;

std::map<std::string, std::string> g_probeVariables;

const std::string kZero30 = "0.000000000000000000000000000000";

struct Case {
    const char* statement;  // what follows "target = "
    std::string stored;
};

// The worked examples, one statement each; target vN for case N.
const Case kCases[] = {
    // "Per difetto" rounds down, "per eccesso" up.
    {"ottieni l'arrotondamento per difetto di --> (VALORE: 2.5)", "2"},
    {"ottieni l'arrotondamento per difetto di --> (VALORE: 3.5)", "3"},
    {"ottieni l'arrotondamento per difetto di --> (VALORE: 3.7)", "3"},
    {"ottieni l'arrotondamento per difetto di --> (VALORE: -2.5)", "-3"},
    {"ottieni l'arrotondamento per difetto di --> (VALORE: 2.6)", "2"},
    {"ottieni l'arrotondamento per difetto di --> (VALORE: 4)", "4"},
    {"ottieni l'arrotondamento per eccesso di --> (VALORE: 3.2)", "4"},
    {"ottieni l'arrotondamento per eccesso di --> (VALORE: -2.1)", "-2"},
    {"ottieni il valore intero di --> (VALORE: -2.1)", "-3"},
    {"ottieni il valore decimale di --> (VALORE: 2.345)", "0.35"},
    {"ottieni il valore decimale di --> (VALORE: -2.75)", "-0.75"},
    {"ottieni il valore assoluto di --> (VALORE: -2.5)", "2.50"},
    {"ottieni il segno di --> (VALORE: 0.001)", "1"},
    {"ottieni il massimo tra --> (VALORE 1: 3) (VALORE 2: 5)", "5.000000000000000000000000000000"},
    {"ottieni il massimo tra --> (VALORE 1: 1.5) (VALORE 2: 2.25)", "2.250000000000000000000000000000"},
    {"ottieni il minimo tra --> (VALORE 1: 1.5) (VALORE 2: 2)", "1.50"},
    {"ottieni la media tra --> (VALORE 1: 1) (VALORE 2: 2) (VALORE 3: 2)", "1.67"},
    {"ottieni il valore più vicino alla media tra --> (VALORE 1: 4) (VALORE 2: 1) (VALORE 3: 3) (VALORE 4: 2)", "3"},
    // The count, not the labels, picks the slots: VALORE_3 is never used.
    {"ottieni la media tra --> (VALORE 1: 3) (VALORE 3: 9)", "1.50"},
    {"ottieni l'interpolazione lineare tra --> (VALORE 1: 0) (VALORE 2: 1) (VALORE 3: 0.2)", "0.20"},
    {"ottieni il valore limitato del variabile tra --> (VALORE 1: 10) (VALORE 2: 5) (VARIABILE: 7)", "5"},
    {"ottieni la funzione esponenziale di --> (VALORE: 1)", "2.72"},
    {"ottieni il logaritmo in base n di --> (VALORE: 2) (BASE: 8)", "0.33"},
    {"ottieni il logaritmo naturale di --> (VALORE: -1)", "NaN"},
    {"ottieni la potenza di --> (ESPONENTE: 10) (VALORE: 2)", "1024"},
    {"ottieni il quadratro di --> (VALORE: 3)", "9"},
    {"ottieni la radice quadrata di --> (VALORE: 16)", "4"},
    {"ottieni la radice quadrata di --> (VALORE: -4)", kZero30},
    {"ottieni il quoziente della divisione tra --> (DIVIDENDO: -7) (DIVISORE: 2)", "-3"},
    {"ottieni il quoziente della divisione tra --> (DIVIDENDO: 7.9) (DIVISORE: 2)", "3"},
    {"ottieni il resto della divisione tra --> (DIVIDENDO: 7.5) (DIVISORE: 2)", "1.50"},
    {"ottieni il resto della divisione tra --> (DIVIDENDO: -7) (DIVISORE: 2)", "-1"},
    {"ottieni potenza modulare di --> (VALORE: 4) (ESPONENTE: 13) (DIVISORE: 497)", "445"},
    {"ottieni potenza modulare di --> (VALORE: -2) (ESPONENTE: 3) (DIVISORE: 5)", "-3"},
    {"ottieni potenza modulare di --> (VALORE: 3) (ESPONENTE: 2.9) (DIVISORE: 7)", "2"},
    {"ottieni potenza modulare di --> (VALORE: \"tre\") (ESPONENTE: 2) (DIVISORE: 7)", "0"},
    {"ottieni risultato espressione da testo --> (TESTO: \"1/3\")", "0.3333333333"},
    {"ottieni risultato espressione da testo --> (TESTO: \"2+3*4\")", "14"},
    {"ottieni il seno di --> (VALORE: 30) (UNITA: gradi)", "0.499999999999999944488848768742"},
    {"ottieni il coseno di --> (UNITA: gradi) (VALORE: 90)", "0.000000000000000061232339957368"},
    {"ottieni la tangente di --> (VALORE: 45) (UNITA: gradi)", "1.00"},
    {"ottieni l'arcoseno di --> (VALORE: 1.000005) (UNITA: gradi)", "90"},
    {"ottieni l'arcotangente 2 di --> (VALORE 1: 0) (VALORE 2: -1) (UNITA: gradi)", "180.000000000000000000000000000000"},
    {"ottieni il valore convertito da gradi a radianti di --> (VALORE: 180)", "3.141592653589793115997963468544"},
    {"ottieni la componente x del vettore dato angolo e lunghezza --> (LUNGHEZZA: 10) (ANGOLO: 90)", "0"},
    {"ottieni la componente y del vettore dato angolo e lunghezza --> (LUNGHEZZA: 10) (ANGOLO: 90)", "-10"},
    {"ottieni distanza tra due punti --> (X 1: 0) (Y 1: 0) (X 2: 1) (Y 2: 1)", "1.41"},
    {"ottieni direzione tra due punti --> (X 1: 0) (Y 1: 0) (X 2: 0) (Y 2: 10)", "270"},
    {"ottieni differenza angolare tra --> (VALORE 1: 350) (VALORE 2: 10)", "-20"},
    {"ottieni differenza angolare tra --> (VALORE 1: 180) (VALORE 2: 0)", "-180"},
    {"ottieni la negazione di --> (VALORE: 0.5)", "1"},
    {"ottieni la negazione di --> (VALORE: 0.6)", "0"},
    {"ottieni la negazione di --> (VALORE: \"vero\")", "1"},
    // Draws whose every candidate is the same: quoted texts stay texts,
    // numbers are written by `string`, equal bounds give the bound.
    {"ottieni uno a caso di questi valori --> (VALORE 1: \"a\") (VALORE 2: \"a\")", "\"a\""},
    {"ottieni uno a caso di questi valori --> (VALORE 1: 1.5) (VALORE 2: 3/2)", "1.50"},
    {"ottieni un valore compreso tra questi --> (VALORE 1: 7) (VALORE 2: 7)", "7"},
    {"ottieni un valore intero compreso tra questi --> (VALORE 1: 1.9) (VALORE 2: 1.2)", "1"},
    // A label given twice keeps the later value.
    {"ottieni il valore assoluto di --> (VALORE: 1) (VALORE: -8)", "8"},
    // The rounding commands see only the first triple's label.
    {"ottieni l'arrotondamento per difetto di --> (BASE: 1) (VALORE: 2.6)", "0"},
    {"ottieni l'arrotondamento per eccesso di --> (BASE: 1) (VALORE: 2.6)", "0"},
    // What computes nothing stores 0, not the previous command's result.
    {"ottieni la radice quadrata di --> (VALORE: -1)", kZero30},
    {"ottieni il massimo tra", "0"},
    {"ottieni la media tra --> (VALORE 1: 1) (VALORE 2: 1) (VALORE 3: 1) (VALORE 4: 1) (VALORE 5: 1) (VALORE 6: 1) "
     "(VALORE 7: 1) (VALORE 8: 1) (VALORE 9: 100)", "1"},
    {"ottieni la radice quadrata di --> (VALORE: 9)", "3"},
    {"ottieni il seno di --> (VALORE: 30) (UNITA: Gradi)", "0"},
    {"ottieni la radice quadrata di --> (VALORE: 9)", "3"},
    {"ottieni uno a caso di questi valori", "0"},
    {"ottieni la radice quadrata di --> (VALORE: 9)", "3"},
    // Out of the inverse sine's and cosine's domain: no error, "NaN".
    {"ottieni l'arcoseno di --> (VALORE: 1.00002)", "NaN"},
    {"ottieni l'arcocoseno di --> (VALORE: -2) (UNITA: gradi)", "NaN"},
    // Divisors: 0.00002 divides, 0.5 has no whole part to divide by.
    {"ottieni il resto della divisione tra --> (DIVIDENDO: 0.00005) (DIVISORE: 0.00002)", "0.00"},
    {"ottieni potenza modulare di --> (VALORE: 3) (ESPONENTE: 1) (DIVISORE: 0.00002)", "0.00"},
    {"ottieni il quoziente della divisione tra --> (DIVIDENDO: 7) (DIVISORE: 0.5)", kZero30},
    {"ottieni il quoziente della divisione tra --> (DIVIDENDO: 7) (DIVISORE: 0.000001)", kZero30},
    {"ottieni il resto della divisione tra --> (DIVIDENDO: 7) (DIVISORE: 0.000001)", kZero30},
    {"ottieni potenza modulare di --> (VALORE: 7) (ESPONENTE: 2) (DIVISORE: 0.000001)", kZero30},
    {"ottieni il quoziente della divisione tra --> (DIVIDENDO: -9223372036854775808) (DIVISORE: -1)",
     "9223372036854775808.00"},
    {"ottieni il quoziente della divisione tra --> (DIVIDENDO: 1e30) (DIVISORE: 1)", "9223372036854775808.00"},
};

TEST_F(StatementsRun, NumberCommandsStoreTheirWorkedTexts) {
    std::string program = "INIZIA\n";
    for (size_t k = 0; k < std::size(kCases); ++k)
        program += "v" + std::to_string(k) + " = " + kCases[k].statement + "\n";
    program += "CICLO CONTINUO\n";
    RunProgram(program, [](CInstance* self) {
        RunStart(self);
        g_probeVariables = Variables(self);
    });
    // The labels no command reads are told before the run, by their lines.
    std::vector<std::string> told;
    for (size_t k = 0; k < std::size(kCases); ++k) {
        EXPECT_EQ(g_probeVariables["v" + std::to_string(k)], kCases[k].stored) << kCases[k].statement;
        const std::string statement = kCases[k].statement, line = "v" + std::to_string(k) + " = " + statement;
        const std::string command = statement.substr(0, statement.find(" -->"));
        if (statement.find("(BASE: 1)") != std::string::npos)
            told.push_back(Stmt_UnreadLabelMessage(int(k) + 2, line, command, "BASE", ""));
        if (statement.find("(VALORE 9: 100)") != std::string::npos)
            told.push_back(Stmt_UnreadLabelMessage(int(k) + 2, line, command, "VALORE 9", ""));
    }
    ASSERT_EQ(told.size(), 3u);
    for (const char* error : {"Errore: impossibile dividere per zero! (7/0.5)",
                              "Errore: impossibile dividere per zero! (7/0.000001)",
                              "Errore: impossibile dividere per zero! (7/0.000001)",
                              "Errore: impossibile dividere per zero! (7/0.000001)"})
        told.push_back(error);
    EXPECT_EQ(Messages(), told);
}

// Tokens written straight into `tok` after the program's own, so a test
// says exactly what stands past a statement's last triple or past the end.
class NumberTokensRun : public StatementsRun {
public:
    void RunProgramPublic(const std::string& code, std::function<void(CInstance*)> probe) {
        RunProgram(code, std::move(probe));
    }
};

std::map<std::string, std::string> RunTokens(NumberTokensRun& test, StmtScript family, std::vector<std::string> tokens,
                                             int statementOffset = 0) {
    std::map<std::string, std::string> after;
    test.RunProgramPublic("INIZIA\nx = 1\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        const int at = Stmt_ArrayLength(self, g_var_tok);
        for (size_t k = 0; k < tokens.size(); ++k) Stmt_SetElement(self, g_var_tok, at + int(k), ::Text(tokens[k].c_str()));
        Script(family, self, {RValue(at + statementOffset)});
        after = Variables(self);
    });
    return after;
}

std::vector<std::string> Triples(int count) {
    std::vector<std::string> tokens;
    for (int k = 1; k <= count; ++k) {
        tokens.push_back("(VALORE_" + std::to_string(k) + ":");
        tokens.push_back(std::to_string(k));
        tokens.push_back(")");
    }
    return tokens;
}

// Six triples, then the next statement's tokens: the third token after the
// one that follows the last triple is a label of the same command. A walk
// bounded by four times the count would take its value (a mean of 20);
// the statement's own six values give 3.50.
TEST_F(NumberTokensRun, TheWalkNeverTakesALabelOfTheNextStatement) {
    std::vector<std::string> tokens = {"m", "f=", "ottieni_la_media_tra", "-->"};
    for (const std::string& token : Triples(6)) tokens.push_back(token);
    for (const char* token : {"n", "f=", "ottieni_la_media_tra", "(VALORE_1:", "100", ")"}) tokens.push_back(token);
    auto after = RunTokens(*this, kxl_Script_funzioni_matematiche, tokens);
    EXPECT_EQ(after["m"], "3.50");
}

// A statement cut off at the end of `tok`: its label positions (and the
// first triple's, for the rounding commands) lie past the last token and
// count as no label.
TEST_F(NumberTokensRun, LabelPositionsPastTheEndOfTheTokensAreNoLabel) {
    EXPECT_EQ(RunTokens(*this, kxl_Script_funzioni_matematiche,
                        {"r", "f=", "ottieni_l'arrotondamento_per_difetto_di"})["r"], "0");
    EXPECT_EQ(RunTokens(*this, kxl_Script_funzioni_matematiche,
                        {"s", "f=", "ottieni_il_valore_assoluto_di", "-->", "(VALORE:"})["s"], "0");
}

// In a program as written: a value command of six triples, a statement of
// one token, then a statement whose label stands three tokens after the
// token that follows the six triples and is a label of the value command.
// The value command keeps its own values (the fixture checks that the
// label really stands there).
TEST_F(StatementsRun, AValueCommandNeverTakesALabelOfTheStatementsAfterIt) {
    std::vector<std::string> atPosition;
    RunProgram("INIZIA\n"
               "d = ottieni distanza tra due punti --> (X 1: 0) (Y 1: 0) (X 2: 3) (Y 2: 4) (A: 0) (B: 0)\n"
               "attiva casualità diversa per ogni avvio\n"
               "disegna cerchio --> (X 1: 300) (Y: 20)\n"
               "c = ottieni colore rgb --> (ROSSO: 1) (VERDE: 2) (BLU: 3) (A: 0) (B: 0) (C: 0)\n"
               "attiva casualità diversa per ogni avvio\n"
               "disegna cerchio --> (ROSSO: 255) (Y: 20)\n"
               "CICLO CONTINUO\n",
               [&](CInstance* self) {
                   RunStart(self);
                   g_probeVariables = Variables(self);
                   const std::vector<std::string> tok = Texts(self, g_var_tok);
                   for (size_t j = 0; j + 25 < tok.size(); ++j)
                       if (tok[j + 1] == "f=" && (tok[j] == "d" || tok[j] == "c")) atPosition.push_back(tok[j + 25]);
               });
    EXPECT_EQ(atPosition, (std::vector<std::string>{"(X_1:", "(ROSSO:"}));
    EXPECT_EQ(g_probeVariables["d"], "5");
    EXPECT_EQ(g_probeVariables["c"], "197121." + std::string(30, '0'));
}

TEST_F(StatementsRun, AWindowNameAsTargetSizesTheWindow) {
    double width = 0;
    std::map<std::string, std::string> after;
    RunProgram("INIZIA\nx = 1\nlarghezza_finestra = ottieni la radice quadrata di --> (VALORE: 400)\nCICLO CONTINUO\n",
               [&](CInstance* self) {
                   RunStart(self);
                   width = Number(self, g_var_larghezza_finestra);
                   after = Variables(self);
               });
    EXPECT_EQ(width, 20);
    // The declared variable keeps its value: the window took the result.
    EXPECT_NE(after["larghezza_finestra"], "20");
}

// 10^300 radians in degrees is about 5.7e301: its text with thirty decimals
// is longer than the 255 characters `string_format` must hold; ours writes
// it whole.
TEST_F(StatementsRun, AHugeConvertedAngleIsStoredWithoutOverrunningTheText) {
    RunProgram("INIZIA\ng = ottieni il valore convertito da radianti a gradi di --> (VALORE: 10^300)\nCICLO CONTINUO\n",
               [](CInstance* self) {
                   RunStart(self);
                   g_probeVariables = Variables(self);
               });
    const std::string stored = g_probeVariables["g"];
    EXPECT_EQ(stored.substr(0, 15), "572957795130823") << stored;
    // All 302 digits, the point and thirty zeros: no cut, no overrun.
    EXPECT_EQ(stored.size(), 302u + 1 + 30);
    EXPECT_EQ(stored.substr(302), "." + std::string(30, '0'));
}

}  // namespace
