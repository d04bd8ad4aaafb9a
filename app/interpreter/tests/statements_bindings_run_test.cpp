// The interpreter's scripts reachable by name: the game's global codes run
// at start and leave a method value in each global variable.
#include "app/interpreter/tests/statements_test_support.h"
#include "runtime/script/vm_exec.h"

namespace {

using namespace stmt_test;

// Each name is used twice below: with the kxl_GlobalScript_ prefix to find the code entry, and
// bare to find the global member.
const char* const kBound[] = {
    "parsing_codice_oggetto", "parsing_funzioni_personalizzate", "tokenization", "tokenization_obj",
    "execute_function_ext", "aggiorna_variabile_tramite_funzione", "conta_argomenti", "var_inizialization",
    "calculate_var", "calculate_var_image", "calculate_string", "execute_if_ext", "execute_while_ext",
    "execute_repeat_ext", "string_extract", "controllo_errori", "mem_function", "svuota_tok", "debug_function",
    "chr_to_ord", "string_ord_find", "var_update_direct",
};

TEST_F(StatementsRun, EveryScriptIsAGlobalMethodOfItsNameAfterStart) {
    // The entries must be in m_globals before RunProgram is called.
    for (const char* name : kBound) m_globals.push_back(EntryIndex(("kxl_GlobalScript_" + std::string(name)).c_str()));
    std::vector<std::string> notMethods;
    std::string byValue, direct;
    RunProgram("INIZIA\nCICLO CONTINUO\n", [&](CInstance* self) {
        for (const char* name : kBound) {
            RValue* held = g_GlobalObject->FindMemberByName(name);
            // The null test comes first because held is dereferenced for is_method; failing names
            // are collected so that one run reports them all.
            if (!held || !bool(Call(self, "is_method", {*held}))) notMethods.push_back(name);
        }
        RValue* method = g_GlobalObject->FindMemberByName("string_extract");
        // A failure here leaves only the lambda, so byValue stays empty and the check against "c"
        // fails too.
        ASSERT_NE(method, nullptr);
        // Parts count from zero: in "a,b,c" 0 is a, 1 is b and 2 is c.
        RValue text = ::Text("a,b,c"), separator = ::Text(","), n(2);
        RValue* args[] = {&text, &separator, &n};
        RValue result;
        VM_CallMethod(self, self, &result, 3, method, args);
        byValue = result.CStrOrEmpty();
        direct = Script(kxl_Script_string_extract, self, {text, separator, n}).CStrOrEmpty();
    });
    EXPECT_TRUE(notMethods.empty()) << ::testing::PrintToString(notMethods);
    // The literal keeps two empty results from passing as equal.
    EXPECT_EQ(byValue, "c");
    EXPECT_EQ(byValue, direct);
}

}  // namespace
