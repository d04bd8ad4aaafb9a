/*
 * Runtime errors are raised and reported here in each state the host can be in, and the tests
 * check the text, log line, dialog, exception or exit code that results. Error_RaiseRuntime throws
 * a script exception once the game's variables are bound, unless told not to throw; otherwise the
 * error is reported directly, which logs it, records it and may end the game. Exceptions nobody
 * caught go to a handler that ends the process. The fixture replaces the exit handler with one
 * that throws, and resets the global error state around each test.
 */
#include "runtime/host/error_runtime.h"

#include <stdexcept>

#include <string>

#include "runtime/core/array.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/exception_value.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"
#include "runtime/world/event_dispatch.h"

namespace {

// Carries the exit code out of the code under test to the catch block that checks it.
struct ExitCalled {
    int code;
};
void ThrowExit(int code) {
    // Throwing leaves the code under test at the point where the process would have ended, so
    // nothing after it runs and the test can go on.
    throw ExitCalled{code};
}

class ErrorRuntimeTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Not ready until a case makes it so: a game an earlier test ran in
        // this process leaves its variables bound.
        Code_Variable_Free();
        Error_ResetState();
        g_QuitPosted = false;
        // A fatal report overwrites the pending room, so the value found here is put back in
        // TearDown.
        m_savedNewRoom = g_NewRoom;
        g_NewRoom = -1;
        m_previousExit = Host_SetExitHandler(ThrowExit);
    }
    void TearDown() override {
        Host_SetExitHandler(m_previousExit);
        g_NewRoom = m_savedNewRoom;
        Error_ResetState();
        g_RunnerFlags.headless = false;
        // The test with an unhandled-exception handler leaves this flag set, and while it is set
        // the error log line is left out.
        g_SuppressErrors = false;
        Code_Variable_Free();
        HostTest::TearDown();
    }
    // The runtime is ready once the game's variables are bound.
    static void MakeRuntimeReady() { Code_Variable_Init(1, 0, 0); }

    int ErrorLines() const {
        int count = 0;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test: a line that merely contains the marker is not counted.
        for (const CapturedLine& line : g_capturedLines)
            if (line.console == HostConsole::Runner && line.text.rfind("ERROR!!! :: ", 0) == 0) ++count;
        return count;
    }

    HostExitHandler m_previousExit = nullptr;
    int m_savedNewRoom = -1;
};

