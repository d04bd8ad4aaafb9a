// A packed game whose extension package names a native library in the game's
// folder: the real start-up binds its functions, runs its start-up function
// before the first room, the object's script calls each function by its
// extension id and reads the package's options, and the game's end runs the
// shut-down function.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/ext/extension.h"
#include "runtime/ext/external_functions.h"
#include "runtime/io/tests/loopback_http_server.h"
#include "runtime/script/game_variables.h"
#include "tools/packgame/png_pixels.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/recorded_dialogs.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"

namespace fs = std::filesystem;

namespace {

// What the scripts saw while the game ran, filled in during its first step and checked once
// RunGame has returned. Each default differs from the value the test expects (finalisedAtFirstStep
// starts at -1 where 0 is expected, innerExists at 1 where 0 is), so a field that was never
// written fails its check instead of passing by chance.
struct Seen {
    int steps = 0;
    double initialisedAtFirstStep = 0, finalisedAtFirstStep = -1, add = 0, length = 0, sum = 0, tableSize = 0;
    double itemsSize = 0, itemsSecond = 0, itemsIsList = 0, clearedSize = -1, innerExists = 1;
    double shown = 0, extrasThird = 0, numbersLength = 0, mapExistsAfterDestroy = 1, mapSize = 0;
    std::string flagKind, numbers, structNames, whitelist;
    double bufferSum = 0, noBuffer = 0, wrongCount = -1, mapValue = 0, mapTwice = 0, optionCount = 0, exists = 0, missing = -1, speed = 0;
    std::string preGraphics;
    std::string join, mapName, version, label, names, lowerTrue;
    bool enabled = false, lowerIsTrue = true, unknownVersionUndefined = false, structLabel = false;
} g_seen;

// Looks the function up by its script name, then calls it by id as a game's script would, with
// self also passed as other. The pointers lead into args, which is this call's own copy and no
// longer changes size, so they hold until the call returns.
RValue CallExtension(CInstance* self, const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    EXPECT_GE(id, FUNCTION_ID_EXTENSION_BASE) << name;
    std::vector<RValue*> pointers;
    for (RValue& arg : args) pointers.push_back(&arg);
    RValue result;
    VM_CallExtensionFunction(self, self, &result, int(args.size()), id, pointers.data());
    return result;
}

// Replaces the first test's step when set.
std::function<void(CInstance*)> g_webStep;
std::vector<std::string> g_imageLoaded;  // "filename id http_status status" of each Image Loaded event

// Runs for event (7, 60) and reads the map that asyncMap names during the event. Texts are kept as
// they are and numbers are cut to whole ones, so an image with id 5 gives a line ending in " 5 200
// 0".
void ImageLoaded(CInstance* self, CInstance*, CCode*, RValue*) {
    std::string seen;
    for (const char* key : {"filename", "id", "http_status", "status"}) {
        RValue value = Call(self, "ds_map_find_value", {RValue(g_GameVariables.asyncMap), Text(key)});
        seen += (seen.empty() ? "" : " ") +
                (value.Kind() == VALUE_STRING ? std::string(value.CStrOrEmpty()) : std::to_string(int(double(value))));
    }
    g_imageLoaded.push_back(seen);
}

std::string g_socialFrom;  // "from" of the library's own asynchronous event

// Runs for event (7, 70), which the library posts itself. The map under asyncMap is the one the
// library filled, so finding "from" in it shows that the map travelled with the event.
void SocialEvent(CInstance* self, CInstance*, CCode*, RValue*) {
    g_socialFrom = Call(self, "ds_map_find_value", {RValue(g_GameVariables.asyncMap), Text("from")}).CStrOrEmpty();
}

// The object's step handler. A test that sets g_webStep takes over every step and must end the
// game itself. Otherwise all the work is done in the first step, in an order that matters: the map
// is filled, then read, then destroyed.
void Step(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_webStep) return g_webStep(self);
    // The first step sees 0, goes on and leaves 1 behind; later steps return here. A count still
    // at 0 after the run means that no step ever happened.
    if (g_seen.steps++ > 0) return;
    g_seen.initialisedAtFirstStep = CallExtension(self, "initialised", {});
    g_seen.finalisedAtFirstStep = CallExtension(self, "finalised", {});
    g_seen.add = CallExtension(self, "add2", {RValue(1.25), RValue(2)});
    // One argument short of the two that add2 declares. The call is expected to give 0, which
    // differs from the field's default of -1.
    g_seen.wrongCount = CallExtension(self, "add2", {RValue(1.25)});
    g_seen.length = CallExtension(self, "text_length", {Text("four")});
    g_seen.join = CallExtension(self, "join", {RValue(1), Text("b"), RValue(3), Text("d")}).CStrOrEmpty();
    // As many arguments as sum16 declares. A plain sum of sixteen ones would be 16, while the
    // expected 136 equals 1 + 2 + ... + 16, so the result also depends on where each argument
    // stands.
    std::vector<RValue> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.emplace_back(1);
    g_seen.sum = CallExtension(self, "sum16", sixteen);
    g_seen.tableSize = CallExtension(self, "table_size", {});
    g_seen.preGraphics = CallExtension(self, "pregraphics", {}).CStrOrEmpty();
    // A map made by the library through the runner interface.
    RValue map = CallExtension(self, "make_map", {Text("made"), RValue(21)});
    g_seen.mapName = Call(self, "ds_map_find_value", {map, Text("name")}).CStrOrEmpty();
    g_seen.mapValue = Call(self, "ds_map_find_value", {map, Text("value")});
    g_seen.mapTwice = Call(self, "ds_map_find_value", {map, Text("twice")});
    // Lists made, filled, nested and cleared by the library.
    {
        // The library returns three ids in one text, parted by spaces: the filled list, the
        // cleared list, and a map the cleared list had owned. The last is looked up with type 1,
        // the same type used for the map further down.
        std::istringstream made(CallExtension(self, "lists", {map}).CStrOrEmpty());
        double items = -1, cleared = -1, inner = -1;
        made >> items >> cleared >> inner;
        g_seen.itemsSize = Call(self, "ds_list_size", {RValue(items)});
        g_seen.itemsSecond = Call(self, "ds_list_find_value", {RValue(items), RValue(1)});
        g_seen.itemsIsList = Call(self, "ds_map_is_list", {map, Text("items")});
        g_seen.clearedSize = Call(self, "ds_list_size", {RValue(cleared)});
        g_seen.innerExists = Call(self, "ds_exists", {RValue(inner), RValue(1)});
    }
    // Booleans, values, arrays, locks and the map's end, through the interface.
    g_seen.extrasThird = CallExtension(self, "map_extras", {map});
    // Must come after map_extras, which adds "flag" and "numbers"; the expected size of 6 counts
    // both.
    g_seen.mapSize = Call(self, "ds_map_size", {map});
    RValue flag = Call(self, "ds_map_find_value", {map, Text("flag")});
    // The kind is recorded along with the value because a plain number 1 would also convert to
    // true. Only a real boolean gives "bool:true".
    g_seen.flagKind = std::string(RValue_KindName(&flag)) + (bool(flag) ? ":true" : ":false");
    RValue numbers = Call(self, "ds_map_find_value", {map, Text("numbers")});
    g_seen.numbersLength = Call(self, "array_length", {numbers});
    for (int i = 0; i < 3; ++i) {
        RValue* number = RValue_ArrayElementPtr(&numbers, i);
        // std::to_string writes six decimals, so 1.5 becomes "1.500000" and is cut to "1.5", and 7
        // becomes "7.0". A missing element adds "?", so a short array shows up as a wrong text
        // rather than a null read.
        g_seen.numbers += number ? std::to_string(double(*number)).substr(0, 3) + "," : "?";
    }
    // The last use of the map's contents: everything read from it has to be read above this line.
    CallExtension(self, "destroy_map", {map});
    g_seen.mapExistsAfterDestroy = Call(self, "ds_exists", {map, RValue(1)});
    g_seen.structNames = CallExtension(self, "struct_names", {}).CStrOrEmpty();
    g_seen.whitelist = CallExtension(self, "whitelist", {}).CStrOrEmpty();
    g_seen.shown = CallExtension(self, "show_message", {Text("from the library")});
    // A buffer's bytes read by the library through the runner interface.
    RValue buffer = Call(self, "buffer_create", {RValue(8), RValue(1), RValue(1)});
    // Three single bytes, 10 + 20 + 30, which the library is expected to add up to 60.
    for (int byte : {10, 20, 30}) Call(self, "buffer_write", {buffer, RValue(1), RValue(byte)});
    g_seen.bufferSum = CallExtension(self, "buffer_sum", {buffer});
    // No buffer with id 999 was made here. The library reports that with -1, which can't be
    // mistaken for an empty sum.
    g_seen.noBuffer = CallExtension(self, "buffer_sum", {RValue(999)});

