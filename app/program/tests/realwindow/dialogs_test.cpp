// A program's run-time error as the student meets it in the real editor:
// F5, the box with the interpreter's Italian message over the window, Return
// to dismiss it, and the editor back with the program as it was typed. Once
// through the desktop's dialog program (zenity) and once on a desktop with
// none, where the platform's own box shows it.
#include "app/program/tests/realwindow/real_window.h"

// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A point of the code box's first line, right of the line numbers.
constexpr int kCodeX = 400, kCodeY = 58;

// An expression that ends in an operator: the check lets it pass, the run stops on it.
const std::string kProgram = "INIZIA\nx = 1 +\nCICLO CONTINUO\n";
const char* const kMessage[] = {"Errore nell'espressione:", "Esecuzione fallita: impossibile interpretare "
                                                            "correttamente il codice!"};

Display* Dpy(RealWindow& rw) { return static_cast<Display*>(rw.x); }

// The crash copy, its line breaks (CR LF) read as the keys typed them.
std::string Typed(RealWindow& rw) {
    std::string text = Rw_Backup(rw);
    std::erase(text, '\r');
    return text;
}

// A key held for a few frames, as a hand presses it (the boxes read it at once).
void Hold(RealWindow& rw, const char* key) { Rw_Xdotool(rw, {"keydown", key, "sleep", "0.15", "keyup", key}); }

// A key held down until what it does is seen: the editor reads Return and F5
// from the keys' state once a frame, and a frame of a loaded machine can
// outlast any fixed press. The server repeats no key meanwhile (Start).
bool HoldUntil(RealWindow& rw, const char* key, const std::function<bool()>& done) {
    Rw_Xdotool(rw, {"keydown", key});
    const bool seen = Rw_WaitFor(done);
    Rw_Xdotool(rw, {"keyup", key});
    return seen;
}

struct Desktop {
    const char* name;
    bool withProgram;             // zenity on PATH, or no dialog program at all
    bool windowManager = false;  // a window manager, or a bare X session
};

// The editor on one kind of desktop, a program typed into it, and the box
// it brings up.
class DialogsOnDesktop : public RealWindowTest, public ::testing::WithParamInterface<Desktop> {
protected:
    bool Start() {
        RwOptions options;
        // A PATH with nothing on it: no zenity, no kdialog.
        const fs::path empty = fs::temp_directory_path() / ("orvena-no-dialogs-" + std::to_string(getpid()));
        if (!GetParam().withProgram) {
            fs::create_directories(empty);
            options.environment = {{"PATH", empty.string()}};
        }
        options.windowManager = GetParam().windowManager;
        const bool started = StartOrvena(options);
        std::error_code ignored;
        fs::remove_all(empty, ignored);
        if (started) {
            XAutoRepeatOff(Dpy(rw));
            XSync(Dpy(rw), False);
        }
        return started;
    }

    // Line by line, each key once the one before it has arrived; then F5.
    // A program that does not end in a line break ends on its last line.
    void TypeAndRun(const std::string& program) {
        Rw_Click(rw, kCodeX, kCodeY);
        std::string typed;
        std::istringstream lines(program);
        for (std::string line; std::getline(lines, line);) {
            Rw_Type(rw, line, 30);
            typed += line;
            ASSERT_TRUE(Rw_WaitFor([&] { return Typed(rw) == typed; })) << Typed(rw);
            if (typed.size() == program.size()) break;
            typed += "\n";
            ASSERT_TRUE(HoldUntil(rw, "Return", [&] { return Typed(rw) == typed; }))
                << ::testing::PrintToString(Typed(rw));
        }
        Run();
    }

    // A longer program pasted whole, as another program's copy: a held
    // Return a line could come back repeated by the editor on a loaded machine.
    void PasteAndRun(const std::string& program) {
        Rw_Click(rw, kCodeX, kCodeY);
        ASSERT_TRUE(Rw_SetClipboard(rw, program)) << "xclip could not offer the text";
        Rw_Key(rw, "ctrl+v", 40);
        ASSERT_TRUE(Rw_WaitFor([&] { return Typed(rw) == program; })) << ::testing::PrintToString(Typed(rw));
        Run();
    }

