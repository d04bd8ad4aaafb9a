/*
 * Exercises the modal and asynchronous dialogs at two levels: against a recording host that hands
 * out queued answers, and against a shell script that stands in for the desktop's dialog program.
 * An asynchronous dialog passes through three stages: the opening call returns an id,
 * Dialog_PollAsync picks up the answer, and Async_DeliverRequests calls See, which copies the
 * event's map into the shared g_seen. The fixtures clear that list and drop pending dialogs and
 * requests, so tests don't inherit each other's work. The two timing tests put in a stepping clock
 * and take it out before comparing waiting totals.
 */
#include "runtime/host/dialogs.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <list>
#include <map>
#include <sstream>
#include <thread>

#include "platform/quit_signal.h"
#include "runtime/core/timing.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/host/tests/recorded_dialogs.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/game_variables.h"
#include "runtime/data/game_image.h"
#include "runtime/window/window_services.h"

namespace fs = std::filesystem;

namespace {

// The dialog events that reached the asynchronous pass, each with its map
// read while it was async_load: key to "t:text" or "n:number".
using EventMap = std::map<std::string, std::string>;
// Holds a copy of the map's contents and not its index, because asyncMap is back at -1 once
// delivery is over.
struct SeenEvent {
    int32_t number;
    EventMap map;
};
std::vector<SeenEvent> g_seen;

// The prefix keeps types apart: a question's result "t:1" and its value "n:1" would otherwise look
// alike. An index without a map gives an empty result, which then fails the comparison in the
// test.
EventMap ReadMap(int32_t index) {
    EventMap read;
    CDS_Map* map = DsMap_Get(index);
    if (!map) return read;
    map->ForEach([&](DsMapEntry* entry) {
        char number[32];
        // %g keeps six significant digits, so an id matches its std::to_string form only below
        // 1000000; beyond that it would print as 1e+06.
        std::snprintf(number, sizeof number, "n:%g", entry->value.val);
        bool text = (entry->value.kind & KIND_MASK) == VALUE_STRING;
        read[entry->key.CStrOrEmpty()] = text ? std::string("t:") + entry->value.CStrOrEmpty() : number;
    });
    return read;
}

// Has to read the map during the callback, the only time async_load names it.
void See(int32_t number) {
    g_seen.push_back({number, ReadMap(g_GameVariables.asyncMap)});
}

class DialogsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        DsFunctions_Install();  // the event maps are real ds_maps
        g_seen.clear();
    }
    // Some tests end with dialogs still open, such as the one on shared ids, which never answers
    // its message or its question. Both resets are needed so that these don't turn up in the next
    // test.
    void TearDown() override {
        Dialog_ResetAsync();
        AsyncRequests_Reset();
        HostTest::TearDown();
    }

    // The message pump's turn and then the asynchronous pass's, as a frame has them.
    static std::vector<SeenEvent> Frame() {
        // Cleared first, so the result holds only what this one frame delivered. Polling comes
        // before delivery, which lets an answer that is already there raise its event in the same
        // frame.
        g_seen.clear();
        Dialog_PollAsync();
        Async_DeliverRequests(See);
        return g_seen;
    }
    // Shows, answers and delivers one asynchronous dialog event.
    static EventMap AnswerAsync() {
        // Expects exactly one event. With none it returns an empty map, so a caller's at("id")
        // throws and the test fails there.
        std::vector<SeenEvent> events = Frame();
        EXPECT_EQ(events.size(), 1u);
        if (events.empty()) return {};
        EXPECT_EQ(events[0].number, DIALOG_EVENT_NUMBER);
        return events[0].map;
    }
};

