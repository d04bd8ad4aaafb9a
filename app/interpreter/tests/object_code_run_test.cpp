// The real program on packed games. A run controller tokenizes a "code.txt"
// holding a user function and an object block: the controller keeps the
// block's name and text and the program with the call expanded; two
// elements of the object prepare their code as an element's initialisation
// does, the first by tokenizing the block and the second from the
// controller's cache; the start section then gives the function's value to
// its assignment. And the run button's check refuses faulty programs
// with its Italian messages, the error sound and the slide tabs shown again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/compiled_entry_names.h"
#include "app/interpreter/tests/probe_program_support.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/prerun_checks.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"

namespace {

using Texts = std::vector<std::string>;

using probe_program::EntryIndex;

constexpr int kRunController = 6;

RValue Member(QVObjectBase* object, const NameIdRecord& variable, int index = ARRAY_INDEX_NONE) {
    RValue value;
    Variable_GetValueDirect(object, variable.id, index, &value, false, false);
    return value;
}
void SetMember(QVObjectBase* object, const NameIdRecord& variable, RValue value, int index = ARRAY_INDEX_NONE) {
    Variable_SetValueDirect(object, variable.id, index, &value);
}
Texts ArrayTexts(const RValue& array) {
    Texts texts;
    if (array.Kind() == VALUE_ARRAY)
        for (int k = 0; k < Array_Length(array.pArray); ++k)
            texts.push_back(Array_ElementAt(array.pArray, k)->CStrOrEmpty());
    return texts;
}

// ---- the object code game ----

struct ElementSeen {
    bool cached = false;  // its object's tokens came from the controller's cache
    Texts tok;
    int totaleTok = -1;
    double memArgn = -1, pixelSurf = 0;
};
struct ProgramSeen {
    std::vector<ElementSeen> elements;
    Texts tok, ogg, contenutoOgg, cacheRow;
    int totOgg = -1;
    int codeIndex = -1;
    std::vector<int32_t> done;  // the elements that prepared their code
    std::string y;              // the program's variable after its start section
    int roomAfterTokenizing = -100;  // the room change asked for while the block was tokenized
};
ProgramSeen g_seen;

// What an element's initialisation does with its code: a header, its
// object's block found by name, then the block's tokens, made by the
// object code tokenizer the first time and copied from the cache after.
void ElementStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (std::find(g_seen.done.begin(), g_seen.done.end(), self->m_id) != g_seen.done.end()) return;
    g_seen.done.push_back(self->m_id);
    QVObjectBase* controller = Variable_ResolveTarget(kRunController);
    ASSERT_NE(controller, nullptr);

    SetMember(self, g_var_tot_funzioni_esterne, RValue(0));
    const Texts header = {"INIZIA", "CICLO_CONTINUO", "filler_string"};
    SetMember(self, g_var_tok, RValue(0));
    for (int k = 2; k >= 0; --k) SetMember(self, g_var_tok, Text(header[size_t(k)]), k);
    SetMember(self, g_var_i, RValue(2));
    SetMember(self, g_var_INIZIA, RValue(0));
    SetMember(self, g_var_DISEGNA, RValue(1));

    const Texts names = ArrayTexts(Member(controller, g_var_ogg));
    const int totOgg = int(Member(controller, g_var_tot_ogg));
    int codeIndex = -1;
    for (int f = 1; f < totOgg && f < int(names.size()); ++f)
        if (names[size_t(f)] == "palla ") codeIndex = f;
    ASSERT_GE(codeIndex, 1);
    g_seen.codeIndex = codeIndex;

    ElementSeen seen;
    const Texts row = ArrayTexts(Member(controller, g_var_tok_ogg, codeIndex));
    if (row.size() > 1 && !row[1].empty()) {
        seen.cached = true;
        for (int k = int(row.size()) - 1; k >= 0; --k) SetMember(self, g_var_tok, Text(row[size_t(k)]), 2 + k);
        const int totale = int(ArrayTexts(Member(self, g_var_tok)).size()) - 1;
        SetMember(self, g_var_totale_tok, RValue(totale));
    } else {
        SetMember(self, g_var_message, Member(controller, g_var_contenuto_ogg, codeIndex));
        RValue result, index(codeIndex);
        RValue* args[] = {&index};
        kxl_Script_tokenization_obj(self, self, result, 1, args);
        g_seen.roomAfterTokenizing = g_NewRoom;
    }
    seen.tok = ArrayTexts(Member(self, g_var_tok));
    seen.totaleTok = int(Member(self, g_var_totale_tok));
    if (!seen.cached) {
        seen.memArgn = double(Member(self, g_var_mem_argn, 1));
        seen.pixelSurf = double(Member(self, g_var_pixel_surf, 1));
    }
    g_seen.elements.push_back(seen);