    // F5 held until the run has answered it with a box.
    void Run() { ASSERT_TRUE(HoldUntil(rw, "F5", [&] { return !Rw_Boxes(rw).empty(); })) << Rw_Log(rw); }

    // The one box on the screen once it stands over the middle of the
    // program's window (it is placed once it is up); false when none came.
    bool CentredBox(RwBox& box) {
        std::vector<RwBox> boxes;
        if (!Rw_WaitFor([&] { return (boxes = Rw_Boxes(rw)).size() == 1; }, 60)) return false;
        box = boxes[0];
        WindowPlace();
        const bool centred = Rw_WaitFor([&] {
            boxes = Rw_Boxes(rw);
            if (boxes.size() != 1) return false;
            box = boxes[0];
            return std::abs(box.x + box.width / 2 - (wx + ww / 2)) <= 2 &&
                   std::abs(box.y + box.height / 2 - (wy + wh / 2)) <= 2;
        });
        EXPECT_TRUE(centred) << "box at " << box.x << "," << box.y << " " << box.width << "x" << box.height
                             << ", window at " << wx << "," << wy << " " << ww << "x" << wh;
        return true;
    }

    // What the box was asked to show: the dialog program's command line, or
    // for our own box the program's log, which records it.
    std::string Shown(const RwBox& box) { return GetParam().withProgram ? Rw_CommandLine(box.pid) : Rw_Log(rw); }

    // A real key to the box, which goes away. Only that box is waited for:
    // the program's next box can be up before the screen is looked at again.
    void Press(const RwBox& box, const char* key) {
        XRaiseWindow(Dpy(rw), box.id);
        XSetInputFocus(Dpy(rw), box.id, RevertToPointerRoot, CurrentTime);
        XSync(Dpy(rw), False);
        Hold(rw, key);
        const auto gone = [&] {
            for (const RwBox& up : Rw_Boxes(rw))
                if (up.id == box.id) return false;
            return true;
        };
        ASSERT_TRUE(Rw_WaitFor(gone)) << "the box is still up";
        XSetInputFocus(Dpy(rw), rw.window, RevertToPointerRoot, CurrentTime);
        XSync(Dpy(rw), False);
    }

    // The program's window on the screen: its client area's corner and size.
    void WindowPlace() {
        Rw_ClientSize(rw, ww, wh);
        Window child;
        XTranslateCoordinates(Dpy(rw), rw.window, DefaultRootWindow(Dpy(rw)), 0, 0, &wx, &wy, &child);
    }
    int wx = 0, wy = 0, ww = 0, wh = 0;

    // True when the one box on the screen stands above the program's window
    // and has the keyboard; what was seen stays in `front`.
    struct Front {
        RwBox box;
        int below = -1;           // the program's window's place
        unsigned long focus = 0;  // the keyboard's window
    } front;
    bool InFront() {
        const std::vector<RwBox> boxes = Rw_Boxes(rw);
        if (boxes.size() != 1) return false;
        front = {boxes[0], Rw_WindowStack(rw), Rw_Focus(rw)};
        return front.box.stack > front.below && front.focus == front.box.id;
    }
    std::string Seen() const {
        return "the box's place " + std::to_string(front.box.stack) + ", the window's " + std::to_string(front.below) +
               "; the keyboard's window " + std::to_string(front.focus) + ", the box " + std::to_string(front.box.id);
    }
};

using RunErrorBox = DialogsOnDesktop;