TEST_F(ErrorRuntimeTest, HeadersNameWhereTheErrorHappened) {
    // The context lists event type, number, object and action index, then a shader name and stage.
    // The action index counts from 0 and is printed from 1: {9, 65, 0, 2} is a key press of key 65
    // at action number 3. Types -2 and 100000 select the room creation and time line texts, and a
    // shader name with stage 0 or 1 selects the vertex or fragment header.
    struct Case {
        const char* name;
        ErrorContext context;
        const char* expected;
    } cases[] = {
        {"before any event",
         {},
         "ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nboom\n"},
        {"step event",
         {3, 0, 4, 0},
         "ERROR in\naction number 1\nof  Step Event0\nfor object <undefined>:\n\n\nboom\n"},
        {"key press",
         {9, 65, 0, 2},
         "ERROR in\naction number 3\nof Key Press Event for A-key Key\nfor object <undefined>:\n\n\nboom\n"},
        {"room creation code",
         {-2, 0, -1, 0},
         "FATAL ERROR in Room Creation Code for room <undefined>\n\n\nboom\n\n"},
        {"vertex shader",
         {-1, 0, -1, 0, "sh_glow", 0},
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n\n"},
        {"fragment shader",
         {-1, 0, -1, 0, "sh_glow", 1},
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n\n"},
        {"time line",
         {100000, 30, 2, 1},
         "ERROR in\naction number 2\nat time step30\nof time line <undefined>:\n\n\nboom\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once the game is ending further errors are dropped, so each case has to start from a
        // fresh state.
        Error_ResetState();
        g_ErrorContext = c.context;
        Error_RaiseRuntime("boom", false, true);
        EXPECT_EQ(std::string(Error_LastText()), c.expected);
    }
}

TEST_F(ErrorRuntimeTest, TheDispatchersRunningEventIsTheContext) {
    // Restored by hand at the end of the test, because TearDown does not touch the dispatcher's
    // globals.
    int32_t saved[] = {g_EventType, g_EventNumber, g_EventObject};
    g_EventType = 2;
    g_EventNumber = 5;
    g_EventObject = -1;
    // The event comes from the dispatcher but the action still comes from here, so index 1 prints
    // as "action number 2" above the alarm text.
    g_ErrorContext.actionIndex = 1;
    Error_RaiseRuntime("late", false, true);
    EXPECT_STREQ(
        Error_LastText(),
        "ERROR in\naction number 2\nof Alarm Event for alarm 5\nfor object <undefined>:\n\n\nlate\n");
    g_ErrorContext = {-1, 0, -1, 0, "sh", 1};  // the shader compiler's context wins
    Error_RaiseRuntime("compile", false, true);
    EXPECT_EQ(std::string(Error_LastText()).rfind("FATAL ERROR in Fragment Shader compilation", 0), 0u);
    g_EventType = saved[0];
    g_EventNumber = saved[1];
    g_EventObject = saved[2];
}

TEST_F(ErrorRuntimeTest, DirectReportShowsLogsRecordsAndEndsTheGame) {
    m_dialogs.Answer(1);
    Error_RaiseRuntime("first", true, false);  // not ready: reported directly
    ASSERT_EQ(m_dialogs.requests.size(), 1u);
    EXPECT_EQ(m_dialogs.requests[0].kind, DialogKind::Error);
    EXPECT_FALSE(m_dialogs.requests[0].ignoreAllowed);
    // Copied into a string so that the last check compares against the first report's text
    // whatever the second call does.
    std::string text = Error_LastText();
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_TRUE(Logged(HostConsole::Runner, "ERROR!!! :: " + text + "\n"));
    EXPECT_TRUE(Error_Occurred());
    EXPECT_TRUE(Error_IsEnding());
    // The pending room doubles as the request to end the game; SetUp had put it at -1.
    EXPECT_EQ(g_NewRoom, -400);
    EXPECT_TRUE(g_QuitPosted);

    Error_ShowMessage("second", true);  // the game is ending: nothing at all
    EXPECT_EQ(m_dialogs.requests.size(), 1u);
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_EQ(std::string(Error_LastText()), text);
}

TEST_F(ErrorRuntimeTest, IgnoreKeepsTheGameGoingAbortEndsIt) {
    m_dialogs.Answer(0);  // Ignore
    Error_ShowMessage("soft", false);
    EXPECT_TRUE(m_dialogs.requests.back().ignoreAllowed);
    EXPECT_FALSE(Error_IsEnding());
    EXPECT_FALSE(g_QuitPosted);
    m_dialogs.Answer(1);  // Abort
    Error_ShowMessage("soft again", false);
    EXPECT_TRUE(Error_IsEnding());

    // The abort above left the game ending, and in that state the next message would not reach a
    // dialog.
    Error_ResetState();
    g_Options.errorDialogMode = true;  // every error is fatal, Ignore hidden
    Error_ShowMessage("soft", false);
    EXPECT_FALSE(m_dialogs.requests.back().ignoreAllowed);
    EXPECT_TRUE(Error_IsEnding());
}

TEST_F(ErrorRuntimeTest, HiddenErrorsStillLogRecordAndEnd) {
    // Each pass hides the dialog by one means alone: pass 0 turns off showErrors with headless
    // off, pass 1 turns headless on with showErrors on.
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode ? "headless" : "-noerrors");
        Error_ResetState();
        g_RunnerFlags.headless = mode == 1;
        g_Options.showErrors = mode == 1;
        Error_ShowMessage("quiet", true);
        EXPECT_TRUE(m_dialogs.requests.empty());
        EXPECT_STREQ(Error_LastText(), "quiet");
        EXPECT_TRUE(Error_IsEnding());
    }
    // One line from each pass. The count must stay at 2 after the suppressed error below, although
    // that error is still recorded as having occurred.
    EXPECT_EQ(ErrorLines(), 2);

    // While errors are suppressed the log line is left out.
    Error_ResetState();
    g_SuppressErrors = true;
    Error_ShowMessage("suppressed", false);
    g_SuppressErrors = false;
    EXPECT_EQ(ErrorLines(), 2);
    EXPECT_TRUE(Error_Occurred());
}

TEST_F(ErrorRuntimeTest, ReadyRuntimeRaisesTheExceptionWithTheCallStack) {
    JSObjectScope scope;
    MakeRuntimeReady();
    g_ErrorContext = {3, 0, 0, 0};
    // The frames stand for a running call stack for as long as they are in scope. The one made
    // last is the innermost, so the trace lists the script first and the event second. A line of
    // -1 means no line is known, and the "(line N)" part is then left out.
    StackTraceFrame event("kxl_Object_o_Step_0", 12);
    StackTraceFrame script("kxl_Script_helper", -1);
    try {
        Error_RaiseRuntime("bad thing", true, false);
        // Reached when nothing was thrown, so a plain direct report fails the test.
        FAIL() << "not raised";
    } catch (const QVKXLException& exception) {
        const RValue& value = exception.m_value;
        ASSERT_TRUE(QVKXLException_Is(&value));
        EXPECT_STREQ(value.pObj->FindMemberByName("message")->CStrOrEmpty(), "bad thing");
        EXPECT_STREQ(value.pObj->FindMemberByName("script")->CStrOrEmpty(), "kxl_Script_helper");
        // The same layout as a direct report, but without the line break after the message.
        EXPECT_STREQ(value.pObj->FindMemberByName("longMessage")->CStrOrEmpty(),
                     "ERROR in\naction number 1\nof  Step Event0\nfor object <undefined>:\n\n\nbad thing");
        RValue* trace = value.pObj->FindMemberByName("stacktrace");
        ASSERT_EQ(Array_Length(trace->pArray), 2);
        EXPECT_STREQ(Array_ElementAt(trace->pArray, 0)->CStrOrEmpty(), "kxl_Script_helper");
        EXPECT_STREQ(Array_ElementAt(trace->pArray, 1)->CStrOrEmpty(), "kxl_Object_o_Step_0 (line 12)");
    }
    // Raising leaves the report state untouched, since script code may still catch the exception.
    EXPECT_FALSE(Error_Occurred());  // raised, not reported

    // noThrow reports directly even when ready.
    Error_RaiseRuntime("direct", false, true);
    EXPECT_TRUE(Error_Occurred());
}

TEST_F(ErrorRuntimeTest, ErrorReportRaisesOnceInstalled) {
    JSObjectScope scope;
    MakeRuntimeReady();
    // Both handlers are emptied first, so what is found in them afterwards was put there by the
    // install call.
    ErrorRaiseHandler saved = Error_SetRaiseHandler(nullptr);
    EventErrorHandler savedEvents = Event_SetUnhandledHandler(nullptr);
    Error_InstallRuntimeReporter();
    EXPECT_THROW(Error_Report("value %d", 3), QVKXLException);
    // An error escaping an event handler ends the process through the unhandled handler.
    EventErrorHandler installed = Event_SetUnhandledHandler(savedEvents);
    ASSERT_NE(installed, nullptr);
    RValue value{3.0};
    QVKXLException escaped;
    escaped.m_value = value;
    // The thrown value is the number 3, and its text plus a line break becomes the reported error.
    // The exit handler then throws in place of ending the process.
    EXPECT_THROW(installed(std::make_exception_ptr(escaped)), ExitCalled);
    EXPECT_STREQ(Error_LastText(), "3\n");
    // An exception that is not a script exception comes out again with its own type and does not
    // reach the exit handler.
    EXPECT_THROW(installed(std::make_exception_ptr(std::runtime_error("other"))), std::runtime_error);
    Error_SetRaiseHandler(saved);
}

TEST_F(ErrorRuntimeTest, InterpreterFrameAddsItsLineAndActionNumber) {
    // Stands in for an interpreter that is running code: returning true says the filled-in details
    // are valid.
    InterpreterErrorQuery previous = Error_SetInterpreterQuery([](InterpreterErrorInfo* info) {
        info->debugInfo = true;
        info->line = 9;
        info->scriptName = "kxl_Object_o_Step_3";
        info->codeName = "code_o";
        info->sourceLine = "x = y / 0;";
        return true;
    });
    // Action index 0 would print as action number 1. The expected 3 comes from the end of the
    // script name supplied by the query.
    g_ErrorContext = {3, 0, 0, 0};
    Error_RaiseRuntime("div", false, true);
    // Put back before the check, so a failing comparison cannot leave the query installed for
    // later tests.
    Error_SetInterpreterQuery(previous);
    EXPECT_STREQ(Error_LastText(),
                 "ERROR in\naction number 3\nof  Step Event0\nfor object <undefined>:\n\n\ndiv\n"
                 " at code_o (line 9) - x = y / 0;\n");
}

TEST_F(ErrorRuntimeTest, UnhandledExceptionEndsTheProcess) {
    JSObjectScope scope;
    // An exception struct: its long message between two rules, then the stack.
    const char* stack[] = {"kxl_Script_a (line 2)", "kxl_Script_b"};
    RValue exception;
    // The two stack lines are passed with their count, and the report prints them below the
    // closing rule in the same order.
    QVKXLException_Create(&exception, "m", "the long message\n", "kxl_Script_a", 2, stack, 2);
    std::string rule(92, '#');
    try {
        Code_HandleUnhandledException(exception);
        FAIL();
    } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    EXPECT_EQ(std::string(Error_LastText()),
              rule + "\nthe long message\n" + rule + "\nkxl_Script_a (line 2)\nkxl_Script_b\n");
    // Ending the process still shows the error once.
    EXPECT_EQ(m_dialogs.requests.size(), 1u);

    // Any other value: its text and a line break.
    Error_ResetState();
    RValue plain{2.5};
    try {
        Code_HandleUnhandledException(plain);
    } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    EXPECT_STREQ(Error_LastText(), "2.5\n");
}

TEST_F(ErrorRuntimeTest, UnhandledHandlerDecidesTheExitCode) {
    JSObjectScope scope;
    RValue handler;
    // The native function answers 7 through its result, and that number becomes the exit code in
    // place of the usual 1.
    handler.pObj = JS_NewNativeFunction(
        [](RValue& result, CInstance*, CInstance*, int, RValue*) { result = 7.0; }, 1, false);
    // The object pointer alone does not make a value; the kind has to say that it holds a struct.
    handler.kind = VALUE_STRUCT;
    RValue previous;
    JS_SetUnhandledExceptionHandler(&handler, &previous);
    RValue thrown{1.0};
    try {
        Code_HandleUnhandledException(thrown);
        FAIL();
    } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 7);
    }
    // With a handler installed the error is left to it: no dialog appears and further error output
    // is suppressed. TearDown clears the flag.
    EXPECT_TRUE(g_SuppressErrors);
    EXPECT_TRUE(m_dialogs.requests.empty());
    JS_ResetExceptionState();
}

