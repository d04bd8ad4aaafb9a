// The on-screen keys of a running program on the application's own game
// data: what a key draws, the click states it publishes and reports under
// pushed mouse events, and what the key statements make of names, classes
// and labels.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/runhost/tests/elements_run_support.h"
#include "app/runhost/tests/mouse_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

constexpr int kKey = 38;

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> frame(size_t(1000) * 700 * 4);
    if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
    return frame;
}

uint32_t Pixel(const std::vector<uint8_t>& frame, int x, int y) {
    return frame.empty() ? 0xFFFFFFFFu : FramePixel(frame, 1000, x, y);
}

class VirtualKeysRun : public ElementsRun {
protected:
    VirtualKeysRun() : ElementsRun("virtual_keys_run") {}
};

constexpr uint32_t kSilver = 0xC0C0C0, kBand = 0x7D7D7D;

// A press, held steps and a release on the key, then a press moved off it
// with the button down: the states the command reports, the key one pixel
// lower and shorter while pressed, and the band 4 pixels high until the
// first release, 5 after it.
TEST_F(VirtualKeysRun, PressHoldReleaseAndLeavingGiveTheClickStates) {
    std::map<int, std::string> state;
    std::string first;
    std::map<int, std::vector<double>> place;  // y, height
    std::map<int, std::vector<uint8_t>> shots;
    const std::map<int, std::function<void()>> schedule = {
        {8, [] { PushMouse(SDL_MOUSEMOTION, 450, 320); }},
        {10, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 450, 320); }},
        {16, [] { PushMouse(SDL_MOUSEBUTTONUP, 450, 320); }},
        {20, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 450, 320); }},
        {23, [] { PushMouse(SDL_MOUSEMOTION, 700, 600); }},
    };
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea tasto virtuale --> (NOME: su) (X: 400) (Y: 300) (ETICHETTA: \"SU\")\n"
        "prima = ottieni stato tasto virtuale --> (NOME: su)\n"
        "CICLO CONTINUO\n"
        "s = ottieni stato tasto virtuale --> (NOME: su)\n",
        27, [&](int frames) {
            state[frames] = ProgramValue("s");
            if (frames == 3) first = ProgramValue("prima");
            if (CInstance* key = InstancesOf(kKey).empty() ? nullptr : InstancesOf(kKey).front())
                place[frames] = {Rh_Number(Rh_GetBuiltin(key, g_var_y)), Rh_Number(Rh_GetBuiltin(key, g_var_image_yscale))};
            if (frames == 7 || frames == 14 || frames == 19) shots[frames] = ReadFrame();
            if (auto action = schedule.find(frames); action != schedule.end()) action->second();
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(first, "non è cliccato") << "asked in the statement after the one that made it";
    EXPECT_EQ(state[9], "non è cliccato");
    EXPECT_EQ(state[12], "2");
    EXPECT_EQ(state[14], "1");
    EXPECT_EQ((place[14]), (std::vector<double>{301, 74})) << "pressed: one pixel lower and shorter";
    EXPECT_EQ(state[18], "0");
    EXPECT_EQ((place[18]), (std::vector<double>{300, 75}));
    EXPECT_EQ(state[22], "2");
    EXPECT_EQ(state[25], "0") << "the pointer left the key with the button still down";
    // The band is filled at 35 % black over the body; the runtime's fill
    // of a rectangle whose corners lie on rows 375 and 371 covers the rows
    // between them, so a released key's deeper band reaches row 371.
    EXPECT_EQ(Pixel(shots[7], 410, 300), kSilver);
    EXPECT_EQ(Pixel(shots[7], 410, 371), kSilver) << "untouched: the 4-pixel band";
    EXPECT_EQ(Pixel(shots[7], 410, 372), kBand);
    EXPECT_EQ(Pixel(shots[7], 410, 374), kBand);
    EXPECT_EQ(Pixel(shots[7], 410, 376), 0xFFFFFFu);
    EXPECT_EQ(Pixel(shots[14], 410, 371), kSilver) << "pressed: the 4-pixel band";
    EXPECT_EQ(Pixel(shots[19], 410, 371), kBand) << "released: the 5-pixel band";
    int dark = 0;
    for (int y = 325; y < 350; ++y)
        for (int x = 455; x < 495; ++x) dark += Pixel(shots[7], x, y) == 0 ? 1 : 0;
    EXPECT_GT(dark, 30) << "SU centred on (475, 337.5)";
    EXPECT_EQ(Pixel(shots[7], 440, 337), kSilver) << "nothing of the label far left of the centre";
}

// Statements in the start section, read once every key has drawn.
TEST_F(VirtualKeysRun, NamesClassesAndLabelsAsTheStatementsGiveThem) {
    std::map<std::string, std::vector<std::string>> keys;  // label -> name, x, y, blend, width
    std::map<std::string, std::string> values;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "tastiera = 5\n"
        "tastiera = tastiera + 1\n"
        "crea classe di tasti --> (NOME: rossi) (ETICHETTA: \"R\") (COLORE SFONDO: 255)\n"
        "crea classe di tasti --> (NOME: larghi) (LARGHEZZA: 2*100) (ETICHETTA: \"L\")\n"
        "crea tasto virtuale --> (CLASSE: rossi) (NOME: a)\n"
        "crea tasto virtuale --> (CLASSE: rossi) (ETICHETTA: \"mio\") (X: 500) (NOME: b)\n"
        "crea tasto virtuale --> (CLASSE: rossi) (CLASSE: larghi) (Y: 400) (NOME: c)\n"
        "crea tasto virtuale --> (CLASSE: nessuna) (ETICHETTA: \"N\") (NOME: d)\n"
        "crea tasto virtuale --> (NOME: \"q\") (ETICHETTA: \"Q\")\n"
        "crea tasto virtuale --> (NOME: doppio) (ETICHETTA: \"D1\")\n"
        "crea tasto virtuale --> (NOME: doppio) (ETICHETTA: \"D2\")\n"
        "crea tasto virtuale --> (NOME: via) (ETICHETTA: \"V\")\n"
        "crea casella di spunta --> (NOME: via)\n"
        "crea barra di controllo orizzontale --> (NOME: via)\n"
        "senza = ottieni stato tasto virtuale --> (NOME: q)\n"
        "conq = ottieni stato tasto virtuale --> (NOME: \"q\")\n"
        "vuoto = ottieni stato tasto virtuale\n"
        "distruggi tasto virtuale --> (NOME: doppio)\n"
        "distruggi interfaccia --> (NOME: via)\n"
        "CICLO CONTINUO\n",
        4, [&](int frames) {
            if (frames != 3) return;
            for (const char* name : {"tastiera", "senza", "conq", "vuoto"}) values[name] = ProgramValue(name);
            for (CInstance* key : InstancesOf(kKey))
                keys[Rh_String(Rh_Get(key, g_var_etichetta))] = {
                    Rh_String(Rh_Get(key, g_var_nome)), Rh_String(Rh_GetBuiltin(key, g_var_x)),
                    Rh_String(Rh_GetBuiltin(key, g_var_y)), Rh_String(Rh_GetBuiltin(key, g_var_image_blend)),
                    Rh_String(Rh_GetBuiltin(key, g_var_image_xscale))};
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(values["tastiera"], "6") << "a variable holding \"tast\" is left to the other families";
    EXPECT_EQ(values["senza"], "") << "an unquoted name does not find the quoted key";
    EXPECT_EQ(values["conq"], "non è cliccato");
    EXPECT_EQ(values["vuoto"], "");
    EXPECT_EQ(keys, (std::map<std::string, std::vector<std::string>>{
                        {"R", {"a", "150", "100", "255", "150"}},
                        {"mio", {"b", "500", "100", "255", "150"}},
                        {"L", {"c", "150", "400", "255", "200"}},
                        {"N", {"d", "150", "100", "12632256", "150"}},
                        {"Q", {"\"q\"", "150", "100", "12632256", "150"}},
                    }));
    EXPECT_TRUE(InstancesOf(40).empty() && InstancesOf(41).empty()) << "one name removed every kind";
}

// Two keys of one name: the state read is that of the key the runtime
// visits last, its instances' order, which is the order of creation. A
// release on one key reaches every key: an untouched one reads "0" then.
TEST_F(VirtualKeysRun, OfTwoKeysOfOneNameTheLastMadeDecidesAndAReleaseReachesEveryKey) {
    std::map<int, std::string> state, untouched;
    size_t keys = 0;
    const std::map<int, std::function<void()>> schedule = {
        {6, [] { PushMouse(SDL_MOUSEMOTION, 450, 320); }},
        {7, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 450, 320); }},
        {10, [] { PushMouse(SDL_MOUSEBUTTONUP, 450, 320); }},
        {12, [] { PushMouse(SDL_MOUSEMOTION, 150, 320); }},
        {13, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 150, 320); }},
    };
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "crea tasto virtuale --> (NOME: doppio) (X: 100) (Y: 300) (ETICHETTA: \"1\")\n"
        "crea tasto virtuale --> (NOME: doppio) (X: 400) (Y: 300) (ETICHETTA: \"2\")\n"
        "crea tasto virtuale --> (NOME: altro) (X: 700) (Y: 300) (ETICHETTA: \"3\")\n"
        "CICLO CONTINUO\n"
        "s = ottieni stato tasto virtuale --> (NOME: doppio)\n"
        "a = ottieni stato tasto virtuale --> (NOME: altro)\n",
        17, [&](int frames) {
            state[frames] = ProgramValue("s");
            untouched[frames] = ProgramValue("a");
            if (frames == 5) keys = InstancesOf(kKey).size();
            if (auto action = schedule.find(frames); action != schedule.end()) action->second();
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(keys, 3u);
    EXPECT_EQ(state[5], "non è cliccato");
    EXPECT_EQ(state[9], "2") << "the second key, pressed, decides";
    EXPECT_EQ(state[16], "0") << "the first key pressed: the second, released, still decides";
    EXPECT_EQ(untouched[9], "non è cliccato");
    EXPECT_EQ(untouched[12], "0") << "the release on the second key reached the third";
}

}  // namespace
