// The dialog commands' answers in a running program on the application's
// own game data: the target of a question holds the request id at once and
// the answer once the user gave it, through the dialog event.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"

namespace {

using namespace elements_run;

class InterfaceDialogsRun : public ElementsRun {
protected:
    InterfaceDialogsRun() : ElementsRun("interface_dialogs_run") {}
};

// Three questions asked at the start come up one after another; each
// answer reaches its own target: Sì as 1, No as 0, the typed text as it is.
// A question asked in a block that is passed over afterwards still finds its
// target, and an answer that comes after the variable was changed replaces it.
TEST_F(InterfaceDialogsRun, EachAnswerReachesTheVariableOfTheQuestionThatAskedIt) {
    ProgramRunOptions options;
    options.program =
        "INIZIA\n"
        "primo = 1\n"
        "si = ottieni risposta da domanda --> (TESTO: \"Ti piace?\")\n"
        "no = ottieni risposta da domanda --> (TESTO: \"Continuo?\")\n"
        "nome = ottieni testo da utente --> (TESTO: \"Come ti chiami?\")\n"
        "CICLO CONTINUO\n"
        "se primo = 1 allora\n"
        "primo = 0\n"
        "dopo = ottieni risposta da domanda --> (TESTO: \"Ancora?\")\n"
        "}\n";
    options.frames = 12;
    options.out = stderr;
    options.runnerArguments = {"-game", PackAppGame()};
    options.answers = {{1, ""}, {0, ""}, {1, "ciao \xC3\xA8"}, {1, ""}};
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
                               {"si", "1"}, {"no", "0"}, {"nome", "ciao \xC3\xA8"}, {"dopo", "1"}}));
}

}  // namespace
