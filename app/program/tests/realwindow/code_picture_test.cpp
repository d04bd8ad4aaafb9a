// The picture of the code (the toolbar's camera) as a student makes it
// after a run: the width set on the export screen's slider, "Salva
// immagine", and the PNG file the desktop's save dialog named. Its code
// lines are the editor's own pixels, copied one for one at every width the
// slider offers, and its white code panel, in the file and in the screen's
// preview, ends at the picture's frame.
#include "app/program/tests/realwindow/real_window.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kProgram = "INIZIA\nx = \"dalla di dd cc\"\nCICLO CONTINUO\n";
// Where the export screen shows its dark background the editor's page is
// white: (1000, 500) tells one from the other.
// The editor's rows the capture copies start at 47 and land at 50 in the
// picture, its columns 20 to the right; the program's second line (the
// text of d's and c's) is the band of rows 65 to 79.
constexpr int kStripTop = 47, kPictureX = 20, kPictureY = 50;
constexpr int kLineTop = 65, kLineBottom = 80;
// The page, right of the line numbers' strip, which is drawn see-through.
constexpr int kPageLeft = 45;
// The frame's right edge stands 50 pixels inside the picture's width; the
// preview shows the picture at (50, 350) of the export screen.
constexpr int kFrameInset = 50, kPreviewX = 50, kPreviewY = 350;
// The width slider: its track from x 50, 400 long, for 400 to 1200 pixels;
// its knob's middle on row 148.
constexpr int kTrackX = 50, kKnobY = 148, kWidthMin = 400;

