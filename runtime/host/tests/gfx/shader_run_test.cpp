// A whole run of a packed game whose data holds two GLSL shaders, one that
// compiles and one that does not. The program's own start-up reads them from
// the game data; an object's event makes the good one current, sets its tint
// by name, sets a blend mode and builds its world matrix through the
// builtins the composition root registered, draws a quad, and reads the
// drawn pixels back.
#include <filesystem>
#include <fstream>

#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/shader.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/window/game_window.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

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
    "void main() { out_Colour = undeclared; }\n";

struct Seen {
    int steps = 0;
    int32_t shaders = -1;
    bool brokenKept = false;
    std::string brokenText;
    uint32_t left = 0, right = 0;
    uint32_t corner[4] = {1, 1, 1, 1};
    bool drew = false;
    // What the error reporter saw when the broken shader was made current.
    std::string raised, raisedShader;
    int32_t raisedType = 0, raisedStage = -1, typeAfter = -1;
} g_seen;

RValue CallBuiltin(const char* name, std::vector<RValue> args) {
    RValue result;
    int index = Code_Function_FindBuiltin(name);
    if (index >= 0) Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}

void Quad(float x0, float y0, float x1, float y1, uint32_t colour) {
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PRIM_TRIANGLELIST, GR_Primitive_Texture(), 24, 6));
    v[0] = Vertex24{0, 0, colour, x0, y0, 0};
    v[1] = Vertex24{1, 0, colour, x1, y0, 0};
    v[2] = Vertex24{1, 1, colour, x1, y1, 0};
    v[3] = v[2];
    v[4] = Vertex24{0, 1, colour, x0, y1, 0};
    v[5] = v[0];
}

void Draw();

void PainterStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps != 2) return;
    g_NewRoom = ROOM_CHANGE_END_GAME;
    g_seen.shaders = Shader_Count();
    // The program does not start the device yet when it opens its window; the
    // game's window gets one here for this event, and shaders read before it
    // are made at their first use.
    bool ownDevice = !Display_HasDevice();
    if (ownDevice && (!GR_D3D_Init(g_hWnd, kWidth, kHeight, 0x4000) || !Start_Frame())) return;
    Draw();
    if (ownDevice) {
        Shader_FreeAll();
        GR_D3D_Shutdown();
    }
}

