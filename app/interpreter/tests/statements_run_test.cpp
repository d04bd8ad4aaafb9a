// The statement scripts on the run controller of a packed game: character
// codes, the two text scripts, statement-start marking, labelled arguments,
// the variable table and result storing, and the loops' missing-brace
// reports.
#include "app/interpreter/tests/statements_test_support.h"

namespace {

using namespace stmt_test;

// A program with the default window header, a start and a loop section.
const char* const kSmallProgram = "INIZIA\na = 1\nb = 2\na = 3\nCICLO CONTINUO\n";

TEST_F(StatementsRun, TheCharacterCodesAreSetAsNumbersAndVirgolaIsTheSemicolon) {
    std::map<std::string, double> codes;
    RunProgram(kSmallProgram, [&](CInstance* self) {
        for (const NameIdRecord* v : {&g_var_maggiore, &g_var_virgola, &g_var_punto_e_virgola, &g_var_virgoletta,
                                      &g_var_numero_zero, &g_var_numero_9, &g_var_stanga_dritta, &g_var_lettera_u})
            codes[v->name] = Number(self, *v);
    });
    EXPECT_EQ(codes["maggiore"], 62);
    EXPECT_EQ(codes["virgola"], ';');
    EXPECT_EQ(codes["punto_e_virgola"], ';');
    EXPECT_EQ(codes["virgoletta"], '"');
    EXPECT_EQ(codes["numero_zero"], '0');
    EXPECT_EQ(codes["numero_9"], '9');
    EXPECT_EQ(codes["stanga_dritta"], '|');
    EXPECT_EQ(codes["lettera_u"], 'u');
}

TEST_F(StatementsRun, StringExtractCutsOneFieldAndStringOrdFindLooksAtTheFirst43Characters) {
    struct Extract {
        std::string text, separator;
        double n;
        std::string field;
    } extracts[] = {
        {"includi \"forme\" e altro", "\"", 1, "forme"},
        {"a[arg]b[arg]c", "[arg]", 0, "a"},
        {"a[arg]b[arg]c", "[arg]", 1, "b"},
        {"senza", "[arg]", 0, "senza"},
        {"a,b,c", ",", 7, "c"},
        {"abcdefgh", "[arg]", 1, "efgh"},  // no separator: four characters go per field
        {"abc", "", 0, ""},
        {"a,b", ",", 1.9, "b"},
    };
    std::string padded(41, 'x');
    struct Find {
        std::string text;
        double found;
    } finds[] = {
        {"ab", 1}, {"xab", 1}, {"ba", 0}, {padded + "ab", 1}, {padded + "xab", 0}, {"a", 1},  // "b" is not there: ord 0
    };
    std::vector<std::string> fields;
    std::vector<double> found;
    double len = 0, lastI = 0;
    RunProgram(kSmallProgram, [&](CInstance* self) {
        for (const Extract& e : extracts)
            fields.push_back(Script(kxl_Script_string_extract, self,
                                 {::Text(e.text), ::Text(e.separator), RValue(e.n)}).CStrOrEmpty());
        for (const Find& f : finds) {
            const double second = f.text == "a" ? 0 : 'b';
            found.push_back(Num(Script(kxl_Script_string_ord_find, self, {RValue('a'), RValue(second), ::Text(f.text)})));
        }
        len = Number(self, g_var_len);
        lastI = Number(self, g_var_i);
    });
    for (size_t k = 0; k < std::size(extracts); ++k)
        EXPECT_EQ(fields[k], extracts[k].field) << extracts[k].text << " / " << extracts[k].separator;
    for (size_t k = 0; k < std::size(finds); ++k) EXPECT_EQ(found[k], finds[k].found) << finds[k].text;
    EXPECT_EQ(len, 44);
    EXPECT_EQ(lastI, 1);  // the last call matched at once
}

TEST_F(StatementsRun, TheMarkingFindsStatementStartsByStemsWordsAndTargets) {
    std::vector<std::string> tok;
    std::vector<double> marks;
    double vlen = -1;
    std::vector<std::string> fe;
    RunProgram("INIZIA\nx = 1\ndisegna cerchio (X: 5)\ny = ottieni la negazione di (VALORE: 1)\n"
               "debug x\nmostra messaggio --> (TESTO: \"a\")\nCICLO CONTINUO\naumenta x di 1\nscrivi testo (TESTO: \"crea_\")\n",
               [&](CInstance* self) {
                   tok = Texts(self, g_var_tok);
                   for (int k = 0; k < Stmt_ArrayLength(self, g_var_tok_ok); ++k)
                       marks.push_back(RValue_ToReal(Stmt_ElementAt(self, g_var_tok_ok, k)));
                   vlen = Number(self, g_var_vlen);
                   fe = Texts(self, g_var_fe);
               });
    ASSERT_EQ(marks.size(), tok.size() - 1);  // one per index below totale_tok
    std::vector<std::string> started;
    for (size_t k = 0; k < marks.size(); ++k)
        if (marks[k] == 1) started.push_back(tok[k]);
    // The window header's four names, then the program's statements; the
    // stems match anywhere in a token but a text literal, which holding a
    // stem is a value all the same.
    const std::vector<std::string> expected = {"colore_sfondo", "altezza_finestra", "larghezza_finestra",
                                               "nome_finestra", "x", "disegna_cerchio", "y", "debug",
                                               "mostra_messaggio", "CICLO_CONTINUO", "aumenta"};
    EXPECT_EQ(started, expected);
    EXPECT_EQ(vlen, 6);
    EXPECT_EQ(fe, std::vector<std::string>(21, "!@ERROR@!"));
}

TEST_F(StatementsRun, SvuotaTokBlanksOneArgumentTriple) {
    std::vector<std::string> before, after;
    RunProgram(kSmallProgram, [&](CInstance* self) {
        before = Texts(self, g_var_tok);
        Stmt_Set(self, g_var_i, RValue(2));
        Stmt_Set(self, g_var_fai, RValue(3));
        Script(kxl_Script_svuota_tok, self, {});
        after = Texts(self, g_var_tok);
    });
    ASSERT_EQ(before.size(), after.size());
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(after[k], k >= 5 && k <= 7 ? "" : before[k]) << k;
}

TEST_F(StatementsRun, ArgumentsAreCountedFromTheirFirstLabelAndRemembered) {
    struct Seen {
        double count, remembered;
    };
    std::vector<Seen> seen;
    std::vector<std::string> tok;
    RunProgram("INIZIA\ndisegna cerchio (X: 5) (Y: 6) (RAGGIO: 7)\nz = ottieni la negazione di (VALORE: 1)\n"
               "debug x\nCICLO CONTINUO\n",
               [&](CInstance* self) {
                   tok = Texts(self, g_var_tok);
                   auto count = [&](int j) {
                       Script(kxl_Script_conta_argomenti, self, {RValue(j)});
                       const RValue* memo = Stmt_ElementAt(self, g_var_mem_argn, j);
                       seen.push_back({Number(self, g_var_arg_count), memo ? RValue_ToReal(memo) : -1});
                   };
                   for (size_t j = 0; j < tok.size(); ++j)
                       if (tok[j] == "disegna_cerchio" || tok[j] == "z" || tok[j] == "debug") count(int(j));
                   // A remembered count answers without a scan.
                   for (size_t j = 0; j < tok.size(); ++j)
                       if (tok[j] == "disegna_cerchio") {
                           Stmt_Set(self, g_var_arg_count, RValue(99));
                           Stmt_SetElement(self, g_var_tok, int(j) + 2, ::Text("guasto"));
                           count(int(j));
                       }
                   // Triples that run to the very end of tok: counted, not remembered.
                   const int last = Stmt_ArrayLength(self, g_var_tok);
                   Stmt_SetElement(self, g_var_tok, last, ::Text("conta"));
                   Stmt_SetElement(self, g_var_tok, last + 1, ::Text("-->"));
                   Stmt_SetElement(self, g_var_tok, last + 2, ::Text("(A:"));
                   Stmt_SetElement(self, g_var_tok, last + 3, ::Text("1"));
                   Stmt_SetElement(self, g_var_tok, last + 4, ::Text(")"));
                   count(last);
               });
    ASSERT_EQ(seen.size(), 5u) << ::testing::PrintToString(tok);
    EXPECT_EQ(seen[0].count, 3);
    EXPECT_EQ(seen[0].remembered, 3);
    EXPECT_EQ(seen[1].count, 1);  // the value form counts from its fifth token
    EXPECT_EQ(seen[1].remembered, 1);
    EXPECT_EQ(seen[2].count, 0);
    EXPECT_EQ(seen[2].remembered, 0);
    EXPECT_EQ(seen[3].count, 3);
    EXPECT_EQ(seen[4].count, 1);
    EXPECT_EQ(seen[4].remembered, 0);
}

TEST_F(StatementsRun, TheDeclarationPassStoresNamesInReverseOrderWithTheirFirstValues) {
    std::vector<std::string> names, values;
    double size = 0;
    std::string entered;
    RunProgram(kSmallProgram, [&](CInstance* self) {
        names = Texts(self, g_var_vari);
        values = Texts(self, g_var_val);
        size = Number(self, g_var_vari_size);
        entered = Text(self, g_var_entered_vari);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "nome_finestra", "larghezza_finestra", "altezza_finestra",
                                               "colore_sfondo"}));
    // Every name assigned with "=" starts as "0" in a tokenized program.
    EXPECT_EQ(values, std::vector<std::string>(6, "0"));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(entered, "|colore_sfondo||altezza_finestra||larghezza_finestra||nome_finestra||a||b|");
}

