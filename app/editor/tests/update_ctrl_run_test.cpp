// The options file, run by the real program on the application's own game
// data: the update controller is created in a running program as the editor
// creates it, and the test reads the option globals, the file in the save
// area and the frame a default-style text draws afterwards.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "gamedata/asset_indices.h"
#include "platform/gpu.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjectUpdateCtrl = game_object::update_ctrl;
constexpr uint32_t kRed = 0x0000FF;

// What a first start writes: the INI layer keeps the order keys were
// written in, every value quoted, lines ended by CR LF.
const char* const kNewFile =
    "[accessiblità_editor]\r\n"
    "font_dislessia=\"0.000000\"\r\n"
    "righe=\"0.000000\"\r\n"
    "righe_colorate=\"0.000000\"\r\n"
    "colonne=\"0.000000\"\r\n"
    "attenuazione_colori=\"0.000000\"\r\n"
    "filtro_epilessia_fotosensibile=\"0.000000\"\r\n"
    "lente_ingrandimento=\"0.000000\"\r\n"
    "[opzioni_contenuti]\r\n"
    "kit_pronti=\"1.000000\"\r\n"
    "costrutti=\"1.000000\"\r\n"
    "funzioni=\"1.000000\"\r\n"
    "colori=\"1.000000\"\r\n"
    "note_musicali=\"1.000000\"\r\n"
    "suoni=\"1.000000\"\r\n"
    "caratteri_tipografici=\"1.000000\"\r\n"
    "variabili=\"1.000000\"\r\n"
    "esporta_immagini=\"1.000000\"\r\n"
    "tastiera_simboli=\"1.000000\"\r\n";

struct Global {
    const NameIdRecord* variable;
    const char* name;
};

// The globals the options set, in the order of the expectations below.
const Global kGlobals[] = {
    {&g_var_dislessia, "dislessia"},
    {&g_var_righe_editor, "righe_editor"},
    {&g_var_righe_colorate, "righe_colorate"},
    {&g_var_colonne_editor, "colonne_editor"},
    {&g_var_attenua_colori, "attenua_colori"},
    {&g_var_epilessia, "epilessia"},
    {&g_var_kit_pronti, "kit_pronti"},
    {&g_var_ico_costrutti, "ico_costrutti"},
    {&g_var_ico_funzioni, "ico_funzioni"},
    {&g_var_ico_colori, "ico_colori"},
    {&g_var_ico_note_musicali, "ico_note_musicali"},
    {&g_var_ico_suoni, "ico_suoni"},
    {&g_var_ico_font, "ico_font"},
    {&g_var_ico_variabili, "ico_variabili"},
    {&g_var_ico_esporta_immagine, "ico_esporta_immagine"},
    {&g_var_ico_tastiera_simboli, "ico_tastiera_simboli"},
    {&g_var_font, "font"},
    {&g_var_font_bold, "font_bold"},
};
constexpr size_t kGlobalCount = std::size(kGlobals);
using OptionValues = std::array<double, kGlobalCount>;

const OptionValues kDefaults = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};

class UpdateCtrlRun : public AppRunTest {
protected:
    UpdateCtrlRun() : AppRunTest("update_ctrl_run") {}

    fs::path OptionsFile() const { return SaveArea() / "opzioni.ini"; }

