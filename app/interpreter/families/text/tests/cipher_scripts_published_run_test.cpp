// The application's own game data publishes the cipher scripts and the
// modular power at start: in a program run by the real start-up, each name
// holds a method that runs its script on the run controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/interpreter/statements_state.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "runtime/core/object.h"
#include "runtime/script/vm_exec.h"

namespace {

// Runs a small looping program and, from inside its frame callback, looks up each published name
// on the global object, calls it as a method and gathers the answers as text. The gathered list is
// compared with the table's results only after the run ends, so one comparison covers the whole
// table in order.
class CipherScriptsPublishedRun : public AppRunTest {
protected:
    CipherScriptsPublishedRun() : AppRunTest("cipher_scripts_published_run") {}
};

TEST_F(CipherScriptsPublishedRun, EachNameCallsItsScriptOnTheRunController) {
    struct Call {
        const char* name;
        std::vector<std::string> args;
        std::string result;  // the text given back, or the number's text
    };
    // Letters come back in capitals: "ciao" under key "b" moves one step to "DJBP". The repeated
    // key "zz" counts once, so its alphabet opens z, a, b and "abc" gives "ZAB". 4^13 = 67108864
    // leaves 445 modulo 497.
    const std::vector<Call> calls = {
        {"cesare_encoding", {"abc", "3"}, "DEF"},
        {"cesare_decoding", {"DEF", "3"}, "ABC"},
        {"vigenere_encoding", {"ciao", "b"}, "DJBP"},
        {"vigenere_decoding", {"DJBP", "b"}, "CIAO"},
        {"sostituzione_monoalfabetica_encoding", {"abc", "qwertyuiopasdfghjklzxcvbnm"}, "QWE"},
        {"sostituzione_monoalfabetica_decoding", {"QWE", "qwertyuiopasdfghjklzxcvbnm"}, "ABC"},
        {"atbash_encoding", {"Però è l'ora"}, "KVIL V OLIZ"},
        {"atbash_decoding", {"KVIL V OLIZ"}, "PERO E LORA"},
        {"keyword_encoding", {"abc", "zz"}, "ZAB"},
        {"keyword_decoding", {"ZAB", "zz"}, "ABC"},
        {"vernam_encoding", {""}, "Messaggio cifrato: \n\nChiave casuale: \n"},
        {"modular_power", {"4", "13", "497"}, "445"},
    };
    std::vector<std::string> got;
    bool called = false;
    Run("INIZIA\nCICLO CONTINUO\n", 4, [&](int frame) {
        CInstance* controller = Stmt_Controller();
        // The calls run in a single frame; a second pass would append every result again and break
        // the comparison.
        if (called || frame < 2 || !controller) return;
        called = true;
        for (const Call& call : calls) {
            RValue* method = g_GlobalObject->FindMemberByName(call.name);
            if (!method || !Rh_True(Rh_Call(controller, controller, g_fn_is_method, {*method}))) {
                // The placeholder keeps got aligned with calls, so a mismatch names the missing
                // entry.
                got.push_back(std::string("no method ") + call.name);
                continue;
            }
            std::vector<RValue> args;
            for (const std::string& a : call.args) args.push_back(Rh_Text(a));
            // Pointers are taken once args is full, since a later push_back could reallocate and
            // leave them dangling.
            std::vector<RValue*> pointers;
            for (RValue& a : args) pointers.push_back(&a);
            RValue result;
            VM_CallMethod(controller, controller, &result, int(args.size()), method, pointers.data());
            got.push_back(Rh_String(result));
        }
    });
    ASSERT_TRUE(called) << "the run room's controller was reached";
    std::vector<std::string> want;
    for (const Call& call : calls) want.push_back(call.result);
    EXPECT_EQ(got, want);
}

}  // namespace