TEST_F(DialogsTest, ModalInputKeepsTheAnswerWhenCancelled) {
    RecordedDialogs dialogs;
    std::string answer = "prepared";
    // The text that comes with a cancel must not reach the output string, which is why the string
    // starts with a value of its own.
    dialogs.Answer(0, "typed but cancelled");
    EXPECT_FALSE(InputQuery_Modal("Cap", "Name?", "def", &answer));
    EXPECT_EQ(answer, "prepared");
    dialogs.Answer(1, "Ada");
    // The 9000-character default reaches the host cut to 8193 characters, as the last check shows.
    EXPECT_TRUE(InputQuery_Modal("Cap", "Name?", std::string(9000, 'd').c_str(), &answer));
    EXPECT_EQ(answer, "Ada");
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[0].caption, "Cap");
    EXPECT_EQ(dialogs.requests[0].text, "Name?");
    EXPECT_EQ(dialogs.requests[0].defaultText, "def");
    EXPECT_EQ(dialogs.requests[1].defaultText.size(), 8193u);
}

TEST_F(DialogsTest, MessageBoxCarriesTheWindowCaption) {
    RecordedDialogs dialogs;
    // The window's caption is global and the fixture doesn't restore it, so the test puts the old
    // one back itself.
    std::string saved = Window_GetCaption();
    Window_SetCaption("My Game");
    ShowMessageBox("hello");
    Window_SetCaption(saved.c_str());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.requests[0].caption, "My Game");
    EXPECT_EQ(dialogs.requests[0].text, "hello");
}

// A quit signal does not wait for the user: a modal box still open goes,
// unanswered (No), and the time it stood open is counted as modal waiting,
// which the statement walk's time limit leaves out.
TEST_F(DialogsTest, AQuitSignalClosesAModalBoxUnansweredAndItsTimeIsCountedAsWaiting) {
    RecordedDialogs dialogs;
    // The host gives no answer while it holds, so only the quit signal can end the box.
    dialogs.hold = true;
    // The handlers must be in place before raise, since the default action of SIGTERM would end
    // the test process.
    PlatSignal_InstallQuitHandlers();
    raise(SIGTERM);
    const int64_t waitedBefore = Timing_ModalWaitTotal();
    // Static, because the captureless lambdas of the clock could not reach a local variable
    // otherwise. Each reading moves the time on by 250000 microseconds, so two neighbouring
    // readings are exactly 250000 apart, which is the waiting time expected below.
    static std::atomic<int64_t> now{0};
    static const TimingClock stepping{[] { return now += 250000; }, [](int64_t) {}};
    Timing_SetClock(&stepping);
    EXPECT_FALSE(Question_Modal("Cap", "Sure?"));
    Timing_SetClock(nullptr);
    // The signal is process-wide state; left set, it would close the modal boxes of later tests
    // too.
    PlatSignal_ClearQuit();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(Timing_ModalWaitTotal() - waitedBefore, 250000) << waitedBefore << " " << now.load();
}