TEST_P(RunErrorBox, ShowsTheItalianMessageOverTheWindowAndGivesTheEditorBack) {
    if (!Start()) return;
    TypeAndRun(kProgram);
    ASSERT_EQ(Typed(rw), kProgram);
    RwBox box;
    ASSERT_TRUE(CentredBox(box)) << Rw_Log(rw);
    EXPECT_EQ(box.title, "Orvena");
    // Behind the box the window shows the program's picture: the toolbar
    // in its colours above, and nothing of the box left where it stood
    // before it was placed (light pixels: the box's face or its text).
    const auto light = [](uint32_t c) { return ((c >> 16) & 0xFF) > 0xB0 && ((c >> 8) & 0xFF) > 0xB0 && (c & 0xFF) > 0xB0; };
    const auto inBox = [&](int x, int y) {
        return x >= box.x - wx && x < box.x - wx + box.width && y >= box.y - wy && y < box.y - wy + box.height;
    };
    const auto drawnBehind = [&](const RwImage& shot) {
        const int toolbar = shot.Count(0, 0, shot.width, 45, [](uint32_t c) { return c != 0; });
        int left = 0;
        for (int y = 50; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) left += !inBox(x, y) && light(shot.Pixel(x, y));
        return toolbar > shot.width * 45 * 3 / 4 && left == 0;
    };
    EXPECT_TRUE(Rw_WaitFor([&] { return drawnBehind(Rw_Shot(rw)); }));
    const RwImage behind = Rw_Shot(rw, "behind-the-box.png");

    const std::string shown = Shown(box);
    if (GetParam().withProgram) {
        EXPECT_NE(shown.find("zenity"), std::string::npos) << shown;
        EXPECT_NE(shown.find("\n--title=Orvena\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("\n--ok-label=OK\n"), std::string::npos) << shown;
    }
    for (const char* line : kMessage) EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    // Its ink: the box shows something besides its face.
    {
        XImage* image = XGetImage(Dpy(rw), DefaultRootWindow(Dpy(rw)), box.x, box.y, unsigned(box.width),
                                  unsigned(box.height), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        std::set<unsigned long> colours;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) colours.insert(XGetPixel(image, x, y));
        XDestroyImage(image);
        EXPECT_GE(colours.size(), 3u);
    }

    // Return presses its OK; the editor is back, its text as it was.
    Press(box, "Return");
    EXPECT_TRUE(Rw_Running(rw));
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Title(rw) == "Orvena"; })) << Rw_Title(rw);
    EXPECT_EQ(Typed(rw), kProgram);
    // Where the box stood the editor is drawn again.
    const auto boxGone = [&](const RwImage& shot) {
        int same = 0, all = 0;
        for (int y = box.y - wy; y < box.y - wy + box.height; y += 2)
            for (int x = box.x - wx; x < box.x - wx + box.width; x += 2, ++all) same += shot.Pixel(x, y) == behind.Pixel(x, y);
        return same * 10 < all;
    };
    EXPECT_TRUE(Rw_WaitFor([&] { return boxGone(Rw_Shot(rw)); }));
    Rw_Shot(rw, "back-in-the-editor.png");
}

// A start section alone, its last line a message with no line break after
// it: the check warns that the program has no loop section and runs it with
// an empty one, and once the warning is dismissed the start section's
// messages show, the last line's as much as any other.
const std::string kStartAlone = "INIZIA\nmostra messaggio --> (TESTO: \"Ciao dalla prima riga\")\n"
                                "mostra messaggio --> (TESTO: \"Ciao dall'ultima\")";

using MessagesWithoutLoop = DialogsOnDesktop;

TEST_P(MessagesWithoutLoop, TheWarningComesFirstThenEveryMessageOfTheStart) {
    if (!Start()) return;
    TypeAndRun(kStartAlone);
    const char* const expected[] = {"ATTENZIONE: non hai utilizzato l'evento CICLO CONTINUO", "Ciao dalla prima riga",
                                    "Ciao dall'ultima"};
    for (const char* text : expected) {
        SCOPED_TRACE(text);
        RwBox box;
        ASSERT_TRUE(CentredBox(box)) << Rw_Log(rw);
        EXPECT_TRUE(Rw_WaitFor([&] { return Shown(box).find(text) != std::string::npos; })) << Shown(box);
        Press(box, "Return");
    }
    EXPECT_TRUE(Rw_Running(rw));
}

