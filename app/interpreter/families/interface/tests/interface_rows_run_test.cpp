// The interface, virtual-key and miscellaneous commands take their defaults
// from their rows: each command written with no label leaves in its argument
// variables what its row gives, so a default changed in a run and not in the
// row (which the hints and the palette read) is found here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/families/interface/interface_commands.h"
#include "app/runhost/tests/elements_run_support.h"
#include "runtime/core/chash.h"

namespace {

using namespace elements_run;

const NameIdRecord* const kArgs[15] = {&g_var_arg0,  &g_var_arg1,  &g_var_arg2,  &g_var_arg3, &g_var_arg4,
                                       &g_var_arg5,  &g_var_arg6,  &g_var_arg7,  &g_var_arg8, &g_var_arg9,
                                       &g_var_arg10, &g_var_arg11, &g_var_arg12, &g_var_arg13, &g_var_arg14};

class InterfaceRowsRun : public ElementsRun {
protected:
    InterfaceRowsRun() : ElementsRun("interface_rows_run") {}
};

// A default that ends in a blank or "_" is a name's, which a random
// number's text follows.
bool NamePrefix(const std::string& text) { return !text.empty() && (text.back() == ' ' || text.back() == '_'); }

TEST_F(InterfaceRowsRun, EveryCommandWrittenBareLeavesItsRowsDefaults) {
    for (const CommandRow* row : Interface_Rows()) {
        if (row->args.empty()) continue;
        SCOPED_TRACE(row->words);
        const std::string words = row->words;
        const std::string statement = words.rfind("ottieni", 0) == 0 ? "v = " + words : words;
        std::vector<RValue> held(15);
        Run("INIZIA\n" + statement + "\nCICLO CONTINUO\n", 2, [&](int frame) {
            if (frame != 1) return;
            CInstance* controller = Controller();
            ASSERT_NE(controller, nullptr);
            for (int k = 1; k < 15; ++k) held[size_t(k)] = Rh_Get(controller, *kArgs[k]);
        });
        for (const CommandArg& arg : row->args) {
            if (arg.alias || arg.arg == kArgByLabel) continue;
            SCOPED_TRACE(arg.label);
            const RValue& value = held[size_t(arg.arg)];
            const std::string given = arg.defaultText;
            if (arg.kind == ArgKind::Colour) {
                EXPECT_EQ(Rh_Number(value), std::strtod(arg.defaultText, nullptr));
            } else if (NamePrefix(given)) {
                EXPECT_EQ(Rh_String(value).substr(0, given.size()), given);
                EXPECT_GT(Rh_String(value).size(), given.size()) << "no random number after the name";
            } else {
                EXPECT_EQ(Rh_String(value), given);
            }
        }
    }
}

}  // namespace
