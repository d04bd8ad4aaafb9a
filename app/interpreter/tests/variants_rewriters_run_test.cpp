// The parse-time rewriters nothing calls yet, called on the run controller of
// the real program with the token array each case gives: the tokens after the
// call, the variables the case names, and that a second call changes nothing.
#include <random>

#include "app/interpreter/tests/statements_test_support.h"
#include "runtime/script/js_exception.h"

namespace {

using namespace stmt_test;

using Tokens = std::vector<std::string>;

// Both arrays are made anew, so neither tokens nor counts of an earlier case reach the next one.
// The count array is 90 longer than the token array and filled with 0, which the counter reads as
// not counted yet. Anything a case wants in mem_argn must therefore be set after this call.
void PutTokens(CInstance* self, const NameIdRecord& array, const Tokens& tokens) {
    // Starting from a zero-length array drops a longer predecessor's tail; overwriting elements
    // alone would leave old tokens behind the new ones.
    Stmt_Set(self, array, Stmt_Builtin(g_fn_array_create, self, {RValue(0)}));
    for (size_t k = 0; k < tokens.size(); ++k) Stmt_SetElement(self, array, int(k), ::Text(tokens[k]));
    // No statement counted yet.
    Stmt_Set(self, g_var_mem_argn, Stmt_Builtin(g_fn_array_create, self, {RValue(int(tokens.size()) + 90), RValue(0)}));
}

// A variable and the text it must hold after the first call of a script. The pointer refers to one
// of the global variable records and owns nothing.
struct Held {
    const NameIdRecord* variable;
    std::string text;
};

// One token array with the state expected after the rewriter ran on it. The expected array is as
// long as the input, because a folded statement blanks its argument tokens instead of removing
// them.
struct RewriteCase {
    Tokens tokens;
    // Index of the statement's word, stored in the variable i before the call. It must lie inside
    // tokens, since RunCases also uses that token to name the case in its failure messages.
    int i;
    Tokens expected;
    // Empty by default, so a case that only checks tokens can leave it out.
    std::vector<Held> variables = {};
};

// The script and its array are parameters of the helper because the two forms read different
// variables: the object-code script is run on tok2, the older drawing and text scripts on tok.
class VariantsRun : public StatementsRun {
protected:
    // Runs all cases inside one program run on the same instance, collects the results there and
    // compares them after the run. Only the token array, mem_argn and i are set anew for a case;
    // other variables keep what the case before left in them.
    void RunCases(StmtScript script, const NameIdRecord& array, const std::vector<RewriteCase>& cases) {
        std::vector<Tokens> seen, again;
        std::vector<std::vector<std::string>> values;
        RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
            for (const RewriteCase& c : cases) {
                PutTokens(self, array, c.tokens);
                Stmt_Set(self, g_var_i, RValue(c.i));
                Script(script, self, {});
                // The tokens are copied out before the second call, so a failure tells whether the
                // first rewrite was wrong or the repetition did the damage.
                seen.push_back(Texts(self, array));
                std::vector<std::string> held;
                // Read between the two calls: the texts in a case describe the state after the
                // first call only.
                for (const Held& h : c.variables) held.push_back(Text(self, *h.variable));
                values.push_back(held);
                // Neither i nor mem_argn is reset here, so the second call meets the folded token
                // and whatever count the first one remembered. The folded text begins with a blank
                // and carries its values, so it is no longer the bare statement word.
                Script(script, self, {});
                again.push_back(Texts(self, array));
            }
        });
        // Stops before the loop indexes the results if the run ended before reaching every case.
        ASSERT_EQ(seen.size(), cases.size());
        for (size_t k = 0; k < cases.size(); ++k) {
            const std::string name = cases[k].tokens[size_t(cases[k].i)];
            EXPECT_EQ(seen[k], cases[k].expected) << "case " << k << ": " << name;
            EXPECT_EQ(again[k], cases[k].expected) << "case " << k << " (" << name << ") called again";
            for (size_t v = 0; v < cases[k].variables.size(); ++v)
                EXPECT_EQ(values[k][v], cases[k].variables[v].text) << "case " << k << " (" << name << ") variable " << v;
        }
    }
};

// ---- Object code: the twenty blocks --------------------------------------------------------

