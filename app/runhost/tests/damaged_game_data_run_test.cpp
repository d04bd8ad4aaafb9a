// The application's own game data, cut short as a broken copy or download
// leaves it: the program starts no room and shows one box, the loader's own
// message of what it found wrong, never an error of an event that no game
// ever ran.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/runhost/tests/app_run_support.h"

namespace fs = std::filesystem;

namespace {

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

class DamagedGameDataRun : public AppRunTest {
protected:
    DamagedGameDataRun() : AppRunTest("damaged_game_data_run") {}

    // A short program run on the image, written to a file of the run's own.
    ProgramRunResult RunOn(const std::vector<uint8_t>& image) {
        const std::string game = (RunDir() / "damaged.win").string();
        std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                    std::streamsize(image.size()));
        ProgramRunOptions options;
        options.program = "INIZIA\ndebug \"partito\"\nCICLO CONTINUO\n";
        options.frames = 3;
        options.out = stderr;
        options.runnerArguments = {"-game", game};
        return Program_Run(options);
    }
};

// Cut at every chunk's start, inside its header, just past it, half-way
// through it and just before its end, and at scattered bytes; each cut as
// it was left (the header's size no longer the file's), with the header's
// size made to fit, and with the last chunk's size made to fit as well (a
// whole file of fewer chunks, or a last chunk of fewer bytes).
TEST_F(DamagedGameDataRun, AGameDataFileCutShortShowsTheLoadersMessageAlone) {
    std::ifstream file(PackAppGame(), std::ios::binary);
    const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_GT(whole.size(), 1000u);
    std::set<size_t> cuts;
    for (size_t at = 8; at + 8 <= whole.size(); at += 8 + U32(whole, at + 4))
        for (size_t offset : {size_t(0), size_t(4), size_t(8), size_t(9), size_t(U32(whole, at + 4) / 2),
                              size_t(U32(whole, at + 4) + 4)})
            if (at + offset > 8 && at + offset < whole.size()) cuts.insert(at + offset);
    uint32_t state = 2024;
    for (int k = 0; k < 12; ++k) {
        state = state * 1103515245u + 12345u;
        cuts.insert(9 + (state >> 8) % (whole.size() - 9));
    }
    enum class Sizes { AsLeft, HeaderFits, LastChunkFits };
    for (size_t cut : cuts)
        for (Sizes sizes : {Sizes::AsLeft, Sizes::HeaderFits, Sizes::LastChunkFits}) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + ", sizes " + std::to_string(int(sizes)));
            std::vector<uint8_t> image(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
            if (sizes != Sizes::AsLeft) PutU32(image, 4, uint32_t(cut - 8));
            if (sizes == Sizes::LastChunkFits)
                for (size_t at = 8; at + 8 <= image.size(); at += 8 + U32(image, at + 4))
                    if (at + 8 + U32(image, at + 4) > image.size()) {
                        PutU32(image, at + 4, uint32_t(image.size() - at - 8));
                        break;
                    }
            const ProgramRunResult result = RunOn(image);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.lastRoom, "");
            ASSERT_EQ(result.messages.size(), 1u);
            // The error box's layout: a rule, then the loader's message as it stands.
            const std::string& told = result.messages[0];
            const std::string rule = "\r\n___________________________________________\r\n";
            const bool sized = told.rfind(rule + "Error attempting to load wad file with unexpected size " +
                                              std::to_string(cut) + " szFORM " + std::to_string(whole.size() - 8),
                                          0) == 0;
            const bool malformed = told.rfind(rule + "Malformed game data: ", 0) == 0;
            EXPECT_TRUE(sizes == Sizes::AsLeft ? sized : malformed) << told;
            EXPECT_EQ(told.find("ERROR in"), std::string::npos) << told;
        }
}

// A script record whose code index names code the program does not have
// (its first, a middle and its last script; an index past the program's
// code, and the highest): the scripts are bound while the game still loads,
// so the box is the loader's, naming the script and its index, then the
// preparation's own; no code has run and no room is entered.
TEST_F(DamagedGameDataRun, AScriptNamingCodeTheProgramLacksShowsTheLoadersMessage) {
    std::ifstream file(PackAppGame(), std::ios::binary);
    const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    size_t scpt = 0;
    for (size_t at = 8; at + 8 <= whole.size(); at += 8 + U32(whole, at + 4))
        if (std::memcmp(whole.data() + at, "SCPT", 4) == 0) scpt = at + 8;
    ASSERT_NE(scpt, 0u);
    const uint32_t count = U32(whole, scpt);
    ASSERT_GT(count, 2u);
    const std::string rule = "\r\n___________________________________________\r\n";
    for (uint32_t script : {0u, count / 2, count - 1})
        for (uint32_t index : {100000u, 0x7FFFFFFFu}) {
            SCOPED_TRACE("script " + std::to_string(script) + ", code index " + std::to_string(index));
            std::vector<uint8_t> image = whole;
            const uint32_t record = U32(image, scpt + 4 + 4 * script);
            ASSERT_NE(record, 0u);
            const std::string name = reinterpret_cast<const char*>(image.data() + U32(image, record));
            PutU32(image, record + 4, index);
            const ProgramRunResult result = RunOn(image);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.lastRoom, "");
            EXPECT_EQ(result.messages,
                      (std::vector<std::string>{rule + "COMPILATION ERROR in Script: " + name + "\r\ncode index " +
                                                    std::to_string(index) + " is not in the program\r\n",
                                                "Failed to compile the scripts."}));
        }
}

}  // namespace