TEST_F(StatementsRun, TheLookupsAnswerTheProgramsValuesOrNoVar) {
    std::vector<std::string> answers;
    RValue image;
    RunProgram(kSmallProgram, [&](CInstance* self) {
        Stmt_SetElement(self, g_var_val, 0, RValue(1));            // b: a number
        Stmt_SetElement(self, g_var_val, 1, ::Text("\"ciao\""));    // a: quoted text
        Stmt_SetElement(self, g_var_vari, 2, ::Text("b"));          // a second b, higher up
        Stmt_SetElement(self, g_var_val, 2, ::Text("7"));
        Stmt_SetElement(self, g_var_val, 3, RValue(true));          // larghezza_finestra: a truth value
        Stmt_SetElement(self, g_var_val, 4, RValue(2.5));
        for (const char* name : {"b", "a", "larghezza_finestra", "altezza_finestra", "manca"})
            answers.push_back(Script(kxl_Script_calculate_var, self, {::Text(name)}).CStrOrEmpty());
        answers.push_back(Script(kxl_Script_calculate_var, self, {}).CStrOrEmpty());
        image = Script(kxl_Script_calculate_var_image, self, {::Text("b")});
        answers.push_back(Script(kxl_Script_calculate_var_image, self, {::Text("manca")}).CStrOrEmpty());
    });
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "\"ciao\"", "1", "2.50", "no var", "no var", "no var"}));
    EXPECT_EQ(image.Kind(), VALUE_NUMBER);
    EXPECT_EQ(double(image), 1);
}

