// Inserting constructs with a real pointer: the press on an item that lies
// over the code box is the item's, so the key typed next, and the next
// insertion, go behind the inserted text.
#include <algorithm>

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
