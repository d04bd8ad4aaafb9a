// Object definitions and the small records of a running program, run by the
// real start-up on the application's own game data: "crea un oggetto" keeps
// a user object's defaults, "crea un esemplare" makes elements that take
// them, quoted pictures come from the program's "Immagini" folder, and the
// probes, key classes and tables start as their create events make them.
// What the user sees is read back from the window where it is a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/elements_run_support.h"
#include "gamedata/asset_indices.h"
#include "platform/gpu.h"
#include "runtime/core/array.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/input/io_messages.h"
#include "app/runhost/tests/mouse_run_support.h"

namespace {

constexpr int kWidth = 1000, kHeight = 700;
constexpr int kObjectTable = game_object::tabella;
constexpr int kObjectDefinition = game_object::oggetto;
constexpr int kObjectElement = game_object::esemplare;
constexpr int kObjectKeyClass = game_object::classe_tasto;
constexpr int kObjectProbe = game_object::puntatore;
constexpr int kObjectProbe1 = game_object::puntatore1;
constexpr int kObjectProbe2 = game_object::puntatore2;
// The game data's element picture is a blue disc; its stand-ins cross red.
constexpr uint32_t kGreen = 0x00FF00, kCross = 0x1E1EDC, kElementBlue = 0xDC6E28;

using elements_run::InstancesOf;

CInstance* Named(int object, const std::string& name) {
    for (CInstance* i : InstancesOf(object))
        if (Rh_String(Rh_Get(i, g_var_nome)) == name) return i;
    return nullptr;
}

double Builtin(CInstance* i, const NameIdRecord& variable) { return Rh_Number(Rh_GetBuiltin(i, variable)); }
std::string Field(CInstance* i, const NameIdRecord& variable, int index = -1) {
    return Rh_String(Rh_Get(i, variable, index));
}

// An instance's table as "name=value" rows, entries 1 to its `vari_size`.
std::vector<std::string> Locals(CInstance* i) {
    std::vector<std::string> rows;
    const int size = int(Rh_Real(i, g_var_vari_size));
    for (int v = 1; v <= size; ++v) rows.push_back(Field(i, g_var_vari, v) + "=" + Field(i, g_var_val, v));
    return rows;
}

class ObjectDefinitionsRun : public AppRunTest {
protected:
    ObjectDefinitionsRun() : AppRunTest("object_definitions_run") {}

