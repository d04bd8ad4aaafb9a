// A whole run of a packed game whose object's draw event uses the game
// data's shaders through the shader builtins: a shader set by index tints
// what is drawn by a uniform set by name, shader_reset brings plain drawing
// back, and a shader that failed to compile answers 0 to shader_is_compiled
// and raises its compile error when the script sets it. What the user sees
// is read back from the presented frame.
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

const char kVertex[] =
    "#version 330 core\n"
    "in vec3 in_Position; in vec4 in_Colour;\n"
    "uniform mat4 kx_Matrices[5];\n"
    "out vec4 v_Colour;\n"
    "void main() { gl_Position = kx_Matrices[4] * vec4(in_Position, 1.0); v_Colour = in_Colour; }\n";
const char kTint[] =
    "#version 330 core\n"
    "in vec4 v_Colour; out vec4 out_Colour; uniform vec4 u_tint;\n"
    "void main() { out_Colour = v_Colour * u_tint; }\n";
const char kBroken[] =
    "#version 330 core\n"
    "out vec4 out_Colour;\n"
    "void main() { out_Colour = undeclared_colour; }\n";

// The game data's shaders by index, as the game's scripts know them.
constexpr double kShBroken = 0, kShTint = 1;

struct Seen {
    int steps = 0;
    int draws = 0;
    std::vector<uint8_t> frame;
    double brokenCompiled = -1, tintCompiled = -1, currentInside = -2, currentAfter = -2;
    std::string raised, raisedLong;
} g_seen;

void Rectangle(CInstance* self, double x1, double x2, double colour) {
    Call(self, "draw_set_colour", {RValue(colour)});
    Call(self, "draw_rectangle", {RValue(x1), RValue(0.0), RValue(x2), RValue(47.0), RValue(false)});
}

// Three bands: red drawn plainly, white through the tint (green), red after
// the reset.
void PainterDraw(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.draws;
    Rectangle(self, 0, 19, 0x0000FF);
    Call(self, "shader_set", {RValue(kShTint)});
    g_seen.currentInside = double(Call(self, "shader_current"));
    RValue tint = Call(self, "shader_get_uniform", {RValue(kShTint), Text("u_tint")});
    Call(self, "shader_set_uniform_f", {tint, RValue(0.0), RValue(1.0), RValue(0.0), RValue(1.0)});
    Rectangle(self, 22, 41, 0xFFFFFF);
    Call(self, "shader_reset");
    g_seen.currentAfter = double(Call(self, "shader_current"));
    Rectangle(self, 44, 63, 0x0000FF);

    g_seen.tintCompiled = double(Call(self, "shader_is_compiled", {RValue(kShTint)}));
    g_seen.brokenCompiled = double(Call(self, "shader_is_compiled", {RValue(kShBroken)}));
    // As a script's try and catch around shader_set would see it.
    try {
        Call(self, "shader_set", {RValue(kShBroken)});
    } catch (const QVKXLException& exception) {
        QVObjectBase* error = exception.m_value.Kind() == VALUE_STRUCT ? exception.m_value.pObj : nullptr;
        RValue* message = error ? error->FindMemberByName("message") : nullptr;
        RValue* longMessage = error ? error->FindMemberByName("longMessage") : nullptr;
        if (message) g_seen.raised = message->CStrOrEmpty();
        if (longMessage) g_seen.raisedLong = longMessage->CStrOrEmpty();
    }
    Call(self, "shader_reset");
}

// The third step sees the frames before it presented; then the game ends.
void PainterStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps < 3) return;
    g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_painter_Step_0", Code_EventAsEntry(PainterStep), nullptr},
    {"kxl_Object_obj_painter_Draw_0", Code_EventAsEntry(PainterDraw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// One global slot, as a real program has: its scripts can catch errors.
const CompiledCodeInfo kProgram{nullptr, 0, 1, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class ShaderScriptRunTest : public ProgramRunTest {
protected:
    ShaderScriptRunTest() : ProgramRunTest("shader_script_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }

    // One room the window's size, black, holding the painter.
    std::string PackGame() {
        GameHeader header = WindowHeader("shader_script", kWidth, kHeight);
        RoomRecord room = PlainRoom("rm_paint", kWidth, kHeight, 0);
        room.instances = {InstanceOf(0, 100001)};
        ObjectSource painter = ObjectFromSpec({"obj_painter", {{EVENT_STEP, 0, 0}, {EVENT_DRAW, 0, 1}}});
        ShaderRecordSource tint, broken;
        broken.name = "sh_broken";
        broken.vertex = kVertex;
        broken.pixel = kBroken;
        tint.name = "sh_tint";
        tint.vertex = kVertex;
        tint.pixel = kTint;
        tint.attributes = {"in_Position", "in_Colour"};
        std::vector<ShaderRecordSource> shaders{broken, tint};
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{painter};
        std::vector<uint32_t> globals;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_GLOB(writer, globals);
        Pack_SHDR(writer, shaders);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return WriteGame(writer.Finish(), "shader_script.win");
    }

    static uint32_t PixelAt(int32_t x, int32_t y) { return FramePixel(g_seen.frame, kWidth, x, y); }
};

TEST_F(ShaderScriptRunTest, ADrawEventTintsByAUniformSetByNameAndResetsToPlainDrawing) {
    std::string game = PackGame();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);

    ASSERT_GE(g_seen.draws, 2) << g_seen.steps << " steps; raised: " << g_seen.raised << " / " << g_seen.raisedLong;
    ASSERT_EQ(g_seen.frame.size(), size_t(kWidth) * kHeight * 4) << "the window's frame could not be read";
    EXPECT_EQ(PixelAt(10, 24), 0x0000FFu);  // plain red
    EXPECT_EQ(PixelAt(32, 24), 0x00FF00u);  // white through the tint
    EXPECT_EQ(PixelAt(54, 24), 0x0000FFu);  // plain again after the reset
    EXPECT_EQ(PixelAt(20, 24), 0x000000u);  // the room between the bands
    EXPECT_EQ(g_seen.currentInside, kShTint);
    EXPECT_EQ(g_seen.currentAfter, -1);

    EXPECT_EQ(g_seen.tintCompiled, 1);
    EXPECT_EQ(g_seen.brokenCompiled, 0);
    EXPECT_NE(g_seen.raised.find("undeclared_colour"), std::string::npos) << g_seen.raised;
    EXPECT_EQ(g_seen.raisedLong.rfind("FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_broken", 0), 0u)
        << g_seen.raisedLong;
}

}  // namespace
