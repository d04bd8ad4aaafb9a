// The editor's main road, run as a user meets it: the first start, typing,
// the run button and F5, a refused program, the close button, the crash copy
// and its one-window lock, and the options that change the page.
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <thread>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/editor/tests/editor_run_support.h"
#include "app/interpreter/untaken_statements.h"
#include "runtime/io/ini_file.h"
#include "runtime/io/load_save.h"
#include "app/widgets/text_box.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"

namespace editor_test {
namespace {

// The headless window's drawable ends here: the offscreen display is 1024
// pixels wide, so what the editor draws further right cannot be read back.
constexpr int kSeen = 1020;

const std::vector<std::string> kCircleProgram = {
    "INIZIA", "CICLO CONTINUO", "disegna cerchio --> (X: 100) (Y: 100) (RAGGIO: 20) (COLORE: rosso)"};

std::string Joined(const std::vector<std::string>& lines, const char* end) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? end : "") + lines[i];
    return text;
}

TEST_F(EditorRun, TheFirstStartShowsTheCodeAreaTheGutterAndTheToolbarWithTheBoxEnabled) {
    std::vector<uint8_t> frame;
    double enabled = -1, strip = -1;
    Timeline t;
    t.Wait(6).Do([&] {
        frame = EditorFrame();
        enabled = Var(Box(), g_var_enabled);
        strip = Rh_Number(Builtin("make_colour_hsv", {RValue(96), RValue(150), RValue(150)}));
    });
    const ProgramRunResult result = RunEditor(8, t);
    EXPECT_EQ(result.lastRoom, "Editor");
    EXPECT_TRUE(result.messages.empty());
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(enabled, 1);
    const uint32_t band = FrameColour(strip);
    // Between the palette's icons, which stand 18 pixels either side of
    // their centres.
    EXPECT_TRUE(NearColour(Pixel(frame, 480, 30), band, 2)) << std::hex << Pixel(frame, 480, 30);
    EXPECT_TRUE(NearColour(Pixel(frame, 1015, 10), band, 2)) << std::hex << Pixel(frame, 1015, 10);
    EXPECT_EQ(Pixel(frame, 600, 400), 0xFFFFFFu);
    // The gutter: white at 0.8 over the room's colour, left of the code area.
    uint32_t gutter = 0;
    for (int shift : {16, 8, 0}) gutter |= uint32_t(0.8 * 255 + 0.2 * ((band >> shift) & 0xFF) + 0.5) << shift;
    EXPECT_TRUE(NearColour(Pixel(frame, 20, 600), gutter, 3)) << std::hex << Pixel(frame, 20, 600);
}

TEST_F(EditorRun, TypedTextShowsRunsOnF5AndComesBackIntactAfterEscape) {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::string> rooms;
    std::vector<uint8_t> typed, run;
    std::vector<double> widths;
    std::string shownBefore, shownAfter, codeAtRun;
    Timeline t;
    t.Wait(4);
    TypeLines(t, kCircleProgram).Wait(4).Do([&] {
        typed = EditorFrame();
        shownBefore = Shown();
        Builtin("draw_set_font", {Rh_GetGlobal(g_var_font)});
        for (const std::string& line : kCircleProgram) widths.push_back(Rh_Number(Builtin("string_width", {Rh_Text(line)})));
    });
    t.Do([] { Key(SDL_SCANCODE_F5, true); });
    t.Do([] { Key(SDL_SCANCODE_F5, false); });
    const int watchFrom = t.frame;
    for (int k = 0; k < 6; ++k)
        t.Do([&] {
            rooms.push_back(Room());
            frames.push_back(EditorFrame());
        });
    t.Wait(10).Do([&] {
        run = Frame();
        codeAtRun = SaveFile("code.txt");
        Key(SDL_SCANCODE_ESCAPE, true);
    });
    t.Do([] { Key(SDL_SCANCODE_ESCAPE, false); }).Wait(20).Do([&] { shownAfter = Shown(); });
    const ProgramRunResult result = RunEditor(t.frame + 2, t);
    (void)watchFrom;

    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(shownBefore, Joined(kCircleProgram, "\n"));
    for (size_t k = 0; k < kCircleProgram.size(); ++k) {
        const int top = 50 + 15 * int(k), right = 50 + int(widths[k]);
        EXPECT_GT(Inked(typed, 50, top + 1, right + 1, top + 14), 20) << "line " << k + 1;
        // Nothing right of the line but, on the last line, the cursor.
        EXPECT_LE(Inked(typed, right + 6, top + 1, kSeen, top + 14), k + 1 == kCircleProgram.size() ? 40 : 0)
            << "line " << k + 1;
    }
    EXPECT_EQ(Inked(typed, 50, 100, kSeen, 140), 0) << "below the text";

    // One frame covered by the waiting notice while still in the editor; the
    // next step is in the run room.
    int overlay = -1;
    for (size_t k = 0; k < frames.size(); ++k)
        if (overlay < 0 && rooms[k] == "Editor" && NearColour(Pixel(frames[k], 100, 650), 0x1E1E1E, 12) &&
            NearColour(Pixel(frames[k], 1000, 60), 0x4E4E4E, 12))
            overlay = int(k);
    ASSERT_GE(overlay, 0) << "no frame shows the notice";
    ASSERT_LT(size_t(overlay + 1), rooms.size());
    EXPECT_EQ(rooms[size_t(overlay) + 1], "main_room");
    EXPECT_EQ(codeAtRun, Joined(kCircleProgram, "\r\n"));
    EXPECT_EQ(codeAtRun.find("filler"), std::string::npos);
    ASSERT_FALSE(run.empty());
    EXPECT_GT(Count(run, 90, 90, 110, 110, 0x0000FF, 40), 200) << "the red disc at (100, 100)";
    EXPECT_EQ(result.lastRoom, "Editor");
    EXPECT_EQ(shownAfter, Joined(kCircleProgram, "\n"));
}

