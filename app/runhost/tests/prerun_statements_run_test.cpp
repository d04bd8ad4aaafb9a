// Every line of a program and of its elements' codes is known before the
// run: a line that is none of the language's statements, a label its
// command never reads and a name no statement gives a value are each told
// once, before the first frame (ahead of the start section's own boxes),
// by the line they stand on and that line's text, with what is most likely
// wrong; then the run goes on as it would. Each test runs the real program
// and reads the boxes and the presented frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/untaken_statements.h"
#include "app/runhost/tests/elements_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

constexpr uint32_t kRed = 255, kGreen = 65280, kWhite = 0xFFFFFF;

class PrerunStatementsRun : public ElementsRun {
protected:
    PrerunStatementsRun() : ElementsRun("prerun_statements_run") {}
};

std::string Nearest(const std::string& words) {
    return "Forse volevi scrivere: " + words;
}

// Mistyped commands the marking never starts, and one it starts that no
// family has, are each told once by their own line, before the start
// section runs, and never again however many frames meet them; the
// statements around them draw.
TEST_F(PrerunStatementsRun, MistypedCommandsAreToldByTheirLinesBeforeTheRunAndTheRunGoesOn) {
    std::vector<uint8_t> frame;
    const ProgramRunResult result = RunKeepingFrame(
        "INIZIA\n"
        "debug \"partito\"\n"
        "CICLO CONTINUO\n"
        "disegna cerchio --> (X: 100) (Y: 100) (RAGGIO: 20) (COLORE: 255)\n"
        "disgna cerchio --> (X: 300) (Y: 100) (RAGGIO: 20) (COLORE: 255)\n"
        "disegna quadratino --> (X: 300) (Y: 100)\n"
        "crea tabela --> (NOME: t)\n"
        "cerchio --> (X: 5)\n"
        "  disegna cerchiolino --> (X: 300) (Y: 300) (RAGGIO: 20)\n"
        "disegna cerchio --> (X: 500) (Y: 100) (RAGGIO: 20) (COLORE: 65280)\n",
        6, &frame);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{
                  Stmt_UntakenMessage(5, "disgna cerchio --> (X: 300) (Y: 100) (RAGGIO: 20) (COLORE: 255)",
                                      Nearest("disegna cerchio")),
                  Stmt_UntakenMessage(6, "disegna quadratino --> (X: 300) (Y: 100)"),
                  Stmt_UntakenMessage(7, "crea tabela --> (NOME: t)", Nearest("crea tabella")),
                  Stmt_UntakenMessage(8, "cerchio --> (X: 5)", Nearest("disegna cerchio")),
                  Stmt_UntakenMessage(9, "disegna cerchiolino --> (X: 300) (Y: 300) (RAGGIO: 20)",
                                      Nearest("disegna cerchio")),
                  "partito"}));
    ASSERT_EQ(frame.size(), size_t(kRunWidth) * kRunHeight * 4);
    EXPECT_EQ(Count(frame, 95, 95, 105, 105, kRed, 8), 121) << "the statement before them";
    EXPECT_EQ(Count(frame, 495, 95, 505, 105, kGreen, 8), 121) << "the statement after them";
    EXPECT_EQ(Count(frame, 305, 105, 315, 115, kWhite, 8), 121) << "nothing drawn for the mistyped one";
}

// A known command whose labels follow its words with no arrow between: the
// box writes the statement mended. Where the language puts the arrow in
// itself (words that end in a vowel), the command runs and nothing is told.
TEST_F(PrerunStatementsRun, ACommandWithoutItsArrowIsToldWithTheStatementMended) {
    std::vector<uint8_t> frame;
    const ProgramRunResult result = RunKeepingFrame(
        "INIZIA\n"
        "CICLO CONTINUO\n"
        "disegna cerchio (X: 700) (Y: 500) (RAGGIO: 40) (COLORE: 255)\n"
        "disegna pixel art (DISEGNO: \"A\") (X: 100) (Y: 100) (COLORE A: 65280)\n"
        "c = ottieni colore di questo pixel (X: 1) (Y: 1)\n",
        4, &frame);
    const std::string arrow = "Manca la freccia ' --> ' tra il nome del comando e i suoi valori. ";
    EXPECT_EQ(
        result.messages,
        (std::vector<std::string>{
            Stmt_UntakenMessage(4, "disegna pixel art (DISEGNO: \"A\") (X: 100) (Y: 100) (COLORE A: 65280)",
                                arrow + Nearest("disegna pixel art --> (DISEGNO: \"A\") (X: 100) (Y: 100) "
                                                "(COLORE A: 65280)")),
            Stmt_UntakenMessage(5, "c = ottieni colore di questo pixel (X: 1) (Y: 1)",
                                arrow + Nearest("c = ottieni colore di questo pixel --> (X: 1) (Y: 1)"))}));
    EXPECT_EQ(Count(frame, 695, 495, 705, 505, kRed, 8), 121) << "the circle whose arrow the language put in";
}

