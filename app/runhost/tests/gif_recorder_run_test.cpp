// "crea gif animata" in a running program on the application's own game
// data: the GIF it leaves in the save area, read back by giflib (frames,
// size, delay), and what a recording cut short by the end of the run or a
// name leaving the save area leaves behind.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "runtime/world/run_state.h"

namespace {

using namespace elements_run;

struct GifRead {
    int frames = -1, width = 0, height = 0;
    std::vector<int> delays;
};

GifRead ReadGif(const std::filesystem::path& path) {
    GifRead read;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return read;
    if (DGifSlurp(gif) == GIF_OK) {
        read.frames = gif->ImageCount;
        read.width = gif->SWidth;
        read.height = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock control;
            read.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
        }
    }
    DGifCloseFile(gif, &error);
    return read;
}

class GifRecorderRun : public ElementsRun {
protected:
    GifRecorderRun() : ElementsRun("gif_recorder_run") {}
};

TEST_F(GifRecorderRun, RecordingsSaveTheirFramesAtThreeHundredthsEach) {
    struct Case {
        const char* labels;
        int runFrames;
        int frames, width, height;
    } const cases[] = {
        {"(SECONDI: 1) (NOME: \"prova.gif\")", 40, 30, 100, 100},
        {"(SECONDI: 1.01) (LARGHEZZA: 10) (ALTEZZA: 5000) (NOME: \"prova.gif\")", 40, 31, 32, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels);
        std::filesystem::remove(SaveArea() / "prova.gif");
        std::string before, after;
        const ProgramRunResult result =
            Run(std::string("INIZIA\ncrea gif animata --> ") + c.labels + "\nCICLO CONTINUO\n", c.runFrames,
                [&](int frames) {
                    const std::string caption = Rh_String(Rh_Call(nullptr, nullptr, g_fn_window_get_caption));
                    if (frames == 1) before = caption;
                    if (frames == c.runFrames - 1) after = caption;
                });
        EXPECT_EQ(result.exitCode, 0);
        const GifRead gif = ReadGif(SaveArea() / "prova.gif");
        EXPECT_EQ(gif.frames, c.frames);
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);
        EXPECT_EQ(gif.delays, std::vector<int>(size_t(c.frames), 3));
        EXPECT_EQ(after, before) << "the caption is the run's own again";
        EXPECT_TRUE(result.messages.empty()) << result.messages.front();
    }
}

// No seconds: the recorder ends on its second step without a frame.
TEST_F(GifRecorderRun, ZeroSecondsEndAtOnceWithoutAFrame) {
    std::vector<int> recorders;
    double taken = 0;
    Run("INIZIA\ncrea gif animata --> (SECONDI: 0) (NOME: \"zero.gif\")\nCICLO CONTINUO\n", 6, [&](int) {
        const std::vector<CInstance*> found = InstancesOf(71);
        recorders.push_back(int(found.size()));
        for (CInstance* r : found) taken = std::max(taken, Rh_Real(r, g_var_frame_count));
    });
    EXPECT_EQ(taken, 0);
    ASSERT_GE(recorders.size(), 5u);
    EXPECT_EQ(recorders[1], 1) << "made in the start section";
    EXPECT_EQ(recorders[4], 0) << "gone after its second step";
}

// Two seconds take 60 frames, saved on the recorder's 62nd step: not yet
// at the 61st.
TEST_F(GifRecorderRun, TwoSecondsAreSavedOnTheSixtySecondStep) {
    std::vector<bool> there;
    Run("INIZIA\ncrea gif animata --> (SECONDI: 2) (NOME: \"due.gif\")\nCICLO CONTINUO\n", 70, [&](int) {
        there.push_back(std::filesystem::exists(SaveArea() / "due.gif"));
    });
    const auto first = std::find(there.begin(), there.end(), true);
    ASSERT_NE(first, there.end());
    // The recorder is made in the start section, at the run's first step.
    const long savedBefore = first - there.begin();
    EXPECT_GE(savedBefore, 62);
    EXPECT_LE(savedBefore, 64);
    EXPECT_EQ(ReadGif(SaveArea() / "due.gif").frames, 60);
}

// The name would leave the save area: no file, and the run ends with the
// file message naming it; so the other recorder, still taking frames, is
// cut short and writes no file either.
TEST_F(GifRecorderRun, ACutShortOrEscapingRecordingWritesNothing) {
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea gif animata --> (SECONDI: 5) (NOME: \"lunga.gif\")\n"
        "crea gif animata --> (SECONDI: 0) (NOME: \"../fuori.gif\")\n"
        "CICLO CONTINUO\n",
        20);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.lastRoom, "Editor");
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].rfind("Errore nell'uso di un file:", 0), 0u) << result.messages[0];
    EXPECT_NE(result.messages[0].find("\t../fuori.gif\r\n"), std::string::npos) << result.messages[0];
    EXPECT_NE(result.messages[0].find("Esecuzione fallita: Il nome del file non può essere un percorso assoluto"),
              std::string::npos)
        << result.messages[0];
    EXPECT_FALSE(std::filesystem::exists(SaveArea() / "lunga.gif"));
    EXPECT_FALSE(std::filesystem::exists(SaveArea().parent_path() / "fuori.gif"));
}

// The program leaves the run while the recorder is at work: no file, and the
// window's caption no longer shows the recording's progress.
TEST_F(GifRecorderRun, LeavingTheRunWhileRecordingPutsTheCaptionBack) {
    std::vector<std::string> captions;
    std::vector<int> rooms;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "t = 0\n"
        "crea gif animata --> (SECONDI: 5) (NOME: \"interrotta.gif\")\n"
        "CICLO CONTINUO\n"
        "t = t + 1\n"
        "se t = 10 allora\n"
        "esci dal programma.\n",
        20, [&](int) {
            captions.push_back(Rh_String(Rh_Call(nullptr, nullptr, g_fn_window_get_caption)));
            rooms.push_back(g_CurrentRoomIndex);
        });
    EXPECT_EQ(result.lastRoom, "Editor");
    const auto recording = [](const std::string& caption) {
        return caption.find("Creazione immagine animata") != std::string::npos;
    };
    EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), recording)) << "the progress was shown while recording";
    ASSERT_FALSE(rooms.empty());
    EXPECT_EQ(rooms.back(), kRoomEditor);
    EXPECT_FALSE(recording(captions.back())) << captions.back();
    EXPECT_FALSE(std::filesystem::exists(SaveArea() / "interrotta.gif"));
}

}  // namespace