    g_seen.exists = Call(self, "extension_exists", {Text("NativeTest")});
    // The same name in lower case, expected not to be found: extension names are matched by case.
    g_seen.missing = Call(self, "extension_exists", {Text("nativetest")});
    g_seen.version = Call(self, "extension_get_version", {Text("NativeTest")}).CStrOrEmpty();
    g_seen.unknownVersionUndefined =
        Call(self, "extension_get_version", {Text("Other")}).Kind() == VALUE_UNDEFINED;
    g_seen.optionCount = Call(self, "extension_get_option_count", {Text("NativeTest")});
    RValue names = Call(self, "extension_get_option_names", {Text("NativeTest")});
    for (int i = 0; i < 4; ++i) {
        RValue* name = RValue_ArrayElementPtr(&names, i);
        g_seen.names += name ? std::string(name->CStrOrEmpty()) + "," : "?";
    }
    // The options "enabled" and "lower" hold "True" and "true". Both come back as booleans, but
    // only the capitalised spelling is expected to count as true.
    g_seen.enabled = Call(self, "extension_get_option_value", {Text("NativeTest"), Text("enabled")});
    RValue lower = Call(self, "extension_get_option_value", {Text("NativeTest"), Text("lower")});
    g_seen.lowerTrue = RValue_KindName(&lower);
    g_seen.lowerIsTrue = bool(lower);
    g_seen.speed = Call(self, "extension_get_option_value", {Text("NativeTest"), Text("speed")});
    g_seen.label = Call(self, "extension_get_option_value", {Text("NativeTest"), Text("label")}).CStrOrEmpty();
    RValue options = Call(self, "extension_get_options", {Text("NativeTest")});
    // pObj is followed only when the value really is a struct; anything else leaves label null,
    // and structLabel stays false.
    RValue* label = options.Kind() == VALUE_STRUCT ? options.pObj->FindMemberByName("label") : nullptr;
    g_seen.structLabel = label && std::string(label->CStrOrEmpty()) == "hello";
    // Ends the run, so it comes after all the readings. Without it the game would go on stepping
    // and RunGame would not return.
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

// The position in this table is the code index that PackGame gives each event: 0 for the step, 1
// for (7, 60), 2 for (7, 70). Reordering the rows means changing those numbers too.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_caller_Step_0", Code_EventAsEntry(Step), nullptr},
    {"kxl_Object_obj_caller_Other_60", Code_EventAsEntry(ImageLoaded), nullptr},
    {"kxl_Object_obj_caller_Other_70", Code_EventAsEntry(SocialEvent), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// The 3 counts the handlers in kEntries, without the closing row of nulls, and has to grow when a
// handler is added.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

// Builds one function record of the package. In the type codes 1 is a text and 2 a number: join,
// declared {2, 1, 2, 1} with result 1, is called with 1, "b", 3, "d" and gives a text.
ExtensionFunctionSource Function(const char* name, uint32_t id, const char* external, uint32_t result,
                                 std::vector<uint32_t> types) {
    ExtensionFunctionSource f;
    f.name = name;
    f.id = id;
    f.kind = 12;
    f.externalName = external;
    f.returnType = result;
    f.argumentTypes = std::move(types);
    return f;
}

// Packs a one-room game around the test library and runs it through the real start-up. Its tests
// differ in the packages they pack and in whether they replace the step through g_webStep.
class ExtensionsRunTest : public ProgramRunTest {
protected:
    ExtensionsRunTest() : ProgramRunTest("extensions_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
        // The previous test's function may hold references to that test's locals, which are gone
        // by now, so it must not survive into the next run. The other globals are cleared because
        // they outlive a test as well.
        g_webStep = nullptr;
        g_imageLoaded.clear();
        g_socialFrom.clear();
        // The package and external_define name the library by file name only, so a copy has to lie
        // in the run folder before the game starts. Overwriting lets every test make its own copy.
        fs::copy_file(EXT_TEST_NATIVE_LIBRARY, RunDir() / "native.so", fs::copy_options::overwrite_existing);
    }

    std::string PackGame(std::vector<ExtensionPackageSource> packages) {
        GameSpec game;
        game.name = "extensions";
        game.room = "rm_extensions";
        // Each triple is event type, event number and index into kEntries.
        game.objects = {{"obj_caller", {{3, 0, 0}, {7, 60, 1}, {7, 70, 2}}, -1}};
        game.extraChunks = [packages](FormWriter& writer) mutable { Pack_EXTN(writer, packages); };
        return PackOneRoomGame(game);
    }

    static ExtensionPackageSource NativePackage() {
        ExtensionPackageSource package;
        package.present = true;
        package.identifier = "native_test";
        package.name = "NativeTest";
        package.version = "1.2.3";
        // initFunction and finalFunction use the script names from the list below, not the
        // library's exported names. The ids matter too: the tests call 2 (initialised) and 3
        // (finalised) directly after the run, so renumbering the list breaks those checks.
        ExtensionFileSource file;
        file.fileName = "native.so";
        file.initFunction = "init";
        file.finalFunction = "final";
        file.functions = {
            Function("init", 0, "ext_init", 2, {}),
            Function("final", 1, "ext_final", 2, {}),
            Function("initialised", 2, "ext_initialised", 2, {}),
            Function("finalised", 3, "ext_finalised", 2, {}),
            Function("add2", 4, "ext_add2", 2, {2, 2}),
            Function("text_length", 5, "ext_length", 2, {1}),
            Function("join", 6, "ext_join", 1, {2, 1, 2, 1}),
            Function("sum16", 7, "ext_sum16", 2, std::vector<uint32_t>(16, 2)),
            Function("table_size", 8, "ext_table_size", 2, {}),
            Function("make_map", 9, "ext_make_map", 2, {1, 2}),
            Function("buffer_sum", 10, "ext_buffer_sum", 2, {2}),
            Function("map_extras", 11, "ext_map_extras", 2, {2}),
            Function("destroy_map", 12, "ext_destroy_map", 2, {2}),
            Function("struct_names", 13, "ext_struct_names", 1, {}),
            Function("show_message", 14, "ext_show_message", 2, {1}),
            Function("lists", 15, "ext_lists", 1, {2}),
            Function("whitelist", 16, "ext_whitelist", 1, {}),
            Function("download_sprite", 17, "ext_download_sprite", 2, {1}),
            Function("put", 18, "ext_put", 2, {1, 1}),
            Function("answered", 19, "ext_answered", 2, {}),
            Function("options", 20, "ext_options", 1, {}),
            Function("pregraphics", 21, "ext_pregraphics", 1, {}),
            Function("post_event", 22, "ext_post_event", 2, {2}),
        };
        package.files = {file};
        // Texts as base64: "True", "true", "2.5", "hello".
        package.options = {{"enabled", "VHJ1ZQ==", 0}, {"lower", "dHJ1ZQ==", 0}, {"speed", "Mi41", 1},
                           {"label", "aGVsbG8=", 2}};
        return package;
    }
};

TEST_F(ExtensionsRunTest, NativeFunctionsRunFromStartToEnd) {
    // Has to be in place before the run, so that the library's message is recorded as a request.
    RecordedDialogs dialogs;
    // Packing comes first because it tells which folder the options file belongs in. The stream
    // below is a temporary, closed at the end of its statement, so the file is complete before
    // RunGame. It lists missing.so ahead of native.so to show that an absent library doesn't keep
    // the next one from being set up.
    const std::string game = PackGame({NativePackage()});
    // The options file beside the game names the library to set up before graphics start.
    std::ofstream(fs::path(game).parent_path() / "options.ini")
        << "[Plugin]\nPreGraphicsInitFile=missing.so|native.so\nPreGraphicsInitArg=before graphics\n";
    EXPECT_EQ(RunGame(game), 0);

    // Without a first step every field still has its default, and the checks below would only add
    // noise.
    ASSERT_GE(g_seen.steps, 1);
    EXPECT_EQ(g_seen.initialisedAtFirstStep, 1);  // the start-up function ran once, before the room
    EXPECT_EQ(g_seen.finalisedAtFirstStep, 0);
    // 1.25 + 2; all three numbers are exact in binary, so an exact comparison holds.
    EXPECT_EQ(g_seen.add, 3.25);
    EXPECT_EQ(g_seen.wrongCount, 0);
    EXPECT_EQ(g_seen.length, 4);
    EXPECT_EQ(g_seen.join, "1|b|3|d");
    EXPECT_EQ(g_seen.sum, 136);
    EXPECT_EQ(g_seen.tableSize, 792);
    EXPECT_EQ(g_seen.preGraphics, "before graphics");
    EXPECT_EQ(g_seen.mapName, "made");
    EXPECT_EQ(g_seen.mapValue, 21);
    EXPECT_EQ(g_seen.mapTwice, 42);
    EXPECT_EQ(g_seen.itemsSize, 2);
    EXPECT_EQ(g_seen.itemsSecond, 9);
    EXPECT_EQ(g_seen.itemsIsList, 1);
    EXPECT_EQ(g_seen.clearedSize, 0);
    EXPECT_EQ(g_seen.innerExists, 0);  // a cleared list destroys the maps it owns
    EXPECT_EQ(g_seen.extrasThird, 3.5);
    EXPECT_EQ(g_seen.mapSize, 6);  // name, value, twice, items, flag, numbers: the null key added nothing
    EXPECT_EQ(g_seen.flagKind, "bool:true");
    EXPECT_EQ(g_seen.numbersLength, 3);
    EXPECT_EQ(g_seen.numbers, "1.5,7.0,3.5,");
    EXPECT_EQ(g_seen.mapExistsAfterDestroy, 0);
    EXPECT_EQ(g_seen.structNames, "2/1 2/2 alpha,beta -1");
    // A file in the save area is added; a folder outside the sandbox is not.
    EXPECT_EQ(g_seen.whitelist, "1 1 0 0");
    // The library's message box is the game's own dialog.
    EXPECT_EQ(g_seen.shown, 1);
    // Stops here on a wrong count, since the next lines read the first request.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.requests[0].text, "from the library");
    EXPECT_EQ(g_seen.bufferSum, 60);
    EXPECT_EQ(g_seen.noBuffer, -1);

    EXPECT_EQ(g_seen.exists, 1);
    EXPECT_EQ(g_seen.missing, 0);
    EXPECT_EQ(g_seen.version, "1.2.3");
    EXPECT_TRUE(g_seen.unknownVersionUndefined);
    EXPECT_EQ(g_seen.optionCount, 4);
    EXPECT_EQ(g_seen.names, "enabled,lower,speed,label,");
    EXPECT_TRUE(g_seen.enabled);
    EXPECT_EQ(g_seen.lowerTrue, "bool");
    EXPECT_FALSE(g_seen.lowerIsTrue);
    EXPECT_EQ(g_seen.speed, 2.5);
    EXPECT_EQ(g_seen.label, "hello");
    EXPECT_TRUE(g_seen.structLabel);

    // The shut-down function ran at the game's end.
    RValue finalised;
    // Called by package id, without an instance or arguments, after the game has ended. The same
    // function gave 0 in the first step, so the 1 here comes from the shut-down.
    ASSERT_TRUE(Extension_CallById(nullptr, nullptr, 3, 0, nullptr, &finalised));
    EXPECT_EQ(double(finalised), 1);
}

TEST_F(ExtensionsRunTest, AMissingStartUpFunctionStopsTheGameBeforeItsRoom) {
    ExtensionPackageSource package = NativePackage();
    // A second file on the same library, whose start-up function appears in no function list.
    // Loading succeeds and only the lookup of the function can fail.
    ExtensionFileSource second;
    second.fileName = "native.so";
    second.initFunction = "not_there";
    package.files.push_back(second);
    // Static so that the sink below can reach it without a capture. It outlives the test, hence
    // the clear before use.
    static std::string logged;
    logged.clear();
    HostLogSink previous = HostLog_SetSink([](HostConsole, const char* line) { logged += line; });
    RunGame(PackGame({package}));
    // Put back before any check, so that a failing one can't leave this sink installed for later
    // tests.
    HostLog_SetSink(previous);
    EXPECT_EQ(g_seen.steps, 0);
    EXPECT_NE(logged.find("Could not locate initialization function not_there"), std::string::npos) << logged;
    // The first file's start-up function ran before the second's was missed.
    RValue initialised;
    // The library still answers after the failed start, which lets the test see how far the
    // start-up got.
    ASSERT_TRUE(Extension_CallById(nullptr, nullptr, 2, 0, nullptr, &initialised));
    EXPECT_EQ(double(initialised), 1);
}

// A library starts web requests with callbacks of its own and downloads an
// image into a new sprite through the runner interface: the sprite fills when
// the answer arrives and the game gets its "Image Loaded" event. It also posts
// an asynchronous event of its own, which reaches the game with its map.
TEST_F(ExtensionsRunTest, ALibraryDownloadsIntoASpriteAndSendsItsOwnRequests) {
    // 16 by 8 opaque white pixels, 512 bytes of colour. The sprite is expected to hold this as two
    // frames, each 8 wide.
    PngPixels strip;
    strip.width = 16, strip.height = 8;
    strip.rgba.assign(16 * 8 * 4, 255);
    const std::vector<uint8_t> png = Png_Encode(strip);
    // Serves the image under its own path and answers everything else, here the library's PUT,
    // with 201. The server is declared after png and so is destroyed before it, which keeps the
    // captured reference valid while it serves.
    LoopbackHttpServer server([&](LoopbackHttpServer& self, int socket, const LoopbackHttpServer::Request& request) {
        if (request.path == "/strip.png")
            self.Send(socket, self.Response(200, std::string(png.begin(), png.end())));
        else
            self.Send(socket, self.Response(201, "stored"));
    });
    const std::string url = server.Url("/strip.png");
    double index = -2, frames = -1, width = -1, answered = 0;
    std::string options;
    int steps = 0;
    g_webStep = [&](CInstance* self) {
        // The first step only starts things and returns; the answers and the posted event are
        // looked for from the second step on.
        if (steps++ == 0) {
            index = CallExtension(self, "download_sprite", {Text(url)});
            CallExtension(self, "put", {Text(server.Url("/put")), Text("body text")});
            options = CallExtension(self, "options", {}).CStrOrEmpty();
            // 70 is the event number, so this reaches the handler SocialEvent.
            CallExtension(self, "post_event", {RValue(70)});
            return;
        }
        answered = CallExtension(self, "answered", {});
        // The image, the PUT's answer and the posted event may arrive in any order, so the game
        // goes on until all three are there. After 3000 steps it ends anyway, and a lost answer
        // then fails the checks below instead of hanging the run.
        if ((!g_imageLoaded.empty() && answered != 0 && !g_socialFrom.empty()) || steps > 3000) {
            // Read before the end is requested, while the game that owns the sprite is still
            // running.
            frames = Call(self, "sprite_get_number", {RValue(index)});
            width = Call(self, "sprite_get_width", {RValue(index)});
            g_NewRoom = ROOM_CHANGE_END_GAME;
        }
    };
    ASSERT_EQ(RunGame(PackGame({NativePackage()})), 0);
    // The index becomes part of the text expected below, so a failed download stops the test here.
    ASSERT_GE(index, 0);
    ASSERT_EQ(g_imageLoaded.size(), 1u);
    EXPECT_EQ(g_imageLoaded[0], url + " " + std::to_string(int(index)) + " 200 0");
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(answered, 1) << "the library's own answer handler ran once, with its own data";
    bool put = false;
    // Searches by path because the order in which the two requests reached the server isn't fixed.
    for (const LoopbackHttpServer::Request& request : server.Requests())
        if (request.path == "/put")
            put = request.method == "PUT" && request.Header("X-Test") == "yes" && request.body == "body text";
    EXPECT_TRUE(put);
    EXPECT_EQ(options, "hello|2.50|2.5|0");
    EXPECT_EQ(g_socialFrom, "library") << "the library's own asynchronous event reached the game";  // numbers as text as the runtime prints them
}

// A game downloads a real library into its save area and names it: the
// download lands, but the library is never loaded or run; the program
// folder's library of the same kind is.
TEST_F(ExtensionsRunTest, ALibraryDownloadedIntoTheSaveAreaIsNeverLoaded) {
    // A working library is served, not a dummy: a file that couldn't load anyway would prove
    // nothing about where it lies.
    std::ifstream in(EXT_TEST_NATIVE_LIBRARY, std::ios::binary);
    const std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that failed to open reads as empty; this stops the test before it serves an empty
    // download.
    ASSERT_GT(library.size(), 64u);
    LoopbackHttpServer server([&](LoopbackHttpServer& self, int socket, const LoopbackHttpServer::Request&) {
        self.Send(socket, self.Response(200, library));
    });
    // The save area has a folder named after the game, "extensions" as set in PackGame.
    const fs::path saved = m_data.Dir() / "extensions" / "fetched.so";
    // What each name's ext_add2(2, 3.5) gives: 5.5 only from a loaded library.
    double downloaded = -1, shipped = -1;
    int32_t definedBefore = -1, definedAfter = -1;
    int steps = 0;
    g_webStep = [&](CInstance* self) {
        if (steps++ == 0) {
            Call(self, "http_get_file", {Text(server.Url("/fetched.so")), Text("fetched.so")});
            return;
        }
        std::error_code error;
        // Waits for the full size, so that a half-written file isn't tried. While the file is
        // missing, file_size gives its error value, which differs from the real size too. After
        // 3000 steps the step goes on regardless, and the check that the file exists reports the
        // failure.
        if ((fs::file_size(saved, error) != library.size() || error) && steps < 3000) return;
        // Defines ext_add2 from the named library and calls it. In external_define the type code 0
        // means a number, unlike the 2 used in the package. A refused definition gives -1, which
        // can't be confused with the sum 5.5.
        auto defineAndCall = [&](const char* name) {
            RValue index = Call(self, "external_define",
                                {Text(name), Text("ext_add2"), RValue(0), RValue(0), RValue(2), RValue(0), RValue(0)});
            if (index.Kind() != VALUE_NUMBER || double(index) < 0) return -1.0;
            return double(Call(self, "external_call", {index, RValue(2.0), RValue(3.5)}));
        };
        definedBefore = DLL_Count();
        downloaded = defineAndCall("fetched.so");
        // Counted before native.so is defined, since that definition adds an entry of its own.
        definedAfter = DLL_Count();
        shipped = defineAndCall("native.so");
        g_NewRoom = ROOM_CHANGE_END_GAME;
    };
    // Packed with no extension package, so no library is bound at start-up and both names go
    // through external_define alone.
    ASSERT_EQ(RunGame(PackGame({})), 0);
    ASSERT_TRUE(fs::exists(saved)) << "the download reached the save area";
    EXPECT_NE(downloaded, 5.5);
    EXPECT_EQ(definedAfter, definedBefore) << "nothing was defined from the save area";
    // The counterpart to the refusal: the same bytes, called in the same way, work from the
    // program folder, so it is the place that makes the difference.
    EXPECT_EQ(shipped, 5.5);
}

}  // namespace