// Gives back the cell of `exx` and removes the member, as a freed variable is.
void RemoveExx(CInstance* self) {
    RValue* cell = self->FindMember(g_var_exx.id);
    ASSERT_NE(cell, nullptr);
    cell->SetUndefined();
    self->FreeMemberCell(cell);
    self->m_pMembers->Remove(g_var_exx.id);
}

// Writes `vux` first, so it may take the cell `exx` left, then `exx` again.
void WriteVuxThenExx(CInstance* self, double& vux, double& exx) {
    Stmt_Set(self, g_var_vux, RValue(9));
    Stmt_Set(self, g_var_exx, RValue(5));
    exx = Stmt_Number(self, g_var_exx);
    vux = Stmt_Number(self, g_var_vux);
}

// A statement keeps the member cells its reads found; a member removed and
// written again lives in another cell, and the cell it left may already hold
// another member.
TEST_F(StatementsRun, AMemberRemovedDuringAStatementIsFoundAgainInItsNewCell) {
    double exx = 0, vux = 0;
    RunProgram(kSmallProgram, [&](CInstance* self) {
        StmtStatementScope statement(self);
        Stmt_Set(self, g_var_exx, RValue(1));
        ASSERT_NE(Stmt_Member(self, g_var_exx), nullptr);
        RemoveExx(self);
        WriteVuxThenExx(self, vux, exx);
    });
    EXPECT_EQ(exx, 5);
    EXPECT_EQ(vux, 9);
}

// The cells stay kept from one statement of the instance to the next: a
// member removed between two statements, and written again in the next, is
// found in its new cell, and the cell it left may hold another member then.
TEST_F(StatementsRun, AMemberRemovedBetweenStatementsIsFoundAgainInItsNewCell) {
    double exx = 0, vux = 0;
    RunProgram(kSmallProgram, [&](CInstance* self) {
        StmtStatementScope walk(self);
        {
            StmtStatementScope statement(self);
            Stmt_Set(self, g_var_exx, RValue(1));
            ASSERT_NE(Stmt_Member(self, g_var_exx), nullptr);
        }
        RemoveExx(self);
        StmtStatementScope statement(self);
        WriteVuxThenExx(self, vux, exx);
    });
    EXPECT_EQ(exx, 5);
    EXPECT_EQ(vux, 9);
}

// A table whose array another holder shares, written by code of another
// owner, is copied before the write: the other holder keeps what it saw.
TEST_F(StatementsRun, AnEntryWrittenWhileItsTableIsSharedLeavesTheOtherHoldersCopyAsItWas) {
    std::string before, shared, written;
    bool copied = false;
    RunProgram(kSmallProgram, [&](CInstance* self) {
        RValue* values = Stmt_Member(self, g_var_val);
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(values->Kind(), VALUE_ARRAY);
        before = std::string(Stmt_TextAt(self, g_var_val, 0));
        RValue holder;
        holder.AssignCounted(*values);
        int otherOwner = 0;
        void* const owner = g_CurrentArrayOwner;
        g_CurrentArrayOwner = &otherOwner;
        Stmt_SetElement(self, g_var_val, 0, ::Text("7"));
        g_CurrentArrayOwner = owner;
        shared = std::string(Stmt_TextOf(Array_ElementAt(holder.pArray, 0)));
        written = std::string(Stmt_TextAt(self, g_var_val, 0));
        copied = holder.pArray != Stmt_Member(self, g_var_val)->pArray;
    });
    EXPECT_NE(before, "7");
    EXPECT_EQ(shared, before);
    EXPECT_EQ(written, "7");
    EXPECT_TRUE(copied);
}