TEST_F(VariantsRun, ObjectDrawingAndColourStatementsFoldIntoOneTokenInTheirOrder) {
    // Stands for a blanked token. Each folded label, value and closing bracket leaves three of
    // these, so the indices of all later tokens stay the same.
    const std::string e;
    // The end test looks at index i + 3 + 3 * count. In the first case i is 1 and two triples are
    // counted, giving index 10, where the "." adds " . " to the folded text. X gives 10, RAGGIO
    // gives 40, and the missing Y falls back to 150. An empty token at that index counts as a
    // point too. Where a label is given twice, the last value wins, as with the names "a" and "b".
    RunCases(kxl_Script_parsing_funzioni_di_disegno_ogg, g_var_tok2, {
        // Labels in any order; the point two tokens after the statement.
        {{"{", "disegna_cerchio", "-->", "(RAGGIO:", "40", ")", "(X:", "10", ")", "}", "."}, 1,
         {"{", " disegna_cerchio --> 10 150 40 0 0 1  . ", "-->", e, e, e, e, e, e, "}", "."},
         {{&g_var_arg_count, "2"}, {&g_var_arg3, "40"}, {&g_var_arg1, "10"}, {&g_var_fai, "8"}}},
        {{"{", "disegna_cerchio", "-->", "(RAGGIO:", "40", ")", "(X:", "10", ")", "}", "a"}, 1,
         {"{", " disegna_cerchio --> 10 150 40 0 0 1 ", "-->", e, e, e, e, e, e, "}", "a"}},
        // No triple: the defaults, and the end tested at i + 3.
        {{"imposta_griglia", "-->", "}", "a"}, 0, {" imposta_griglia --> 16777215 8421504 25 1 ", "-->", "}", "a"}},
        {{"imposta_griglia", "-->", "}", ""}, 0, {" imposta_griglia --> 16777215 8421504 25 1  . ", "-->", "}", ""}},
        {{"disegna_ellisse", "-->", "(SOLO_CONTORNO:", "1", ")", "}", "a"}, 0,
         {" disegna_ellisse --> 150 150 300 400 0 1 1 ", "-->", e, e, e, "}", "a"}},
        // Transparency and outline are taken and stay; the third vertex follows the colour.
        {{"disegna_triangolo", "-->", "(TRASPARENZA:", "0.5", ")", "(X_3:", "7", ")", "(SOLO_CONTORNO:", "1", ")", "}", "a"},
         0,
         {" disegna_triangolo --> 150 150 300 300 0 0.5 7 450 1 ", "-->", "(TRASPARENZA:", "0.5", ")", e, e, e,
          "(SOLO_CONTORNO:", "1", ")", "}", "a"}},
        {{"disegna_linea", "-->", "}", "a"}, 0, {" disegna_linea --> 150 150 300 300 0 1 1 ", "-->", "}", "a"}},
        {{"disegna_punto", "-->", "(RAGGIO:", "3", ")", "}", "a"}, 0,
         {" disegna_punto --> 150 150 0 1 ", "-->", "(RAGGIO:", "3", ")", "}", "a"}},
        // Transparency before colour, whatever the triples' order.
        {{"disegna_rettangolo", "-->", "(COLORE:", "255", ")", "(X:", "10", ")", "(TRASPARENZA:", "0.5", ")", "}", "a"}, 0,
         {" disegna_rettangolo --> 10 150 100 150 0 0.5 255 ", "-->", e, e, e, e, e, e, e, e, e, "}", "a"}},
        // Value commands: the target and "f=" stay, arg0 holds the word.
        {{"s", "f=", "ottieni_stile_testo", "-->", "}", "a"}, 2,
         {"s", "f=", " ottieni_stile_testo --> Not found 0 0 12 ", "-->", "}", "a"},
         {{&g_var_arg0, "ottieni_stile_testo"}}},
        {{"elimina_stile_testo", "-->", "(NOME:", "a", ")", "(NOME:", "b", ")", "}", "x"}, 0,
         {" elimina_stile_testo --> b ", "-->", e, e, e, e, e, e, "}", "x"}},
        {{"img", "f=", "ottieni_immagine", "-->", "(Y:", "20", ")", "(X:", "10", ")", "x", "y"}, 2,
         {"img", "f=", " ottieni_immagine --> Not found 0 0 0 1 16777215 1 1 1 0 not_set not_set 10 20 ", "-->", e, e, e, e,
          e, e, "x", "y"},
         {{&g_var_arg0, "ottieni_immagine"}, {&g_var_arg14, "20"}}},
        {{"elimina_immagine", "-->", "}", "x"}, 0, {" elimina_immagine --> Not found ", "-->", "}", "x"}},
        // A label the block does not know stays, and still counts.
        {{"disegna_immagine", "-->", "(COLORE:", "255", ")", "(FOTOGRAMMA:", "3", ")", "(TRASPARENZA:", "0.5", ")", "}", "x"},
         0,
         {" disegna_immagine --> 150 150 1 1 0 0.5 255 Not found 100 0 ", "-->", e, e, e, "(FOTOGRAMMA:", "3", ")", e, e,
          e, "}", "x"}},
        {{"disegna_fotogramma", "-->", "(FOTOGRAMMA:", "3", ")", "}", "x"}, 0,
         {" disegna_fotogramma --> 150 150 1 1 0 1 16777215 Not found 3 0 ", "-->", e, e, e, "}", "x"}},
        {{"disegna_poligono_regolare", "-->", "(TRASPARENZA:", "0.5", ")", "(COLORE:", "255", ")", "}", "x"}, 0,
         {" disegna_poligono_regolare --> 150 150 5 0 0 0.5 255 100 ", "-->", e, e, e, e, e, e, "}", "x"}},
        // No asset bears the name "global.font" in this game.
        {{"disegna_testo", "-->", "(CARATTERE:", "c", ")", "}", "x"}, 0,
         {" disegna_testo --> 150 150 1 20 Nessun testo specificato 1 0 2000 0 \"a sinistra\" \"in alto\" -1 ", "-->",
          "(CARATTERE:", "c", ")", "}", "x"}},
        {{"c", "f=", "ottieni_colore_rgb", "-->", "(ROSSO:", "255", ")", "(BLU:", "10", ")", "x", "."}, 2,
         {"c", "f=", " ottieni_colore_rgb --> 255 0 10  . ", "-->", e, e, e, e, e, e, "x", "."},
         {{&g_var_arg0, "ottieni_colore_rgb"}, {&g_var_arg2, "0"}}},
        {{"c", "f=", "ottieni_colore_hsv", "-->", "(ROSSO:", "1", ")", "x", "y"}, 2,
         {"c", "f=", " ottieni_colore_hsv --> 200 255 255 ", "-->", "(ROSSO:", "1", ")", "x", "y"}},
        {{"c", "f=", "ottieni_miscela_colori_da", "-->", "(VALORE:", "0.5", ")", "x", "y"}, 2,
         {"c", "f=", " ottieni_miscela_colori_da --> 0 0 0.5 ", "-->", e, e, e, "x", "y"}},
        {{"c", "f=", "ottieni_colore_di_questo_pixel", "-->", "(Y:", "7", ")", "(X:", "5", ")", "x", "y"}, 2,
         {"c", "f=", " ottieni_colore_di_questo_pixel --> 5 7 ", "-->", e, e, e, e, e, e, "x", "y"}},
        // At the target of a value form, or a word no block knows: nothing at all.
        {{"c", "f=", "ottieni_colore_rgb", "-->", "x", "y"}, 0, {"c", "f=", "ottieni_colore_rgb", "-->", "x", "y"}},
        {{"disegna_nulla", "-->", "(X:", "1", ")", "x", "y"}, 0, {"disegna_nulla", "-->", "(X:", "1", ")", "x", "y"}},
    });
}

