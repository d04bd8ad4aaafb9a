// A whole run of a packed game whose object asks the machine what a game
// asks of it: digests of texts and files, base64, the clipboard, addresses
// opened in the browser, the GUI size, system information and the names of
// other platforms' services; and sees the pause event when its window loses
// activation to another program.
#include <sys/utsname.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine_id.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "runtime/core/error_report.h"
#include "runtime/core/object.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_state.h"
#include "runtime/io/digest.h"
#include "runtime/platform/os_services.h"
#include "runtime/platform/platform_builtins.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"
#include "runtime/window/game_window.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

// Runs a packed one-object game through the real start-up and checks what its step event recorded.
// During the first step the probe functions call builtins by name and store the answers in g_seen.
// The test body reads them back after RunGame returns, so nothing is asserted inside the probes
// beyond the name lookup in Call. The fixture resets the shared globals before each test and swaps
// the URL launcher for a recorder. The second test sets g_step to replace the probe and puts the
// real launcher back, with a scripted opener found through PATH.
struct Seen {
    int steps = 0;
    std::map<std::string, std::string> texts;
    std::map<std::string, double> numbers;
    // Holds encoded and decoded texts in alternation, in the order Base64 tries its inputs; the
    // test compares the whole list, so a new input needs two new expected entries in the same
    // place.
    std::vector<std::string> base64;
    std::vector<std::string> placeholdersWrong;
    std::vector<std::string> repeated;  // placeholder names registered twice in the program
    std::vector<std::vector<std::string>> launched;
    // One os_is_paused answer per step, taken at the end of that step, so index 1 is the second
    // frame.
    std::vector<double> paused;
    std::string debugText;
} g_seen;

// What RecordLaunch answers to the URL code; false plays an opener that could not be started.
bool g_launchWorks = true;
// Replaces the probe's step when set.
std::function<void(CInstance*)> g_step;

// Takes the place of the process launcher. The argument list ends at a null pointer, and its texts
// are copied because they are read long after the call. The launch is recorded before the answer
// is given, so one that is told to fail is still in the list.
bool RecordLaunch(const char* const* argv) {
    std::vector<std::string> args;
    for (const char* const* a = argv; *a; ++a) args.push_back(*a);
    g_seen.launched.push_back(args);
    return g_launchWorks;
}

// Appends, so the test can search the output of the whole first step for a line wherever it came.
void KeepDebugText(const char* text) {
    g_seen.debugText += text;
}

std::string Str(CInstance* self, const char* name, std::vector<RValue> args = {}) {
    return Call(self, name, std::move(args)).CStrOrEmpty();
}

double Num(CInstance* self, const char* name, std::vector<RValue> args = {}) {
    return double(Call(self, name, std::move(args)));
}

// The message of the error a script's try would catch; "" when none was raised.
std::string Raised(CInstance* self, const char* name, std::vector<RValue> args, double* result = nullptr) {
    // Runs the builtin and turns a script error into its message text. A raised value that is not
    // a struct, or that has no "message" member, gives "?", which keeps it apart from the empty
    // text of a call that raised nothing. On an error *result is left untouched. Exceptions of
    // other types pass through.
    try {
        RValue value = Call(self, name, std::move(args));
        if (result) *result = double(value);
    } catch (const QVKXLException& exception) {
        QVObjectBase* error = exception.m_value.Kind() == VALUE_STRUCT ? exception.m_value.pObj : nullptr;
        RValue* message = error ? error->FindMemberByName("message") : nullptr;
        return message ? message->CStrOrEmpty() : "?";
    }
    return "";
}

RValue Variable(CInstance* self, const char* name) {
    RValue value;
    // Looks the built-in variable up by name and reads it as a plain value, with no array index.
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &value);
    return value;
}

