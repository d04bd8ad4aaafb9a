// Elements ended by a program: by their own code in the middle of their
// block, by another element's code in the same frame, by the commands that
// destroy by name, object, area or leaving the window; and the existence
// test that a program asks afterwards. What is checked is what the user
// sees: the messages of the code that still runs, the elements left, the
// names left among the program's variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"

namespace {

using namespace elements_run;

class ElementDestroyRun : public ElementsRun {
protected:
    // The names of the elements alive before frame `at`.
    std::set<std::string> Survivors(const std::string& program, int at, ProgramRunResult* result = nullptr) {
        std::set<std::string> names;
        ProgramRunResult run = Run(program, at + 1, [&](int frames) {
            if (frames != at) return;
            for (CInstance* e : Elements()) names.insert(Rh_String(Rh_Get(e, g_var_nome)));
        });
        EXPECT_EQ(run.lastRoom, "main_room");
        if (result) *result = run;
        return names;
    }
};

size_t Times(const std::vector<std::string>& messages, const std::string& text) {
    return size_t(std::count(messages.begin(), messages.end(), text));
}

// "uno" destroys itself inside a loop inside a condition: neither the rest
// of the loop nor the rest of its block runs, in that frame or later; "due"
// runs the same block every frame; the run goes on without an error and
// uno's name leaves the program's variables.
TEST_F(ElementDestroyRun, AnElementDestroyedByItsOwnCodeRunsNoMoreOfItsBlockAndTheOthersGoOn) {
    std::vector<std::string> names;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: uno) (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (NOME: due) (OGGETTO: palla) (X: 200) (Y: 200)\n"
        "palla esegue al suo interno questo codice {\n"
        "debug \"prima <X>\"\n"
        "se X = 100 {\n"
        "ripeti per 3 volte allora\n"
        "distruggi un esemplare --> (ESEMPLARE: se_stesso)\n"
        "debug \"giro <X>\"\n"
        ".\n"
        "}\n"
        "debug \"dopo <X>\"\n"
        "}\n"
        "CICLO CONTINUO\n",
        6, [&](int frames) {
            if (frames == 5) names = {ProgramValue("uno"), ProgramValue("due")};
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_EQ(Times(result.messages, "prima 100"), 1u);
    EXPECT_EQ(Times(result.messages, "giro 100"), 0u);
    EXPECT_EQ(Times(result.messages, "dopo 100"), 0u);
    EXPECT_EQ(Times(result.messages, "prima 200"), 5u);
    EXPECT_EQ(Times(result.messages, "dopo 200"), 5u);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "(none)");
    EXPECT_NE(names[1], "(none)");
}

// The hunter is drawn first (greater depth) and destroys its prey by name
// in its first loop: the prey's block never runs and it is not drawn again,
// while the hunter goes on.
TEST_F(ElementDestroyRun, AnElementDestroyedByAnotherElementInTheSameFrameRunsNothingMore) {
    size_t left = 99;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: cacciatore) (X: 100) (Y: 100) (Z: 10)\n"
        "crea un esemplare --> (NOME: preda) (X: 300) (Y: 100) (Z: 0)\n"
        "cacciatore esegue al suo interno questo codice {\n"
        "distruggi un esemplare --> (ESEMPLARE: preda)\n"
        "debug \"cacciatore\"\n"
        "}\n"
        "preda esegue al suo interno questo codice {\n"
        "debug \"preda\"\n"
        "}\n"
        "CICLO CONTINUO\n",
        5, [&](int frames) {
            if (frames == 4) left = Elements().size();
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"cacciatore", "cacciatore", "cacciatore", "cacciatore"}));
    EXPECT_EQ(left, 1u);
}

// Two elements of one name: the name holds the id of the one prepared
// last; destroying it by that name ends it alone and takes the name out of
// the program's variables, though its twin lives on.
TEST_F(ElementDestroyRun, TwinsShareOneNameWhichGoesWithTheFirstOfThemDestroyed) {
    std::string held, secondId, after;
    std::vector<double> left;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: gemello) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (NOME: gemello) (X: 200) (Y: 100)\n"
        "n = 0\n"
        "CICLO CONTINUO\n"
        "aumenta n di 1\n"
        "se n = 3 {\n"
        "distruggi un esemplare --> (ESEMPLARE: gemello)\n"
        "}\n",
        8, [&](int frames) {
            if (frames == 3) {
                held = ProgramValue("gemello");
                for (CInstance* e : Elements())
                    if (Rh_Number(Rh_GetBuiltin(e, g_var_x)) == 200) secondId = Rh_String(Rh_GetBuiltin(e, g_var_id));
            }
            if (frames == 7) {
                after = ProgramValue("gemello");
                for (CInstance* e : Elements()) left.push_back(Rh_Number(Rh_GetBuiltin(e, g_var_x)));
            }
        });
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_FALSE(secondId.empty());
    EXPECT_EQ(held, secondId);
    EXPECT_EQ(after, "(none)");
    EXPECT_EQ(left, (std::vector<double>{100}));
}

