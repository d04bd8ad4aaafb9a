// Expressions evaluated by the real program: a packed game whose run
// controller (object 6) starts as the application's does, beside an element
// (object 52) placed in the run room, runs the expression scripts from its
// step event with program variables, element properties and key states
// set as a run sets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/compiled_entry_names.h"
#include "app/interpreter/conditions.h"
#include "app/interpreter/expressions.h"
#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/expressions_internal.h"
#include "app/interpreter/program_table.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/tests/probe_program_support.h"
#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {

constexpr int kElementId = 100002;
constexpr int32_t kRoomWidth = 320, kRoomHeight = 240;
constexpr uint32_t kRoomColour = 0x123456;

using probe_program::EntryIndex;

// The scripts whose binders the game runs at start.
const char* const kBound[] = {
    "cal_var_and_const", "tokenizza_espressione", "calculate_bl", "remove_empty_cells", "string_is_real",
    "calculate_string_permessive", "calculate_expression_in_string", "tokenizza_boolean", "deactivate_while",
    "tokenizza_boolean_while", "boolean_parse", "calculate_boolean", "window_command_hook_init",
};

// The test's checks, run by the controller's step event: called once a step
// with the step's number until it answers that it is done.
std::function<bool(CInstance* controller, int step)> g_probe;
int g_step = 0;
bool g_done = false;

void ControllerStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (!g_done && g_probe) g_done = g_probe(self, g_step++);
    // A room change the program asked for wins over the end of the test.
    if ((g_done || g_step > 30) && g_NewRoom == ROOM_CHANGE_NONE) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The editor room's probe: a run was sent back to the editor.
bool g_reachedEditor = false;
void EditorCreate(CInstance*, CInstance*, CCode*, RValue*) {
    g_reachedEditor = true;
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

probe_program::ProbeProgram g_program;
const CompiledCodeInfo* ProgramWithProbe() {
    return g_program.With({
        {"kxl_Object_main_code_ctrl_Step_0", Code_EventAsEntry(ControllerStep), nullptr},
        {"kxl_Object_editor_probe_Create_0", Code_EventAsEntry(EditorCreate), nullptr},
    });
}

void SetElement(CInstance* instance, const NameIdRecord& variable, int index, const RValue& value) {
    RValue copy = value;
    Variable_SetValueDirect(instance, variable.id, index, &copy);
}
void Set(CInstance* instance, const NameIdRecord& variable, const RValue& value) {
    SetElement(instance, variable, ARRAY_INDEX_NONE, value);
}

// A program variable of an instance's table, as the variable store keeps it.
void SetVariable(CInstance* instance, int index, const std::string& name, const std::string& value) {
    SetElement(instance, g_var_vari, index, Text(name));
    SetElement(instance, g_var_val, index, Text(value));
}
// The table holds only the test's variables: the run declared the window's
// variables, which would stand before the named values of the same names.
void ClearVariables(CInstance* instance) {
    Set(instance, g_var_vari, RValue(0));
    Set(instance, g_var_val, RValue(0));
}

// The element placed in the run room; null, with a failure, where there is
// none.
CInstance* TheElement(CInstance* controller) {
    CInstance* element = Instance_FirstOfTarget(controller, controller, kElementId);
    if (!element) ADD_FAILURE() << "no element";
    return element;
}

std::string Resolve(CInstance* self, const std::string& operand) {
    std::string value;
    return Expr_ResolveOperand(self, self, operand, &value) ? value : "<undefined>";
}

// The cells of an array value; "<undefined>" for the undefined value.
std::vector<std::string> Cells(const RValue& array) {
    std::vector<std::string> cells;
    if (array.Kind() != VALUE_ARRAY) return cells;
    for (int i = 0; i < Array_Length(array.pArray); ++i) {
        const RValue* cell = Array_ElementAt(array.pArray, i);
        cells.push_back(cell->Kind() == VALUE_UNDEFINED ? "<undefined>" : cell->CStrOrEmpty());
    }
    return cells;
}

RValue CallScript(PFUNC_COMPILED_SCRIPT script, CInstance* self, std::vector<RValue> args) {
    std::vector<RValue*> pointers;
    for (RValue& arg : args) pointers.push_back(&arg);
    RValue result;
    result.SetUndefinedNoRelease();
    script(self, self, result, int(args.size()), pointers.data());
    return result;
}

class ExpressionRun : public ProgramRunTest {
protected:
    ExpressionRun() : ProgramRunTest("expression_run", ProgramWithProbe()) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_step = 0;
        g_done = false;
        g_probe = nullptr;
        g_reachedEditor = false;
    }
    void TearDown() override {
        g_probe = nullptr;
        ProgramRunTest::TearDown();
    }

    // The run room with the controller and one element at (150, 40); the
    // editor is room 2, as the program has it.
    void Run(const std::string& program = "INIZIA\nCICLO CONTINUO\n") {
        std::ofstream(RunDir() / "code.txt", std::ios::binary) << program;
        GameHeader header = WindowHeader("expressions", kRoomWidth, kRoomHeight);
        header.roomOrder = {0, 1, 2};
        RoomRecord run = PlainRoom("main_room", kRoomWidth, kRoomHeight, kRoomColour);
        run.caption = "Prova";
        RoomInstanceEntry element = InstanceOf(kObjectEsemplare, kElementId);
        element.x = 150;
        element.y = 40;
        run.instances = {InstanceOf(kObjectMainCodeCtrl, 100001), element};
        std::vector<ObjectSource> objects;
        // The records keep pointers to their names until the game is packed.
        std::vector<std::string> names;
        for (int k = 0; k <= kObjectEsemplare; ++k) names.push_back("pad_" + std::to_string(k));
        for (int k = 0; k <= kObjectEsemplare; ++k) {
            objects.push_back(ObjectFromSpec({k == kObjectMainCodeCtrl ? "main_code_ctrl"
                                              : k == kObjectEsemplare  ? "esemplare"
                                                                       : names[size_t(k)].c_str(),
                                              {}}));
        }
        objects[0] = ObjectFromSpec({"editor_probe", {{0, 0, uint32_t(compiled_entries::kCount) + 1}}});
        objects[kObjectMainCodeCtrl] = ObjectFromSpec(
            {"main_code_ctrl",
             {{0, 0, EntryIndex("kxl_Object_main_code_ctrl_Create_0")}, {3, 0, uint32_t(compiled_entries::kCount)}}});
        std::vector<uint32_t> globals;
        for (const char* name : kBound) globals.push_back(EntryIndex(("kxl_GlobalScript_" + std::string(name)).c_str()));
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        probe_program::PackProgramSounds(writer, RunDir());
        Pack_OBJT(writer, objects, header.version);
        RoomRecord editor = PlainRoom("Editor", kRoomWidth, kRoomHeight, 0);
        editor.instances = {InstanceOf(0, 100003)};
        std::vector<RoomRecord> rooms = {run, PlainRoom("rm_spare", kRoomWidth, kRoomHeight, 0), editor};
        Pack_ROOM(writer, rooms);
        RunGame(WriteGame(writer.Finish(), "expressions.win"));
        EXPECT_TRUE(g_done) << "the checks did not run to their end";
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const DialogRequest& request : m_dialogs.requests) texts.push_back(request.text);
        return texts;
    }
};