// A box waits for its answer: the time it stood open is modal waiting. A
// box its host answers at the first look kept no one waiting and adds none:
// its time is the program's own.
TEST_F(DialogsTest, OnlyABoxThatWaitedForItsAnswerCountsAsWaiting) {
    static std::atomic<int64_t> now{0};
    static const TimingClock stepping{[] { return now += 250000; }, [](int64_t) {}};
    struct Case {
        // With no unanswered poll the box adds nothing. With two it adds 250000, a single step of
        // the clock, so the polls do not each add a step of their own.
        int unansweredPolls;
        int64_t waited;
    } cases[] = {{0, 0}, {2, 250000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unansweredPolls);
        RecordedDialogs dialogs;
        dialogs.Answer(1);
        dialogs.unansweredPolls = c.unansweredPolls;
        // The total only grows over the process's life, so each case compares the difference and
        // not the total.
        const int64_t waitedBefore = Timing_ModalWaitTotal();
        Timing_SetClock(&stepping);
        EXPECT_TRUE(Question_Modal("Cap", "Sure?"));
        Timing_SetClock(nullptr);
        EXPECT_EQ(Timing_ModalWaitTotal() - waitedBefore, c.waited);
    }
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
    dialogs.hold = true;
    int32_t first = InputQuery_Async("Cap", "First", "");
    int32_t second = InputQuery_Async("Cap", "Second", "");
    EXPECT_NE(first, second);
    // Both calls returned an id at once, but only the first dialog has been shown; the second
    // waits in the queue.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text, "First");
    EXPECT_TRUE(Frame().empty());
    dialogs.hold = false;
    dialogs.Answer(1, "x");
    // Polls without delivering, to stop between the two stages: the answer is in, yet the second
    // dialog must stay away until the first one's event has been raised.
    Dialog_PollAsync();
    EXPECT_EQ(dialogs.requests.size(), 1u);  // answered, but its event not yet raised
    EXPECT_EQ(AnswerAsync().at("id"), "n:" + std::to_string(first));
    // The frame that delivered the first event also brought up the second dialog, which leaves one
    // pending.
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].text, "Second");
    EXPECT_EQ(Dialog_PendingCount(), 1);
    // The second is answered in a later frame, not in the pass that showed it.
    dialogs.Answer(0);
    EXPECT_EQ(AnswerAsync().at("id"), "n:" + std::to_string(second));
    EXPECT_EQ(Dialog_PendingCount(), 0);
    EXPECT_EQ(AsyncRequests_Count(), 0);
}

TEST_F(DialogsTest, AsyncRequestsShareTheIdsOfEveryOtherRequest) {
    RecordedDialogs dialogs;
    // Ids are given when a dialog is asked for, not when it is shown: the question gets one
    // although the held message is still in front of it. If the message has id 7, the posted event
    // takes 8 and the question 9.
    dialogs.hold = true;
    int32_t dialog = Message_Async("c", "m");
    Async_PostEvent(-1, 75);
    int32_t next = Question_Async("c", "q");
    EXPECT_EQ(next, dialog + 2);  // the posted event took the id between them
}

