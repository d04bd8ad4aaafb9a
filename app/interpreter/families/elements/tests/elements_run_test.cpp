// Elements of user objects in a program run by the real start-up on the
// application's own game data: made by "crea un esemplare", prepared one
// step later, their object's code block run every frame from their own
// token stream, their timers counted, their lifetime ended, and what the
// user sees (the messages of their code, their place in the room) read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "platform/gpu.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "app/runhost/tests/elements_run_support.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "tools/packgame/manifest.h"

namespace {

using namespace elements_run;

// The element named "palla" runs the block written for its name, the
// element "b" of object palla the same block; the first tokenises it, the
// second copies the controller's cache. Each moves by its own X, keeps its
// own locals (b's "punti" from the statement) and its loop section first
// runs at its second draw, after its start section.
TEST_F(ElementsRun, TwoElementsOfOneObjectRunItsBlockEveryFrameWithTheirOwnLocals) {
    const std::string program =
        "INIZIA\n"
        "crea un esemplare --> (NOME: palla) (X: 100) (Y: 200)\n"
        "crea un esemplare --> (NOME: b) (OGGETTO: palla) (X: Y + 10) (Y: 50) (punti: 3 + 4)\n"
        "palla esegue al suo interno questo codice {\n"
        "X = X + 5\n"
        "debug \"<X> <Y> <punti>\"\n"
        "}\n"
        "CICLO CONTINUO\n";
    std::vector<std::string> cache;
    double ballX = -1, bX = -1;
    std::string ballName, bName;
    ProgramRunResult result = Run(program, 5, [&](int frames) {
        if (frames != 4) return;
        if (CInstance* controller = Controller()) {
            RValue row = Rh_Get(controller, g_var_tok_ogg, 1);
            if (row.Kind() == VALUE_ARRAY)
                for (int k = 0; k < Array_Length(row.pArray); ++k) cache.push_back(Rh_String(*Array_ElementAt(row.pArray, k)));
        }
        if (CInstance* e = Named("palla")) ballX = Rh_Number(Rh_GetBuiltin(e, g_var_x));
        if (CInstance* e = Named("b")) bX = Rh_Number(Rh_GetBuiltin(e, g_var_x));
        ballName = ProgramValue("palla");
        bName = ProgramValue("b");
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastRoom, "main_room");
    // The run's frames 2 to 5 each run both loops once; b was made second.
    const std::vector<std::string> expected = {"105 200 0", "65 50 7", "110 200 0", "70 50 7",
                                               "115 200 0", "75 50 7", "120 200 0", "80 50 7"};
    std::vector<std::string> seen = result.messages;
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> wanted = expected;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(seen, wanted);
    ASSERT_GT(cache.size(), 2u);
    EXPECT_EQ(cache[0], "X");
    EXPECT_EQ(ballX, 115);
    EXPECT_EQ(bX, 75);
    // Each name is a program variable holding its element's id.
    EXPECT_NE(ballName.find("100"), std::string::npos) << ballName;
    EXPECT_NE(bName.find("100"), std::string::npos) << bName;
    EXPECT_NE(ballName, bName);
}

// A block for the element's name and one for its object: the later one in
// the program runs. An element whose name and object have no block is drawn
// and prepared but runs nothing.
TEST_F(ElementsRun, TheBlockWrittenLaterForTheNameOrTheObjectIsTheOneThatRuns) {
    struct Case {
        const char* blocks;
        std::vector<std::string> messages;
    } cases[] = {
        {"nemico esegue al suo interno questo codice {\ndebug \"oggetto\"\n}\n"
         "n1 esegue al suo interno questo codice {\ndebug \"nome\"\n}\n",
         {"nome", "nome"}},
        {"n1 esegue al suo interno questo codice {\ndebug \"nome\"\n}\n"
         "nemico esegue al suo interno questo codice {\ndebug \"oggetto\"\n}\n",
         {"oggetto", "oggetto"}},
        {"altro esegue al suo interno questo codice {\ndebug \"altro\"\n}\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        ProgramRunResult result =
            Run(std::string("INIZIA\ncrea un esemplare --> (NOME: n1) (OGGETTO: nemico)\n") + c.blocks + "CICLO CONTINUO\n", 3);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.messages, c.messages);
    }
}

// TIMER_1 counts the element's draws down to 0 and stays there; DURATA 1
// ends the element's life after 30 steps and takes its name out of the
// program's variables; without DURATA the element lives on.
TEST_F(ElementsRun, TimersCountFramesAndALifetimeEndsTheElementAndItsName) {
    std::vector<std::string> timer;
    std::vector<std::string> names;
    std::vector<size_t> counts;
    ProgramRunResult result = Run(
        "INIZIA\ncrea un esemplare --> (NOME: breve) (TIMER_1: 3) (DURATA: 1)\n"
        "crea un esemplare --> (NOME: lungo)\nCICLO CONTINUO\n",
        45, [&](int frames) {
            if (frames >= 1 && frames <= 6)
                if (CInstance* e = Named("breve")) timer.push_back(Rh_String(Rh_Get(e, g_var_timer_1)));
            if (frames == 20 || frames == 40) {
                names.push_back(ProgramValue("breve"));
                counts.push_back(Elements().size());
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(timer, (std::vector<std::string>{"2", "1", "0", "0", "0", "0"}));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], "(none)");
    EXPECT_EQ(names[1], "(none)");
    EXPECT_EQ(counts, (std::vector<size_t>{2, 1}));
}

// Inside its own code an element reads its own values: its name as a text
// (not the id that the program's variable of that name holds), its timers
// in seconds as "<TIMER_1>" shows them and an assignment takes them, its
// picture as its number. Preparing its start section changes nothing of the
// element: its place keeps its full precision, its timer and lifetime their
// frames and seconds.
TEST_F(ElementsRun, AnElementsCodeReadsItsOwnNameTimersAndPictureAndItsStartChangesNothing) {
    double x = 0;
    std::string picture, timer, lifetime;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: palla) (X: 100.125) (Y: 200) (TIMER_1: 90) (DURATA: 5)\n"
        "palla esegue al suo interno questo codice {\n"
        "debug \"<NOME> <TIMER_1>\"\n"
        "debug NOME\n"
        "debug TIMER_1\n"
        "debug IMMAGINE\n"
        "se NOME = \"palla\" {\n"
        "debug \"si\"\n"
        "}\n"
        "}\n"
        "CICLO CONTINUO\n",
        11, [&](int frames) {
            CInstance* e = Named("palla");
            if (!e) return;
            if (frames == 3) {
                x = Rh_Number(Rh_GetBuiltin(e, g_var_x));
                picture = Rh_String(RValue(Rh_Number(Rh_GetBuiltin(e, g_var_sprite_index))));
                lifetime = Rh_String(Rh_Get(e, g_var_durata));
            }
            if (frames == 10) timer = Rh_String(Rh_Get(e, g_var_timer_1));
        });
    EXPECT_EQ(result.exitCode, 0);
    // The first loop runs at the second draw: 88 frames are 2.93 seconds.
    ASSERT_GE(result.messages.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(result.messages.begin(), result.messages.begin() + 5),
              (std::vector<std::string>{"palla 2.93", "palla", "2.93", picture, "si"}));
    EXPECT_EQ(x, 100.125);
    EXPECT_EQ(lifetime, "5");
    EXPECT_EQ(timer, "80");
}

// A timer set by the element's code in seconds reads back in seconds as
// it counts down, frame by frame; a property stepped by the code moves the
// element and reads back its new place.
TEST_F(ElementsRun, ATimerSetInSecondsByTheCodeReadsBackAsItCountsDown) {
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: p) (X: 100) (Y: 200)\n"
        "p esegue al suo interno questo codice {\n"
        "se TIMER_1 = 0 {\n"
        "TIMER_1 = 2\n"
        "debug \"via\"\n"
        "}\n"
        "debug TIMER_1\n"
        "aumenta X di 5\n"
        "debug X\n"
        "}\n"
        "CICLO CONTINUO\n",
        5);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages,
              (std::vector<std::string>{"via", "2", "105", "1.97", "110", "1.93", "115", "1.90", "120"}));
}

