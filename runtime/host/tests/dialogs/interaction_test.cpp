/*
 * Calls the interaction builtins by name through the function table and checks what they ask of
 * the dialog host, of the services given to them and of the highscore table. Set-up empties the
 * function table and registers this module alone, so positions and counts can be checked exactly.
 * Dialog requests end in m_dialogs, which also hands out the queued answers, while file
 * permissions and drawing go to lambdas that a test puts into g_InteractionServices. Both tables
 * are global, so a test that registers again has to free the function table first.
 */
#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/highscore.h"
#include "runtime/host/interaction.h"
#include "runtime/host/tests/recorded_dialogs.h"
#include "runtime/input/tests/input_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/window/window_services.h"

namespace {

class InteractionTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        g_InteractionServices = {};
        Code_Function_Free();
        InteractionFunctions_Register();
    }
    void TearDown() override {
        Code_Function_Free();
        g_InteractionServices = {};
        InputTest::TearDown();
    }
    // Calls a builtin by name; the result starts as the prepared value.
    static RValue Call(const char* name, std::vector<RValue> args, RValue prepared = RValue()) {
        int index = Code_Function_FindBuiltin(name);
        // An unknown name fails the test but is not called; the caller gets the prepared value
        // back. A known routine runs with null for both instances.
        EXPECT_GE(index, 0) << name;
        RValue result = prepared;
        if (index >= 0)
            Code_Function_Entry(index)->m_routine(result, nullptr, nullptr, int(args.size()), args.data());
        return result;
    }
    // The marker keeps a result that is not a string from passing as an empty text, which is what
    // a cancelled chooser returns.
    static std::string Text(const RValue& v) {
        const char* s = v.Kind() == VALUE_STRING ? v.CStrOrNull() : nullptr;
        return s ? s : "<not a string>";
    }
    RecordedDialogs m_dialogs;
};

// At namespace scope so that the captureless raise handler can reach it; it outlives a test and is
// cleared before use.
std::vector<std::string> g_raised;

}  // namespace

