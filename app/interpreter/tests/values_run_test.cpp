// What a program's values come to, or the box that says why they cannot:
// an operator too many, an argument of two values, a text in a sum and a
// loop's condition in brackets, each run by the real program. The binary
// runs once more on the other walk form, so each holds on both.
#include <map>
#include <string>
#include <vector>

#include "app/interpreter/tests/statements_test_support.h"

namespace {

using namespace stmt_test;

const std::string kCausesHead = "\r\n\r\nEsecuzione fallita: impossibile interpretare correttamente il codice!"
                                "\r\n\r\nEcco le possibili cause:\r\n";

// The evaluator's box for the text it shows, with the causes it gives.
std::string ExpressionBox(const std::string& shown, const std::string& causes) {
    return "Errore nell'espressione:\r\n" + Stmt_Rule() + "\r\n\r\n" + shown + "\r\n" + Stmt_Rule() + kCausesHead +
           causes;
}

const std::string kExtraOperator =
    "1 - Hai scritto un operatore di troppo ( + , - , * , / , ^ ) \r\n2 - Hai scritto troppi spazi bianchi tra i "
    "valori oppure sei andato a capo";
const std::string kTextInASum =
    "1 - Hai usato un testo in un calcolo: due testi si possono unire con + e un testo si può ripetere "
    "moltiplicandolo per un numero, ma con un testo non si possono fare altri calcoli\r\n2 - Per scrivere un numero "
    "dentro un testo, mettilo tra < e > nel testo (ad esempio \"punti: <p>\")";

class ValuesRun : public StatementsRun {
protected:
    struct Told {
        std::vector<std::string> messages;
        int room = -1;
        std::string x;  // x after the loop section's frame
    };
    // `statement` in the loop section, after the start section gave x, y
    // and s their values.
    Told RunInLoop(const std::string& statement) {
        m_dialogs.requests.clear();
        Told told;
        RunProgram("INIZIA\nx = 0\ny = 10\ns = \"q\"\nCICLO CONTINUO\n" + statement + "\n", [&](CInstance* self) {
            RunStart(self);
            RunLoop(self);
            told.x = Variables(self)["x"];
        });
        told.messages = Messages();
        told.room = g_returnedTo;
        return told;
    }
};

// Two operators side by side, an operand of two signs, and an operator
// opening or ending the text: each is told, and x is given no value.
TEST_F(ValuesRun, AnOperatorTooManyIsRefusedWhereverItStands) {
    const struct {
        const char* statement;
        const char* shown;
    } cases[] = {
        {"x = 3 + * 2", "3+*2"}, {"x = 3 +* 2", "3+*2"}, {"x = 3 ** 2", "3**2"},   {"x = 2 * / 3", "2*/3"},
        {"x = 3 ^ * 2", "3^*2"}, {"x = 3 - + 2", "3-+2"}, {"x = 3 --- 4", "3---4"}, {"x = 3 * --y", "3*--y"},
        {"x = * 3", "*3"},       {"x = 2 + 3 +", "2+3+"}, {"x = (2 + 3) * / 4", "(2+3)*/4"},
    };
    for (const auto& c : cases) {
        const Told told = RunInLoop(c.statement);
        EXPECT_EQ(told.messages, std::vector<std::string>{ExpressionBox(c.shown, kExtraOperator)}) << c.statement;
        EXPECT_EQ(told.room, kRoomIntro) << c.statement;
        EXPECT_EQ(told.x, "undefined") << c.statement;
    }
}

// A minus after any operator signs the operand after it, a number, a name
// or a group's value; a plus opening the text signs it too.
TEST_F(ValuesRun, ASignedOperandIsItsValueAfterEveryOperator) {
    std::map<std::string, std::string> after;
    RunProgram("INIZIA\ny = 10\nv1 = 2 ^ -1\nv2 = 5 - -1\nv3 = 2 - (0 - 1)\nv4 = 2 ^ (0 - 1)\nv5 = 3 * -y\n"
               "v6 = 10 - -y\nv7 = +5\nv8 = -y * 2\nv9 = 3 / -4\nv10 = 2 ^ -y + 1\nCICLO CONTINUO\n",
               [&](CInstance* self) {
                   RunStart(self);
                   after = Variables(self);
               });
    const std::map<std::string, std::string> expected = {
        {"v1", "0.5"}, {"v2", "6"},   {"v3", "3"},     {"v4", "0.5"},  {"v5", "-30"},
        {"v6", "20"},  {"v7", "5"},   {"v8", "-20"},   {"v9", "-0.75"}, {"v10", "1.0009765625"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(after[name], value) << name;
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// Two texts added are joined in the order written, a text times a number
// repeats it, and a text in quotes keeps every character it holds.
TEST_F(ValuesRun, TextsAddedAreJoinedInTheOrderWritten) {
    std::map<std::string, std::string> after;
    RunProgram("INIZIA\ns = \"q\"\nnome = \"Anna\"\ncognome = \"Rossi\"\nv1 = s + \"a\"\nv2 = s + s\nv3 = \"q\" + \"a\"\n"
               "v4 = nome + \" \" + cognome\nv5 = 3 * \"ab\"\nv6 = \"a-b\" + \"(c) 0.50\"\nv7 = (s + \"x\") * 2\n"
               "CICLO CONTINUO\n",
               [&](CInstance* self) {
                   RunStart(self);
                   after = Variables(self);
               });
    const std::map<std::string, std::string> expected = {
        {"v1", "\"qa\""},         {"v2", "\"qq\""},     {"v3", "\"qa\""},
        {"v4", "\"Anna Rossi\""}, {"v5", "\"ababab\""}, {"v6", "\"a-b(c) 0.50\""},
        {"v7", "\"qxqx\""},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(after[name], value) << name;
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

// A text with a number in any other operation, in a sum or in a step, is
// told in Italian (never the runtime's own box): an assignment gives no
// value, a step changes nothing.
TEST_F(ValuesRun, ATextTheRuntimeCannotComputeWithIsTold) {
    const struct {
        const char* statement;
        const char* shown;
        const char* x;
    } cases[] = {
        {"x = s + 1", "s+1", "undefined"},         {"x = 1 + s", "1+s", "undefined"},
        {"x = s - 1", "s-1", "undefined"},         {"x = \"a\" / 2", "\"a\"/2", "undefined"},
        {"x = s ^ 2", "s^2", "undefined"},         {"x = s * s", "s*s", "undefined"},
        {"x = -s", "0-s", "undefined"},            {"aumenta s di 1", "s+1", "0"},
        {"aumenta x di s", "x+\"q\"", "0"},        {"diminuisci s di 2", "s-2", "0"},
    };
    for (const auto& c : cases) {
        const Told told = RunInLoop(c.statement);
        EXPECT_EQ(told.messages, std::vector<std::string>{ExpressionBox(c.shown, kTextInASum)}) << c.statement;
        EXPECT_EQ(told.room, kRoomEditor) << c.statement;
        EXPECT_EQ(told.x, c.x) << c.statement;
    }
}

// An argument that holds two values, as a number typed over another leaves
// it, runs nothing of its statement, whichever label holds it, and is told;
// a label of two words no command knows is skipped as any unknown label.
TEST_F(ValuesRun, AnArgumentOfTwoValuesRefusesItsStatement) {
    const struct {
        const char* statement;
        const char* shown;
    } cases[] = {
        {"disegna cerchio --> (X: 100) (Y: 200) (RAGGIO: 50 30) (COLORE: rosso)", "50 30"},
        {"disegna cerchio --> (X: 100 1) (Y: 200)", "100 1"},
        {"crea tabella --> (NOME: voti classe)", "voti classe"},
        {"x = ottieni la radice quadrata di --> (VALORE: 9 16)", "9 16"},
        {"ripeti per 3 volte {\nx = ottieni dato da tabella --> (NOME: t) (RIGA: 1 2) (COLONNA: 1)\n}", "1 2"},
    };
    for (const auto& c : cases) {
        const Told told = RunInLoop(c.statement);
        EXPECT_EQ(told.messages, std::vector<std::string>{ExpressionBox(c.shown, kExtraOperator)}) << c.statement;
        EXPECT_EQ(told.room, kRoomIntro) << c.statement;
        EXPECT_EQ(told.x, "0") << c.statement;
    }
    // A two-word label the command lacks is one label, told before the run
    // as any label the command does not read, and its value is left alone.
    const Told unknownLabel = RunInLoop("x = ottieni la radice quadrata di --> (VALORE 9: 4) (VALORE: 16)");
    ASSERT_EQ(unknownLabel.messages.size(), 1u);
    EXPECT_EQ(unknownLabel.messages[0].rfind("ATTENZIONE: alla riga", 0), 0u) << unknownLabel.messages[0];
    EXPECT_NE(unknownLabel.messages[0].find("non conosce il valore (VALORE 9:)"), std::string::npos)
        << unknownLabel.messages[0];
    EXPECT_EQ(unknownLabel.x, "4");
}

// A loop's condition in brackets is a condition as a se's is, alone or
// joined by a logic word, wherever the program's first bracket stands.
TEST_F(ValuesRun, ALoopTakesAConditionInBracketsAsASeDoes) {
    const struct {
        const char* statement;
        const char* x;
    } cases[] = {
        {"ripeti finche (x < 10) {\nx = x + 1\n}", "10"},
        {"ripeti finche (x < 10) e (c < d) {\nx = x + 1\n}", "10"},
        {"ripeti finche [x < 10] o_esclusivamente (c > d) {\nx = x + 1\n}", "10"},
        {"ripeti finche non (x > 9) {\nx = x + 1\n}", "10"},
        {"se (x < 10) e (c < d) {\nx = 7\n}", "7"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> after;
        RunProgram(std::string("INIZIA\nx = 0\nc = 1\nd = 2\n") + c.statement + "\nCICLO CONTINUO\n",
                   [&](CInstance* self) {
                       RunStart(self);
                       after = Variables(self);
                   });
        EXPECT_EQ(after["x"], c.x) << c.statement;
        EXPECT_EQ(Messages(), std::vector<std::string>{}) << c.statement;
        m_dialogs.requests.clear();
    }
}

}  // namespace