TEST_F(ExpressionRun, OperandsPassThroughOrResolveToVariablesAndNamedValues) {
    g_probe = [](CInstance* controller, int) {
        ClearVariables(controller);
        SetVariable(controller, 0, "punti", "7");
        SetVariable(controller, 1, "nome", "\"Anna\"");
        Set(controller, g_var_ripetizione, RValue(3));
        const struct {
            const char* operand;
            const char* value;
        } cases[] = {
            // Operators and number forms as written, whatever follows a digit.
            {"+", "+"}, {"-", "-"}, {"*", "*"}, {"/", "/"}, {"^", "^"}, {"-5", "-5"}, {"-0.5", "-0.5"},
            {"3abc", "3abc"}, {"3.5", "3.5"}, {" x", " x"}, {"|not_set|", "|not_set|"},
            // Neither a number nor a name.
            {".5", "0"}, {"-x", "0"}, {"sconosciuto", "0"},
            // Program variables, a text value with its quotes.
            {"punti", "7"}, {"nome", "\"Anna\""},
            // Element properties belong to elements only.
            {"|x", "0"}, {"se_stesso", "0"},
            // Named values, matched exactly.
            {"vero", "1"}, {"Vero", "0"}, {"falso", "0"}, {"intera", "1"}, {"niente", "0"},
            {"Do", "1"}, {"Re_bemolle", "1.061068702290076"}, {"Do_diesis", "1.061068702290076"},
            {"Fa", "1.33587786259542"}, {"Si", "1.885496183206107"}, {"un_nono", "0.111111111"},
            {"Pi_greco", "3.1415926535"}, {"PI_GRECO", "0"}, {"tre_quarti", "0.75"}, {"un_sesto", "0.1666666666"},
            // "mezza" and "mezzo" the tokenizer folds, but they are no operands.
            {"un_mezzo", "0.5"}, {"mezza", "0"}, {"mezzo", "0"},
            {"nome_finestra", "Prova"}, {"colore_sfondo", "1193046"}, {"ripetizione", "3"},
            // The shortest state name; a function key has none.
            {"tasto_1_e_premuto", "0"}, {"tasto_F1_e_premuto", "0"}, {"rotella_del_mouse_in_giu", "0"},
        };
        for (const auto& c : cases) EXPECT_EQ(Resolve(controller, c.operand), c.value) << c.operand;
        EXPECT_EQ(Resolve(controller, ""), "<undefined>");
        // The window's values are the current room's, as the run sized it.
        const RValue width = Expr_Builtin(controller, g_var_room_width);
        const RValue height = Expr_Builtin(controller, g_var_room_height);
        EXPECT_EQ(Resolve(controller, "larghezza_finestra"), Expr_ValueText(width));
        EXPECT_EQ(Resolve(controller, "altezza_finestra"), Expr_ValueText(height));

        const std::set<std::string> colours = {"255",      "16776960", "65535", "4235519", "16711680",
                                               "16777215", "32768",    "65280", "8388736"};
        for (int draw = 0; draw < 20; ++draw) {
            EXPECT_TRUE(colours.count(Resolve(controller, "colore_casuale"))) << Resolve(controller, "colore_casuale");
            for (const auto& [name, bound] : {std::pair{"x_casuale", double(width)}, std::pair{"y_casuale", double(height)},
                                              std::pair{"angolo_casuale", 360.0}}) {
                const double value = Expr_StringIsReal(Resolve(controller, name));
                EXPECT_TRUE(value >= 0 && value < bound) << name << " " << value;
            }
        }
        // The script answers the same, the empty operand with no value.
        EXPECT_EQ(CallScript(kxl_Script_cal_var_and_const, controller, {Text("punti")}).CStrOrEmpty(),
                  std::string("7"));
        EXPECT_EQ(CallScript(kxl_Script_cal_var_and_const, controller, {Text("")}).Kind(), VALUE_UNDEFINED);
        return true;
    };
    Run();
}