// An element destroyed in the statement list that made it, before it was
// ever prepared, never enters the program's variables and leaves nothing
// behind; its twin made after it is prepared as usual.
TEST_F(ElementDestroyRun, AnElementDestroyedBeforeItIsPreparedLeavesNoName) {
    std::string gone, kept;
    size_t left = 99;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: fugace) (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "distruggi tutti gli esemplari di --> (OGGETTO: palla)\n"
        "crea un esemplare --> (NOME: resta) (OGGETTO: palla) (X: 200) (Y: 100)\n"
        "CICLO CONTINUO\n",
        6, [&](int frames) {
            if (frames != 5) return;
            gone = ProgramValue("fugace");
            kept = ProgramValue("resta");
            left = Elements().size();
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(gone, "(none)");
    EXPECT_NE(kept, "(none)");
    EXPECT_EQ(left, 1u);
}

// Each destroying command on the same five elements: a and b of object
// palla at (100, 100) and (200, 200), c of object sasso at (201, 150), d of
// no object at (350, 300) and e of palla at (500, 300), the places where
// the area commands' edges lie. The commands run
// in the loop section, once the names are program variables.
TEST_F(ElementDestroyRun, TheDestroyingCommandsEndTheElementsTheyDesignate) {
    const std::string elements =
        "INIZIA\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (NOME: b) (OGGETTO: palla) (X: 200) (Y: 200)\n"
        "crea un esemplare --> (NOME: c) (OGGETTO: sasso) (X: 201) (Y: 150)\n"
        "crea un esemplare --> (NOME: d) (X: 350) (Y: 300)\n"
        "crea un esemplare --> (NOME: e) (OGGETTO: palla) (X: 500) (Y: 300)\n"
        "CICLO CONTINUO\n";
    struct Case {
        const char* statement;
        std::set<std::string> left;
    } cases[] = {
        // A name ends that element alone, though others share its object.
        {"distruggi un esemplare --> (ESEMPLARE: a)", {"b", "c", "d", "e"}},
        // An object's name, which no program variable holds: all of it.
        {"distruggi un esemplare --> (ESEMPLARE: palla)", {"c", "d"}},
        {"distruggi un esemplare --> (ESEMPLARE: tutti)", {}},
        // A number that is no element's id designates nothing: the run
        // controller (object 6), the element object (52) and every
        // instance (-3) stay.
        {"distruggi un esemplare --> (ESEMPLARE: 6)", {"a", "b", "c", "d", "e"}},
        {"distruggi un esemplare --> (ESEMPLARE: 52)", {"a", "b", "c", "d", "e"}},
        {"distruggi un esemplare --> (ESEMPLARE: -3)", {"a", "b", "c", "d", "e"}},
        {"distruggi tutti gli esemplari di --> (OGGETTO: palla)", {"c", "d"}},
        // An element's own name is no object's name.
        {"distruggi tutti gli esemplari di --> (OGGETTO: a)", {"a", "b", "c", "d", "e"}},
        {"distruggi tutti gli esemplari di --> (OGGETTO: tutti)", {}},
        // The rectangle from (100, 100) to (200, 200), edges in: a and b
        // stand on its corners, c one pixel beyond its right edge.
        {"distruggi elementi che si trovano in quest’area rettangolare --> (ESEMPLARE: tutti) (X: 100) (Y: 100) "
         "(BASE: 200) (ALTEZZA: 200)",
         {"c", "d", "e"}},
        {"distruggi elementi che si trovano in quest’area rettangolare --> (ESEMPLARE: palla) (X: 100) (Y: 100) "
         "(BASE: 201) (ALTEZZA: 200)",
         {"c", "d", "e"}},
        {"distruggi elementi che si trovano in quest’area rettangolare --> (ESEMPLARE: tutti) (X: 100) (Y: 100) "
         "(BASE: 201) (ALTEZZA: 200)",
         {"d", "e"}},
        // BASE and ALTEZZA are edges, not sizes: right of X nothing lies left of 50.
        {"distruggi elementi che si trovano in quest’area rettangolare --> (ESEMPLARE: tutti) (X: 100) (Y: 100) "
         "(BASE: 50) (ALTEZZA: 50)",
         {"a", "b", "c", "d", "e"}},
        // No designation by id: the variable holding c's id names nothing here.
        {"id_c = c\ndistruggi elementi che si trovano in quest’area rettangolare --> (ESEMPLARE: id_c) (X: 100) "
         "(Y: 100) (BASE: 300) (ALTEZZA: 200)",
         {"a", "b", "c", "d", "e"}},
        // A bound that spells no number, or is missing, gives no area.
        {"distruggi elementi che si trovano in quest’area rettangolare --> (ESEMPLARE: tutti) (X: cento) (Y: 100) "
         "(BASE: 200) (ALTEZZA: 200)",
         {"a", "b", "c", "d", "e"}},
        {"distruggi elementi che si trovano in quest’area rettangolare --> (ESEMPLARE: tutti) (X: 100) (Y: 100)",
         {"a", "b", "c", "d", "e"}},
        // Typed on a keyboard or inserted from the palette, with the plain
        // apostrophe: the same commands.
        {"distruggi elementi che si trovano in quest'area rettangolare --> (ESEMPLARE: tutti) (X: 100) (Y: 100) "
         "(BASE: 201) (ALTEZZA: 200)",
         {"d", "e"}},
        {"distruggi elementi che si trovano in quest'area circolare --> (ESEMPLARE: tutti) (X: 300) (Y: 300) "
         "(RAGGIO: 100)",
         {"d"}},
        // The circle keeps what lies within it. Around (300, 300) with
        // radius 100: d (50 away) stays, a (283), b (141), c (180) and
        // e (200) go.
        {"distruggi elementi che si trovano in quest’area circolare --> (ESEMPLARE: tutti) (X: 300) (Y: 300) "
         "(RAGGIO: 100)",
         {"d"}},
        // Radius 200: e, exactly on the edge, stays with b; a goes.
        {"distruggi elementi che si trovano in quest’area circolare --> (ESEMPLARE: palla) (X: 300) (Y: 300) "
         "(RAGGIO: 200)",
         {"b", "c", "d", "e"}},
        // Around (300, 300) with radius 50, d on the edge stays; by its id e goes.
        {"distruggi elementi che si trovano in quest’area circolare --> (ESEMPLARE: d) (X: 300) (Y: 300) "
         "(RAGGIO: 50)",
         {"a", "b", "c", "d", "e"}},
        {"id_e = e\ndistruggi elementi che si trovano in quest’area circolare --> (ESEMPLARE: id_e) (X: 300) "
         "(Y: 300) (RAGGIO: 100)",
         {"a", "b", "c", "d"}},
        // Radius 0: every designated element not exactly at the centre goes.
        {"distruggi elementi che si trovano in quest’area circolare --> (ESEMPLARE: tutti) (X: 350) (Y: 300) "
         "(RAGGIO: 0)",
         {"d"}},
        // The point: only an origin exactly on it, whatever the name.
        {"distruggi elementi che si trovano in questo punto --> (X: 200) (Y: 200)", {"a", "c", "d", "e"}},
        {"distruggi elementi che si trovano in questo punto --> (X: 201) (Y: 150.5)", {"a", "b", "c", "d", "e"}},
        {"distruggi elementi che si trovano in questo punto --> (X: 200.5) (Y: 200)", {"a", "b", "c", "d", "e"}},
        {"distruggi elementi che si trovano in questo punto --> (X: 100 * 5) (Y: 600 / 2)", {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ProgramRunResult result;
        EXPECT_EQ(Survivors(elements + c.statement + "\n", 5, &result), c.left);
        EXPECT_EQ(result.exitCode, 0);
    }
}

// The trigger on a property or local variable: the designated elements
// whose named value equals VALORE, evaluated where the statement runs, are
// destroyed; a timer counts frames and is compared in whole seconds.
TEST_F(ElementDestroyRun, ATriggerDestroysTheDesignatedElementsWhoseVariableHoldsTheValue) {
    const std::string elements =
        "INIZIA\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: palla) (X: 100) (Y: 100) (TIMER_1: 95)\n"
        "crea un esemplare --> (NOME: b) (OGGETTO: palla) (X: 200) (Y: 100) (vita: 3)\n"
        "crea un esemplare --> (NOME: c) (OGGETTO: sasso) (X: 100) (Y: 200) (vita: 0)\n"
        "CICLO CONTINUO\n"
        "distruggi elemento quando questa sua variabile locale equivale a --> ";
    struct Case {
        const char* arguments;
        std::set<std::string> left;
    } cases[] = {
        {"(ELEMENTO: palla) (VARIABILE: X) (VALORE: 100)", {"b", "c"}},
        {"(ELEMENTO: sasso) (VARIABILE: Y) (VALORE: 200)", {"a", "b"}},
        {"(ELEMENTO: palla) (VARIABILE: vita) (VALORE: 3)", {"a", "c"}},
        {"(ELEMENTO: palla) (VARIABILE: vita) (VALORE: 1 + 2)", {"a", "c"}},
        {"(ELEMENTO: c) (VARIABILE: vita) (VALORE: 3)", {"a", "b", "c"}},
        // About 90 frames are 3 seconds.
        {"(ELEMENTO: a) (VARIABILE: TIMER_1) (VALORE: 3)", {"b", "c"}},
        {"(ELEMENTO: a) (VARIABILE: TIMER_1) (VALORE: 90)", {"a", "b", "c"}},
        // "tutti" is only a name here; no VALORE, no trigger.
        {"(ELEMENTO: tutti) (VARIABILE: X) (VALORE: 100)", {"a", "b", "c"}},
        {"(ELEMENTO: palla) (VARIABILE: X)", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRunResult result;
        EXPECT_EQ(Survivors(elements + c.arguments + "\n", 5, &result), c.left);
        EXPECT_EQ(result.exitCode, 0);
    }
}

// A timer's frames become whole seconds as the runtime's `round` makes
// them, half to even: 75 frames are 2 seconds, not 3; 45 frames are 2.
TEST_F(ElementDestroyRun, ATimerTriggerRoundsHalfASecondToEven) {
    struct Case {
        const char* frames;
        const char* seconds;
        std::set<std::string> left;
    } cases[] = {
        {"75", "2", {"b"}},
        {"75", "3", {"a", "b"}},
        {"45", "2", {"b"}},
        {"105", "4", {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frames) + " frames, " + c.seconds + " s");
        const std::string program = std::string("INIZIA\n") +
                                    "crea un esemplare --> (NOME: a) (OGGETTO: palla) (X: 100) (Y: 100) (TIMER_1: " +
                                    c.frames + ")\n" +
                                    "crea un esemplare --> (NOME: b) (OGGETTO: sasso) (X: 200) (Y: 100)\n"
                                    "distruggi elemento quando questa sua variabile locale equivale a --> "
                                    "(ELEMENTO: a) (VARIABILE: TIMER_1) (VALORE: " +
                                    c.seconds + ")\nCICLO CONTINUO\n";
        ProgramRunResult result;
        EXPECT_EQ(Survivors(program, 3, &result), c.left);
        EXPECT_EQ(result.exitCode, 0);
    }
}

// The existence test answers "1" while something it designates lives, by
// name, object or id (a variable holding b's id), and "0" after the element is destroyed; "tutti" has
// no meaning of its own there, and without ELEMENTO it finds the elements
// made without an object.
TEST_F(ElementDestroyRun, TheExistenceTestFollowsTheElementsItDesignates) {
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (NOME: b) (X: 100) (Y: 100)\n"
        "n = 0\n"
        "CICLO CONTINUO\n"
        "aumenta n di 1\n"
        "se n = 2 {\n"
        "per_nome = ottieni risultato controllo se esistono esemplari di --> (ELEMENTO: a)\n"
        "per_oggetto = ottieni risultato controllo se esistono esemplari di --> (ELEMENTO: palla)\n"
        "id_b = b\n"
        "per_id = ottieni risultato controllo se esistono esemplari di --> (ELEMENTO: id_b)\n"
        "tutti_loro = ottieni risultato controllo se esistono esemplari di --> (ELEMENTO: tutti)\n"
        "senza = ottieni risultato controllo se esistono esemplari di\n"
        "nessuno = ottieni risultato controllo se esistono esemplari di --> (ELEMENTO: sasso)\n"
        "debug \"<per_nome> <per_oggetto> <per_id> <tutti_loro> <senza> <nessuno>\"\n"
        "distruggi tutti gli esemplari di --> (OGGETTO: palla)\n"
        "distruggi un esemplare --> (ESEMPLARE: b)\n"
        "}\n"
        "se n = 3 {\n"
        "per_nome = ottieni risultato controllo se esistono esemplari di --> (ELEMENTO: a)\n"
        "per_oggetto = ottieni risultato controllo se esistono esemplari di --> (ELEMENTO: palla)\n"
        "senza = ottieni risultato controllo se esistono esemplari di\n"
        "debug \"<per_nome> <per_oggetto> <senza>\"\n"
        "}\n",
        6);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"1 1 1 0 1 0", "0 0 0"}));
}