TEST_F(InteractionTest, RegistersTheModuleInItsOrder) {
    const char* expected[] = {"show_message", "show_question", "show_message_async", "show_question_async",
                              "show_error",   "show_info",     "load_info",          "highscore_clear"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(Code_Function_Entry(i)->m_name, expected[i]) << i;
    int virtualShow = Code_Function_FindBuiltin("keyboard_virtual_show");
    EXPECT_EQ(virtualShow, Code_Function_FindBuiltin("mouse_wheel_down") + 1);
    EXPECT_EQ(Code_Function_Entry(virtualShow)->m_argc, 4);
    EXPECT_EQ(Code_Function_Entry(Code_Function_FindBuiltin("device_mouse_dbclick_enable"))->m_argc, 0);
    EXPECT_EQ(Code_Function_Count(), 46);

    // Registration asks newerGeneration whether to add some of the functions. Answering false
    // leaves out four, 46 - 4 = 42, with the virtual keyboard's among them.
    Code_Function_Free();
    g_InputServices.newerGeneration = [] { return false; };
    InteractionFunctions_Register();
    EXPECT_EQ(Code_Function_Count(), 42);
    EXPECT_EQ(Code_Function_FindBuiltin("keyboard_virtual_show"), -1);
}

TEST_F(InteractionTest, MessagesShowPrintableTextAndClearInput) {
    // The key goes down and a frame passes, so it counts as held when the message opens.
    IO_OnKeyDown(65, false);
    Frame();
    // A number with a fraction is shown with two decimals, 3.5 as "3.50", and a whole one without,
    // 12.0 as "12".
    for (auto [value, shown] : {std::pair{RValue(3.5), "3.50"}, std::pair{RValue(12.0), "12"}}) {
        m_dialogs.Answer(1);
        Call("show_message", {value});
        ASSERT_FALSE(m_dialogs.requests.empty());
        EXPECT_EQ(m_dialogs.requests.back().text, shown);
    }
    EXPECT_FALSE(IO_KeyCheck(65)) << "keys held before the dialog read as up";

    for (int button : {1, 0}) {
        m_dialogs.Answer(button);
        RValue answer = Call("show_question", {RValue(1.0)});
        EXPECT_EQ(RValue_ToReal(&answer), button);
    }
}

// Every dialog of the module is titled with the window's caption as it is
// when the dialog is asked for; while the window has none, with the copy
// taken at registration (the runner's caption).
TEST_F(InteractionTest, EveryDialogCarriesTheWindowsCaption) {
    const std::string saved = Window_GetCaption();
    // The fixture has registered already, under whatever caption the window had then. Registering
    // again with an empty caption makes the copy the one this test expects.
    Window_SetCaption("");
    Code_Function_Free();
    InteractionFunctions_Register();
    RValue text, filter;
    RValue_SetString(&text, "t");
    RValue_SetString(&filter, "Text|*.txt");
    const std::vector<std::pair<const char*, std::vector<RValue>>> calls = {
        {"show_message", {text}},        {"show_question", {text}},         {"show_message_async", {text}},
        {"show_question_async", {text}}, {"get_string", {text, text}},      {"get_integer", {text, text}},
        {"get_string_async", {text, text}}, {"get_integer_async", {text, text}}, {"get_open_filename", {filter, text}},
        {"get_save_filename", {filter, text}},
    };
    for (const char* caption : {"", "Orvena"}) {
        Window_SetCaption(caption);
        for (const auto& [name, args] : calls) {
            m_dialogs.requests.clear();
            Call(name, args);
            ASSERT_EQ(m_dialogs.requests.size(), 1u) << name;
            EXPECT_EQ(m_dialogs.requests[0].caption, *caption ? caption : g_DisplayName) << name;
            // An asynchronous dialog still pending would hold back the next one, and the count of
            // one request per call would fail.
            Dialog_ResetAsync();
        }
    }
    Window_SetCaption(saved.c_str());
}

TEST_F(InteractionTest, PromptsGiveTextNumbersAndCancels) {
    RValue prompt, fallback(5.0);
    RValue_SetString(&prompt, "How many?");
    // A number result as its value, a text result quoted; "prepared" when untouched.
    auto shown = [](const RValue& r) {
        if (r.Kind() != VALUE_STRING) return std::to_string(RValue_ToReal(&r));
        std::string t = Text(r);
        // The quotes tell an empty text that was returned from a result the builtin never wrote.
        return t == "prepared" ? t : "\"" + t + "\"";
    };
    // get_integer takes the number at the start of the text and keeps its fraction: "7.9" gives
    // 7.9, "12abc" 12 and "abc" 0. On a cancel it leaves the result untouched, whereas get_string
    // writes an empty text over it.
    struct Case {
        const char* name;
        int button;
        const char* typed;
        std::string want;
    } cases[] = {
        {"get_integer", 1, "7.9", std::to_string(7.9)}, {"get_integer", 1, "12abc", std::to_string(12.0)},
        {"get_integer", 1, "abc", std::to_string(0.0)}, {"get_integer", 0, "", "prepared"},
        {"get_string", 1, "hello", "\"hello\""},        {"get_string", 0, "ignored", "\"\""},
    };
    for (const Case& c : cases) {
        m_dialogs.Answer(c.button, c.typed);
        RValue prepared;
        RValue_SetString(&prepared, "prepared");
        EXPECT_EQ(shown(Call(c.name, {prompt, fallback}, prepared)), c.want) << c.name << " " << c.typed;
        EXPECT_EQ(m_dialogs.requests.back().defaultText, "5") << "the default is the printable text";
    }
}

TEST_F(InteractionTest, ChosenFilesAreAllowedForReadingOrWriting) {
    // Static so that the captureless lambdas can reach it, and therefore cleared by hand.
    static std::vector<std::string> allowed;
    allowed.clear();
    g_InteractionServices.allowRead = [](const char* p) { allowed.push_back(std::string("r ") + p); };
    g_InteractionServices.allowWrite = [](const char* p) { allowed.push_back(std::string("w ") + p); };
    RValue filter, name;
    RValue_SetString(&filter, "Text|*.txt");
    RValue_SetString(&name, "a.txt");
    m_dialogs.Answer(1, "/elsewhere/a.txt");
    EXPECT_EQ(Text(Call("get_open_filename", {filter, name})), "/elsewhere/a.txt");
    m_dialogs.Answer(1, "/elsewhere/b.txt");
    EXPECT_EQ(Text(Call("get_save_filename", {filter, name})), "/elsewhere/b.txt");
    // A cancelled chooser returns an empty text and must not allow a path, so the list below has
    // two entries for three calls.
    m_dialogs.Answer(0);
    EXPECT_EQ(Text(Call("get_open_filename", {filter, name})), "");
    EXPECT_EQ(allowed, (std::vector<std::string>{"r /elsewhere/a.txt", "w /elsewhere/b.txt"}));
}

TEST_F(InteractionTest, ShowErrorRaisesItsTextUnchanged) {
    g_raised.clear();
    ErrorRaiseHandler previous = Error_SetRaiseHandler([](const char* m) { g_raised.push_back(m); });
    RValue text;
    // The percent sequences would be altered if the text were used as a format string anywhere on
    // its way.
    RValue_SetString(&text, "100%d sure %s");
    Call("show_error", {text, RValue(true)});
    // Put back before the check, so that a failure doesn't leave the test's handler installed.
    Error_SetRaiseHandler(previous);
    EXPECT_EQ(g_raised, std::vector<std::string>{"100%d sure %s"});
}

TEST_F(InteractionTest, HighscoreTableDrawsTenRightAlignedRows) {
    struct Drawn {
        float x, y;
        std::string text;
    };
    static std::vector<Drawn> drawn;
    drawn.clear();
    g_InteractionServices.drawText = [](float x, float y, const char* t) { drawn.push_back({x, y, t}); };
    // Eight pixels a character makes "250" 24 wide, so its left edge is at 210 - 24 = 186 when it
    // ends at the right border.
    g_InteractionServices.stringWidth = [](const char* t) { return float(std::string(t).size() * 8); };
    HighScore_Clear();
    HighScore_Add("ada", 250);
    RValue args[] = {RValue(10.0), RValue(10.0), RValue(210.0), RValue(110.0)};
    Call("draw_highscore", {args[0], args[1], args[2], args[3]});
    // Ten rows of a name and then a score make 20 calls, so index 2 is the second row's name. The
    // box is 100 high, which gives rows of 10: the second at 20 and the last at 10 + 9 * 10 = 100.
    ASSERT_EQ(drawn.size(), 20u);
    EXPECT_EQ(drawn[0].text, "ada");
    EXPECT_EQ(drawn[1].text, "250");
    EXPECT_FLOAT_EQ(drawn[1].x, 210 - 24);
    EXPECT_FLOAT_EQ(drawn[2].y, 20) << "rows 10 pixels apart";
    EXPECT_FLOAT_EQ(drawn[19].y, 100);
    RValue first = Call("highscore_name", {RValue(1.0)});
    EXPECT_EQ(Text(first), "ada");
    // The highscore table is global and not part of the fixture's clean-up.
    HighScore_Clear();
}
