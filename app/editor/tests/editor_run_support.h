// The editor as a user meets it: the real program from its first room, on
// the application's game data and a save area of the test's own, with keys,
// text, the mouse and the window's close button pushed as the system
// delivers them and the presented frame read back (1300 x 700). Time is the
// text-box tests' clock, which moves only when the runtime waits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/editor/editor_screen.h"
#include "runtime/host/room_table.h"
#include "runtime/world/run_state.h"
#include "app/widgets/tests/text_box_run_support.h"

namespace editor_test {

using text_box_test::Timeline;

constexpr int kEditorWidth = 1300, kEditorHeight = 700;

class EditorRun : public text_box_test::TextBoxRun {
public:
    // The user has met the welcome of a first start (and its tour) before,
    // unless the test starts from a save area the program has never seen.
    bool firstStart = false;

    ProgramRunResult RunEditor(int frames, const Timeline& timeline, std::vector<std::string> fileChoices = {}) {
        if (!firstStart && !std::filesystem::exists(SaveArea() / "setting.ini"))
            WriteSaveFile("setting.ini", "[Orvena]\r\nprima_volta=\"0\"\r\n");
        ProgramRunOptions options;
        options.fileChoices = std::move(fileChoices);
        options.editor = true;
        options.frames = frames;
        options.out = stderr;
        options.runnerArguments = {"-game", PackAppGame()};
        options.beforeFrame = [&](int f) {
            if (auto it = timeline.at.find(f); it != timeline.at.end()) it->second();
        };
        return Program_Run(options);
    }

    static CInstance* Editor() { return Ed_Controller(); }
    // The page a hidden slide's rewrite leaves, drawn at every frame (the first
    // run) and at rest (the second): `setup` lays the slides out and `rewrite`
    // changes one between the two frames kept. The rewrite must renumber the
    // page, and the page at rest must show what the page drawn every frame does.
    void ExpectTheIdlePageRenumbered(const std::function<void()>& setup, const std::function<void()>& rewrite) {
        std::vector<uint8_t> frames[2][2];
        for (int run = 0; run < 2; ++run) {
            Ed_Rest(run == 0);
            Timeline t;
            // The cursor lit without a fade in both runs (as after a key).
            t.Wait(4).Do([&] {
                Move(600, 300);
                SetVar(Box(), g_var_cursor_style, 0.0);
                setup();
            });
            t.Wait(12).Do([&, run] {
                frames[run][0] = EditorFrame();
                rewrite();
            });
            t.Wait(4).Do([&, run] { frames[run][1] = EditorFrame(); });
            RunEditor(t.frame + 1, t);
            std::filesystem::remove_all(SaveArea());
        }
        Ed_Rest(true);
        ASSERT_FALSE(frames[1][0].empty());
        EXPECT_FALSE(frames[1][0] == frames[1][1]) << "the new text's lines renumber the page";
        EXPECT_TRUE(frames[0][0] == frames[1][0]);
        EXPECT_TRUE(frames[0][1] == frames[1][1]) << "the idle page shows the new numbers";
    }

    static RValue Box() { return Editor() ? Rh_Get(Editor(), g_var_box) : RValue(); }
    static std::string Shown() { return Editor() ? TextOf(Box()) : std::string("<no editor>"); }
    static std::string Room() {
        const char* name = Room_GetName(g_CurrentRoomIndex);
        return name ? name : "";
    }

    static std::vector<uint8_t> EditorFrame() {
        std::vector<uint8_t> frame(size_t(kEditorWidth) * kEditorHeight * 4);
        if (!PlatGpu_ReadWindowPixels(0, 0, kEditorWidth, kEditorHeight, frame.data())) frame.clear();
        return frame;
    }
    static uint32_t Pixel(const std::vector<uint8_t>& frame, int x, int y) {
        if (frame.size() != size_t(kEditorWidth) * kEditorHeight * 4) return 0xFFFFFFFFu;
        return FramePixel(frame, kEditorWidth, x, y);
    }
    // Pixels of the frame in the box from (x1, y1) to (x2, y2) near a colour.
    static int CountIn(const std::vector<uint8_t>& frame, int x1, int y1, int x2, int y2, uint32_t colour, int tolerance) {
        if (frame.size() != size_t(kEditorWidth) * kEditorHeight * 4) return -1;
        int count = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (NearColour(FramePixel(frame, kEditorWidth, x, y), colour, tolerance)) ++count;
        return count;
    }
    // Pixels that are not white: the glyphs drawn on the code area.
    static int Inked(const std::vector<uint8_t>& frame, int x1, int y1, int x2, int y2) {
        return (x2 - x1 + 1) * (y2 - y1 + 1) - CountIn(frame, x1, y1, x2, y2, 0xFFFFFF, 24);
    }

    std::string SaveFile(const char* name) const {
        std::ifstream in(SaveArea() / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void WriteSaveFile(const char* name, const std::string& bytes) const {
        std::filesystem::create_directories(SaveArea());
        std::ofstream(SaveArea() / name, std::ios::binary) << bytes;
    }

    // A builtin called as the program calls it.
    static RValue Builtin(const char* name, std::vector<RValue> args = {}) {
        return Call(Editor(), name, std::move(args));
    }
    // The colour a builtin gives, as Pixel gives it (blue in the high byte).
    static uint32_t FrameColour(double colour) {
        const uint32_t c = uint32_t(int64_t(colour));
        return c & 0xFFFFFF;
    }

    static void CloseButton() { PushedEvents_Window(g_hWnd, SDL_WINDOWEVENT_CLOSE); }
};

// Lines typed into the code box, Enter between them, two frames a piece.
inline Timeline& TypeLines(Timeline& t, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        for (size_t at = 0; at < line.size(); at += 24) {
            std::string piece = line.substr(at, 24);
            t.Do([piece] { text_box_test::TextBoxRun::Type(piece.c_str()); }, 2);
        }
        if (i + 1 < lines.size()) {
            t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_RETURN, true); });
            t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_RETURN, false); });
        }
    }
    return t;
}

}  // namespace editor_test