TEST_F(DialogsTest, AsyncEventMapsOfEachKind) {
    RecordedDialogs dialogs;
    // The value of an input is the number its text starts with, so "12abc" gives 12 and "abc"
    // gives 0, while the result keeps the whole text. A cancelled input drops what was typed. A
    // question's result is the text "1" or an empty text, and a message has status 1 however it
    // was closed.
    struct Case {
        const char* name;
        int32_t (*open)();
        DialogAnswer answer;
        EventMap map;  // without "id"
    } cases[] = {
        {"input digits then letters",
         [] { return InputQuery_Async("c", "p", ""); },
         {1, "12abc", ""},
         {{"result", "t:12abc"}, {"value", "n:12"}, {"status", "n:1"}}},
        {"input letters",
         [] { return InputQuery_Async("c", "p", ""); },
         {1, "abc", ""},
         {{"result", "t:abc"}, {"value", "n:0"}, {"status", "n:1"}}},
        {"input cancelled",
         [] { return InputQuery_Async("c", "p", ""); },
         {0, "typed", ""},
         {{"result", "t:"}, {"value", "n:0"}, {"status", "n:0"}}},
        {"question yes",
         [] { return Question_Async("c", "q"); },
         {1, "", ""},
         {{"result", "t:1"}, {"value", "n:1"}, {"status", "n:1"}}},
        {"question no",
         [] { return Question_Async("c", "q"); },
         {0, "", ""},
         {{"result", "t:"}, {"value", "n:0"}, {"status", "n:0"}}},
        {"message", [] { return Message_Async("c", "m"); }, {1, "", ""}, {{"status", "n:1"}}},
        {"message closed", [] { return Message_Async("c", "m"); }, {0, "", ""}, {{"status", "n:1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.answers.push_back(c.answer);
        int32_t id = c.open();
        // The id is known only once the dialog is open, so it is added here. Comparing whole maps
        // also catches a key that should not be there, such as a result on a message.
        EventMap expected = c.map;
        expected["id"] = "n:" + std::to_string(id);
        EXPECT_EQ(AnswerAsync(), expected);
    }
    // Delivery puts the variable back to -1, so no map is named between events.
    EXPECT_EQ(g_GameVariables.asyncMap, -1);
}

TEST_F(DialogsTest, LoginStatusIsTheUserNameLengthPlusOne) {
    RecordedDialogs dialogs;
    // "ada" has three letters and gives status 4. An empty name gives 0 and not 1, even when the
    // login is accepted, while an empty password makes no difference. A cancel gives 0 and empties
    // both texts.
    struct Case {
        DialogAnswer answer;
        const char *user, *password;
        const char* status;
    } cases[] = {
        {{1, "ada", "secret"}, "t:ada", "t:secret", "n:4"},
        {{1, "", "secret"}, "t:", "t:secret", "n:0"},
        {{1, "ada", ""}, "t:ada", "t:", "n:4"},
        {{0, "ada", "secret"}, "t:", "t:", "n:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.text + "/" + std::to_string(c.answer.button));
        dialogs.answers.push_back(c.answer);
        int32_t id = Login_Async("preset", "pw");
        EXPECT_EQ(AnswerAsync(), (EventMap{{"id", "n:" + std::to_string(id)},
                                           {"username", c.user},
                                           {"password", c.password},
                                           {"status", c.status}}));
    }
    EXPECT_EQ(dialogs.requests[0].defaultText, "preset");
    EXPECT_EQ(dialogs.requests[0].secondText, "pw");
}

TEST_F(DialogsTest, AModalDialogLeavesTheWaitingAsyncDialogToComeBack) {
    RecordedDialogs dialogs;
    dialogs.hold = true;
    int32_t id = Question_Async("c", "Later?");
    // Released only after the question is up, so the question is still unanswered when the message
    // box opens.
    dialogs.hold = false;
    dialogs.Answer(1);
    ShowMessageBox("now");
    // Three requests for two dialogs: the question, the message over it, and the question again
    // once the message is gone. The first queued answer went to the message; the question returns
    // under its old id and needs its own.
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[1].text, "now");
    EXPECT_EQ(dialogs.requests[2].text, "Later?");
    dialogs.Answer(1);
    EXPECT_EQ(AnswerAsync().at("id"), "n:" + std::to_string(id));
}

TEST_F(DialogsTest, DroppedRequestsTakeTheirDialogAway) {
    RecordedDialogs dialogs;
    dialogs.hold = true;
    InputQuery_Async("c", "p", "");
    InputQuery_Async("c", "p", "");
    AsyncRequests_Reset();  // the game ends with both pending
    EXPECT_EQ(Dialog_PendingCount(), 0);
    dialogs.hold = false;
    // An answer that arrives after the requests were dropped must find no one: no event is raised,
    // and the second dialog that was queued behind the first is not shown.
    dialogs.Answer(1, "late");
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(dialogs.requests.size(), 1u) << "no second dialog comes up";
}

TEST_F(DialogsTest, SaveFilterGivesItsDefaultExtension) {
    // The extension runs from after the dot that follows the first bar to the next bar or the end.
    // A list of patterns is not split, so "*.png;*.jpg" gives "png;*.jpg". Without a bar, or with
    // a null filter, it is empty.
    EXPECT_EQ(Dialog_DefaultExtension("Text files|*.txt|All|*.*"), "txt");
    EXPECT_EQ(Dialog_DefaultExtension("Images|*.png;*.jpg"), "png;*.jpg");
    EXPECT_EQ(Dialog_DefaultExtension("no bar.txt"), "");
    EXPECT_EQ(Dialog_DefaultExtension(nullptr), "");
}

TEST_F(DialogsTest, FileChoosersAnswerAPathOrNothing) {
    RecordedDialogs dialogs;
    std::string path = "unchanged";
    // A cancel returns false and leaves the caller's path alone; an accepted choice replaces it.
    dialogs.Answer(0);
    EXPECT_FALSE(Dialog_GetOpenFilename("Text|*.txt", "a.txt", "/tmp", "Open", &path));
    EXPECT_EQ(path, "unchanged");
    dialogs.Answer(1, "/data/b.txt");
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
        m_dir = fs::temp_directory_path() / ("dialogs_test_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        // These are taken before the variables are changed below. TearDown clears the list first
        // to let them go.
        for (const char* name : {"PATH", "DISPLAY", "SDL_VIDEODRIVER"}) m_savedEnv.emplace_back(name);
        unsetenv("SDL_VIDEODRIVER");
        // The path holds only the test's directory, so a zenity installed on the machine can't be
        // picked up. The script still works, since it names its shell by full path and uses only
        // the shell's own commands.
        setenv("PATH", m_dir.c_str(), 1);
        setenv("DISPLAY", ":77", 1);
        // Without a host object the dialogs go to the program; the old host is kept so that
        // TearDown can set it again.
        m_savedHost = Dialog_SetHost(nullptr);
    }
    void TearDown() override {
        m_savedEnv.clear();
        // One test switches headless on, and the flag is global, so it is cleared here even if
        // that test stops early.
        g_RunnerFlags.headless = false;
        Dialog_SetHost(m_savedHost);
        fs::remove_all(m_dir);
        DialogsTest::TearDown();
    }
    // A zenity that writes its arguments one per line and answers.
    void FakeZenity(const std::string& output, int status) {
        // Opening the file empties it, so a test may call this again to change the answer. The
        // script's redirection does the same to the argument file, which therefore holds the last
        // run only. The output stands between single quotes in the script and so must not contain
        // one.
        std::ofstream script(m_dir / "zenity");
        script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << (m_dir / "args").string() << "'\n"
               << "printf '%s' '" << output << "'\nexit " << status << "\n";
        // Closed before use so that the text is on disk and the file is no longer open for
        // writing; Linux refuses to execute a file that is.
        script.close();
        fs::permissions(m_dir / "zenity", fs::perms::owner_all);
    }
    // Gives an empty string if the program has not run, as there is then no file to read.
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
    // The program ends its answer with a line break, which must not become part of the text.
    FakeZenity("typed text\n", 0);
    std::string answer;
    EXPECT_TRUE(InputQuery_Modal("Caption", "Prompt", "default", &answer));
    EXPECT_EQ(answer, "typed text");
    EXPECT_EQ(Arguments(),
              "--entry\n--title=Caption\n--text=Prompt\n--entry-text=default\n--ok-label=OK\n--cancel-label=Annulla\n");

    // The reply is split at the first bar only: the name is "ada" and the password keeps its own
    // bar, "pass|word". The status is again 3 + 1 = 4.
    FakeZenity("ada|pass|word", 0);
    Login_Async("", "");
    // The dialog program is a child process: a generous wait for its answer,
    // which a loaded machine may be slow to start.
    std::vector<SeenEvent> events;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Frame clears g_seen on each turn, so the loop has to stop at the first frame that brings an
    // event or that event would be lost.
    while (events.empty() && std::chrono::steady_clock::now() < until) {
        events = Frame();
        if (events.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].map.at("username"), "t:ada");
    EXPECT_EQ(events[0].map.at("password"), "t:pass|word");
    EXPECT_EQ(events[0].map.at("status"), "n:4");
}

// What the dialog program is asked to show: every dialog titled with the
// window's caption (the runner's while the window has none), its buttons
// labelled in Italian; the error dialog keeps its own caption and labels.
TEST_F(DialogProgramTest, EveryDialogIsTitledWithTheCaptionAndLabelledInItalian) {
    struct Case {
        const char* caption;  // the window's
        void (*ask)();
        std::string arguments;
    } const cases[] = {
        {"Orvena", [] { ShowMessageBox("Errore: \xC3\xA8 qui"); },
         "--info\n--no-markup\n--title=Orvena\n--text=Errore: \xC3\xA8 qui\n--ok-label=OK\n"},
        {"", [] { ShowMessageBox("m"); },
         "--info\n--no-markup\n--title=" + g_DisplayName + "\n--text=m\n--ok-label=OK\n"},
        {"Orvena", [] { Question_Modal("Orvena", "Continuo?"); },
         "--question\n--no-markup\n--title=Orvena\n--text=Continuo?\n--ok-label=S\xC3\xAC\n--cancel-label=No\n"},
        {"Orvena",
         [] {
             std::string typed;
             InputQuery_Modal("Orvena", "Nome?", "", &typed);
         },
         "--entry\n--title=Orvena\n--text=Nome?\n--entry-text=\n--ok-label=OK\n--cancel-label=Annulla\n"},
        {"Orvena",
         [] {
             std::string path;
             // A null title falls back to the window's caption, and the null filter and the empty
             // name add no options at all.
             Dialog_GetOpenFilename(nullptr, "", nullptr, nullptr, &path);
         },
         "--file-selection\n--title=Orvena\n"},
        {"Orvena",
         [] {
             // The request carries no caption of its own and still comes out titled "Code Error",
             // not with the window's caption.
             DialogRequest error;
             error.kind = DialogKind::Error;
             error.text = "boom";
             Dialog_RunModal(error);
         },
         "--error\n--no-markup\n--title=Code Error\n--text=boom\n--ok-label=Abort\n"},
    };
    const std::string saved = Window_GetCaption();
    for (const Case& c : cases) {
        Window_SetCaption(c.caption);
        // Written anew for each case; its exit status 0 accepts the dialog at once, so the modal
        // calls return.
        FakeZenity("", 0);
        c.ask();
        EXPECT_EQ(Arguments(), c.arguments);
    }
    Window_SetCaption(saved.c_str());
}

TEST_F(DialogProgramTest, CancelAndFileFiltersAndErrorButtons) {
    // Exit status 1 is the cancel. The directory and the name are joined into /data/a.txt, a list
    // such as "*.txt;*.md" has its semicolons turned into spaces, and "*.*" becomes "*".
    FakeZenity("", 1);
    std::string path = "kept";
    EXPECT_FALSE(Dialog_GetOpenFilename("Text files|*.txt;*.md|All|*.*", "a.txt", "/data", "Open", &path));
    EXPECT_EQ(path, "kept");
    EXPECT_EQ(
        Arguments(),
        "--file-selection\n--title=Open\n--filename=/data/a.txt\n--file-filter=Text files | *.txt *.md\n"
        "--file-filter=All | *\n");

    DialogRequest error;
    error.kind = DialogKind::Error;
    error.text = "boom";
    // Allowing Ignore adds the second button. Exit status 0 then comes back as button 1 and exit
    // status 1 as button 0.
    error.ignoreAllowed = true;
    FakeZenity("", 0);
    EXPECT_EQ(Dialog_RunModal(error).button, 1);  // Abort
    EXPECT_NE(Arguments().find("--ok-label=Abort\n--cancel-label=Ignore\n"), std::string::npos);
    FakeZenity("", 1);
    EXPECT_EQ(Dialog_RunModal(error).button, 0);  // Ignore
}

TEST_F(DialogProgramTest, HeadlessOrWithoutADisplayNothingIsShown) {
    // The script would accept and print a text, so a run would show twice: in the changed answer
    // and in the argument file.
    FakeZenity("should not run", 0);
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        // Each turn tests one reason alone: first headless with a display set, then not headless
        // with no display.
        g_RunnerFlags.headless = mode == 0;
        if (mode == 1) unsetenv("DISPLAY");
        std::string answer = "kept";
        EXPECT_FALSE(InputQuery_Modal("c", "p", "d", &answer));
        EXPECT_EQ(answer, "kept");
        EXPECT_FALSE(fs::exists(m_dir / "args"));
    }
}

}  // namespace
