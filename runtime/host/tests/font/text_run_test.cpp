// Text as a user sees it: a packed game whose font was rendered by the
// packer from a free system font, and fonts added while it runs, drawn by the
// draw event and read back from the presented frame. Every measurement the
// script makes (string_width, string_height and their _ext forms) is held
// against the ink the frame shows.
#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "runtime/core/array.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/font/font.h"
#include "runtime/font/font_table.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/gfx/shader.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/load_save.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_world.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_fonts.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWidth = 320, kHeight = 320;

// What the create event made and what the draw event measured.
struct Seen {
    int steps = 0;
    double freeTypeFont = -2, sdfFont = -2, brokenFont = -2, deletedFont = -2, effectFont = -2;
    double brokenExists = -1, deletedExists = -1, fontAfterDeleted = 99;
    double dataWidth = 0, dataHeight = 0, wrapWidth = 0, wrapHeight = 0, wrapLimit = 0, lineHeight = 0;
    double accentWidth = 0, missingWidth = 0, substituteWidth = 0, freeTypeWidth = 0, freeTypeHeight = 0;
    double sdfWidth = 0;
    // Builtins that read fonts.
    std::string infoName, accentKey;
    double infoSize = 0, infoFreeType = -1, uvs[4] = {-1, -1, -1, -1};
    double spreadAfterOne = 0, spreadAfterThirtyThree = 0, spreadAfterTwo = 0, spreadAfterThirtyTwo = 0;
    double missingX = -1, missingY = -1, substituteX = -2, substituteY = -2;
    double first = 0, last = 0, deletedFirst = 0;
    // A font whose glyph cache holds fewer glyphs than one line uses.
    double smallCacheFont = -2, regularFont = -2;
    int32_t smallCacheCells = 0;
    double defaultWidth = 0;
    // The game's native shaders made at the start, and once distance-field
    // text was first drawn plain, then with effects (its shadow pass too).
    int32_t nativesAtStart = -1, nativesAfterPlain = -1, nativesAfterEffects = -1;
    std::vector<uint8_t> frame;
} g_seen;

RValue Num(double v) { return RValue(v); }
// The index a font reference (or a plain number) stands for.
double IndexOf(const RValue& v) {
    return (v.kind & KIND_MASK) == VALUE_REF ? double(int32_t(uint32_t(v.v64))) : double(v);
}

