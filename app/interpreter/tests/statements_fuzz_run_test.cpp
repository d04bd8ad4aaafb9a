// Whatever text the tokenizer is given, the token array it makes runs
// through declaration, marking and the dispatcher without a hang or a crash:
// a faulty program ends in its Italian reports or in the runtime's error,
// never in a fault of the interpreter.
#include <random>

#include "app/interpreter/tests/statements_test_support.h"
#include "app/interpreter/tokenizer.h"
#include "runtime/script/js_exception.h"

namespace {

using namespace stmt_test;

// The controller's token array and sections as the tokenization script
// leaves them, with a fresh variable table.
void LoadTokens(CInstance* self, const TokenizerResult& run) {
    Stmt_Set(self, g_var_tok, RValue(0));
    for (int k = int(run.tok.size()) - 1; k >= 0; --k) Stmt_SetElement(self, g_var_tok, k, ::Text(run.tok[size_t(k)]));
    Stmt_Set(self, g_var_mem_argn, RValue(0));
    for (int k = int(run.tok.size()) + 8; k >= 0; --k) Stmt_SetElement(self, g_var_mem_argn, k, RValue(0));
    Stmt_Set(self, g_var_totale_tok, RValue(run.sections.totaleTok));
    Stmt_Set(self, g_var_INIZIA, RValue(run.sections.inizia.value_or(0)));
    Stmt_Set(self, g_var_DISEGNA, RValue(run.sections.disegna.value_or(run.sections.totaleTok)));
    Stmt_Set(self, g_var_vari, RValue(0));
    Stmt_Set(self, g_var_val, RValue(0));
    Stmt_Set(self, g_var_vari_size, RValue(0));
    Stmt_Set(self, g_var_entered_vari, ::Text(""));
}

TEST_F(StatementsRun, AnyTokenizedTextRunsThroughTheDispatcherAndEnds) {
    const std::vector<std::string> pieces = {
        "INIZIA\n", "CICLO CONTINUO\n", "\n",  " ",      "\"",      "<",       ">",      "/",        "*",
        "+",        "-",                "^",   "{",      "}",       "(",       ")",      "[",        "]",
        ".",        ",",                ":",   "=",      "se ",     " allora", "x",      "y",        "1",
        "0",        "2.5",              "è",   "\xff",   "aumenta x di 1", "diminuisci y di 2", "debug x",
        "ripeti per 3 volte allora", "ripeti finche x < 3 allora", "finche", "ripeti", "per", "non",
        "disegna cerchio (X: 1)",    "z = ottieni la negazione di (VALORE: 1)", "f=", "-->", "(X:",
        "<--d-->",  "<--w-->",          "ripetizione", "nome finestra = \"t\"", "larghezza finestra = 0"};
    std::mt19937 random(2026);
    int programs = 0, runtimeErrors = 0;
    RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
        for (int round = 0; round < 100; ++round) {
            std::string program;
            const int length = int(random() % 40);
            for (int k = 0; k < length; ++k) program += pieces[random() % pieces.size()];
            TokenizerResult run = Tokenizer_Run(program, TokenizerHandOffs{[] {}, {}, {}, {}, {}});
            LoadTokens(self, run);
            try {
                Script(kxl_Script_var_inizialization, self, {RValue(0)});
                Script(kxl_Script_mem_function, self, {RValue(0), RValue(run.sections.totaleTok)});
                RunStart(self);
                RunLoop(self);
                RunLoop(self);
            } catch (const QVKXLException&) {
                // The runtime's own error (a text that spells no number
                // increased): the program would end with its error dialog.
                ++runtimeErrors;
            }
            g_NewRoom = ROOM_CHANGE_NONE;
            ++programs;
        }
    });
    EXPECT_EQ(programs, 100);
    EXPECT_LT(runtimeErrors, programs);
}

}  // namespace