// The save dialog goes through the dialog host (its answers recorded here);
// the statement itself is never rewritten.
TEST_F(VariantsRun, TheScreenshotStatementAsksWhereToSaveEachTimeAndStaysAsItIs) {
    // The answer has to be recorded before the run, because the script asks for the path while
    // RunCases is executing.
    const std::string chosen = (RunDir() / "shot.png").string();
    m_dialogs.Answer(1, chosen);
    // The file variable is compared after the first of the two calls, when it must hold the path
    // just chosen. The tokens stay equal to the input in both calls, so nothing marks the
    // statement as done and the second call asks again.
    RunCases(kxl_Script_parsing_funzioni_di_disegno_ogg, g_var_tok2,
             {{{"salva_schermata", "}", "."}, 0, {"salva_schermata", "}", "."}, {{&g_var_file, chosen}}}});
    // The older form leaves even a complete triple and the closing point untouched for this
    // statement.
    RunCases(kxl_Script_parsing_funzioni_di_disegno, g_var_tok,
             {{{"salva_schermata", "-->", "(X:", "1", ")", "."}, 0, {"salva_schermata", "-->", "(X:", "1", ")", "."},
               {{&g_var_file, ""}}}});
    // Each call asks again: two for each script's two calls.
    ASSERT_EQ(m_dialogs.requests.size(), 4u);
    // Both scripts must open the dialog with the same filter and the same suggested name, so one
    // check covers all the requests.
    for (const DialogRequest& request : m_dialogs.requests) {
        EXPECT_EQ(request.filter, "schermata|*.png");
        EXPECT_EQ(request.defaultText, "schermata_salvata");
    }
}

