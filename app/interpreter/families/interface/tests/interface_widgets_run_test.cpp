// The widgets of a running program on the application's own game data:
// what each draws, what it publishes under its name in the program's
// variables, and how it answers the mouse pushed through the platform
// layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "app/runhost/tests/mouse_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

constexpr int kCheckBox = 40, kSliderHorizontal = 41, kSliderVertical = 42, kSwitch = 43, kGroup = 44, kChoice = 45;
// Colours as the runtime writes them (blue, green, red).
constexpr uint32_t kWhite = 0xFFFFFF, kGreen = 0x008000, kTint = 0x80C080, kBlack = 0x000000, kMark = 0x141414,
                   kGrey = 0x808080;

// Every entry of the program's table with that name, in table order.
std::vector<std::string> Entries(const std::string& name) {
    std::vector<std::string> values;
    CInstance* controller = Controller();
    if (!controller) return values;
    const int size = int(Rh_Real(controller, g_var_vari_size));
    for (int v = 0; v < size; ++v)
        if (Rh_String(Rh_Get(controller, g_var_vari, v)) == name) values.push_back(Rh_String(Rh_Get(controller, g_var_val, v)));
    return values;
}
std::string Value(const std::string& name) {
    const std::vector<std::string> values = Entries(name);
    return values.empty() ? "(none)" : values.front();
}

CInstance* Widget(int object, const std::string& name) {
    for (CInstance* w : InstancesOf(object))
        if (Rh_String(Rh_Get(w, g_var_nome)) == name) return w;
    return nullptr;
}

uint32_t Pixel(const std::vector<uint8_t>& frame, int x, int y) {
    return frame.size() == 1000u * 700u * 4 ? FramePixel(frame, 1000, x, y) : 0xFFFFFFFFu;
}

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> frame(size_t(1000) * 700 * 4);
    if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
    return frame;
}

// The program of the issue, with its three discs below the slow-frame
// warning, which a loaded machine draws at the top left.
const char* const kProgram =
    "INIZIA\n"
    "punti = 7\n"
    "crea casella di spunta --> (X: 50) (Y: 50) (NOME: scelta) (ETICHETTA: \"Attivo\") (VALORE PREDEFINITO: 1)\n"
    "crea interruttore --> (X: 200) (Y: 50) (NOME: luce) (VALORE PREDEFINITO: 1)\n"
    "crea barra di controllo orizzontale --> (X: 50) (Y: 150) (NOME: vol) (VALORE PREDEFINITO: 50)\n"
    "crea gruppo di opzioni --> (X: 400) (Y: 50) (NOME: preferito) (VALORE 1: \"rosso\") (VALORE 2: \"blu\") "
    "(VALORE PREDEFINITO: \"blu\")\n"
    "mostra messaggio --> (TESTO: \"Punti: < punti > fine\")\n"
    "CICLO CONTINUO\n"
    "se vol = 50 allora\n"
    "disegna cerchio --> (X: 20) (Y: 250) (RAGGIO: 8) (COLORE: 65280).\n"
    "se scelta = 1 allora\n"
    "disegna cerchio --> (X: 50) (Y: 250) (RAGGIO: 8) (COLORE: 65280).\n"
    "se preferito = \"blu\" allora\n"
    "disegna cerchio --> (X: 80) (Y: 250) (RAGGIO: 8) (COLORE: 65280).\n";

class InterfaceWidgetsRun : public ElementsRun {
protected:
    InterfaceWidgetsRun() : ElementsRun("interface_widgets_run") {}
};

