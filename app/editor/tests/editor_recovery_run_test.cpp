// The work comes back after a crash: copies of every size re-split into
// slides of 39 lines with their tabs, the notice and its "Ok", and an editor
// killed in another process while the next one starts in the same second.
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

#include "app/editor/tests/editor_run_support.h"
#include "runtime/io/load_save.h"

extern char** environ;

namespace editor_test {
namespace {

std::string Numbered(int lines, const char* end) {
    std::string text;
    for (int k = 1; k <= lines; ++k) text += (k > 1 ? end : "") + ("// riga " + std::to_string(k));
    return text;
}

int LineFeeds(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// The recovery's notice, not the first start's welcome or another dialog.
bool RecoveryNoticeOpen(CInstance* editor) {
    bool open = false;
    Ed_ForEach(editor, kObjectPopUp, [&](CInstance* pop) { open = open || Rh_Equals(Rh_Get(pop, g_var_recupero), 1); });
    return open;
}

bool WelcomeOpen(CInstance* editor) {
    bool open = false;
    Ed_ForEach(editor, kObjectPopUp, [&](CInstance* pop) { open = open || Rh_Equals(Rh_Get(pop, g_var_tutorial), 1); });
    return open;
}

// Whether the user has met the first start's welcome: "0" past it, "1" a
// user who answered "No" and meets it at every start. Every recovery holds
// for both.
const char* const kFirstRunStates[] = {"0", "1"};

std::string WithFirstRun(std::string setting, const char* first) {
    const std::string past = "prima_volta=\"0\"";
    if (size_t at = setting.find(past); at != std::string::npos) setting.replace(at, past.size(), std::string("prima_volta=\"") + first + "\"");
    return setting;
}

struct Restored {
    bool notice = false;
    bool welcome = false;
    double slides = 0;
    std::vector<std::string> slideTexts;
    std::vector<std::pair<double, double>> tabs;
    std::string shown;
};

Restored ReadRestored() {
    Restored r;
    CInstance* editor = EditorRun::Editor();
    if (!editor) return r;
    r.notice = RecoveryNoticeOpen(editor);
    r.welcome = WelcomeOpen(editor);
    r.slides = Rh_Real(editor, g_var_n_slide);
    for (int s = 1; s <= int(r.slides); ++s) r.slideTexts.push_back(Rh_String(Rh_Get(editor, g_var_slide_text, s)));
    Ed_ForEach(editor, kObjectScheda, [&](CInstance* tab) {
        r.tabs.emplace_back(Rh_Number(Rh_GetBuiltin(tab, g_var_x)), Rh_Number(Rh_GetBuiltin(tab, g_var_y)));
    });
    std::sort(r.tabs.begin(), r.tabs.end(), [](auto a, auto b) { return a.second < b.second; });
    r.shown = EditorRun::Shown();
    return r;
}

void MarkCrashed(EditorRun& run, const std::string& copy, const char* first) {
    run.WriteSaveFile("backup.txt", copy);
    run.WriteSaveFile("setting.ini", WithFirstRun("[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n", first));
}

// The editor started and run for `frames` frames, and what it restored then.
Restored RestoredAfter(EditorRun& run, int frames) {
    Restored r;
    Timeline t;
    t.Wait(frames).Do([&] { r = ReadRestored(); });
    run.RunEditor(t.frame + 1, t);
    return r;
}

TEST_F(EditorRun, ACopyComesBackInSlidesOf39LinesWithTabsFromTheSecondSlideOn) {
    struct Case {
        int lines;
        std::vector<int> feeds;  // line feeds of each slide
        int lastSlideLength;     // characters of the last slide
    };
    const Case cases[] = {
        {38, {37}, -1},
        {39, {38}, -1},
        {40, {39, 0}, int(std::string("// riga 40").size())},
        {79, {39, 39, 0}, int(std::string("// riga 79").size())},
    };
    for (const char* first : kFirstRunStates)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, first run " + first);
        MarkCrashed(*this, Numbered(c.lines, "\r\n"), first);
        const Restored r = RestoredAfter(*this, 4);
        EXPECT_TRUE(r.notice);
        EXPECT_FALSE(r.welcome);
        ASSERT_EQ(r.slides, double(c.feeds.size()));
        for (size_t s = 0; s < c.feeds.size(); ++s) EXPECT_EQ(LineFeeds(r.slideTexts[s]), c.feeds[s]) << "slide " << s + 1;
        if (c.lastSlideLength >= 0) {
            EXPECT_EQ(int(r.slideTexts.back().size()), c.lastSlideLength);
        }
        // The slides joined give the copy back.
        std::string joined;
        for (const std::string& s : r.slideTexts) joined += s;
        EXPECT_EQ(joined, Numbered(c.lines, "\n"));
        EXPECT_EQ(r.shown, r.slideTexts[0]);
        ASSERT_EQ(r.tabs.size(), c.feeds.size() > 1 ? c.feeds.size() : 0u);
        for (size_t k = 0; k < r.tabs.size(); ++k) {
            EXPECT_EQ(r.tabs[k].first, 1280);
            EXPECT_EQ(r.tabs[k].second, 50 + 140 * double(k));
        }
    }
}

TEST_F(EditorRun, ACopyWhoseFirstLineIsEmptyComesBackAndAnEmptyOneDoesNot) {
    const struct {
        const char* copy;
        bool notice;
        const char* shown;
    } cases[] = {
        {"\r\n\r\nINIZIA", true, "\n\nINIZIA"},
        {"\r\n\r\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.copy)));
        MarkCrashed(*this, c.copy, "0");
        const Restored r = RestoredAfter(*this, 4);
        EXPECT_EQ(r.notice, c.notice);
        EXPECT_EQ(r.shown, c.shown);
    }
}

TEST_F(EditorRun, TheNoticeHoldsThePressesUntilItsOkClosesIt) {
    MarkCrashed(*this, "INIZIA\r\nCICLO CONTINUO", "0");
    bool noticeAfterF5 = false, noticeAfterOk = true;
    std::string roomAfterF5, roomAfterRun;
    std::vector<uint8_t> frame;
    double sprite = -1, x = -1, y = -1;
    Timeline t;
    t.Wait(4).Do([&] {
        frame = EditorFrame();
        CInstance* pop = Rh_InstanceOf(Rh_Get(Editor(), g_var_pop));
        if (!pop) return;
        sprite = Rh_Number(Rh_GetBuiltin(pop, g_var_sprite_index));
        x = Rh_Number(Rh_GetBuiltin(pop, g_var_x)), y = Rh_Number(Rh_GetBuiltin(pop, g_var_y));
    });
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(4).Do([&] {
        roomAfterF5 = Room();
        noticeAfterF5 = Ed_Exists(Editor(), kObjectPopUp);
    });
    t.Do([] { Press(650, 550); }).Do([] { Release(650, 550); }).Wait(2).Do([&] {
        noticeAfterOk = Ed_Exists(Editor(), kObjectPopUp);
    });
    t.Do([] { Key(SDL_SCANCODE_F5, true); }).Do([] { Key(SDL_SCANCODE_F5, false); }).Wait(4).Do([&] { roomAfterRun = Room(); });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(sprite, kSpriteMessageBox);
    EXPECT_EQ(x, 650);
    EXPECT_EQ(y, 350);
    ASSERT_FALSE(frame.empty());
    // The box over the darkened page: its light body and its title band.
    EXPECT_EQ(Pixel(frame, 400, 480), 0xECECECu) << std::hex << Pixel(frame, 400, 480);
    EXPECT_EQ(Pixel(frame, 400, 200), 0x6E5434u) << std::hex << Pixel(frame, 400, 200);
    EXPECT_TRUE(noticeAfterF5);
    EXPECT_EQ(roomAfterF5, "Editor");
    EXPECT_FALSE(noticeAfterOk);
    EXPECT_EQ(roomAfterRun, "main_room");
}

// The start-up outcomes: the lock alone decides whether this editor runs;
// then the running mark and a copy holding text decide the recovery. The
// stamp of the last step decides nothing, however recent or missing.
TEST_F(EditorRun, StartUpOutcomesFollowTheLockTheMarkAndTheCopy) {
    struct Case {
        const char* name;
        const char* setting;
        const char* copy;
        bool lockHeld;
        bool runs, notice;
        bool multiple = false;  // "finestre_multiple" 1: any number of editors
    };
    const Case cases[] = {
        {"clean exit, old copy", "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"0.000000\"\r\n", "INIZIA", false, true, false},
        {"crash, empty copy", "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n", "", false, true, false},
        {"crash, copy with text",
         "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\naperto_in_questo_momento=\"46000.000000\"\r\n", "INIZIA", false, true, true},
        {"crash, copy, no stamp", "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n", "INIZIA", false, true, true},
        {"crash, copy, stamp of this very moment",
         "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\naperto_in_questo_momento=\"NOW\"\r\n", "INIZIA", false, true, true},
        {"another editor holds the lock", "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n", "INIZIA", true, false, false},
        {"another holds it, several windows allowed", "[Orvena]\r\nprima_volta=\"0\"\r\nCrash=\"1.000000\"\r\n", "INIZIA", true, true, true,
         true},
    };
    for (const char* first : kFirstRunStates)
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", first run " + first);
        std::string setting = WithFirstRun(c.setting, first);
        if (size_t at = setting.find("NOW"); at != std::string::npos) {
            // The runtime's date of now, as the editor's own stamp writes it.
            const double now = 25569 + double(std::time(nullptr)) / 86400;
            char text[32];
            std::snprintf(text, sizeof text, "%f", now);
            setting.replace(at, 3, text);
        }
        WriteSaveFile("setting.ini", setting);
        WriteSaveFile("backup.txt", c.copy);
        WriteSaveFile("opzioni.ini", std::string("[Orvena]\r\nfinestre_multiple=\"") + (c.multiple ? "1" : "0") + ".000000\"\r\n");
        int held = -1;
        if (c.lockHeld) {
            held = ::open((SaveArea() / kEditorLockFile).c_str(), O_RDWR | O_CREAT, 0644);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        int frames = 0;
        bool notice = false;
        Timeline t;
        for (int k = 0; k < 6; ++k) t.Do([&] { ++frames; });
        t.Do([&] { notice = RecoveryNoticeOpen(Editor()); });
        RunEditor(t.frame + 1, t);
        if (held >= 0) ::close(held);
        EXPECT_EQ(frames >= 6, c.runs);
        EXPECT_EQ(notice, c.notice);
        if (!c.runs) {
            EXPECT_EQ(SaveFile("setting.ini"), setting);
            EXPECT_EQ(SaveFile("backup.txt"), c.copy);
        }
    }
}

// Polls until the copy in the save area holds what the typist typed.
bool CopyHolds(const EditorRun& run, const std::string& expected) {
    for (int k = 0; k < 2400; ++k) {
        if (run.SaveFile("backup.txt") == expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(EditorRun, AnEditorKilledWhileTypingComesBackAtTheNextStartEvenInTheSameSecond) {
    const std::string game = PackAppGame();
    // A user past the first start's welcome, which would hold the typing.
    WriteSaveFile("setting.ini", "[Orvena]\r\nprima_volta=\"0\"\r\n");
    std::vector<std::string> arguments = {ORVENA_EDITOR_TYPIST, game, "40"};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const bool typed = CopyHolds(*this, Numbered(40, "\r\n"));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(typed) << "the typist's copy never held its 40 lines";
    EXPECT_TRUE(WIFSIGNALED(status));
    // The next start is that of a user who still meets the welcome.
    WriteSaveFile("setting.ini", WithFirstRun(SaveFile("setting.ini"), "1"));

    const Restored r = RestoredAfter(*this, 3);
    EXPECT_TRUE(r.notice);
    ASSERT_EQ(r.slides, 2);
    EXPECT_EQ(LineFeeds(r.slideTexts[0]), 39);
    EXPECT_EQ(r.slideTexts[1], "// riga 40");
    ASSERT_EQ(r.tabs.size(), 2u);
    EXPECT_EQ(r.tabs[0], std::make_pair(1280.0, 50.0));
    EXPECT_EQ(r.tabs[1], std::make_pair(1280.0, 190.0));
}

// A save area on a full disk: every file written beside its target is
// refused at its rename, so nothing new reaches the area.
bool g_diskFull = false;
int FullDiskRename(const char* from, const char* to) {
    if (!g_diskFull) return std::rename(from, to);
    errno = ENOSPC;
    return -1;
}

// Lines typed while the disk is full reach the crash copy at the first step
// after space returns: on the editor's screen, and with the close's question
// standing, opened while the disk was full (no copy is written while a dialog
// stands, and the copy must not stay behind what was typed before it).
TEST_F(EditorRun, TheCrashCopyCatchesUpWithWhatWasTypedOnADiskFullOnceSpaceReturns) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "the close's question standing" : "on the editor's screen");
        std::filesystem::remove(SaveArea() / "backup.txt");
        std::string whileFull = "<unread>", afterSpace = "<unread>";
        bool dialog = !asked;
        Timeline t;
        t.Wait(4);
        TypeLines(t, {"INIZIA"}).Wait(2).Do([] { g_diskFull = true; });
        TypeLines(t, {"", "x = 1"}).Wait(2).Do([&] {
            whileFull = SaveFile("backup.txt");
            if (asked) CloseButton();
        });
        t.Wait(3).Do([&] {
            dialog = Ed_Exists(Editor(), kObjectPopUp);
            g_diskFull = false;
        });
        t.Wait(2).Do([&] { afterSpace = SaveFile("backup.txt"); });
        LoadSave_SetRenameForTests(FullDiskRename);
        RunEditor(t.frame + 1, t);
        LoadSave_SetRenameForTests(nullptr);
        g_diskFull = false;
        EXPECT_EQ(whileFull, "INIZIA");
        EXPECT_EQ(dialog, asked);
        EXPECT_EQ(afterSpace, "INIZIA\r\nx = 1");
    }
}

// The copy follows the program, not the clock: idle steps write no copy (a
// big program would be written thirty times a second for nothing), yet a
// copy taken away while nothing changes is back at the next step.
int g_copiesWritten = 0;
int CountingRename(const char* from, const char* to) {
    if (std::string_view(to).ends_with("backup.txt")) ++g_copiesWritten;
    return std::rename(from, to);
}

TEST_F(EditorRun, AnUnchangedProgramLeavesItsCopyAloneUntilTheCopyGoes) {
    int typed = -1, idle = -1;
    std::string back = "<unread>";
    Timeline t;
    t.Wait(4);
    TypeLines(t, {"INIZIA", "x = 1"}).Wait(2).Do([&] { typed = g_copiesWritten; });
    t.Wait(10).Do([&] {
        idle = g_copiesWritten - typed;
        std::filesystem::remove(SaveArea() / "backup.txt");
    });
    t.Wait(2).Do([&] { back = SaveFile("backup.txt"); });
    g_copiesWritten = 0;
    LoadSave_SetRenameForTests(CountingRename);
    RunEditor(t.frame + 1, t);
    LoadSave_SetRenameForTests(nullptr);
    EXPECT_GT(typed, 0) << "the copies are counted";
    EXPECT_EQ(idle, 0) << "ten idle steps wrote the copy";
    EXPECT_EQ(back, "INIZIA\r\nx = 1");
}

// The copy is made anew only after a slide changed, so each road an edit
// takes must reach it: typed keys, a paste, an undo, a tab pressed and typed
// on, an insertion from the palette. Each is read in the steps after it,
// against the slides joined as the run would join them (the file ends its
// lines as the system does).
TEST_F(EditorRun, TheCopyFollowsAnEditMadeThroughEveryRoad) {
    MarkCrashed(*this, Numbered(40, "\r\n"), "0");
    struct Road {
        const char* name;
        std::function<void(Timeline&)> edit;
        std::string inCopy, notInCopy;
    };
    auto click = [](Timeline& t, int x, int y) {
        t.Do([=] { Press(x, y); }).Do([=] { Release(x, y); }, 2);
    };
    const std::string inserted = "aumenta nome_della_variabile di 10 ";
    const Road roads[] = {
        {"typing", [](Timeline& t) { t.Type("abc"); }, "abc\r\n", "abcXY"},
        {"paste",
         [](Timeline& t) {
             t.Do([] { Builtin("clipboard_set_text", {Rh_Text("XY")}); });
             t.Tap(SDL_SCANCODE_V, true);
         },
         "abcXY\r\n", ""},
        {"undo", [](Timeline& t) { t.Tap(SDL_SCANCODE_Z, true); }, "abc\r\n", "abcXY"},
        {"the second tab, typed on",
         [&](Timeline& t) {
             click(t, 1290, 220);
             click(t, 700, 58);
             t.Type("Q");
         },
         "// riga 40Q", ""},
        {"the palette",
         [&](Timeline& t) {
             click(t, 370, 23);
             click(t, 95, 423);
         },
         "// riga 40Q" + inserted, ""},
    };
    const size_t n = std::size(roads);
    std::vector<std::string> copies(n, "<unread>"), joined(n);
    Timeline t;
    t.Wait(4);
    click(t, 650, 550);
    t.Wait(4);
    for (size_t k = 0; k < n; ++k) {
        roads[k].edit(t);
        t.Wait(3).Do([&, k] {
            copies[k] = SaveFile("backup.txt");
            for (char c : Ed_JoinSlides(Editor())) joined[k] += c == '\n' ? std::string("\r\n") : std::string(1, c);
        });
    }
    RunEditor(t.frame + 1, t);
    for (size_t k = 0; k < n; ++k) {
        SCOPED_TRACE(roads[k].name);
        EXPECT_EQ(copies[k], joined[k]);
        EXPECT_NE(copies[k].find(roads[k].inCopy), std::string::npos) << copies[k];
        if (!roads[k].notInCopy.empty()) {
            EXPECT_EQ(copies[k].find(roads[k].notInCopy), std::string::npos) << copies[k];
        }
        if (k > 0) {
            EXPECT_NE(copies[k], copies[k - 1]);
        }
    }
}

// A user who answered "No" to the welcome meets it at every start: the work
// comes back first, the question follows the notice's "Ok", and the copy
// written after the answer holds the work, untitled when no project was
// ever opened.
TEST_F(EditorRun, AtAFirstStartTheWorkComesBackBeforeTheWelcomeAndStaysInTheCopy) {
    MarkCrashed(*this, "INIZIA\r\nx = 1", "1");
    Restored restored, afterOk;
    std::string title = "<unread>", copyAfterAnswer;
    bool welcomeAfterAnswer = true;
    Timeline t;
    t.Wait(4).Do([&] {
        restored = ReadRestored();
        title = Rh_String(Rh_GetGlobal(g_var_nome_progetto));
    });
    t.Do([] { Press(650, 550); }).Do([] { Release(650, 550); }).Wait(2).Do([&] { afterOk = ReadRestored(); });
    // "No", left of the centre.
    t.Do([] { Press(500, 550); }).Do([] { Release(500, 550); }).Wait(3).Do([&] {
        welcomeAfterAnswer = WelcomeOpen(Editor());
        copyAfterAnswer = SaveFile("backup.txt");
    });
    RunEditor(t.frame + 1, t);
    EXPECT_TRUE(restored.notice);
    EXPECT_FALSE(restored.welcome);
    EXPECT_EQ(restored.shown, "INIZIA\nx = 1");
    EXPECT_EQ(title, "");
    EXPECT_FALSE(afterOk.notice);
    EXPECT_TRUE(afterOk.welcome);
    EXPECT_FALSE(welcomeAfterAnswer);
    EXPECT_EQ(copyAfterAnswer, "INIZIA\r\nx = 1");
}

}  // namespace
}  // namespace editor_test
