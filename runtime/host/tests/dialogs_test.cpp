/*
 * Runs the dialog functions in two settings. In the first, a RecordedDialogs host takes each
 * request and gives back a prepared answer; in the second no host is set, and a shell script named
 * zenity plays the desktop's dialog program. Modal calls return their answer directly.
 * Asynchronous ones return an id, and their result comes as an event after Dialog_PollAsync and
 * then Dialog_TakeFinishedEvents. That queue, the host, the environment and g_Headless belong to
 * the whole process, so the fixtures put them back after each test.
 */
#include "runtime/host/dialogs.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>

#include "runtime/host/tests/host_test_support.h"
#include "runtime/host/tests/recorded_dialogs.h"
#include "runtime/host/window_services.h"

namespace fs = std::filesystem;

namespace {

class DialogsTest : public HostTest {
protected:
    void TearDown() override {
        // A test may end with a dialog still pending, as the one with two asynchronous dialogs
        // does; without this reset the next test would find it in the queue.
        Dialog_ResetAsync();
        HostTest::TearDown();
    }

    // The pointer leads into the event's own map, so the event must outlive it. A missing key
    // gives null.
    static const DialogMapEntry* Entry(const DialogEvent& event, const char* key) {
        for (const DialogMapEntry& entry : event.map)
            if (entry.key == key) return &entry;
        return nullptr;
    }
    // Keeps the order of the map, so comparing with a list checks the order of the keys as well as
    // their names.
    static std::vector<std::string> Keys(const DialogEvent& event) {
        std::vector<std::string> keys;
        for (const DialogMapEntry& entry : event.map) keys.push_back(entry.key);
        return keys;
    }
    // Shows, answers and takes one asynchronous event.
    static DialogEvent AnswerAsync() {
        // One poll is enough only if the answer was queued before the dialog was opened and the
        // host is not holding.
        Dialog_PollAsync();
        std::vector<DialogEvent> events = Dialog_TakeFinishedEvents();
        EXPECT_EQ(events.size(), 1u);
        // ASSERT_EQ cannot be used in a function that returns a value, so the count is only
        // expected above and an empty event stands in when there is none.
        return events.empty() ? DialogEvent{} : events[0];
    }
};

// Button 0 cancels and 1 accepts. On a cancel even text that was typed is dropped, and the
// caller's string keeps what it held before the call.
TEST_F(DialogsTest, ModalInputKeepsTheAnswerWhenCancelled) {
    RecordedDialogs dialogs;
    std::string answer = "prepared";
    dialogs.Answer(0, "typed but cancelled");
    EXPECT_FALSE(InputQuery_Modal("Cap", "Name?", "def", &answer));
    EXPECT_EQ(answer, "prepared");
    dialogs.Answer(1, "Ada");
    EXPECT_TRUE(InputQuery_Modal("Cap", "Name?", std::string(9000, 'd').c_str(), &answer));
    EXPECT_EQ(answer, "Ada");
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[0].caption, "Cap");
    EXPECT_EQ(dialogs.requests[0].text, "Name?");
    EXPECT_EQ(dialogs.requests[0].defaultText, "def");
    // The default of 9000 characters reached the host cut to 8193.
    EXPECT_EQ(dialogs.requests[1].defaultText.size(), 8193u);
}

TEST_F(DialogsTest, MessageBoxCarriesTheWindowCaption) {
    RecordedDialogs dialogs;
    std::string saved = Window_GetCaption();
    Window_SetCaption("My Game");
    ShowMessageBox("hello");
    // Restored before the first ASSERT, which would leave the test at once and let the changed
    // caption reach later tests.
    Window_SetCaption(saved.c_str());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.requests[0].caption, "My Game");
    EXPECT_EQ(dialogs.requests[0].text, "hello");
}

