// The number command families as a program meets them: published at start
// (the game data's start-up codes leave in each family's global a method
// value of the family's script), and the values a program's rounding reads
// back.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"

namespace {

using namespace elements_run;

// The fixture holds no state of its own. Each test writes a small program, hands it to Run, and
// looks at the running program from inside the frame callback.
class NumberFamiliesRun : public ElementsRun {
protected:
    NumberFamiliesRun() : ElementsRun("number_families_run") {}
};

TEST_F(NumberFamiliesRun, EachFamilyIsPublishedUnderItsNameAtStart) {
    const NameIdRecord* const families[] = {&g_var_funzioni_logiche, &g_var_funzioni_di_casualita,
                                            &g_var_funzioni_matematiche, &g_var_funzioni_trigonometriche_e_vettoriali,
                                            &g_var_funzioni_di_disegno, &g_var_funzioni_sulle_stringhe,
                                            &g_var_funzioni_crittografiche, &g_var_funzioni_sulle_date};
    std::vector<bool> methods;
    // The samples are taken once, at frame 2 of the 3 requested, so the vector gets exactly one
    // entry per family.
    const ProgramRunResult result = Run("INIZIA\nCICLO CONTINUO\n", 3, [&](int frames) {
        if (frames != 2) return;
        for (const NameIdRecord* family : families)
            methods.push_back(Rh_True(Rh_Call(nullptr, nullptr, g_fn_is_method, {Rh_GetGlobal(*family)})));
    });
    EXPECT_EQ(result.exitCode, 0);
    // Comparing whole vectors also checks the count: if frame 2 never came, the vector would be
    // empty and the test would fail.
    EXPECT_EQ(methods, std::vector<bool>(std::size(families), true));
}

// "Per difetto" rounds down and "per eccesso" up, whatever the fraction.
TEST_F(NumberFamiliesRun, RoundingDownAndUpGoesDownAndUp) {
    struct Case {
        const char* value;
        const char* down;
        const char* up;
    };
    // The negative rows tell rounding down from cutting off the fraction: -2.5 goes down to -3,
    // where truncation would give -2. The row -0.2 expects a plain "0" going up, without a minus
    // sign, and 4 must stay 4 both ways.
    const Case cases[] = {{"3.7", "3", "4"}, {"3.2", "3", "4"}, {"2.5", "2", "3"}, {"-2.5", "-3", "-2"},
                          {"-0.2", "-1", "0"}, {"4", "4", "4"}};
    std::string program = "INIZIA\n";
    // The index makes each variable name unique (giu0, su0, giu1 and so on), so one run covers
    // every case.
    for (size_t k = 0; k < std::size(cases); ++k) {
        const std::string n = std::to_string(k);
        program += "giu" + n + " = ottieni l'arrotondamento per difetto di --> (VALORE: " + cases[k].value + ")\n";
        program += "su" + n + " = ottieni l'arrotondamento per eccesso di --> (VALORE: " + cases[k].value + ")\n";
    }
    program += "CICLO CONTINUO\n";
    std::vector<std::string> down, up;
    const ProgramRunResult result = Run(program, 3, [&](int frames) {
        if (frames != 2) return;
        for (size_t k = 0; k < std::size(cases); ++k) {
            down.push_back(ProgramValue("giu" + std::to_string(k)));
            up.push_back(ProgramValue("su" + std::to_string(k)));
        }
    });
    EXPECT_EQ(result.exitCode, 0);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].value);
        // This must stop the test, because the next lines index the vectors. Both are filled in
        // step, so checking one size covers the other.
        ASSERT_LT(k, down.size());
        EXPECT_EQ(down[k], cases[k].down);
        EXPECT_EQ(up[k], cases[k].up);
    }
}

}  // namespace