// In an element's own code its properties are operands, and its own table
// comes before the program's.
TEST_F(ExpressionRun, AnElementReadsItsOwnPropertiesAndVariablesFirst) {
    g_probe = [](CInstance* controller, int) {
        CInstance* element = TheElement(controller);
        if (!element) return true;
        Set(element, g_var_image_xscale, RValue(0.5));
        Set(element, g_var_image_alpha, RValue(0.25));
        Set(element, g_var_direction, RValue(90));
        Set(element, g_var_timer_1, RValue(45));
        Set(element, g_var_timer_2, Text("*"));
        SetElement(element, g_var_alarm, 5, RValue(90));
        SetVariable(controller, 0, "punti", "7");
        SetVariable(controller, 1, "livello", "2");
        SetVariable(element, 1, "punti", "9");
        Set(element, g_var_vari_size, RValue(1));
        const struct {
            const char* operand;
            const char* value;
        } cases[] = {
            {"|x", "150"}, {"|y", "40"}, {"|scala_asse_x", "0.50"}, {"|scala_asse_y", "1"}, {"|trasparenza", "0.25"},
            {"|direzione", "90"}, {"|timer1", "1.50"}, {"|timer2", "0"}, {"|durata", "3"},
            {"se_stesso", "100002"}, {"punti", "9"}, {"livello", "2"}, {"|X", "0"},
        };
        for (const auto& c : cases) EXPECT_EQ(Resolve(element, c.operand), c.value) << c.operand;
        return true;
    };
    Run();
}

