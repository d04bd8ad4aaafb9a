// Undo and redo of edits that reach more than one slide, with a real keyboard:
// a paste that runs onto more slides and an Enter that moves a full slide's
// last line on are each one step back, every slide's text given back byte
// for byte in the crash copy and the slides' tabs as they were, and one step
// forward again.
#include <cstdlib>
#include <vector>

#include "app/program/tests/realwindow/real_window.h"

namespace {

constexpr int kCodeX = 400, kCodeY = 58;

std::string Numbered(int from, int to, const char* end) {
    std::string text;
    for (int k = from; k <= to; ++k) text += "riga " + std::to_string(k) + (k < to ? "\n" : end);
    return text;
}

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// The tabs standing down the right edge at the places of a program of at
// most four slides, 140 pixels apart: pictures that stand out of the edge's
// colour below them all.
int TabsShown(const RwImage& shot) {
    const uint32_t edge = shot.Pixel(1290, 660);
    const auto apart = [edge](uint32_t c) {
        for (int shift : {16, 8, 0})
            if (std::abs(Channel(c, shift) - Channel(edge, shift)) > 8) return true;
        return false;
    };
    int tabs = 0;
    for (int k = 0; k < 4; ++k) tabs += shot.Count(1282, 60 + 140 * k, 1298, 100 + 140 * k, apart) >= 50;
    return tabs;
}

// The toolbar's "Annulla" icon, pixel by pixel.
std::vector<uint32_t> UndoIcon(const RwImage& shot) {
    std::vector<uint32_t> pixels;
    for (int y = 5; y < 41; ++y)
        for (int x = 972; x < 1008; ++x) pixels.push_back(shot.Pixel(x, y));
    return pixels;
}

class EditorUndo : public RealWindowTest {
protected:
    // The editor started and the "Annulla" icon as it stands with nothing to undo.
    bool Open() {
        if (!StartOrvena()) return false;
        Rw_Click(rw, kCodeX, kCodeY);
        dimmed = UndoIcon(Rw_Shot(rw));
        return true;
    }
    bool UndoLit() { return UndoIcon(Rw_Shot(rw)) != dimmed; }
    bool CopyIs(const std::string& text) { return Rw_Backup(rw) == Rw_Crlf(text); }
    std::vector<uint32_t> dimmed;
};

// A program typed, all of it selected and 120 lines pasted over it: four
// slides. Ctrl+Z gives the program back on one slide, the icon lit before
// it; Ctrl+Y the four slides; Ctrl+Z again, and a key types behind the
// program.
TEST_F(EditorUndo, APasteOntoFourSlidesOverATypedProgramUndoesAndRedoesWhole) {
    if (!Open()) return;
    const std::string program = "INIZIA\nx = 1\nCICLO CONTINUO\nscrivi x";
    Rw_Type(rw, program, 15);
    ASSERT_TRUE(Rw_WaitFor([&] { return CopyIs(program); })) << Rw_Backup(rw);
    const std::string pasted = Numbered(1, 120, "\n");
    ASSERT_TRUE(Rw_SetClipboard(rw, pasted)) << "xclip could not offer the text";
    Rw_Key(rw, "ctrl+a ctrl+v", 40);
    ASSERT_TRUE(Rw_WaitFor([&] { return CopyIs(pasted) && TabsShown(Rw_Shot(rw)) == 4; })) << Rw_Backup(rw).size() << " bytes";
    EXPECT_TRUE(Rw_WaitFor([&] { return UndoLit(); })) << "the paste can be undone";
    Rw_Shot(rw, "pasted.png");

    Rw_Key(rw, "ctrl+z", 40);
    EXPECT_TRUE(Rw_WaitFor([&] { return CopyIs(program) && TabsShown(Rw_Shot(rw)) == 0; }))
        << Rw_Backup(rw).substr(0, 200) << "\n" << TabsShown(Rw_Shot(rw)) << " tabs";
    Rw_Shot(rw, "undone.png");

    Rw_Key(rw, "ctrl+y", 40);
    EXPECT_TRUE(Rw_WaitFor([&] { return CopyIs(pasted) && TabsShown(Rw_Shot(rw)) == 4; }))
        << Rw_Backup(rw).substr(0, 200) << "\n" << TabsShown(Rw_Shot(rw)) << " tabs";
    Rw_Shot(rw, "redone.png");

    Rw_Key(rw, "ctrl+z", 40);
    ASSERT_TRUE(Rw_WaitFor([&] { return CopyIs(program); })) << Rw_Backup(rw).substr(0, 200);
    Rw_Type(rw, "Z", 30);
    EXPECT_TRUE(Rw_WaitFor([&] { return CopyIs(program + "Z"); })) << Rw_Backup(rw).substr(0, 200);
}

// The same paste into the empty box of a fresh editor, its first edit:
// Ctrl+Z empties the box again and leaves nothing more to undo.
TEST_F(EditorUndo, APasteOntoFourSlidesIntoTheEmptyBoxUndoesAndRedoesWhole) {
    if (!Open()) return;
    const std::string pasted = Numbered(1, 120, "\n");
    ASSERT_TRUE(Rw_SetClipboard(rw, pasted)) << "xclip could not offer the text";
    Rw_Key(rw, "ctrl+v", 40);
    ASSERT_TRUE(Rw_WaitFor([&] { return CopyIs(pasted) && TabsShown(Rw_Shot(rw)) == 4; })) << Rw_Backup(rw).size() << " bytes";
    EXPECT_TRUE(Rw_WaitFor([&] { return UndoLit(); })) << "the paste can be undone";

    Rw_Key(rw, "ctrl+z", 40);
    EXPECT_TRUE(Rw_WaitFor([&] { return CopyIs("") && TabsShown(Rw_Shot(rw)) == 0 && !UndoLit(); }))
        << Rw_Backup(rw).size() << " bytes, " << TabsShown(Rw_Shot(rw)) << " tabs";
    Rw_Shot(rw, "undone.png");

    Rw_Key(rw, "ctrl+y", 40);
    EXPECT_TRUE(Rw_WaitFor([&] { return CopyIs(pasted) && TabsShown(Rw_Shot(rw)) == 4; }))
        << Rw_Backup(rw).size() << " bytes, " << TabsShown(Rw_Shot(rw)) << " tabs";
}

// A slide of 40 lines and Enter at the end of the last: its line goes on
// to a new slide, which the box shows. Ctrl+Z gives back the one slide of 40
// lines, Ctrl+Y the two slides as the Enter left them.
TEST_F(EditorUndo, EnterThatMovesALineOntoANewSlideUndoesAndRedoesWhole) {
    if (!Open()) return;
    const std::string forty = Numbered(1, 40, "");
    ASSERT_TRUE(Rw_SetClipboard(rw, forty)) << "xclip could not offer the text";
    Rw_Key(rw, "ctrl+v", 40);
    ASSERT_TRUE(Rw_WaitFor([&] { return CopyIs(forty); })) << Rw_Backup(rw).size() << " bytes";
    Rw_Key(rw, "Return", 40);
    std::string entered;
    ASSERT_TRUE(Rw_WaitFor([&] {
        entered = Rw_Backup(rw);
        return entered != Rw_Crlf(forty) && TabsShown(Rw_Shot(rw)) == 2;
    })) << entered.size() << " bytes, " << TabsShown(Rw_Shot(rw, "entered.png")) << " tabs";
    EXPECT_NE(entered.find("riga 39\r\n"), std::string::npos);
    EXPECT_NE(entered.find("riga 40\r\n"), std::string::npos);
    Rw_Shot(rw, "entered.png");

    Rw_Key(rw, "ctrl+z", 40);
    EXPECT_TRUE(Rw_WaitFor([&] { return CopyIs(forty) && TabsShown(Rw_Shot(rw)) == 0; }))
        << Rw_Backup(rw).substr(Rw_Backup(rw).size() > 60 ? Rw_Backup(rw).size() - 60 : 0);
    Rw_Shot(rw, "undone.png");

    Rw_Key(rw, "ctrl+y", 40);
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Backup(rw) == entered && TabsShown(Rw_Shot(rw)) == 2; }))
        << Rw_Backup(rw).substr(Rw_Backup(rw).size() > 60 ? Rw_Backup(rw).size() - 60 : 0);
    Rw_Shot(rw, "redone.png");
}

}  // namespace