// ---- The older program form ------------------------------------------------------------------

TEST_F(VariantsRun, OlderDrawingStatementsOfAProgramFoldByPosition) {
    const std::string e;
    // Built by the loop below instead of written out: a statement that is given every one of its
    // 14 labels.
    Tokens all = {"ottieni_immagine", "-->"};
    const char* labels[] = {"(NOME:", "(ORIGINE_X:", "(ORIGINE_Y:", "(RIMUOVI_SFONDO:", "(FOTOGRAMMI:", "(COLORE:",
                            "(SCALA_ASSE_X:", "(SCALA_ASSE_Y:", "(TRASPARENZA:", "(ROTAZIONE:", "(ALTEZZA:",
                            "(LARGHEZZA:", "(X:", "(Y:"};
    // The values are numbered by their place in the output, so a value put in the wrong slot shows
    // up as a number out of sequence.
    Tokens allBlank = {" ottieni_immagine --> \"gatto\" 2 3 4 5 6 7 8 9 10 11 12 13 14 ", "-->"};
    // Counts down so the triples stand in reverse: "(Y:" with 14 comes first and "(NOME:" last.
    // The fold must still write the name, then 2 to 14, which shows that the label decides the
    // slot and not the place in the statement.
    for (int k = 13; k >= 0; --k) {
        all.insert(all.end(), {labels[k], k == 0 ? "\"gatto\"" : std::to_string(k + 1), ")"});
        allBlank.insert(allBlank.end(), {e, e, e});
    }
    // With 14 triples the end test reads index 0 + 3 + 42 = 45, which is this "y", so no point is
    // added.
    all.insert(all.end(), {"x", "y"});
    allBlank.insert(allBlank.end(), {"x", "y"});
    // In the disegna_punto case the foreign RAGGIO triple is kept but counted, making three
    // triples with the two X ones. The end test then reads index 3 + 9 = 12, the empty last token,
    // and adds the point; without the foreign triple in the count it would read index 9. A token
    // such as "3.5" at the tested index is not taken for a point.
    RunCases(kxl_Script_parsing_funzioni_di_disegno, g_var_tok, {
        {{"disegna_cerchio", "-->", "(Y:", "20", ")", "(X:", "10", ")", "}", "3.5"}, 0,
         {" disegna_cerchio --> 10 20 100 0 0 1 ", "-->", e, e, e, e, e, e, "}", "3.5"},
         {{&g_var_arg1, "10"}, {&g_var_arg2, "20"}}},
        {{"disegna_cerchio_multicolore", "-->", "(COLORE 2:", "9", ")", "}", "."}, 0,
         {" disegna_cerchio_multicolore --> 150 150 100 0 0 9 1  . ", "-->", e, e, e, "}", "."}},
        // Another command's label stays, and moves the point test along.
        {{"disegna_punto", "-->", "(RAGGIO:", "5", ")", "(X:", "1", ")", "(X:", "2", ")", "}", ""}, 0,
         {" disegna_punto --> 2 150 0 1  . ", "-->", "(RAGGIO:", "5", ")", e, e, e, e, e, e, "}", ""}},
        {all, 0, allBlank},
        {{"v", "f=", "ottieni_colore_rgb", "-->", "(VERDE:", "4", ")", "x", "y"}, 2,
         {"v", "f=", " ottieni_colore_rgb --> 0 4 0 ", "-->", e, e, e, "x", "y"}},
        {{"disegna_testo", "-->", "}", "."}, 0,
         {" disegna_testo --> 150 150 1 20 Nessun testo specificato 1 0 2000 0 \"a sinistra\" \"in alto\" -1  . ", "-->",
          "}", "."}},
        {{"disegna_fotogramma", "-->", "}", "x"}, 0,
         {" disegna_fotogramma --> 150 150 1 1 0 1 16777215 Not found 100 0 ", "-->", "}", "x"}},
    });
}