// A question asked at the start of a run, answered with a real key: Return
// takes its "Sì", Escape its "No", and the answer reaches the program, which
// draws a red circle for 1 and a blue square for 0 (the run room is
// 1000 x 700, the window's size while it runs).
const std::string kQuestion =
    "INIZIA\n"
    "risposta = ottieni risposta da domanda --> (TESTO: \"Disegno il cerchio?\")\n"
    "risposta = -1\n"
    "CICLO CONTINUO\n"
    "se risposta = 1 allora\n"
    "disegna cerchio --> (X: 200) (Y: 200) (RAGGIO: 40) (COLORE: rosso)\n"
    "}\n"
    "se risposta = 0 allora\n"
    "disegna rettangolo --> (X: 600) (Y: 200) (BASE: 80) (ALTEZZA: 80) (COLORE: blu)\n"
    "}\n";

bool Red(uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40; }
bool Blue(uint32_t c) { return (c >> 16) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) > 0xC0; }

using QuestionBox = DialogsOnDesktop;

TEST_P(QuestionBox, ReturnAnswersSiAndEscapeNoAndTheProgramDrawsWhatItWasTold) {
    struct Answer {
        const char* key;
        bool (*colour)(uint32_t);  // of the shape the answer draws
        int x, y;                  // the shape's middle in the run room
    } const answers[] = {{"Return", Red, 200, 200}, {"Escape", Blue, 640, 240}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.key);
        if (!Start()) return;
        TypeAndRun(kQuestion);
        RwBox box;
        ASSERT_TRUE(CentredBox(box)) << Rw_Log(rw);
        EXPECT_EQ(box.title, "Orvena");
        const std::string shown = Shown(box);
        EXPECT_NE(shown.find("Disegno il cerchio?"), std::string::npos) << shown;
        if (GetParam().withProgram) {
            EXPECT_NE(shown.find("\n--ok-label=S\xC3\xAC\n--cancel-label=No\n"), std::string::npos) << shown;
        }
        // Neither shape yet while it waits. Only the shapes' middles are
        // looked at: behind SDL's own box the window keeps the last picture
        // it showed, which can be the editor's, its words coloured red.
        const RwImage waiting = Rw_Shot(rw, std::string("waiting-") + answer.key + ".png");
        for (const Answer& shape : answers)
            EXPECT_LT(waiting.Count(shape.x - 10, shape.y - 10, shape.x + 10, shape.y + 10, shape.colour), 400)
                << shape.key;
        Press(box, answer.key);
        EXPECT_TRUE(Rw_WaitFor([&] {
            const RwImage shot = Rw_Shot(rw);
            return shot.Count(answer.x - 10, answer.y - 10, answer.x + 10, answer.y + 10, answer.colour) == 400;
        })) << "no shape: " << Rw_Log(rw);
        Rw_Shot(rw, std::string("answered-") + answer.key + ".png");
        Rw_Stop(rw, false);
        rw = RealWindow{};
    }
}

// A question asked while a program runs, on a bare X session (no manager
// stacks or focuses anything) and under a window manager: the box stands
// above the run's window, over its middle, and has the keyboard, so the
// Return the student presses, with nothing raised or focused by the test,
// answers it and the program draws its red circle.
using BoxInFront = DialogsOnDesktop;

TEST_P(BoxInFront, AQuestionDuringARunIsAboveTheRunsWindowAndTakesTheKey) {
    if (!Start()) return;
    TypeAndRun(kQuestion);
    EXPECT_TRUE(Rw_WaitFor([&] { return InFront(); }, 60)) << Seen();
    RwBox box = front.box;
    WindowPlace();
    EXPECT_EQ(ww, 1000);
    // Under a manager the box's frame takes its title bar above it.
    const int slack = GetParam().windowManager ? 24 : 2;
    EXPECT_TRUE(Rw_WaitFor([&] {
        const std::vector<RwBox> boxes = Rw_Boxes(rw);
        if (boxes.size() != 1) return false;
        box = boxes[0];
        return std::abs(box.x + box.width / 2 - (wx + ww / 2)) <= slack &&
               std::abs(box.y + box.height / 2 - (wy + wh / 2)) <= slack;
    })) << "box at " << box.x << "," << box.y << " " << box.width << "x" << box.height << ", window at " << wx << ","
        << wy << " " << ww << "x" << wh;
    Rw_Shot(rw, "in-front.png");
    Hold(rw, "Return");
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Boxes(rw).empty(); })) << "the key did not reach the box";
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(190, 190, 210, 210, Red) == 400; })) << Rw_Log(rw);
    Rw_Shot(rw, "answered.png");
}