// After 15 frames: the ticked box, the switch slid on in five frames, the
// slider half-way with its filled part, the group's rules and its second
// choice marked; the three conditions hold, and the message shows the
// value of punti.
TEST_F(InterfaceWidgetsRun, TheWidgetsDrawAndPublishTheirStartingStates) {
    std::vector<uint8_t> frame;
    std::map<std::string, std::string> values;
    std::vector<double> knob;
    const ProgramRunResult result = Run(kProgram, 16, [&](int frames) {
        if (CInstance* s = Widget(kSwitch, "luce"); s && frames >= 1 && frames <= 6)
            knob.push_back(Rh_Real(s, g_var_raw_index));
        if (frames != 15) return;
        frame = ReadFrame();
        for (const char* name : {"scelta", "luce", "vol", "preferito"}) values[name] = Value(name);
    });
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_TRUE(std::regex_match(result.messages[0], std::regex("Punti: *7 *fine"))) << result.messages[0];
    EXPECT_EQ(values, (std::map<std::string, std::string>{
                          {"scelta", "1"}, {"luce", "1"}, {"vol", "50"}, {"preferito", "\"blu\""}}));
    // Made in the run's first frame, the switch's knob moves 10 in each of
    // its first five draws and stops at the end.
    EXPECT_EQ(knob, (std::vector<double>{10, 20, 30, 40, 50, 50}));
    struct Spot {
        int x, y;
        uint32_t colour;
        const char* what;
    } const spots[] = {
        {60, 55, kWhite, "the box"},           {62, 62, kMark, "the check mark at the box's centre"},
        {70, 70, kWhite, "the box off the mark"}, {215, 63, kTint, "the switch's track left of its knob"},
        {250, 63, kGreen, "the switch's knob at its right end"}, {262, 63, kGreen, "the knob's radius"},
        {110, 163, kTint, "the slider's filled part"}, {150, 163, kGreen, "the slider's knob"},
        {210, 163, kWhite, "the slider's track past its knob"}, {250, 163, kGrey, "the track's grey end"},
        {510, 70, kBlack, "the group's upper rule"}, {510, 151, kBlack, "the group's lower rule"},
        {412, 94, kWhite, "the first choice, unmarked"}, {412, 126, kGreen, "the second choice's mark"},
        {20, 250, 0x00FF00, "the slider's disc"}, {50, 250, 0x00FF00, "the check box's disc"},
        {80, 250, 0x00FF00, "the group's disc"},
    };
    for (const Spot& s : spots) EXPECT_EQ(Pixel(frame, s.x, s.y), s.colour) << s.what;
}