// What the draw writes of an element's state as texts, frame by frame: a
// place its speed moves by a step and a half reads back with two decimals in
// its code's X and in the text the element commands compare; a scale and a
// rotation its code sets read back as the draw writes them, a timer in
// seconds; an element with no code keeps its texts of values that do not
// change.
TEST_F(ElementsRun, TheTextsOfAnElementsStateFollowItsSpeedAndItsCodeFrameByFrame) {
    std::vector<std::string> texts;
    const ProgramRunResult result =
        Run("INIZIA\n"
            "crea un esemplare --> (NOME: p) (X: 100) (Y: 200) (VELOCITA: 1.5) (SCALA ASSE X: 0.5)\n"
            "crea un esemplare --> (NOME: q) (X: 10) (Y: 20) (VELOCITA: 0.25) (SCALA ASSE Y: 0.1) "
            "(TRASPARENZA: 0.5)\n"
            "p esegue al suo interno questo codice {\n"
            "debug \"<X> <SCALA_ASSE_X> <ROTAZIONE> <TIMER_1>\"\n"
            "se X > 104 {\n"
            "SCALA_ASSE_X = 0.25\n"
            "ROTAZIONE = 10.125\n"
            "TIMER_1 = 1\n"
            "}\n"
            "}\n"
            "CICLO CONTINUO\n",
            7, [&](int frames) {
                if (frames != 4 && frames != 6) return;
                for (const char* name : {"p", "q"})
                    if (CInstance* e = Named(name))
                        for (const NameIdRecord* text :
                             {&g_var_xx, &g_var_xscale, &g_var_yscale, &g_var_alpha, &g_var_angle})
                            texts.push_back(Rh_String(Rh_Get(e, *text)));
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"103 0.50 0 0", "104.50 0.50 0 0",
                                                         "106 0.25 10.12 0.97", "107.50 0.25 10.12 0.97",
                                                         "109 0.25 10.12 0.97", "110.50 0.25 10.12 0.97"}));
    // x, xscale, yscale, alpha and angle of p, then of q; at frames 4 and 6.
    EXPECT_EQ(texts, (std::vector<std::string>{"106",   "0.25",  "1", "1",    "10.12", "11", "1",
                                               "0.10",  "0.50",  "0", "109",  "0.25",  "1",  "1",
                                               "10.12", "11.50", "1", "0.10", "0.50",  "0"}));
}

