// The run-time scripts nothing calls yet, called on the run controller of the
// real program: the expression evaluator (text in, value text out, and its two
// messages as the dialog host records them) and the name resolver (the
// program's variables, an element's properties and the built-in names).
#include "app/interpreter/tests/statements_test_support.h"
#include "runtime/core/chash.h"
#include "runtime/script/vm_exec.h"

namespace {

using namespace stmt_test;

// Turns a script's result into text that also tells its kind: a string gives its characters,
// undefined gives "(undefined)", and everything else, a number included, gives "(other)". An
// expected "5" therefore also proves that the script returned a text and not the number 5. The
// brackets keep a real undefined apart from a string that reads "undefined".
std::string Shown(const RValue& value) {
    return value.Kind() == VALUE_STRING ? value.CStrOrEmpty() : value.Kind() == VALUE_UNDEFINED ? "(undefined)" : "(other)";
}

// Their global codes, run at start, leave a method of each in the global of its name.
TEST_F(StatementsRun, EveryUnreachedScriptIsAGlobalMethodOfItsNameAfterStart) {
    // Both the entry names and the global lookups below are built from this list, so a script
    // added here is started and checked together.
    const char* const names[] = {"parsing_funzioni_di_disegno",    "conta_argomenti_ogg",
                                 "parsing_funzioni_sugli_oggetti", "parsing_funzioni_di_disegno_ogg",
                                 "parsing_funzioni_sulle_stringhe", "calculate_string_boolean",
                                 "tokenizza_stringa"};
    // Has to come before the program runs, because these global codes are what puts the methods
    // into the globals.
    for (const char* name : names) m_globals.push_back(EntryIndex(("kxl_GlobalScript_" + std::string(name)).c_str()));
    // Names are gathered and checked once after the run, so a failure prints all the missing ones
    // together.
    std::vector<std::string> notMethods;
    std::string byValue;
    RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
        for (const char* name : names) {
            // The lookup may give null; the test for it comes first, so the value is never read
            // through a null pointer.
            RValue* held = g_GlobalObject->FindMemberByName(name);
            if (!held || !bool(Call(self, "is_method", {*held}))) notMethods.push_back(name);
        }
        RValue* method = g_GlobalObject->FindMemberByName("calculate_string_boolean");
        // Leaves only the lambda, not the test; the result text then stays empty and the
        // comparison with "10" fails as well.
        ASSERT_NE(method, nullptr);
        RValue text = ::Text("2*3+4");
        RValue* args[] = {&text};
        RValue result;
        // Calls through the value held in the global, not through the script's C++ function as the
        // later tests do, which shows that the stored method can really be invoked.
        VM_CallMethod(self, self, &result, 1, method, args);
        byValue = Shown(result);
    });
    EXPECT_TRUE(notMethods.empty()) << ::testing::PrintToString(notMethods);
    // The product goes first: 2*3+4 becomes 6+4, then 10.
    EXPECT_EQ(byValue, "10");
}

// Feeds the evaluator one expression after another within a single program and compares the texts
// it returns. Brackets are worked from the inside out: 2*[1+[2*3]] becomes 2*[1+6], then 2*7, then
// 14. Number format matters as much as value: a lone 2^3 keeps ten decimals, while 2^3+1 comes out
// as a plain 9.
TEST_F(StatementsRun, TheExpressionEvaluatorRewritesOperationsIntoValueTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"2+3", "5"},          {"10-2-3", "5"},     {"2*3+4", "10"},       {"7/2", "3.5"},
        {"2/3", "0.6666666667"}, {"2*3*4*5", "120"}, {"2^3", "8.0000000000"}, {"2^3+1", "9"},
        {"0*5", "0"},          {"0/5", "0"},        {"5--3", "2"},         {"7", "7"},
        {"[2+3]*4", "20"},     {"(2+3)*4", "20"},   {"0.001^2", "0.000001"}, {"2*[1+[2*3]]", "14"},
    };
    // Filled in the order of the cases, so the same index pairs a result with its expectation
    // after the run.
    std::vector<std::string> seen;
    std::string afterZeroProduct, afterZeroQuotient;
    RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
        for (const auto& [text, expected] : cases) {
            seen.push_back(Shown(Script(kxl_Script_calculate_string_boolean, self, {::Text(text)})));
            // Has to be read right after its own call, since the next case works on the same
            // variable. It shows the evaluator's working text, which the returned value hides:
            // both zero cases return "0".
            if (std::string(text) == "0*5") afterZeroProduct = Text(self, g_var__newargument0);
            if (std::string(text) == "0/5") afterZeroQuotient = Text(self, g_var__newargument0);
        }
    });
    // One side is a std::string, so the comparison is of characters and not of pointers;
    // "8.0000000000" and "8" would count as different.
    for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(seen[k], cases[k].second) << cases[k].first;
    // A product of 0 goes into the text; a quotient of 0 does not.
    EXPECT_EQ(afterZeroProduct, "0.0000000000");
    // The working text is still the expression as passed in, although the result was "0".
    EXPECT_EQ(afterZeroQuotient, "0/5");
    EXPECT_TRUE(Messages().empty());
}