const char* const kWrapped = "uno due tre";
const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void Create(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.nativesAtStart = NativeShader_Count();
    // A font file cut short, as a download that broke off leaves it.
    std::vector<uint8_t> whole;
    {
        std::ifstream in(Manifest_FindFace("DejaVu Sans", false, false), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    LoadSave_WriteSaveFile("broken.ttf", whole.data(), int64_t(whole.size() / 3));
    g_seen.brokenFont =
        IndexOf(Call(self, "font_add", {Text("broken.ttf"), Num(20), Num(0), Num(0), Num(32), Num(128)}));
    g_seen.brokenExists = Call(self, "font_exists", {Num(g_seen.brokenFont)}).val;
    // A system font by its file's name, without the extension.
    g_seen.freeTypeFont =
        IndexOf(Call(self, "font_add", {Text("DejaVuSans"), Num(20), Num(0), Num(0), Num(32), Num(128)}));
    g_seen.sdfFont = IndexOf(Call(self, "font_add", {Text("DejaVuSans"), Num(20), Num(0), Num(0), Num(32), Num(128)}));
    Call(self, "font_enable_sdf", {Num(g_seen.sdfFont), Num(1)});
    // The same face again, drawn with a red outline and a blue shadow below and to the right.
    g_seen.effectFont = IndexOf(Call(self, "font_add", {Text("DejaVuSans"), Num(20), Num(0), Num(0), Num(32), Num(128)}));
    Call(self, "font_enable_sdf", {Num(g_seen.effectFont), Num(1)});
    {
        RValue params;
        JS_NewObject(&params);
        params.pObj->SetMemberBool("outlineEnable", true, 7);
        params.pObj->SetMemberReal("outlineDistance", 3, 7);
        params.pObj->SetMemberReal("outlineColour", 0x0000FF, 7);
        params.pObj->SetMemberBool("dropShadowEnable", true, 7);
        params.pObj->SetMemberReal("dropShadowOffsetX", 8, 7);
        params.pObj->SetMemberReal("dropShadowOffsetY", 8, 7);
        params.pObj->SetMemberReal("dropShadowColour", 0xFF0000, 7);
        Call(self, "font_enable_effects", {Num(g_seen.effectFont), Num(1), params});
    }
    g_seen.deletedFont =
        IndexOf(Call(self, "font_add", {Text("DejaVuSans"), Num(12), Num(0), Num(0), Num(32), Num(128)}));
    Call(self, "font_delete", {Num(g_seen.deletedFont)});
    g_seen.deletedExists = Call(self, "font_exists", {Num(g_seen.deletedFont)}).val;
    g_seen.deletedFirst = Call(self, "font_get_first", {Num(g_seen.deletedFont)}).val;

    RValue info = Call(self, "font_get_info", {Num(0)});
    if ((info.kind & KIND_MASK) == VALUE_STRUCT) {
        RValue v;
        JS_GetPropertyValue(info.pObj, &v, "name");
        g_seen.infoName = v.CStrOrEmpty();
        JS_GetPropertyValue(info.pObj, &v, "size");
        g_seen.infoSize = RValue_ToReal(&v);
        JS_GetPropertyValue(info.pObj, &v, "freetype");
        g_seen.infoFreeType = RValue_ToReal(&v);
        JS_GetPropertyValue(info.pObj, &v, "glyphs");
        if ((v.kind & KIND_MASK) == VALUE_STRUCT && JS_HasProperty(v.pObj, "è")) g_seen.accentKey = "è";
    }
    RValue uvs = Call(self, "font_get_uvs", {Num(g_seen.freeTypeFont)});
    for (int i = 0; i < 4 && (uvs.kind & KIND_MASK) == VALUE_ARRAY; ++i) {
        if (const RValue* element = RValue_ArrayElementPtr(&uvs, i)) g_seen.uvs[i] = RValue_ToReal(element);
    }
    auto spread = [&](double value) {
        Call(self, "font_sdf_spread", {Num(g_seen.sdfFont), Num(value)});
        return Call(self, "font_get_sdf_spread", {Num(g_seen.sdfFont)}).val;
    };
    g_seen.spreadAfterTwo = spread(2);
    g_seen.spreadAfterOne = spread(1);
    g_seen.spreadAfterThirtyTwo = spread(32);
    g_seen.spreadAfterThirtyThree = spread(33);
    spread(8);
    auto position = [&](double ch, double& x, double& y) {
        RValue at = Call(self, "font_cache_glyph", {Num(g_seen.freeTypeFont), Num(ch)});
        if ((at.kind & KIND_MASK) != VALUE_STRUCT) return;
        RValue v;
        JS_GetPropertyValue(at.pObj, &v, "x");
        x = RValue_ToReal(&v);
        JS_GetPropertyValue(at.pObj, &v, "y");
        y = RValue_ToReal(&v);
    };
    position(0x4E2D, g_seen.missingX, g_seen.missingY);
    position(0x25AF, g_seen.substituteX, g_seen.substituteY);
    g_seen.first = Call(self, "font_get_first", {Num(g_seen.freeTypeFont)}).val;
    g_seen.last = Call(self, "font_get_last", {Num(g_seen.freeTypeFont)}).val;

    // font_texture_page_size as a script sets it: a page of 64 x 64.
    g_GameVariables.fontTexturePageSize = 64;
    g_seen.smallCacheFont =
        IndexOf(Call(self, "font_add", {Text("DejaVuSans"), Num(12), Num(0), Num(0), Num(32), Num(128)}));
    g_GameVariables.fontTexturePageSize = 0;
    g_seen.regularFont =
        IndexOf(Call(self, "font_add", {Text("DejaVuSans"), Num(12), Num(0), Num(0), Num(32), Num(128)}));
}

void Step(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps == 3) {
        g_seen.frame.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, g_seen.frame.data())) g_seen.frame.clear();
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

void Draw(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "draw_set_colour", {Num(0xFFFFFF)});
    // The game-data font: left, centred and right of their x.
    Call(self, "draw_set_font", {Num(0)});
    g_seen.dataWidth = Call(self, "string_width", {Text("Ciao")}).val;
    g_seen.dataHeight = Call(self, "string_height", {Text("Ciao")}).val;
    Call(self, "draw_set_halign", {Num(0)});
    Call(self, "draw_text", {Num(10), Num(4), Text("Ciao")});
    Call(self, "draw_set_halign", {Num(1)});
    Call(self, "draw_text", {Num(160), Num(28), Text("Ciao")});
    Call(self, "draw_set_halign", {Num(2)});
    Call(self, "draw_text", {Num(310), Num(52), Text("Ciao")});
    Call(self, "draw_set_halign", {Num(0)});
    // Wrapped to the width of its first two words, lines 26 apart.
    g_seen.wrapLimit = Call(self, "string_width", {Text("uno due")}).val + 2;
    g_seen.wrapWidth = Call(self, "string_width_ext", {Text(kWrapped), Num(26), Num(g_seen.wrapLimit)}).val;
    g_seen.wrapHeight = Call(self, "string_height_ext", {Text(kWrapped), Num(26), Num(g_seen.wrapLimit)}).val;
    g_seen.lineHeight = Call(self, "string_height", {Text("u")}).val;
    Call(self, "draw_text_ext", {Num(10), Num(80), Text(kWrapped), Num(26), Num(g_seen.wrapLimit)});
    // Accented Italian letters, and a char the font lacks drawn as its substitute.
    g_seen.accentWidth = Call(self, "string_width", {Text("èàù")}).val;
    g_seen.missingWidth = Call(self, "string_width", {Text("中")}).val;
    g_seen.substituteWidth = Call(self, "string_width", {Text("\u25AF")}).val;
    Call(self, "draw_text", {Num(200), Num(80), Text("èàù")});
    Call(self, "draw_text", {Num(260), Num(80), Text("中")});

    // A font added from a system font file while the game runs.
    Call(self, "draw_set_font", {Num(g_seen.freeTypeFont)});
    g_seen.freeTypeWidth = Call(self, "string_width", {Text("Ciao")}).val;
    g_seen.freeTypeHeight = Call(self, "string_height", {Text("Ciao")}).val;
    Call(self, "draw_text", {Num(10), Num(150), Text("Ciao")});
    // The same face as distance fields, at two scales.
    Call(self, "draw_set_font", {Num(g_seen.sdfFont)});
    g_seen.sdfWidth = Call(self, "string_width", {Text("H")}).val;
    Call(self, "draw_text_transformed", {Num(120), Num(150), Text("H"), Num(1), Num(1), Num(0)});
    Call(self, "draw_text_transformed", {Num(180), Num(150), Text("H"), Num(2), Num(2), Num(0)});
    if (g_seen.nativesAfterPlain < 0) g_seen.nativesAfterPlain = NativeShader_Count();
    Call(self, "draw_set_font", {Num(g_seen.effectFont)});
    Call(self, "draw_text_transformed", {Num(240), Num(150), Text("H"), Num(2), Num(2), Num(0)});
    if (g_seen.nativesAfterEffects < 0) g_seen.nativesAfterEffects = NativeShader_Count();
    // Every glyph of a line through a cache of a few cells, and the same line
    // through an ample cache, 24 pixels below it.
    Call(self, "draw_set_font", {Num(g_seen.smallCacheFont)});
    Call(self, "draw_text", {Num(10), Num(240), Text(kAlphabet)});
    if (CFontKX* font = Font_Get(int32_t(g_seen.smallCacheFont))) g_seen.smallCacheCells = font->m_cache->cellCount;
    Call(self, "draw_set_font", {Num(g_seen.regularFont)});
    Call(self, "draw_text", {Num(10), Num(264), Text(kAlphabet)});
    // The built-in font when no font is set.
    Call(self, "draw_set_font", {Num(-1)});
    g_seen.defaultWidth = Call(self, "string_width", {Text("abc")}).val;
    Call(self, "draw_text", {Num(10), Num(292), Text("abc")});
    // A deleted font is never drawn: setting it selects the default font.
    Call(self, "draw_set_font", {Num(g_seen.deletedFont)});
    g_seen.fontAfterDeleted = IndexOf(Call(self, "draw_get_font", {}));
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_writer_Create_0", Code_EventAsEntry(Create), nullptr},
    {"kxl_Object_obj_writer_Step_0", Code_EventAsEntry(Step), nullptr},
    {"kxl_Object_obj_writer_Draw_0", Code_EventAsEntry(Draw), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

// The ink of a rectangle of the frame: pixels brighter than half.
struct Ink {
    int32_t left = kWidth, top = kHeight, right = -1, bottom = -1;
    int32_t solid = 0, edge = 0;  // pixels of full and of partial brightness
    bool Any() const { return right >= 0; }
    int32_t Width() const { return right - left + 1; }
};

class TextRunTest : public ProgramRunTest {
protected:
    TextRunTest() : ProgramRunTest("text_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }

    // One room holding obj_writer, and the font the packer renders from the
    // manifest's fonts folder: DejaVu Sans at 16 points, Latin-1 and the
    // substitute of missing chars.
    std::string PackGame() {
        fs::create_directories(RunDir() / "manifest" / "fonts");
        std::ofstream(RunDir() / "manifest" / "fonts" / "fnt_text.json")
            << R"({"index": 0, "name": "fnt_text", "face": "DejaVu Sans", "size": 16, "first": 32, "last": 255,
                   "chars": "▯"})";
        GameHeader header = WindowHeader("text_run", kWidth, kHeight);
        header.version = 17;
        RoomRecord room = PlainRoom("rm_text", kWidth, kHeight, 0);
        room.instances = {RoomInstanceEntry{}};
        ObjectSource object;
        object.present = true;
        object.name = "obj_writer";
        object.visible = true;
        object.events.resize(EVENT_DRAW + 1);
        object.events[0] = {Handler(0, 0)};
        object.events[3] = {Handler(0, 1)};
        object.events[EVENT_DRAW] = {Handler(0, 2)};
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{object};
        ManifestPack pack;
        pack.folder = (RunDir() / "manifest").string();
        pack.header = header;
        Pack_GEN8(pack.writer, header);
        std::vector<uint32_t> globals;
        Pack_GLOB(pack.writer, globals);
        Pack_OBJT(pack.writer, objects, header.version);
        Pack_ROOM(pack.writer, rooms);
        Manifest_PackFonts(nullptr, pack);
        // The program's own distance-field shaders, as its game data carries them.
        const char* const names[3] = {"__qv_sdf_shader", "__qv_sdf_effect_shader", "__qv_sdf_blur_shader"};
        const char* const fragments[3] = {"sdf.fsh", "sdf_effect.fsh", "sdf_blur.fsh"};
        std::vector<ShaderRecordSource> shaders(3);
        for (int i = 0; i < 3; ++i) {
            shaders[size_t(i)].name = names[i];
            shaders[size_t(i)].type = 1;
            shaders[size_t(i)].vertex = ShaderSource("sdf.vsh");
            shaders[size_t(i)].pixel = ShaderSource(fragments[i]);
            shaders[size_t(i)].attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
        }
        Pack_SHDR(pack.writer, shaders);
        Pack_TPAG(pack.writer, pack.entries);
        Pack_TXTR(pack.writer, pack.pages);
        return WriteGame(pack.writer.Finish(), "game.win");
    }

    const char* ShaderSource(const char* file) {
        std::ifstream in(fs::path(ORVENA_GAMEDATA_DIR) / "shaders" / file);
        m_sources.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return m_sources.back().c_str();
    }
    std::deque<std::string> m_sources;

    static Ink InkIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        Ink ink;
        for (int32_t y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
            for (int32_t x = std::max(0, x0); x < std::min(kWidth, x1); ++x) {
                const uint8_t* p = &g_seen.frame[(size_t(y) * kWidth + size_t(x)) * 4];
                int32_t bright = std::max({p[0], p[1], p[2]});
                ink.solid += bright >= 224;
                ink.edge += bright > 32 && bright < 224;
                if (bright > 128) {
                    ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                }
            }
        return ink;
    }

    void RunIt() {
        std::string game = PackGame();
        Runtime_InstallAll();
        int code = RunArguments({"-game", game, "-noaudio"});
        for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
        ASSERT_EQ(code, 0);
        ASSERT_EQ(g_seen.frame.size(), size_t(kWidth) * kHeight * 4) << "the window's frame could not be read";
    }
};

// Ink lies within the measured box give or take the glyphs' side bearings.
constexpr int32_t kBearing = 3;

TEST_F(TextRunTest, AGameDataFontDrawsLeftCentredAndRightAsMeasured) {
    RunIt();
    ASSERT_GT(g_seen.dataWidth, 20);
    EXPECT_GE(g_seen.dataHeight, 16);
    const int32_t w = int32_t(g_seen.dataWidth);
    Ink left = InkIn(0, 4, kWidth, 26);
    ASSERT_TRUE(left.Any());
    EXPECT_NEAR(left.left, 10, kBearing);
    EXPECT_NEAR(left.right + 1, 10 + w, kBearing);
    EXPECT_LE(left.bottom, 4 + int32_t(g_seen.dataHeight));
    Ink centred = InkIn(0, 28, kWidth, 50);
    ASSERT_TRUE(centred.Any());
    EXPECT_NEAR((centred.left + centred.right + 1) / 2.0, 160, kBearing);
    Ink right = InkIn(0, 52, kWidth, 74);
    ASSERT_TRUE(right.Any());
    EXPECT_NEAR(right.right + 1, 310, kBearing);
    EXPECT_NEAR(right.Width(), left.Width(), 1);
}

TEST_F(TextRunTest, WrappedTextBreaksAtTheWidthWithItsLineSeparation) {
    RunIt();
    // "uno due" fits the width, "tre" goes to the next line 26 pixels down.
    EXPECT_EQ(g_seen.wrapHeight, g_seen.lineHeight + 26);
    EXPECT_LE(g_seen.wrapWidth, g_seen.wrapLimit);
    Ink first = InkIn(0, 80, 190, 80 + 26);
    Ink second = InkIn(0, 80 + 26, 190, 80 + 52);
    ASSERT_TRUE(first.Any());
    ASSERT_TRUE(second.Any());
    EXPECT_NEAR(first.right + 1, 10 + g_seen.wrapWidth, kBearing);
    EXPECT_LT(second.Width(), first.Width() / 2 + kBearing);
    EXPECT_LE(second.bottom, 80 + int32_t(g_seen.wrapHeight));
    EXPECT_FALSE(InkIn(0, 80 + 52, 190, 140).Any()) << "no third line";
}

TEST_F(TextRunTest, AccentedLettersDrawAndAMissingCharDrawsAsTheSubstitute) {
    RunIt();
    Ink accents = InkIn(195, 80, 258, 110);
    ASSERT_TRUE(accents.Any());
    EXPECT_NEAR(accents.left, 200, kBearing);
    EXPECT_NEAR(accents.right + 1, 200 + g_seen.accentWidth, kBearing);
    EXPECT_GT(g_seen.substituteWidth, 0);
    EXPECT_EQ(g_seen.missingWidth, g_seen.substituteWidth);
    Ink missing = InkIn(258, 80, kWidth, 110);
    ASSERT_TRUE(missing.Any());
    EXPECT_NEAR(missing.left, 260, kBearing + 1);
}

TEST_F(TextRunTest, AFontAddedAtRunTimeDrawsAsMeasuredAndABrokenOneIsRefused) {
    RunIt();
    EXPECT_EQ(g_seen.brokenFont, -1) << "a truncated file makes no font";
    EXPECT_EQ(g_seen.brokenExists, 0);
    ASSERT_GE(g_seen.freeTypeFont, 1);
    ASSERT_GT(g_seen.freeTypeWidth, 20);
    Ink ink = InkIn(0, 150, 110, 185);
    ASSERT_TRUE(ink.Any());
    EXPECT_NEAR(ink.left, 10, kBearing);
    EXPECT_NEAR(ink.right + 1, 10 + g_seen.freeTypeWidth, kBearing);
    EXPECT_LE(ink.bottom, 150 + int32_t(g_seen.freeTypeHeight));
    // A deleted font stays deleted and is never drawn.
    EXPECT_EQ(g_seen.deletedExists, 0);
    EXPECT_EQ(g_seen.fontAfterDeleted, -1);
}

// Drawn through the game data's distance-field shaders, a glyph keeps sharp
// edges at twice its size.
TEST_F(TextRunTest, ADistanceFieldFontScalesItsGlyphsWithSharpEdges) {
    RunIt();
    Ink small = InkIn(112, 140, 170, 190);
    Ink large = InkIn(170, 140, 232, 235);
    ASSERT_TRUE(small.Any());
    ASSERT_TRUE(large.Any());
    EXPECT_NEAR(small.Width(), g_seen.sdfWidth * 0.8, g_seen.sdfWidth * 0.4);
    EXPECT_NEAR(double(large.Width()) / small.Width(), 2.0, 0.35);
    EXPECT_NEAR(double(large.bottom - large.top) / (small.bottom - small.top), 2.0, 0.35);
    EXPECT_LT(large.edge, large.solid / 2) << "a soft field drawn without its shader would be mostly edge";
}

// A distance-field font with effects: the white glyph keeps its core, a red
// outline hugs it, and a blue shadow falls below and to the right of it.
TEST_F(TextRunTest, AnOutlineAndADropShadowDrawAroundADistanceFieldGlyph) {
    RunIt();
    int32_t white = 0, red = 0, blue = 0, blueRight = 0, blueLeft = 0;
    int64_t whiteX = 0, blueX = 0;
    for (int32_t y = 140; y < 240; ++y)
        for (int32_t x = 232; x < kWidth; ++x) {
            const uint8_t* p = &g_seen.frame[(size_t(y) * kWidth + size_t(x)) * 4];
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) white++, whiteX += x;
            else if (p[0] > 160 && p[1] < 80 && p[2] < 80) red++;
            else if (p[2] > 160 && p[0] < 80 && p[1] < 80) blue++, blueX += x, (y > 200 ? blueRight : blueLeft)++;
        }
    ASSERT_GT(white, 40) << "the glyph's core";
    EXPECT_GT(red, white / 4) << "an outline of three pixels around the glyph";
    ASSERT_GT(blue, 20) << "the shadow shows where the glyph does not cover it";
    EXPECT_GT(double(blueX) / blue, double(whiteX) / white) << "the shadow lies to the right";
    EXPECT_GT(blueRight, 0) << "and reaches below the glyph";
    // Each distance-field shader is made when text is first drawn through
    // it, none at the start: the effects shader and its shadow's blur with
    // the first text that has effects.
    EXPECT_EQ(g_seen.nativesAtStart, 0);
    EXPECT_EQ(g_seen.nativesAfterPlain, 1);
    EXPECT_EQ(g_seen.nativesAfterEffects, 3);
}