// Two questions in a row during a run, and the run's window brought over
// the second box as another program's click would: each box is found when
// it comes, the second stands above the window again and has the keyboard,
// so the student's own Return answers both and the program draws its red
// circle and its blue square.
const std::string kTwoQuestions =
    "INIZIA\n"
    "cerchio = ottieni risposta da domanda --> (TESTO: \"Disegno il cerchio?\")\n"
    "cerchio = -1\n"
    "quadrato = ottieni risposta da domanda --> (TESTO: \"Disegno il quadrato?\")\n"
    "quadrato = -1\n"
    "CICLO CONTINUO\n"
    "se cerchio = 1 allora\n"
    "disegna cerchio --> (X: 200) (Y: 200) (RAGGIO: 40) (COLORE: rosso)\n"
    "}\n"
    "se quadrato = 1 allora\n"
    "disegna rettangolo --> (X: 600) (Y: 200) (BASE: 80) (ALTEZZA: 80) (COLORE: blu)\n"
    "}\n";

TEST_P(BoxInFront, TheNextBoxToo_AndAgainOnceTheWindowWentOverIt) {
    if (!Start()) return;
    Display* d = Dpy(rw);
    PasteAndRun(kTwoQuestions);
    const auto inFront = [&] { return InFront(); };
    ASSERT_TRUE(Rw_WaitFor(inFront, 60)) << Seen();
    ASSERT_NE(Shown(front.box).find("Disegno il cerchio?"), std::string::npos) << Shown(front.box);
    Hold(rw, "Return");
    // The second box can take the first one's window id: it is told by what it shows.
    ASSERT_TRUE(Rw_WaitFor([&] {
        const std::vector<RwBox> boxes = Rw_Boxes(rw);
        return boxes.size() == 1 && Shown(boxes[0]).find("Disegno il quadrato?") != std::string::npos;
    }, 60)) << "no second box";
    ASSERT_TRUE(Rw_WaitFor(inFront, 60)) << Seen();

    // The window over the box and with the keyboard, as another program's
    // click would leave it: raised (a manager keeps a box above the window
    // it belongs to, and may refuse) and focused. Once that is seen to have
    // happened, the program's poll has something to put right.
    Window top = rw.window;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, top, &root, &parent, &children, &n)) break;
        if (children) XFree(children);
        if (parent == root) break;
        top = parent;
    }
    XSelectInput(d, rw.window, FocusChangeMask | (top == rw.window ? StructureNotifyMask : 0));
    if (top != rw.window) XSelectInput(d, top, StructureNotifyMask);
    XSync(d, False);
    XRaiseWindow(d, top);
    XSetInputFocus(d, rw.window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    bool raised = GetParam().windowManager, focused = false;
    EXPECT_TRUE(Rw_WaitFor([&] {
        XEvent e{};
        while (XCheckTypedWindowEvent(d, top, ConfigureNotify, &e)) raised = true;
        while (XCheckTypedWindowEvent(d, rw.window, FocusIn, &e)) focused = true;
        return raised && focused;
    })) << "raised " << raised << ", focused " << focused;
    XSelectInput(d, rw.window, NoEventMask);
    if (top != rw.window) XSelectInput(d, top, NoEventMask);
    XSync(d, False);
    EXPECT_TRUE(Rw_WaitFor(inFront, 60)) << Seen();
    Rw_Shot(rw, "second-in-front.png");
    Hold(rw, "Return");
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Boxes(rw).empty(); })) << "the key did not reach the box";
    EXPECT_TRUE(Rw_WaitFor([&] {
        const RwImage shot = Rw_Shot(rw);
        return shot.Count(190, 190, 210, 210, Red) == 400 && shot.Count(630, 230, 650, 250, Blue) == 400;
    })) << Rw_Log(rw);
    Rw_Shot(rw, "both-answered.png");
    // The keyboard is the window's again, where the box took it from.
    unsigned long focus = 0;
    EXPECT_TRUE(Rw_WaitFor([&] { return (focus = Rw_Focus(rw)) == rw.window; })) << "the keyboard's window " << focus;
}

