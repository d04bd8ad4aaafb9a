// A whole run of a packed game whose object asks two asynchronous questions
// when it is created: each answer reaches the object's dialog event (Other
// 63) in a later frame, with async_load naming the answer's map, and the
// event writes what it read into a file in the save area.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/host/room_change.h"
#include "runtime/world/run_world.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/core/value.h"
#include "runtime/io/async_request.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"

namespace fs = std::filesystem;

namespace {

// Both ids stay at -1 until the Create event has run; the test reads them after the run to build
// the file text it expects.
int32_t g_firstId = -1, g_secondId = -1;
int g_answersSeen = 0, g_frames = 0;
double g_asyncLoadInStep = 0;

// Looks the variable up on each call, so the caller gets the value in force at that moment: the
// answer's map inside the dialog event, -1 in a step.
RValue AsyncLoad(CInstance* self) {
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    return load;
}

void AskerCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_firstId = int32_t(double(Call(self, "get_string_async", {Text("Name?"), Text("nobody")})));
    g_secondId = int32_t(double(Call(self, "get_integer_async", {Text("How many?"), RValue(3.0)})));
}

// Appends "id|status|result|value" for the answer async_load describes.
void AskerDialog(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue load = AsyncLoad(self);
    RValue file = Call(self, "file_text_open_append", {Text("answers.txt")});
    for (const char* key : {"id", "status", "result", "value"}) {
        RValue value = Call(self, "ds_map_find_value", {load, Text(key)});
        Call(self, "file_text_write_string", {file, Call(self, "string", {value})});
        if (std::string(key) != "value") Call(self, "file_text_write_string", {file, Text("|")});
    }
    Call(self, "file_text_writeln", {file});
    Call(self, "file_text_close", {file});
    // Counted only after the file is closed, so both lines are written before the second answer
    // ends the game.
    if (++g_answersSeen == 2) g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

// Steps run outside the dialog event, so a value other than -1 here is a map that outlived its
// event. The flag is never lowered during the run, so one such frame is enough to fail the test.
void AskerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (int32_t(AsyncLoad(self).v64) != -1) g_asyncLoadInStep = 1;
    // A game that never hears its answers still ends.
    if (++g_frames == 300) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The order matters: PackGame names these entries by position, 0 for Create, 1 for the dialog
// event and 2 for Step. The count of 3 in kProgram leaves out the closing null entry.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_asker_Create_0", Code_EventAsEntry(AskerCreate), nullptr},
    {"kxl_Object_obj_asker_Other_63", Code_EventAsEntry(AskerDialog), nullptr},
    {"kxl_Object_obj_asker_Step_0", Code_EventAsEntry(AskerStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class AsyncDialogRunTest : public ProgramRunTest {
protected:
    AsyncDialogRunTest() : ProgramRunTest("async_dialog_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_firstId = g_secondId = -1;
        g_answersSeen = g_frames = 0;
        g_asyncLoadInStep = 0;
    }

    std::string PackGame() {
        GameSpec game;
        game.name = "asker";
        game.room = "rm_ask";
        // Each triple ends with the index into kEntries, so {7, 63, 1} makes Other 63 run
        // AskerDialog. The first two numbers are the event's type and subtype.
        game.objects = {{"obj_asker", {{0, 0, 0}, {3, 0, 2}, {7, 63, 1}}}};
        return PackOneRoomGame(game);
    }
};

TEST_F(AsyncDialogRunTest, AnsweredQuestionsReachTheObjectsDialogEventWithTheirMaps) {
    std::string game = PackGame();
    // Answers are queued before the run and used in the order of the questions. The integer
    // question gets text with a number in front: its result keeps "12 apples" while its value is
    // 12.
    m_dialogs.Answer(1, "Ada");
    m_dialogs.Answer(1, "12 apples");
    EXPECT_EQ(RunGame(game), 0);

    ASSERT_EQ(m_dialogs.requests.size(), 2u);
    EXPECT_EQ(m_dialogs.requests[0].text, "Name?");
    EXPECT_EQ(m_dialogs.requests[0].defaultText, "nobody");
    EXPECT_EQ(m_dialogs.requests[1].text, "How many?");
    EXPECT_EQ(g_secondId, g_firstId + 1);
    std::ifstream in(m_data.Dir() / "asker" / "answers.txt");
    std::stringstream written;
    written << in.rdbuf();
    // file_text_writeln ends its lines with CR LF.
    EXPECT_EQ(written.str(), std::to_string(g_firstId) + "|1|Ada|0\r\n" + std::to_string(g_secondId) +
                                 "|1|12 apples|12\r\n");
    EXPECT_EQ(g_asyncLoadInStep, 0) << "async_load names no map outside its event";
    EXPECT_EQ(AsyncRequests_Count(), 0);
}

}  // namespace
