// Every ready-made kit of the palette run by orvena-run as a user runs a
// program file: each passes the pre-run check, runs its 90 frames, ends with
// exit code 0 and no message box, and leaves a frame that shows something
// besides the plain background. The kit that plays a melody is heard: its
// run writes the sound it plays to a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <map>
#include <string>

#include "app/runhost/tests/orvena_run_process.h"

namespace fs = std::filesystem;

namespace {

// The kit files, as the palette names them.
const char* const kKits[] = {
    "gioco_direzioni.txt", "area_rettangolo.txt", "frazioni.txt",       "grafico.txt",           "goniometro.txt",
    "effetto_pulsante.txt", "operatori_logici.txt", "grafica_con_finche.txt", "trova_giorno.txt", "fra_martino.txt",
    "gioco_click_tempo.txt", "gioco_foglie.txt",  "gioco_inseguimento.txt", "gioco_automobile.txt", "colore_rgb.txt",
    "colore_hsv.txt",      "crittografia.txt",
};

// The share of the frame's pixels that are not its most common colour.
double Drawn(const KeptFrame& frame) {
    std::map<uint32_t, size_t> counts;
    for (size_t k = 0; k + 3 < frame.rgba.size(); k += 4)
        ++counts[uint32_t(frame.rgba[k]) | uint32_t(frame.rgba[k + 1]) << 8 | uint32_t(frame.rgba[k + 2]) << 16];
    size_t most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    const size_t all = frame.rgba.size() / 4;
    return all ? double(all - most) / double(all) : 0;
}

// Of the samples the run played (32-bit float, as the mixer hands them to
// the output): how many are heard, above a hundredth of full scale.
size_t HeardSamples(const fs::path& speakers) {
    std::ifstream file(speakers, std::ios::binary);
    size_t heard = 0;
    float sample = 0;
    while (file.read(reinterpret_cast<char*>(&sample), sizeof sample))
        if (std::fabs(sample) > 0.01f) ++heard;
    return heard;
}

TEST(KitsOrvenaRun, EveryKitRunsNinetyFramesCleanlyAndDrawsSomething) {
    const fs::path dir = fs::temp_directory_path() / ("kits_orvena_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* kit : kKits) {
        SCOPED_TRACE(kit);
        const fs::path program = fs::path(ORVENA_GAMEDATA_DIR) / "kit pronti" / kit;
        ASSERT_TRUE(fs::exists(program));
        const fs::path png = dir / "ultimo.png", speakers = dir / "speakers.raw";
        fs::remove(png);
        fs::remove(speakers);
        const bool melody = std::string(kit) == "fra_martino.txt";
        const std::string sound = melody ? " --sound " + speakers.string() : "";
        const ProcessRun run = RunCommand(std::string(ORVENA_RUN) + " '" + program.string() + "' --frames 90 --png " +
                                          png.string() + sound + " 2>/dev/null");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("MESSAGE"), std::string::npos) << run.output;
        const KeptFrame frame = ReadKeptFrame(png);
        ASSERT_FALSE(frame.rgba.empty());
        EXPECT_GT(Drawn(frame), 0.001) << "only the background";
        // A twentieth of a second of stereo at 48000 Hz, at the least.
        if (melody) {
            EXPECT_GT(HeardSamples(speakers), 4800u) << "a silent melody";
        }
    }
    fs::remove_all(dir);
}

}  // namespace
