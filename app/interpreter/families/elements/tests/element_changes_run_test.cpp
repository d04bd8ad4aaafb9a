// Elements changed by a program after they were made: their properties and
// local variables, their drag with the mouse, what happens when two of
// them touch, and their replacement by elements of another object. Each
// test runs the real program and reads the elements, the program's
// variables or the presented frame.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/compiled_code.h"
#include "app/runhost/tests/wait_only_clock.h"
#include "gamedata/asset_indices.h"
#include "platform/gpu.h"
#include "runtime/core/timing.h"
#include "runtime/window/game_window.h"
#include "app/runhost/tests/elements_run_support.h"
#include "app/runhost/tests/mouse_run_support.h"

namespace {

using namespace elements_run;

constexpr int kObjectProbe1 = game_object::puntatore1, kObjectProbe2 = game_object::puntatore2;

double X(CInstance* e) { return Rh_Number(Rh_GetBuiltin(e, g_var_x)); }
double Y(CInstance* e) { return Rh_Number(Rh_GetBuiltin(e, g_var_y)); }

// The element's own variable of that name, or "(none)".
std::string Local(CInstance* e, const std::string& name) {
    if (!e) return "(none)";
    const RValue names = Rh_Get(e, g_var_vari);
    const int size = names.Kind() == VALUE_ARRAY ? int(Rh_Number(Rh_Call(nullptr, nullptr, g_fn_array_length, {names}))) : 0;
    for (int v = 1; v < size; ++v)
        if (Rh_String(Rh_Get(e, g_var_vari, v)) == name) return Rh_String(Rh_Get(e, g_var_val, v));
    return "(none)";
}

class ElementChangesRun : public ElementsRun {
protected:
    ElementChangesRun() : ElementsRun("element_changes_run") {}

    // Runs the program and calls `look` before frame `at`, once the program
    // had its chance to act; the run's exit code is checked to be 0.
    void RunAndLook(const std::string& program, int at, const std::function<void()>& look) {
        bool looked = false;
        const ProgramRunResult result = Run(program, at + 1, [&](int frames) {
            if (frames != at) return;
            look();
            looked = true;
        });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.lastRoom, "main_room");
        EXPECT_TRUE(looked);
    }
};

// At frame 5 a moves by its own X and turns half transparent; b, another
// element of the same object, stays. NOME 6 (the run controller's object
// index) designates no element, so the program's PUNTI keeps 1 and the
// green disc it draws while PUNTI is 1 is still there.
TEST_F(ElementChangesRun, AChangeMovesTheNamedElementAloneAndANumberThatIsNoElementChangesNothing) {
    std::vector<uint8_t> frame;
    double ax = 0, ay = 0, aAlpha = 0, bx = 0, by = 0, bAlpha = 0;
    std::string aTable, punti;
    RunAndLook(
        "INIZIA\n"
        "PUNTI = 1\n"
        "n = 0\n"
        "crea un oggetto --> (NOME: nemico) (IMMAGINE: 5) (VITA: 3)\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: nemico) (X: 100) (Y: 200)\n"
        "crea un esemplare --> (NOME: b) (OGGETTO: nemico) (X: 100) (Y: 400)\n"
        "CICLO CONTINUO\n"
        "aumenta n di 1\n"
        "se n = 5 {\n"
        "modifica un elemento --> (NOME: a) (X: X + 200) (TRASPARENZA: 0.5)\n"
        "modifica un elemento --> (NOME: 6) (PUNTI: 99) (X: 5)\n"
        "}\n"
        "se PUNTI = 1 {\n"
        "disegna cerchio --> (X: 800) (Y: 600) (RAGGIO: 20) (COLORE: verde)\n"
        "}\n",
        29, [&] {
            CInstance* a = Named("a");
            CInstance* b = Named("b");
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            ax = X(a), ay = Y(a), aAlpha = Rh_Number(Rh_GetBuiltin(a, g_var_image_alpha));
            bx = X(b), by = Y(b), bAlpha = Rh_Number(Rh_GetBuiltin(b, g_var_image_alpha));
            aTable = Local(a, "X");
            punti = ProgramValue("PUNTI");
            frame.assign(size_t(kRunWidth) * kRunHeight * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, frame.data())) frame.clear();
        });
    EXPECT_EQ(ax, 300);
    EXPECT_EQ(ay, 200);
    EXPECT_DOUBLE_EQ(aAlpha, 0.5);
    EXPECT_EQ(aTable, "300");
    EXPECT_EQ(bx, 100);
    EXPECT_EQ(by, 400);
    EXPECT_EQ(bAlpha, 1);
    EXPECT_EQ(punti, "1");
    // The disc's middle is green; the run controller was not moved either.
    EXPECT_EQ(Count(frame, 795, 595, 805, 605, 0x00FF00, 10), 121);
}