TEST_F(DialogsTest, QuestionLogsItsAnswer) {
    RecordedDialogs dialogs;
    dialogs.Answer(1);
    dialogs.Answer(0);
    EXPECT_TRUE(Question_Modal("Cap", "Sure?"));
    EXPECT_FALSE(Question_Modal("Cap", "Sure?"));
    EXPECT_TRUE(Logged(HostConsole::Debug, "Finished dialog - IDOK\n"));
    EXPECT_TRUE(Logged(HostConsole::Debug, "Finished dialog - IDCANCEL\n"));
}

TEST_F(DialogsTest, SecondAsyncDialogWaitsForTheFirstAnswersEvent) {
    RecordedDialogs dialogs;
    // While the host holds its answers a dialog stays open, so polling finishes nothing and the
    // second request has to wait.
    dialogs.hold = true;
    int32_t first = InputQuery_Async("Cap", "First", "");
    int32_t second = InputQuery_Async("Cap", "Second", "");
    EXPECT_NE(first, second);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text, "First");
    Dialog_PollAsync();
    EXPECT_TRUE(Dialog_TakeFinishedEvents().empty());
    dialogs.hold = false;
    dialogs.Answer(1, "x");
    Dialog_PollAsync();
    EXPECT_EQ(dialogs.requests.size(), 1u);  // answered, but its event not yet taken
    // Taking the event is what lets the second dialog be shown; the answer alone did not. at()
    // throws if no event came, where an index would read past the end.
    DialogEvent event = Dialog_TakeFinishedEvents().at(0);
    EXPECT_EQ(event.id, first);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].text, "Second");
    EXPECT_EQ(Dialog_PendingCount(), 1);
}