TEST_F(StatementsRun, AValueCommandsResultGoesToItsEntryANewEntryOrTheWindow) {
    struct Step {
        const char* target;
        RValue output;
    };
    std::map<std::string, std::string> table;
    std::vector<std::string> outputs;
    std::vector<double> flags;
    double width = 0, height = 0, grid = -1;
    std::string roomCaption;
    RunProgram("INIZIA\na = 1\nCICLO CONTINUO\n", [&](CInstance* self) {
        Stmt_Set(self, g_var_griglia_visibile, RValue(1));
        const Step steps[] = {
            {"a", ::Text("42")},  {"nuova", ::Text("7")},         {"numero", RValue(2.5)},
            {"larghezza_finestra", ::Text("0.5")}, {"altezza_finestra", ::Text("800")},
            {"nome_finestra", ::Text("\"Il mio gioco\"")},
        };
        const int at = Stmt_ArrayLength(self, g_var_tok);
        for (const Step& step : steps) {
            Stmt_SetElement(self, g_var_tok, at, ::Text(step.target));
            Stmt_Set(self, g_var_output_result, step.output);
            Script(kxl_Script_aggiorna_variabile_tramite_funzione, self, {RValue(at)});
            outputs.push_back(Text(self, g_var_output_result));
            flags.push_back(Number(self, g_var_aggiorna_variabile));
        }
        table = Variables(self);
        width = Number(self, g_var_larghezza_finestra);
        height = Number(self, g_var_altezza_finestra);
        grid = Number(self, g_var_griglia_visibile);
        roomCaption = Text(self, g_var_room_caption);
    });
    EXPECT_EQ(table["a"], "42");
    EXPECT_EQ(table["nuova"], "7");
    EXPECT_EQ(table["numero"], "2.500000000000000000000000000000");
    EXPECT_EQ(table.count("larghezza_finestra"), 1u);
    EXPECT_EQ(table["larghezza_finestra"], "0");  // the window took the result, not the table
    EXPECT_EQ(outputs, (std::vector<std::string>{"42", "0", "0", "0.5", "800", "\"Il mio gioco\""}));
    EXPECT_EQ(flags, (std::vector<double>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 800);
    EXPECT_EQ(roomCaption, "\"Il mio gioco\"");
    EXPECT_EQ(grid, 1);
}

TEST_F(StatementsRun, ALoopWithoutItsClosingBraceIsReportedAndTheRunGoesBackToTheEditor) {
    struct Case {
        const char* code;
        const char* firstTokens;
        const char* cause;
    } cases[] = {
        {"INIZIA\nCICLO CONTINUO\nripeti per 3 volte allora\nx = 1\n",
         "ripeti per 3 volte { x = 1  FINE ",
         "1 - Manca una parentesi graffa chiusa '}' o il simbolo punto ' . ' alla fine della sequenza d'istruzioni"},
        // The search of ripeti finche stops before the final token; at most
        // ten tokens are shown.
        {"INIZIA\nCICLO CONTINUO\nripeti finche x < 3 allora\nx = 1\ny = 2\nz = 3\n",
         "finche x < 3 { x = 1 y = ",
         "1 - Manca una parentesi graffa chiusa '}' o il simbolo punto separato da spazi ' . ' alla fine della "
         "sequenza d'istruzioni"},
    };
    for (const Case& c : cases) {
        m_dialogs.requests.clear();
        std::vector<std::string> tok;
        RunProgram(c.code, [&](CInstance* self) {
            tok = Texts(self, g_var_tok);
            RunLoop(self);
        });
        const std::string expected = std::string("Errore nell'istruzione iterativa:\r\n\t") + Stmt_Rule() +
                                     "\r\n\r\n\t" + c.firstTokens + "\r\n\t" + Stmt_Rule() +
                                     "\r\n\r\n\tEsecuzione fallita: impossibile interpretare correttamente il "
                                     "codice!\r\n\r\n\tEcco le possibili cause:\r\n\t" +
                                     c.cause;
        EXPECT_EQ(Messages(), std::vector<std::string>{expected}) << ::testing::PrintToString(tok);
        EXPECT_EQ(g_returnedTo, kRoomEditor) << c.code;
    }
}

}  // namespace
