// The text boxes of a running program on the application's own game data:
// the frames and the texts their fields draw, what they publish, how the
// pushed mouse and keyboard move the focus and the pointer, and the
// statements that give them new texts or remove them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "app/runhost/tests/mouse_run_support.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

constexpr int kInputText = 9, kTextBox = 46, kTextBoxMultiline = 47;
constexpr uint32_t kWhite = 0xFFFFFF;

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> frame(size_t(1000) * 700 * 4);
    if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
    return frame;
}

// Pixels in the rectangle darker than mid grey: text the fields drew.
int DarkPixels(const std::vector<uint8_t>& frame, int x1, int y1, int x2, int y2) {
    if (frame.empty()) return -1;
    int dark = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const uint32_t c = FramePixel(frame, 1000, x, y);
            if ((c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60) ++dark;
        }
    return dark;
}

// How many fields hold the keyboard focus.
int FocusedFields() {
    int focused = 0;
    for (CInstance* field : InstancesOf(kInputText)) focused += Rh_True(Rh_Get(field, g_var_enabled)) ? 1 : 0;
    return focused;
}

void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = uint32_t(g_hWnd);
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

const char* const kBoxes =
    "INIZIA\n"
    "crea casella di testo --> (X: 100) (Y: 100) (NOME: campo) (TESTO: \"ciao\")\n"
    "crea casella di testo multilinea --> (X: 100) (Y: 200) (NOME: note) (TESTO: \"uno due tre quattro cinque sei\") "
    "(LARGHEZZA: 120) (ALTEZZA: 120)\n"
    "CICLO CONTINUO\n"
    "se campo = \"ciao\" allora\n"
    "disegna cerchio --> (X: 20) (Y: 200) (RAGGIO: 8) (COLORE: 65280).\n";

class TextBoxesRun : public ElementsRun {
protected:
    TextBoxesRun() : ElementsRun("text_boxes_run") {}
};

// The white 220 x 35 frame with "ciao" from (110, 104), and the 140 x 120
// frame whose text wraps at 120 pixels into three lines 30 pixels apart;
// both publish their texts in quotes, and the condition on one holds.
TEST_F(TextBoxesRun, BoxesDrawTheirFramesAndTextsAndPublishThemInQuotes) {
    std::vector<uint8_t> frame;
    std::map<std::string, std::string> values;
    std::string early;
    const ProgramRunResult result = Run(kBoxes, 10, [&](int frames) {
        if (frames == 1) early = ProgramValue("campo");
        if (frames != 9) return;
        frame = ReadFrame();
        values = {{"campo", ProgramValue("campo")}, {"note", ProgramValue("note")}};
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(early, "\"ciao\"") << "nothing is published before the first alarm and draw";
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"campo", "\"ciao\""},
                                                          {"note", "\"uno due tre quattro cinque sei\""}}));
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(FramePixel(frame, 1000, 300, 120), kWhite) << "the single-line frame past its text";
    EXPECT_EQ(FramePixel(frame, 1000, 230, 310), kWhite) << "the multi-line frame below its text";
    EXPECT_NE(FramePixel(frame, 1000, 320, 120), kWhite) << "the outline at the 220-pixel frame's right edge";
    EXPECT_NE(FramePixel(frame, 1000, 240, 250), kWhite) << "the outline at the 140-pixel frame's right edge";
    EXPECT_GT(DarkPixels(frame, 110, 104, 160, 130), 20) << "ciao";
    EXPECT_EQ(DarkPixels(frame, 165, 104, 315, 130), 0) << "nothing after ciao";
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(DarkPixels(frame, 110, 204 + 30 * line, 230, 228 + 30 * line), 20) << "line " << line;
    EXPECT_EQ(DarkPixels(frame, 110, 294, 230, 318), 0) << "no fourth line";
    EXPECT_EQ(DarkPixels(frame, 230, 204, 238, 290), 0) << "wrapped within 120 pixels";
    EXPECT_EQ(FramePixel(frame, 1000, 20, 200), 0x00FF00u) << "campo = \"ciao\"";
}