// An element of no code, moved by its speed, whose texts nothing reads for
// some draws, reads as the last draw left it whoever reads it and however:
// the program's change that takes its X every frame, a read of its texts
// or of its table's entries now and then, of a text's own cell, a walk over
// all its members, a frame it was changed between two draws; the element
// whose code reads its texts moves beside them.
TEST_F(ElementsRun, TheTextsOfAnElementOfNoCodeAreTheLastDrawsWhoeverReadsThem) {
    const auto entryOf = [](CInstance* e, const std::string& label) {
        const RValue names = Rh_Get(e, g_var_vari);
        if (names.Kind() == VALUE_ARRAY)
            for (int v = 0; v < Array_Length(names.pArray); ++v)
                if (Rh_String(*Array_ElementAt(names.pArray, v)) == label) return Rh_String(Rh_Get(e, g_var_val, v));
        return std::string("?");
    };
    std::vector<std::string> texts;
    CInstance *p = nullptr, *q = nullptr, *r = nullptr;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: p) (X: 100) (Y: 200) (VELOCITA: 1.5) (SCALA ASSE X: 0.5)\n"
        "crea un esemplare --> (NOME: q) (X: 10) (Y: 20) (VELOCITA: 0.25) (TRASPARENZA: 0.5)\n"
        "crea un esemplare --> (NOME: r) (X: -3) (Y: 20) (VELOCITA: -1) (ROTAZIONE: 10.125)\n"
        "crea un esemplare --> (NOME: s) (X: 50) (Y: 50) (VELOCITA: 0.5)\n"
        "s esegue al suo interno questo codice {\n"
        "debug \"<X> <VELOCITA>\"\n"
        "}\n"
        "CICLO CONTINUO\n"
        "modifica un elemento --> (NOME: q) (X: X + 1)\n",
        9, [&](int frames) {
            // Found once: a read of their names would make what is owed.
            if (frames == 2) p = Named("p"), q = Named("q"), r = Named("r");
            if (!p || !q || !r) return;
            if (frames == 4 || frames == 7) {
                for (const NameIdRecord* text : {&g_var_xx, &g_var_xscale, &g_var_sp})
                    texts.push_back(Rh_String(Rh_Get(p, *text)));
                for (const char* label : {"X", "SCALA_ASSE_X", "VELOCITA"}) texts.push_back(entryOf(p, label));
            }
            if (frames == 5) Rh_SetBuiltin(r, g_var_x, RValue(40.75));
            if (frames == 6) {
                std::string walked = "(none)";
                r->ForEachMember([&](int slot, const RValue* value) {
                    if (slot == g_var_xx.id) walked = Rh_String(*value);
                });
                texts.push_back(walked);
            }
            if (frames == 8) {
                const RValue* cell = Rh_Own(r, g_var_xx);
                texts.push_back(cell ? Rh_String(*cell) : "(none)");
                texts.push_back(entryOf(r, "X"));
                texts.push_back(Rh_String(Rh_Get(r, g_var_angle)));
                for (const NameIdRecord* text : {&g_var_xx, &g_var_alpha}) texts.push_back(Rh_String(Rh_Get(q, *text)));
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"51 0.50", "51.50 0.50", "52 0.50", "52.50 0.50", "53 0.50",
                                                         "53.50 0.50", "54 0.50", "54.50 0.50"}));
    // p's texts of x, its scale and its speed, then its table's, at frames 4
    // and 7, with r's text of x as the walk over its members finds it at
    // frame 6 between them; r's text of x from its cell and its table's X,
    // its angle, q's x and alpha, at frame 8.
    EXPECT_EQ(texts, (std::vector<std::string>{"106", "0.50", "1.50", "106", "0.50", "1.50", "39.75", "110.50", "0.50",
                                               "1.50", "110.50", "0.50", "1.50", "37.75", "37.75", "10.12", "17.25",
                                               "0.50"}));
}