TEST_F(ErrorRuntimeTest, DialogTextBreaksLinesOnce) {
    const std::string rule = "\r\n___________________________________________\r\n";
    // Two line feeds in a row collapse to one break and three give two, as the first pair counts
    // once. A carriage return and line feed in either order also count as one break. An empty text
    // still gets the leading rule.
    struct Case {
        const char* text;
        const char* body;
    } cases[] = {
        {"one\n\ntwo", "one\r\ntwo"},
        {"one\n\n\ntwo", "one\r\n\r\ntwo"},
        {"a\r\nb\n\rc", "a\r\nb\r\nc"},
        {"\tx", "       x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Error_LayoutDialogText(c.text), rule + c.body);
    }
    // The second argument allows Ignore here, whereas true in Error_ShowMessage means fatal and
    // takes Ignore away.
    Error_ShowDialog("shown", true);
    EXPECT_EQ(Error_DialogRequestText(), rule + "shown");
    EXPECT_TRUE(Error_DialogRequestIgnoreAllowed());
    EXPECT_EQ(m_dialogs.requests.back().text, rule + "shown");
}

TEST_F(ErrorRuntimeTest, AConnectedDebuggerTakesTheErrorInsteadOfTheDialog) {
    // Static, so the lambda can write to it without a capture.
    static std::string handed;
    ErrorDebuggerHandOver previous = Error_SetDebuggerHandOver([](const char* text) {
        handed = text;
        return true;
    });
    // Abort would end the game if the dialog were asked, so the game still running below shows
    // that the debugger took the error first.
    m_dialogs.Answer(1);
    Error_ShowMessage("fatal for the dialog", false);
    Error_SetDebuggerHandOver(previous);
    EXPECT_TRUE(m_dialogs.requests.empty());
    EXPECT_NE(handed.find("fatal for the dialog"), std::string::npos);
    EXPECT_FALSE(Error_IsEnding());
    // Handing the error over still counts as an error having occurred.
    EXPECT_TRUE(Error_Occurred());
}

TEST_F(ErrorRuntimeTest, DisplayNames) {
    // The cases sit on the edges of the ranges. For the other events, 12 is user event 2, so that
    // range starts at 10, and unknown numbers keep the prefix of their group: 59 reads as an other
    // event, 64 as an async one.
    struct Case {
        int32_t type, number;
        const char* name;
    } events[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 4, "Alarm Event for alarm 4"},
        {4, 2, " Step Event<undefined>"},
        {5, 1, "Keyboard Event for <any key> Key"},
        {6, 23, "Mouse Event for Joystick 1 Button 3"},
        {6, 20, "Mouse Event for <unknown>"},
        {7, 12, "Other Event: User Defined 2"},
        {7, 59, "Other Event: <unknown>"},
        {7, 63, "Async Event: Dialog"},
        {7, 64, "Async Event: <unknown>"},
        {8, 0, "Draw Event"},
        {10, 100, "Key Release Event for Keypad-4 Key"},
        {14, 0, "PreCreate Event"},
        {11, 0, "<Unknown Event>"},
    };
    for (const Case& c : events) EXPECT_STREQ(Event_GetDisplayName(c.type, c.number), c.name);
    // Digits and letters use their character codes, keypad digits start at 96 (105 is Keypad-9),
    // and the function keys run from 112 to 123, so 124 is already unknown.
    struct Key {
        int32_t key;
        const char* name;
    } keys[] = {{0, "<no key>"}, {48, "0-key"},    {90, "Z-key"},      {105, "Keypad-9"}, {112, "F1"},
                {123, "F12"},    {46, "<Delete>"}, {124, "<unknown>"}, {97 - 32, "A-key"}};
    for (const Key& k : keys) EXPECT_STREQ(Key_GetDisplayName(k.key), k.name);
    // View events carry the view index in their last digit: 47 is outside view 7 and 50 is
    // boundary view 0.
    EXPECT_STREQ(OtherEvent_GetDisplayName(47), "Outside View 7");
    EXPECT_STREQ(OtherEvent_GetDisplayName(50), "Boundary View 0");
    EXPECT_STREQ(Mouse_GetDisplayName(43), "Joystick 2 Button 8");
}

}  // namespace
