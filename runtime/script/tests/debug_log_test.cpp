// The development tool's feeds: the log queue's bound, a message's length
// and the console capture's whole-line rule.
#include "runtime/script/debug_log.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/data/game_image.h"

namespace {

// The queue depends on two globals that belong to the game, so their values are saved, set to let
// messages through, and put back afterwards.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_model = g_NewGameModel;
        m_quiet = g_GameHeader.debuggerQuiet;
        g_NewGameModel = true;
        g_GameHeader.debuggerQuiet = 0;
        DebugLog_Reset();
    }
    void TearDown() override {
        DebugLog_Reset();
        g_NewGameModel = m_model;
        g_GameHeader.debuggerQuiet = m_quiet;
    }
    bool m_model = false;
    uint8_t m_quiet = 0;
};

TEST_F(DebugLogTest, TheQueueHoldsAtMost4096MessagesUntilItIsEmptied) {
    // Ids run from 0 to 4096, one more than fits. The last entry being 4095 shows that a full
    // queue refuses the newest message and keeps the oldest.
    for (int i = 0; i < 4097; ++i) Debug_QueueLogMessage(DebugLogKind::Graphics, "Free surface (id %i)", i);
    ASSERT_EQ(DebugLog_Entries().size(), 4096u);
    EXPECT_EQ(DebugLog_Entries().back().text, "Free surface (id 4095)") << "the 4097th is dropped";
    EXPECT_EQ(DebugLog_Entries().back().kind, 4);
    DebugLog_Clear();
    // Emptying the queue makes room again; the bound is on what is waiting, not on a running
    // total.
    Debug_QueueLogMessage(DebugLogKind::Program, "%s", "again");
    ASSERT_EQ(DebugLog_Entries().size(), 1u);
    EXPECT_EQ(DebugLog_Entries()[0].text, "again");
}

TEST_F(DebugLogTest, AMessageIsCutAt511CharactersAndQuietOrOldGamesQueueNothing) {
    Debug_QueueLogMessage(DebugLogKind::Program, "%s", std::string(600, 'x').c_str());
    ASSERT_EQ(DebugLog_Entries().size(), 1u);
    EXPECT_EQ(DebugLog_Entries()[0].text, std::string(511, 'x'));
    // Each switch is tried alone: first quiet with the new model, then the old model with quiet
    // off again. Either one is enough to block a message, so the count stays at 1.
    g_GameHeader.debuggerQuiet = 1;
    Debug_QueueLogMessage(DebugLogKind::GameFlow, "Game restarted");
    g_GameHeader.debuggerQuiet = 0;
    g_NewGameModel = false;
    Debug_QueueLogMessage(DebugLogKind::GameFlow, "Game restarted");
    EXPECT_EQ(DebugLog_Entries().size(), 1u);
}

TEST_F(DebugLogTest, AConsoleLineThatDoesNotFitIsDroppedWholeAndAShorterOneStillFits) {
    // No buffer exists before the first captured line, and taking from that state gives an empty
    // string.
    EXPECT_EQ(DebugConsole_CaptureCapacity(), 0);
    EXPECT_EQ(DebugConsole_TakeCapture(), "");
    // With 32,000 bytes held, 767 more make 32,767 and are refused, while 766 make 32,766 and fit.
    // A refused line leaves the earlier content in place and does not block later ones.
    const std::string first(32000, 'a'), tooLong(767, 'b'), fits(766, 'c');
    Debug_CaptureConsoleLine(first.c_str());
    Debug_CaptureConsoleLine(tooLong.c_str());  // 32,767 in all: not below the limit
    Debug_CaptureConsoleLine(fits.c_str());
    EXPECT_EQ(DebugConsole_CaptureCapacity(), 32768);
    EXPECT_EQ(DebugConsole_TakeCapture(), first + fits) << "the long line dropped whole, the shorter one taken";
    EXPECT_EQ(DebugConsole_TakeCapture(), "") << "taking empties it";
    Debug_CaptureConsoleLine("again\n");
    EXPECT_EQ(DebugConsole_TakeCapture(), "again\n");
}

}  // namespace