// The window rule marks the designated elements: a marked element that
// speeds out of the room is destroyed with its name; an unmarked one lives
// on outside it, its state saying so.
TEST_F(ElementDestroyRun, AnElementMarkedByTheWindowRuleEndsWhenItLeavesTheRoom) {
    struct Case {
        const char* rule;
        bool lives;
    } cases[] = {
        {"distruggi elemento quando esce dalla finestra --> (ELEMENTO: via)", false},
        {"distruggi elemento quando esce dalla finestra --> (ELEMENTO: tutti)", false},
        {"distruggi elemento quando esce dalla finestra --> (ELEMENTO: altro)", true},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        std::string outside, name;
        size_t left = 99;
        const ProgramRunResult result = Run(
            std::string("INIZIA\n"
                        "crea un esemplare --> (NOME: via) (X: 990) (Y: 300) (VELOCITA: 5) (DIREZIONE: 0)\n") +
                c.rule + "\nCICLO CONTINUO\n",
            12, [&](int frames) {
                if (frames != 11) return;
                left = Elements().size();
                if (CInstance* e = Named("via")) outside = Rh_String(Rh_Get(e, g_var_outside));
                name = ProgramValue("via");
            });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(left, c.lives ? 1u : 0u);
        if (c.lives) {
            EXPECT_EQ(outside, "1");
            EXPECT_NE(name, "(none)");
        } else {
            EXPECT_EQ(name, "(none)");
        }
    }
}