TEST_F(DialogsTest, AsyncEventMapsOfEachKind) {
    RecordedDialogs dialogs;
    // The value is the number the text starts with: "12abc" keeps its text and gives 12, "abc"
    // gives 0. A cancelled input gives an empty result although "typed" was answered, and a
    // question gives "1" or an empty text.
    struct Case {
        const char* name;
        int32_t (*open)();
        DialogAnswer answer;
        std::vector<std::string> keys;
        const char* result;  // null: no "result" key checked
        double value;
        double status;
    } cases[] = {
        {"input digits then letters",
         [] { return InputQuery_Async("c", "p", ""); },
         {1, "12abc", ""},
         {"id", "result", "value", "status"},
         "12abc",
         12,
         1},
        {"input letters",
         [] { return InputQuery_Async("c", "p", ""); },
         {1, "abc", ""},
         {"id", "result", "value", "status"},
         "abc",
         0,
         1},
        {"input cancelled",
         [] { return InputQuery_Async("c", "p", ""); },
         {0, "typed", ""},
         {"id", "result", "value", "status"},
         "",
         0,
         0},
        {"question yes",
         [] { return Question_Async("c", "q"); },
         {1, "", ""},
         {"id", "result", "value", "status"},
         "1",
         1,
         1},
        {"question no",
         [] { return Question_Async("c", "q"); },
         {0, "", ""},
         {"id", "result", "value", "status"},
         "",
         0,
         0},
        {"message", [] { return Message_Async("c", "m"); }, {1, "", ""}, {"id", "status"}, nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.answers.push_back(c.answer);
        int32_t id = c.open();
        DialogEvent event = AnswerAsync();
        EXPECT_EQ(event.id, id);
        EXPECT_EQ(Keys(event), c.keys);
        EXPECT_EQ(Entry(event, "id")->number, id);
        EXPECT_EQ(Entry(event, "status")->number, c.status);
        // A message's map has no "result" or "value", so Entry would give null for them.
        if (c.result) {
            EXPECT_EQ(Entry(event, "result")->text, c.result);
            EXPECT_EQ(Entry(event, "value")->number, c.value);
        }
    }
}

// The status for "ada" is 3 + 1 = 4, but an empty user name gives 0, not 1, even when accepted
// with a password. A cancel gives 0 too and empties both texts.
TEST_F(DialogsTest, LoginStatusIsTheUserNameLengthPlusOne) {
    RecordedDialogs dialogs;
    struct Case {
        DialogAnswer answer;
        const char *user, *password;
        double status;
    } cases[] = {
        {{1, "ada", "secret"}, "ada", "secret", 4},
        {{1, "", "secret"}, "", "secret", 0},
        {{0, "ada", "secret"}, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.text + "/" + std::to_string(c.answer.button));
        dialogs.answers.push_back(c.answer);
        Login_Async("preset", "pw");
        DialogEvent event = AnswerAsync();
        EXPECT_EQ(Keys(event), (std::vector<std::string>{"id", "username", "password", "status"}));
        EXPECT_EQ(Entry(event, "username")->text, c.user);
        EXPECT_EQ(Entry(event, "password")->text, c.password);
        EXPECT_EQ(Entry(event, "status")->number, c.status);
    }
    // The preset name and password travel to the host in the request's two text fields, whatever
    // the answer was.
    EXPECT_EQ(dialogs.requests[0].defaultText, "preset");
    EXPECT_EQ(dialogs.requests[0].secondText, "pw");
}

// The extension is taken from the first pattern field, after its "*." and up to the next bar. A
// list of patterns is not split, so "*.png;*.jpg" gives "png;*.jpg". A filter without a bar, or a
// null one, gives an empty text.
TEST_F(DialogsTest, SaveFilterGivesItsDefaultExtension) {
    EXPECT_EQ(Dialog_DefaultExtension("Text files|*.txt|All|*.*"), "txt");
    EXPECT_EQ(Dialog_DefaultExtension("Images|*.png;*.jpg"), "png;*.jpg");
    EXPECT_EQ(Dialog_DefaultExtension("no bar.txt"), "");
    EXPECT_EQ(Dialog_DefaultExtension(nullptr), "");
}

TEST_F(DialogsTest, FileChoosersAnswerAPathOrNothing) {
    RecordedDialogs dialogs;
    std::string path = "unchanged";
    dialogs.Answer(0);
    EXPECT_FALSE(Dialog_GetOpenFilename("Text|*.txt", "a.txt", "/tmp", "Open", &path));
    EXPECT_EQ(path, "unchanged");
    dialogs.Answer(1, "/data/b.txt");
    // A null directory is accepted here, unlike the "/tmp" given above.
    EXPECT_TRUE(Dialog_GetSaveFilename("Text|*.txt", "b.txt", nullptr, "Save", &path));
    EXPECT_EQ(path, "/data/b.txt");
    EXPECT_EQ(dialogs.requests[1].kind, DialogKind::SaveFile);
    dialogs.Answer(1, "/games/x.win");
    EXPECT_TRUE(Dialog_ChooseGameFile(&path));
    EXPECT_EQ(path, "/games/x.win");
}

// The desktop's dialog program, played by a script that records its arguments.
class DialogProgramTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_dir = fs::temp_directory_path() / ("dialogs_test_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        // The variables must be recorded before the lines below change them.
        for (const char* name : {"PATH", "DISPLAY", "SDL_VIDEODRIVER"}) m_savedEnv.emplace_back(name);
        unsetenv("SDL_VIDEODRIVER");
        // The test's directory is the whole PATH, so a zenity installed on the machine is not
        // found. The script still runs: its shell is named by full path, and echo, printf and exit
        // are built into it.
        setenv("PATH", m_dir.c_str(), 1);
        setenv("DISPLAY", ":77", 1);
        m_savedHost = Dialog_SetHost(nullptr);
    }
    void TearDown() override {
        m_savedEnv.clear();
        g_Headless = false;
        Dialog_SetHost(m_savedHost);
        fs::remove_all(m_dir);
        DialogsTest::TearDown();
    }
    // A zenity that writes its arguments one per line and answers.
    void FakeZenity(const std::string& output, int status) {
        // The output stands between single quotes in the script, so it must not contain one. Each
        // run overwrites the argument file, which therefore holds the latest call only.
        std::ofstream script(m_dir / "zenity");
        script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << (m_dir / "args").string() << "'\n"
               << "printf '%s' '" << output << "'\nexit " << status << "\n";
        // Closing writes out the buffered text before anything can run the script.
        script.close();
        fs::permissions(m_dir / "zenity", fs::perms::owner_all);
    }
    // Gives an empty text when the program has not run, as there is no file to read.
    std::string Arguments() const {
        std::ifstream in(m_dir / "args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_dir;
    std::list<SavedEnv> m_savedEnv;
    DialogHost* m_savedHost = nullptr;
};

TEST_F(DialogProgramTest, InputAndLoginGoThroughTheProgram) {
    // The program's output ends with a newline, which the answer must not contain.
    FakeZenity("typed text\n", 0);
    std::string answer;
    EXPECT_TRUE(InputQuery_Modal("Caption", "Prompt", "default", &answer));
    EXPECT_EQ(answer, "typed text");
    EXPECT_EQ(Arguments(), "--entry\n--title=Caption\n--text=Prompt\n--entry-text=default\n");

    // Only the first bar separates name from password, so the password may hold bars itself.
    FakeZenity("ada|pass|word", 0);
    Login_Async("", "");
    DialogEvent event;
    // The program is a real process and ends in its own time. Up to 500 polls with 10 ms between
    // them allow about five seconds; after that the map is still empty and the size check below
    // fails.
    for (int i = 0; i < 500 && Dialog_PendingCount() > 0; ++i) {
        Dialog_PollAsync();
        std::vector<DialogEvent> events = Dialog_TakeFinishedEvents();
        if (!events.empty())
            event = events[0];
        else
            usleep(10000);
    }
    ASSERT_EQ(event.map.size(), 4u);
    EXPECT_EQ(event.map[1].text, "ada");
    EXPECT_EQ(event.map[2].text, "pass|word");
    EXPECT_EQ(event.map[3].number, 4);
}

TEST_F(DialogProgramTest, CancelAndFileFiltersAndErrorButtons) {
    FakeZenity("", 1);
    std::string path = "kept";
    EXPECT_FALSE(Dialog_GetOpenFilename("Text files|*.txt;*.md|All|*.*", "a.txt", "/data", "Open", &path));
    EXPECT_EQ(path, "kept");
    // The directory and name are joined into one path, the semicolon between patterns becomes a
    // space, and "*.*" becomes "*".
    EXPECT_EQ(
        Arguments(),
        "--file-selection\n--title=Open\n--filename=/data/a.txt\n--file-filter=Text files | *.txt *.md\n"
        "--file-filter=All | *\n");

    DialogRequest error;
    error.kind = DialogKind::Error;
    error.text = "boom";
    error.ignoreAllowed = true;
    FakeZenity("", 0);
    EXPECT_EQ(Dialog_RunModal(error).button, 1);  // Abort
    // Searched for as a part, since the error dialog passes other arguments too.
    EXPECT_NE(Arguments().find("--ok-label=Abort\n--cancel-label=Ignore\n"), std::string::npos);
    FakeZenity("", 1);
    EXPECT_EQ(Dialog_RunModal(error).button, 0);  // Ignore
}

TEST_F(DialogProgramTest, HeadlessOrWithoutADisplayNothingIsShown) {
    FakeZenity("should not run", 0);
    // Mode 0 is headless with DISPLAY still set, mode 1 has a window allowed but no DISPLAY, so
    // each condition is shown to be enough by itself.
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        g_Headless = mode == 0;
        if (mode == 1) unsetenv("DISPLAY");
        std::string answer = "kept";
        EXPECT_FALSE(InputQuery_Modal("c", "p", "d", &answer));
        EXPECT_EQ(answer, "kept");
        // The script writes this file whenever it runs, so its absence proves that the program was
        // not started.
        EXPECT_FALSE(fs::exists(m_dir / "args"));
    }
}

}  // namespace