void Digests(CInstance* self) {
    auto& t = g_seen.texts;
    t["md5 abc"] = Str(self, "md5_string_utf8", {Text("abc")});
    t["sha1 empty"] = Str(self, "sha1_string_utf8", {Text("")});
    t["sha1 unicode abc"] = Str(self, "sha1_string_unicode", {Text("abc")});
    t["md5 unicode smile"] = Str(self, "md5_string_unicode", {Text("\xF0\x9F\x98\x80")});
    t["md5 number"] = Str(self, "md5_string_utf8", {RValue(12.0)});
    // notes.txt lies in both the save area and the run folder with different contents, so the
    // digest tells which copy was read; only_here.txt is in the run folder alone, and nowhere.txt
    // in neither.
    t["sha1 file both"] = Str(self, "sha1_file", {Text("notes.txt")});
    t["md5 file program"] = Str(self, "md5_file", {Text("only_here.txt")});
    t["sha1 file none"] = Str(self, "sha1_file", {Text("nowhere.txt")});
}

void Base64(CInstance* self) {
    // The lengths from one to four bytes cover both padded endings, the unpadded one and the start
    // of a second group; the last text adds two-byte and four-byte UTF-8 characters.
    for (const char* text : {"", "a", "ab", "abc", "abcd", "ciao \xC3\xA8 \xF0\x9F\x98\x80"}) {
        std::string encoded = Str(self, "base64_encode", {Text(text)});
        g_seen.base64.push_back(encoded);
        g_seen.base64.push_back(Str(self, "base64_decode", {Text(encoded)}));
    }
    // Decoding stops at a NUL among the bytes: "ab\0cd".
    g_seen.texts["decoded with nul"] = Str(self, "base64_decode", {Text("YWIAY2Q=")});
}

void Clipboard(CInstance* self) {
    auto& t = g_seen.texts;
    // The order matters: the text is read back and its presence asked before the second set call
    // replaces it.
    Call(self, "clipboard_set_text", {Text("perch\xC3\xA9 \xF0\x9F\x98\x80")});
    t["clipboard"] = Str(self, "clipboard_get_text");
    g_seen.numbers["clipboard has"] = Num(self, "clipboard_has_text");
    Call(self, "clipboard_set_text", {Text("")});
    g_seen.numbers["clipboard has after empty"] = Num(self, "clipboard_has_text");
    t["clipboard after empty"] = Str(self, "clipboard_get_text");
    g_seen.numbers["window handle kind"] = Call(self, "window_handle").Kind();
    g_seen.numbers["window device kind"] = Call(self, "window_device").Kind();
}

void Urls(CInstance* self) {
    auto& n = g_seen.numbers;
    auto& t = g_seen.texts;
    // The calls that launch must keep their order, since the test compares the list of launches as
    // a whole. This one has doubled slashes to be collapsed after the scheme, and a space and
    // semicolon that must stay inside a single argument.
    n["url web"] = Num(self, "url_open", {Text("https://example.org//a//b?q=1;rm -rf ~")});
    // The script text is http:\x\\y. It reaches the opener as http:/x/y: backslashes become
    // slashes, and runs of them become one.
    n["url single slash"] = Num(self, "url_open_ext", {Text("http:\\x\\\\y"), Text("_blank")});
    n["url save file"] = Num(self, "url_open", {Text("notes.txt")});
    n["url program file"] = Num(self, "url_open_full", {Text("only_here.txt"), Text("_blank"), RValue(0.0)});
    // From here to "url option" the calls are expected to raise, so they go through Raised; an
    // error escaping from here would cut the remaining probes short. The mixed case checks that
    // the scheme is matched whatever its letters.
    t["url file scheme"] = Raised(self, "url_open", {Text("FiLe:///etc/passwd")});
    t["url javascript"] = Raised(self, "url_open", {Text("javascript:alert(1)")});
    t["url escape"] = Raised(self, "url_open", {Text("../../../etc/passwd")});
    t["url missing"] = Raised(self, "url_open", {Text("missing.txt")});
    t["url number"] = Raised(self, "url_open", {RValue(3.0)});
    t["url option"] = Raised(self, "url_open", {Text("-x:y")});
    // Failure is switched on for this one call and off again at once, so that later launches
    // succeed.
    g_launchWorks = false;
    n["url failed"] = Num(self, "url_open", {Text("mailto:ada@example.org")});
    g_launchWorks = true;
}