TEST_F(EditorRun, ARefusedProgramStaysInTheEditorWithItsMessageAndLeavesCodeTxt) {
    WriteSaveFile("code.txt", "earlier");
    std::string room;
    bool errorSound = false;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"INIZIA", "INIZIA", "CICLO CONTINUO"}).Wait(2);
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(6).Do([&] { room = Room(); });
    const ProgramRunResult twice = RunEditor(t.frame + 1, t);
    EXPECT_EQ(room, "Editor");
    EXPECT_EQ(twice.lastRoom, "Editor");
    ASSERT_EQ(twice.messages.size(), 1u);
    EXPECT_EQ(twice.messages[0], "ERRORE: non puoi scrivere più volte l'evento INIZIA\r\n\r\n\tAlla riga 2:\r\n\tINIZIA");
    EXPECT_EQ(SaveFile("code.txt"), "earlier");

    // The ended editor left its unsaved work for the next start: not here.
    std::filesystem::remove(SaveArea() / "backup.txt");
    Timeline u;
    u.Wait(4);
    TypeLines(u, {"INIZIA", "CICLO CONTINUO", "se x > 1 {", "disegna cerchio --> (X: 100"}).Wait(2);
    u.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); });
    for (int k = 0; k < 4; ++k)
        u.Do([&] { errorSound = errorSound || Rh_True(Builtin("audio_is_playing", {RValue(11)})); });
    const ProgramRunResult open = RunEditor(u.frame + 1, u);
    EXPECT_EQ(open.lastRoom, "Editor");
    EXPECT_EQ(open.messages, std::vector<std::string>{"ERRORE: una parentesi tonda non è stata chiusa o aperta "
                                                      "correttamente\r\n\r\n\tAlla riga 4:\r\n\tdisegna cerchio --> (X: 100"});
    EXPECT_TRUE(errorSound) << "sound 11 for the unclosed parenthesis";
    EXPECT_EQ(SaveFile("code.txt"), "earlier");

    // The brace the block left open is named by the line that opens it.
    std::filesystem::remove(SaveArea() / "backup.txt");
    Timeline w;
    w.Wait(4);
    TypeLines(w, {"INIZIA", "CICLO CONTINUO", "se x > 1 {", "disegna cerchio --> (X: 100)"}).Wait(2);
    w.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(6);
    const ProgramRunResult block = RunEditor(w.frame + 1, w);
    EXPECT_EQ(block.lastRoom, "Editor");
    EXPECT_EQ(block.messages,
              std::vector<std::string>{"ERRORE: una parentesi graffa non è stata chiusa o aperta correttamente, oppure "
                                       "manca un punto \" . \" alla fine del costrutto \"allora\"\r\n\r\n\tIl blocco "
                                       "che si apre alla riga 3 non viene chiuso:\r\n\tse x > 1 {"});
    EXPECT_EQ(SaveFile("code.txt"), "earlier");
}

TEST_F(EditorRun, ACodeTxtThatCannotBeWrittenKeepsTheEditorAndSaysSo) {
    std::filesystem::create_directories(SaveArea() / "code.txt");
    Timeline t;
    t.Wait(4);
    TypeLines(t, kCircleProgram).Wait(2);
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(6);
    const ProgramRunResult result = RunEditor(t.frame, t);
    EXPECT_EQ(result.lastRoom, "Editor");
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0], "Impossibile scrivere il programma (code.txt): il programma non è stato eseguito.");
}

// The mistyped lines of a program run with F5 are told before its first
// frame, each once, by the line the editor shows it on and that line's text,
// with what is most likely wrong; and the run goes on.
TEST_F(EditorRun, AMistypedCommandRunWithF5IsToldByItsLineAndTheRunGoesOn) {
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"INIZIA", "CICLO CONTINUO", "disegna cerchio --> (X: 100) (Y: 100) (RAGGIO: 20)",
                  "disgna cerchio --> (X: 300) (Y: 100) (RAGGIO: 20)",
                  "disegna cerchiolino --> (X: 300) (Y: 100) (RAGGIO: 20)",
                  "disegna cerchio --> (X: 500) (Y: 100) (RAGIO: 20)"})
        .Wait(2);
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(12);
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    const std::string nearest = "Forse volevi scrivere: disegna cerchio";
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{
                  Stmt_UntakenMessage(4, "disgna cerchio --> (X: 300) (Y: 100) (RAGGIO: 20)", nearest),
                  Stmt_UntakenMessage(5, "disegna cerchiolino --> (X: 300) (Y: 100) (RAGGIO: 20)", nearest),
                  Stmt_UnreadLabelMessage(6, "disegna cerchio --> (X: 500) (Y: 100) (RAGIO: 20)", "disegna cerchio",
                                          "RAGIO", "Forse volevi scrivere: (RAGGIO: 20)")}));
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_EQ(result.exitCode, 0);
}

// A program run with F5 shares the save area with the editor's own files:
// one that overwrites a saved project and the project index is refused
// both writes, each as one of the editor's files, and sent back to the
// editor with the message of the first; both files keep every byte; what it
// may write, it writes.
TEST_F(EditorRun, AProgramRunWithF5CannotOverwriteTheSavedProjects) {
    const std::string project = "INIZIA\r\ndisegna cerchio --> (X: 10) (Y: 10) (RAGGIO: 5)\r\nCICLO CONTINUO";
    const std::string index = "[1]\r\ntitolo=\"mio\"\r\ndata=\"46000.5\"\r\n";
    std::filesystem::create_directories(SaveArea() / "Progetti salvati");
    WriteSaveFile("Progetti salvati/mio.txt", project);
    WriteSaveFile("Progetti salvati/Progetti salvati.ini", index);
    std::vector<std::string> rooms;
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"INIZIA", "scrivi su questo file --> (NOME: \"appunti.txt\") (TESTO: \"ciao\")",
                  "sovrascrivi su questo file --> (NOME: \"Progetti salvati/mio.txt\") (TESTO: \"cancellato\")",
                  "sovrascrivi su questo file --> (NOME: \"Progetti salvati/Progetti salvati.ini\") (TESTO: \"x\")",
                  "CICLO CONTINUO"})
        .Wait(2);
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); });
    for (int k = 0; k < 12; ++k) t.Do([&] { rooms.push_back(Room()); });
    const ProgramRunResult result = RunEditor(t.frame + 1, t);
    EXPECT_NE(std::find(rooms.begin(), rooms.end(), "main_room"), rooms.end()) << "the program never ran";
    EXPECT_EQ(result.lastRoom, "Editor");
    // The first refused write ends the run with its box; the statements
    // after it in the same step run on as after any file fault, and the
    // second refusal, which comes after the run's end, shows none.
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_NE(result.messages[0].find("\tProgetti salvati/mio.txt\r\n"), std::string::npos) << result.messages[0];
    EXPECT_NE(result.messages[0].find("Esecuzione fallita: Il file è uno dei file dell'editor"), std::string::npos)
        << result.messages[0];
    EXPECT_EQ(SaveFile("Progetti salvati/mio.txt"), project);
    EXPECT_EQ(SaveFile("Progetti salvati/Progetti salvati.ini"), index);
    EXPECT_EQ(SaveFile("appunti.txt"), "ciao");
}