// Mouse presses on each widget, one at a time: the box unticks, the switch
// turns off and its knob slides back in five frames, the slider's knob
// dragged to its right end and past it publishes 100, a press on the first
// choice publishes it with its quotes and moves the mark.
TEST_F(InterfaceWidgetsRun, PressesAndDragsChangeWhatTheWidgetsPublish) {
    std::map<int, std::map<std::string, std::string>> seen;
    std::map<int, std::vector<uint8_t>> shots;
    std::vector<double> knob;
    // frame -> what the mouse does before it
    const std::map<int, std::function<void()>> schedule = {
        {16, [] { PushMouse(SDL_MOUSEMOTION, 60, 60), PushMouse(SDL_MOUSEBUTTONDOWN, 60, 60); }},
        {17, [] { PushMouse(SDL_MOUSEBUTTONUP, 60, 60); }},
        {20, [] { PushMouse(SDL_MOUSEMOTION, 225, 60), PushMouse(SDL_MOUSEBUTTONDOWN, 225, 60); }},
        {21, [] { PushMouse(SDL_MOUSEBUTTONUP, 225, 60); }},
        {30, [] { PushMouse(SDL_MOUSEMOTION, 150, 163), PushMouse(SDL_MOUSEBUTTONDOWN, 150, 163); }},
        {31, [] { PushMouse(SDL_MOUSEMOTION, 200, 163); }},
        {32, [] { PushMouse(SDL_MOUSEMOTION, 250, 163); }},
        {34, [] { PushMouse(SDL_MOUSEMOTION, 320, 170); }},
        {36, [] { PushMouse(SDL_MOUSEBUTTONUP, 320, 170); }},
        {40, [] { PushMouse(SDL_MOUSEMOTION, 412, 94), PushMouse(SDL_MOUSEBUTTONDOWN, 412, 94); }},
        {41, [] { PushMouse(SDL_MOUSEBUTTONUP, 412, 94); }},
    };
    const ProgramRunResult result = Run(kProgram, 45, [&](int frames) {
        if (CInstance* s = Widget(kSwitch, "luce"); s && frames >= 21 && frames <= 27)
            knob.push_back(Rh_Real(s, g_var_raw_index));
        if (frames == 20 || frames == 34 || frames == 36 || frames == 44) shots[frames] = ReadFrame();
        for (const char* name : {"scelta", "luce", "vol", "preferito"}) seen[frames][name] = Value(name);
        if (auto action = schedule.find(frames); action != schedule.end()) action->second();
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(seen[19]["scelta"], "0");
    EXPECT_EQ(Pixel(shots[20], 62, 62), kWhite) << "the mark is gone";
    EXPECT_EQ(seen[22]["luce"], "0");
    EXPECT_EQ(knob, (std::vector<double>{50, 40, 30, 20, 10, 0, 0}));
    // Each move is read two frames after it is pushed.
    EXPECT_EQ(seen[34]["vol"], "100");
    EXPECT_EQ(Pixel(shots[34], 250, 163), kGreen) << "the knob at the slider's right end";
    EXPECT_EQ(seen[36]["vol"], "100");
    EXPECT_EQ(Pixel(shots[36], 250, 163), kGreen) << "the knob still at the right end";
    EXPECT_EQ(seen[43]["preferito"], "\"rosso\"");
    EXPECT_EQ(Pixel(shots[44], 412, 94), kGreen) << "the first choice marked";
    EXPECT_EQ(Pixel(shots[44], 412, 126), kWhite) << "the second choice no longer marked";
    EXPECT_EQ(seen[43]["scelta"], "0");
    EXPECT_EQ(seen[43]["luce"], "0");
}

// States given by the statements, read once every widget has drawn: the
// default names (the command's `random(100)`, two decimals, not the Create
// event's whole number), a name shared by a declared variable and two
// widgets (every entry written), odd check-box defaults published as
// written, option groups whose choices are counted to the highest given,
// matched by text and selected twice, and sliders whose range runs
// backwards, whose default lies past the range, which stand upright, or
// whose step would be 0.
TEST_F(InterfaceWidgetsRun, StatementsGiveTheWidgetsTheirStartingStates) {
    std::map<std::string, std::vector<std::string>> entries;
    std::vector<std::string> names, unnamedValues;
    std::map<std::string, std::vector<std::string>> choices;  // group -> each choice's text and state
    std::map<std::string, double> knobs;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "doppio = 5\n"
        "crea casella di spunta --> (NOME: doppio) (VALORE PREDEFINITO: 1)\n"
        "crea casella di spunta --> (X: 200) (NOME: \"doppio\") (VALORE PREDEFINITO: 1)\n"
        "crea casella di spunta --> (X: 300)\n"
        "crea interruttore --> (X: 400)\n"
        "crea gruppo di opzioni --> (X: 500)\n"
        "crea barra di controllo orizzontale --> (X: 600)\n"
        "crea barra di controllo verticale --> (X: 900) (Y: 400)\n"
        "crea casella di spunta --> (Y: 200) (NOME: terzi) (VALORE PREDEFINITO: 0.3)\n"
        "crea interruttore --> (Y: 250) (NOME: due) (VALORE PREDEFINITO: 2)\n"
        "crea gruppo di opzioni --> (X: 100) (Y: 300) (NOME: terzo) (VALORE 3: \"c\")\n"
        "crea gruppo di opzioni --> (X: 300) (Y: 300) (NOME: numero) (VALORE 1: 2) (VALORE 2: 1) (VALORE PREDEFINITO: 2)\n"
        "crea gruppo di opzioni --> (X: 500) (Y: 300) (NOME: pari) (VALORE 1: \"x\") (VALORE 2: \"x\") "
        "(VALORE PREDEFINITO: \"x\")\n"
        "crea barra di controllo orizzontale --> (Y: 600) (NOME: rovescia) (VALORE MINIMO: 100) (VALORE MASSIMO: 0) "
        "(VALORE PREDEFINITO: 100)\n"
        "crea barra di controllo orizzontale --> (X: 400) (Y: 600) (NOME: oltre) (VALORE PREDEFINITO: 150)\n"
        "crea barra di controllo verticale --> (X: 700) (Y: 400) (NOME: alta)\n"
        "crea barra di controllo verticale --> (X: 750) (Y: 400) (NOME: alta_oltre) (VALORE PREDEFINITO: 150)\n"
        "crea barra di controllo orizzontale --> (Y: 650) (NOME: corta) (LARGHEZZA: 0) (VALORE MINIMO: 10) "
        "(VALORE MASSIMO: 20) (VALORE PREDEFINITO: 15)\n"
        "crea barra di controllo verticale --> (X: 800) (Y: 400) (NOME: bassa) (ALTEZZA: 0) (VALORE MINIMO: 10) "
        "(VALORE MASSIMO: 20)\n"
        "crea barra di controllo orizzontale --> (X: 400) (Y: 650) (NOME: ferma) (VALORE MINIMO: 5) "
        "(VALORE MASSIMO: 5) (VALORE PREDEFINITO: 3)\n"
        "CICLO CONTINUO\n",
        6, [&](int frames) {
            if (frames != 5) return;
            for (const char* name : {"doppio", "terzi", "due", "terzo", "numero", "pari", "rovescia", "oltre", "alta",
                                     "alta_oltre", "corta", "bassa", "ferma"})
                entries[name] = Entries(name);
            names = {};
            if (CInstance* c = Controller())
                for (int v = 0; v < int(Rh_Real(c, g_var_vari_size)); ++v) {
                    names.push_back(Rh_String(Rh_Get(c, g_var_vari, v)));
                    if (names.back().find("senza_nome_") != std::string::npos)
                        unnamedValues.push_back(Rh_String(Rh_Get(c, g_var_val, v)));
                }
            for (CInstance* choice : InstancesOf(kChoice)) {
                CInstance* group = Rh_InstanceOf(Rh_Get(choice, g_var_father));
                if (group)
                    choices[Rh_String(Rh_Get(group, g_var_nome))].push_back(Rh_String(Rh_Get(choice, g_var_etichetta)) +
                                                                            "=" + Rh_String(Rh_Get(choice, g_var_stato)));
            }
            for (const char* name : {"oltre", "rovescia", "corta"})
                if (CInstance* s = Widget(kSliderHorizontal, name)) knobs[name] = Rh_Real(s, g_var_raw_index);
            for (const char* name : {"alta", "alta_oltre", "bassa"})
                if (CInstance* s = Widget(kSliderVertical, name)) knobs[name] = Rh_Real(s, g_var_raw_index);
        });
    EXPECT_EQ(result.exitCode, 0);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"doppio", {"1", "1", "1"}},  {"terzi", {"0.3"}},           {"due", {"2"}},
        {"terzo", {"0"}},             {"numero", {"2"}},            {"pari", {"\"x\""}},
        {"rovescia", {"100"}},        {"oltre", {"150"}},           {"alta", {"0"}},
        {"alta_oltre", {"150"}},      {"corta", {"10"}},            {"bassa", {"10"}},
        {"ferma", {"5"}},
    };
    EXPECT_EQ(entries, expected);
    for (const char* prefix : {"casella_di_spunta_senza_nome_", "interruttore_senza_nome_", "gruppo_opzioni_senza_nome_"}) {
        const std::regex name(std::string(prefix) + "[0-9]{1,2}\\.[0-9]{2}");
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return std::regex_match(n, name); }), 1)
            << prefix;
    }
    const std::regex slider("barra_senza_nome_[0-9]{1,2}\\.[0-9]{2}");
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return std::regex_match(n, slider); }), 2);
    EXPECT_EQ(unnamedValues, std::vector<std::string>(5, "0"));
    EXPECT_EQ(choices["terzo"], (std::vector<std::string>{"!errore=0", "!errore=0", "\"c\"=0"}));
    EXPECT_EQ(choices["numero"], (std::vector<std::string>{"2=1", "1=0"}));
    EXPECT_EQ(choices["pari"], (std::vector<std::string>{"\"x\"=1", "\"x\"=1"}));
    // The horizontal knob is kept on its track, the vertical one is not; a
    // slider without a step keeps its knob at the minimum's end.
    EXPECT_EQ(knobs, (std::map<std::string, double>{
                         {"oltre", 200}, {"rovescia", 0}, {"corta", 0}, {"alta", 200}, {"alta_oltre", -100}, {"bassa", 0}}));
}

