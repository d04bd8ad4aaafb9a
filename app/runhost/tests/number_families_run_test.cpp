// The command families published at start: the game data's start-up codes
// leave in each family's global a method value of the family's script.
#include <gtest/gtest.h>

#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"

namespace {

using namespace elements_run;

// Runs an empty program, asks the runtime during the run whether each listed global holds a
// method, and compares the collected answers once the run is over.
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
    const ProgramRunResult result = Run("INIZIA\nCICLO CONTINUO\n", 3, [&](int frames) {
        // One reading only: a second frame's answers would be appended to the first eight and
        // break the comparison.
        if (frames != 2) return;
        for (const NameIdRecord* family : families)
            methods.push_back(Rh_True(Rh_Call(nullptr, nullptr, g_fn_is_method, {Rh_GetGlobal(*family)})));
    });
    EXPECT_EQ(result.exitCode, 0);
    // The length counts too: a run that ended before frame 2 leaves the list empty, which differs
    // from eight trues. Answers keep the order of families, so a false one's index tells which
    // global failed.
    EXPECT_EQ(methods, std::vector<bool>(std::size(families), true));
}

}  // namespace