// A press into the box and a typed x; a press on empty space; the pointer
// over the box and off it.
TEST_F(TextBoxesRun, PressesMoveTheFocusTypedTextIsPublishedAndThePointerFollowsTheBox) {
    std::map<int, std::string> campo;
    std::map<int, int> focused;
    std::map<int, double> cursor;
    const std::map<int, std::function<void()>> schedule = {
        {9, [] { PushMouse(SDL_MOUSEMOTION, 200, 115); }},
        {10, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 200, 115); }},
        {11, [] { PushMouse(SDL_MOUSEBUTTONUP, 200, 115); }},
        {13, [] { PushText("x"); }},
        {17, [] { PushMouse(SDL_MOUSEMOTION, 150, 250); }},
        {18, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 150, 250); }},
        {19, [] { PushMouse(SDL_MOUSEBUTTONUP, 150, 250); }},
        {21, [] { PushMouse(SDL_MOUSEMOTION, 600, 500); }},
        {22, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 600, 500); }},
        {23, [] { PushMouse(SDL_MOUSEBUTTONUP, 600, 500); }},
    };
    const ProgramRunResult result = Run(kBoxes, 27, [&](int frames) {
        campo[frames] = ProgramValue("campo");
        focused[frames] = FocusedFields();
        cursor[frames] = Rh_Number(Rh_Call(nullptr, nullptr, g_fn_window_get_cursor));
        if (auto action = schedule.find(frames); action != schedule.end()) action->second();
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(focused[9], 0) << "a box starts without the focus";
    EXPECT_EQ(cursor[9], 0) << "the arrow before the pointer comes over a box";
    EXPECT_EQ(focused[13], 1);
    EXPECT_EQ(cursor[13], -4) << "the I-beam over the box";
    EXPECT_EQ(campo[17], "\"ciaox\"");
    EXPECT_EQ(focused[21], 1) << "the press into the other box moved the focus there";
    EXPECT_EQ(cursor[26], 0) << "the arrow off the boxes";
    EXPECT_EQ(focused[26], 0) << "a press on empty space leaves no box with the focus";
    EXPECT_EQ(campo[26], "\"ciaox\"");
}

// Statements at later frames: new texts, line breaks written into them,
// a text before the box's first alarm, a size from a variable and an
// expression, and a removal that takes the box's field off the screen.
TEST_F(TextBoxesRun, StatementsChangeTextsAndRemoveBoxesWithTheirFields) {
    std::map<int, std::map<std::string, std::string>> seen;
    std::map<int, std::vector<uint8_t>> shots;
    std::map<int, int> fields;
    std::map<std::string, std::vector<double>> sizes;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "t = 0\n"
        "larga = 300\n"
        "crea casella di testo --> (X: 100) (Y: 100) (NOME: campo) (TESTO: \"ciao\")\n"
        "crea casella di testo --> (X: 100) (Y: 400) (NOME: righe) (TESTO: \"a(a capo)b\") (LARGHEZZA: larga)\n"
        "crea casella di testo multilinea --> (X: 500) (Y: 100) (NOME: note) (TESTO: \"a(a capo)b\") "
        "(LARGHEZZA: 2*100) (ALTEZZA: larga)\n"
        "crea casella di testo --> (X: 500) (Y: 500) (NOME: presto)\n"
        "imposta testo in una casella di testo --> (NOME: presto) (TESTO: \"subito\")\n"
        "CICLO CONTINUO\n"
        "t = t + 1\n"
        "se t = 5 allora\n"
        "imposta testo in una casella di testo --> (NOME: campo) (TESTO: \"nuovo\")\n"
        "imposta testo in una casella di testo --> (NOME: note) (TESTO: \"x(a capo)y\").\n"
        "se t = 10 allora\n"
        "distruggi interfaccia --> (NOME: campo).\n",
        14, [&](int frames) {
            for (const char* name : {"campo", "righe", "note", "presto"}) seen[frames][name] = ProgramValue(name);
            fields[frames] = int(InstancesOf(kInputText).size());
            if (frames == 8 || frames == 13) shots[frames] = ReadFrame();
            if (frames == 3)
                for (int object : {kTextBox, kTextBoxMultiline})
                    for (CInstance* box : InstancesOf(object))
                        sizes[Rh_String(Rh_Get(box, g_var_nome))] = {Rh_Real(box, g_var_width),
                                                                     object == kTextBoxMultiline
                                                                         ? Rh_Real(box, g_var_height)
                                                                         : 35};
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(seen[3]["righe"], "\"a b\"") << "a blank on a single line";
    EXPECT_EQ(seen[3]["note"], "\"a\nb\"") << "a line feed in a multi-line box";
    EXPECT_EQ(seen[3]["presto"], "\"subito\"") << "the text given before the first alarm reaches the field";
    EXPECT_EQ(sizes["righe"], (std::vector<double>{300, 35}));
    EXPECT_EQ(sizes["note"], (std::vector<double>{200, 300}));
    EXPECT_EQ(seen[4]["campo"], "\"ciao\"");
    // The field takes a new text at its next step; the entry written by the
    // command holds until the box's next draw.
    EXPECT_EQ(seen[8]["campo"], "\"nuovo\"");
    EXPECT_EQ(seen[7]["note"], "\"x\ny\"");
    EXPECT_GT(DarkPixels(shots[8], 110, 104, 170, 130), 20) << "nuovo shown";
    EXPECT_EQ(fields[9], 4);
    EXPECT_EQ(fields[13], 3) << "the removed box took its field with it";
    EXPECT_EQ(DarkPixels(shots[13], 100, 95, 330, 140), 0) << "neither frame nor text of the removed box";
    EXPECT_EQ(seen[13]["campo"], "\"nuovo\"") << "the last value written stays";
}

// Sizes a program may give that no surface can have: none, less than none,
// a fraction of a pixel, a name that holds nothing, and more than a side can
// be (some past what a 32-bit side holds). Each box stays up and publishes
// its text, with no box of the runtime's own and no crash (a multi-line box
// of less than no width and height laid its emptied text out as a break
// past its end); the field of a size that can be made beside them draws
// its text.
TEST_F(TextBoxesRun, ABoxOfASizeNoSurfaceCanHaveStaysUpWithoutAnError) {
    const char* const sizes[] = {"0", "-5", "0.5", "niente", "-1e308", "1e308", "99999999999999999999", "100000000"};
    std::string program = "INIZIA\n";
    for (size_t k = 0; k < std::size(sizes); ++k) {
        const std::string y = std::to_string(20 + 40 * k);
        program += "crea casella di testo --> (X: 500) (Y: " + y + ") (NOME: riga" + std::to_string(k) +
                   ") (TESTO: \"r" + std::to_string(k) + "\") (LARGHEZZA: " + sizes[k] + ")\n";
        program += "crea casella di testo multilinea --> (X: 800) (Y: " + y + ") (NOME: note" + std::to_string(k) +
                   ") (TESTO: \"n" + std::to_string(k) + "\") (LARGHEZZA: " + sizes[k] + ") (ALTEZZA: " + sizes[k] +
                   ")\n";
    }
    program += "crea casella di testo --> (X: 100) (Y: 100) (NOME: campo) (TESTO: \"ciao\")\nCICLO CONTINUO\n";
    std::map<std::string, std::string> values;
    std::vector<uint8_t> frame;
    const ProgramRunResult result = Run(program, 10, [&](int frames) {
        if (frames != 9) return;
        frame = ReadFrame();
        for (size_t k = 0; k < std::size(sizes); ++k)
            for (const char* box : {"riga", "note"})
                values[box + std::to_string(k)] = ProgramValue(box + std::to_string(k));
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    for (size_t k = 0; k < std::size(sizes); ++k) {
        SCOPED_TRACE(sizes[k]);
        EXPECT_EQ(values["riga" + std::to_string(k)], "\"r" + std::to_string(k) + "\"");
        // A multi-line box holds as many lines as its height has room for:
        // one of less than a line keeps none of its text.
        const std::string note = values["note" + std::to_string(k)];
        EXPECT_TRUE(note == "\"n" + std::to_string(k) + "\"" || note == "\"\"") << note;
    }
    EXPECT_GT(DarkPixels(frame, 110, 104, 160, 130), 20) << "ciao";
}

}  // namespace