TEST_F(EditorRun, AClickOnTheRunButtonAndF5InOneStepStartOneRun) {
    int runRoomStarts = 0;
    std::string previous;
    Timeline t;
    t.Wait(4);
    TypeLines(t, kCircleProgram).Wait(2);
    t.Do([] {
        Press(25, 23);
        Key(SDL_SCANCODE_F5, true);
    });
    t.Do([] {
        Release(25, 23);
        Key(SDL_SCANCODE_F5, false);
    });
    for (int k = 0; k < 8; ++k)
        t.Do([&] {
            if (Room() == "main_room" && previous != "main_room") ++runRoomStarts;
            previous = Room();
        });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(runRoomStarts, 1);
    EXPECT_EQ(SaveFile("code.txt"), Joined(kCircleProgram, "\r\n"));
}

TEST_F(EditorRun, TheCloseButtonWithNothingTypedEndsCleanlyAndWithTypedTextKeepsItForTheNextStart) {
    Timeline t;
    t.Wait(4).Do([] { CloseButton(); }).Wait(4);
    RunEditor(t.frame, t);
    EXPECT_EQ(SaveFile("backup.txt"), "");
    EXPECT_NE(SaveFile("setting.ini").find("Crash=\"0.000000\""), std::string::npos) << SaveFile("setting.ini");

    Timeline u;
    u.Wait(4);
    TypeLines(u, {"INIZIA", "CICLO CONTINUO"}).Wait(2).Do([] { CloseButton(); }).Wait(4);
    RunEditor(u.frame, u);
    EXPECT_EQ(SaveFile("backup.txt"), "INIZIA\r\nCICLO CONTINUO");

    std::string restored;
    bool notice = false;
    Timeline v;
    v.Wait(4).Do([&] {
        restored = Shown();
        notice = Ed_Exists(Editor(), kObjectPopUp);
    });
    RunEditor(v.frame + 1, v);
    EXPECT_TRUE(notice);
    EXPECT_EQ(restored, "INIZIA\nCICLO CONTINUO");
}

TEST_F(EditorRun, WhileAnotherHoldsTheLockAStartEndsAndTouchesNoFile) {
    WriteSaveFile("backup.txt", "INIZIA\r\nCICLO CONTINUO");
    WriteSaveFile("setting.ini", "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\naperto_in_questo_momento=\"46000.500000\"\r\n");
    const std::string lockPath = (SaveArea() / kEditorLockFile).string();
    const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    int frames = 0;
    Timeline t;
    for (int k = 0; k < 30; ++k) t.Do([&] { ++frames; });
    const ProgramRunResult run = RunEditor(30, t);
    ::close(held);
    EXPECT_LT(frames, 5) << "the second editor ends at once";
    EXPECT_EQ(run.messages, std::vector<std::string>{"ORVENA è già aperto in un'altra finestra."});
    EXPECT_EQ(SaveFile("backup.txt"), "INIZIA\r\nCICLO CONTINUO");
    EXPECT_EQ(SaveFile("setting.ini"), "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\naperto_in_questo_momento=\"46000.500000\"\r\n");
}

// A save area where the lock's file cannot be made (here a folder stands in
// its place; a read-only or full one fails the same way): the editor runs
// on and says that nothing it saves will be kept, and why.
TEST_F(EditorRun, ASaveAreaWhereNothingCanBeWrittenIsToldAndTheEditorRuns) {
    std::filesystem::create_directories(SaveArea() / kEditorLockFile);
    int frames = 0;
    Timeline t;
    for (int k = 0; k < 10; ++k) t.Do([&] { ++frames; });
    const ProgramRunResult run = RunEditor(10, t);
    EXPECT_EQ(frames, 10) << "the editor keeps running";
    EXPECT_EQ(run.messages, std::vector<std::string>{"Non posso scrivere nella cartella dei salvataggi (al suo posto "
                                                     "c'è una cartella): i progetti e la copia di sicurezza non "
                                                     "verranno salvati."});
}

TEST_F(EditorRun, TheDyslexiaFontWidensTheColumnGuides) {
    std::vector<uint8_t> frame;
    Timeline t;
    t.Do([] {
        Rh_SetGlobal(g_var_dislessia, RValue(1));
        Builtin("variable_global_set", {Rh_Text("colonne_editor"), RValue(1)});
    });
    t.Wait(4).Do([&] { frame = EditorFrame(); });
    RunEditor(t.frame + 1, t);
    ASSERT_FALSE(frame.empty());
    // Light grey at a fifth over white: 243 or so, every 9 pixels from 50.
    for (int x : {50, 59, 68, 1013})
        EXPECT_TRUE(NearColour(Pixel(frame, x, 600), 0xF3F3F3, 3)) << x << " " << std::hex << Pixel(frame, x, 600);
    for (int x : {57, 64, 1011, 1015}) EXPECT_EQ(Pixel(frame, x, 600), 0xFFFFFFu) << x;
}

// Two slides run as the two texts shown, whether or not the first ends with
// a line feed: one is put between them only where it is missing.
TEST_F(EditorRun, SlidesAreJoinedWithALineFeedOnlyWhereTheFirstLacksOne) {
    for (bool finalFeed : {false, true}) {
        SCOPED_TRACE(finalFeed ? "with a final line feed" : "without a final line feed");
        std::filesystem::remove(SaveArea() / "backup.txt");
        std::filesystem::remove(SaveArea() / "code.txt");
        Timeline t;
        t.Wait(4);
        TypeLines(t, finalFeed ? std::vector<std::string>{"INIZIA", "CICLO CONTINUO", ""}
                               : std::vector<std::string>{"INIZIA", "CICLO CONTINUO"});
        t.Wait(2).Do([] {
            Rh_Set(Editor(), g_var_n_slide, RValue(2));
            Rh_Set(Editor(), g_var_slide_text, Rh_Text(kCircleProgram[2]), 2);
        });
        t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(4);
        RunEditor(t.frame, t);
        EXPECT_EQ(SaveFile("code.txt"), Joined(kCircleProgram, "\r\n"));
    }
}