// Each of the ten moving values of an element of no code, set to one of
// its own between two draws or moved by its speed, reads at the next draw
// in its text and in its table's entry as the runtime's read of that value
// spells it, whether something read the texts between draws or not.
TEST_F(ElementsRun, EachMovingValueOfAnElementOfNoCodeReadsAsItsOwnValueSpells) {
    struct Moving {
        const NameIdRecord& builtin;
        const NameIdRecord& text;
        const char* label;
        double set;
    };
    const Moving kMoving[] = {
        {g_var_x, g_var_xx, "X", 12.5},
        {g_var_y, g_var_yy, "Y", 7.25},
        {g_var_image_xscale, g_var_xscale, "SCALA_ASSE_X", 0.75},
        {g_var_image_yscale, g_var_yscale, "SCALA_ASSE_Y", 1.5},
        {g_var_image_alpha, g_var_alpha, "TRASPARENZA", 0.375},
        {g_var_image_angle, g_var_angle, "ROTAZIONE", 33.5},
        {g_var_image_speed, g_var_vel_animazione, "VELOCITA_ANIMAZIONE", 0.125},
        {g_var_image_index, g_var_fotogramma, "FOTOGRAMMA", 0},
        {g_var_speed, g_var_sp, "VELOCITA", 2.5},
        {g_var_direction, g_var_dir, "DIREZIONE", 210},
    };
    std::vector<std::string> texts, wrong;
    CInstance* p = nullptr;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: p) (X: 100) (Y: 200) (SCALA ASSE X: 0.5) (SCALA ASSE Y: 2) "
        "(TRASPARENZA: 0.5) (ROTAZIONE: 10.125) (VELOCITA ANIMAZIONE: 0.5) (FOTOGRAMMA: 0) (VELOCITA: 1.5) "
        "(DIREZIONE: 45)\n"
        "CICLO CONTINUO\n",
        9, [&](int frames) {
            // Found once: a read of their names would make what is owed.
            if (frames == 2) p = Named("p");
            if (!p) return;
            if (frames == 4)
                for (const Moving& m : kMoving) Rh_SetBuiltin(p, m.builtin, RValue(m.set));
            if (frames != 3 && frames != 5 && frames != 8) return;
            const RValue names = Rh_Get(p, g_var_vari);
            for (const Moving& m : kMoving) {
                std::string entry = "(none)";
                if (names.Kind() == VALUE_ARRAY)
                    for (int v = 0; v < Array_Length(names.pArray); ++v)
                        if (Rh_String(*Array_ElementAt(names.pArray, v)) == m.label) entry = Rh_String(Rh_Get(p, g_var_val, v));
                const std::string spelled = Rh_String(Rh_GetBuiltin(p, m.builtin)), text = Rh_String(Rh_Get(p, m.text));
                if (text != spelled || entry != spelled)
                    wrong.push_back(std::to_string(frames) + " " + m.label + ": " + text + " / " + entry + ", not " + spelled);
                texts.push_back(text);
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // The values set, at the draw of frame 5, once the speed moved the
    // element a step from where it was set.
    ASSERT_EQ(texts.size(), 3 * std::size(kMoving));
    EXPECT_EQ(std::vector<std::string>(texts.begin() + std::size(kMoving), texts.begin() + 2 * std::size(kMoving)),
              (std::vector<std::string>{"10.33", "8.50", "0.75", "1.50", "0.38", "33.50", "0.12", "0.12", "2.50",
                                        "210"}));
}

// A moving value of an element of no code that goes, between draws that no
// one reads, from a number onto one its text already reads as (1.0001,
// spelled "1.00", then 1) leaves its table's entry with that text, as a
// refresh made at each draw keeps a text that reads as the value, while its
// own text spells the value; one that goes on to another number takes that
// number's text in both.
TEST_F(ElementsRun, AMovingValueGoingOntoANumberItsTextReadsAsKeepsThatText) {
    struct Case {
        const NameIdRecord& builtin;
        const NameIdRecord& text;
        const char* label;
        double first, then;
    };
    const Case kCases[] = {
        {g_var_image_xscale, g_var_xscale, "SCALA_ASSE_X", 1.0001, 1},
        {g_var_x, g_var_xx, "X", 5.001, 5},
        {g_var_image_angle, g_var_angle, "ROTAZIONE", 30.004, 30},
        {g_var_image_alpha, g_var_alpha, "TRASPARENZA", 0.5, 0.25},
    };
    std::vector<std::string> texts;
    CInstance* p = nullptr;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: p) (X: 100) (Y: 200) (SCALA ASSE X: 0.5) (TRASPARENZA: 1) (ROTAZIONE: 10)\n"
        "CICLO CONTINUO\n",
        8, [&](int frames) {
            // Found once: a read of their names would make what is owed.
            if (frames == 2) p = Named("p");
            if (!p) return;
            for (const Case& c : kCases) {
                if (frames == 3) Rh_SetBuiltin(p, c.builtin, RValue(c.first));
                if (frames == 4) Rh_SetBuiltin(p, c.builtin, RValue(c.then));
            }
            if (frames != 6) return;
            const RValue names = Rh_Get(p, g_var_vari);
            for (const Case& c : kCases) {
                std::string entry = "(none)";
                if (names.Kind() == VALUE_ARRAY)
                    for (int v = 0; v < Array_Length(names.pArray); ++v)
                        if (Rh_String(*Array_ElementAt(names.pArray, v)) == c.label) entry = Rh_String(Rh_Get(p, g_var_val, v));
                texts.push_back(Rh_String(Rh_Get(p, c.text)) + " / " + entry);
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"1 / 1.00", "5 / 5.00", "30 / 30.00", "0.25 / 0.25"}));
}

