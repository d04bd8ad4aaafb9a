// What a program draws with its elements: speech and thought balloons
// beside them, prints of them on the stamp layer, read back from the
// presented frame; and the element family, published under its name at
// start like the application's other scripts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "platform/gpu.h"
#include "app/runhost/tests/elements_run_support.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/texture.h"

namespace {

using namespace elements_run;

constexpr uint32_t kWhite = 0xFFFFFF, kLightGrey = 0xEEEEEE, kDarkGrey = 0x404040;
// Frame pixels are read as blue << 16 | green << 8 | red.
constexpr uint32_t kRed = 0x0000FF;
// The missing-image picture's fill, which an element made without a
// picture shows.
constexpr uint32_t kMissingFill = 0xEBEBEB;

class ElementDrawingRun : public ElementsRun {
protected:
    ElementDrawingRun() : ElementsRun("element_drawing_run") {}

    // The frame presented after `at` frames, and `look` called then.
    std::vector<uint8_t> FrameAfter(const std::string& program, int at, const std::function<void()>& look = {}) {
        std::vector<uint8_t> frame;
        const ProgramRunResult result = Run(program, at + 1, [&](int frames) {
            if (frames != at) return;
            frame.assign(size_t(kRunWidth) * kRunHeight * 4, 0);
            if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, frame.data())) frame.clear();
            if (look) look();
        });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.lastRoom, "main_room");
        return frame;
    }
};

// b at (600, 300), 64 pixels wide, says two lines: the box's bottom edge
// lies 30 pixels above b, at 270, its left edge 10 pixels right of b's
// picture, at 674; the text's two lines lie inside it and the tail runs
// down to b's height.
TEST_F(ElementDrawingRun, ASpeechBalloonShowsItsLinesInABoxAboveTheElementWithATailDownToIt) {
    double tx = 0, ty = 0, w = 0, h = 0;
    std::string said;
    const std::vector<uint8_t> frame = FrameAfter(
        "INIZIA\n"
        "crea un esemplare --> (NOME: b) (IMMAGINE: 5) (X: 600) (Y: 300)\n"
        "CICLO CONTINUO\n"
        "fai parlare un elemento --> (ELEMENTO: b) (DICE: \"ciao (a capo) mondo\")\n",
        12, [&] {
            CInstance* b = Named("b");
            ASSERT_NE(b, nullptr);
            tx = Rh_Real(b, g_var_tx), ty = Rh_Real(b, g_var_ty), w = Rh_Real(b, g_var_w), h = Rh_Real(b, g_var_h);
            said = Rh_String(Rh_Get(b, g_var_dice));
        });
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(said, "ciao \n mondo");
    EXPECT_EQ(tx, 674);
    EXPECT_EQ(ty + h + 20, 270);
    EXPECT_EQ(w, 100);  // the text is narrower than 100 pixels
    // The box from 674 to 794: white to light grey, and nothing below 270
    // right of the tail.
    // The box from 674 to 794 covers the grid line at 250 in white to
    // light grey; below 270, right of the tail, the room is white again.
    EXPECT_EQ(Count(frame, 780, 230, 788, 266, 0xF6F6F6, 9), 9 * 37);
    EXPECT_EQ(Count(frame, 776, 276, 788, 290, kWhite, 3), 13 * 15);
    // Dark text on two lines 16 apart from ty + 10, none below them.
    const int line = int(ty) + 10;
    EXPECT_GT(Count(frame, 684, line, 790, line + 15, 0x000000, 100), 20);
    EXPECT_GT(Count(frame, 684, line + 16, 790, line + 31, 0x000000, 100), 20);
    EXPECT_EQ(Count(frame, 684, int(ty + h) + 12, 790, 268, 0x000000, 100), 0);
    // The tail, light grey on the white room, narrows to b's height.
    // The tail's corners: (704, 270), (739, 270) and its tip at (664, 300).
    EXPECT_EQ(Count(frame, 710, 277, 710, 277, kLightGrey, 6), 1);
    EXPECT_EQ(Count(frame, 690, 285, 690, 285, kLightGrey, 6), 1);
    EXPECT_EQ(Count(frame, 668, 298, 668, 298, kLightGrey, 6), 1);
    EXPECT_EQ(Count(frame, 668, 303, 668, 303, kLightGrey, 6), 0);
}