TEST_F(TextRunTest, TheFontBuiltinsReadWhatTheFontsHold) {
    RunIt();
    EXPECT_EQ(g_seen.infoName, "DejaVu Sans");
    EXPECT_EQ(g_seen.infoSize, 16);
    EXPECT_EQ(g_seen.infoFreeType, 0);
    EXPECT_EQ(g_seen.accentKey, "è") << "glyphs are named by their char as UTF-8";
    const double whole[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_seen.uvs[i], whole[i]) << "a FreeType font's own page, " << i;
    EXPECT_EQ(g_seen.spreadAfterTwo, 2);
    EXPECT_EQ(g_seen.spreadAfterOne, 2) << "out of range: unchanged";
    EXPECT_EQ(g_seen.spreadAfterThirtyTwo, 32);
    EXPECT_EQ(g_seen.spreadAfterThirtyThree, 32);
    EXPECT_GE(g_seen.substituteX, 0);
    EXPECT_EQ(g_seen.missingX, g_seen.substituteX) << "a missing char caches its substitute";
    EXPECT_EQ(g_seen.missingY, g_seen.substituteY);
    EXPECT_EQ(g_seen.first, 32);
    EXPECT_EQ(g_seen.last, 128);
    EXPECT_EQ(g_seen.deletedFirst, -1);
}