TEST_F(EditorRun, LineNumbersOfASlideFollowTheRealLinesOfTheSlidesBefore) {
    struct Case {
        std::vector<std::string> before;
        double first;
    };
    const Case cases[] = {
        {{"a\nb\nc"}, 4},          // no final line feed: the join adds one
        {{"a\nb\n"}, 3},           // a final line feed opens the next slide's line
        {{""}, 1},                   // an empty slide takes no line
        {{"a\n", "b"}, 3},
        {{std::string(39, '\n')}, 40},  // a loaded slide of 39 empty lines
    };
    std::vector<double> seen;
    Timeline t;
    t.Wait(3).Do([&] {
        for (const Case& c : cases) {
            for (size_t k = 0; k < c.before.size(); ++k) Rh_Set(Editor(), g_var_slide_text, Rh_Text(c.before[k]), int(k + 1));
            Rh_Set(Editor(), g_var_slide_index, RValue(double(c.before.size() + 1)));
            seen.push_back(Ed_FirstLineNumber(Editor()));
        }
        Rh_Set(Editor(), g_var_slide_index, RValue(1));
    });
    RunEditor(t.frame + 1, t);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_EQ(seen[k], cases[k].first) << "case " << k;
}

// The run button's label shows only while the pointer is nearer than half
// the button's drawn width (0.75 of 56 pixels: 21).
TEST_F(EditorRun, TheRunButtonsLabelShowsInsideHalfItsWidthOnly) {
    std::vector<uint8_t> atHalf, inside;
    Timeline t;
    t.Wait(3).Do([] { Move(25 + 21, 23); }).Wait(2).Do([&] { atHalf = EditorFrame(); });
    t.Do([] { Move(25 + 20, 23); }).Wait(2).Do([&] { inside = EditorFrame(); });
    RunEditor(t.frame + 1, t);
    // Up to the first palette icon, whose left edge is at 312.
    EXPECT_EQ(CountIn(atHalf, 175, 10, 305, 40, 0xFFFFFF, 40), 0);
    EXPECT_GT(CountIn(inside, 175, 10, 305, 40, 0xFFFFFF, 40), 10);
}

// An idle editor rests: with the code box let go (a click on the toolbar's
// empty stretch) nothing it shows changes, so no frame draws the page and
// the window keeps the last picture. The pointer over the page, and a key
// typed into the box taken again, each draw it at once.
TEST_F(EditorRun, AnIdleEditorDrawsNoFrameUntilSomethingItShowsChanges) {
    std::vector<uint8_t> before, after, pointed;
    int64_t pagesBefore = -1, pagesAfter = -1, pagesPointed = -1, pagesTyped = -1;
    std::string typed;
    Timeline t;
    t.Wait(4).Do([] { Press(250, 30); }).Do([] { Release(250, 30); }).Wait(4).Do([&] {
        before = EditorFrame();
        pagesBefore = Ed_PageDraws();
    });
    t.Wait(40).Do([&] {
        after = EditorFrame();
        pagesAfter = Ed_PageDraws();
        Move(600, 300);
    });
    t.Wait(2).Do([&] {
        pointed = EditorFrame();
        pagesPointed = Ed_PageDraws();
        Press(600, 300);
    });
    t.Do([] { Release(600, 300); }).Wait(2).Do([] { Type("a"); }).Wait(3).Do([&] {
        pagesTyped = Ed_PageDraws();
        typed = Shown();
    });
    RunEditor(t.frame + 1, t);

    ASSERT_FALSE(before.empty());
    EXPECT_EQ(pagesAfter, pagesBefore) << "forty idle frames draw no page";
    EXPECT_TRUE(after == before) << "the window keeps the last picture";
    EXPECT_GT(pagesPointed, pagesAfter);
    // The band of the cursor's line shows once the pointer is over the page.
    EXPECT_EQ(CountIn(before, 100, 53, 1000, 62, 0xCCFFEF, 12), 0);
    EXPECT_GT(CountIn(pointed, 100, 53, 1000, 62, 0xCCFFEF, 12), 8000);
    EXPECT_EQ(typed, "a");
    EXPECT_GT(pagesTyped, pagesPointed);
}

// The code box's cursor fades in and out by itself. An idle editor draws
// that fade as the cursor enters each band of it, a few frames a second,
// not every frame; between those frames the window keeps its picture.
TEST_F(EditorRun, AnIdleCursorsFadeDrawsThePageAFewTimesASecondNotEveryFrame) {
    constexpr int kFrom = 8, kFrames = 84;  // two blinks of 1.4 s at the room's 30 steps a second
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int64_t> pages;
    Timeline t;
    t.Wait(kFrom);
    for (int k = 0; k <= kFrames; ++k) t.Do([&] {
        frames.push_back(EditorFrame());
        pages.push_back(Ed_PageDraws());
    });
    RunEditor(t.frame + 1, t);

    ASSERT_EQ(frames.size(), size_t(kFrames + 1));
    ASSERT_FALSE(frames[0].empty());
    const int64_t drawn = pages.back() - pages.front();
    EXPECT_LE(drawn, kFrames / 3) << "the fade is not drawn every frame";
    EXPECT_GE(drawn, 6) << "each blink shows the cursor, its fade and its absence";
    std::vector<std::vector<uint8_t>> pictures;
    for (size_t k = 1; k < frames.size(); ++k) {
        if (pages[k] == pages[k - 1]) {
            EXPECT_TRUE(frames[k] == frames[k - 1]) << "frame " << k << " keeps its picture";
        } else if (frames[k].size() == frames[k - 1].size()) {
            // A drawn frame shows a step of the fade the eye can see, never an
            // alpha that has only begun to leave full or hidden.
            int change = 0;
            for (size_t i = 0; i < frames[k].size(); ++i) change = std::max(change, std::abs(frames[k][i] - frames[k - 1][i]));
            EXPECT_GE(change, 16) << "frame " << k << " is drawn for a change of " << change;
        }
        if (std::find(pictures.begin(), pictures.end(), frames[k]) == pictures.end()) pictures.push_back(frames[k]);
    }
    EXPECT_GE(pictures.size(), size_t(4)) << "the cursor shows full, fading and gone";
}

