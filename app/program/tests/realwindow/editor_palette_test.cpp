// Inserting with a real pointer: the press on an item that lies over the
// code box is the item's, so the key typed next, and the next insertion, go
// behind the inserted text; and so for every road that puts a text in.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/program/tests/realwindow/real_window.h"

namespace {

std::string WithoutReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST_F(RealWindowTest, TypingAfterTwoIncrementConstructsGoesBehindEach) {
    if (!StartOrvena()) return;
    const std::string up = "aumenta nome_della_variabile di 10 ";
    std::string expected;
    for (int round = 0; round < 2; ++round) {
        // The constructs' icon opens its items; "aumenta" lies over the code box.
        Rw_HoldClick(rw, 370, 23, "0.1");
        ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(80, 410, 110, 436, [](uint32_t c) { return c != 0xFFFFFFu; }) > 100; }));
        Rw_HoldClick(rw, 110, 455, "0.12");
        expected += up;
        ASSERT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == expected; })) << Rw_Backup(rw);
        Rw_Type(rw, "Z", 30);
        expected += "Z";
        ASSERT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == expected; })) << Rw_Backup(rw);
    }
    Rw_Shot(rw, "constructs.png");
}

// In the middle of the text the key typed next goes right behind the
// construct too, not at the end of the program.
TEST_F(RealWindowTest, TypingAfterAConstructInsertedMidTextGoesBehindIt) {
    if (!StartOrvena()) return;
    Rw_Click(rw, 400, 58);
    Rw_Type(rw, "abc\ndef", 30);
    ASSERT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == "abc\ndef"; })) << Rw_Backup(rw);
    std::string seen;
    Rw_Key(rw, "Up End", 40);
    ASSERT_TRUE(Rw_CursorAt(rw, "abc\ndef", 3, seen)) << ::testing::PrintToString(seen);
    Rw_HoldClick(rw, 370, 23, "0.1");
    ASSERT_TRUE(Rw_WaitFor([&] { return Rw_Shot(rw).Count(80, 410, 110, 436, [](uint32_t c) { return c != 0xFFFFFFu; }) > 100; }));
    Rw_HoldClick(rw, 110, 455, "0.12");
    const std::string inserted = "abcaumenta nome_della_variabile di 10 \ndef";
    ASSERT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == inserted; })) << Rw_Backup(rw);
    Rw_Type(rw, "Z", 30);
    EXPECT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == "abcaumenta nome_della_variabile di 10 Z\ndef"; }))
        << Rw_Backup(rw);
    Rw_Shot(rw, "mid-text.png");
}

}  // namespace

// Every road that puts a text in at the cursor, pressed as a student presses
// it with the cursor inside the code: the text goes in there (a hint bar
// label at the end of the cursor's call), its panel closes, and the key typed
// next, with no click into the code between, lands right behind it (not lost,
// not at the program's end). Each press waits for its level to be drawn.
namespace {

struct Press {
    int x, y;  // room coordinates
    int button = 1;
    int seenX = -1, seenY = -1;  // where it shows it is drawn, when not under the press
};
struct InsertRoad {
    const char* what;
    const char* code;  // typed first, the cursor then put at `cursor`
    size_t cursor;
    std::vector<Press> presses;  // the icon, then each level down to what inserts
    const char* inserted;        // what goes in at the cursor
};

void PrintTo(const InsertRoad& road, std::ostream* os) { *os << road.what; }

bool Drawn(const RwImage& shot, const Press& p) {
    const int x = p.seenX < 0 ? p.x : p.seenX, y = p.seenY < 0 ? p.y : p.seenY;
    return shot.Count(x - 6, y - 6, x + 6, y + 6, [](uint32_t c) { return c != 0xFFFFFFu; }) > 60;
}

}  // namespace

const char* const kRgb = "c = ottieni colore rgb -->\ndef";
const InsertRoad kInsertRoads[] = {
    {"Costrutti", "abc\ndef", 3, {{370, 23}, {110, 455}}, "aumenta nome_della_variabile di 10 "},
    {"Colori", "abc\ndef", 3, {{550, 23}, {245, 103}}, " rosso "},
    {"Suoni", "abc\ndef", 3, {{630, 23}, {495, 118}}, "suono beep1 "},
    {"Variabili", "abc\ndef", 3, {{710, 23}, {575, 118}}, "x del mouse "},
    {"TastieraSimboli", "abc\ndef", 3, {{950, 23}, {762, 123}}, "("},
    // The white key's face is white: the panel beside it shows the piano.
    {"NoteMusicali", "abc\ndef", 3, {{590, 23}, {325, 500, 1, 262, 500}}, "Do "},
    // Between the two columns of fonts lies their panel.
    {"TipiDiCarattere", "abc\ndef", 3, {{670, 23}, {325, 133, 1, 640, 140}}, "Comic Sans "},
    // A group, its first category, its first function.
    {"Funzioni", "abc\ndef", 3, {{410, 23}, {370, 128}, {547, 102}, {890, 89}}, "disegna cerchio -->  "},
    // The code box's own menu: a right press on the cursor's line (its
    // band is drawn), then "Incolla", the third entry below the press.
    {"Incolla", "abc\ndef", 3, {{300, 58, 3}, {350, 181}}, "XY"},
    // The template of the call on the cursor's line; "(ROSSO:)" is its
    // 41st character, seven pixels each from x 35.
    {"HintBar", kRgb, 26, {{325, 685}}, "(ROSSO:) "},
};

class TypingAfterAnInsert : public RealWindowTest, public ::testing::WithParamInterface<InsertRoad> {};

TEST_P(TypingAfterAnInsert, TheNextKeyLandsRightBehindTheInsertedText) {
    const InsertRoad& road = GetParam();
    if (!StartOrvena()) return;
    ASSERT_TRUE(Rw_SetClipboard(rw, "XY")) << "xclip could not offer the text";
    const std::string code = road.code;
    Rw_HoldClick(rw, 400, 58, "0.1");
    Rw_Type(rw, code, 30);
    ASSERT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == code; })) << Rw_Backup(rw);
    std::string seen;
    Rw_Key(rw, "Up End", 40);
    ASSERT_TRUE(Rw_CursorAt(rw, code, road.cursor, seen)) << ::testing::PrintToString(seen);
    for (size_t k = 0; k < road.presses.size(); ++k) {
        const Press& p = road.presses[k];
        ASSERT_TRUE(Rw_WaitFor([&] { return Drawn(Rw_Shot(rw), p); })) << "level " << k << " not drawn";
        if (p.button == 1)
            Rw_HoldClick(rw, p.x, p.y, "0.12");
        else
            Rw_Click(rw, p.x, p.y, p.button);
    }
    const std::string in = code.substr(0, road.cursor) + road.inserted + code.substr(road.cursor);
    ASSERT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == in; }))
        << ::testing::PrintToString(Rw_Backup(rw));
    Rw_Type(rw, "Z", 30);
    const std::string typed = code.substr(0, road.cursor) + road.inserted + "Z" + code.substr(road.cursor);
    EXPECT_TRUE(Rw_WaitFor([&] { return WithoutReturns(Rw_Backup(rw)) == typed; }))
        << ::testing::PrintToString(Rw_Backup(rw));
    Rw_Shot(rw, "typed.png");
}

INSTANTIATE_TEST_SUITE_P(Roads, TypingAfterAnInsert, ::testing::ValuesIn(kInsertRoads),
                         [](const ::testing::TestParamInfo<InsertRoad>& info) { return std::string(info.param.what); });