// Both messages, with the expression as the user wrote it; each sends the run
// where it says and leaves the result undefined.
TEST_F(StatementsRun, TheExpressionEvaluatorsTwoMessagesGoThroughTheDialogHost) {
    const std::string rule = Stmt_Rule();
    // The part both messages share, between the expression and the list of causes; each line in it
    // starts with a tab.
    const std::string failed = "\r\n\t" + rule +
                               "\r\n\r\n\tEsecuzione fallita: impossibile interpretare correttamente il codice!\r\n\r\n\t"
                               "Ecco le possibili cause:\r\n\t";
    const std::string brackets =
        "1 - Manca un operatore di confronto tra due valori ( = , > , < , >= , <=, !=) \r\n\t"
        "2 - Manca un operatore logico tra due proposizioni ( e , o , o esclusivamente) \r\n\t"
        "3 - Il nome di una variabile composta da più parole è scritto in modo sbagliato (ad esempio 'gatto blu' "
        "al posto di 'gatto_blu')";
    const std::string operators =
        "1 - Hai scritto un operatore di troppo ( + , - , * , / , ^ ) \r\n\t"
        "2 - Hai scritto troppi spazi bianchi tra i valori oppure sei andato a capo";
    // Pairs an expression with its whole message and the room the run goes to: an unmatched
    // bracket leads to the editor, an operator too many to the intro. Square brackets are shown as
    // round ones, so "[2+3" and "(2+3" give the same message.
    struct Case {
        const char* text;
        std::string message;
        int room;
    } cases[] = {
        {"[2+3", "Errore nell'espressione booleana:\r\n\t" + rule + "\r\n\r\n\t(2+3" + failed + brackets, kRoomEditor},
        {"(2+3", "Errore nell'espressione booleana:\r\n\t" + rule + "\r\n\r\n\t(2+3" + failed + brackets, kRoomEditor},
        {"2+3+", "Errore nell'espressione:\r\n\t" + rule + "\r\n\r\n\t2+3+" + failed + operators, kRoomIntro},
        // The last "[" has no "]" after it: the scan ends with the text.
        {"]1+2[", "Errore nell'espressione booleana:\r\n\t" + rule + "\r\n\r\n\t)1+2(" + failed + brackets, kRoomEditor},
    };
    // Each expression gets a program of its own, as the message sends the run to another room.
    for (const Case& c : cases) {
        std::string result;
        RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
            result = Shown(Script(kxl_Script_calculate_string_boolean, self, {::Text(c.text)}));
        });
        EXPECT_EQ(result, "(undefined)") << c.text;
        // Stops the test before the first message is read from an empty list, and also rules out a
        // second box for the same expression.
        ASSERT_EQ(Messages().size(), 1u) << c.text;
        EXPECT_EQ(Messages()[0], c.message) << c.text;
        EXPECT_EQ(g_returnedTo, c.room) << c.text;
        // The recorded requests outlive a run; without this the second case would find two
        // messages and fail its count.
        m_dialogs.requests.clear();
    }
}