// "<name>_del_<element>" reads a property or a local variable of the element
// that the element part designates; what it cannot read is looked up whole.
TEST_F(ExpressionRun, TheElementFormReadsAnotherElement) {
    g_probe = [](CInstance* controller, int) {
        CInstance* element = TheElement(controller);
        if (!element) return true;
        ClearVariables(controller);
        SetVariable(controller, 0, "palla", std::to_string(kElementId));
        SetVariable(controller, 1, "vite_del_palla", "4");
        SetVariable(controller, 2, "altro", "100");
        Set(element, g_var_image_angle, RValue(30));
        SetVariable(element, 0, "", "");
        SetVariable(element, 1, "punti", "7");
        Set(element, g_var_vari_size, RValue(1));
        const struct {
            const char* operand;
            const char* value;
        } cases[] = {
            {"|x_del_palla", "150"}, {"|rotazione_del_palla", "30"}, {"[|x_del_palla]", "[150]"},
            {"[|x_del_palla", "[150"}, {"punti_del_palla", "7"},
            // Not a local variable of the element: the whole text is a name.
            {"vite_del_palla", "4"}, {"colpi_del_palla", "0"},
            // A designation that selects no instance.
            {"|x_del_altro", "0"},
            // Mouse phrases never name an element.
            {"x_del_mouse", "0"}, {"tasto_sinistro_del_mouse_e_premuto", "0"},
        };
        for (const auto& c : cases) EXPECT_EQ(Resolve(controller, c.operand), c.value) << c.operand;
        return true;
    };
    Run();
}

TEST_F(ExpressionRun, TheSplitterCutsResolvesAndNegatesSubtrahends) {
    g_probe = [](CInstance* controller, int) {
        SetVariable(controller, 0, "punti", "7");
        const std::string u = "<undefined>";
        const struct {
            const char* text;
            std::vector<std::string> cells;
            int pieces;
        } cases[] = {
            {"7", {"", "7", "", "", "", ""}, 1},
            {"1+2*3", {"", "1", "+", "2", "*", "3"}, 5},
            {"-2*3", {"", "-2", "*", "3", "", ""}, 3},
            {"4*-2", {"", "4", "*", "-2", "", ""}, 3},
            {"5-3", {"", "5", "+", "-3", "", ""}, 3},
            {"10-4", {"", "10", "+", "-4", "", ""}, 3},
            {"5-2.5", {"", "5", "+", "-2.50", "", ""}, 3},
            {"2^-3", {"", "2", "^", "-3", "", ""}, 3},
            {"5--3", {"", "5", "+", "3", "", ""}, 3},
            {"\"a-b\"+\"c*d\"", {"", "\"a-b\"", "+", "\"c*d\"", "", ""}, 3},
            {"1+", {"", "1", "+", u, "", ""}, 3},
            {"3 + 4", {"", "3 ", "+", " 4", "", ""}, 3},
            {"punti*2", {"", "7", "*", "2", "", ""}, 3},
            {"a+b+c+d", {"", "0", "+", "0", "+", "0", "+", "0", ""}, 7},
            {"", {"", u, "", "", "", ""}, 1},
            // A text that holds a kept line break makes no expression.
            {"\"a/carriage_return/b\"", {"", "", "", "", "", ""}, 1},
        };
        for (const auto& c : cases) {
            const RValue tokens = CallScript(kxl_Script_tokenizza_espressione, controller, {Text(c.text)});
            EXPECT_EQ(Cells(tokens), c.cells) << c.text;
            EXPECT_EQ(double(CallScript(kxl_Script_calculate_bl, controller, {tokens})), c.pieces) << c.text;
        }
        // Compacting keeps every cell that holds something, numbers too.
        RValue mixed = CallScript(kxl_Script_tokenizza_espressione, controller, {Text("1+")});
        RValue zero(0);
        RValue_SetArrayElement(&mixed, &zero, nullptr, 4);
        EXPECT_EQ(Array_Length(CallScript(kxl_Script_remove_empty_cells, controller, {mixed}).pArray), 3);
        EXPECT_EQ(double(CallScript(kxl_Script_calculate_bl, controller, {RValue(5)})), 1);
        return true;
    };
    Run();
}

TEST_F(ExpressionRun, ThePermissiveEvaluatorAnswersEveryTextWithAValue) {
    g_probe = [](CInstance* controller, int) {
        SetVariable(controller, 0, "lato", "2.5");
        const std::string failure = "\"Impossibile risolvere l'espressione\"";
        const struct {
            const char* text;
            std::string value;
        } cases[] = {
            {"7", "7"}, {"5.50", "5.50"}, {"-5", "-5"}, {"2+3", "5"}, {"2-3", "-1"}, {"10/4", "2.5"},
            {"1/3", "0.3333333333"}, {"2*3", "6"}, {"2*3+4*5", "26"}, {"2*3*4*5", "120"}, {"1+2*3", "7"},
            {"10-2-3", "5"}, {"2+3*4^2", "50"}, {"2^3+1", "9"}, {"[1+2]*3", "9"}, {"(1+2)*3", "9"},
            {"[[1+2]*[3+1]]-2", "10"},
            // A single operand left over comes back as the last pass wrote it.
            {"2^10", "1024.0000000000"}, {"2^3^2", "64.0000000000"}, {"-2*3", "-6.0000000000"},
            {"5-1.2345", "3.77"}, {"3--4", "-1"}, {"0/5", "0"}, {"1/1000000", "0.000001"}, {"1/0", "inf"},
            {"lato*2", "5"}, {"\"testo\"", "\"testo\""}, {"+", "+"},
            {"[1+2", failure}, {"2+", failure}, {"3*", failure}, {"]1+2[", "\"3 Impossibile risolvere l'espressione\""},
        };
        for (const auto& c : cases)
            EXPECT_EQ(CallScript(kxl_Script_calculate_string_permessive, controller, {Text(c.text)}).CStrOrEmpty(),
                      c.value)
                << c.text;
        return true;
    };
    Run();
}