    if (g_seen.elements.size() == 2) {
        g_seen.tok = ArrayTexts(Member(controller, g_var_tok));
        g_seen.ogg = ArrayTexts(Member(controller, g_var_ogg));
        g_seen.contenutoOgg = ArrayTexts(Member(controller, g_var_contenuto_ogg));
        g_seen.totOgg = totOgg;
        g_seen.cacheRow = ArrayTexts(Member(controller, g_var_tok_ogg, codeIndex));
        // The program's start section, run as the controller's first alarm
        // runs it: the expanded call assigns the function's value.
        CInstance* ctrl = static_cast<CInstance*>(controller);
        RValue result, from = Member(controller, g_var_INIZIA), to = Member(controller, g_var_DISEGNA);
        RValue* range[] = {&from, &to};
        kxl_Script_execute_function_ext(ctrl, ctrl, result, 2, range);
        g_seen.y = Expr_CalculateVar(ctrl, ctrl, "y");
        g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
    }
}

// The editor room's probe: the run came back to the editor.
bool g_reachedEditor = false;
void EditorCreate(CInstance*, CInstance*, CCode*, RValue*) {
    g_reachedEditor = true;
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

// ---- the pre-run check game ----

std::atomic<float> g_loudest{0.0f};
void MeasureOutput(const float* samples, int32_t channels, int32_t frames) {
    float loudest = g_loudest.load();
    for (int32_t i = 0; i < channels * frames; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
    g_loudest.store(loudest);
}

struct CheckSeen {
    std::string program;  // the slides the run button joined
    double fatalError = -1;
    std::string originalAfter;
    double slideTabVisible = -1;
    bool errorSoundPlaying = false;
    int frames = 0;
};
CheckSeen g_check;

// The run button's alarm, a step after it was pressed: the check.
void RunButtonCheck(CInstance* self) {
    SetMember(self, g_var_str, Text(g_check.program + "filler "));
    SetMember(self, g_var_original_str, Text(g_check.program));
    SetMember(self, g_var_fatal_error, RValue(0));
    RValue result;
    kxl_Script_controllo_errori(self, self, result, 0, nullptr);
    g_check.fatalError = double(Member(self, g_var_fatal_error));
    g_check.originalAfter = Member(self, g_var_original_str).CStrOrEmpty();
    g_check.errorSoundPlaying = bool(Call(self, "audio_is_playing", {RValue(11)}));
    RValue visible;
    Variable_GetValueById(36, Variable_BuiltIn_Find("visible"), ARRAY_INDEX_NONE, &visible, false, false);
    g_check.slideTabVisible = double(visible);
}

void RunButtonStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_check.fatalError < 0) return RunButtonCheck(self);
    // A silent check ends at once; a sounding one when the sound is heard.
    if (!g_check.errorSoundPlaying || g_loudest.load() > 0.2f || ++g_check.frames == 600)
        g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The program's own table with the probes after its entries.
probe_program::ProbeProgram g_program;
const CompiledCodeInfo* ProgramWithProbes() {
    return g_program.With({
        {"kxl_Object_obj_element_probe_Step_0", Code_EventAsEntry(ElementStep), nullptr},
        {"kxl_Object_tasto_esegui_probe_Step_0", Code_EventAsEntry(RunButtonStep), nullptr},
        {"kxl_Object_obj_editor_probe_Create_0", Code_EventAsEntry(EditorCreate), nullptr},
    });
}

// Objects that only hold their index.
std::vector<ObjectSource> Spares(int count) {
    static std::vector<std::string> names;
    names.clear();
    for (int k = 0; k < count; ++k) names.push_back("obj_spare_" + std::to_string(k));
    std::vector<ObjectSource> objects;
    for (const std::string& name : names) objects.push_back(ObjectFromSpec({name.c_str(), {}}));
    return objects;
}

class ObjectCodeRun : public ProgramRunTest {
protected:
    ObjectCodeRun() : ProgramRunTest("object_code_run", ProgramWithProbes()) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = {};
        g_check = {};
        g_reachedEditor = false;
        g_loudest = 0.0f;
        Mixer_SetOutputObserver(MeasureOutput);
    }
    void TearDown() override {
        Mixer_SetOutputObserver(nullptr);
        ProgramRunTest::TearDown();
    }
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(RunDir() / name, std::ios::binary) << text;
    }
    const uint32_t probes = uint32_t(compiled_entries::kCount);

    // The run room with the controller and two elements of one object; the
    // editor is room 2, as the program has it.
    int RunObjectGame() {
        GameHeader header = WindowHeader("object_code", 320, 240);
        header.roomOrder = {0, 1, 2};
        RoomRecord room = PlainRoom("main_room", 320, 240, 0);
        room.instances = {InstanceOf(kRunController, 100001), InstanceOf(7, 100002), InstanceOf(7, 100003)};
        std::vector<ObjectSource> objects = Spares(6);
        objects.push_back(
            ObjectFromSpec({"main_code_ctrl", {{0, 0, EntryIndex("kxl_Object_main_code_ctrl_Create_0")}}}));
        objects.push_back(ObjectFromSpec({"obj_element_probe", {{3, 0, probes}}}));
        objects.push_back(ObjectFromSpec({"obj_editor_probe", {{0, 0, probes + 2}}}));
        RoomRecord editor = PlainRoom("Editor", 320, 240, 0);
        editor.instances = {InstanceOf(8, 100004)};
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        Pack_OBJT(writer, objects, header.version);
        std::vector<RoomRecord> rooms = {room, PlainRoom("rm_spare", 320, 240, 0), editor};
        Pack_ROOM(writer, rooms);
        return RunGame(WriteGame(writer.Finish(), "object_code.win"));
    }
};

