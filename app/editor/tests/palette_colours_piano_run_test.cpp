// The colour and note pages as a user meets them in the editor: the icons
// pressed, the pointer moved over the swatches and keys, the frame, the
// code box, the sound engine's voices and the cursor read back.
#include <set>

#include "app/editor/palette.h"
#include "app/editor/tests/editor_run_support.h"
#include "runtime/audio/audio_voices.h"

namespace editor_test {
namespace {

int Instances(int object) { return int(Rh_Number(EditorRun::Builtin("instance_number", {RValue(double(object))}))); }

Timeline& Click(Timeline& t, int x, int y) {
    t.Do([=] { text_box_test::TextBoxRun::Press(x, y); });
    return t.Do([=] { text_box_test::TextBoxRun::Release(x, y); }, 2);
}

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// The colours as a program draws their names, and the numbers the tooltip
// gives: one row per swatch, in the page's order.
struct ColourCase {
    const char* text;
    int r, g, b;
};
constexpr ColourCase kColours[] = {
    {" rosso ", 255, 0, 0},          {" rosso vermiglione ", 227, 66, 52}, {" corallo ", 255, 127, 80},
    {" arancione ", 255, 160, 64},   {" oro ", 255, 215, 0},               {" giallo ", 255, 255, 0},
    {" castagno ", 205, 92, 92},     {" castagno scuro ", 152, 105, 96},   {" rosa ", 255, 192, 203},
    {" bronzo ", 205, 127, 50},      {" verde oliva ", 128, 128, 0},       {" verde ", 0, 255, 0},
    {" marrone ", 128, 0, 0},        {" rosa vivo ", 255, 0, 127},         {" malva ", 224, 176, 255},
    {" blu ardesia ", 112, 152, 192}, {" verde acqua ", 0, 128, 128},      {" giada ", 0, 210, 134},
    {" magenta ", 255, 0, 255},      {" viola ", 143, 0, 255},             {" blu ", 0, 0, 255},
    {" azzurro ", 0, 127, 255},      {" ciano ", 0, 255, 255},             {" verde scuro ", 0, 128, 0},
    {" bianco ", 255, 255, 255},     {" argento ", 220, 220, 220},         {" grigio chiaro ", 192, 192, 192},
    {" grigio ", 128, 128, 128},     {" grigio scuro ", 64, 64, 64},       {" nero ", 0, 0, 0},
};

// Swatch n's centre while it rests; the pointer lifts it by 2.
int TileX(int n) { return 245 + 100 * (n % 6); }
int TileY(int n) { return 103 + 100 * (n / 6); }

TEST_F(EditorRun, EachSwatchShowsTheColourItsNameDrawsWithItsNumbersAndPressingOneInsertsItsName) {
    struct Seen {
        uint32_t pixel = 0;
        std::string tooltip, text;
        int entered = -1;
        double cursor = 0;
    };
    std::vector<Seen> seen(std::size(kColours));
    std::vector<uint8_t> rest, hovered;
    int items = -1, itemsAfter = -1;
    double selectAfter = -1;
    std::string inserted;
    Timeline t;
    t.Wait(6).Do([] { text_box_test::TextBoxRun::SetText(Box(), ""); }, 2);
    Click(t, 550, 23).Do([&] { items = Instances(kObjectColorIcon); });
    t.Do([] { text_box_test::TextBoxRun::Move(1200, 650); }, 2).Do([&] { rest = EditorFrame(); });
    for (size_t n = 0; n < std::size(kColours); ++n) {
        t.Do([=] { text_box_test::TextBoxRun::Move(TileX(int(n)), TileY(int(n))); }, 2).Do([&, n] {
            Seen& s = seen[n];
            const std::vector<uint8_t> frame = EditorFrame();
            if (n == 21) hovered = frame;
            s.pixel = Pixel(frame, TileX(int(n)), TileY(int(n)) + 6) & 0xFFFFFF;
            s.cursor = Rh_Number(Builtin("window_get_cursor"));
            int entered = 0;
            Ed_ForEach(Editor(), kObjectColorIcon, [&](CInstance* item) {
                if (!Rh_Equals(Rh_Get(item, g_var_enter), 1)) return;
                ++entered;
                s.tooltip = Rh_String(Rh_Get(item, g_var_text2));
                s.text = Rh_String(Rh_Get(item, g_var_text));
            });
            s.entered = entered;
        });
    }
    // Long past ten frames: the press inserts and closes the page.
    Click(t, TileX(0), TileY(0)).Do([&] {
        itemsAfter = Instances(kObjectColorIcon);
        selectAfter = Rh_Number(Rh_GetGlobal(g_var_ico_select));
        inserted = Shown();
    });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(items, 30);
    for (size_t n = 0; n < std::size(kColours); ++n) {
        SCOPED_TRACE(kColours[n].text);
        const ColourCase& c = kColours[n];
        EXPECT_EQ(seen[n].entered, 1);
        EXPECT_EQ(seen[n].text, c.text);
        EXPECT_EQ(seen[n].tooltip, "ROSSO: " + std::to_string(c.r) + "\nVERDE: " + std::to_string(c.g) +
                                       "\nBLU: " + std::to_string(c.b));
        EXPECT_EQ(seen[n].cursor, -21);
        EXPECT_EQ(seen[n].pixel, Rgb(c.r, c.g, c.b));
    }
    // The white tooltip panel at alpha 0.85 from (950, 375) over what was there.
    for (const auto& [x, y] : {std::pair{951, 376}, std::pair{1020, 380}, std::pair{955, 496}}) {
        const uint32_t under = Pixel(rest, x, y), over = Pixel(hovered, x, y);
        for (int shift : {0, 8, 16}) {
            const int expected = int(255 * 0.85 + ((under >> shift) & 0xFF) * 0.15 + 0.5);
            EXPECT_NEAR(int((over >> shift) & 0xFF), expected, 1) << x << "," << y;
        }
    }
    EXPECT_EQ(Pixel(hovered, 949, 376), Pixel(rest, 949, 376));
    EXPECT_EQ(itemsAfter, 0);
    EXPECT_EQ(selectAfter, 0);
    EXPECT_EQ(inserted, " rosso ");
}

struct PressCase {
    const char* text;
    double cursor;
    int waited;  // frames between the page's opening and the press
    int x, y;
    const char* expected;
    int itemsAfter;
};
constexpr PressCase kPresses[] = {
    // A swatch's press inserts and closes the page, young or old: the
    // student types on behind the name.
    {"abc", 2, 2, 745, 203, "a verde bc", 0},
    {"", 1, 2, 745, 503, " nero ", 0},
    {"abc", 2, 14, 745, 203, "a verde bc", 0},
    // One outside only closes it, once it has been drawn ten times.
    {"abc", 2, 14, 1000, 650, "abc", 0},
    {"abc", 2, 6, 1000, 650, "abc", 30},
};

TEST_F(EditorRun, ASwatchPressInsertsAtTheCursorAndClosesThePageAPressBesideOnlyOnceItHasBeenDrawnTenTimes) {
    std::vector<std::string> shown(std::size(kPresses));
    std::vector<int> after(std::size(kPresses), -1);
    Timeline t;
    t.Wait(6);
    for (size_t k = 0; k < std::size(kPresses); ++k) {
        const PressCase& c = kPresses[k];
        t.Do([] { Builtin("instance_destroy", {RValue(double(kObjectColorIcon))}); });
        t.Do([=] {
            text_box_test::TextBoxRun::SetText(Box(), c.text);
        }, 2).Do([=] {
            SetVar(Box(), g_var_cursor_position, c.cursor);
            SetVar(Box(), g_var_cursor_special, 1);
        });
        Click(t, 550, 23).Wait(c.waited);
        t.Do([=] { text_box_test::TextBoxRun::Press(c.x, c.y); }).Do([=] { text_box_test::TextBoxRun::Release(c.x, c.y); });
        t.Do([&, k] { after[k] = Instances(kObjectColorIcon); }, 2).Do([&, k] { shown[k] = Shown(); });
    }
    RunEditor(t.frame + 1, t);
    for (size_t k = 0; k < std::size(kPresses); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shown[k], kPresses[k].expected);
        EXPECT_EQ(after[k], kPresses[k].itemsAfter);
    }
}

// The keys: where the pointer finds each, the name and the pitch factor as
// written, and whether it is black.
struct KeyCase {
    const char* name;
    int x, y;
    double pitch;
};
constexpr KeyCase kKeys[] = {
    {"Do", 300, 550, 1.0},
    {"Do diesis", 370, 250, 1.061068702290076},
    {"Re", 415, 550, 1.122137404580153},
    {"Re diesis", 461, 250, 1.190839694656489},
    {"Mi", 503, 550, 1.259541984732824},
    {"Fa", 591, 550, 1.33587786259542},
    {"Fa diesis", 637, 250, 1.412213740458015},
    {"Sol", 679, 550, 1.49618320610687},
    {"Sol diesis", 725, 250, 1.587786259541985},
    {"La", 767, 550, 1.679389312977099},
    {"La diesis", 813, 250, 1.778625954198473},
    {"Si", 855, 550, 1.885496183206107},
};

// The voices of the note sample playing now, by their ids.
void NoteVoices(std::set<uint32_t>& ids) {
    for (int32_t i = 0; SAudioVoice* voice = Audio_VoiceAt(i); ++i)
        if (voice->active && voice->soundId == 14) ids.insert(voice->voiceId);
}

TEST_F(EditorRun, EachPianoKeySoundsOnceAtItsPitchAsThePointerComesAndALeftPressInsertsItsName) {
    std::vector<size_t> voices(std::size(kKeys));
    std::vector<double> pitch(std::size(kKeys));
    std::vector<std::string> entered(std::size(kKeys));
    std::set<uint32_t> ids;
    size_t rightPress = 0, ctrlVoices = 0;
    int keys = -1, keysAfterCtrl = -1, keysAfterPress = -1;
    std::string afterCtrl, afterPress;
    Timeline t;
    t.Wait(6).Do([] { text_box_test::TextBoxRun::SetText(Box(), ""); }, 2);
    Click(t, 590, 23).Do([&] { keys = Instances(kObjectPianoKey); });
    t.Do([] { text_box_test::TextBoxRun::Move(1200, 650); }, 2);
    for (size_t k = 0; k < std::size(kKeys); ++k) {
        t.Do([&, k] {
            NoteVoices(ids);
            voices[k] = ids.size();
            text_box_test::TextBoxRun::Move(kKeys[k].x, kKeys[k].y);
        });
        // Three frames resting on the key: it sounds on the first alone.
        for (int f = 0; f < 4; ++f) t.Do([&] { NoteVoices(ids); });
        t.Do([&, k] {
            voices[k] = ids.size() - voices[k];
            pitch[k] = Rh_Number(Builtin("audio_sound_get_pitch", {RValue(14)}));
            Ed_ForEach(Editor(), kObjectPianoKey, [&](CInstance* key) {
                if (Rh_Equals(Rh_Get(key, g_var_enter), 1)) entered[k] += Rh_String(Rh_Get(key, g_var_text));
            });
        });
    }
    // A right press on a black key sounds the white key under it too.
    t.Do([&] { NoteVoices(ids);
        rightPress = ids.size();
        text_box_test::TextBoxRun::Move(360, 250);
        PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_RIGHT, true, 360, 250);
     });
    t.Do([&] { PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_RIGHT, false, 360, 250); });
    t.Do([&] { NoteVoices(ids); rightPress = ids.size() - rightPress; });
    // Ctrl held: the note sounds, nothing goes in, the piano stays.
    t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_LCTRL, true); });
    t.Do([] { text_box_test::TextBoxRun::Move(415, 550); }, 3);
    t.Do([&] { NoteVoices(ids); ctrlVoices = ids.size(); });
    Click(t, 415, 550).Do([&] {
        NoteVoices(ids);
        ctrlVoices = ids.size() - ctrlVoices;
        keysAfterCtrl = Instances(kObjectPianoKey);
        afterCtrl = Shown();
    });
    t.Do([] { text_box_test::TextBoxRun::Key(SDL_SCANCODE_LCTRL, false); }, 2);
    t.Do([] { text_box_test::TextBoxRun::Press(415, 550); }).Do([] { text_box_test::TextBoxRun::Release(415, 550); });
    t.Do([&] { keysAfterPress = Instances(kObjectPianoKey); }, 2).Do([&] { afterPress = Shown(); });
    RunEditor(t.frame + 1, t);
    EXPECT_EQ(keys, 12);
    for (size_t k = 0; k < std::size(kKeys); ++k) {
        SCOPED_TRACE(kKeys[k].name);
        EXPECT_EQ(entered[k], kKeys[k].name);
        EXPECT_EQ(voices[k], 1u);
        EXPECT_NEAR(pitch[k], kKeys[k].pitch, 1e-6);
    }
    EXPECT_EQ(rightPress, 2u);
    EXPECT_EQ(ctrlVoices, 1u);
    EXPECT_EQ(keysAfterCtrl, 12);
    EXPECT_EQ(afterCtrl, "");
    EXPECT_EQ(keysAfterPress, 0);
    EXPECT_EQ(afterPress, "Re ");
}

}  // namespace
}  // namespace editor_test
