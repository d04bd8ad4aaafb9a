// The dialog commands' answers in a running program on the application's
// own game data: the target of a question holds the request id at once and
// the answer once the user gave it, through the dialog event.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

class InterfaceDialogsRun : public ElementsRun {
protected:
    InterfaceDialogsRun() : ElementsRun("interface_dialogs_run") {}

    // A run of twelve frames whose questions and prompts take the answers in
    // turn.
    ProgramRunOptions Answered(std::string program, std::vector<ProgramRunOptions::Answer> answers) {
        ProgramRunOptions options;
        options.program = std::move(program);
        options.frames = 12;
        options.out = stderr;
        options.runnerArguments = {"-game", PackAppGame()};
        options.answers = std::move(answers);
        return options;
    }
};

// Three questions asked at the start come up one after another; each
// answer reaches its own target: Sì as 1, No as 0, the typed text as a text
// of the program holds it, between quotes.
// A question asked in a block that is passed over afterwards still finds its
// target, and an answer that comes after the variable was changed replaces it.
TEST_F(InterfaceDialogsRun, EachAnswerReachesTheVariableOfTheQuestionThatAskedIt) {
    ProgramRunOptions options = Answered(
        "INIZIA\n"
        "primo = 1\n"
        "si = ottieni risposta da domanda --> (TESTO: \"Ti piace?\")\n"
        "no = ottieni risposta da domanda --> (TESTO: \"Continuo?\")\n"
        "nome = ottieni testo da utente --> (TESTO: \"Come ti chiami?\")\n"
        "CICLO CONTINUO\n"
        "se primo = 1 allora\n"
        "primo = 0\n"
        "dopo = ottieni risposta da domanda --> (TESTO: \"Ancora?\")\n"
        "}\n",
        {{1, ""}, {0, ""}, {1, "ciao \xC3\xA8"}, {1, ""}});
    std::vector<std::map<std::string, std::string>> seen;
    options.beforeFrame = [&](int) {
        std::map<std::string, std::string> values;
        for (const char* name : {"si", "no", "nome", "dopo"}) values[name] = ProgramValue(name);
        seen.push_back(values);
    };
    const ProgramRunResult result = Program_Run(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{"Ti piace?", "Continuo?", "Come ti chiami?", "Ancora?"}));
    ASSERT_GE(seen.size(), 3u);
    // Before any answer: each target holds its request id.
    const std::regex id("[0-9]+\\.0{30}");
    for (const char* name : {"si", "no", "nome"}) EXPECT_TRUE(std::regex_match(seen[1][name], id)) << seen[1][name];
    EXPECT_EQ(seen.back(), (std::map<std::string, std::string>{
                               {"si", "1"}, {"no", "0"}, {"nome", "\"ciao \xC3\xA8\""}, {"dopo", "1"}}));
}

// A text typed into a prompt is the text a literal written the same way
// is: equal to it with its blanks and accents, unequal to it without its
// blanks, and drawn with the same pixels; a cancelled prompt gives the empty
// text, whatever was typed.
TEST_F(InterfaceDialogsRun, ATypedTextIsTheLiteralWrittenTheSameWayAndACancelledOneIsEmpty) {
    ProgramRunOptions options = Answered(
        "INIZIA\n"
        "colore sfondo = bianco\n"
        "a = ottieni testo da utente --> (TESTO: \"Uno?\")\n"
        "a = \"attesa\"\n"
        "b = ottieni testo da utente --> (TESTO: \"Due?\")\n"
        "b = \"attesa\"\n"
        "c = ottieni testo da utente --> (TESTO: \"Tre?\")\n"
        "c = \"attesa\"\n"
        "uguale = 0\nsenza_spazi = 0\naccento = 0\nvuoto = 0\n"
        "CICLO CONTINUO\n"
        "se a = \"ciao e (tu)\" allora\nuguale = 1\n.\n"
        "se a = \"ciaoe(tu)\" allora\nsenza_spazi = 1\n.\n"
        "se b = \"perché è così\" allora\naccento = 1\n.\n"
        "se c = \"\" allora\nvuoto = 1\n.\n"
        "disegna testo --> (X: 10) (Y: 10) (TESTO: a)\n"
        "disegna testo --> (X: 10) (Y: 40) (TESTO: \"ciao e (tu)\")\n"
        "disegna testo --> (X: 10) (Y: 70) (TESTO: b)\n"
        "disegna testo --> (X: 10) (Y: 100) (TESTO: \"perché è così\")\n",
        {{1, "ciao e (tu)"}, {1, "perché è così"}, {0, "non conta"}});
    std::map<std::string, std::string> values;
    std::vector<uint8_t> frame;
    options.beforeFrame = [&](int frames) {
        if (frames != 11) return;
        for (const char* name : {"a", "b", "c", "uguale", "senza_spazi", "accento", "vuoto"})
            values[name] = ProgramValue(name);
        frame.assign(size_t(kRunWidth) * kRunHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, frame.data())) frame.clear();
    };
    const ProgramRunResult result = Program_Run(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"a", "\"ciao e (tu)\""},
                                                          {"b", "\"perché è così\""},
                                                          {"c", "\"\""},
                                                          {"uguale", "1"},
                                                          {"senza_spazi", "0"},
                                                          {"accento", "1"},
                                                          {"vuoto", "1"}}));
    ASSERT_EQ(frame.size(), size_t(kRunWidth) * kRunHeight * 4);
    const size_t row = size_t(kRunWidth) * 4, band = 30 * row;
    const auto Band = [&](int y) {
        return std::string(frame.begin() + long(y * row), frame.begin() + long(y * row + band));
    };
    EXPECT_EQ(Band(10), Band(40));
    EXPECT_EQ(Band(70), Band(100));
    EXPECT_NE(Band(10), Band(70));
}

}  // namespace