// Every other command of the older form, with no triple: its defaults in its order.
TEST_F(VariantsRun, OlderDrawingStatementsWithoutArgumentsFoldIntoTheirDefaults) {
    // Each row pairs a command with its default values in output order, exactly as they must
    // appear after the arrow, single blanks included.
    const std::pair<const char*, const char*> rows[] = {
        {"imposta_griglia", "16777215 8421504 25 1"},
        {"disegna_ellisse", "150 150 300 400 0 1 0"},
        {"disegna_triangolo", "150 150 300 300 0 1 100 450 0"},
        {"disegna_linea", "150 150 300 300 0 1 1"},
        {"disegna_rettangolo", "150 150 100 150 0 1 0"},
        {"ottieni_stile_testo", "Not found 0 0 12"},
        {"elimina_stile_testo", "Not found"},
        {"elimina_immagine", "Not found"},
        {"disegna_immagine", "150 150 1 1 0 1 16777215 Not found 100 0"},
        {"disegna_poligono_regolare", "150 150 5 0 0 1 0 100"},
        {"ottieni_colore_hsv", "200 255 255"},
        {"ottieni_miscela_colori_da", "0 0 0"},
        {"ottieni_colore_di_questo_pixel", "0 0"},
    };
    std::vector<RewriteCase> cases;
    // The row for elimina_immagine becomes " elimina_immagine --> Not found ". Index 3, where the
    // end test looks without triples, holds "x", so no point follows. The conversion to
    // std::string is needed because two character pointers cannot be added.
    for (const auto& [command, values] : rows)
        cases.push_back({{command, "-->", "}", "x"}, 0, {" " + std::string(command) + " --> " + values + " ", "-->", "}", "x"}});
    RunCases(kxl_Script_parsing_funzioni_di_disegno, g_var_tok, cases);
}

// ---- Text statements -------------------------------------------------------------------------

TEST_F(VariantsRun, TextStatementsFoldWithTheirValuesAsWritten) {
    const std::string e;
    // A value left out becomes 0, and quotes around a literal are kept. In the replacement case
    // the second PAROLA wins over the first, giving "0 q n", while the foreign LUNGHEZZA triple
    // stays in place. A triple without its closing bracket is not taken, so the value remains 0.
    // The whole word must match: ottieni_lunghezza is left alone although a longer command begins
    // with it.
    RunCases(kxl_Script_parsing_funzioni_sulle_stringhe, g_var_tok, {
        {{"ottieni_lunghezza_testo", "-->", "(TESTO:", "\"ciao\"", ")", "}", "x"}, 0,
         {" ottieni_lunghezza_testo --> \"ciao\" ", "-->", e, e, e, "}", "x"}, {{&g_var_arg0, "ottieni_lunghezza_testo"}}},
        {{"ottieni_testo_maiuscolo", "-->", "}", "."}, 0, {" ottieni_testo_maiuscolo --> 0  . ", "-->", "}", "."}},
        // Labels out of order, one left out, one given twice, one foreign.
        {{"ottieni_testo_con_parola_sostituita", "-->", "(NUOVA_PAROLA:", "n", ")", "(PAROLA:", "p", ")", "(LUNGHEZZA:", "3",
          ")", "(PAROLA:", "q", ")", "}", "3.5"},
         0,
         {" ottieni_testo_con_parola_sostituita --> 0 q n ", "-->", e, e, e, e, e, e, "(LUNGHEZZA:", "3", ")", e, e, e, "}",
          "3.5"}},
        {{"ottieni_un_pezzo_di_questo_testo", "-->", "(POSIZIONE:", "2", ")", "(LUNGHEZZA:", "4", ")", "(TESTO:", "t", ")",
          "}", "x"},
         0, {" ottieni_un_pezzo_di_questo_testo --> t 4 2 ", "-->", e, e, e, e, e, e, e, e, e, "}", "x"}},
        {{"ottieni_testo_con_inserito_altro_testo_a_una_determinata_posizione", "-->", "(POSIZIONE:", "2", ")", "}", "x"},
         0, {" ottieni_testo_con_inserito_altro_testo_a_una_determinata_posizione --> 0 0 2 ", "-->", e, e, e, "}", "x"}},
        {{"ottieni_il_simbolo_di_un_testo_a_una_determinata_posizione", "-->", "(POSIZIONE:", "2", ")", "}", "x"}, 0,
         {" ottieni_il_simbolo_di_un_testo_a_una_determinata_posizione --> 0 2 ", "-->", e, e, e, "}", "x"}},
        {{"y", "f=", "ottieni_posizione_parola", "-->", "(PAROLA:", "a", ")", "x", "y"}, 2,
         {"y", "f=", " ottieni_posizione_parola --> 0 a ", "-->", e, e, e, "x", "y"}},
        {{"ottieni_numero_da_testo", "-->", "(TESTO:", "5", ")", "}", "x"}, 0,
         {" ottieni_numero_da_testo --> 5 ", "-->", e, e, e, "}", "x"}},
        {{"ottieni_il_numero_di_parole_specificate_in_un_testo", "-->", "}", "x"}, 0,
         {" ottieni_il_numero_di_parole_specificate_in_un_testo --> 0 0 ", "-->", "}", "x"}},
        {{"ottieni_testo_con_parola_sostituita_solo_la_prima_volta", "-->", "}", "x"}, 0,
         {" ottieni_testo_con_parola_sostituita_solo_la_prima_volta --> 0 0 0 ", "-->", "}", "x"}},
        {{"ottieni_testo_minuscolo", "-->", "}", "x"}, 0, {" ottieni_testo_minuscolo --> 0 ", "-->", "}", "x"}},
        // The statement ends the array: the scan and the end test stop there quietly.
        {{"a", "ottieni_testo_minuscolo", "-->", "(TESTO:", "t", ")"}, 1, {"a", " ottieni_testo_minuscolo --> t ", "-->", e, e, e}},
        {{"ottieni_testo_minuscolo", "-->", "(TESTO:", "t"}, 0, {" ottieni_testo_minuscolo --> 0 ", "-->", "(TESTO:", "t"}},
        {{"ottieni_lunghezza", "-->", "}", "x"}, 0, {"ottieni_lunghezza", "-->", "}", "x"}},
    });
}