TEST_F(ObjectCodeRun, BlocksAndFunctionsReachTheControllerAndElementsShareTheBlocksTokens) {
    WriteFile("code.txt",
              "INIZIA\n"
              "definisci funzione \"ottieni doppio\" {\n"
              "argomenti (N: 1)\n"
              "con questa funzione ottieni <\"N\"> * 2\n"
              "}\n"
              "y = ottieni doppio (N: 21)\n"
              "palla esegue al suo interno questo codice {\n"
              "se X > 3 allora\n"
              "colore = rosso\n"
              ".\n"
              "}\n"
              "CICLO CONTINUO\n");
    ASSERT_EQ(RunObjectGame(), 0);

    // The controller: one block, its name with the space after it, its text
    // cut from the program; the call expanded into an assignment, the
    // definition's quoted name left as typed.
    EXPECT_EQ(g_seen.totOgg, 2);
    EXPECT_EQ(g_seen.codeIndex, 1);
    ASSERT_GT(g_seen.ogg.size(), 2u);
    EXPECT_EQ(g_seen.ogg[2], "not_set");
    ASSERT_GT(g_seen.contenutoOgg.size(), 1u);
    EXPECT_NE(g_seen.contenutoOgg[1].find("colore  =  rosso"), std::string::npos) << g_seen.contenutoOgg[1];
    ASSERT_GT(g_seen.tok.size(), 13u);
    const Texts program(g_seen.tok.begin() + 13, g_seen.tok.end());
    EXPECT_EQ(program, (Texts{"definisci_funzione", "\"ottieni doppio\"", "{", "}", "argomenti",
                              "\" -->/carriage_return/ (N:  1 ) \"", "y", "=", "21*2", "palla",
                              "esegue_al_suo_interno_questo_codice", "{", "}", "CICLO_CONTINUO", "", "FINE"}));

    // The elements: the first tokenized the block and filled the cache, the
    // second copied it; both run the same tokens behind their header.
    const Texts block = {"se", "X", ">", "3", "{", "colore", "=", "255", "}"};
    EXPECT_EQ(g_seen.cacheRow, block);
    ASSERT_EQ(g_seen.elements.size(), 2u);
    Texts expected = {"INIZIA", "CICLO_CONTINUO"};
    expected.insert(expected.end(), block.begin(), block.end());
    for (size_t e = 0; e < 2; ++e) {
        EXPECT_EQ(g_seen.elements[e].cached, e == 1);
        EXPECT_EQ(g_seen.elements[e].tok, expected);
        EXPECT_EQ(g_seen.elements[e].totaleTok, int(expected.size()) - 1);
    }
    EXPECT_EQ(g_seen.y, "42");
    EXPECT_EQ(g_seen.elements[0].memArgn, 0.0);
    EXPECT_EQ(g_seen.elements[0].pixelSurf, -4.0);
    EXPECT_TRUE(m_dialogs.requests.empty());
}