void GuiSize(CInstance* self) {
    auto& n = g_seen.numbers;
    n["gui width"] = Num(self, "display_get_gui_width");
    n["gui height"] = Num(self, "display_get_gui_height");
    // The size is set before the mouse is read, because the GUI coordinates below depend on it.
    Call(self, "display_set_gui_size", {RValue(640.0), RValue(480.0)});
    n["gui width set"] = Num(self, "display_get_gui_width");
    // The mouse at window pixel (100, 60) over a GUI twice the window's size.
    g_IOFrame.mouseX = 100;
    // The position is written straight into the input frame, so no mouse message is needed before
    // the device functions read it.
    g_IOFrame.mouseY = 60;
    n["mouse gui x"] = Num(self, "device_mouse_x_to_gui", {RValue(0.0)});
    n["mouse gui y"] = Num(self, "device_mouse_y_to_gui", {RValue(0.0)});
    n["mouse raw x"] = Num(self, "device_mouse_raw_x", {RValue(0.0)});
    n["mouse raw x of no device"] = Num(self, "device_mouse_raw_x", {RValue(10.0)});
    // Only the kind is kept: for a device that does not exist the test wants to know whether a
    // number was given at all.
    n["mouse gui of no device kind"] = Call(self, "device_mouse_x_to_gui", {RValue(10.0)}).Kind();
    Call(self, "display_set_gui_maximise", {RValue(2.0), RValue(2.0)});
    n["gui width maximised"] = Num(self, "display_get_gui_width");
    Call(self, "display_set_gui_maximize", {RValue(-1.0), RValue(-1.0)});
    n["gui width maximised unscaled"] = Num(self, "display_get_gui_width");
    Call(self, "display_set_gui_size", {RValue(-1.0), RValue(-1.0)});
    n["browser width"] = double(Variable(self, "browser_width"));
}

void System(CInstance* self) {
    auto& n = g_seen.numbers;
    auto& t = g_seen.texts;
    // Taken just before and just after get_timer, so that its answer can be checked against a
    // range without knowing the time.
    int64_t before = Timing_Now();
    n["timer"] = Num(self, "get_timer");
    n["timer before"] = double(before);
    n["timer after"] = double(Timing_Now());
    RValue info = Call(self, "os_get_info");
    n["is64bit"] = Num(self, "ds_map_find_value", {info, Text("is64bit")});
    n["has adapter"] = Num(self, "ds_map_exists", {info, Text("video_adapter_description")});
    t["udid"] = Str(self, "ds_map_find_value", {info, Text("udid")});
    // The map from os_get_info is the caller's to destroy, and its entries have to be read before
    // this.
    Call(self, "ds_map_destroy", {info});
    t["language"] = Str(self, "os_get_language");
    t["region"] = Str(self, "os_get_region");
    t["config"] = Str(self, "os_get_config");
    n["os_type"] = double(Variable(self, "os_type"));
    n["os_device"] = double(Variable(self, "os_device"));
    n["os_browser"] = double(Variable(self, "os_browser"));
    n["os_version"] = double(Variable(self, "os_version"));
    n["dpi"] = Num(self, "display_get_dpi_x");
    n["network kind"] = Call(self, "os_is_network_connected").Kind();
    double unsupported = 5;
    t["network unsupported"] = Raised(self, "os_is_network_connected", {RValue(7.0)}, &unsupported);
    // The first virtual key added in the run; the test expects handle 1 for it, so another key
    // added earlier would change the number.
    n["key handle"] = Num(self, "virtual_key_add", {RValue(0.0), RValue(0.0), RValue(10.0), RValue(10.0), RValue(65.0)});
    t["key delete 0"] = Raised(self, "virtual_key_delete", {RValue(0.0)});
    n["compiled"] = Num(self, "code_is_compiled");
    t["domain"] = Str(self, "url_get_domain", {Text("")});
}

