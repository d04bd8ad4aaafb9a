// The faults of a program as the student meets them in a run: a statement
// no command takes is told once, by its line and its text, and the run goes
// on; a fault that ends the run shows one box however many phrases its line
// holds; a fault the run goes on after is told once for its statement, not
// once a frame. Each test runs the real program and reads the boxes' texts,
// the room the run ends in and the presented frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/untaken_statements.h"
#include "app/runhost/tests/elements_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

constexpr uint32_t kRed = 255, kGreen = 65280, kWhite = 0xFFFFFF;

class RunMessagesRun : public ElementsRun {
protected:
    RunMessagesRun() : ElementsRun("run_messages_run") {}
};

// A mistyped command and a mistyped value command are each told once, by
// the line that holds them and that line as written, however many frames
// meet them; the statements around them run, and so does the run.
TEST_F(RunMessagesRun, AStatementNoCommandTakesIsToldOnceByItsLineAndTheRunGoesOn) {
    std::vector<uint8_t> frame;
    const ProgramRunResult result = RunKeepingFrame(
        "INIZIA\n"
        "x = 1\n"
        "CICLO CONTINUO\n"
        "disegna cerchio --> (X: 110) (Y: 110) (RAGGIO: 20) (COLORE: 255)\n"
        "  disegna   cerchiolino --> (X: 310) (Y: 110) (RAGGIO: 20) (COLORE: 255)\n"
        "n = ottieni il nulla di --> (VALORE: 1)\n"
        "disegna cerchio --> (X: 510) (Y: 110) (RAGGIO: 20) (COLORE: 65280)\n",
        6, &frame);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{
                  Stmt_UntakenMessage(5, "disegna cerchiolino --> (X: 310) (Y: 110) (RAGGIO: 20) (COLORE: 255)",
                                      "Forse volevi scrivere: disegna cerchio"),
                  Stmt_UntakenMessage(6, "n = ottieni il nulla di --> (VALORE: 1)")}));
    EXPECT_EQ(result.messages[0].rfind(
                  "ATTENZIONE: l'istruzione alla riga 5 non è stata riconosciuta e non verrà eseguita:\r\n", 0),
              0u);
    ASSERT_EQ(frame.size(), size_t(kRunWidth) * kRunHeight * 4);
    EXPECT_EQ(Count(frame, 105, 105, 115, 115, kRed, 8), 121) << "the statement before it";
    EXPECT_EQ(Count(frame, 505, 105, 515, 115, kGreen, 8), 121) << "the statement after it";
    EXPECT_EQ(Count(frame, 305, 105, 315, 115, kWhite, 8), 121) << "nothing drawn for it";
}

// The statements a loop has run and those of a skipped block are none that
// no command took: the walk passes over them marked.
TEST_F(RunMessagesRun, StatementsOfALoopThatRanAndOfASkippedBlockAreNotUntaken) {
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "n = 0\n"
        "ripeti finche n < 3 {\n"
        "aumenta n di 1\n"
        "disegna cerchio --> (X: 50) (Y: 50) (RAGGIO: 5) (COLORE: 255)\n"
        "}\n"
        "se n > 5 {\n"
        "disegna cerchio --> (X: 80) (Y: 50) (RAGGIO: 5) (COLORE: 255)\n"
        "}\n"
        "CICLO CONTINUO\n"
        "m = 0\n"
        "ripeti finche m < 2 {\n"
        "aumenta m di 1\n"
        "}\n",
        4, [](int) {});
    EXPECT_EQ(Stmt_Untaken(), std::vector<std::string>{});
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    EXPECT_EQ(result.lastRoom, "main_room");
}

// A command written on a condition's line, without the brace or "allora":
// one box, the condition's, and back to the editor, where every label and
// value of the command had been a malformed expression of its own.
TEST_F(RunMessagesRun, ACommandOnAConditionsLineGivesOneBoxAndTheRunStops) {
    for (const char* after : {"", "se tempo > 1 {\ndisegna cerchio --> (X: 100) (Y: 100) (RAGGIO: 50)\n}\n"}) {
        SCOPED_TRACE(after);
        const ProgramRunResult result =
            Run(std::string("INIZIA\ntempo = 40\nCICLO CONTINUO\n"
                            "se tempo > 30 disegna cerchio --> (X: 898) (Y: 298) (RAGGIO: 5) (COLORE: blu)\n") +
                    after,
                6);
        ASSERT_EQ(result.messages.size(), 1u);
        const std::string& box = result.messages[0];
        EXPECT_EQ(box.rfind("Errore nell'istruzione condizionale:", 0), 0u) << box;
        EXPECT_NE(box.find("\tse tempo > 30 disegna_cerchio --> (X: 898 ) (Y: \r\n"), std::string::npos) << box;
        EXPECT_NE(box.find("1 - Manca una parentesi graffa aperta '{' o il costrutto 'allora' dopo la condizione"),
                  std::string::npos)
            << box;
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.lastRoom, "Editor");
    }
}

