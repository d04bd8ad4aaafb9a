// The unbound method of a script's id, made by `method(undefined, id)`, is
// kept for its game only: two games run one after the other in the process,
// each with its own script at the same id, each call their own.
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace {

std::vector<std::string> g_called;
const char* g_script = nullptr;  // the running game's script

RValue& First(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_called.push_back("first");
    return result;
}
RValue& Second(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_called.push_back("second");
    return result;
}

void CallerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue undefined;
    undefined.SetUndefined();
    const RValue method = Call(self, "method", {undefined, RValue(double(Script_FindIdByName(g_script)))});
    Call(self, "method_call", {method, Call(self, "array_create", {RValue(0.0)})});
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

NameIdRecord g_firstRef{"kxl_Script_first", 0};
NameIdRecord g_secondRef{"kxl_Script_second", 0};
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_caller_Step_0", Code_EventAsEntry(CallerStep), nullptr},
    {"kxl_Script_first", First, &g_firstRef},
    {"kxl_Script_second", Second, &g_secondRef},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class MethodRunTest : public ProgramRunTest {
protected:
    MethodRunTest() : ProgramRunTest("method_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_called.clear();
    }

    // A game whose only script, at id 0, is the named one, running the
    // compiled entry `code`.
    std::string GameWith(const char* script, uint32_t code) const {
        GameSpec game;
        game.name = std::string("with_") + script;
        game.room = "rm_call";
        game.objects = {{"obj_caller", {{3, 0, 0}}}};
        game.extraChunks = [script, code](FormWriter& writer) {
            std::vector<ScriptSource> scripts{{true, script, code}};
            Pack_SCPT(writer, scripts);
        };
        return PackOneRoomGame(game);
    }
};

TEST_F(MethodRunTest, TheNextGameOfTheProcessCallsItsOwnScriptThroughTheMethodOfItsId) {
    const std::string first = GameWith("kxl_Script_first", 1), second = GameWith("kxl_Script_second", 2);
    g_script = "first";
    ASSERT_EQ(RunGame(first), 0);
    g_script = "second";
    ASSERT_EQ(RunGame(second), 0);
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
    EXPECT_EQ(g_called, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