// The same idle run twice, the fade's frames drawn around the cursor and
// then the whole page, the save area emptied after each: the frames read
// back from `from` on, and how many were drawn around the cursor. `start` adds to the run before it idles,
// `each` runs after frame k is read.
struct FadeRuns {
    std::vector<std::vector<uint8_t>> frames[2];
    int64_t alone[2] = {};
};
FadeRuns TwoFadeRuns(EditorRun& test, const std::filesystem::path& saveArea, int from, int frames,
                     const std::function<void(Timeline&)>& start = {}, const std::function<void(int)>& each = {}) {
    FadeRuns runs;
    for (int run = 0; run < 2; ++run) {
        Ed_DrawCursorsAlone(run == 0);
        const int64_t before = Ed_CursorOnlyFrames();
        Timeline t;
        if (start) start(t);
        t.Wait(from);
        for (int k = 0; k < frames; ++k) t.Do([&runs, &each, run, k] {
            runs.frames[run].push_back(EditorRun::EditorFrame());
            if (each) each(k);
        });
        test.RunEditor(t.frame + 1, t);
        runs.alone[run] = Ed_CursorOnlyFrames() - before;
        std::filesystem::remove_all(saveArea);
    }
    Ed_DrawCursorsAlone(true);
    return runs;
}

// A frame drawn for the cursor's fade alone is drawn only around the
// cursor, and shows byte for byte what the whole page drawn again would:
// the same idle run, with and without, compared frame by frame.
TEST_F(EditorRun, AFadeFrameDrawnAroundTheCursorShowsWhatTheWholePageWould) {
    constexpr int kFrames = 50;
    const FadeRuns runs = TwoFadeRuns(*this, SaveArea(), 8, kFrames);
    EXPECT_GE(runs.alone[0], 5) << "the fade's frames are drawn around the cursor";
    EXPECT_EQ(runs.alone[1], 0);
    ASSERT_EQ(runs.frames[0].size(), size_t(kFrames));
    ASSERT_EQ(runs.frames[1].size(), size_t(kFrames));
    std::set<std::vector<uint8_t>> pictures;
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_FALSE(runs.frames[0][size_t(k)].empty());
        EXPECT_TRUE(runs.frames[0][size_t(k)] == runs.frames[1][size_t(k)]) << "frame " << k;
        pictures.insert(runs.frames[0][size_t(k)]);
    }
    EXPECT_GE(pictures.size(), size_t(4)) << "the cursor shows full, fading and gone";
}

// With a program of many slides the fade's frames still show what the
// whole page would, its column of tabs included (their drawing is left out
// where the frame cannot show it), before and after a whole page drawn
// between them, and the tabs are there to see.
TEST_F(EditorRun, AFadeFrameOverAColumnOfTabsShowsWhatTheWholePageWould) {
    constexpr int kFrames = 50;
    std::string program;
    for (int k = 1; k <= 40 * 30; ++k) program += "x = " + std::to_string(k) + "\r\n";
    double slides = 0;
    auto load = [&](Timeline& t) {
        WriteSaveFile("grande.txt", program);
        t.Wait(6).Do([&] {
            CInstance* editor = Editor();
            Ed_LoadSlides(editor, editor, Builtin("file_text_open_read", {Rh_Text("grande.txt")}));
            slides = Rh_Real(editor, g_var_n_slide);
        });
    };
    // Half way the pointer moves over the code: a whole page between fades.
    const FadeRuns runs = TwoFadeRuns(*this, SaveArea(), 12, kFrames, load, [](int k) {
        if (k == kFrames / 2) Move(600, 300);
    });
    EXPECT_GE(slides, 30);
    EXPECT_GE(runs.alone[0], 5) << "the fade's frames are drawn around the cursor";
    EXPECT_EQ(runs.alone[1], 0);
    ASSERT_EQ(runs.frames[0].size(), size_t(kFrames));
    ASSERT_EQ(runs.frames[1].size(), size_t(kFrames));
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_FALSE(runs.frames[0][size_t(k)].empty());
        EXPECT_TRUE(runs.frames[0][size_t(k)] == runs.frames[1][size_t(k)]) << "frame " << k;
    }
    // The tabs' column stands at the right edge.
    for (int k : {0, kFrames - 1})
        EXPECT_GT(Inked(runs.frames[0][size_t(k)], 1262, 50, 1299, 650), 200) << "the tabs are drawn in frame " << k;
}

// A slide the page does not show, written straight into the slides (no key,
// no tab) in one step that first lets its old text go and then gives it
// another of the same length with more lines: the idle page shows the line
// numbers the new text gives, as the page drawn at every frame does. Two
// lengths: a short text and one the digest keeps by its record.
TEST_F(EditorRun, AHiddenSlideRewrittenInOneStepRenumbersTheIdlePage) {
    for (size_t length : {size_t(12), size_t(300)}) {
        SCOPED_TRACE(length);
        const std::string before = std::string(length - 1, 'a') + "\n";
        std::string after = std::string(length, 'b');
        for (size_t k : {size_t(0), length / 4, length / 2, length - 1}) after[k] = '\n';
        ExpectTheIdlePageRenumbered(
            [&] {
                Rh_Set(Editor(), g_var_n_slide, RValue(2));
                Rh_Set(Editor(), g_var_slide_text, Rh_Text(before), 1);
                Rh_Set(Editor(), g_var_slide_index, RValue(2));
            },
            [&] {
                Rh_Set(Editor(), g_var_slide_text, RValue(0), 1);
                Rh_Set(Editor(), g_var_slide_text, Rh_Text(after), 1);
            });
    }
}