// The other ways a change designates and what it reaches: a definition's
// name, no NOME (the elements made without an object), a ninth local label,
// DURATA, a quoted X, a picture that cannot be had, and an element whose
// table starts with one local variable. a and b are of nemico, c of no
// object; the change runs at frame 3, the elements are read at frame 9.
TEST_F(ElementChangesRun, AChangeReachesTheDesignatedElementsTables) {
    const std::string made =
        "INIZIA\n"
        "n = 0\n"
        "crea un oggetto --> (NOME: nemico) (VITA: 3)\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: nemico) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (NOME: b) (OGGETTO: nemico) (X: 200) (Y: 100)\n"
        "crea un esemplare --> (NOME: c) (X: 300) (Y: 100) (v1: 0) (v2: 0) (v3: 0) (v4: 0) (v5: 0) (v6: 0) (v7: 0) "
        "(v8: 0) (v9: 0)\n"
        "CICLO CONTINUO\n"
        "aumenta n di 1\n"
        "se n = 2 {\n";
    struct Case {
        const char* statement;
        // What each of a, b and c shows: its x, and one variable of its table.
        const char* variable;
        std::vector<std::pair<double, std::string>> abc;
        double sprite = -1;  // c's picture, when checked
    } cases[] = {
        // The object's name, which no program variable holds.
        {"modifica un elemento --> (NOME: nemico) (X: X + 5) (VITA: VITA * 2)", "VITA",
         {{105, "6"}, {205, "6"}, {300, "(none)"}}},
        // Without NOME: the elements made without an object.
        {"modifica un elemento --> (X: 7)", "X", {{100, "100"}, {200, "200"}, {7, "7"}}},
        // Eight local labels apply, the ninth is ignored.
        {"modifica un elemento --> (NOME: c) (v1: 1) (v2: 2) (v3: 3) (v4: 4) (v5: 5) (v6: 6) (v7: 7) (v8: 8) "
         "(v9: 9)",
         "v8", {{100, "(none)"}, {200, "(none)"}, {300, "8"}}},
        {"modifica un elemento --> (NOME: c) (v1: 1) (v2: 2) (v3: 3) (v4: 4) (v5: 5) (v6: 6) (v7: 7) (v8: 8) "
         "(v9: 9)",
         "v9", {{100, "(none)"}, {200, "(none)"}, {300, "0"}}},
        // DURATA changes the table entry, not the lifetime: c lives on.
        {"modifica un elemento --> (NOME: c) (DURATA: 0.1)", "DURATA", {{100, "0"}, {200, "0"}, {300, "0.1"}}},
        // A text where a number belongs places the element at 0, without an error.
        {"modifica un elemento --> (NOME: c) (X: \"ciao\")", "X", {{100, "100"}, {200, "200"}, {0, "\"ciao\""}}},
        // A picture that cannot be had gives the missing-image picture, kept
        // by the element's draws.
        {"modifica un elemento --> (NOME: c) (IMMAGINE: \"nessuna_immagine\")", "IMMAGINE",
         {{100, "0"}, {200, "0"}, {300, "6"}}, 6},
        // a's table starts with its one inherited local variable: X is reached.
        {"modifica un elemento --> (NOME: a) (X: 42)", "VITA", {{42, "3"}, {200, "3"}, {300, "(none)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::pair<double, std::string>> seen;
        double sprite = -1;
        RunAndLook(made + c.statement + "\n}\n", 9, [&] {
            for (const char* name : {"a", "b", "c"}) {
                CInstance* e = Named(name);
                if (!e) {
                    seen.emplace_back(-1, "(gone)");
                    continue;
                }
                seen.emplace_back(X(e), Local(e, c.variable));
                if (std::string(name) == "c") sprite = Rh_Number(Rh_GetBuiltin(e, g_var_sprite_index));
            }
        });
        EXPECT_EQ(seen, c.abc);
        if (c.sprite >= 0) {
            EXPECT_EQ(sprite, c.sprite);
        }
    }
}

// A loop's counter in a change's values is the counter of the program that
// runs the loop, though each value is evaluated on the element it changes.
TEST_F(ElementChangesRun, ALoopsCounterInAChangeIsTheProgramsCounter) {
    std::string steps, x;
    RunAndLook(
        "INIZIA\n"
        "n = 0\n"
        "crea un esemplare --> (NOME: palla) (X: 10) (Y: 10) (PASSI: 0)\n"
        "CICLO CONTINUO\n"
        "aumenta n di 1\n"
        "se n = 2 {\n"
        "ripeti per 4 volte {\n"
        "modifica un elemento --> (NOME: palla) (PASSI: PASSI + ripetizione) (X: ripetizione * 100)\n"
        "}\n"
        "}\n",
        5, [&] {
            CInstance* e = Named("palla");
            steps = Local(e, "PASSI");
            x = e ? Rh_String(Rh_Call(nullptr, nullptr, g_fn_string, {RValue(X(e))})) : "(gone)";
        });
    EXPECT_EQ(steps, "10") << "1 + 2 + 3 + 4";
    EXPECT_EQ(x, "400");
}

// A press on a, held until it is a drag, a move of 100 pixels to the right
// in ten frames and a release: a draggable a follows the mouse by exactly
// the move; VALORE 0 or 0.5 leaves it in place, and an element made
// draggable only while the drag runs follows from the next drag on.
TEST_F(ElementChangesRun, ADraggableElementFollowsTheMouseFromThePressToTheRelease) {
    struct Case {
        const char* setting;
        const char* lateSetting;  // run while the first drag is under way
        double afterFirst, afterSecond;
    } cases[] = {
        {"imposta elemento trascinabile --> (ELEMENTO: a)", "", 250, 350},
        {"imposta elemento trascinabile --> (ELEMENTO: a) (VALORE: 0)", "", 150, 150},
        {"imposta elemento trascinabile --> (ELEMENTO: a) (VALORE: 0.5)", "", 150, 150},
        {"", "imposta elemento trascinabile --> (ELEMENTO: a)", 150, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + c.lateSetting);
        // A held button becomes a drag after the same number of frames on any machine.
        WaitOnlyClock clock;
        std::vector<double> places;
        // Two drags of a from its middle: pressed at frames 10 and 40, moved
        // from frame 20 and 50, released at frames 31 and 61.
        const auto drag = [&](int frames, int start, double from) {
            const int x = int(from) + 32, y = 332;
            if (frames == start) PushMouse(SDL_MOUSEMOTION, x, y), PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
            for (int step = 1; step <= 10; ++step)
                if (frames == start + 9 + step) PushMouse(SDL_MOUSEMOTION, x + 10 * step, y);
            if (frames == start + 21) PushMouse(SDL_MOUSEBUTTONUP, x + 100, y);
        };
        double first = 0;
        const ProgramRunResult result = Run(
            std::string("INIZIA\n"
                        "n = 0\n"
                        "crea un esemplare --> (NOME: a) (IMMAGINE: 5) (X: 150) (Y: 300)\n") +
                c.setting +
                "\nCICLO CONTINUO\n"
                "aumenta n di 1\n"
                "se n = 22 {\n" +
                c.lateSetting + "\n}\n",
            70, [&](int frames) {
                CInstance* a = Named("a");
                if (!a) return;
                if (frames == 10) first = X(a);
                drag(frames, 10, first);
                if (frames == 35) places.push_back(X(a));
                if (frames == 40) first = X(a);
                drag(frames, 40, first);
                if (frames == 65) places.push_back(X(a));
            });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(places, (std::vector<double>{c.afterFirst, c.afterSecond}));
    }
}

// c and d touch, as do e and f, and p (of palla, VITA 3, PUNTI 0) and q.
// The first reaction ends c alone, the second both e and f; the third moves
// p and sets its PUNTI, so the trigger on VITA 7 leaves it drawn.
TEST_F(ElementChangesRun, TouchingElementsAreDestroyedOrChangedAsTheStatementsSay) {
    std::set<std::string> left;
    double px = 0, py = 0;
    std::string vita, punti;
    RunAndLook(
        "INIZIA\n"
        "crea un oggetto --> (NOME: palla) (VITA: 3) (PUNTI: 0)\n"
        "crea un esemplare --> (NOME: c) (X: 600) (Y: 200)\n"
        "crea un esemplare --> (NOME: d) (X: 604) (Y: 204)\n"
        "crea un esemplare --> (NOME: e) (X: 600) (Y: 500)\n"
        "crea un esemplare --> (NOME: f) (X: 604) (Y: 504)\n"
        "crea un esemplare --> (NOME: p) (OGGETTO: palla) (X: 300) (Y: 400)\n"
        "crea un esemplare --> (NOME: q) (X: 304) (Y: 404)\n"
        "CICLO CONTINUO\n"
        "distruggi elemento quando collide con --> (ELEMENTO: c) (ELEMENTO COINVOLTO: d)\n"
        "distruggi questi elementi quando collidono tra loro --> (ELEMENTO 1: e) (ELEMENTO 2: f)\n"
        "modifica elemento quando collide con --> (ELEMENTO: p) (ELEMENTO COINVOLTO: q) (NOME: p) (PUNTI: 7) "
        "(X: 100)\n"
        "distruggi elemento quando questa sua variabile locale equivale a --> (ELEMENTO: p) (VARIABILE: VITA) "
        "(VALORE: 7)\n",
        29, [&] {
            for (CInstance* e : Elements()) left.insert(Rh_String(Rh_Get(e, g_var_nome)));
            if (CInstance* p = Named("p")) {
                px = X(p), py = Y(p);
                vita = Local(p, "VITA"), punti = Local(p, "PUNTI");
            }
        });
    EXPECT_EQ(left, (std::set<std::string>{"d", "p", "q"}));
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 400);
    EXPECT_EQ(vita, "3");
    EXPECT_EQ(punti, "7");
}

// When the reactions act: never in the start section, never on an even
// frame of the run controller (its loop section first runs at frame 2, when
// n becomes 1); two elements on one spot lose one of them; the probes of
// one execution are all gone a step later.
TEST_F(ElementChangesRun, TouchReactionsActOnOddFramesAndLeaveNoProbes) {
    const std::string made =
        "INIZIA\n"
        "n = 0\n"
        "crea un esemplare --> (NOME: c) (X: 600) (Y: 200)\n"
        "crea un esemplare --> (NOME: d) (X: 604) (Y: 204)\n";
    struct Case {
        const char* start;
        const char* loop;
        size_t left;
        bool probesLeft = false;  // a probe replaced by a later one waits for its alarm
    } cases[] = {
        {"distruggi elemento quando collide con --> (ELEMENTO: c) (ELEMENTO COINVOLTO: d)", "", 2},
        {"", "se n = 1 {\ndistruggi elemento quando collide con --> (ELEMENTO: c) (ELEMENTO COINVOLTO: d)\n}", 2},
        {"", "se n = 2 {\ndistruggi elemento quando collide con --> (ELEMENTO: c) (ELEMENTO COINVOLTO: d)\n}", 1},
        {"", "se n = 1 {\nmodifica elemento quando collide con --> (ELEMENTO: c) (ELEMENTO COINVOLTO: d) (NOME: c) "
             "(X: 10)\n}", 2},
        {"", "se n = 2 {\nmodifica elemento quando collide con --> (ELEMENTO: c) (ELEMENTO COINVOLTO: d) (NOME: c) "
             "(X: 10)\n}", 2},
        // A second element where c stands: one of the two goes, d stays.
        {"crea un esemplare --> (NOME: c) (X: 600) (Y: 200)",
         "se n = 2 {\ndistruggi elemento quando collide con --> (ELEMENTO: c) (ELEMENTO COINVOLTO: d)\n}", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + c.loop);
        std::vector<int> probes;
        size_t left = 0;
        bool dLives = false;
        double cx = 0;
        const ProgramRunResult result =
            Run(made + c.start + "\nCICLO CONTINUO\naumenta n di 1\n" + c.loop + "\n", 9, [&](int frames) {
                probes.push_back(int(InstancesOf(kObjectProbe1).size() + InstancesOf(kObjectProbe2).size()));
                if (frames != 8) return;
                left = Elements().size();
                dLives = Named("d") != nullptr;
                for (CInstance* e : Elements())
                    if (Rh_String(Rh_Get(e, g_var_nome)) == "c") cx = X(e);
            });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(dLives);
        // Only the change on odd frame 3 (n = 2) moves c.
        EXPECT_EQ(cx == 10, std::string(c.loop).find("n = 2 {\nmodifica") != std::string::npos);
        if (!c.probesLeft) {
            EXPECT_EQ(probes, std::vector<int>(probes.size(), 0));
        }
    }
}

// Probes that a later element's probe replaced stay until the next step's
// alarms end them: both c and c2 touch d, so c's probe is left over for one
// step.
TEST_F(ElementChangesRun, AProbeLeftByTheStatementIsGoneAStepLater) {
    std::vector<int> probes;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "n = 0\n"
        "crea un esemplare --> (NOME: c) (OGGETTO: sasso) (X: 580) (Y: 200)\n"
        "crea un esemplare --> (NOME: c2) (OGGETTO: sasso) (X: 620) (Y: 200)\n"
        "crea un esemplare --> (NOME: d) (X: 600) (Y: 230)\n"
        "CICLO CONTINUO\n"
        "aumenta n di 1\n"
        "se n = 2 {\n"
        "distruggi elemento quando collide con --> (ELEMENTO: sasso) (ELEMENTO COINVOLTO: nessuno)\n"
        "}\n",
        8, [&](int frames) {
            if (frames >= 2 && frames <= 5) probes.push_back(int(InstancesOf(kObjectProbe1).size()));
        });
    EXPECT_EQ(result.exitCode, 0);
    // The statement runs in the draw of frame 3, the third frame run; the
    // alarms of the fourth end the probe left over.
    EXPECT_EQ(probes, (std::vector<int>{0, 1, 0, 0}));
}

// The swap compares a timer in frames; an entry past the twentieth of the
// table never triggers; the new element takes the definition's properties
// and local variables, and has no name.
TEST_F(ElementChangesRun, ASwapReplacesTheElementsWhoseVariableHoldsTheValue) {
    std::string locals;
    for (int k = 1; k <= 20; ++k) locals += " (w" + std::to_string(k) + ": " + std::to_string(k) + ")";
    // The swaps run in the start section, before a's timer falls.
    const std::string made =
        "INIZIA\n"
        "crea un oggetto --> (NOME: sasso) (SCALA ASSE X: 2) (IMMAGINE: 5) (PESO: 9)\n"
        "crea un esemplare --> (NOME: a) (X: 100) (Y: 100) (TIMER_1: 95)\n"
        "crea un esemplare --> (NOME: b) (X: 200) (Y: 100) (VITA: 100)" +
        locals +
        "\n"
        "scambia_elemento_quando_questa_sua_variabile_locale_equivale_a --> (OGGETTO: sasso) ";
    struct Case {
        const char* arguments;
        std::set<std::string> named;  // the named elements left
        int made;                      // elements without a name
    } cases[] = {
        {"(ELEMENTO: a) (VARIABILE: TIMER_1) (VALORE: 3)", {"a", "b"}, 0},
        {"(ELEMENTO: a) (VARIABILE: TIMER_1) (VALORE: 95)", {"b"}, 1},
        // b's table: VITA at entry 1, then w1 to w20 at entries 2 to 21.
        {"(ELEMENTO: b) (VARIABILE: w18) (VALORE: 18)", {"a"}, 1},
        {"(ELEMENTO: b) (VARIABILE: w19) (VALORE: 19)", {"a", "b"}, 0},
        {"(ELEMENTO: b) (VARIABILE: VITA) (VALORE: 50 * 2)", {"a"}, 1},
        {"(ELEMENTO: b) (VARIABILE: X) (VALORE: 200)", {"a"}, 1},
        {"(ELEMENTO: a) (VARIABILE: X) (VALORE: 200)", {"a", "b"}, 0},
        // Without VALORE nothing is replaced.
        {"(ELEMENTO: b) (VARIABILE: w1)", {"a", "b"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::set<std::string> named;
        int unnamed = 0;
        double xscale = 0, x = 0;
        std::string weight;
        RunAndLook(made + c.arguments + "\nCICLO CONTINUO\n", 6, [&] {
            for (CInstance* e : Elements()) {
                const std::string name = Rh_String(Rh_Get(e, g_var_nome));
                if (name == "a" || name == "b") {
                    named.insert(name);
                    continue;
                }
                ++unnamed;
                xscale = Rh_Number(Rh_GetBuiltin(e, g_var_image_xscale));
                x = X(e);
                weight = Local(e, "PESO");
            }
        });
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(unnamed, c.made);
        if (c.made > 0) {
            EXPECT_EQ(xscale, 2);
            EXPECT_TRUE(x == 100 || x == 200) << x;
            EXPECT_EQ(weight, "9");
        }
    }
}

// The element a swap makes looks as one made of the definition does: the
// same picture (a loaded one, a number, or the missing-image picture of a
// definition without one) and the same depth, in front of the grid.
TEST_F(ElementChangesRun, ASwappedElementShowsItsDefinitionsPictureAtItsDepth) {
    struct Case {
        const char* definition;
    } cases[] = {
        {"(IMMAGINE: 55) (Z: -7)"},
        {"(IMMAGINE: \"Immagini/verde\")"},
        {""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        WritePicture(SaveArea() / "Immagini" / "verde.png", 8, 8, 0x00FF00);
        double sprite[2] = {-1, -1}, depth[2] = {-1, -1};
        RunAndLook(std::string("INIZIA\ncrea un oggetto --> (NOME: tipo) ") + c.definition +
                       "\n"
                       "crea un esemplare --> (NOME: modello) (OGGETTO: tipo) (X: 100) (Y: 100)\n"
                       "crea un esemplare --> (NOME: a) (X: 300) (Y: 300) (vita: 0)\n"
                       "scambia_elemento_quando_questa_sua_variabile_locale_equivale_a --> (ELEMENTO: a) "
                       "(VARIABILE: vita) (VALORE: 0) (OGGETTO: tipo)\nCICLO CONTINUO\n",
                   6, [&] {
                       for (CInstance* e : Elements()) {
                           const int k = Rh_String(Rh_Get(e, g_var_nome)) == "modello" ? 0 : 1;
                           sprite[k] = Rh_Number(Rh_GetBuiltin(e, g_var_sprite_index));
                           depth[k] = Rh_Number(Rh_GetBuiltin(e, g_var_depth));
                       }
                   });
        EXPECT_GT(sprite[0], 0);
        EXPECT_EQ(sprite[1], sprite[0]);
        EXPECT_EQ(depth[1], depth[0]);
    }
}

// An element whose property and local variable both hold the value is
// replaced twice: two new elements stand where it stood. Once prepared, an
// element's table holds its X among its first twenty entries.
TEST_F(ElementChangesRun, ASwapHitTwiceMakesTwoElements) {
    int unnamed = 0;
    bool gone = false;
    RunAndLook(
        "INIZIA\n"
        "n = 0\n"
        "crea un esemplare --> (NOME: a) (X: 100) (Y: 100)\n"
        "CICLO CONTINUO\n"
        "aumenta n di 1\n"
        "se n = 1 {\n"
        "scambia_elemento_quando_questa_sua_variabile_locale_equivale_a --> (ELEMENTO: a) (VARIABILE: X) "
        "(VALORE: 100)\n"
        "}\n",
        6, [&] {
            gone = Named("a") == nullptr;
            for (CInstance* e : Elements())
                if (X(e) == 100 && Y(e) == 100) ++unnamed;
        });
    EXPECT_TRUE(gone);
    EXPECT_EQ(unnamed, 2);
}

}  // namespace