// ---- The object-code counter -----------------------------------------------------------------

TEST_F(VariantsRun, TheObjectCounterCountsLabelPositionsAndRemembersWhereATokenEndsTheScan) {
    // One call of the counter at index 0, with the count it may find remembered and the three
    // numbers it must leave.
    struct Case {
        Tokens tokens;
        int memo;  // mem_argn[0] before the call
        // The number of triples, the index at which the scan stopped, and the memo afterwards. For
        // two triples behind a plain statement the scan starts at 2 and stops at 2 + 3 * 2 = 8.
        int count, as, remembered;
    };
    // 27 triples are one more than the scan accepts. It stops after 26, at index 2 + 26 * 3 = 80,
    // and leaves the memo at 0 because the bound and not a token ended it.
    Tokens many = {"disegna_cerchio", "-->"};
    for (int k = 0; k < 27; ++k) many.insert(many.end(), {"(X:", "1", ")"});
    // In the value form the arguments start two tokens later, so the same bound is reached at 4 +
    // 26 * 3 = 82.
    Tokens manyValue = {"v", "f=", "ottieni_colore_rgb", "-->"};
    for (int k = 0; k < 27; ++k) manyValue.insert(manyValue.end(), {"(X:", "1", ")"});
    // Only every third token is looked at, and an opening bracket at its start is enough: "(a"
    // counts as a label though no command knows it. In that case the empty token at index 5 ends
    // the scan, so the later "(X:" is never reached. A plain "=" at index 1 does not shift the
    // start as "f=" does.
    const Case cases[] = {
        {{"disegna_cerchio", "-->", "(X:", "10", ")", "(Y:", "20", ")", "}"}, 0, 2, 8, 2},
        {{"v", "f=", "ottieni_colore_rgb", "-->", "(ROSSO:", "1", ")", "x"}, 0, 1, 7, 1},
        {{"disegna", "=", "(X:", "1", ")", "x"}, 0, 1, 5, 1},
        {{"disegna", "-->", "}"}, 0, 0, 2, 0},
        {{"disegna", "-->", "(a", "1", ")", "", "1", ")", "(X:"}, 0, 1, 5, 1},
        {many, 0, 26, 80, 0},
        {manyValue, 0, 26, 82, 0},
        // The memo is trusted without a look at the tokens, and `as` stays.
        {{"disegna", "-->", "}"}, 3, 3, -7, 3},
        // The end of the array ends the scan as the bound does.
        {{"disegna", "-->", "(X:", "1", ")"}, 0, 1, 5, 0},
    };
    std::vector<std::vector<int>> seen;
    RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
        for (const Case& c : cases) {
            PutTokens(self, g_var_tok2, c.tokens);
            // Must follow PutTokens, which replaces mem_argn with zeros and would wipe the memo.
            Stmt_SetElement(self, g_var_mem_argn, 0, RValue(c.memo));
            // A negative mark that no scan can produce, so a call that skips the scan is
            // recognised by finding it unchanged.
            Stmt_Set(self, g_var_as, RValue(-7));
            // The counter takes the statement's index as its argument, unlike the rewriters, which
            // are called without arguments and find it in the variable i.
            Script(kxl_Script_conta_argomenti_ogg, self, {RValue(0)});
            seen.push_back({int(Number(self, g_var_arg_count)), int(Number(self, g_var_as)),
                            int(RValue_ToReal(Stmt_ElementAt(self, g_var_mem_argn, 0)))});
        }
        // The empty rewriter does nothing at all.
        const RValue nothing = Script(kxl_Script_parsing_funzioni_sugli_oggetti, self, {RValue(1)});
        EXPECT_EQ(nothing.Kind(), VALUE_UNDEFINED);
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    // The parentheses around the vector keep the commas of its brace list from being read as
    // separators of macro arguments.
    for (size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], (std::vector<int>{cases[k].count, cases[k].as, cases[k].remembered})) << "case " << k;
}