// The text a balloon shows and where its box goes, read from the measures
// the element keeps: quotes go, a variable's name stays as written, a
// marked local variable shows its value; near the top the box starts at
// 10, near the right edge it stays 10 pixels inside the room.
TEST_F(ElementDrawingRun, ABalloonFillsInTheElementsVariablesAndStaysInsideTheRoom) {
    struct Case {
        const char* statement;
        const char* text;
        double ty;             // -1: not checked
        double rightEdge;      // tx + w + 20; -1: not checked
    } cases[] = {
        {"fai parlare un elemento --> (ELEMENTO: b) (DICE: \"ciao\")", "ciao", -1, -1},
        {"fai parlare un elemento --> (ELEMENTO: b) (DICE: PUNTI)", "PUNTI", -1, -1},
        // The program's text keeps " < " and " > " apart from the name,
        // which is what marks a variable.
        {"fai pensare un elemento --> (ELEMENTO: b) (PENSA: \"vita < VITA > e VITA\")", "vita 3 e VITA", -1, -1},
        {"fai pensare un elemento --> (ELEMENTO: b) (PENSA: \"< nulla > qui\")", " < nulla >  qui", -1, -1},
        {"fai parlare un elemento --> (ELEMENTO: b)", "...", -1, -1},
        // (NOME: names the element too, as the editor's hint writes it: the
        // element alto alone, not those made without an object.
        {"fai parlare un elemento --> (NOME: alto) (DICE: \"x\")", "x", 10, -1},
        {"fai pensare un elemento --> (NOME: alto) (PENSA: \"y\")", "y", 10, -1},
        {"fai parlare un elemento --> (ELEMENTO: alto) (DICE: \"in alto\")", "in alto", 10, -1},
        {"fai parlare un elemento --> (ELEMENTO: destra) (DICE: \"a destra\")", "a destra", -1, 990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string said;
        double ty = -1, right = -1;
        FrameAfter(std::string("INIZIA\n"
                               "PUNTI = 5\n"
                               "crea un esemplare --> (NOME: b) (X: 400) (Y: 400) (VITA: 3)\n"
                               "crea un esemplare --> (NOME: alto) (OGGETTO: cima) (X: 400) (Y: 20)\n"
                               "crea un esemplare --> (NOME: destra) (OGGETTO: bordo) (X: 950) (Y: 400)\n"
                               "CICLO CONTINUO\n") +
                       c.statement + "\n",
                   4, [&] {
                       for (CInstance* e : Elements()) {
                           const RValue text = Rh_Get(e, g_var_dice);
                           if (text.Kind() != VALUE_STRING) continue;
                           said = Rh_String(text);
                           ty = Rh_Real(e, g_var_ty);
                           right = Rh_Real(e, g_var_tx) + Rh_Real(e, g_var_w) + 20;
                       }
                   });
        EXPECT_EQ(said, c.text);
        if (c.ty >= 0) {
            EXPECT_EQ(ty, c.ty);
        }
        if (c.rightEdge >= 0) {
            EXPECT_EQ(right, c.rightEdge);
        }
    }
}

// The thought balloon's box has a dark outline and a bubble under it.
TEST_F(ElementDrawingRun, AThoughtBalloonHasADarkOutlineAndBubbles) {
    double tx = 0, ty = 0, w = 0, h = 0;
    const std::vector<uint8_t> frame = FrameAfter(
        "INIZIA\n"
        "crea un esemplare --> (NOME: b) (IMMAGINE: 5) (X: 400) (Y: 400)\n"
        "CICLO CONTINUO\n"
        "fai pensare un elemento --> (ELEMENTO: b) (PENSA: \"hmm\")\n",
        6, [&] {
            CInstance* b = Named("b");
            ASSERT_NE(b, nullptr);
            tx = Rh_Real(b, g_var_tx), ty = Rh_Real(b, g_var_ty), w = Rh_Real(b, g_var_w), h = Rh_Real(b, g_var_h);
        });
    ASSERT_FALSE(frame.empty());
    // Coming down onto the box from above, and in from its right, the
    // first pixel off the white room is the dark outline, then the box's
    // light grey edge.
    const auto firstOffWhite = [&](int x, int y, int dx, int dy, uint32_t* next) {
        while (NearColour(FramePixel(frame, kRunWidth, x, y), kWhite, 3)) x += dx, y += dy;
        *next = FramePixel(frame, kRunWidth, x + dx, y + dy);
        return FramePixel(frame, kRunWidth, x, y);
    };
    uint32_t inside = 0;
    EXPECT_TRUE(NearColour(firstOffWhite(int(tx) + 40, int(ty) - 5, 0, 1, &inside), kDarkGrey, 30));
    EXPECT_TRUE(NearColour(inside, kLightGrey, 6)) << inside;
    EXPECT_TRUE(NearColour(firstOffWhite(int(tx + w) + 24, int(ty + h / 2) + 3, -1, 0, &inside), kDarkGrey, 30));
    EXPECT_TRUE(NearColour(inside, kLightGrey, 6)) << inside;
    // The middle bubble, centred 50 pixels right of the box's anchor, at b's height.
    const int bubbleX = int(tx) + 50, bubbleY = 400;
    EXPECT_EQ(Count(frame, bubbleX - 3, bubbleY - 3, bubbleX + 3, bubbleY + 3, kLightGrey, 6), 49);
}

// a moves from x 100 to 200, 4 pixels a frame, printing itself each frame:
// its prints cover x 100 to 200 behind it. A print stays when its element
// moves on or is destroyed.
TEST_F(ElementDrawingRun, PrintsStayBehindAMovingElementAndAfterItIsGone) {
    const std::vector<uint8_t> frame = FrameAfter(
        "INIZIA\n"
        "n = 0\n"
        "crea un esemplare --> (NOME: a) (X: 100) (Y: 300)\n"
        "crea un esemplare --> (NOME: c) (X: 600) (Y: 300)\n"
        "CICLO CONTINUO\n"
        "aumenta n di 1\n"
        "timbra con questo elemento --> (ELEMENTO: a)\n"
        "muovi un elemento verso un punto --> (ELEMENTO: a) (X: 200) (Y: 300) (VELOCITA: 4)\n"
        "se n = 3 {\n"
        "timbra con questo elemento --> (ELEMENTO: c)\n"
        "distruggi un esemplare --> (ESEMPLARE: c)\n"
        "}\n",
        59);
    ASSERT_FALSE(frame.empty());
    // Between the grid lines of row 340: the prints cover every pixel from
    // a's first place on; left of it and right of a's last picture the
    // room is white, and c's one print is where c stood.
    for (int left : {101, 126, 151, 176}) EXPECT_EQ(Count(frame, left, 340, left + 23, 340, kWhite, 3), 0) << left;
    EXPECT_EQ(Count(frame, 76, 340, 99, 340, kWhite, 3), 24);
    EXPECT_EQ(Count(frame, 276, 340, 299, 340, kWhite, 3), 24);
    EXPECT_EQ(Count(frame, 601, 340, 624, 340, kWhite, 3), 0);
    EXPECT_EQ(Count(frame, 610, 340, 620, 340, kMissingFill, 4), 11);
}

// Whether the run's stamp layer holds storage of its own on the GPU (it
// has none while it is only cleared); false when there is no layer.
bool StampLayerHasStorage() {
    CInstance* controller =
        Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
    if (!controller) return false;
    const int32_t surface = int32_t(Rh_Number(Rh_Get(controller, g_var_timbri)));
    if (!GR_Surface_Exists(surface)) return false;
    const NativeTexture* native = GR_Texture_Get_Native(GR_Surface_Get_Texture(surface));
    return native && native->resources && PlatGpu_TextureHasStorage(native->resources->texture);
}

// Clearing the prints then printing in the same frame prints nothing (the
// layer is back, empty, from the next step); an element with sprite 0,
// which its own draw leaves out, is printed. The layer holds storage only
// once a print was made on it: a layer only ever cleared needs none to be
// drawn over the room.
TEST_F(ElementDrawingRun, ClearedPrintsAreGoneAndSpriteZeroIsPrinted) {
    struct Case {
        const char* atThree;
        bool printed;
    } cases[] = {
        {"timbra con questo elemento --> (ELEMENTO: r)", true},
        {"timbra con questo elemento --> (ELEMENTO: r)\ncancella timbri", false},
        {"cancella timbri\ntimbra con questo elemento --> (ELEMENTO: r)", false},
        {"cancella timbri\ncancella timbri", false},
        {"aumenta n di 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atThree);
        bool storage = !c.printed;
        const std::vector<uint8_t> frame = FrameAfter(std::string("INIZIA\n"
                                                                  "n = 0\n"
                                                                  "crea un esemplare --> (NOME: r) (IMMAGINE: 0) "
                                                                  "(COLORE: 255) (X: 510) (Y: 310)\n"
                                                                  "CICLO CONTINUO\n"
                                                                  "aumenta n di 1\n"
                                                                  "se n = 3 {\n") +
                                                          c.atThree + "\n}\n",
                                                      10, [&] { storage = StampLayerHasStorage(); });
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(storage, c.printed);
        // The cursor picture is 2 x 20, white, printed red by r's colour.
        EXPECT_EQ(Count(frame, 510, 312, 511, 328, kRed, 8), c.printed ? 34 : 0);
        EXPECT_EQ(Count(frame, 503, 305, 507, 320, 0xFFFFFF, 3), 5 * 16);
    }
}

// After start-up the family is a method value under its own name.
TEST_F(ElementDrawingRun, TheElementFamilyIsPublishedUnderItsName) {
    bool method = false;
    FrameAfter("INIZIA\nCICLO CONTINUO\n", 2,
               [&] { method = Rh_True(Rh_Call(nullptr, nullptr, g_fn_is_method, {Rh_GetGlobal(g_var_funzioni_sugli_oggetti)})); });
    EXPECT_TRUE(method);
}

}  // namespace