// A key held down reads "1" in the step after it went down; the same name
// with a small letter names no key.
TEST_F(ExpressionRun, KeyStatesFollowTheKeyboard) {
    g_probe = [](CInstance* controller, int step) {
        if (step == 0) {
            Call(controller, "keyboard_key_press", {RValue(65)});
            EXPECT_EQ(Resolve(controller, "tasto_A_e_premuto"), "0");
            return false;
        }
        if (Resolve(controller, "tasto_A_e_premuto") != "1") return false;
        EXPECT_EQ(Resolve(controller, "tasto_a_e_premuto"), "0");
        EXPECT_EQ(Resolve(controller, "tasto_B_e_premuto"), "0");
        return true;
    };
    Run();
}

// Random texts made of the characters expressions and conditions are
// written with: every entry point answers, none hangs or fails.
TEST_F(ExpressionRun, RandomTextsAlwaysGetAnAnswer) {
    g_probe = [](CInstance* controller, int) {
        SetVariable(controller, 0, "a", "2");
        SetVariable(controller, 1, "t", "\"ciao\"");
        const std::vector<std::string> pieces = {"0", "1", "2.5", "-", "+", "*", "/", "^", "[", "]", "(", ")",
                                                 "a", "t", "\"", " ", "<", ">", "=", "#", "@", "ù", "e", "o",
                                                 "x", "n", "_del_", "|x", "§CRIPTO§", "Pi_greco", "--", "{"};
        std::mt19937 random(1217);
        for (int round = 0; round < 1000; ++round) {
            std::string text;
            const int length = int(random() % 14);
            for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
            Expr_Tokenize(controller, controller, text);
            Expr_EvaluatePermissive(controller, controller, text);
            Expr_FillInText(controller, controller, text);
            const std::string reduced = Cond_Reduce(controller, controller, text);
            EXPECT_TRUE(reduced == "1" || reduced == "0" || reduced == "error") << text;
        }
        return true;
    };
    Run();
}