// What a draw found of an element's texts holds only while they are the
// very texts it found: a mirror text or an entry of its table written over
// between two draws, while the element's values stay as they were, is put
// right at the next draw (or kept, where it spells the same number), and a
// timer written between two draws gives its entry its seconds.
TEST_F(ElementsRun, TextsWrittenOverBetweenTwoDrawsAreSeenAgainByTheNextDraw) {
    const auto entryOf = [](CInstance* e, const std::string& label) {
        const RValue names = Rh_Get(e, g_var_vari);
        if (names.Kind() == VALUE_ARRAY)
            for (int v = 0; v < Array_Length(names.pArray); ++v)
                if (Rh_String(*Array_ElementAt(names.pArray, v)) == label) return v;
        return -1;
    };
    std::vector<std::string> texts;
    const ProgramRunResult result =
        Run("INIZIA\ncrea un esemplare --> (NOME: p) (X: 100) (Y: 200) (SCALA ASSE X: 0.5)\nCICLO CONTINUO\n", 7,
            [&](int frames) {
                CInstance* e = Named("p");
                if (!e || (frames != 4 && frames != 5)) return;
                const int x = entryOf(e, "X"), y = entryOf(e, "Y"), scale = entryOf(e, "SCALA_ASSE_X"),
                          timer = entryOf(e, "TIMER_1");
                if (x < 0 || y < 0 || scale < 0 || timer < 0) return;
                if (frames == 4) {
                    Rh_Set(e, g_var_xx, Rh_Text("7"));
                    Rh_Set(e, g_var_xscale, Rh_Text("0.5"));
                    Rh_Set(e, g_var_val, Rh_Text("5"), y);
                    Rh_Set(e, g_var_val, Rh_Text("100.0"), x);
                    Rh_Set(e, g_var_val, Rh_Text("1"), scale);
                    Rh_Set(e, g_var_timer_1, Rh_Text("30"));
                    return;
                }
                for (const NameIdRecord* text : {&g_var_xx, &g_var_xscale}) texts.push_back(Rh_String(Rh_Get(e, *text)));
                for (int v : {x, y, scale, timer}) texts.push_back(Rh_String(Rh_Get(e, g_var_val, v)));
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"100", "0.50", "100.0", "200", "0.50", "0.97"}));
}

// Elements that move through whole numbers hold the texts of their places,
// which one element takes over from another: at each draw an element's
// text of x and its table's X spell the x it is at, whether that lies among
// the numbers most places are (two elements at one place, one moving left
// through 0) or beyond them on either side, or has decimals.
TEST_F(ElementsRun, ElementsMovingThroughWholeNumbersEachSpellTheirOwnPlace) {
    struct Case {
        const char* name;
        const char* made;
    };
    const Case kCases[] = {
        {"a", "(X: 2) (VELOCITA: -1)"},      {"b", "(X: 2) (VELOCITA: -1)"},
        {"c", "(X: -1028) (VELOCITA: 1)"},   {"d", "(X: 7164) (VELOCITA: 1)"},
        {"e", "(X: -1.5) (VELOCITA: 0.5)"},  {"f", "(X: 1000000) (VELOCITA: 1)"},
    };
    std::string program = "INIZIA\n";
    for (const Case& c : kCases) program += std::string("crea un esemplare --> (NOME: ") + c.name + ") (Y: 50) " + c.made + "\n";
    program += "CICLO CONTINUO\n";
    std::vector<std::string> texts;
    const ProgramRunResult result = Run(program, 7, [&](int frames) {
        if (frames < 3) return;
        std::string line;
        for (const Case& c : kCases) {
            CInstance* e = Named(c.name);
            if (!e) continue;
            const RValue names = Rh_Get(e, g_var_vari);
            std::string entry = "?";
            if (names.Kind() == VALUE_ARRAY)
                for (int v = 0; v < Array_Length(names.pArray); ++v)
                    if (Rh_String(*Array_ElementAt(names.pArray, v)) == "X") entry = Rh_String(Rh_Get(e, g_var_val, v));
            line += std::string(c.name) + "=" + Rh_String(Rh_Get(e, g_var_xx)) + "/" + entry + " ";
        }
        texts.push_back(line);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "a=-1/-1 b=-1/-1 c=-1025/-1025 d=7167/7167 e=0/0 f=1000003/1000003 ",
                         "a=-2/-2 b=-2/-2 c=-1024/-1024 d=7168/7168 e=0.50/0.50 f=1000004/1000004 ",
                         "a=-3/-3 b=-3/-3 c=-1023/-1023 d=7169/7169 e=1/1 f=1000005/1000005 ",
                         "a=-4/-4 b=-4/-4 c=-1022/-1022 d=7170/7170 e=1.50/1.50 f=1000006/1000006 "}));
}