    // The frame shown before the given one; empty when it cannot be read.
    static void Keep(std::vector<uint8_t>& frame) {
        frame.assign(size_t(kWidth) * kHeight * 4, 0);
        if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
    }
};

// A definition keeps what the program wrote: properties raw, timers as the
// text of their number, a white colour as a number when none is given, the
// labels that are no property as its local variables in their order, and
// a random name when it has none.
TEST_F(ObjectDefinitionsRun, ADefinitionKeepsItsPropertiesRawAndItsLocalVariables) {
    struct Seen {
        std::string name, x, picture, sprite, timer1, timer2, durata, colour, locals, vari_size;
        bool colourIsNumber = false;
        std::string unnamed, unnamedX;
        size_t definitions = 0, elements = 0;
    } seen;
    ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un oggetto --> (NOME: nemico) (X: 10+5) (IMMAGINE: quadro) (TIMER_1: 2.5) (TIMER_2: 030) (DURATA: 2.5)"
        " (vita: 3) (GENITORE: base) (vita: 4) (NOME: nemico)\n"
        "crea un oggetto\n"
        "CICLO CONTINUO\n",
        3, [&](int frames) {
            if (frames != 1) return;
            seen.definitions = InstancesOf(kObjectDefinition).size();
            seen.elements = InstancesOf(kObjectElement).size();
            if (CInstance* d = Named(kObjectDefinition, "nemico")) {
                seen.x = Field(d, g_var_xx);
                seen.picture = Field(d, g_var_immagine);
                seen.sprite = Field(d, g_var_spr_index);
                seen.timer1 = Field(d, g_var_timer_1);
                seen.timer2 = Field(d, g_var_timer_2);
                seen.durata = Field(d, g_var_durata);
                const RValue colour = Rh_Get(d, g_var_blend);
                seen.colourIsNumber = colour.Kind() != VALUE_STRING;
                seen.colour = Rh_String(colour);
                for (const std::string& row : Locals(d)) seen.locals += row + ";";
            }
            for (CInstance* d : InstancesOf(kObjectDefinition))
                if (Field(d, g_var_nome) != "nemico") {
                    seen.unnamed = Field(d, g_var_nome);
                    seen.unnamedX = Field(d, g_var_xx);
                }
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_EQ(seen.definitions, 2u);
    EXPECT_EQ(seen.elements, 0u) << "a definition makes no element";
    EXPECT_EQ(seen.x, "10+5");
    EXPECT_EQ(seen.picture, "quadro");
    EXPECT_EQ(seen.sprite, "quadro");
    EXPECT_EQ(seen.timer1, "2.50");
    EXPECT_EQ(seen.timer2, "30");
    EXPECT_EQ(seen.durata, "2.5");
    EXPECT_TRUE(seen.colourIsNumber);
    EXPECT_EQ(seen.colour, "16777215");
    EXPECT_EQ(seen.locals, "vita=3;GENITORE=base;vita=4;");
    EXPECT_EQ(seen.unnamed.rfind("oggetto senza nome ", 0), 0u) << seen.unnamed;
    EXPECT_GT(seen.unnamed.size(), std::string("oggetto senza nome ").size());
    EXPECT_EQ(seen.unnamedX, "150");
}

// An element of a defined object takes every default the definition holds
// and its statement's own labels win whatever their order; two OGGETTO
// labels apply in turn, and a definition made by the command has every
// property set, so the later one's all win.
// Inherited local variables come first, raw; an own one of the same name
// disables the inherited entry.
TEST_F(ObjectDefinitionsRun, AnElementTakesItsDefinitionsDefaultsAndItsOwnLabelsWin) {
    struct Element {
        double x = 0, y = 0, xscale = 0, yscale = 0, alpha = 0, blend = 0, speed = 0, direction = 0, angle = 0,
               depth = 0, timer = -1;
        std::string object, locals;
        double sprite = 0;
    };
    Element first, second, both;
    double laterTimer = -1;
    ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un oggetto --> (NOME: nemico) (X: 300) (Y: 250) (SCALA_ASSE_X: 2) (TRASPARENZA: 0.5) (COLORE: 255)"
        " (VELOCITA: 3) (DIREZIONE: 90) (ROTAZIONE: 45) (Z: -7) (TIMER_1: 90) (IMMAGINE: 55) (vita: 3 + 4)"
        " (GENITORE: base)\n"
        "crea un oggetto --> (NOME: capo) (Y: 333) (SCALA_ASSE_Y: 3)\n"
        "crea un esemplare --> (Y: 50) (NOME: e1) (OGGETTO: nemico) (VELOCITA: 0)\n"
        "crea un esemplare --> (NOME: e2) (OGGETTO: nemico) (X: 10) (vita: 5)\n"
        "crea un esemplare --> (NOME: e3) (OGGETTO: nemico) (OGGETTO: capo)\n"
        "CICLO CONTINUO\n",
        6, [&](int frames) {
            const auto read = [](CInstance* e, Element& into) {
                if (!e) return;
                into.x = Builtin(e, g_var_x);
                into.y = Builtin(e, g_var_y);
                into.xscale = Builtin(e, g_var_image_xscale);
                into.yscale = Builtin(e, g_var_image_yscale);
                into.alpha = Builtin(e, g_var_image_alpha);
                into.blend = Builtin(e, g_var_image_blend);
                into.speed = Builtin(e, g_var_speed);
                into.direction = Builtin(e, g_var_direction);
                into.angle = Builtin(e, g_var_image_angle);
                into.depth = Builtin(e, g_var_depth);
                into.sprite = Builtin(e, g_var_sprite_index);
                into.timer = Rh_Number(Rh_Get(e, g_var_timer_1));
                into.object = Field(e, g_var_ogg);
                for (const std::string& row : Locals(e)) into.locals += row + ";";
            };
            // Before the elements' own preparation, which adds their property
            // locals to the table.
            if (frames == 1) {
                read(Named(kObjectElement, "e1"), first);
                read(Named(kObjectElement, "e2"), second);
                read(Named(kObjectElement, "e3"), both);
            }
            if (frames == 4)
                if (CInstance* e = Named(kObjectElement, "e1")) laterTimer = Rh_Number(Rh_Get(e, g_var_timer_1));
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messages.empty());
    // e1: the definition's properties but for its own Y and VELOCITA.
    EXPECT_EQ(first.x, 300);
    EXPECT_EQ(first.y, 50);
    EXPECT_EQ(first.xscale, 2);
    EXPECT_EQ(first.yscale, 1);
    EXPECT_EQ(first.alpha, 0.5);
    EXPECT_EQ(first.blend, 255);
    EXPECT_EQ(first.speed, 0);
    EXPECT_EQ(first.direction, 90);
    EXPECT_EQ(first.angle, 45);
    EXPECT_EQ(first.depth, -7);
    EXPECT_EQ(first.sprite, 55);
    EXPECT_EQ(first.object, "nemico");
    EXPECT_EQ(first.locals, "vita=3+4;GENITORE=base;");
    // The timer came from the definition and counts the element's frames.
    EXPECT_GT(first.timer, 80);
    EXPECT_LE(first.timer, 90);
    EXPECT_EQ(first.timer - laterTimer, 3);
    // e2: its own X; the inherited speed moves it along its direction.
    EXPECT_NEAR(second.x, 10, 1e-9);
    EXPECT_EQ(second.speed, 3);
    EXPECT_EQ(second.locals, "*/=*/;GENITORE=base;vita=5;");
    // e3: capo's properties over nemico's, the locals the last definition's,
    // the object the last label's.
    EXPECT_EQ(both.x, 150);
    EXPECT_EQ(both.y, 333);
    EXPECT_EQ(both.xscale, 1);
    EXPECT_EQ(both.yscale, 3);
    EXPECT_EQ(both.object, "capo");
    EXPECT_EQ(both.locals, "");
}

// Smaller rules of making an element: a timer given as an expression holds
// its value, a number as IMMAGINE loads nothing, an OGGETTO in quotes
// matches only a definition named with the same quotes, and a definition's
// lifetime and timers reach the element evaluated.
TEST_F(ObjectDefinitionsRun, AnElementsTimersPictureAndObjectNameAsGiven) {
    struct Seen {
        std::string timer, picture, object, quotedObject, lifetime;
        double requests = -1, quotedX = -1;
    } seen;
    double requestsBefore = -1;
    Run("INIZIA\n"
        "crea un oggetto --> (NOME: nemico) (X: 300) (DURATA: 2.5) (TIMER_2: 30)\n"
        "crea un esemplare --> (NOME: t) (TIMER_1: 2 * 45) (IMMAGINE: 3) (OGGETTO: nemico)\n"
        "crea un esemplare --> (NOME: q) (OGGETTO: \"nemico\")\n"
        "CICLO CONTINUO\n",
        3, [&](int frames) {
            if (frames == 0) requestsBefore = Rh_Number(Rh_GetGlobal(g_var_tot_img_load));
            if (frames != 1) return;
            seen.requests = Rh_Number(Rh_GetGlobal(g_var_tot_img_load));
            if (CInstance* e = Named(kObjectElement, "t")) {
                // Read before the element's first draw counted them down.
                seen.timer = Field(e, g_var_timer_1);
                seen.picture = Field(e, g_var_immagine);
                seen.object = Field(e, g_var_ogg);
                seen.lifetime = Field(e, g_var_durata);
            }
            if (CInstance* e = Named(kObjectElement, "q")) {
                seen.quotedObject = Field(e, g_var_ogg);
                seen.quotedX = Builtin(e, g_var_x);
            }
        });
    EXPECT_EQ(seen.timer, "89") << "90 once the first frame has counted";
    EXPECT_EQ(seen.picture, "3");
    EXPECT_EQ(seen.requests, requestsBefore) << "a number is no picture to load";
    EXPECT_EQ(seen.object, "nemico");
    EXPECT_EQ(seen.lifetime, "2.50");
    EXPECT_EQ(seen.quotedObject, "\"nemico\"");
    EXPECT_EQ(seen.quotedX, 150) << "no definition named with quotes: the command's own default";
}

// A definition stands at the room's corner with its object's picture; an
// IMMAGINE that is a number shows that sprite instead from the frame after
// the definition's first draw.
TEST_F(ObjectDefinitionsRun, ADefinitionShowsItsPictureOrTheNumberedSpriteItNames) {
    struct Corner {
        int firstCross, firstBlue, laterCross, laterBlue;
    };
    const auto corner = [&](const std::string& definition) {
        std::vector<uint8_t> first, later;
        Run("INIZIA\n" + definition + "\nCICLO CONTINUO\n", 14, [&](int frames) {
            if (frames == 1) Keep(first);
            if (frames == 13) Keep(later);
        });
        // Probed below the slow-frame warning's sign (24 x 24 at 10, 10) and left
        // of its text (from x 40): a loaded machine's first frames are slow.
        return Corner{Count(first, 7, 44, 19, 56, kCross), Count(first, 7, 44, 19, 56, kElementBlue),
                      Count(later, 7, 44, 19, 56, kCross), Count(later, 7, 44, 19, 56, kElementBlue)};
    };
    const Corner plain = corner("crea un oggetto --> (NOME: a)");
    const Corner numbered = corner("crea un oggetto --> (NOME: a) (IMMAGINE: 55)");
    const Corner none = corner("crea un esemplare --> (NOME: e) (X: 500)");
    EXPECT_GT(plain.firstBlue, 100);
    EXPECT_GT(plain.laterBlue, 100) << "a definition without a numbered IMMAGINE keeps its picture";
    EXPECT_EQ(plain.laterCross, 0);
    EXPECT_GT(numbered.firstBlue, 100) << "the first frame still shows the object's picture";
    EXPECT_EQ(numbered.firstCross, 0);
    EXPECT_GT(numbered.laterCross, 8) << "then the blocked-address picture's cross";
    EXPECT_EQ(numbered.laterBlue, 0);
    EXPECT_EQ(none.laterBlue + none.laterCross, 0) << "no definition, nothing at the corner";
}

// The left button over a definition: "1" while it is held, "0" when it is
// released anywhere or the mouse leaves it. The runtime raises the held
// event after the pressed one in the step of the press, so the "2" of the
// press is already "1" when the step ends.
TEST_F(ObjectDefinitionsRun, ADefinitionsStateFollowsTheLeftButton) {
    std::vector<std::string> states;
    Run("INIZIA\ncrea un oggetto --> (NOME: a)\nCICLO CONTINUO\n", 16, [&](int frames) {
        CInstance* d = Named(kObjectDefinition, "a");
        if (!d) return;
        switch (frames) {
            case 2: IO_OnMouseMove(20, 20); break;
            case 4: IO_OnMouseDown(1, 20, 20); break;
            case 7: IO_OnMouseUp(1, 20, 20); break;
            case 9: IO_OnMouseDown(1, 20, 20); break;
            case 11: IO_OnMouseMove(600, 500); break;
        }
        if (frames >= 5 && frames <= 13) states.push_back(Field(d, g_var_stato));
    });
    EXPECT_EQ(states, (std::vector<std::string>{"1", "1", "1", "0", "0", "1", "1", "0", "0"}));
}

// Quoted pictures from the program's "Immagini" folder: an element draws
// the file it names, with or without its extension; the cache finds a name
// without extension among the files it loaded, while a name with one loads
// the file again; a definition's picture passes to its elements already
// loaded; a missing file and a refused address give the game data's
// stand-ins; a name leaving the working folder loads nothing.
TEST_F(ObjectDefinitionsRun, QuotedPicturesFromImmaginiAreDrawnByElements) {
    WritePicture(SaveArea() / "Immagini" / "foto.png", 40, 40, kGreen);
    WritePicture(m_data.Dir() / "fuori.png", 40, 40, kGreen);
    std::vector<uint8_t> frame;
    double fileSprite = -1, bareSprite = -1, inheritedSprite = -1, missing = -1, missingAgain = -1, blocked = -1,
           outside = -1;
    std::string missingAgainText;
    double entries = -1;
    ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: g) (X: 400) (Y: 500) (IMMAGINE: \"Immagini/foto\")\n"
        "crea un esemplare --> (NOME: f) (X: 400) (Y: 300) (IMMAGINE: \"Immagini/foto.png\")\n"
        "crea un oggetto --> (NOME: cornice) (IMMAGINE: \"Immagini/foto\")\n"
        "crea un esemplare --> (NOME: h) (OGGETTO: cornice) (X: 600) (Y: 300)\n"
        "crea un esemplare --> (NOME: m) (X: 800) (Y: 300) (IMMAGINE: \"Immagini/nessuna\")\n"
        "crea un esemplare --> (NOME: m2) (X: 800) (Y: 100) (IMMAGINE: \"Immagini/nessuna\")\n"
        "crea un esemplare --> (NOME: b) (X: 800) (Y: 500) (IMMAGINE: \"internet/example.com/porno.png\")\n"
        "crea un esemplare --> (NOME: o) (X: 200) (Y: 500) (IMMAGINE: \"../fuori.png\")\n"
        "CICLO CONTINUO\n",
        14, [&](int frames) {
            if (frames != 13) return;
            Keep(frame);
            const auto sprite = [](const char* name) {
                CInstance* e = Named(kObjectElement, name);
                return e ? Builtin(e, g_var_sprite_index) : -1;
            };
            fileSprite = sprite("f");
            bareSprite = sprite("g");
            inheritedSprite = sprite("h");
            missing = sprite("m");
            missingAgain = sprite("m2");
            if (CInstance* e = Named(kObjectElement, "m2")) missingAgainText = Field(e, g_var_immagine);
            blocked = sprite("b");
            outside = sprite("o");
            for (CInstance* c : InstancesOf(kObjectMainCodeCtrl)) entries = Rh_Real(c, g_var_tot_mem_ris);
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_GT(Count(frame, 405, 305, 435, 335, kGreen), 800) << "the picture named with its extension";
    EXPECT_GT(Count(frame, 405, 505, 435, 535, kGreen), 800) << "the picture found without it";
    EXPECT_GT(Count(frame, 605, 305, 635, 335, kGreen), 800) << "the definition's picture";
    EXPECT_EQ(Count(frame, 205, 505, 235, 535, kGreen), 0) << "a file outside the working folder";
    EXPECT_GT(fileSprite, 6);
    // Two loads; the definition found both and took the later one.
    EXPECT_NE(bareSprite, fileSprite);
    EXPECT_EQ(inheritedSprite, fileSprite);
    EXPECT_EQ(missing, 6);
    EXPECT_EQ(missingAgain, 6);
    EXPECT_EQ(missingAgainText, "6") << "a failed load found in the cache is the missing picture";
    EXPECT_EQ(blocked, 55);
    EXPECT_EQ(outside, 6);
    EXPECT_EQ(entries, 5) << "foto.png twice, nessuna, the address and the refused name";
}

// A probe that no command took away is gone one step after it was made.
TEST_F(ObjectDefinitionsRun, AProbeLeftBehindIsGoneOneStepLater) {
    std::vector<size_t> counts;
    Run("INIZIA\nCICLO CONTINUO\n", 7, [&](int frames) {
        if (frames == 3)
            for (int probe : {kObjectProbe1, kObjectProbe2})
                Rh_Call(nullptr, nullptr, g_fn_instance_create_depth, {RValue(100), RValue(100), RValue(0), RValue(double(probe))});
        if (frames >= 3 && frames <= 5)
            counts.push_back(InstancesOf(kObjectProbe1).size() + InstancesOf(kObjectProbe2).size());
    });
    EXPECT_EQ(counts, (std::vector<size_t>{2, 0, 0}));
}

// A fresh table has exactly 200 rows of 16 empty cells and no name; a fresh
// key class has its defaults.
TEST_F(ObjectDefinitionsRun, AFreshTableAndKeyClassHoldTheirDefaults) {
    int rows = -1, badRows = 0, badCells = 0;
    std::string tableName = "(unset)";
    std::vector<std::string> keyClass;
    Run("INIZIA\nCICLO CONTINUO\n", 4, [&](int frames) {
        if (frames == 2)
            for (int object : {kObjectTable, kObjectKeyClass})
                Rh_Call(nullptr, nullptr, g_fn_instance_create_depth, {RValue(0), RValue(0), RValue(0), RValue(double(object))});
        if (frames != 3) return;
        for (CInstance* table : InstancesOf(kObjectTable)) {
            const RValue cells = Rh_Get(table, g_var_arr);
            rows = cells.Kind() == VALUE_ARRAY ? Array_Length(cells.pArray) : -1;
            for (int a = 0; a < rows; ++a) {
                const RValue* row = Array_ElementAt(cells.pArray, a);
                if (!row || row->Kind() != VALUE_ARRAY || Array_Length(row->pArray) != 16) {
                    ++badRows;
                    continue;
                }
                for (int b = 0; b < 16; ++b) {
                    const RValue* cell = Array_ElementAt(row->pArray, b);
                    if (!cell || cell->Kind() != VALUE_STRING || Rh_String(*cell) != "") ++badCells;
                }
            }
            tableName = Field(table, g_var_nome);
        }
        for (CInstance* keys : InstancesOf(kObjectKeyClass))
            for (const NameIdRecord* v : {&g_var_nome, &g_var_etichetta, &g_var_blend, &g_var_colore_testo, &g_var_xscale,
                                          &g_var_yscale, &g_var_alpha, &g_var_xx, &g_var_yy})
                keyClass.push_back(Field(keys, *v));
    });
    EXPECT_EQ(rows, 200);
    EXPECT_EQ(badRows, 0);
    EXPECT_EQ(badCells, 0);
    EXPECT_EQ(tableName, "");
    EXPECT_EQ(keyClass, (std::vector<std::string>{"*", "*", "0", "12632256", "*", "*", "*", "*", "*"}));
}

// The gap between two elements' boxes and whether anything covers a point,
// each answered into a program variable every frame; the probes that
// measured the gap are gone when the statement ends, also one left behind
// by another statement.
TEST_F(ObjectDefinitionsRun, DistancesAndPointsAreMeasuredWithProbesThatDoNotStay) {
    const std::string start =
        "INIZIA\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: sasso) (X: 100) (Y: 100) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: b) (X: 194) (Y: 204) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: c) (OGGETTO: sasso) (X: 130) (Y: 400) (SCALA_ASSE_X: 3) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: f) (X: 165) (Y: 165) (IMMAGINE: 55)\n"
        "CICLO CONTINUO\n";
    struct Case {
        const char* statement;
        const char* answer;
    } cases[] = {
        {"d = ottieni distanza tra due elementi --> (ELEMENTO 1: a) (ELEMENTO 2: b)", "50"},
        // f's box starts one pixel right of and below a's: a gap that is
        // no whole number is written with two decimals.
        {"d = ottieni distanza tra due elementi --> (ELEMENTO 1: a) (ELEMENTO 2: f)", "1.41"},
        {"d = ottieni distanza tra due elementi --> (ELEMENTO 1: b) (ELEMENTO 2: b)", "0"},
        {"d = ottieni distanza tra due elementi --> (ELEMENTO 1: nessuno) (ELEMENTO 2: b)", "-4"},
        // Left out, ELEMENTO_2 is not the object name "***" of b, which was
        // made without one.
        {"d = ottieni distanza tra due elementi --> (ELEMENTO 1: a)", "1000000"},
        {"d = ottieni distanza tra due elementi --> (ELEMENTO 1: a) (ELEMENTO 2: nessuno)", "1000000"},
        // Both elements of sasso get a probe; the one made last (c, scaled
        // but measured at scale 1, its box ending where b's begins) answers
        // with the vertical gap alone.
        {"d = ottieni distanza tra due elementi --> (ELEMENTO 1: sasso) (ELEMENTO 2: b)", "132"},
        {"d = ottieni risultato controllo se ci sono elementi in questo punto --> (X: 220) (Y: 230)", "1"},
        {"d = ottieni risultato controllo se ci sono elementi in questo punto --> (X: 500) (Y: 600)", "0"},
        {"d = ottieni risultato controllo se ci sono elementi in questo punto", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        size_t probes = 99;
        ProgramRunResult result = Run(start + c.statement + "\ndebug \"<d>\"\n", 4, [&](int frames) {
            if (frames == 2)
                Rh_Call(nullptr, nullptr, g_fn_instance_create_depth, {RValue(0), RValue(0), RValue(0), RValue(double(kObjectProbe2))});
            if (frames == 3) probes = InstancesOf(kObjectProbe1).size() + InstancesOf(kObjectProbe2).size();
        });
        EXPECT_EQ(result.exitCode, 0);
        ASSERT_FALSE(result.messages.empty());
        EXPECT_EQ(result.messages.back(), c.answer);
        EXPECT_EQ(probes, 0u);
    }
}

// Whether two designated elements touch, asked every frame: the answer
// concerns the pair found in the room as it stands, and one element never
// touches itself, so an object's elements asked against their own object
// answer "0" even when two of them overlap.
TEST_F(ObjectDefinitionsRun, TwoElementsTouchOrNot) {
    const std::string start =
        "INIZIA\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: sasso) (X: 100) (Y: 100) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: b) (X: 150) (Y: 150) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: c) (X: 500) (Y: 500) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: e) (OGGETTO: sasso) (X: 60) (Y: 60) (IMMAGINE: 55)\n"
        "CICLO CONTINUO\n";
    struct Case {
        const char* designations;
        const char* answer;
    } cases[] = {
        {"(ELEMENTO 1: a) (ELEMENTO 2: b)", "1"},
        {"(ELEMENTO 2: a) (ELEMENTO 1: b)", "1"},
        {"(ELEMENTO 1: a) (ELEMENTO 2: c)", "0"},
        {"(ELEMENTO 1: c) (ELEMENTO 2: b)", "0"},
        {"(ELEMENTO 1: nessuno) (ELEMENTO 2: b)", "0"},
        {"(ELEMENTO 1: a)", "0"},
        {"(ELEMENTO 1: sasso) (ELEMENTO 2: sasso)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.designations);
        ProgramRunResult result = Run(
            start + "d = ottieni risultato controllo collisione tra --> " + c.designations + "\ndebug \"<d>\"\n", 4);
        EXPECT_EQ(result.exitCode, 0);
        ASSERT_FALSE(result.messages.empty());
        EXPECT_EQ(result.messages.back(), c.answer);
    }
}

// The element nearest to and furthest from a point among those an object
// name designates, and the counts of an object's elements and of all: the
// nearest answers with the element's reference, the furthest with the name
// of the element standing where the chosen one stands (the last visited);
// a count by object compares object names alone.
TEST_F(ObjectDefinitionsRun, NearestFurthestAndCountedElements) {
    std::string nearestId;
    size_t probes = 99;
    ProgramRunResult result = Run(
        "INIZIA\n"
        "crea un esemplare --> (NOME: a) (OGGETTO: sasso) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (NOME: b) (OGGETTO: sasso) (X: 400) (Y: 100)\n"
        "crea un esemplare --> (NOME: c) (X: 900) (Y: 600)\n"
        "crea un esemplare --> (NOME: d) (OGGETTO: foglia) (X: 100) (Y: 100)\n"
        "CICLO CONTINUO\n"
        "v = ottieni nome dell'esemplare più vicino a --> (X: 350) (Y: 120) (OGGETTO: sasso)\n"
        "l = ottieni nome dell'esemplare più lontano da --> (X: 350) (Y: 120) (OGGETTO: sasso)\n"
        "w = ottieni nome dell'esemplare più vicino a --> (X: 350) (Y: 120) (OGGETTO: nessuno)\n"
        "n = ottieni numero esemplari esistenti di --> (OGGETTO: sasso)\n"
        "m = ottieni numero esemplari esistenti di --> (OGGETTO: a)\n"
        "t = ottieni numero totale di esemplari esistenti\n"
        "debug \"<v>|<l>|<w>|<n>|<m>|<t>\"\n",
        4, [&](int frames) {
            if (frames != 3) return;
            if (CInstance* b = Named(kObjectElement, "b")) nearestId = Rh_String(Rh_GetBuiltin(b, g_var_id));
            probes = InstancesOf(kObjectProbe).size();
        });
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages.back(), nearestId + "|d|-4|2|0|4");
    EXPECT_FALSE(nearestId.empty());
    EXPECT_EQ(probes, 0u) << "the searches leave no probe";
}

// The program's variable of that name, or "(none)".
std::string ProgramValue(const std::string& name) {
    for (CInstance* controller : InstancesOf(kObjectMainCodeCtrl)) {
        const RValue names = Rh_Get(controller, g_var_vari);
        const int size = names.Kind() == VALUE_ARRAY ? Array_Length(names.pArray) : 0;
        for (int v = 0; v < size; ++v)
            if (Field(controller, g_var_vari, v) == name) return Field(controller, g_var_val, v);
    }
    return "(none)";
}

// The mouse on an element as the program asks about it every frame: pressed
// ("stato cliccato") in the frame of the press, held ("cliccato") from the
// next one, over it while the pointer stays, left in the one frame it goes;
// the element last clicked stays known after the release. A negative answer
// is "-4".
TEST_F(ObjectDefinitionsRun, TheProgramAsksAboutTheMouseOnItsElements) {
    std::vector<std::string> seen;
    std::string id;
    Run("INIZIA\ncrea un esemplare --> (NOME: palla) (X: 400) (Y: 300) (IMMAGINE: 55)\n"
        "CICLO CONTINUO\n"
        "c = ottieni risultato controllo se elemento è stato cliccato --> (ELEMENTO: palla)\n"
        "h = ottieni risultato controllo se elemento è cliccato --> (ELEMENTO: palla) (TASTO: \"sinistro\")\n"
        "d = ottieni risultato controllo se elemento è cliccato --> (ELEMENTO: palla) (TASTO: \"destro\")\n"
        "e = ottieni risultato controllo se il mouse è entrato in questo elemento --> (ELEMENTO: palla)\n"
        "u = ottieni risultato controllo se il mouse è uscito da questo elemento --> (ELEMENTO: palla)\n"
        "l = ottieni ultimo esemplare cliccato\n"
        "r = ottieni ultimo esemplare cliccato --> (TASTO: \"destro\")\n",
        14, [&](int frames) {
            switch (frames) {
                case 3: IO_OnMouseMove(420, 320); break;
                case 5: IO_OnMouseDown(1, 420, 320); break;
                case 8: IO_OnMouseUp(1, 420, 320); break;
                case 10: IO_OnMouseMove(900, 650); break;
            }
            if (CInstance* e = Named(kObjectElement, "palla")) id = Rh_String(Rh_GetBuiltin(e, g_var_id));
            // The answers of the frame just drawn.
            if (frames >= 4 && frames <= 12) {
                std::string row;
                for (const char* name : {"c", "h", "d", "e", "u"}) row += ProgramValue(name) + " ";
                seen.push_back(row + (ProgramValue("l").empty() ? "-" : ProgramValue("l") == id ? "palla" : "?") +
                               (ProgramValue("r").empty() ? " -" : " ?"));
            }
        });
    const std::vector<std::string> expected = {
        "-4 -4 -4 1 -4 - -",      // frame 3 drawn: the pointer over it
        "-4 -4 -4 1 -4 - -",      // 4
        "1 -4 -4 1 -4 palla -",   // 5: pressed
        "-4 1 -4 1 -4 palla -",   // 6: held
        "-4 1 -4 1 -4 palla -",   // 7
        "-4 -4 -4 1 -4 palla -",  // 8: released
        "-4 -4 -4 1 -4 palla -",  // 9
        "-4 -4 -4 -4 1 palla -",  // 10: the pointer left
        "-4 -4 -4 -4 -4 palla -", // 11
    };
    EXPECT_EQ(seen, expected);
}

// A press and its release that the window delivers within one frame, as a
// touchpad's tap arrives: the click is seen in that frame ("stato cliccato",
// never "cliccato"), is gone in the next, and the element is the last clicked.
TEST_F(ObjectDefinitionsRun, AClickPressedAndReleasedWithinOneFrameCounts) {
    std::vector<std::string> seen;
    std::string id, last, clicks;
    Run("INIZIA\ncrea un esemplare --> (NOME: palla) (X: 400) (Y: 300) (IMMAGINE: 55)\n"
        "conta = 0\n"
        "CICLO CONTINUO\n"
        "c = ottieni risultato controllo se elemento è stato cliccato --> (ELEMENTO: palla)\n"
        "h = ottieni risultato controllo se elemento è cliccato --> (ELEMENTO: palla)\n"
        "se c = 1 allora\n"
        "aumenta conta di 1\n"
        ".\n"
        "l = ottieni ultimo esemplare cliccato\n",
        13, [&](int frames) {
            // What the frame just drawn read.
            if (frames >= 5 && frames <= 12) seen.push_back(ProgramValue("c") + " " + ProgramValue("h"));
            if (frames == 3) PushMouse(SDL_MOUSEMOTION, 420, 320);
            // Both wait in the window's queue, which the loop empties after
            // the next frame: the frame after that reads them together.
            if (frames == 5 || frames == 9) PushMouse(SDL_MOUSEBUTTONDOWN, 420, 320), PushMouse(SDL_MOUSEBUTTONUP, 420, 320);
            if (CInstance* e = Named(kObjectElement, "palla")) id = Rh_String(Rh_GetBuiltin(e, g_var_id));
            last = ProgramValue("l");
            clicks = ProgramValue("conta");
        });
    const std::vector<std::string> expected = {
        "-4 -4", "-4 -4",           // frames 5 and 6
        "1 -4",                     // 7: the first tap
        "-4 -4", "-4 -4", "-4 -4",  // 8 to 10
        "1 -4",                     // 11: the second tap
        "-4 -4",                    // 12
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(clicks, "2");
    EXPECT_EQ(last, id);
    EXPECT_FALSE(id.empty());
}

// Elements beyond an edge of the window: the program asks whether one has
// left or touches the edge, and moves those beyond an edge to the opposite
// one; an element on the edge itself is neither outside nor moved.
TEST_F(ObjectDefinitionsRun, ElementsBeyondTheWindowsEdgesWrapAround) {
    double rightX = -1, cornerX = -1, cornerY = -1, edgeX = -1;
    std::string leftOut, touching, inside;
    Run("INIZIA\n"
        "crea un esemplare --> (NOME: destra) (OGGETTO: onda) (X: 1100) (Y: 300)\n"
        "crea un esemplare --> (NOME: angolo) (OGGETTO: onda) (X: -5) (Y: -5)\n"
        "crea un esemplare --> (NOME: bordo) (OGGETTO: onda) (X: 1000) (Y: 300)\n"
        "crea un esemplare --> (NOME: fuori) (X: 1200) (Y: 300)\n"
        "crea un esemplare --> (NOME: sporge) (X: 980) (Y: 500) (IMMAGINE: 55)\n"
        "crea un esemplare --> (NOME: dentro) (X: 500) (Y: 500) (IMMAGINE: 55)\n"
        "CICLO CONTINUO\n"
        "o = ottieni risultato controllo se elemento è uscito dalla finestra --> (ELEMENTO: fuori)\n"
        "t = ottieni risultato controllo se elemento ha toccato il bordo del finestra --> (ELEMENTO: sporge)\n"
        "q = ottieni risultato controllo se elemento è uscito dalla finestra --> (ELEMENTO: dentro)\n"
        "trasporta elemento al lato opposto quando esce dalla finestra --> (ELEMENTO: onda)\n",
        5, [&](int frames) {
            if (frames != 4) return;
            if (CInstance* e = Named(kObjectElement, "destra")) rightX = Builtin(e, g_var_x);
            if (CInstance* e = Named(kObjectElement, "angolo")) {
                cornerX = Builtin(e, g_var_x);
                cornerY = Builtin(e, g_var_y);
            }
            if (CInstance* e = Named(kObjectElement, "bordo")) edgeX = Builtin(e, g_var_x);
            leftOut = ProgramValue("o");
            touching = ProgramValue("t");
            inside = ProgramValue("q");
        });
    EXPECT_EQ(rightX, 0);
    EXPECT_EQ(cornerX, 1000);
    EXPECT_EQ(cornerY, 700);
    EXPECT_EQ(edgeX, 1000);
    EXPECT_EQ(leftOut, "1");
    EXPECT_EQ(touching, "1");
    EXPECT_EQ(inside, "-4");
}

}  // namespace
