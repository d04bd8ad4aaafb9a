// The interface family's dialogs on the real interpreter: the texts the
// message and the question show, with their embedded expressions filled
// in, and what the value commands store.
#include <regex>

#include "app/interpreter/families/interface/interface_commands.h"
#include "app/interpreter/tests/statements_test_support.h"
#include "app/interpreter/untaken_statements.h"

namespace {

using namespace stmt_test;

// The text exactly as the command receives it, and what the dialog shows,
// with punti holding 7 and nome the text value Mario.
struct Filling {
    const char* given;
    const char* shown;
} const kFillings[] = {
    {"Punti: < punti > fine", "Punti:7fine"},        // a number takes the blanks around its marks
    {"Ciao < nome >!", "Ciao Mario!"},               // a text leaves them
    {"\"Ciao < nome >!\"", "Ciao Mario!"},           // every double quote goes
    {"a < punti+1 > b", "a8b"},                      // no variable: the expression is evaluated
    {"x < punti > y < punti > z", "x7y7z"},          // replaced everywhere at its first turn
    {"a < punti > b < nome > c", "a7b Mario c"},
    {"< punti > fine", "< punti > fine"},            // no blank before it at the start
    {"a < punti >", "a < punti >"},                  // nor after it at the end
    {"a < punti + 1 > b", "a < punti + 1 > b"},      // the pattern is built without the inner blanks
    {"resto < punti", "resto < punti"},              // an opening with no ">" after it stays as written
    {"Ciao", "Ciao"},
};

TEST_F(StatementsRun, EmbeddedExpressionsAreFilledInAsTheDialogShowsThem) {
    std::vector<std::string> shown;
    RunProgram("INIZIA\npunti = 7\nnome = \"Mario\"\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        for (const Filling& f : kFillings) shown.push_back(Interface_EmbeddedExpressions(self, self, f.given));
    });
    ASSERT_EQ(shown.size(), std::size(kFillings));
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], kFillings[k].shown) << kFillings[k].given;
}

// The dialogs are asynchronous: the statements after them run in the same
// frame, the questions' targets hold the request id with thirty decimals,
// a line break reaches a message but not a question, the text question
// fills in no expression, and a question written as a statement shows
// nothing.
TEST_F(StatementsRun, DialogCommandsShowTheirTextsAndStoreTheRequestId) {
    std::map<std::string, std::string> variables;
    // Each dialog opens once the one before it is closed, a frame later.
    RunFrames("INIZIA\n"
               "punti = 7\n"
               "mostra messaggio --> (TESTO: \"Ciao\")\n"
               "mostra messaggio\n"
               "mostra messaggio --> (TESTO: ciao)\n"
               "mostra messaggio --> (TESTO: \"a\") (TESTO: \"b\")\n"
               "mostra messaggio --> (TESTO: \"riga(a capo)due\")\n"
               "r = ottieni risposta da domanda --> (TESTO: \"Continuo?\")\n"
               "q = ottieni risposta da domanda\n"
               "s = ottieni testo da utente --> (TESTO: \"Nome(a capo)< punti >?\")\n"
               "ottieni risposta da domanda --> (TESTO: \"no\")\n"
               "dopo = 1\n"
               "CICLO CONTINUO\n",
               12, [&](CInstance* self, int frame) {
                   if (frame == 1) variables = Variables(self);
               });
    // The question with no name to take its answer is told before the run.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  Stmt_UntakenMessage(11, "ottieni risposta da domanda --> (TESTO: \"no\")",
                                      "Manca il nome della variabile che riceve il valore del comando. Forse volevi "
                                      "scrivere: variabile = ottieni risposta da domanda --> (TESTO: \"no\")"),
                  "Ciao", "Messaggio", "ciao", "b", "riga\ndue", "Continuo?", "0", "Nome/carriage_return/ < punti > ?"}));
    const std::regex id("[0-9]+\\.0{30}");
    for (const char* target : {"r", "q", "s"}) EXPECT_TRUE(std::regex_match(variables[target], id)) << variables[target];
    EXPECT_NE(variables["r"], variables["q"]);
    EXPECT_EQ(variables["dopo"], "1");
}

// Statements written straight into `tok` past the program's own, offered
// to the family at their first token: the message in the value form and
// the question in the statement form match nothing, and a question whose
// triples run to the last token asks its own TESTO (the walk ends with the
// tokens).
TEST_F(StatementsRun, EachDialogMatchesOnlyInItsOwnFormAndWalksNoFurtherThanTheTokens) {
    std::map<std::string, std::string> variables;
    RunProgram("INIZIA\nx = 1\nCICLO CONTINUO\n", [&](CInstance* self) {
        RunStart(self);
        const std::vector<std::vector<const char*>> statements = {
            {"m", "f=", "mostra_messaggio", "-->", "(TESTO:", "\"no\"", ")"},
            {"ottieni_risposta_da_domanda", "-->", "(TESTO:", "\"no\"", ")"},
            {"r", "f=", "ottieni_risposta_da_domanda", "-->", "(A:", "1", ")", "(B:", "2", ")", "(TESTO:", "\"ultima\"",
             ")"},
        };
        for (const auto& tokens : statements) {
            const int at = Stmt_ArrayLength(self, g_var_tok);
            for (size_t k = 0; k < tokens.size(); ++k) Stmt_SetElement(self, g_var_tok, at + int(k), ::Text(tokens[k]));
            Script(kxl_Script_funzioni_sulle_interfacce, self, {RValue(at)});
        }
        variables = Variables(self);
    });
    EXPECT_EQ(Messages(), std::vector<std::string>{"ultima"});
    EXPECT_EQ(variables.count("m"), 0u);
    EXPECT_TRUE(std::regex_match(variables["r"], std::regex("[0-9]+\\.0{30}"))) << variables["r"];
}

}  // namespace