// A press reads `stato` as a number: 0.3 becomes "1", 2 becomes "0", and a
// switch at 2, drawn without a knob, gets its white knob at the left end.
// A vertical slider's knob dragged to its top end publishes its maximum.
TEST_F(InterfaceWidgetsRun, PressesNegateOddStatesAndAnUprightSliderPublishesItsTopEnd) {
    std::map<int, std::map<std::string, std::string>> seen;
    std::map<int, std::vector<uint8_t>> shots;
    const std::map<int, std::function<void()>> schedule = {
        {6, [] { PushMouse(SDL_MOUSEMOTION, 60, 310), PushMouse(SDL_MOUSEBUTTONDOWN, 60, 310); }},
        {7, [] { PushMouse(SDL_MOUSEBUTTONUP, 60, 310); }},
        {9, [] { PushMouse(SDL_MOUSEMOTION, 160, 310), PushMouse(SDL_MOUSEBUTTONDOWN, 160, 310); }},
        {10, [] { PushMouse(SDL_MOUSEBUTTONUP, 160, 310); }},
        {12, [] { PushMouse(SDL_MOUSEMOTION, 325, 310), PushMouse(SDL_MOUSEBUTTONDOWN, 325, 310); }},
        {13, [] { PushMouse(SDL_MOUSEBUTTONUP, 325, 310); }},
        // The vertical slider at (500, 300), 200 long: its knob starts at the
        // bottom end (513.5, 500).
        {16, [] { PushMouse(SDL_MOUSEMOTION, 513, 500), PushMouse(SDL_MOUSEBUTTONDOWN, 513, 500); }},
        {17, [] { PushMouse(SDL_MOUSEMOTION, 513, 400); }},
        {19, [] { PushMouse(SDL_MOUSEMOTION, 520, 250); }},
        {22, [] { PushMouse(SDL_MOUSEBUTTONUP, 520, 250); }},
    };
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea casella di spunta --> (X: 50) (Y: 300) (NOME: terzi) (VALORE PREDEFINITO: 0.3)\n"
        "crea casella di spunta --> (X: 150) (Y: 300) (NOME: due) (VALORE PREDEFINITO: 2)\n"
        "crea interruttore --> (X: 300) (Y: 300) (NOME: leva) (VALORE PREDEFINITO: 2)\n"
        "crea barra di controllo verticale --> (X: 500) (Y: 300) (NOME: alta)\n"
        "CICLO CONTINUO\n",
        26, [&](int frames) {
            if (frames == 5 || frames == 25) shots[frames] = ReadFrame();
            for (const char* name : {"terzi", "due", "leva", "alta"}) seen[frames][name] = Value(name);
            if (auto action = schedule.find(frames); action != schedule.end()) action->second();
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(seen[5], (std::map<std::string, std::string>{{"terzi", "0.3"}, {"due", "2"}, {"leva", "2"}, {"alta", "0"}}));
    EXPECT_EQ(seen[25], (std::map<std::string, std::string>{{"terzi", "1"}, {"due", "0"}, {"leva", "0"}, {"alta", "100"}}));
    EXPECT_EQ(Pixel(shots[5], 303, 313), kGrey) << "no knob on the switch at 2";
    EXPECT_EQ(Pixel(shots[25], 303, 313), kWhite) << "the off knob at the left end";
    EXPECT_EQ(Pixel(shots[25], 513, 300), kGreen) << "the vertical knob at its top end";
    EXPECT_EQ(Pixel(shots[25], 513, 450), kTint) << "its filled part from the bottom end up to the knob";
}

// A widget made by a user object's own code enters the program's table,
// never the element's.
TEST_F(InterfaceWidgetsRun, AWidgetMadeInAUserObjectsCodeEntersTheProgramsTable) {
    std::string value = "(none)", local = "(none)";
    const ProgramRunResult result =
        Run("INIZIA\n"
            "crea un esemplare --> (NOME: n1) (X: 500) (Y: 500)\n"
            "n1 esegue al suo interno questo codice {\n"
            "crea casella di spunta --> (X: 50) (Y: 300) (NOME: interna) (VALORE PREDEFINITO: 1)\n"
            "}\n"
            "CICLO CONTINUO\n",
            6, [&](int frames) {
                if (frames != 5) return;
                value = Value("interna");
                if (CInstance* e = Named("n1")) {
                    const int size = int(Rh_Real(e, g_var_vari_size));
                    for (int v = 0; v < size; ++v)
                        if (Rh_String(Rh_Get(e, g_var_vari, v)) == "interna") local = Rh_String(Rh_Get(e, g_var_val, v));
                }
            });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(local, "(none)");
}

// "distruggi interfaccia" takes an option group at once and leaves its
// choices alone: each draws once more, finds its group gone and goes.
TEST_F(InterfaceWidgetsRun, ARemovedOptionGroupsChoicesDrawOnceMoreAndGo) {
    std::vector<std::pair<size_t, size_t>> counts;  // groups, choices, read before each frame
    // Pixels over the choices' boxes, off the run room's 25-pixel grid, that
    // are not white in the frame shown.
    std::vector<int> marks;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "t = 0\n"
        "crea gruppo di opzioni --> (X: 400) (Y: 50) (NOME: via) (VALORE 1: \"a\") (VALORE 2: \"b\") (VALORE 3: \"c\")\n"
        "CICLO CONTINUO\n"
        "t = t + 1\n"
        "se t = 6 allora\n"
        "distruggi interfaccia --> (NOME: via).\n",
        12, [&](int) {
            counts.emplace_back(InstancesOf(44).size(), InstancesOf(45).size());
            const std::vector<uint8_t> frame = ReadFrame();
            int marked = 0;
            for (int y = 82; y <= 178; ++y)
                for (int x = 400; x <= 430; ++x)
                    if (x % 25 != 0 && y % 25 != 0) marked += Pixel(frame, x, y) != kWhite ? 1 : 0;
            marks.push_back(marked);
        });
    EXPECT_EQ(result.exitCode, 0);
    size_t gone = 0;
    while (gone < counts.size() && counts[gone].second == 0) ++gone;
    ASSERT_LT(gone, counts.size()) << "the choices were never made";
    EXPECT_EQ(counts[gone], std::make_pair(size_t(1), size_t(3)));
    while (gone < counts.size() && counts[gone].first == 1) ++gone;
    ASSERT_LT(gone + 1, counts.size()) << "the group was never removed";
    EXPECT_EQ(counts[gone], std::make_pair(size_t(0), size_t(0)));
    EXPECT_GT(marks[gone], 0) << "the frame that removed the group still shows its choices";
    EXPECT_EQ(marks[gone + 1], 0) << "and the next one nothing of them";
}

TEST_F(InterfaceWidgetsRun, TheFamilyIsPublishedUnderItsNameAtStart) {
    bool method = false;
    const ProgramRunResult result = Run("INIZIA\nCICLO CONTINUO\n", 3, [&](int frames) {
        if (frames == 2) method = Rh_True(Rh_Call(nullptr, nullptr, g_fn_is_method, {Rh_GetGlobal(g_var_funzioni_sulle_interfacce)}));
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(method);
}

}  // namespace
