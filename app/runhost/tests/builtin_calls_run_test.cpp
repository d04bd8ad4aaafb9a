// The builtins the application calls are bound once, when the program
// starts, through their records in the compiled-code lists: the real start
// binds every record to the builtin of its own name, and a name that no
// module registers stops the start with the loader's message, so a lost
// registration cannot leave calls that silently do nothing.
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"

namespace {

const char* const kEmptyProgram = "INIZIA\nCICLO CONTINUO\n";

class BuiltinCallsRun : public AppRunTest {
protected:
    BuiltinCallsRun() : AppRunTest("orvena_builtin_calls") {}
};

TEST_F(BuiltinCallsRun, EveryRecordIsBoundToTheBuiltinOfItsName) {
    std::vector<std::string> wrong;
    int records = 0;
    double length = -1;
    ProgramRunResult result = Run(kEmptyProgram, 2, [&](int frames) {
        if (frames != 1) return;
        for (NameIdRecord** f = App_CompiledCode()->functions; *f; ++f, ++records) {
            const RFunction* entry = Code_Function_Entry((*f)->id);
            if (!entry || std::string(entry->m_name) != (*f)->name) wrong.push_back((*f)->name);
        }
        // A call through a record reaches that builtin with its arguments.
        length = Rh_Number(Rh_Call(nullptr, g_fn_string_length, {Rh_Text("quattro")}));
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GT(records, 400);
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(length, 7);
}

// The run host reads numbers as text without calling `string`: the text is
// still the one `string` gives, for whole numbers, fractions, large and
// small magnitudes and the values without a place on the line.
TEST_F(BuiltinCallsRun, ANumbersTextIsTheOneStringGives) {
    const double kNumbers[] = {0, -0.0, 7, -3, 0.5, 2.0 / 3, 0.1 + 0.2, 123456789.125, 1e20, -1e-7, 1e300,
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    std::vector<std::string> read, given;
    Run(kEmptyProgram, 2, [&](int frames) {
        if (frames != 1) return;
        for (double number : kNumbers) {
            read.push_back(Rh_String(RValue(number)));
            given.push_back(Rh_Call(nullptr, g_fn_string, {RValue(number)}).CStrOrEmpty());
        }
    });
    ASSERT_EQ(read.size(), std::size(kNumbers));
    EXPECT_EQ(read, given);
}

// A start stopped half way leaves the runtime as the process exits, so it
// runs in a process of its own.
TEST_F(BuiltinCallsRun, ANameNoModuleRegistersStopsTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The application's own lists with one name more, as a registration
    // lost in a change would leave them.
    std::vector<NameIdRecord*> functions;
    for (NameIdRecord** f = App_CompiledCode()->functions; *f; ++f) functions.push_back(*f);
    NameIdRecord lost{"nessun_builtin_registrato", 0};
    functions.push_back(&lost);
    functions.push_back(nullptr);
    CompiledCodeInfo program = *App_CompiledCode();
    program.functions = functions.data();
    // Exit code 3: the start failed before any frame of the run.
    EXPECT_EXIT(
        {
            Code_SetCompiledCode(&program);
            int frames = 0;
            const ProgramRunResult result = Run(kEmptyProgram, 2, [&](int) { ++frames; });
            std::exit(result.exitCode == 1 && frames == 0 ? 3 : 4);
        },
        testing::ExitedWithCode(3), "Unable to find function nessun_builtin_registrato");
}

}  // namespace