// The resolver splits the text at operators and replaces a piece only when the whole of it is a
// known name, so "2+larghezza_finestra" becomes "2+1000", while a leading space or quotes leave
// the piece as it is. Case counts too: tasto_A_e_premuto is known, tasto_a_e_premuto isn't. When
// the element or the property after "_del_" can't be found, the part before it remains and is
// resolved in turn: X_del_nessuno gives X, Do_del_nessuno gives 1.
TEST_F(StatementsRun, TheNameResolverReplacesWholePiecesByTheirValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"larghezza_finestra", "1000"},
        {" larghezza_finestra", " larghezza_finestra"},
        {"2+larghezza_finestra", "2+1000"},
        {"Re_bemolle+Do_diesis+Do", "1.061068702290076+1.061068702290076+1"},
        {"velocita", "7"},
        {"velocita+1", "7+1"},
        {"\"velocita\"", "\"velocita\""},
        {"X_del_palla", "250.50"},
        {"Y_del_palla", "40"},
        {"DURATA_del_palla", "1.50"},
        {"punti_del_palla", "12"},
        {"X_del_nessuno", "X"},
        {"Do_del_nessuno", "1"},
        {"SCONOSCIUTO_del_palla", "SCONOSCIUTO"},
        {"tasto_A_e_premuto", "0"},
        {"tasto_a_e_premuto", "tasto_a_e_premuto"},
        {"tasto_invio_e_stato_rilasciato", "0"},
        {"tasto_sinistro_del_mouse_e_stato_premuto", "0"},
        {"rotella_del_mouse_in_su", "0"},
        {"x_del_mouse", "0"},
        {"++", "++"},
    };
    std::vector<std::string> seen;
    std::string withoutArgument, element, caption, named;
    // The start section must run before the resolver is called, since that is what gives velocita
    // its 7.
    RunProgram("INIZIA\nvelocita = 7\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        // The position is what the property cases read back: 250.5 is shown with two decimals as
        // 250.50, the whole 40 without any.
        RValue made = Call(self, "instance_create_depth", {RValue(250.5), RValue(40), RValue(0), RValue(kObjectEsemplare)});
        CInstance* palla = Instance_FindById(int32_t(double(made)));
        ASSERT_NE(palla, nullptr);
        // This is the name the "_del_palla" pieces are matched against.
        Stmt_Set(palla, g_var_nome, ::Text("palla"));
        // Read back as DURATA: 45 / 30 = 1.50.
        Stmt_SetElement(palla, g_var_alarm, 5, RValue(45));
        // The element's own variables sit in two parallel arrays counted from 1: the name in vari,
        // its value at the same index in val. The size has to cover index 1 for punti to be found.
        Stmt_Set(palla, g_var_vari_size, RValue(1));
        Stmt_SetElement(palla, g_var_vari, 1, ::Text("punti"));
        Stmt_SetElement(palla, g_var_val, 1, ::Text("12"));
        for (const auto& [text, expected] : cases)
            seen.push_back(Shown(Script(kxl_Script_tokenizza_stringa, self, {::Text(text)})));
        // The program keeps a variable of that name, which wins over the built-in one.
        caption = Variables(self)["nome_finestra"];
        named = Shown(Script(kxl_Script_tokenizza_stringa, self, {::Text("nome_finestra")}));
        // With no argument the result is the string "undefined"; an undefined value would be shown
        // in brackets.
        withoutArgument = Shown(Script(kxl_Script_tokenizza_stringa, self, {}));
        RValue ogg;
        // Read after all the calls: the key and mouse pieces that follow the last "_del_" case
        // haven't replaced the name it left in the global.
        Variable_GetValueDirect(g_GlobalObject, g_var_ogg.id, ARRAY_INDEX_NONE, &ogg, false, false);
        element = Shown(ogg);
    });
    // The marks around the text make a leading space or an empty case visible in a failure.
    for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(seen[k], cases[k].second) << "«" << cases[k].first << "»";
    EXPECT_EQ(withoutArgument, "undefined");
    EXPECT_EQ(named, caption);
    // Looking up a missing name in the variables gives an empty text, so this shows that the
    // program really holds the variable.
    EXPECT_NE(caption, "");
    EXPECT_EQ(element, "palla") << "the element name of the last property piece";
}

}  // namespace