// Token arrays made of the words these scripts look for, in any order and at
// any index, neither raise nor hang the counter and the text rewriter.
TEST_F(VariantsRun, ArbitraryTokenArraysNeitherRaiseNorHangTheCounterOrTheTextRewriter) {
    // Besides whole commands and labels the list holds fragments: a lone bracket, an unknown
    // label, an empty token and a number with a point. They produce broken triples and arrays that
    // stop in the middle of a statement.
    const Tokens words = {"ottieni_lunghezza_testo", "ottieni_testo_con_parola_sostituita", "-->", "f=", "(TESTO:",
                          "(PAROLA:", "(NUOVA_PAROLA:", "(", ")", ".", "", "x", "(a", "3.5"};
    // A fixed seed repeats the same arrays on each run of a build, so a failing round can be
    // reproduced.
    std::mt19937 random(56);
    int calls = 0, raised = 0;
    RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
        for (int round = 0; round < 400; ++round) {
            // Between 0 and 23 tokens, so the empty array is tried as well.
            Tokens tokens(random() % 24);
            for (std::string& token : tokens) token = words[random() % words.size()];
            // Odd rounds fill tok for the text rewriter, even rounds tok2 for the counter; the
            // choice of script below must follow the same parity.
            PutTokens(self, round % 2 ? g_var_tok : g_var_tok2, tokens);
            // Scatters remembered counts from 0 to 4 that need not agree with the tokens. Indices
            // up to 29 are always inside mem_argn, which has at least 90 elements.
            for (int k = 0; k < 6; ++k) Stmt_SetElement(self, g_var_mem_argn, int(random() % 30), RValue(int(random() % 5)));
            // Ranges from -2 to one past the token count plus one element, that is tokens.size() +
            // 1, so statements before the start and beyond the end are tried. Adding 4 also keeps
            // the divisor above zero for an empty array.
            const int i = int(random() % (tokens.size() + 4)) - 2;
            Stmt_Set(self, g_var_i, RValue(i));
            // Catching inside the loop lets the remaining rounds run after an exception, and the
            // total is checked at the end.
            try {
                if (round % 2) {
                    Script(kxl_Script_parsing_funzioni_sulle_stringhe, self, {});
                } else {
                    Script(kxl_Script_conta_argomenti_ogg, self, {RValue(i)});
                }
            } catch (const QVKXLException&) {
                ++raised;
            }
            ++calls;
            // Only the rewriter's array is measured. Blanking may change the texts but not the
            // length, or every index kept for later statements would shift.
            if (round % 2) {
                EXPECT_EQ(Texts(self, g_var_tok).size(), tokens.size()) << "no token added or removed";
            }
        }
    });
    // Shows that the callback really went through all rounds; without it, a run that never entered
    // the loop would also report no exception.
    EXPECT_EQ(calls, 400);
    EXPECT_EQ(raised, 0);
}

}  // namespace