    std::string ReadOptions() const {
        std::ifstream in(OptionsFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The controller as the editor makes it: its create event runs at once.
    // Every option global first holds a value no option gives, so each one
    // the event leaves alone shows.
    static void CreateController() {
        for (const Global& g : kGlobals) Rh_SetGlobal(*g.variable, RValue(-7.0));
        CInstance* host = Rh_InstanceOf(
            Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
        ASSERT_NE(host, nullptr);
        Rh_Call(host, host, g_fn_instance_create_depth,
                {RValue(650.0), RValue(350.0), RValue(-999.0), RValue(double(kObjectUpdateCtrl))});
    }

    static void ExpectGlobals(const OptionValues& expected) {
        for (size_t i = 0; i < kGlobalCount; ++i)
            EXPECT_EQ(Rh_Number(Rh_GetGlobal(*kGlobals[i].variable)), expected[i]) << kGlobals[i].name;
    }

    static double ControllersLeft() {
        return Rh_Number(Rh_Call(nullptr, nullptr, g_fn_instance_number, {RValue(double(kObjectUpdateCtrl))}));
    }
};

// A first start on a fresh save area: the editor makes the controller, which
// writes the seventeen keys with their defaults, loads them and goes; the
// editor then adds its own window switch after them.
TEST_F(UpdateCtrlRun, AFirstStartWritesTheSeventeenDefaultsAndLoadsThem) {
    ASSERT_FALSE(fs::exists(OptionsFile())) << "a fresh save area";
    bool seen = false;
    const ProgramRunResult run = Run("INIZIA\nCICLO CONTINUO\n", 3, [&](int frame) {
        if (frame != 0) return;
        seen = true;
        ExpectGlobals(kDefaults);
        EXPECT_EQ(ControllersLeft(), 0) << "the controller destroys itself after the options";
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(ReadOptions(), std::string(kNewFile) + "[Orvena]\r\nfinestre_multiple=\"0.000000\"\r\n");
}

// Each case writes a user's file (or none), creates the controller and reads
// the globals and the file it leaves.
TEST_F(UpdateCtrlRun, TheOptionsOfAUsersFileReachTheirGlobals) {
    struct Case {
        const char* what;
        const char* file;  // null: no file
        OptionValues globals;
        const char* after;  // null: the file as written
    } const cases[] = {
        {"no file", nullptr, kDefaults, kNewFile},
        {"only the accessibility section: the eight later switches are added, not kit_pronti and costrutti",
         "[accessiblità_editor]\r\nfont_dislessia=1\r\n",
         {1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 6},
         "[accessiblità_editor]\r\n"
         "font_dislessia=\"1\"\r\n"
         "[opzioni_contenuti]\r\n"
         "funzioni=\"1.000000\"\r\n"
         "colori=\"1.000000\"\r\n"
         "note_musicali=\"1.000000\"\r\n"
         "suoni=\"1.000000\"\r\n"
         "caratteri_tipografici=\"1.000000\"\r\n"
         "variabili=\"1.000000\"\r\n"
         "esporta_immagini=\"1.000000\"\r\n"
         "tastiera_simboli=\"1.000000\"\r\n"},
        {"each key into its own global; the magnifier's key is not loaded",
         "[accessiblità_editor]\r\nfont_dislessia=-1\r\nrighe=2\r\nrighe_colorate=3\r\ncolonne=4\r\n"
         "attenuazione_colori=5\r\nfiltro_epilessia_fotosensibile=6\r\nlente_ingrandimento=7\r\n"
         "[opzioni_contenuti]\r\nkit_pronti=8\r\ncostrutti=9\r\nfunzioni=10\r\ncolori=11\r\n"
         "note_musicali=12\r\nsuoni=13\r\ncaratteri_tipografici=14\r\nvariabili=15\r\n"
         "esporta_immagini=16\r\ntastiera_simboli=17\r\n",
         {-1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 5, 6},
         nullptr},
        {"a missing accessibility key reads 0 and is not added; the palette is complete",
         "[accessiblità_editor]\r\nfont_dislessia=0\r\nrighe_colorate=1\r\ncolonne=1\r\n"
         "[opzioni_contenuti]\r\nkit_pronti=0\r\ncostrutti=0\r\nfunzioni=0\r\ncolori=0\r\nnote_musicali=0\r\n"
         "suoni=0\r\ncaratteri_tipografici=0\r\nvariabili=0\r\nesporta_immagini=0\r\ntastiera_simboli=0\r\n",
         {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         nullptr},
        {"texts that are no numbers read as the number they start with, or 0; an empty value is no key",
         "[accessiblità_editor]\r\nfont_dislessia=si\r\nrighe=2 righe\r\ncolonne=\"0.5\"\r\n"
         "[opzioni_contenuti]\r\nkit_pronti=\r\ncostrutti=no\r\nfunzioni=1e0\r\ncolori=\r\n"
         "note_musicali=1\r\nsuoni=1\r\ncaratteri_tipografici=1\r\nvariabili=1\r\n"
         "esporta_immagini=1\r\ntastiera_simboli=1\r\n",
         {0, 2, 0, 0.5, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1},
         "[accessiblità_editor]\r\n"
         "font_dislessia=\"si\"\r\n"
         "righe=\"2 righe\"\r\n"
         "colonne=\"0.5\"\r\n"
         "[opzioni_contenuti]\r\n"
         "costrutti=\"no\"\r\n"
         "funzioni=\"1e0\"\r\n"
         "note_musicali=\"1\"\r\n"
         "suoni=\"1\"\r\n"
         "caratteri_tipografici=\"1\"\r\n"
         "variabili=\"1\"\r\n"
         "esporta_immagini=\"1\"\r\n"
         "tastiera_simboli=\"1\"\r\n"
         "colori=\"1.000000\"\r\n"},
        {"a dyslexia option within the runtime's epsilon of 0 keeps the editor fonts",
         "[accessiblità_editor]\r\nfont_dislessia=0.000001\r\n"
         "[opzioni_contenuti]\r\nkit_pronti=1\r\ncostrutti=1\r\nfunzioni=1\r\ncolori=1\r\nnote_musicali=1\r\n"
         "suoni=1\r\ncaratteri_tipografici=1\r\nvariabili=1\r\nesporta_immagini=1\r\ntastiera_simboli=1\r\n",
         {0.000001, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1},
         nullptr},
    };
    size_t next = 0;
    Run("INIZIA\nCICLO CONTINUO\n", int(std::size(cases)) + 1, [&](int frame) {
        if (size_t(frame) >= std::size(cases)) return;
        const Case& c = cases[frame];
        SCOPED_TRACE(c.what);
        fs::remove(OptionsFile());
        if (c.file) std::ofstream(OptionsFile(), std::ios::binary) << c.file;
        CreateController();
        ExpectGlobals(c.globals);
        EXPECT_EQ(ControllersLeft(), 0);
        EXPECT_EQ(ReadOptions(), c.after ? c.after : c.file);
        next = size_t(frame) + 1;
    });
    EXPECT_EQ(next, std::size(cases)) << "every case ran";
}

// What a user sees: once the controller has read "font_dislessia" 1, a
// program's default-style text draws in the dyslexia-friendly font, whose
// letters take cells of 9 pixels instead of the editor font's 7.
TEST_F(UpdateCtrlRun, TheDyslexiaOptionGivesProgramTextsNinePixelCells) {
    std::vector<uint8_t> before, after;
    const auto keep = [](std::vector<uint8_t>& frame) {
        frame.assign(size_t(kRunWidth) * kRunHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, frame.data())) frame.clear();
    };
    const std::string program =
        "INIZIA\nCICLO CONTINUO\ndisegna testo --> (X: 101) (Y: 101) (TESTO: \"||||||\") (COLORE: 255)\n";
    const ProgramRunResult run = Run(program, 14, [&](int frame) {
        if (frame == 6) keep(before);
        if (frame == 7) {
            std::ofstream(OptionsFile(), std::ios::binary) << "[accessiblità_editor]\r\nfont_dislessia=1\r\n";
            CreateController();
        }
        if (frame == 13) keep(after);
    });
    EXPECT_TRUE(run.messages.empty());
    const auto barStarts = [](const std::vector<uint8_t>& frame) {
        std::vector<int> starts;
        bool inBar = false;
        for (int x = 90; x <= 260; ++x) {
            const bool red = Count(frame, x, 101, x, 130, kRed) > 0;
            if (red && !inBar) starts.push_back(x);
            inBar = red;
        }
        return starts;
    };
    ASSERT_EQ(before.size(), size_t(kRunWidth) * kRunHeight * 4);
    const std::vector<int> editor = barStarts(before);
    ASSERT_EQ(editor.size(), 6u);
    for (size_t i = 1; i < editor.size(); ++i)
        EXPECT_EQ(editor[i] - editor[i - 1], 7) << "editor font, bar " << i;
    ASSERT_EQ(after.size(), size_t(kRunWidth) * kRunHeight * 4);
    const std::vector<int> dyslexia = barStarts(after);
    ASSERT_EQ(dyslexia.size(), 6u);
    for (size_t i = 1; i < dyslexia.size(); ++i)
        EXPECT_EQ(dyslexia[i] - dyslexia[i - 1], 9) << "dyslexia-friendly font, bar " << i;
}

}  // namespace
