// orvena-run on programs whose statements run frame by frame through the
// run controller's own events: the values a program shows with debug, and
// the report and return to the editor when one of its expressions is
// malformed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/runhost/tests/orvena_run_process.h"

namespace fs = std::filesystem;

namespace {

std::string RunProgram(const fs::path& folder, const std::string& program, int frames) {
    std::ofstream(folder / "programma.txt") << program;
    const std::string command = std::string(ORVENA_RUN) + " " + (folder / "programma.txt").string() + " --frames " +
                                std::to_string(frames) + " 2>/dev/null";
    const std::string output = RunCommand(command).output;
    return output;
}

TEST(OrvenaRunStatements, AProgramShowsItsCounterEachFrameUntilItsErrorSendsItToTheEditor) {
    const fs::path folder = fs::temp_directory_path() / ("orvena_run_statements_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string output = RunProgram(
        folder, "INIZIA\nx = 0\ny = 0\nCICLO CONTINUO\naumenta x di 1\ndebug x\nse x > 2 allora\ny = [x + 1\n.\n", 20);
    fs::remove_all(folder);
    const size_t first = output.find("MESSAGE: 1\n");
    const size_t second = output.find("MESSAGE: 2\n");
    const size_t third = output.find("MESSAGE: 3\n");
    const size_t error = output.find("MESSAGE: Errore nell'espressione:");
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_LT(first, second) << output;
    EXPECT_LT(second, third) << output;
    EXPECT_LT(third, error) << output;
    EXPECT_NE(output.find("Esecuzione fallita: impossibile interpretare correttamente il codice!"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("MESSAGE: 4\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ROOM: Editor\n"), std::string::npos) << output;
}

}  // namespace