std::string Typed(RealWindow& rw) {
    std::string text = Rw_Backup(rw);
    std::erase(text, '\r');
    return text;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool ReadPng(const std::string& path, Picture& picture) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGBA;
    picture.width = int(png.width), picture.height = int(png.height);
    picture.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    return png_image_finish_read(&png, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

bool White(uint32_t c) { return Near(c, 0xFFFFFF, 8); }

// The save dialog's program: it names the file the next export goes to.
struct SaveDialog {
    fs::path folder = fs::temp_directory_path() / ("orvena-export-dialog-" + std::to_string(getpid()));
    SaveDialog() { fs::create_directories(folder); }
    ~SaveDialog() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void Answer(const std::string& file) {
        const fs::path program = folder / "zenity";
        std::ofstream(program) << "#!/bin/sh\necho '" << file << "'\n";
        chmod(program.c_str(), 0755);
    }
};

class CodePicture : public RealWindowTest {
protected:
    // F5 held until the run's window is up, Escape held until the editor's
    // page is back, and the editor settled: the application surface the
    // export draws into was last the run room's.
    void RunAndComeBack() {
        int w = 0, h = 0;
        Rw_Xdotool(rw, {"keydown", "F5"});
        const bool ran = Rw_WaitFor([&] { return Rw_ClientSize(rw, w, h) && w == 1000; });
        Rw_Xdotool(rw, {"keyup", "F5"});
        ASSERT_TRUE(ran) << Rw_Log(rw);
        Rw_Xdotool(rw, {"keydown", "Escape"});
        const bool back = Rw_WaitFor([&] { return Rw_ClientSize(rw, w, h) && w == kRwRoomWidth; });
        Rw_Xdotool(rw, {"keyup", "Escape"});
        ASSERT_TRUE(back) << Rw_Log(rw);
        Rw_Settle(rw);
    }

    // The knob dragged to the width's place, the button let go only once
    // the screen shows it there.
    void SetWidth(int width) {
        const std::string w = std::to_string(rw.window);
        const int from = kTrackX + (800 - kWidthMin) / 2, to = kTrackX + (width - kWidthMin) / 2;
        if (to == from) return;
        const auto knobAt = [&](int x) { return Near(Rw_Shot(rw).Pixel(x, kKnobY), 0xE6F0E6, 6); };
        ASSERT_TRUE(Rw_WaitFor([&] { return knobAt(from); })) << "no knob at " << from;
        Rw_Xdotool(rw, {"mousemove", "--window", w, std::to_string(from), std::to_string(kKnobY), "mousedown", "1"});
        Rw_Xdotool(rw, {"mousemove", "--window", w, std::to_string((from + to) / 2), std::to_string(kKnobY)});
        Rw_Xdotool(rw, {"mousemove", "--window", w, std::to_string(to), std::to_string(kKnobY)});
        const bool moved = Rw_WaitFor([&] { return knobAt(to) && !knobAt(from); });
        Rw_Xdotool(rw, {"mouseup", "1"});
        ASSERT_TRUE(moved) << "the knob did not follow to " << to;
    }
};

TEST_F(CodePicture, EveryWidthCopiesTheCodeAsTypedWithinTheFrame) {
    SaveDialog dialog;
    RwOptions options;
    options.environment = {{"PATH", dialog.folder.string() + ":/usr/bin:/bin"}};
    if (!StartOrvena(options)) return;
    Rw_Click(rw, 400, 58);
    ASSERT_TRUE(Rw_SetClipboard(rw, kProgram)) << "xclip could not offer the text";
    Rw_Key(rw, "ctrl+v", 40);
    ASSERT_TRUE(Rw_WaitFor([&] { return Typed(rw) == kProgram; })) << Typed(rw);

    for (const int width : {800, kWidthMin, 1200}) {
        SCOPED_TRACE(width);
        RunAndComeBack();
        // The editor as it stands when the camera is pressed: the pointer
        // over the camera, off the page.
        Rw_MoveWindowPointer(rw, 910, 23);
        RwImage editor;
        ASSERT_TRUE(Rw_WaitFor([&] { return (editor = Rw_Shot(rw, "editor-" + std::to_string(width) + ".png")).width == kRwRoomWidth; }));
        Rw_Click(rw, 910, 23);
        ASSERT_TRUE(Rw_WaitFor([&] { return !White(Rw_Shot(rw).Pixel(1000, 500)); })) << "no export screen";
        SetWidth(width);
        const int frameRight = width - kFrameInset;
        // The preview: the panel's white stops at the frame, and the
        // screen's background shows beyond it.
        const int previewRow = kPreviewY + kPictureY + (kLineTop + 8 - kStripTop);
        // The preview of the width before may still show for a frame or
        // two: the check waits for this width's, and a panel that runs past
        // its frame never reaches it.
        RwImage preview;
        int outside = -1;
        EXPECT_TRUE(Rw_WaitFor([&] {
            preview = Rw_Shot(rw);
            outside = preview.Count(kPreviewX + frameRight + 1, previewRow, kPreviewX + width, previewRow + 1, White);
            return White(preview.Pixel(kPreviewX + frameRight - 10, previewRow)) && outside == 0;
        }));
        EXPECT_EQ(outside, 0) << "the preview's panel runs past its frame at x " << kPreviewX + frameRight;
        Rw_Shot(rw, "preview-" + std::to_string(width) + ".png");

        const std::string file = rw.folder + "/code-" + std::to_string(width) + ".png";
        dialog.Answer(file);
        Rw_Click(rw, 1140, 225);
        Picture picture;
        ASSERT_TRUE(Rw_WaitFor([&] { return fs::exists(file) && ReadPng(file, picture); })) << Rw_Log(rw);
        ASSERT_EQ(picture.width, width);
        // The line of d's and c's, and the rest of its rows of the page within
        // the frame, pixel for pixel as the editor drew it. (The copies that
        // build the picture's alpha leave a glyph's edge a few levels off.)
        int differ = 0, inked = 0;
        for (int y = kLineTop; y < kLineBottom; ++y)
            for (int x = kPageLeft; x + kPictureX < frameRight; ++x) {
                const uint8_t* p = picture.At(x + kPictureX, y - kStripTop + kPictureY);
                const uint32_t copied = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                const uint32_t drawn = editor.Pixel(x, y);
                differ += !Near(copied, drawn, 12);
                inked += !White(drawn);
            }
        EXPECT_GT(inked, 100) << "no text in the editor's line";
        EXPECT_EQ(differ, 0) << "pixels of the line that are not the editor's";
        // Beyond the frame the picture is clear.
        int beyond = 0;
        for (int y = kLineTop; y < kLineBottom; ++y)
            for (int x = frameRight + 1; x < width; ++x) beyond += picture.At(x, y - kStripTop + kPictureY)[3] != 0;
        EXPECT_EQ(beyond, 0) << "the picture's panel runs past its frame at x " << frameRight;
        // The editor's page again, where the screen's background was.
        ASSERT_TRUE(Rw_WaitFor([&] { return White(Rw_Shot(rw).Pixel(1000, 500)); })) << "still on the export screen";
        Rw_Settle(rw);
    }
}

}  // namespace