// A box a press brings up, answered with the pointer: the save screen's
// "Salva progetto" pressed with a title that starts with a dot shows the
// refusal in a modal box while the button is still down, and the student's
// click on the box's OK, once the button is up, closes it; the save screen
// stays with the title as typed.
using BoxFromAPress = DialogsOnDesktop;

TEST_P(BoxFromAPress, TheClickOnItsOkClosesIt) {
    if (!Start()) return;
    const auto white = [](uint32_t c) { return c == 0xFFFFFFu; };
    Rw_Click(rw, kCodeX, kCodeY);
    Rw_Type(rw, "INIZIA", 30);
    ASSERT_TRUE(Rw_WaitFor([&] { return Typed(rw) == "INIZIA"; })) << Typed(rw);
    // The toolbar's "Salva progetto": the save screen covers the code area.
    Rw_HoldClick(rw, 70, 23, "0.1");
    ASSERT_TRUE(Rw_WaitFor([&] { return !white(Rw_Shot(rw).Pixel(600, 400)); })) << "no save screen";
    ASSERT_TRUE(Rw_WaitFor([&] { return white(Rw_Shot(rw).Pixel(300, 74)); })) << "no title box";
    // The title seen whole before the press: selected, a blue band under it.
    Rw_Type(rw, ".prova", 30);
    Rw_Key(rw, "ctrl+a", 40);
    const auto blue = [](uint32_t c) { return (c & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x80; };
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(55, 58, 200, 90, blue) > 300; }));
    Rw_HoldClick(rw, 1040, 70, "0.2");
    RwBox box;
    ASSERT_TRUE(CentredBox(box)) << Rw_Log(rw);
    EXPECT_TRUE(Rw_WaitFor([&] { return Shown(box).find("non può iniziare con un punto") != std::string::npos; }))
        << Shown(box);
    Rw_Shot(rw, "refused.png");
    // OK: zenity's at the box's lower right, SDL's in the middle of its foot.
    const int okX = box.x + (GetParam().withProgram ? box.width - 50 : box.width / 2);
    const int okY = box.y + box.height - (GetParam().withProgram ? 24 : 42);
    Rw_Xdotool(rw, {"mousemove", std::to_string(okX), std::to_string(okY), "sleep", "0.2", "click", "1"});
    EXPECT_TRUE(Rw_WaitFor([&] { return Rw_Boxes(rw).empty(); })) << "the click did not reach the box";
    // Still the save screen, the title's letters in its box.
    EXPECT_TRUE(Rw_WaitFor([&] {
        const RwImage shot = Rw_Shot(rw);
        return !white(shot.Pixel(600, 400)) && shot.Count(55, 58, 200, 90, Rw_IsInk) > 20;
    })) << "the save screen went";
    Rw_Shot(rw, "closed.png");
}

const auto kDesktops = ::testing::Values(Desktop{"Zenity", true}, Desktop{"NoDialogProgram", false});
INSTANTIATE_TEST_SUITE_P(Desktops, BoxInFront,
                         ::testing::Values(Desktop{"Zenity", true}, Desktop{"NoDialogProgram", false},
                                           Desktop{"ZenityUnderAManager", true, true},
                                           Desktop{"NoDialogProgramUnderAManager", false, true}),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });
std::string DesktopName(const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Desktops, RunErrorBox, kDesktops, DesktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, MessagesWithoutLoop, kDesktops, DesktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, QuestionBox, kDesktops, DesktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, BoxFromAPress, kDesktops, DesktopName);

}  // namespace