void Draw() {
    Shader* broken = Shader_Get(Shader_Find("sh_broken"));
    g_seen.brokenKept = broken && broken->hasError;
    if (broken) g_seen.brokenText = broken->errorText;
    Shader* tint = Shader_Get(Shader_Find("sh_tint"));
    if (!tint) return;
    Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
    Quad(0, 0, 64, 48, 0xFF0000FFu);  // red everywhere, with the default shader
    Shader_Set_Current(tint);
    Shader_Apply_Current();
    double green[4] = {0, 1, 0, 1};
    Shader_Set_Uniform_F(Shader_Get_Uniform(tint, "u_tint"), 4, green);
    // Added onto the red, moved right by the world matrix: yellow on the right half.
    CallBuiltin("gpu_set_blendmode", {RValue(1.0)});
    RValue world = CallBuiltin("matrix_build", {RValue(32.0), RValue(0.0), RValue(0.0), RValue(0.0), RValue(0.0),
                                                RValue(0.0), RValue(1.0), RValue(1.0), RValue(1.0)});
    CallBuiltin("matrix_set", {RValue(2.0), world});
    Quad(0, 0, 32, 48, 0xFFFFFFFFu);
    Graphics::Flush();
    Shader_Set_Current(nullptr);
    Shader_Apply_Current();
    CallBuiltin("gpu_set_blendmode", {RValue(0.0)});
    CallBuiltin("matrix_set", {RValue(2.0), CallBuiltin("matrix_build_identity", {})});
    // The edge pixel of the target, read as a region that runs past it.
    int32_t format = 0;
    uint8_t* edge = Graphics::ReadScreenPixels(kWidth - 1, kHeight - 1, 2, 2, &format);
    if (edge) {
        std::memcpy(g_seen.corner, edge, 16);
        MemoryManager::Free(edge);
    }
    g_seen.drew = GR_Read_Screen_Pixel(10, 10, &g_seen.left) && GR_Read_Screen_Pixel(50, 10, &g_seen.right);

    // Making the broken shader current raises its text, titled for its stage.
    ErrorRaiseHandler previous = Error_SetRaiseHandler([](const char* message) {
        g_seen.raised = message;
        g_seen.raisedType = g_ErrorContext.eventType;
        g_seen.raisedShader = g_ErrorContext.shaderName ? g_ErrorContext.shaderName : "";
        g_seen.raisedStage = g_ErrorContext.shaderStage;
    });
    Shader_Set_Current(broken);
    Shader_Apply_Current();
    Error_SetRaiseHandler(previous);
    g_seen.typeAfter = g_ErrorContext.eventType;
    Shader_Set_Current(nullptr);
    Shader_Apply_Current();
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_painter_Step_0", Code_EventAsEntry(PainterStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class ShaderRunTest : public ProgramRunTest {
protected:
    ShaderRunTest() : ProgramRunTest("shader_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
    void TearDown() override {
        Shader_FreeAll();
        ProgramRunTest::TearDown();
    }

    std::string PackGame() {
        GameSpec game;
        game.name = "shaders";
        game.windowWidth = kWidth;
        game.windowHeight = kHeight;
        game.room = "rm_paint";
        game.instances = {InstanceOf(0, 100001)};
        game.objects = {{"obj_painter", {{3, 0, 0}}}};
        game.extraChunks = [](FormWriter& writer) {
            ShaderRecordSource tint, broken;
            tint.name = "sh_tint";
            tint.vertex = kVertex;
            tint.pixel = kTint;
            tint.attributes = {"in_Position", "in_Colour"};
            broken.name = "sh_broken";
            broken.vertex = kVertex;
            broken.pixel = kBroken;
            std::vector<ShaderRecordSource> shaders{broken, tint};
            Pack_SHDR(writer, shaders);
        };
        return PackOneRoomGame(game);
    }
};

TEST_F(ShaderRunTest, APackedShaderTintsWhatTheGamesEventDraws) {
    std::string game = PackGame();
    EXPECT_EQ(RunGame(game), 0);

    ASSERT_EQ(g_seen.steps, 2);
    EXPECT_EQ(g_seen.shaders, 2);
    EXPECT_TRUE(g_seen.brokenKept);
    EXPECT_NE(g_seen.brokenText.find("undeclared"), std::string::npos) << g_seen.brokenText;
    ASSERT_TRUE(g_seen.drew);
    EXPECT_EQ(g_seen.raised, g_seen.brokenText);
    EXPECT_EQ(g_seen.raisedType, -1);
    EXPECT_EQ(g_seen.raisedShader, "sh_broken");
    EXPECT_EQ(g_seen.raisedStage, 1);
    EXPECT_NE(g_seen.typeAfter, -1);
    EXPECT_EQ(g_seen.left, 0xFF0000FFu);   // red: the default shader
    EXPECT_EQ(g_seen.right, 0xFF00FFFFu);  // red + green through the shader, moved right
    // The target's last pixel; the rest of the region lies outside and stays zero.
    EXPECT_EQ(g_seen.corner[0], 0xFF00FFFFu);
    EXPECT_EQ(g_seen.corner[1], 0u);
    EXPECT_EQ(g_seen.corner[2], 0u);
    EXPECT_EQ(g_seen.corner[3], 0u);
    // The game's end takes its shaders: their texts lay in the game's data,
    // which the end frees, and the next device would relink them from there.
    EXPECT_EQ(Shader_Count(), 0);
}

}  // namespace