// The labels of an element's table are looked at again whenever a table's
// names are written: an entry relabelled between two draws follows the state
// its new label stands for from the next draw, and the one whose label no
// longer stands for any keeps the text it had.
TEST_F(ElementsRun, AnEntryRelabelledBetweenTwoDrawsFollowsItsNewLabel) {
    std::vector<std::string> texts;
    int x = -1, y = -1;
    const ProgramRunResult result =
        Run("INIZIA\ncrea un esemplare --> (NOME: p) (X: 100) (Y: 200) (VELOCITA: 1)\nCICLO CONTINUO\n", 8,
            [&](int frames) {
                CInstance* e = Named("p");
                if (!e || frames < 4) return;
                if (frames == 4) {
                    // The names are read in place: a copy held here would
                    // make the writes below write a new array.
                    const RValue* names = Rh_Own(e, g_var_vari);
                    if (!names || names->Kind() != VALUE_ARRAY) return;
                    for (int v = 0; v < Array_Length(names->pArray); ++v) {
                        const std::string label = Rh_String(*Array_ElementAt(names->pArray, v));
                        if (label == "X") x = v;
                        if (label == "Y") y = v;
                    }
                    if (x < 0 || y < 0) return;
                    Rh_Set(e, g_var_vari, Rh_Text("ALTRO"), x);
                    Rh_Set(e, g_var_vari, Rh_Text("X"), y);
                    return;
                }
                if (x >= 0 && y >= 0)
                    texts.push_back(Rh_String(Rh_Get(e, g_var_val, x)) + " " + Rh_String(Rh_Get(e, g_var_val, y)));
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"104 105", "104 106", "104 107"}));
}

// What a draw read of an element's picture and timers holds only while
// they are the very texts it read: a picture written as another number
// between two draws becomes the element's sprite at the next draw (and stays
// so while the text stays), and a timer that had run down, written again,
// counts down again from its new steps.
TEST_F(ElementsRun, APictureOrATimerWrittenBetweenTwoDrawsIsReadAgainByTheNextDraw) {
    std::vector<std::string> seen;
    const ProgramRunResult result =
        Run("INIZIA\ncrea un esemplare --> (NOME: p) (X: 100) (Y: 200) (IMMAGINE: 5) (TIMER_1: 0.1)\nCICLO CONTINUO\n",
            11, [&](int frames) {
                CInstance* e = Named("p");
                if (!e || frames < 5) return;
                seen.push_back(std::to_string(int(Rh_Number(Rh_GetBuiltin(e, g_var_sprite_index)))) + " " +
                               Rh_String(Rh_Get(e, g_var_timer_1)));
                if (frames == 6) {
                    Rh_Set(e, g_var_immagine, Rh_Text("6"));
                    Rh_Set(e, g_var_timer_1, Rh_Text("2"));
                }
                if (frames == 9) Rh_Set(e, g_var_immagine, Rh_Text("5"));
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"5 0", "5 0", "6 1", "6 0", "6 0", "5 0"}));
}

