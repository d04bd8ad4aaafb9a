// The real program on a packed game whose run controller tokenizes the
// "code.txt" beside it: the token array and section indices the controller
// holds afterwards, the message a written division by zero shows, and the
// runtime's file error when there is no program to read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/compiled_entry_names.h"
#include "app/interpreter/tests/probe_program_support.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"

namespace {

using probe_program::EntryIndex;

// What the controller held when its first step ran.
struct Seen {
    bool ran = false;
    std::vector<std::string> tok;
    RValue totaleTok, inizia, disegna;
    std::vector<double> memArgn;
    std::string keyword191, globalKeyword191;
    RValue nkey;
};
Seen g_seen;

RValue Member(CInstance* self, const NameIdRecord& variable) {
    RValue value;
    Variable_GetValueDirect(self, variable.id, ARRAY_INDEX_NONE, &value, false, false);
    return value;
}

// The probe's step runs on the controller: it records and ends the game.
void ControllerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!g_seen.ran) {
        g_seen.ran = true;
        RValue tok = Member(self, g_var_tok);
        if (tok.Kind() == VALUE_ARRAY)
            for (int k = 0; k < Array_Length(tok.pArray); ++k)
                g_seen.tok.push_back(Array_ElementAt(tok.pArray, k)->CStrOrEmpty());
        g_seen.totaleTok = Member(self, g_var_totale_tok);
        g_seen.inizia = Member(self, g_var_INIZIA);
        g_seen.disegna = Member(self, g_var_DISEGNA);
        RValue table = Member(self, g_var_ctrl_keyword);
        if (table.Kind() == VALUE_ARRAY && Array_Length(table.pArray) > 191)
            g_seen.keyword191 = Array_ElementAt(table.pArray, 191)->CStrOrEmpty();
        RValue global;
        Variable_GetValueDirect(g_GlobalObject, g_var_ctrl_keyword.id, 191, &global, false, false);
        g_seen.globalKeyword191 = global.CStrOrEmpty();
        g_seen.nkey = Member(self, g_var_nkey);
        RValue memArgn = Member(self, g_var_mem_argn);
        if (memArgn.Kind() == VALUE_ARRAY)
            for (int k = 0; k < Array_Length(memArgn.pArray); ++k)
                g_seen.memArgn.push_back(RValue_ToReal(Array_ElementAt(memArgn.pArray, k)));
    }
    g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

// The editor room's probe: the run came back to the editor.
bool g_reachedEditor = false;
double g_particlesSeen = -1;
void EditorCreate(CInstance*, CInstance*, CCode*, RValue*) {
    g_reachedEditor = true;
    RValue particles;
    Variable_GetValueDirect(g_GlobalObject, g_var_particelle.id, ARRAY_INDEX_NONE, &particles, false, false);
    g_particlesSeen = RValue_ToReal(&particles);
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The program's own table with the probes after its entries.
probe_program::ProbeProgram g_program;
const CompiledCodeInfo* ProgramWithProbe() {
    return g_program.With({
        {"kxl_Object_main_code_ctrl_Step_0", Code_EventAsEntry(ControllerStep), nullptr},
        {"kxl_Object_obj_editor_probe_Create_0", Code_EventAsEntry(EditorCreate), nullptr},
    });
}

// Shows each dialog's text on the error stream, where a death test reads it.
class PrintedDialogs final : public DialogHost {
public:
    PrintedDialogs() : m_previous(Dialog_SetHost(this)) {}
    ~PrintedDialogs() override { Dialog_SetHost(m_previous); }
    void Begin(const DialogRequest& request) override { fprintf(stderr, "shown: %s\n", request.text.c_str()); }
    bool Poll(DialogAnswer* answer) override {
        *answer = {};
        return true;
    }
    void Cancel() override {}

private:
    DialogHost* m_previous;
};

class TokenizationRun : public ProgramRunTest {
protected:
    TokenizationRun() : ProgramRunTest("tokenization_run", ProgramWithProbe()) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = {};
        g_reachedEditor = false;
        g_particlesSeen = -1;
    }

    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(RunDir() / name, std::ios::binary) << text;
    }

    // Runs the game that starts in the run room with the run controller;
    // the editor is room 2, as the program has it.
    int RunController() {
        GameHeader header = WindowHeader("tokenization", 320, 240);
        header.roomOrder = {0, 1, 2};
        RoomRecord run = PlainRoom("main_room", 320, 240, 0);
        run.instances = {InstanceOf(0, 100001)};
        RoomRecord spare = PlainRoom("rm_spare", 320, 240, 0);
        RoomRecord editor = PlainRoom("Editor", 320, 240, 0);
        editor.instances = {InstanceOf(1, 100002)};
        const uint32_t probes = uint32_t(compiled_entries::kCount);
        std::vector<ObjectSource> objects = {
            ObjectFromSpec({"main_code_ctrl",
                            {{0, 0, EntryIndex("kxl_Object_main_code_ctrl_Create_0")}, {3, 0, probes}}}),
            ObjectFromSpec({"obj_editor_probe", {{0, 0, probes + 1}}}),
        };
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        // Two built-in sounds, streamed, so that only their names matter.
        WriteFile("suono_beep1.ogg", "");
        WriteFile("suono_bau.ogg", "");
        std::vector<SoundRecord> sounds(2);
        sounds[0].present = sounds[1].present = true;
        sounds[0].kind = sounds[1].kind = 100;
        sounds[0].file = "suono_beep1.ogg";
        sounds[1].file = "suono_bau.ogg";
        Pack_SOND(writer, sounds);
        Pack_OBJT(writer, objects, header.version);
        std::vector<RoomRecord> rooms = {run, spare, editor};
        Pack_ROOM(writer, rooms);
        return RunGame(WriteGame(writer.Finish(), "tokenization.win"));
    }
};