// Glyphs recycled within one frame still draw: each cell reused is drawn out
// of the batch first, so the line matches the one drawn through a cache that
// holds all of it.
TEST_F(TextRunTest, AGlyphCacheSmallerThanALineDrawsItWhole) {
    RunIt();
    ASSERT_GT(g_seen.smallCacheCells, 0);
    ASSERT_LT(g_seen.smallCacheCells, 26);
    Ink small = InkIn(0, 240, kWidth, 262);
    ASSERT_TRUE(small.Any());
    EXPECT_GT(small.Width(), 150);
    int32_t differing = 0;
    for (int32_t y = 0; y < 22; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                int a = g_seen.frame[(size_t(240 + y) * kWidth + size_t(x)) * 4 + size_t(c)];
                int b = g_seen.frame[(size_t(264 + y) * kWidth + size_t(x)) * 4 + size_t(c)];
                differing += std::abs(a - b) > 8;
            }
    EXPECT_EQ(differing, 0);
}

TEST_F(TextRunTest, TheBuiltInFontDrawsWhenNoFontIsSet) {
    RunIt();
    ASSERT_GT(g_seen.defaultWidth, 10);
    Ink ink = InkIn(0, 290, kWidth, kHeight);
    ASSERT_TRUE(ink.Any());
    EXPECT_NEAR(ink.left, 10, kBearing);
    EXPECT_NEAR(ink.right + 1, 10 + g_seen.defaultWidth, kBearing);
}

}  // namespace