// One step towards a point per execution, each axis on its own: a step
// that would pass the point from below is taken back, one from above may
// pass it; the diagonal run ends straight along the longer axis.
TEST_F(ElementDestroyRun, AnElementStepsTowardsAPointOnceAFrame) {
    struct Case {
        const char* start;
        const char* statement;
        std::vector<std::pair<double, double>> places;  // after 1, 2, 3, 6 and 10 executions
    } cases[] = {
        {"(X: 100) (Y: 50)", "(ELEMENTO: p) (X: 110) (Y: 50) (VELOCITA: 5)",
         {{105, 50}, {110, 50}, {110, 50}, {110, 50}, {110, 50}}},
        {"(X: 100) (Y: 50)", "(ELEMENTO: p) (X: 110) (Y: 50) (VELOCITA: 4)",
         {{104, 50}, {108, 50}, {108, 50}, {108, 50}, {108, 50}}},
        {"(X: 100) (Y: 50)", "(ELEMENTO: p) (X: 90) (Y: 50) (VELOCITA: 4)",
         {{96, 50}, {92, 50}, {88, 50}, {88, 50}, {88, 50}}},
        {"(X: 0) (Y: 0)", "(ELEMENTO: p) (X: 100) (Y: 50) (VELOCITA: 10)",
         {{10, 10}, {20, 20}, {30, 30}, {60, 50}, {100, 50}}},
        // By object, with a target and a step that are expressions.
        {"(X: 100) (Y: 50) (OGGETTO: palla)", "(ELEMENTO: palla) (X: 100 * 2) (Y: 25 * 2) (VELOCITA: 10 / 2)",
         {{105, 50}, {110, 50}, {115, 50}, {130, 50}, {150, 50}}},
        // Another element's name moves nothing here.
        {"(X: 100) (Y: 50)", "(ELEMENTO: q) (X: 200) (Y: 50) (VELOCITA: 5)",
         {{100, 50}, {100, 50}, {100, 50}, {100, 50}, {100, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::vector<std::pair<double, double>> places;
        int executions = 0;
        const ProgramRunResult result = Run(std::string("INIZIA\ncrea un esemplare --> (NOME: p) ") + c.start +
                                                "\nCICLO CONTINUO\nmuovi un elemento verso un punto --> " +
                                                c.statement + "\n",
                                            16, [&](int) {
                                                CInstance* e = Named("p");
                                                CInstance* controller = Controller();
                                                if (!e || !controller || Rh_Real(controller, g_var_time) < 2) return;
                                                executions = int(Rh_Real(controller, g_var_time)) - 1;
                                                if (executions == 1 || executions == 2 || executions == 3 ||
                                                    executions == 6 || executions == 10)
                                                    places.emplace_back(Rh_Number(Rh_GetBuiltin(e, g_var_x)),
                                                                        Rh_Number(Rh_GetBuiltin(e, g_var_y)));
                                            });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(places, c.places);
    }
}

}  // namespace