// Every other platform's name is in the program and answers its number;
// the Windows 8 and UWP ones say so on the debug console.
void Placeholders(CInstance* self) {
    // Calls each name in the families' tables with three numbers and keeps the names whose answer
    // is not a plain number or differs from the family's. The kind is tested first, so double() is
    // applied to numbers only.
    int count = 0;
    const PlaceholderFamily* families = Placeholder_Families(&count);
    for (int f = 0; f < count; ++f)
        for (int i = 0; i < families[f].count; ++i) {
            const char* name = families[f].names[i];
            RValue result = Call(self, name, {RValue(1.0), RValue(2.0), RValue(3.0)});
            if (result.Kind() != VALUE_NUMBER || double(result) != families[f].answer)
                g_seen.placeholdersWrong.push_back(name);
        }
    // None of these names is also registered by another module.
    static std::set<std::string> s_placeholders;
    for (int f = 0; f < count; ++f)
        for (int i = 0; i < families[f].count; ++i) s_placeholders.insert(families[f].names[i]);
    // The callback captures nothing, which is why the set of names is static. Names it is given
    // that are not placeholders are ignored here.
    Code_Function_CheckNames([](const char* name) {
        if (s_placeholders.count(name)) g_seen.repeated.push_back(name);
    });
}

void ProbeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // A replaced step leaves g_seen alone, so it must end the game itself.
    if (g_step) return g_step(self);
    ++g_seen.steps;
    if (g_seen.steps == 1) {
        // Debug output is collected only while the probes run, and the earlier sink is put back
        // before the step goes on.
        DebugOutputSink previous = Debug_SetOutputSink(KeepDebugText);
        Digests(self);
        Base64(self);
        Clipboard(self);
        Urls(self);
        GuiSize(self);
        System(self);
        Placeholders(self);
        Debug_SetOutputSink(previous);
        // The window loses activation to a window of another program.
        PlatMsg_Post(g_hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    // Read in each step, the first included. The message posted in step 1 has not taken effect yet
    // when this runs, so the answers are 0, then 1 in step 2, then 0 in steps 3 and 4.
    g_seen.paused.push_back(Num(self, "os_is_paused"));
    // Four steps leave two frames after the paused one, enough to show that the pause does not
    // last.
    if (g_seen.steps == 4) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// A handler's code index is a position in this table, so the step handler {3, 0, 0} with index 0
// runs ProbeStep. The null entry closes the table.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_probe_Step_0", Code_EventAsEntry(ProbeStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// One global slot, as a real program has: its scripts can catch errors.
const CompiledCodeInfo kProgram{nullptr, 0, 1, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class PlatformRunTest : public ProgramRunTest {
protected:
    PlatformRunTest() : ProgramRunTest("platform_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        // These globals outlive a test, so they are reset here. g_step in particular may still
        // hold a function whose captured locals are gone.
        g_seen = Seen{};
        g_step = nullptr;
        g_launchWorks = true;
        // Set after the base class has done its set-up, so that the recorder is what the run
        // finds. A test that wants real processes replaces it again in its body.
        g_UrlLauncherServices.launch = RecordLaunch;
        setenv("LANG", "it_IT.UTF-8", 1);
        // LC_ALL and LC_MESSAGES take precedence over LANG, so either one left in the environment
        // could hide the Italian locale that the language and region checks expect.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }

    // The folder is named after the game, so "probe" must stay equal to the name in GameSpec.
    fs::path SaveArea() const { return m_data.Dir() / "probe"; }

    // As members these are constructed before SetUp changes the three variables and destroyed
    // after TearDown.
    SavedEnv m_lang{"LANG"}, m_all{"LC_ALL"}, m_messages{"LC_MESSAGES"};
};

TEST_F(PlatformRunTest, WhatAGameAsksOfTheMachineIsAnsweredAsAUserWouldSeeIt) {
    GameSpec game;
    game.name = "probe";
    game.room = "rm_probe";
    // Unlike the 640 by 480 default of GameSpec, this differs from the GUI size the probe sets, so
    // following the window and having a set size give different numbers.
    game.windowWidth = 320;
    game.windowHeight = 240;
    game.objects = {{"obj_probe", {{3, 0, 0}}}};
    std::string packed = PackOneRoomGame(game);
    // The folder has to exist first, since an ofstream does not create it. Each temporary stream
    // below closes at the end of its statement, so the contents are on disk before the game runs.
    fs::create_directories(SaveArea());
    std::ofstream(RunDir() / "notes.txt") << "program copy";
    std::ofstream(SaveArea() / "notes.txt") << "save copy";
    std::ofstream(RunDir() / "only_here.txt") << "abc";
    ASSERT_EQ(RunGame(packed), 0);
    // Errors captured during the run are reported one by one without stopping, so they show up
    // next to the failed expectations they may explain.
    for (const std::string& e : g_capturedErrors) ADD_FAILURE() << e;
    ASSERT_EQ(g_seen.steps, 4);
    // Indexing a map with a key that was never recorded gives an empty text or 0, so the keys
    // below must be spelled exactly as in the probes.
    auto& t = g_seen.texts;
    auto& n = g_seen.numbers;

    // Digests: published vectors, the 16-bit units, a number's text, files.
    EXPECT_EQ(t["md5 abc"], "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(t["sha1 empty"], "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(t["sha1 unicode abc"], "9f04f41a848514162050e3d68c1a7abb441dc2b5");  // 61 00 62 00 63 00
    // U+1F600 does not fit in 16 bits. The bytes noted are the code point itself in little-endian
    // order; UTF-16 would have the surrogate pair 3D D8 00 DE.
    EXPECT_EQ(t["md5 unicode smile"], "3a027bf5e5541e10f98dc576cc42b991");         // 00 F6 01 00
    EXPECT_EQ(t["md5 number"], "c20ad4d76fe97759aa27a0c99bff6710");                // "12"
    // The 9 is the length of "save copy"; matching it shows that the save area is searched before
    // the run folder.
    EXPECT_EQ(t["sha1 file both"], Digest_SHA1Text("save copy", 9));
    EXPECT_EQ(t["md5 file program"], "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(t["sha1 file none"], "");

    const std::vector<std::string> base64 = {"",         "",         "YQ==",     "a",
                                             "YWI=",     "ab",       "YWJj",     "abc",
                                             "YWJjZA==", "abcd",     "Y2lhbyDDqCDwn5iA", "ciao \xC3\xA8 \xF0\x9F\x98\x80"};
    EXPECT_EQ(g_seen.base64, base64);
    EXPECT_EQ(t["decoded with nul"], "ab");

    EXPECT_EQ(t["clipboard"], "perch\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(n["clipboard has"], 1);
    EXPECT_EQ(n["clipboard has after empty"], 0);
    EXPECT_EQ(t["clipboard after empty"], "");
    EXPECT_EQ(n["window handle kind"], VALUE_PTR);
    EXPECT_EQ(n["window device kind"], VALUE_PTR);

    // Each address reaches the opener as one argument; files only as the
    // sandbox resolved them; refused texts never reach it.
    std::string saved = fs::weakly_canonical(SaveArea() / "notes.txt").string();
    std::string shipped = fs::weakly_canonical(RunDir() / "only_here.txt").string();
    const std::vector<std::vector<std::string>> launched = {
        {"xdg-open", "https://example.org/a/b?q=1;rm -rf ~"},
        {"xdg-open", "http:/x/y"},
        {"xdg-open", Url_FileUri(saved)},
        {"xdg-open", Url_FileUri(shipped)},
        {"xdg-open", "mailto:ada@example.org"},
    };
    // Five launches in call order, the failed mailto among them. An address that should have been
    // refused would show up here as an extra entry.
    EXPECT_EQ(g_seen.launched, launched);
    EXPECT_EQ(n["url web"], 0);
    EXPECT_EQ(n["url single slash"], 0);
    EXPECT_EQ(n["url save file"], 0);
    EXPECT_EQ(n["url program file"], 0);
    // The text "-x:y" starts with a dash, which a command could take for an option; it is refused
    // as an unknown scheme.
    EXPECT_NE(t["url option"].find("Requested URI protocol is not supported."), std::string::npos);
    EXPECT_EQ(n["url failed"], 1);
    EXPECT_NE(t["url file scheme"].find("Requested URI protocol is not supported."), std::string::npos);
    EXPECT_NE(t["url javascript"].find("Requested URI protocol is not supported."), std::string::npos);
    // A path that leads out of the sandbox and a file that does not exist get the same answer:
    // neither resolves to a file, and as addresses they have no scheme.
    for (const char* key : {"url escape", "url missing"})
        EXPECT_NE(t[key].find("Protocol missing from URL."), std::string::npos) << key << ": " << t[key];
    EXPECT_NE(t["url number"].find("Illegal argument type"), std::string::npos) << t["url number"];
    EXPECT_NE(g_seen.debugText.find("OpenURL: xdg-open failed.\n"), std::string::npos);

    // The GUI follows the window until it is given a size.
    EXPECT_EQ(n["gui width"], 320);
    EXPECT_EQ(n["gui height"], 240);
    EXPECT_EQ(n["gui width set"], 640);
    // The 640 by 480 GUI lies over a 320 by 240 window, so 100 * 640 / 320 = 200 and 60 * 480 /
    // 240 = 120.
    EXPECT_EQ(n["mouse gui x"], 200);
    EXPECT_EQ(n["mouse gui y"], 120);
    EXPECT_EQ(n["mouse raw x"], 100);
    EXPECT_EQ(n["mouse raw x of no device"], 0);
    EXPECT_NE(n["mouse gui of no device kind"], VALUE_NUMBER);  // left as it was
    EXPECT_EQ(n["browser width"], 320);
    // At a scale of 2 the GUI needs half the window's pixels: 320 / 2 = 160. With -1 for the
    // scales it is back to 320.
    EXPECT_EQ(n["gui width maximised"], 160);
    EXPECT_EQ(n["gui width maximised unscaled"], 320);

    EXPECT_LE(n["timer before"], n["timer"]);
    EXPECT_LE(n["timer"], n["timer after"]);
    EXPECT_EQ(n["is64bit"], 1);
    EXPECT_EQ(n["has adapter"], 1);
    // Checked only where the machine has an identifier. The udid must then be 40 characters long,
    // as a SHA-1 digest in hex is, and must not contain the raw identifier.
    if (Platform_GetMachineGuid() != "NOT SUPPORTED") {
        EXPECT_EQ(t["udid"].size(), 40u);
        EXPECT_EQ(t["udid"].find(Platform_GetMachineGuid()), std::string::npos);
    }
    EXPECT_EQ(t["language"], "it");
    EXPECT_EQ(t["region"], "IT");
    EXPECT_EQ(t["config"], "Default");
    EXPECT_EQ(n["os_type"], 0);
    EXPECT_EQ(n["os_device"], -1);
    EXPECT_EQ(n["os_browser"], -1);
    utsname name;
    ASSERT_EQ(uname(&name), 0);
    // The expected version is parsed from the running kernel's own release text, so the test holds
    // on any machine.
    EXPECT_EQ(n["os_version"], Os_ParseRelease(name.release));
    EXPECT_EQ(n["dpi"], 96);  // no display says otherwise headless
    EXPECT_EQ(n["network kind"], VALUE_BOOL);
    EXPECT_NE(t["network unsupported"].find("unsupported attempt_connection parameter (7)"), std::string::npos);
    EXPECT_EQ(n["key handle"], 1);
    EXPECT_NE(t["key delete 0"].find("Illegal virtual key handle"), std::string::npos);
    EXPECT_EQ(n["compiled"], 1);
    EXPECT_EQ(t["domain"], "localhost");

    // Compared with an empty list instead of asking empty(), so that a failure prints the names
    // concerned.
    EXPECT_EQ(g_seen.placeholdersWrong, std::vector<std::string>{});
    EXPECT_EQ(g_seen.repeated, std::vector<std::string>{});
    EXPECT_NE(g_seen.debugText.find("Windows8 functionality not supported\n"), std::string::npos);
    EXPECT_NE(g_seen.debugText.find("Windows UWP functionality not supported\n"), std::string::npos);

    // Paused for exactly the frame after the window lost activation.
    EXPECT_EQ(g_seen.paused, (std::vector<double>{0, 1, 0, 0}));
}

// The desktop's opener is a stand-in first on PATH that writes the one
// argument it was started with into a file of its own: the real launcher
// starts it for web and mail addresses, with the exact address; addresses of
// any other scheme raise and never start it.
TEST_F(PlatformRunTest, OnlyWebAndMailAddressesReachTheRealOpener) {
    // Replaces the recorder that SetUp installed: this test starts real processes.
    g_UrlLauncherServices.launch = OsServices_SpawnDetached;
    const fs::path bin = m_data.Dir() / "bin", seen = m_data.Dir() / "seen";
    fs::create_directories(bin);
    fs::create_directories(seen);
    // The script names its file by its own process id, so openers running side by side do not
    // overwrite each other. printf '%s' adds no newline and interprets nothing in the argument.
    // The text is written under .part and then renamed, so a file ending in .arg is complete.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << seen.string() << "/$$.part\"\n"
                                    << "mv \"" << seen.string() << "/$$.part\" \"" << seen.string() << "/$$.arg\"\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    SavedEnv path("PATH");
    // The folder goes first so that its xdg-open is found before an installed one. The rest of
    // PATH stays, because the script itself needs mv.
    setenv("PATH", (bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);

    // Shell syntax, an upper-case scheme and a space must all arrive unchanged. The addresses have
    // no doubled slash except after the scheme, since others would be collapsed and the comparison
    // with the input would fail.
    const std::vector<std::string> allowed = {"https://example.org/a?b=1&c=$(reboot) `x`", "HTTP://example.org/",
                                              "mailto:ada@example.org?subject=hi there"};
    const std::vector<std::string> refused = {"vbscript:msgbox(1)", "data:text/html,<script>alert(1)</script>",
                                              "view-source:file:///etc/passwd", "javascript:alert(1)",
                                              "file:///etc/passwd", "smb://host/share", "-x:y", "x-terminal:sh"};
    std::vector<double> results;
    std::vector<std::string> raised;
    // The function refers to this test's locals, so it may run only while RunGame below is active.
    // It asks for the end of the game in its first step, which keeps one result per address.
    g_step = [&](CInstance* self) {
        for (const std::string& url : allowed) results.push_back(Num(self, "url_open", {Text(url.c_str())}));
        for (const std::string& url : refused) raised.push_back(Raised(self, "url_open", {Text(url.c_str())}));
        g_NewRoom = ROOM_CHANGE_END_GAME;
    };
    GameSpec game;
    game.name = "probe";
    game.room = "rm_probe";
    game.objects = {{"obj_probe", {{3, 0, 0}}}};
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);
    EXPECT_EQ(results, std::vector<double>(allowed.size(), 0.0));
    // raised has one entry per refused address, in the same order, so the index fits both lists.
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_NE(raised[i].find("Requested URI protocol is not supported."), std::string::npos) << refused[i];

    // Every opener started has ended (each is a child of this process), so
    // what the folder holds is all that reached it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        int status = 0;
        // Collects one ended child per pass without blocking. A process id means another may be
        // waiting, so the loop goes round at once; 0 means some still run, so it sleeps 5 ms;
        // ECHILD means none are left. The deadline of 60 seconds keeps an opener that hangs from
        // hanging the test.
        pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended < 0 && errno == ECHILD) break;
        if (std::chrono::steady_clock::now() > deadline) break;
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    OsServices_ReapLaunched();
    std::vector<std::string> arguments;
    // The folder is listed in no fixed order and the files are named by process id, so both lists
    // are sorted before they are compared. A leftover .part file would be read too and make the
    // comparison fail.
    for (const auto& entry : fs::directory_iterator(seen)) {
        std::ifstream in(entry.path());
        arguments.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::sort(arguments.begin(), arguments.end());
    std::vector<std::string> expected = allowed;
    std::sort(expected.begin(), expected.end());
    // Equality covers both directions: the allowed addresses arrived byte for byte, and no refused
    // one started the opener.
    EXPECT_EQ(arguments, expected);
}

}  // namespace