// A label the command never reads is told with the nearest label it reads
// and leaves out; the command draws with its default in the label's place.
// A value command with no name to take its value is told too.
TEST_F(PrerunStatementsRun, ALabelTheCommandDoesNotReadIsToldWithTheNearestItReads) {
    std::vector<uint8_t> frame;
    const ProgramRunResult result = RunKeepingFrame(
        "INIZIA\n"
        "CICLO CONTINUO\n"
        "disegna cerchio --> (X: 300) (Y: 300) (RAGIO: 150) (COLORE: 255)\n"
        "ottieni la radice quadrata di --> (VALORE: 16)\n",
        4, &frame);
    EXPECT_EQ(
        result.messages,
        (std::vector<std::string>{
            Stmt_UnreadLabelMessage(3, "disegna cerchio --> (X: 300) (Y: 300) (RAGIO: 150) (COLORE: 255)",
                                    "disegna cerchio", "RAGIO", Nearest("(RAGGIO: 150)")),
            Stmt_UntakenMessage(4, "ottieni la radice quadrata di --> (VALORE: 16)",
                                "Manca il nome della variabile che riceve il valore del comando. " +
                                    Nearest("variabile = ottieni la radice quadrata di --> (VALORE: 16)"))}));
    EXPECT_EQ(Count(frame, 295, 295, 305, 305, kRed, 8), 121) << "the circle drawn";
    EXPECT_EQ(Count(frame, 430, 305, 440, 315, kWhite, 8), 121) << "not with the radius its label gave";
}

// Values written after a statement's own are read by nothing: each line is
// told once, with the values left over, and the statement runs with its first.
TEST_F(PrerunStatementsRun, ValuesAfterAStatementsOwnAreToldAndTheStatementTakesItsFirst) {
    std::vector<uint8_t> frame;
    const ProgramRunResult result = RunKeepingFrame(
        "INIZIA\n"
        "x = 300 30\n"
        "y = (100 + 200) 5 6\n"
        "t = \"a\" \"b\"\n"
        "z = 50 - 30\n"
        "CICLO CONTINUO\n"
        "disegna cerchio --> (X: x) (Y: y) (RAGGIO: z) (COLORE: 255)\n",
        4, &frame);
    EXPECT_EQ(result.messages, (std::vector<std::string>{Stmt_ExtraValueMessage(2, "x = 300 30", "30"),
                                                         Stmt_ExtraValueMessage(3, "y = (100 + 200) 5 6", "5 6"),
                                                         Stmt_ExtraValueMessage(4, "t = \"a\" \"b\"", "\"b\"")}));
    EXPECT_EQ(Count(frame, 295, 295, 305, 305, kRed, 8), 121) << "drawn where the first values put it";
    EXPECT_EQ(Count(frame, 316, 299, 318, 301, kRed, 8), 9) << "with the radius of the difference, 20";
    EXPECT_EQ(Count(frame, 322, 299, 326, 301, kRed, 8), 0) << "no wider";
}