// A big program's slides are many: a hidden one rewritten, in its own record
// where it can be (the array left where it was), still renumbers the idle
// page, as it does the page drawn every frame.
TEST_F(EditorRun, AHiddenSlideOfABigProgramRewrittenRenumbersTheIdlePage) {
    constexpr int kSlides = 80;
    const std::string before = std::string(30, 'a') + "\n", after = std::string(20, '\n');
    ExpectTheIdlePageRenumbered(
        [&] {
            Rh_Set(Editor(), g_var_n_slide, RValue(double(kSlides)));
            for (int k = 1; k <= kSlides; ++k) Rh_Set(Editor(), g_var_slide_text, Rh_Text(k < kSlides ? before : ""), k);
            Rh_Set(Editor(), g_var_slide_index, RValue(double(kSlides)));
        },
        [&] {
            RValue* slides = Editor()->FindMember(g_var_slide_text.id);
            ASSERT_NE(slides, nullptr);
            // Over its own record where no one else keeps a count of it.
            if (!RValue_SetPlainElementTextInPlace(slides, after.data(), after.size(), 3))
                Rh_Set(Editor(), g_var_slide_text, Rh_Text(after), 3);
            EXPECT_EQ(Rh_String(Rh_Get(Editor(), g_var_slide_text, 3)), after);
        });
}

// A key draws the page in its own frame, and the frames after it draw
// nothing more while the cursor stays lit: what the window then shows is what
// the page drawn whole in every frame shows, line numbers and the band of the
// cursor's line included. Letters, a line break, the erasing of both and a
// move, each read three frames after its key, with the pointer over the code
// (the cursor lit in both runs).
TEST_F(EditorRun, AKeyShowsInItsOwnFrameWhatThePageDrawnEveryFrameWould) {
    struct Key {
        const char* typed;
        SDL_Scancode tapped;
    };
    const Key keys[] = {{"ab", {}},  {nullptr, SDL_SCANCODE_RETURN},    {"c", {}},
                        {nullptr, SDL_SCANCODE_BACKSPACE}, {nullptr, SDL_SCANCODE_BACKSPACE},
                        {nullptr, SDL_SCANCODE_LEFT},      {"d", {}}};
    std::vector<std::vector<uint8_t>> frames[2];
    std::vector<int64_t> drawn[2];
    for (int run = 0; run < 2; ++run) {
        Ed_Rest(run == 0);
        Timeline t;
        // A cursor that blinks without fading: lit for a while after each
        // key in both runs, where a fade would be drawn by its levels.
        t.Wait(4).Do([] {
            Move(600, 300);
            SetVar(Box(), g_var_cursor_style, 0.0);
        });
        t.Wait(4);
        int64_t pages = 0;
        for (const Key& k : keys) {
            t.Do([&] { pages = Ed_PageDraws(); }, 0);
            if (k.typed) t.Type(k.typed);
            else t.Tap(k.tapped);
            t.Wait(3).Do([&, run] {
                frames[run].push_back(EditorFrame());
                drawn[run].push_back(Ed_PageDraws() - pages);
            });
        }
        RunEditor(t.frame + 1, t);
        std::filesystem::remove_all(SaveArea());
    }
    Ed_Rest(true);
    ASSERT_EQ(frames[0].size(), std::size(keys));
    ASSERT_EQ(frames[1].size(), std::size(keys));
    for (size_t k = 0; k < std::size(keys); ++k) {
        ASSERT_FALSE(frames[0][k].empty());
        EXPECT_TRUE(frames[0][k] == frames[1][k]) << "after key " << k;
        // The key's own frame, and one more where a line came or went (the
        // line numbers are counted in the draw).
        EXPECT_LE(drawn[0][k], 2) << "pages drawn for key " << k;
        EXPECT_GE(drawn[1][k], 5);
        if (k > 0) {
            EXPECT_FALSE(frames[0][k] == frames[0][k - 1]) << "key " << k << " shows";
        }
    }
    // The line break: a second line number in the gutter, gone once erased.
    auto gutterRow2 = [](const std::vector<uint8_t>& f) {
        std::vector<uint32_t> row;
        for (int y = 66; y <= 78; ++y)
            for (int x = 0; x < 42; ++x) row.push_back(Pixel(f, x, y));
        return row;
    };
    EXPECT_NE(gutterRow2(frames[0][1]), gutterRow2(frames[0][0]));
    EXPECT_EQ(gutterRow2(frames[0][4]), gutterRow2(frames[0][0]));
}

// A key typed, tapped (with shift) or a press on the code at (x, y).
struct PageKey {
    const char* typed;
    SDL_Scancode tapped;
    bool shift;
    int x, y;
};

// The same keys on the same loaded program twice: first the editor resting
// (a key drawn where it changed the page, the code box's surface drawn again
// where its rows changed), then drawing the whole page every frame, and the
// whole surface, every character of every line. Every frame is compared, and each key is read whole three frames
// after it, with the pointer over the code (moved back there after a press)
// and no cursor (a tapped key's blink is not what this compares); and how
// many frames each key had drawn where it changed the page.
struct KeyRuns {
    std::vector<std::vector<uint8_t>> frames[2];
    std::vector<int64_t> partial[2];
    // A digest of the window in every frame from the first key on.
    std::vector<size_t> every[2];
};
KeyRuns RunKeysTwice(EditorRun& test, const std::filesystem::path& saveArea, const std::string& program,
                     const std::vector<PageKey>& keys) {
    KeyRuns runs;
    for (int run = 0; run < 2; ++run) {
        Ed_Rest(run == 0);
        Tb_DrawShownOnly(run == 0);
        Timeline t;
        test.WriteSaveFile("righe.txt", program);
        t.Wait(4).Do([] {
            EditorRun::Move(600, 300);
            EditorRun::SetVar(EditorRun::Box(), g_var_cursor_style, 3.0);
            CInstance* editor = EditorRun::Editor();
            Ed_LoadSlides(editor, editor, EditorRun::Builtin("file_text_open_read", {Rh_Text("righe.txt")}));
        });
        t.Wait(6);
        int64_t rows = 0;
        for (const PageKey& k : keys) {
            t.Do([&] { rows = Ed_ChangedRowFrames(); }, 0);
            if (k.typed) t.Type(k.typed);
            else if (k.x)
                t.Do([k] { EditorRun::Press(k.x, k.y); }).Do([k] { EditorRun::Release(k.x, k.y); }).Do([] {
                    EditorRun::Move(600, 300);
                }).Wait(2);
            else t.Tap(k.tapped, false, k.shift);
            t.Wait(3).Do([&runs, &rows, run] {
                runs.frames[run].push_back(EditorRun::EditorFrame());
                runs.partial[run].push_back(Ed_ChangedRowFrames() - rows);
            });
        }
        const int end = t.frame;
        for (int f = 10; f < end; ++f) {
            t.frame = f;
            t.Do([&runs, run] {
                const std::vector<uint8_t> frame = EditorRun::EditorFrame();
                runs.every[run].push_back(std::hash<std::string_view>{}(
                    std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size())));
            }, 0);
        }
        t.frame = end;
        test.RunEditor(t.frame + 1, t);
        std::filesystem::remove_all(saveArea);
    }
    Ed_Rest(true);
    Tb_DrawShownOnly(true);
    EXPECT_FALSE(runs.every[0].empty());
    EXPECT_EQ(runs.every[0].size(), runs.every[1].size());
    for (size_t f = 0; f < runs.every[0].size() && f < runs.every[1].size(); ++f)
        if (runs.every[0][f] != runs.every[1][f]) {
            ADD_FAILURE() << "frame " << f + 10 << " differs";
            break;
        }
    EXPECT_EQ(runs.frames[0].size(), keys.size());
    EXPECT_EQ(runs.frames[1].size(), keys.size());
    for (size_t k = 0; k < keys.size() && k < runs.frames[0].size() && k < runs.frames[1].size(); ++k) {
        EXPECT_FALSE(runs.frames[0][k].empty());
        EXPECT_TRUE(runs.frames[0][k] == runs.frames[1][k]) << "after key " << k;
        EXPECT_EQ(runs.partial[1][k], 0);
    }
    return runs;
}