TEST_F(TokenizationRun, TheControllerHoldsTheTokensOfCodeTxtAndOfItsIncludedFile) {
    WriteFile("code.txt",
              "INIZIA\nincludi \"forme\"\nx = 5 // commento\nCICLO CONTINUO\nse x > 3 allora\naumenta x di 1.\n");
    // A "#" typed in an included file ends a line, here inside a literal.
    WriteFile("forme.txt", "scrivi testo (TESTO: \"a # b\")");
    RunController();

    ASSERT_TRUE(g_seen.ran);
    const std::vector<std::string> expected = {
        "INIZIA", "colore_sfondo", "=", "-1", "altezza_finestra", "=", "700", "larghezza_finestra", "=", "1000",
        "nome_finestra", "=", "\"Orvena\"", "scrivi", "testo", "-->", "(TESTO:", "\"a /carriage_return/ b\"", ")",
        "x", "=", "5", "CICLO_CONTINUO", "se", "x", ">", "3", "{", "aumenta", "x", "di", "1.", "", "FINE"};
    EXPECT_EQ(g_seen.tok, expected);
    EXPECT_EQ(int(g_seen.totaleTok), int(expected.size()) - 1);
    EXPECT_EQ(int(g_seen.inizia), 0);
    EXPECT_EQ(int(g_seen.disegna), 22);
    EXPECT_FALSE(g_reachedEditor);
    EXPECT_TRUE(m_dialogs.requests.empty());
    // The keyword table as the passes left it, and the global copy as listed.
    EXPECT_EQ(g_seen.keyword191, "disegna_cerchio multicolore");
    EXPECT_EQ(g_seen.globalKeyword191, "disegna cerchio multicolore");
    EXPECT_EQ(int(g_seen.nkey), 480);
    // The per-token arrays are reset well past the token count.
    EXPECT_GT(g_seen.memArgn.size(), expected.size());
}

// Only the first include is read, under its own name when it holds ".txt";
// a missing file leaves its statement as written; "includi" written in a
// literal is text, and the literals of the included file are kept as typed.
TEST_F(TokenizationRun, OnlyTheFirstIncludeIsReadAndAMissingOneStays) {
    struct Case {
        std::string code;
        std::vector<std::string> program;  // the tokens after the window header
    } cases[] = {
        {"INIZIA\nincludi \"dati.txt.bak\"\nincludi \"forme\"\nCICLO CONTINUO\n",
         {"a", "=", "1", "includi", "\"forme\"", "CICLO_CONTINUO"}},
        {"INIZIA\nincludi \"manca\"\nCICLO CONTINUO\n", {"includi", "\"manca\"", "CICLO_CONTINUO"}},
        {"INIZIA\nx = \"includi \"\nincludi \"altre forme\"\nCICLO CONTINUO\n",
         {"x", "=", "\"includi \"", "c", "=", "\"allora (se) // e\"", "CICLO_CONTINUO"}},
    };
    for (const Case& c : cases) {
        g_seen = {};
        WriteFile("code.txt", c.code);
        WriteFile("dati.txt.bak", "a = 1");
        WriteFile("forme.txt", "b = 2");
        WriteFile("altre forme.txt", "c = \"allora (se) // e\"");
        RunController();
        ASSERT_TRUE(g_seen.ran) << c.code;
        ASSERT_GE(g_seen.tok.size(), 13 + c.program.size() + 2) << c.code;
        std::vector<std::string> program(g_seen.tok.begin() + 13, g_seen.tok.end() - 2);
        EXPECT_EQ(program, c.program) << c.code;
    }
}

// A built-in sound becomes the index of the game's sound of that name; one
// the game lacks reads as no asset.
TEST_F(TokenizationRun, BuiltInSoundsBecomeTheIndicesOfTheirAssets) {
    WriteFile("code.txt", "INIZIA\nCICLO CONTINUO\nsuona (SUONO: suono bau)\nsuona (SUONO: suono miao)\n");
    RunController();

    ASSERT_TRUE(g_seen.ran);
    const std::vector<std::string> program(g_seen.tok.begin() + 13, g_seen.tok.end());
    const std::vector<std::string> expected = {"CICLO_CONTINUO", "suona", "-->", "(SUONO:", "1", ")",
                                               "suona", "-->", "(SUONO:", "-1", ")", "", "FINE"};
    EXPECT_EQ(program, expected);
}

TEST_F(TokenizationRun, AWrittenDivisionByZeroShowsItsMessageAndTheRunStillEnds) {
    WriteFile("code.txt", "INIZIA\nCICLO CONTINUO\nx = y/0\ng = ottieni generatore di particelle\n");
    RunController();

    // The pass ran to its end: the particle flag of the program is set.
    EXPECT_EQ(g_particlesSeen, 1.0);
    ASSERT_EQ(m_dialogs.requests.size(), 1u);
    EXPECT_EQ(m_dialogs.requests[0].text, "Errore: non si può dividere per zero!");
    EXPECT_TRUE(g_reachedEditor);
}

// The file error ends the run as every unhandled runtime error does.
TEST_F(TokenizationRun, AMissingCodeTxtRaisesTheFileError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrintedDialogs printed;
            RunController();
        },
        ::testing::ExitedWithCode(1), "File is not opened for reading.*kxl_Script_tokenization");
}

}  // namespace
