// Elements of no code whose texts follow their own state while others are
// destroyed and made among them between frames and within a frame, so that
// the draws meet them in an order that changes: each element's X text must
// be the one of its own position, whatever the element met before or after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"

namespace {

using namespace elements_run;

// Every element's X text against its own position, "name x" for each that
// differs; the texts are read as any reader of the program reads them.
std::vector<std::string> TextsNotOwn() {
    std::vector<std::string> wrong;
    for (CInstance* e : Elements()) {
        const double x = Rh_Number(Rh_Get(e, g_var_x));
        const std::string text = Rh_String(Rh_Get(e, g_var_xx));
        if (text != Rh_String(RValue(x))) wrong.push_back(Rh_String(Rh_Get(e, g_var_nome)) + " " + text);
    }
    return wrong;
}

TEST_F(ElementsRun, EachElementsTextsFollowItsOwnStateAsOthersGoAndCome) {
    // Six elements moving at six speeds; in the third pass the program
    // destroys the second and the fourth and makes two more, in the fifth
    // it destroys the first and makes one; between frames the test reads
    // every element's text, which makes each refresh put off.
    const std::string all = "(X: 0) (Y: 0) (BASE: 1000) (ALTEZZA: 700)";
    const std::string program =
        "INIZIA\n"
        "t = 0\n"
        "crea un esemplare --> (NOME: a) (X: 10) (Y: 20) (VELOCITA: 1)\n"
        "crea un esemplare --> (NOME: b) (X: 110) (Y: 120) (VELOCITA: 2)\n"
        "crea un esemplare --> (NOME: c) (X: 210) (Y: 220) (VELOCITA: 3)\n"
        "crea un esemplare --> (NOME: d) (X: 310) (Y: 320) (VELOCITA: 4)\n"
        "crea un esemplare --> (NOME: e) (X: 410) (Y: 420) (VELOCITA: 5)\n"
        "crea un esemplare --> (NOME: f) (X: 510) (Y: 520) (VELOCITA: 6)\n"
        "CICLO CONTINUO\n"
        "t = t + 1\n"
        "se t = 3 allora\n"
        "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO: b) " + all + "\n"
        "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO: d) " + all + "\n"
        "crea un esemplare --> (NOME: g) (X: 5) (Y: 600) (VELOCITA: 7)\n"
        "crea un esemplare --> (NOME: h) (X: 15) (Y: 650) (VELOCITA: 8)\n"
        ".\n"
        "se t = 5 allora\n"
        "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO: a) " + all + "\n"
        "crea un esemplare --> (NOME: i) (X: 25) (Y: 500) (VELOCITA: 9)\n"
        ".\n";
    std::vector<size_t> counts;
    std::vector<std::string> wrong;
    const ProgramRunResult result = Run(program, 9, [&](int frame) {
        if (frame < 2) return;
        counts.push_back(Elements().size());
        for (const std::string& w : TextsNotOwn()) wrong.push_back("frame " + std::to_string(frame) + ": " + w);
    });
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // The elements went and came as the program says.
    ASSERT_EQ(counts.size(), 7u);
    EXPECT_EQ(counts.front(), 6u);
    EXPECT_EQ(counts.back(), 6u);
}

// Elements standing inside the room, outside it and across its border while
// others are destroyed and made among them: the step, the outside pass and
// the alarm meet them in orders of their own, each of which changes as they
// go and come; from the frame after it was made, each element's texts of
// whether it stands outside and whether its box crosses the border must be
// those of its own place.
TEST_F(ElementsRun, EachElementsPlaceTextsAreItsOwnAsOthersGoAndCome) {
    struct Place {
        const char* name;
        const char* at;
        const char* outside;
        const char* intersect;
    };
    const Place kPlaces[] = {
        {"a", "(X: 500) (Y: 350)", "0", "0"},  {"b", "(X: 1003) (Y: 350)", "1", "1"},
        {"c", "(X: 999) (Y: 350)", "0", "1"},  {"d", "(X: 300) (Y: 200)", "0", "0"},
        {"e", "(X: -0.5) (Y: 350)", "1", "1"}, {"f", "(X: 500) (Y: -2)", "1", "1"},
        {"g", "(X: 998) (Y: 100)", "0", "1"},    {"h", "(X: 600) (Y: 900)", "1", "1"},
        {"i", "(X: 700) (Y: 600)", "0", "0"},
    };
    const auto make = [&](const char* name) {
        for (const Place& p : kPlaces)
            if (std::string(p.name) == name) return std::string("crea un esemplare --> (NOME: ") + name + ") " + p.at + "\n";
        return std::string();
    };
    const std::string all = "(X: -100) (Y: -100) (BASE: 1200) (ALTEZZA: 1100)";
    const std::string program = "INIZIA\nt = 0\n" + make("a") + make("b") + make("c") + make("d") + make("e") + make("f") +
                                "CICLO CONTINUO\n"
                                "t = t + 1\n"
                                "se t = 3 allora\n"
                                "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO: b) " + all + "\n"
                                "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO: d) " + all + "\n" +
                                make("g") + make("h") +
                                ".\n"
                                "se t = 5 allora\n"
                                "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO: c) " + all + "\n" +
                                make("i") + ".\n";
    std::vector<size_t> counts;
    std::vector<std::string> wrong, seen;
    const ProgramRunResult result = Run(program, 9, [&](int frame) {
        if (frame < 2) return;
        counts.push_back(Elements().size());
        for (CInstance* e : Elements()) {
            const std::string name = Rh_String(Rh_Get(e, g_var_nome));
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                seen.push_back(name);
                continue;
            }
            const std::string texts = Rh_String(Rh_Get(e, g_var_outside)) + " " + Rh_String(Rh_Get(e, g_var_intersect));
            for (const Place& p : kPlaces)
                if (name == p.name && texts != std::string(p.outside) + " " + p.intersect)
                    wrong.push_back("frame " + std::to_string(frame) + ": " + name + " " + texts);
        }
    });
    EXPECT_EQ(result.lastRoom, "main_room");
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // The elements went and came as the program says.
    ASSERT_EQ(counts.size(), 7u);
    EXPECT_EQ(counts.front(), 6u);
    EXPECT_EQ(counts.back(), 6u);
}

}  // namespace