// A key's frame is drawn only where it changed the page, and shows byte for
// byte what the page drawn whole every frame shows, where that is most at
// risk: an opened block comment recolours every row below its line, a
// bracket at the cursor boxes its partner rows away, a selection, a line
// too long for the box scrolls it, a key that leaves the text as it is.
TEST_F(EditorRun, AKeyDrawnWhereItChangedThePageShowsWhatTheWholePageWould) {
    const PageKey left{nullptr, SDL_SCANCODE_LEFT, false, 0, 0}, backspace{nullptr, SDL_SCANCODE_BACKSPACE, false, 0, 0};
    std::vector<PageKey> keys = {{nullptr, SDL_SCANCODE_HOME, false, 0, 0}};  // the long line scrolls back
    keys.insert(keys.end(), 1 + 6 * 5, left);                                // to the end of "x = 1"
    const size_t opened = keys.size() + 1, closed = keys.size() + 3, bracket = keys.size() + 8;
    keys.insert(keys.end(), {{"/", {}, false, 0, 0}, {"*", {}, false, 0, 0}, {"*", {}, false, 0, 0}, {"/", {}, false, 0, 0},
                             backspace, backspace, backspace, backspace,
                             {"(", {}, false, 0, 0}, left,                                     // a lone bracket
                             {nullptr, SDL_SCANCODE_LEFT, true, 0, 0}, {nullptr, SDL_SCANCODE_LEFT, true, 0, 0},
                             {"w", {}, false, 0, 0}, {"t", {}, false, 0, 0}});                  // over the selection
    const size_t shift = keys.size();
    keys.push_back({nullptr, SDL_SCANCODE_LSHIFT, false, 0, 0});  // a key that changes no row
    // Above the line typed into, a row of arrow markers and one of a debug
    // marker, drawn again with it where their glyphs reach its band.
    std::string program = "INIZIA\r\nse x > 0 {\r\n    muovi in alto\r\n}\r\n"
                          "disegna testo --> (X: 50) (Y: 50) (TESTO: \"a\") --> x\r\ndebug\r\nx = 1\r\n";
    for (int k = 1; k <= 5; ++k) program += "y = " + std::to_string(k) + "\r\n";
    program += "scrivi \"" + std::string(260, 'a') + "\"";
    const KeyRuns runs = RunKeysTwice(*this, SaveArea(), program, keys);
    ASSERT_EQ(runs.frames[0].size(), keys.size());
    // The keys that risk most were drawn where they changed the page: the
    // comment opened and closed, the lone bracket; and a key that changed no
    // row drew only around the cursor's line.
    for (size_t k : {opened, closed, bracket, shift}) EXPECT_EQ(runs.partial[0][k], 1) << "key " << k;
    EXPECT_FALSE(runs.frames[0][opened] == runs.frames[0][opened - 1]) << "the comment shows";
}

// A line break on a full slide's last line moves the cursor to the next
// slide, whose text and tab show; the keys typed there are drawn where they
// change it, and every frame is what the whole page shows.
TEST_F(EditorRun, AKeyOnTheSlideAfterAFullOneShowsWhatTheWholePageWould) {
    std::string program;
    for (int k = 1; k <= 39; ++k) program += "y = " + std::to_string(k) + "\r\n";
    program += "z = 40";
    const std::vector<PageKey> keys = {{nullptr, SDL_SCANCODE_RETURN, false, 0, 0}, {"q", {}, false, 0, 0},
                                       {"r", {}, false, 0, 0}, {nullptr, SDL_SCANCODE_BACKSPACE, false, 0, 0},
                                       {"s", {}, false, 0, 0}};
    const KeyRuns runs = RunKeysTwice(*this, SaveArea(), program, keys);
    ASSERT_EQ(runs.frames[0].size(), keys.size());
    // The tabs' column stands at the right edge once the second slide is made.
    EXPECT_GT(Inked(runs.frames[0][0], 1262, 50, 1299, 650), 200);
    EXPECT_FALSE(runs.frames[0][1] == runs.frames[0][0]) << "the letter shows";
    EXPECT_GE(runs.partial[0][1] + runs.partial[0][2] + runs.partial[0][4], 1);
}