// An element of no code whose timers have run down, or were never set, and
// that nothing looks at for frames: a write of one of its timers, in steps
// as a text or a number, or in a fraction of a step, counts down from the
// next draw as ever, to 0 and no lower, read or not between; one never
// written stays as it is.
TEST_F(ElementsRun, ATimerWrittenAfterFramesAtRestCountsDownFromTheNextDraw) {
    struct Case {
        const NameIdRecord* timer;
        RValue written;
        std::vector<std::string> seen;  // that timer and TIMER_3, at frames 10 and 13
    } cases[] = {
        {&g_var_timer_1, Rh_Text("9"), {"7 0", "4 0"}},
        {&g_var_timer_4, RValue(4), {"2 0", "0 0"}},
        {&g_var_timer_2, Rh_Text("0.5"), {"0 0", "0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer->name);
        std::vector<std::string> seen;
        CInstance* e = nullptr;
        const ProgramRunResult result = Run(
            "INIZIA\ncrea un esemplare --> (NOME: p) (X: 100) (Y: 200) (TIMER_3: 0.1)\nCICLO CONTINUO\n", 14,
            [&](int frames) {
                // Found once: but for the write and the two reads nothing
                // reads the element.
                if (frames == 1) e = Named("p");
                if (!e) return;
                if (frames == 8) Rh_Set(e, *c.timer, c.written);
                if (frames == 10 || frames == 13)
                    seen.push_back(Rh_String(Rh_Get(e, *c.timer)) + " " + Rh_String(Rh_Get(e, g_var_timer_3)));
            });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(seen, c.seen);
    }
}

// An element holds a surface only when it needs one: an element whose code
// shows the grid paints it into a room-sized surface of its own, which it
// gives back at once when it is destroyed and when the run's room ends, so a
// session of many runs does not keep it; an element that draws no grid
// makes none.
TEST_F(ElementsRun, AnElementsSurfacesAreFreedWhenItIsDestroyedAndWhenTheRunEnds) {
    std::vector<RValue> kept, freed;
    std::vector<bool> before, after;
    std::vector<std::string> without;
    const auto exists = [](const RValue& surface) { return Rh_True(Rh_Call(nullptr, nullptr, g_fn_surface_exists, {surface})); };
    const std::string grid = " esegue al suo interno questo codice {\nimposta griglia --> (VISIBILE: 1) "
                             "(COLORE SFONDO: bianco) (COLORE LINEE: nero) (DIMENSIONE: 25)\n}\n";
    const ProgramRunResult result = Run(
        "INIZIA\ncrea un esemplare --> (NOME: resta)\ncrea un esemplare --> (NOME: breve) (DURATA: 0.3)\n"
        "crea un esemplare --> (NOME: vuota)\nresta" + grid + "breve" + grid + "CICLO CONTINUO\n",
        18, [&](int frames) {
            if (frames == 5)
                for (CInstance* e : Elements()) {
                    const std::string name = Rh_String(Rh_Get(e, g_var_nome));
                    if (name == "vuota") {
                        for (const NameIdRecord* surface : {&g_var_timbri, &g_var_surf})
                            if (Rh_Get(e, *surface).Kind() != VALUE_UNDEFINED) without.push_back(name);
                        continue;
                    }
                    RValue surface = Rh_Get(e, g_var_surf);
                    (name == "breve" ? freed : kept).push_back(surface);
                    before.push_back(exists(surface));
                }
            if (frames == 14) {
                for (const RValue& s : freed) after.push_back(exists(s));
                Rh_Call(nullptr, nullptr, g_fn_room_goto, {RValue(2)});
            }
            if (frames == 16)
                for (const RValue& s : kept) after.push_back(exists(s));
        });
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    EXPECT_EQ(before, (std::vector<bool>{true, true}));
    EXPECT_EQ(after, (std::vector<bool>{false, false}));
    EXPECT_EQ(without, std::vector<std::string>{});
}

// An element is painted with its picture where its program puts it: the
// frame shows it at the place that X and Y gave, moved by its own code.
TEST_F(ElementsRun, AnElementIsDrawnWhereItsCodeMovesIt) {
    const auto paintedAround = [&](const std::string& program, int cx, int cy) {
        std::vector<uint8_t> frame;
        Run(program, 8, [&](int frames) {
            if (frames != 7) return;
            frame.assign(size_t(1000) * 700 * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
        });
        int painted = 0;
        if (frame.size() != size_t(1000) * 700 * 4) return -1;
        for (int y = cy - 12; y <= cy + 12; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x) {
                const uint8_t* p = &frame[(size_t(y) * 1000 + size_t(x)) * 4];
                if (p[0] < 200 || p[1] < 200 || p[2] < 200) ++painted;
            }
        return painted;
    };
    const std::string program =
        "INIZIA\ncrea un esemplare --> (NOME: palla) (X: 300) (Y: 410)\n"
        "palla esegue al suo interno questo codice {\nX = X + 50\n}\nCICLO CONTINUO\n";
    // The loop has run five times by the seventh frame: from 300 to 550.
    const int atEnd = paintedAround(program, 562, 422);
    const int atStart = paintedAround(program, 312, 422);
    const int empty = paintedAround("INIZIA\nCICLO CONTINUO\n", 562, 422);
    EXPECT_GT(atEnd, empty + 40) << atEnd << " " << empty;
    EXPECT_LT(atStart, atEnd);
}

// The mouse on an element: pressed "2", held "1" once the held count passes
// 1, released anywhere "0"; the controller records the element last pressed
// with the left button. The mouse over it sets "1", leaving it "0.5" until
// the next alarm pass. A draggable element keeps its grip point under the
// mouse while it is dragged.
TEST_F(ElementsRun, TheMouseClicksHoversAndDragsAnElement) {
    std::vector<std::string> states, enters;
    std::string last, id;
    double gripX = 0, gripY = 0;
    Run("INIZIA\ncrea un esemplare --> (NOME: palla) (X: 400) (Y: 300)\nCICLO CONTINUO\n", 40, [&](int frames) {
        CInstance* e = Named("palla");
        if (!e) return;
        switch (frames) {
            case 4: IO_OnMouseMove(405, 305); break;
            case 6: IO_OnMouseDown(1, 405, 305); break;
            case 12: IO_OnMouseUp(1, 405, 305); break;
            case 14: IO_OnMouseMove(900, 650); break;
            case 20:
                Rh_Set(e, g_var_trascinabile, RValue(1));
                IO_OnMouseMove(405, 305);
                break;
            case 22: IO_OnMouseDown(1, 405, 305); break;
        }
        if (frames >= 24 && frames < 36) IO_OnMouseMove(405 + 10 * (frames - 23), 305 + 5 * (frames - 23));
        if (frames == 37) {
            IO_OnMouseUp(1, 525, 365);
            gripX = Rh_Number(Rh_GetBuiltin(e, g_var_x));
            gripY = Rh_Number(Rh_GetBuiltin(e, g_var_y));
        }
        if (frames >= 3 && frames <= 16) {
            states.push_back(Rh_String(Rh_Get(e, g_var_stato)));
            enters.push_back(Rh_String(Rh_Get(e, g_var_enter)));
        }
        if (frames == 16) {
            id = Rh_String(Rh_GetBuiltin(e, g_var_id));
            if (CInstance* controller = Controller()) last = Rh_String(Rh_Get(controller, g_var_ultimo_click_sinistro));
        }
    });
    // Frames 3 to 16: before any press, pressed, held, released, then left.
    ASSERT_EQ(states.size(), 14u);
    EXPECT_EQ(states.front(), "non è cliccato");
    EXPECT_NE(std::find(states.begin(), states.end(), "2"), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), "1"), states.end());
    EXPECT_EQ(states.back(), "0");
    EXPECT_EQ(enters.front(), "0");
    EXPECT_NE(std::find(enters.begin(), enters.end(), "1"), enters.end());
    EXPECT_EQ(enters.back(), "0");
    EXPECT_EQ(last, id);
    // The grip 5 pixels from the element's corner stays 5 pixels off.
    EXPECT_NEAR(gripX, 520 - 5, 11);
    EXPECT_NEAR(gripY, 360 - 5, 6);
    EXPECT_GT(gripX, 450);
}

// The right and middle buttons: pressed "2", held "1", and the state stays
// while the mouse leaves the element with the button down, until the
// release anywhere gives "0". The controller keeps the id of the element
// last pressed with each button even after the element is destroyed.
TEST_F(ElementsRun, TheRightAndMiddleButtonsKeepTheirStateOffTheElementUntilReleased) {
    struct Case {
        int button;
        const NameIdRecord& state;
        const NameIdRecord& last;
    } cases[] = {{2, g_var_stato_d, g_var_ultimo_click_destro}, {3, g_var_stato_c, g_var_ultimo_click_centrale}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<std::string> states;
        std::string id, last;
        const ProgramRunResult result =
            Run("INIZIA\ncrea un esemplare --> (NOME: palla) (X: 400) (Y: 300)\nCICLO CONTINUO\n", 21, [&](int frames) {
                CInstance* e = Named("palla");
                switch (frames) {
                    case 4: IO_OnMouseMove(405, 305); break;
                    case 6: IO_OnMouseDown(c.button, 405, 305); break;
                    case 10: IO_OnMouseMove(900, 650); break;
                    case 14: IO_OnMouseUp(c.button, 900, 650); break;
                    case 17:
                        if (e) {
                            id = Rh_String(Rh_GetBuiltin(e, g_var_id));
                            Rh_Call(e, nullptr, g_fn_instance_destroy);
                        }
                        break;
                    case 20:
                        if (CInstance* controller = Controller()) last = Rh_String(Rh_Get(controller, c.last));
                        break;
                }
                if (e && (frames == 7 || frames == 10 || frames == 13 || frames == 16))
                    states.push_back(Rh_String(Rh_Get(e, c.state)));
            });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(states, (std::vector<std::string>{"2", "1", "1", "0"}));
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(last, id);
    }
}

// The effects a program asks for on an element: one shown where the element
// is prepared, above the room, when its creation effect is on; one where it
// last stood when it is destroyed. The layer text is kept with its quotes,
// as the language keeps quoted texts; the colour is an expression.
TEST_F(ElementsRun, AnElementShowsItsCreationAndDestructionEffects) {
    // Green pixels within 40 of the point, two frames after the effect.
    const auto green = [&](bool create, bool destroy, int cx, int cy) {
        std::vector<uint8_t> frame;
        Run("INIZIA\ncrea un esemplare --> (NOME: palla) (X: 300) (Y: 350)\nCICLO CONTINUO\n", 14, [&](int frames) {
            CInstance* e = Named("palla");
            if (e && Rh_Equals(Rh_Get(e, g_var_code_index), -4)) {
                if (create) {
                    Rh_Set(e, g_var_eff_create, RValue(1));
                    Rh_Set(e, g_var_eff_create_z, Rh_Text("\"sopra\""));
                    Rh_Set(e, g_var_eff_create_type, Rh_Text("6"));
                    Rh_Set(e, g_var_eff_create_size, Rh_Text("2"));
                    Rh_Set(e, g_var_eff_create_color, Rh_Text("255 * 256"));
                }
                if (destroy) {
                    Rh_Set(e, g_var_eff_destroy, RValue(1));
                    Rh_Set(e, g_var_eff_destroy_z, Rh_Text("\"sopra\""));
                    Rh_Set(e, g_var_eff_destroy_type, Rh_Text("6"));
                    Rh_Set(e, g_var_eff_destroy_size, Rh_Text("2"));
                    Rh_Set(e, g_var_eff_destroy_color, Rh_Text("65280"));
                }
            }
            if (frames == 8 && e) {
                Rh_SetBuiltin(e, g_var_x, RValue(700.0));
                Rh_Call(e, nullptr, g_fn_instance_destroy);
            }
            if ((create && frames == 4) || (!create && frames == 10)) {
                frame.assign(size_t(1000) * 700 * 4, 0);
                if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
            }
        });
        if (frame.size() != size_t(1000) * 700 * 4) return -1;
        int count = 0;
        for (int y = cy - 40; y <= cy + 40; ++y)
            for (int x = cx - 40; x <= cx + 40; ++x) {
                const uint8_t* p = &frame[(size_t(y) * 1000 + size_t(x)) * 4];
                if (p[1] > 120 && p[0] < 90 && p[2] < 90) ++count;
            }
        return count;
    };
    EXPECT_GT(green(true, false, 300, 350), 10);
    EXPECT_EQ(green(false, false, 300, 350), 0);
    EXPECT_GT(green(false, true, 700, 350), 10);
    EXPECT_EQ(green(false, false, 700, 350), 0);
}

}  // namespace