// A run that ends on an error shows that error alone: the statements still
// running until the room changes, a loop's further passes among them,
// report nothing more.
TEST_F(RunMessagesRun, TheFaultThatEndsARunIsItsLastBox) {
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "a = [2+3\n"
        "ripeti per 3 volte {\n"
        "c = ]1+1[\n"
        "}\n"
        "CICLO CONTINUO\n",
        4);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].rfind("Errore nell'espressione:", 0), 0u) << result.messages[0];
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.lastRoom, "Editor");
}

// A fault the run goes on after, met by a statement of the loop section in
// every frame, is told once for that statement; another statement's fault
// has its own box.
TEST_F(RunMessagesRun, AFaultTheRunGoesOnAfterIsToldOncePerStatement) {
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "CICLO CONTINUO\n"
        "q = ottieni il quoziente della divisione tra --> (DIVIDENDO: 7) (DIVISORE: 0)\n"
        "r = ottieni il quoziente della divisione tra --> (DIVIDENDO: 7) (DIVISORE: 0)\n"
        "suona --> (SUONO: \"non_esiste\")\n"
        "disegna cerchio --> (X: 110) (Y: 110) (RAGGIO: 20) (COLORE: 255)\n",
        6);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"Errore: impossibile dividere per zero! (7/0)",
                                                         "Errore: impossibile dividere per zero! (7/0)",
                                                         "Errore: file non_esiste non trovato."}));
    EXPECT_EQ(result.lastRoom, "main_room");
}

// A condition's box ends with the line it stands on as the program writes
// it, in the loop section, a block and an element's code alike; a
// comparison written "==" is named among the causes, one written "=" is not.
TEST_F(RunMessagesRun, AConditionsBoxNamesItsLineAndADoubledEqualsSign) {
    struct Case {
        const char* program;
        const char* line;
        bool doubled;
    } cases[] = {
        {"INIZIA\nx = 3\nCICLO CONTINUO\nse x == 3 {\nx = 1\n}\n", "\r\n\r\n\tAlla riga 4:\r\n\tse x == 3 {", true},
        {"INIZIA\nx = 3\nCICLO CONTINUO\nripeti per 2 volte {\n  se x > 1 e   x == 2 allora\n    x = 2\n  }\n}\n",
         "\r\n\r\n\tAlla riga 5:\r\n\tse x > 1 e x == 2 allora", true},
        {"INIZIA\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n"
         "palla esegue al suo interno questo codice {\n  v = 1\n  ripeti finche v == 4 {\n    v = 2\n  }\n}\n"
         "CICLO CONTINUO\n",
         "\r\n\r\n\tAlla riga 5:\r\n\tripeti finche v == 4 {", true},
        {"INIZIA\nx = 3\nCICLO CONTINUO\nse x = {\nx = 1\n}\n", "\r\n\r\n\tAlla riga 4:\r\n\tse x = {", false},
    };
    const std::string doubled = "\r\n\t2 - Per confrontare due valori si scrive un solo segno '=' (per esempio: se x = 3)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const ProgramRunResult result = Run(c.program, 4);
        ASSERT_EQ(result.messages.size(), 1u);
        const std::string& box = result.messages[0];
        EXPECT_EQ(box.rfind("Errore nell'istruzione condizionale:", 0), 0u) << box;
        ASSERT_GE(box.size(), std::string(c.line).size());
        EXPECT_EQ(box.substr(box.size() - std::string(c.line).size()), c.line) << box;
        EXPECT_EQ(box.find(doubled) != std::string::npos, c.doubled) << box;
        EXPECT_EQ(result.lastRoom, "Editor");
    }
}

// A loop that ends an element's code finds its closing brace as any other
// does: the element runs it every frame and nothing is told.
TEST_F(RunMessagesRun, ALoopThatEndsAnElementsCodeRuns) {
    for (const char* loop : {"ripeti finche v < 2 {\n    v = v + 1\n    debug v\n  }\n",
                             "ripeti per 2 volte {\n    v = v + 1\n    debug v\n  }\n"}) {
        SCOPED_TRACE(loop);
        const ProgramRunResult result = Run(std::string("INIZIA\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n"
                                                        "palla esegue al suo interno questo codice {\n  v = 0\n  ") +
                                                loop + "}\nCICLO CONTINUO\n",
                                            4);
        ASSERT_GE(result.messages.size(), 2u);
        for (size_t k = 0; k < result.messages.size(); ++k)
            EXPECT_EQ(result.messages[k], k % 2 ? "2" : "1") << k;
        EXPECT_EQ(result.lastRoom, "main_room");
    }
}

}  // namespace