// Once a key is let go, the key repeat's countdown runs on for a dozen
// steps; no draw event reads it, so those steps draw no page. A selection
// hides the cursor, so nothing else changes meanwhile.
TEST_F(EditorRun, AfterAKeyTheKeyRepeatsCountdownDrawsNoPage) {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int64_t> pages;
    double countdown = -1, cursor = -1;
    Timeline t;
    t.Wait(8).Do([] {
        Key(SDL_SCANCODE_A, true);
        Type("a");
    });
    t.Do([] { Key(SDL_SCANCODE_A, false); });
    for (auto [code, down] : {std::pair{SDL_SCANCODE_LSHIFT, true}, {SDL_SCANCODE_LEFT, true},
                              {SDL_SCANCODE_LEFT, false}, {SDL_SCANCODE_LSHIFT, false}})
        t.Do([code, down] { Key(code, down); });
    t.Wait(2);
    for (int k = 0; k < 6; ++k) t.Do([&] {
        frames.push_back(EditorFrame());
        pages.push_back(Ed_PageDraws());
        countdown = Rh_Real(Rh_InstanceOf(Box()), g_var_key_pressed_timer);
        cursor = Tb_CursorAlpha(Rh_InstanceOf(Box()));
    });
    RunEditor(t.frame + 1, t);

    ASSERT_EQ(frames.size(), size_t(6));
    ASSERT_FALSE(frames[0].empty());
    EXPECT_EQ(cursor, 0) << "the selection hides the cursor";
    EXPECT_GT(countdown, 26000) << "the countdown still runs";
    EXPECT_EQ(pages.back(), pages.front());
    EXPECT_TRUE(frames.back() == frames.front());
}

int g_settingWrites = 0;
int CountingRename(const char* from, const char* to) {
    if (std::string_view(to).ends_with("/setting.ini")) ++g_settingWrites;
    return std::rename(from, to);
}

// The running mark is stamped every step, but what it stamps changes only
// with the clock's second and the file keeps its order: an idle editor
// rewrites the setting file at most once a second, the user's keys first.
TEST_F(EditorRun, AnIdleEditorRewritesItsSettingFileAtMostOnceASecond) {
    std::time_t from = 0, to = 0;
    int writes = -1;
    std::string after;
    Timeline t;
    t.Wait(10).Do([&] {
        g_settingWrites = 0;
        from = std::time(nullptr);
        LoadSave_SetRenameForTests(CountingRename);
    });
    t.Wait(90).Do([&] {
        writes = g_settingWrites;
        to = std::time(nullptr);
        LoadSave_SetRenameForTests(nullptr);
        after = SaveFile("setting.ini");
    });
    RunEditor(t.frame + 1, t);
    LoadSave_SetRenameForTests(nullptr);

    EXPECT_GE(writes, 0);
    EXPECT_LE(writes, int(to - from) + 1) << "over " << (to - from) << " s";
    EXPECT_EQ(after.rfind("[Orvena]\r\nprima_volta=\"0\"\r\n", 0), 0u) << after;
    EXPECT_NE(after.find("Crash=\"1.000000\"\r\n"), std::string::npos) << after;
}

IniStorage g_realIniStorage;
int g_settingReads = 0;
bool CountingIniRead(const char* name, std::string& text) {
    if (std::string_view(name) == "setting.ini") ++g_settingReads;
    return g_realIniStorage.read(name, text);
}
bool ForwardedIniWrite(const char* name, const std::string& text) { return g_realIniStorage.write(name, text); }

// Frames at least this far apart in real time: the stamp trusts what it saw
// of the setting file only once the file has been left alone for longer than
// a tick of the file system's clock, which is real time, not the tests'.
void SpacedFrames(Timeline& t, int frames) {
    for (int k = 0; k < frames; ++k) t.Do([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

// Between the seconds of its stamp, a step finds the setting file as the
// last one left it and has nothing to read: the file is read in the steps
// of a new second and the few after it (until a tick of the file's clock
// has passed since), not at every step.
TEST_F(EditorRun, AnIdleEditorReadsItsSettingFileOnlyAroundTheSecondsOfItsStamp) {
    constexpr int kFrames = 40;
    std::time_t from = 0, to = 0;
    int reads = -1;
    Timeline t;
    t.Wait(10).Do([&] {
        g_settingReads = 0;
        g_realIniStorage = IniFile_SetStorage({CountingIniRead, ForwardedIniWrite});
        from = std::time(nullptr);
    });
    SpacedFrames(t, kFrames);
    int counted = -1;
    t.Do([&] {
        reads = g_settingReads;
        to = std::time(nullptr);
        Builtin("ini_open", {Rh_Text("setting.ini")});
        Builtin("ini_close");
        counted = g_settingReads - reads;
        IniFile_SetStorage(g_realIniStorage);
    });
    RunEditor(t.frame + 1, t);

    // Each second read at its first step and the two after it at most
    // (20 ms apart), and the steps before the first sight was trusted.
    EXPECT_EQ(counted, 1) << "a read is counted";
    EXPECT_LE(reads, 3 * int(to - from + 2)) << "over " << (to - from) << " s and " << kFrames << " steps";
}

// The setting file is another process's as much as this one's: whatever was
// done to it between two steps, the next step stamps what it then holds. A
// rewrite in place of the same length, its time put back, looks unchanged to
// anything that trusts the file's size and time. The steps before it are
// spaced in real time, so the stamp has come to trust its last sight.
TEST_F(EditorRun, TheRunningStampSeesTheSettingFileAsAnotherProcessLeftIt) {
    const std::string kCrashSet = "Crash=\"1.000000\"\r\n";
    struct Case {
        const char* name;
        bool removed;
    } cases[] = {{"rewritten in place, same length and time", false}, {"removed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string left, after;
        Timeline t;
        t.Wait(10);
        SpacedFrames(t, 5);
        t.Do([&] {
            const std::filesystem::path file = SaveArea() / "setting.ini";
            if (c.removed) {
                std::filesystem::remove(file);
                return;
            }
            std::string text = SaveFile("setting.ini");
            const size_t crash = text.find(kCrashSet), first = text.find("prima_volta=\"0\"");
            ASSERT_NE(crash, std::string::npos) << text;
            ASSERT_NE(first, std::string::npos) << text;
            text.replace(crash, kCrashSet.size(), "Crash=\"0.000000\"\r\n");
            text.replace(first, 15, "prima_volta=\"7\"");
            struct stat before;
            ASSERT_EQ(::stat(file.c_str(), &before), 0);
            std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
            left = text;
        });
        t.Do([&] { after = SaveFile("setting.ini"); });
        RunEditor(t.frame + 1, t);

        EXPECT_NE(after.find(kCrashSet), std::string::npos) << after;
        EXPECT_NE(after.find("aperto_in_questo_momento=\""), std::string::npos) << after;
        if (!c.removed) {
            EXPECT_NE(after.find("prima_volta=\"7\""), std::string::npos) << after << " after " << left;
        }
    }
}

}  // namespace
}  // namespace editor_test