// The program's own statements: its conditions and the parts of its texts
// evaluated by the scripts the statements call, with the variables its
// start section set.
TEST_F(ExpressionRun, AProgramsConditionsAndTextsUseItsVariables) {
    g_probe = [](CInstance* controller, int) {
        Stmt_Call(kxl_Script_execute_function_ext, controller, controller,
                  {RValue(Stmt_Number(controller, g_var_INIZIA)), RValue(Stmt_Number(controller, g_var_DISEGNA))});
        const struct {
            const char* name;
            const char* value;
        } variables[] = {{"y", "1"}, {"z", "1"}, {"w", "0"}, {"i", "3"}};
        for (const auto& v : variables) EXPECT_EQ(Expr_CalculateVar(controller, controller, v.name), v.value) << v.name;

        // The same conditions asked again, by their keyword's token.
        std::vector<std::string> answers;
        for (int t = 0; t < Stmt_ArrayLength(controller, g_var_tok); ++t)
            if (Stmt_Tok(controller, t) == "se")
                answers.push_back(CallScript(kxl_Script_tokenizza_boolean, controller, {RValue(t)}).CStrOrEmpty());
        EXPECT_EQ(answers, (std::vector<std::string>{"1", "1", "0", "1"}));

        EXPECT_EQ(CallScript(kxl_Script_calculate_expression_in_string, controller,
                             {Text("\"Hai <x+1> punti, <nome>! <x/8> <lato> <lato*1> <lato-12>\"")})
                      .CStrOrEmpty(),
                  std::string("\"Hai 5 punti, Anna! 0.50 2.5 2.50  -9.50\""));
        // A text value fills in the part as written, here a timer's word.
        EXPECT_EQ(CallScript(kxl_Script_calculate_expression_in_string, controller, {Text("T: <timer1>")})
                      .CStrOrEmpty(),
                  std::string("T: ciao"));
        EXPECT_EQ(CallScript(kxl_Script_calculate_expression_in_string, controller, {Text("a<x>§CRIPTO§")})
                      .CStrOrEmpty(),
                  std::string("a<x>"));
        return true;
    };
    Run("INIZIA\n"
        "x = 4\nnome = \"Anna\"\nlato = 2.5\ny = 0\nz = 0\nw = 0\ni = 0\ntimer_1 = \"ciao\"\n"
        "se x > 3 e non x = 5 allora\ny = 1\n}\n"
        "se nome = \"Anna\" o x < 0 allora\nz = 1\n}\n"
        "se [x >= 5] o [x <= 3] allora\nw = 1\n}\n"
        "ripeti finche i < 3 allora\naumenta i di 1\n}\n"
        "se non [i != 3] allora\nw = w\n}\n"
        "CICLO CONTINUO\n");
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// A program variable written as the program's statements write one (a new
// name at the table's end), so that whatever was found by name sees it.
void Declare(CInstance* table, const std::string& name, const std::string& value) {
    const int size = int(Stmt_Number(table, g_var_vari_size));
    int entry = Stmt_FindVariable(table, name, 0, size);
    if (entry < 0) {
        entry = size;
        Stmt_SetElement(table, g_var_vari, entry, Text(name));
        Stmt_Set(table, g_var_vari_size, RValue(size + 1));
        Stmt_NoteVariableWrite(table, g_var_vari_size, -1);
    }
    Stmt_SetElement(table, g_var_val, entry, Text(value));
}

// An expression kept by whoever holds it (a statement's record), its text
// as the tokenizer hands it, gives at every evaluation what the evaluator
// gives for that text then: after its
// variables changed value or kind, after the counter moved, and after a
// name it read as a named value became a variable of the program.
TEST_F(ExpressionRun, AKeptExpressionGivesTheEvaluatorsValueWhateverChangesBetweenTwoEvaluations) {
    g_probe = [](CInstance* program, int) {
        Stmt_Call(kxl_Script_execute_function_ext, program, program,
                  {RValue(Stmt_Number(program, g_var_INIZIA)), RValue(Stmt_Number(program, g_var_DISEGNA))});
        Stmt_Set(program, g_var_ripetizione, RValue(3));
        const char* const texts[] = {
            "a+1", "(a+3)/2", "a*1.0001", "a-b*2", "ripetizione*2-a", "ignoto+a", "a",
            "t", "\"testo\"", "[b+1]*[b+2]/3", "a^2+ripetizione", "0-a",
        };
        // Each state is made before every text is evaluated in it.
        const std::vector<std::function<void()>> states = {
            [] {},
            [&] { Declare(program, "a", "2.9999999999"); },
            [&] { Declare(program, "a", "-7"); },
            [&] { Stmt_Set(program, g_var_ripetizione, RValue(41)); },
            [&] { Declare(program, "b", "123456789012345678901234567890"); },
            [&] { Declare(program, "a", "0.00000000005"); },
            [&] { Declare(program, "ignoto", "4"); },
            [&] { Declare(program, "a", "[2+3]"); },
        };
        std::vector<ExprKept> kept;
        for (const char* text : texts) kept.emplace_back(text);
        for (size_t state = 0; state < states.size(); ++state) {
            states[state]();
            if (state == 1) {
                // The values themselves, as the first state left them, met again.
                const struct {
                    size_t text;
                    const char* value;
                } values[] = {{1, "4"}, {2, "5.0005"}, {4, "1"}, {5, "5"}, {7, "\"ab\""}, {11, "-5"}};
                Declare(program, "a", "5");
                for (const auto& v : values)
                    EXPECT_EQ(std::string(Expr_EvaluateKept(program, program, kept[v.text]).CStrOrEmpty()), v.value)
                        << texts[v.text];
                Declare(program, "a", "2.9999999999");
            }
            for (ExprKept& expression : kept) {
                const RValue expected = Stmt_Call(kxl_Script_calculate_string, program, program, {Text(expression.text)});
                const RValue value = Expr_EvaluateKept(program, program, expression);
                EXPECT_EQ(value.Kind(), expected.Kind()) << expression.text << " in state " << state;
                EXPECT_EQ(std::string(value.CStrOrEmpty()), std::string(expected.CStrOrEmpty()))
                    << expression.text << " in state " << state;
            }
        }
        return true;
    };
    Run("INIZIA\na = 5\nt = \"ab\"\nb = 2.5\nCICLO CONTINUO\n");
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// Only the parts of a text change when they are filled in: its brackets,
// angle marks and blanks outside them stay as written, and a "<" or ">" that
// closes no part, or a part with blanks inside, is text. A part written with
// one blank inside each mark (the form a literal hands its parts over in)
// takes the blank on each side of its marks with it.
TEST_F(ExpressionRun, FillingInChangesThePartsOfATextAndNothingElse) {
    g_probe = [](CInstance* controller, int) {
        ClearVariables(controller);
        SetVariable(controller, 0, "x", "5");
        SetVariable(controller, 1, "nome", "\"Anna\"");
        const struct {
            const char* text;
            const char* filled;
        } cases[] = {
            {"\"(a) e (b) [c] {d}\"", "\"(a) e (b) [c] {d}\""},
            {"\"a>b e c<d, x < 5\"", "\"a>b e c<d, x < 5\""},
            {"\"A<x>B\"", "\"A5B\""},
            {"\"A <x> B\"", "\"A 5 B\""},
            {"\"A  < x >  B\"", "\"A 5 B\""},
            {"\"(a)  < (x+1)*(x+2) >  [b]\"", "\"(a) 42 [b]\""},
            {"\"Ciao  < nome > !\"", "\"Ciao Anna!\""},
            {"\"<x + 1> e <x+1>\"", "\"<x + 1> e 6\""},
            {"\"prima --> <x>\"", "\"prima --> 5\""},
        };
        for (const auto& c : cases) EXPECT_EQ(Expr_FillInText(controller, controller, c.text), c.filled) << c.text;
        return true;
    };
    Run();
}

// A condition with no "{" after it, and one that names nothing to compare:
// each is shown in its message box and the run goes back to the editor.
TEST_F(ExpressionRun, AConditionThatCannotBeEvaluatedIsReported) {
    const struct {
        const char* program;
        const char* shown;
        const char* cause;
    } cases[] = {
        {"INIZIA\nCICLO CONTINUO\nse x > 3\nx = 1\n", "se x > 3 x = 1  ", "Manca una parentesi graffa aperta"},
        {"INIZIA\nCICLO CONTINUO\nse allora\nx = 1.\n", "se ", "La condizione è vuota"},
    };
    for (const auto& c : cases) {
        m_dialogs.requests.clear();
        g_step = 0;
        g_done = false;
        g_reachedEditor = false;
        g_probe = [](CInstance* controller, int) {
            Stmt_Call(kxl_Script_execute_function_ext, controller, controller,
                      {RValue(Stmt_Number(controller, g_var_DISEGNA)), RValue(Stmt_Number(controller, g_var_totale_tok))});
            return true;
        };
        Run(c.program);
        EXPECT_TRUE(g_reachedEditor) << c.program;
        ASSERT_EQ(Messages().size(), 1u) << c.program;
        const std::string message = Messages()[0];
        EXPECT_EQ(message.rfind("Errore nell'istruzione condizionale:\r\n\t___", 0), 0u) << message;
        EXPECT_NE(message.find(std::string("\r\n\r\n\t") + c.shown + "\r\n\t"), std::string::npos) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    }
}


// After start every script is a method value under its own name, and a call
// through it answers as the script does.
TEST_F(ExpressionRun, EveryScriptIsAGlobalMethodOfItsNameAfterStart) {
    g_probe = [](CInstance* controller, int) {
        for (const char* name : kBound) {
            RValue* held = g_GlobalObject->FindMemberByName(name);
            EXPECT_TRUE(held && bool(Call(controller, "is_method", {*held}))) << name;
        }
        RValue* method = g_GlobalObject->FindMemberByName("calculate_string_permessive");
        if (!method) return true;
        RValue text = Text("2*3+1");
        RValue* args[] = {&text};
        RValue result;
        VM_CallMethod(controller, controller, &result, 1, method, args);
        EXPECT_EQ(std::string(result.CStrOrEmpty()), "7");
        return true;
    };
    Run();
}


// The condition front end on a token list of the test's own: operands
// evaluated, a "non" after a comparison applied at once, brackets set aside
// and put back, block markers ignored; and a finished loop's body marked.
TEST_F(ExpressionRun, TheFrontEndBuildsTheConditionFromItsTokens) {
    g_probe = [](CInstance* controller, int) {
        ClearVariables(controller);
        SetVariable(controller, 0, "a", "2");
        SetVariable(controller, 1, "t", "\"si\"");
        const struct {
            std::vector<std::string> tokens;  // after the keyword, up to "{"
            const char* answer;
        } cases[] = {
            {{"3", ">", "2"}, "1"},
            {{"3", ">=", "5"}, "0"},
            {{"5"}, "1"},
            {{"0.4"}, "0"},
            {{"a", "==", "non", "5"}, "0"},
            {{"a", "==", "non", "0"}, "0"},
            {{"non", "a", "<", "1"}, "1"},
            {{"[[a+1", ">", "2]", "e", "1]"}, "1"},
            {{"<--d-->a", "<--w--><--d-->==", "2"}, "1"},
            {{"t", "!=", "\"no\"", "o_esclusivamente", "a", "<=", "1"}, "1"},
            {{"t", "==", "\"si\""}, "1"},
        };
        for (const auto& c : cases) {
            Set(controller, g_var_tok, RValue(0));
            std::vector<std::string> tok = {"se"};
            tok.insert(tok.end(), c.tokens.begin(), c.tokens.end());
            tok.insert(tok.end(), {"{", "x", "=", "1", "}", "FINE"});
            for (size_t k = 0; k < tok.size(); ++k) SetElement(controller, g_var_tok, int(k), Text(tok[k]));
            Set(controller, g_var_totale_tok, RValue(int(tok.size()) - 1));
            EXPECT_EQ(std::string(CallScript(kxl_Script_tokenizza_boolean, controller, {RValue(0)}).CStrOrEmpty()),
                      c.answer)
                << ::testing::PrintToString(c.tokens);
            EXPECT_EQ(Stmt_Number(controller, g_var_pre_maxx), double(c.tokens.size()));
            EXPECT_EQ(Stmt_Number(controller, g_var_iff), 0);
        }

        // deactivate_while(j, end) marks tokens j + 4 up to end once.
        Set(controller, g_var_tok, RValue(0));
        const std::vector<std::string> loop = {"ripeti", "finche", "1", "{", "x", "<--w-->y", "z", "}", "FINE"};
        for (size_t k = 0; k < loop.size(); ++k) SetElement(controller, g_var_tok, int(k), Text(loop[k]));
        CallScript(kxl_Script_deactivate_while, controller, {RValue(0), RValue(0)});
        EXPECT_EQ(Stmt_Tok(controller, 4), "x");
        CallScript(kxl_Script_deactivate_while, controller, {RValue(0), RValue(7)});
        CallScript(kxl_Script_deactivate_while, controller, {RValue(0), RValue(2)});
        std::vector<std::string> marked;
        for (int k = 3; k <= 7; ++k) marked.emplace_back(Stmt_Tok(controller, k));
        EXPECT_EQ(marked, (std::vector<std::string>{"{", "<--w-->x", "<--w-->y", "<--w-->z", "}"}));
        return true;
    };
    Run();
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
}

// The older evaluator folds a chain of comparisons from the left.
TEST_F(ExpressionRun, TheChainEvaluatorAppliesLogicWordsFromTheLeft) {
    g_probe = [](CInstance* controller, int) {
        const struct {
            std::vector<std::string> chain;
            double answer;
        } cases[] = {
            {{"3", ">", "2"}, 1},
            {{"3", ">", "2", "e", "1", "==", "2"}, 0},
            {{"3", ">", "2", "o_esclusivamente", "1", "==", "2"}, 1},
            {{"3", ">", "2", "o_esclusivamente", "2", "==", "2"}, 0},
            {{"1", "==", "2", "o", "2", "<=", "2", "e", "3", "<", "1"}, 0},
            {{"1", "==", "2", "o", "2", "<=", "2", "e", "3", "!=", "1"}, 1},
            {{"\"a\"", "==", "\"a\""}, 1},
        };
        for (const auto& c : cases) {
            Set(controller, g_var_tb, RValue(0));
            SetElement(controller, g_var_tb, 0, Text(""));
            for (size_t k = 0; k < c.chain.size(); ++k) SetElement(controller, g_var_tb, int(k) + 1, Text(c.chain[k]));
            Set(controller, g_var_maxx, RValue(int(c.chain.size())));
            Set(controller, g_var_r, RValue(0));
            const RValue answer = CallScript(kxl_Script_calculate_boolean, controller, {RValue(1)});
            EXPECT_EQ(answer.Kind(), VALUE_NUMBER) << ::testing::PrintToString(c.chain);
            EXPECT_EQ(RValue_ToReal(&answer), c.answer) << ::testing::PrintToString(c.chain);
        }
        return true;
    };
    Run();
}

}  // namespace