// A name read that no statement gives a value, and that is no colour, note,
// constant or named value, is told once, at the first line that reads it,
// with the nearest known name; it reads as 0.
TEST_F(PrerunStatementsRun, ANameNoStatementGivesAValueIsToldOnceWithTheNearestKnownName) {
    std::vector<uint8_t> frame;
    const ProgramRunResult result = RunKeepingFrame(
        "INIZIA\n"
        "punteggio = 40\n"
        "CICLO CONTINUO\n"
        "disegna cerchio --> (X: 200) (Y: 200) (RAGGIO: 30) (COLORE: rosa_shocking)\n"
        "disegna cerchio --> (X: 400) (Y: 200) (RAGGIO: puntegio) (COLORE: 255)\n"
        "disegna cerchio --> (X: 600) (Y: 200) (RAGGIO: puntegio + punteggio) (COLORE: rosso)\n",
        4, &frame);
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{
                  Stmt_UnknownNamesMessage(
                      4, "disegna cerchio --> (X: 200) (Y: 200) (RAGGIO: 30) (COLORE: rosa_shocking)",
                      {"rosa_shocking"}, Nearest("rosa vivo")),
                  Stmt_UnknownNamesMessage(
                      5, "disegna cerchio --> (X: 400) (Y: 200) (RAGGIO: puntegio) (COLORE: 255)",
                      {"puntegio"}, Nearest("punteggio"))}));
    EXPECT_EQ(Count(frame, 195, 195, 205, 205, 0, 8), 121) << "the unknown colour draws black, as 0";
    EXPECT_EQ(Count(frame, 595, 195, 605, 205, kRed, 8), 121) << "the known names drew";
}

// The same mistyped command in a block that never runs and in a loop's body
// that runs: each is told by the line it stands on, not the first line that
// starts with its words.
TEST_F(PrerunStatementsRun, EachStatementIsToldByTheLineItStandsOn) {
    const std::string mistyped = "disegna cerchiolino --> (X: 1) (Y: 1)";
    const ProgramRunResult result =
        Run("INIZIA\n"
            "n = 0\n"
            "x = 0\n"
            "CICLO CONTINUO\n"
            "disegna cerchio --> (X: 100) (Y: 100) (RAGGIO: 10)\n"
            "se x > 5 {\n"
            "  x = 0\n"
            "}\n"
            "// una riga di commento\n"
            "se n > 100 {\n"
            "  " +
                mistyped +
                "\n"
                "}\n"
                "n = 0\n"
                "ripeti finche n < 2 {\n"
                "  " +
                mistyped +
                "\n"
                "  aumenta n di 1\n"
                "}\n",
            4);
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{Stmt_UntakenMessage(11, mistyped, Nearest("disegna cerchio")),
                                        Stmt_UntakenMessage(15, mistyped, Nearest("disegna cerchio"))}));
    EXPECT_EQ(result.lastRoom, "main_room");
}

// An element's code is checked with the program, by the program's lines,
// before the first frame: no element need run it first.
TEST_F(PrerunStatementsRun, AnElementsCodeIsToldByTheProgramsLineBeforeAnyElementRunsIt) {
    const ProgramRunResult result =
        Run("INIZIA\n"
            "debug \"partito\"\n"
            "CICLO CONTINUO\n"
            "nemico esegue al suo interno questo codice {\n"
            "  X = X + 1\n"
            "  disgna cerchio --> (X: X) (Y: 10)\n"
            "}\n"
            "se ripetizione > 1000 {\n"
            "  crea un esemplare --> (NOME: n1) (OGGETTO: nemico)\n"
            "}\n",
            3);
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{
                  Stmt_UntakenMessage(6, "disgna cerchio --> (X: X) (Y: 10)", Nearest("disegna cerchio")),
                  "partito"}));
}

}  // namespace

namespace {

// A text that is no program, pasted in whole: the first lines are told one
// by one, the rest counted in one box, and the run goes on.
TEST_F(PrerunStatementsRun, APageThatIsNoProgramIsToldInItsFirstLinesAndOneBoxForTheRest) {
    std::string program = "INIZIA\n";
    for (int n = 1; n <= 30; ++n) program += "parola" + std::to_string(n) + " --> (X: 1)\n";
    program += "debug \"partito\"\nCICLO CONTINUO\n";
    std::vector<uint8_t> frame;
    const ProgramRunResult result = RunKeepingFrame(program, 3, &frame);
    EXPECT_EQ(result.lastRoom, "main_room");
    ASSERT_EQ(result.messages.size(), 12u) << testing::PrintToString(result.messages);
    EXPECT_EQ(result.messages[0], Stmt_UntakenMessage(2, "parola1 --> (X: 1)"));
    EXPECT_EQ(result.messages[9], Stmt_UntakenMessage(11, "parola10 --> (X: 1)"));
    EXPECT_EQ(result.messages[10].rfind("ATTENZIONE: il programma ha ancora 20 righe da correggere", 0), 0u)
        << result.messages[10];
    EXPECT_EQ(result.messages[11], "partito");
}

}  // namespace