TEST_F(ObjectCodeRun, TheRunButtonsCheckRefusesWithItsMessageSoundAndSlideTabs) {
    struct Case {
        std::string program;
        Texts messages;
        bool refused, withSound;
    } cases[] = {
        // The warning, then a refusal with sound.
        {"INIZIA\ndisegna cerchio (X: 5",
         {"ATTENZIONE: non hai utilizzato l'evento CICLO CONTINUO, il tuo codice verrà eseguito una sola volta. "
          "\r\n\r\n\tTutte le funzioni di disegno per esempio non avranno effetto: \r\n\tlo schermo del computer è "
          "come una lavagna che viene cancellata ogni trentesimo di secondo. Se ciò non avvenisse sarebbe "
          "impossibile creare l\u2019illusione delle animazioni!",
          "ERRORE: una parentesi tonda non è stata chiusa o aperta correttamente\r\n\r\n\tAlla riga 2:\r\n\t"
          "disegna cerchio (X: 5"},
         true, true},
        // A refusal without sound leaves the tabs hidden.
        {"x = 1\nINIZIA\nCICLO CONTINUO",
         {"ERRORE: non puoi scrivere codice prima dell'evento INIZIA\r\n\r\n\tAlla riga 1:\r\n\tx = 1"}, true, false},
        {"INIZIA\nCICLO CONTINUO\nx = 1", {}, false, false},
    };
    for (const Case& c : cases) {
        g_check = {};
        g_check.program = c.program;
        g_loudest = 0.0f;
        m_dialogs.requests.clear();

        GameHeader header = WindowHeader("prerun_check", 320, 240);
        RoomRecord room = PlainRoom("Editor", 320, 240, 0);
        room.instances = {InstanceOf(36, 100001), InstanceOf(37, 100002)};
        std::vector<ObjectSource> objects = Spares(36);
        ObjectSource tab = ObjectFromSpec({"scheda", {}});
        tab.visible = false;
        objects.push_back(tab);
        objects.push_back(ObjectFromSpec({"tasto_esegui_probe", {{3, 0, probes + 1}}}));
        // Twelve sounds, each the same half-second tone, so that sound 11 sounds.
        const std::vector<uint8_t> wave = TestWave(1, 48000, 24000, [](uint32_t) { return int16_t(12000); });
        std::vector<SoundRecord> sounds(12);
        std::vector<ImageBytes> files;
        for (SoundRecord& sound : sounds) {
            sound.present = true;
            sound.kind = 101;
            sound.file = "suono.wav";
            sound.fileIndex = int32_t(files.size());
            files.push_back({wave.data(), uint32_t(wave.size())});
        }
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        Pack_SOND(writer, sounds);
        std::vector<AudioGroupRecord> groups{{"audiogroup_default"}};
        Pack_AGRP(writer, groups);
        Pack_AUDO(writer, files);
        Pack_OBJT(writer, objects, header.version);
        std::vector<RoomRecord> rooms = {room};
        Pack_ROOM(writer, rooms);
        ASSERT_EQ(RunGame(WriteGame(writer.Finish(), "prerun_check.win")), 0) << c.program;

        Texts shown;
        for (const auto& request : m_dialogs.requests) shown.push_back(request.text);
        EXPECT_EQ(shown, c.messages) << c.program;
        EXPECT_EQ(g_check.fatalError, c.refused ? 1.0 : 0.0) << c.program;
        EXPECT_EQ(g_check.slideTabVisible, c.withSound ? 1.0 : 0.0) << c.program;
        EXPECT_EQ(g_check.errorSoundPlaying, c.withSound) << c.program;
        if (c.withSound) {
            EXPECT_GT(g_loudest.load(), 0.2f) << c.program << " after " << g_check.frames << " frames";
        }
        const bool warned = !c.messages.empty() && c.messages[0].starts_with("ATTENZIONE");
        EXPECT_EQ(g_check.originalAfter, warned ? c.program + kAppendedLoop : c.program) << c.program;
    }
}

}  // namespace

namespace {

// A division by a written zero in an object's code: the element that
// tokenizes the block shows the message and the run goes back to the editor.
TEST_F(ObjectCodeRun, AWrittenDivisionByZeroInABlockShowsItsMessageAndReturnsToTheEditor) {
    WriteFile("code.txt", "INIZIA\npalla esegue al suo interno questo codice {\nx = X/0\n}\nCICLO CONTINUO\n");
    ASSERT_EQ(RunObjectGame(), 0);
    ASSERT_GE(g_seen.elements.size(), 1u);
    EXPECT_FALSE(g_seen.elements[0].cached);
    EXPECT_EQ(g_seen.roomAfterTokenizing, 2);
    ASSERT_EQ(m_dialogs.requests.size(), 1u);
    EXPECT_EQ(m_dialogs.requests[0].text, "Errore: non si può dividere per zero!");
    EXPECT_TRUE(g_reachedEditor);
}

}  // namespace
