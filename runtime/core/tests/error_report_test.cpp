/*
 * These tests check how errors are formatted, raised or suppressed, and how debug text reaches its
 * sink. The fixture installs a raise handler that throws, so RaisedBy can catch a report and
 * return its message. The handler, sink and flags are global, so the fixture sets or clears them
 * around each test.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/error_report.h"

namespace {

struct Raised : std::runtime_error {
    using std::runtime_error::runtime_error;
};
void Throw(const char* message) { throw Raised(message); }

std::string g_debugText;
void CaptureDebug(const char* text) { g_debugText += text; }

class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override {
        Error_SetRaiseHandler(Throw);
        g_SuppressErrors = false;
        g_ErrorPending = false;
    }
    void TearDown() override {
        Error_SetRaiseHandler(nullptr);
        Debug_SetOutputSink(nullptr);
    }
};

std::string RaisedBy(void (*report)()) {
    try {
        report();
    } catch (const Raised& raised) {
        return raised.what();
    }
    // Reached only when the report came back to its caller, so a comparison with the expected
    // message then fails visibly.
    return "<returned>";
}

TEST_F(ErrorReport, FormatsAndDoesNotReturn) {
    EXPECT_EQ(RaisedBy([] { Error_Report("%s argument %d incorrect type (%s)", "f", 2, "ptr"); }),
              "f argument 2 incorrect type (ptr)");
    // User text is an argument, never a format.
    EXPECT_EQ(RaisedBy([] { Error_ReportText("100%s %d %n"); }), "100%s %d %n");
}

TEST_F(ErrorReport, LongMessageIsCutTo1023Bytes) {
    std::string message = RaisedBy([] { Error_Report("%s", std::string(1500, 'x').c_str()); });
    EXPECT_EQ(message, std::string(1023, 'x'));
}

TEST_F(ErrorReport, SuppressionOnlyMarksPending) {
    {
        ErrorSuppressScope suppress;
        EXPECT_FALSE(suppress.Pending());
        Error_Report("divide by zero");
        Error_ReportText("unable to mod by 0");
        EXPECT_TRUE(suppress.Pending());
        EXPECT_STREQ(Error_PendingText(), "unable to mod by 0") << "the last suppressed message is kept";
        {
            // Opening a nested scope clears the pending flag for its own use, although the outer
            // scope has already recorded an error.
            ErrorSuppressScope inner;
            EXPECT_FALSE(inner.Pending());
        }
        EXPECT_TRUE(g_ErrorPending) << "an inner scope restores the outer pending flag";
    }
    EXPECT_FALSE(g_SuppressErrors);
    EXPECT_FALSE(g_ErrorPending);
    EXPECT_EQ(RaisedBy([] { Error_Report("after"); }), "after");
}

// The exception is thrown directly, not reported, so only the scope's destructor can switch
// suppression off again.
TEST_F(ErrorReport, SuppressionUndoneWhenAnErrorUnwinds) {
    EXPECT_THROW(
        {
            ErrorSuppressScope suppress;
            throw Raised("unwinding");
        },
        Raised);
    EXPECT_FALSE(g_SuppressErrors);
}

TEST_F(ErrorReport, DebugPrintfWritesWholeText) {
    g_debugText.clear();
    Debug_SetOutputSink(CaptureDebug);
    Debug_Printf("%d%%\n", 50);
    // Longer than the 1023 bytes at which an error message is cut, to show that debug output has
    // no such limit.
    std::string big(3000, 'y');
    Debug_Printf("%s|", big.c_str());
    EXPECT_EQ(g_debugText, "50%\n" + big + "|");
}

}  // namespace
