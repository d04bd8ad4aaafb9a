// Whole runs of a packed game whose object reads pads through the gamepad
// builtins and hears them come and go in its System event (Other 75). The
// pads are SDL virtual devices the test plugs in, moves and pulls out: a
// game controller, and a plain joystick whose mapping comes from the game's
// "gamecontrollerdb.txt".
#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/script/arg_getters.h"
#include "runtime/world/run_world.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace {

// The handlers below are plain functions without a test object, so the test, the handlers and the
// fixture share these globals. The handlers only record what they read, and the test checks the
// records after the run ends.
SDL_Joystick* g_stick = nullptr;       // the plain joystick, plugged in before the run
SDL_Joystick* g_controller = nullptr;  // the game controller, plugged in during it
// These are instance ids, which stay with a device for as long as it is plugged in, unlike device
// indexes, which shift as others come and go.
SDL_JoystickID g_stickId = -1, g_controllerId = -1;
int g_frame = 0;
std::vector<std::string> g_events;
std::map<std::string, double> g_numbers;
std::map<std::string, std::string> g_texts;

double Number(CInstance* self, const char* name, std::vector<RValue> args) {
    return double(Call(self, name, std::move(args)));
}

// A value that is not a string becomes a marker text, so a wrong result type shows up as a failed
// comparison.
std::string Str(const RValue& value) {
    return value.kind == VALUE_STRING ? std::string(QVGetString(const_cast<RValue*>(&value), 0)) : "<not text>";
}

// Plugs in a virtual device and opens it, since the SetVirtual calls need an open joystick.
// Returns null when either step fails; `id` is left untouched if attaching fails and becomes -1 if
// only opening does.
SDL_Joystick* Attach(SDL_JoystickType type, const char* name, int buttons, int axes, int hats, SDL_JoystickID* id) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = Uint16(type);
    desc.naxes = Uint16(axes);
    desc.nbuttons = Uint16(buttons);
    desc.nhats = Uint16(hats);
    desc.vendor_id = 0x524f;
    desc.product_id = 1;
    desc.name = name;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    *id = joystick ? SDL_JoystickInstanceID(joystick) : -1;
    return joystick;
}

// Takes the pointer by reference and nulls it, so a second call does nothing: TearDown can call
// this for a stick that frame 4 already pulled out. The device index is looked up afresh from the
// instance id, because it may have changed since attaching.
void Detach(SDL_Joystick*& joystick, SDL_JoystickID id) {
    if (!joystick) return;
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

RValue AsyncLoad(CInstance* self) {
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    return load;
}

// Records each gamepad event under the current frame number. The step has already advanced g_frame
// by then, so a controller attached in step 2 is noted as "frame 3: gamepad discovered 0".
void PadSystem(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue load = AsyncLoad(self);
    std::string type = Str(Call(self, "ds_map_find_value", {load, Text("event_type")}));
    // The audio system speaks in this event too.
    if (type.rfind("gamepad", 0) != 0) return;
    double slot = Number(self, "ds_map_find_value", {load, Text("pad_index")});
    g_events.push_back("frame " + std::to_string(g_frame) + ": " + type + " " + std::to_string(int(slot)));
}

// Runs before the first step, so its keys carry no frame prefix. Slot 99 lies beyond the 12 slots
// and must give an error text and a zero axis.
void PadCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_numbers["slots"] = Number(self, "gamepad_get_device_count", {});
    g_numbers["supported"] = Number(self, "gamepad_is_supported", {});
    g_texts["guid 99"] = Str(Call(self, "gamepad_get_guid", {RValue(99.0)}));
    g_numbers["axis 99"] = Number(self, "gamepad_axis_value", {RValue(99.0), RValue(32785.0)});
}

// Each frame reads what the pads did in the previous one, then moves them.
void PadStep(CInstance* self, CInstance*, CCode*, RValue*) {
    // Counted up before anything is read, so the first step is frame 1.
    ++g_frame;
    // Files a reading under its frame, so the same question can be asked again later: "stick a
    // pressed" is kept as both "f2 stick a pressed" and "f3 stick a pressed".
    auto num = [&](const std::string& key, const char* name, std::vector<RValue> args) {
        g_numbers["f" + std::to_string(g_frame) + " " + key] = Number(self, name, std::move(args));
    };
    // The slots the pads are expected in, as the discovered events also report: the plain joystick
    // in 4, the game controller in 0.
    RValue stick(4.0), pad(0.0);
    switch (g_frame) {
        case 1:
            num("stick connected", "gamepad_is_connected", {stick});
            num("stick buttons", "gamepad_button_count", {stick});
            num("stick axes", "gamepad_axis_count", {stick});
            g_texts["stick description"] = Str(Call(self, "gamepad_get_description", {stick}));
            g_texts["stick guid"] = Str(Call(self, "gamepad_get_guid", {stick}));
            // Set in the same step that moves the axis, so the reading in frame 2 already has the
            // dead zone applied.
            Call(self, "gamepad_set_axis_deadzone", {stick, RValue(0.2)});
            SDL_JoystickSetVirtualButton(g_stick, 3, 1);
            SDL_JoystickSetVirtualAxis(g_stick, 1, Sint16(0.6 * 32768));
            SDL_JoystickSetVirtualHat(g_stick, 0, SDL_HAT_RIGHTUP);
            break;
        case 2:
            num("stick a", "gamepad_button_check", {stick, RValue(32769.0)});
            num("stick a pressed", "gamepad_button_check_pressed", {stick, RValue(32769.0)});
            num("stick b", "gamepad_button_check", {stick, RValue(32770.0)});
            num("stick leftx", "gamepad_axis_value", {stick, RValue(32785.0)});
            num("stick dpup", "gamepad_button_check", {stick, RValue(32781.0)});
            num("pad connected", "gamepad_is_connected", {pad});
            // Attached after the connection check above, so frame 2 still reads the slot as empty
            // and frame 3 is the first to find the pad there.
            g_controller = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Test controller", SDL_CONTROLLER_BUTTON_MAX, 6, 0,
                                  &g_controllerId);
            break;
        case 3:
            num("stick a pressed", "gamepad_button_check_pressed", {stick, RValue(32769.0)});
            num("pad connected", "gamepad_is_connected", {pad});
            g_texts["pad description"] = Str(Call(self, "gamepad_get_description", {pad}));
            SDL_JoystickSetVirtualButton(g_controller, SDL_CONTROLLER_BUTTON_A, 1);
            SDL_JoystickSetVirtualAxis(g_controller, SDL_CONTROLLER_AXIS_LEFTY, -32768);
            SDL_JoystickSetVirtualAxis(g_controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
            break;
        case 4:
            num("pad a", "gamepad_button_check", {pad, RValue(32769.0)});
            num("pad b", "gamepad_button_check", {pad, RValue(32770.0)});
            num("pad up", "gamepad_axis_value", {pad, RValue(32786.0)});
            num("pad trigger", "gamepad_button_value", {pad, RValue(32775.0)});
            num("pad trigger held", "gamepad_button_check", {pad, RValue(32775.0)});
            // Pulled out with a button still held.
            Detach(g_stick, g_stickId);
            break;
        case 5:
            // The first readings after the removal in frame 4; the slot must have forgotten the
            // button that was still down.
            num("stick connected", "gamepad_is_connected", {stick});
            num("stick a", "gamepad_button_check", {stick, RValue(32769.0)});
            num("stick a released", "gamepad_button_check_released", {stick, RValue(32769.0)});
            num("stick buttons", "gamepad_button_count", {stick});
            g_texts["stick description after"] = Str(Call(self, "gamepad_get_description", {stick}));
            break;
        default:
            // Frame 6 has nothing left to read, so it ends the run; without this the game would go
            // on stepping.
            g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

// The order matters: the last number of each handler in the test's GameSpec is a position in this
// table, 0 for Create, 1 for Step and 2 for Other 75. A row of nulls closes it.
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_pad_Create_0", Code_EventAsEntry(PadCreate), nullptr},
    {"kxl_Object_obj_pad_Step_0", Code_EventAsEntry(PadStep), nullptr},
    {"kxl_Object_obj_pad_Other_75", Code_EventAsEntry(PadSystem), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// The 3 is the number of entries above without the closing row; adding a handler means raising it
// too.
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class GamepadRunTest : public ProgramRunTest {
protected:
    GamepadRunTest() : ProgramRunTest("gamepad_run", &kProgram) {}

    // The records outlive a test, so they are emptied here, or old readings could satisfy a later
    // test's checks.
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_frame = 0;
        g_events.clear();
        g_numbers.clear();
        g_texts.clear();
        // The test's own hold on the joystick layer keeps its devices alive
        // whatever the runtime starts and stops.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    // Devices go before the subsystem that carries them is released. The controller is normally
    // still plugged in here, as no frame removes it.
    void TearDown() override {
        Detach(g_stick, g_stickId);
        Detach(g_controller, g_controllerId);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        ProgramRunTest::TearDown();
    }
};

TEST_F(GamepadRunTest, ScriptsReadVirtualPadsAndHearThemComeAndGo) {
    // Plugged in before the run starts, so it is discovered in frame 1. Its 12 buttons and 6 axes
    // feed the counts checked below.
    g_stick = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, "Test stick", 12, 6, 1, &g_stickId);
    ASSERT_TRUE(g_stick) << SDL_GetError();
    // Room for 32 hex digits and the terminator. The GUID is read from the device itself so that
    // the mapping line written below matches it.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(g_stick), guid, sizeof guid);
    GameSpec game;
    game.name = "pads";
    game.room = "rm_pads";
    game.objects = {{"obj_pad", {{0, 0, 0}, {3, 0, 1}, {7, 75, 2}}}};
    std::string packed = PackOneRoomGame(game);
    // The game's own mapping for the stick: its button 3 is A, its axis 1 the
    // left stick's x, its hat's up bit the d-pad's up; an unknown field is skipped.
    std::ofstream(RunDir() / "gamecontrollerdb.txt")
        << "# Linux\n"
        << guid << ",Stick as pad,a:b3,b:b0,leftx:a1,lefty:a0,dpup:h0.1,start:b7,crc:1234,platform:Linux,\n";

    ASSERT_EQ(RunGame(packed), 0);

    // Lookups use at(), which throws for a missing key; operator[] would insert 0 and let the
    // checks that expect 0 pass for a frame that never ran.
    EXPECT_EQ(g_numbers.at("slots"), 12);
    EXPECT_EQ(g_numbers.at("supported"), 1);
    EXPECT_EQ(g_texts.at("guid 99"), "device index out of range");
    EXPECT_EQ(g_numbers.at("axis 99"), 0);

    EXPECT_EQ(g_numbers.at("f1 stick connected"), 1);
    EXPECT_EQ(g_texts.at("stick description"), "Stick as pad");
    EXPECT_EQ(g_texts.at("stick guid"), guid);
    // 17 standard buttons and 4 axes, then the raw ones no entry uses.
    EXPECT_EQ(g_numbers.at("f1 stick buttons"), 17 + 12 - 3);
    // The mapping uses buttons 3, 0 and 7 and axes 1 and 0, which leaves 9 raw buttons and 4 raw
    // axes: 26 buttons and 8 axes in all.
    EXPECT_EQ(g_numbers.at("f1 stick axes"), 4 + 6 - 2);
    EXPECT_EQ(g_numbers.at("f2 stick a"), 1);
    EXPECT_EQ(g_numbers.at("f2 stick a pressed"), 1);
    EXPECT_EQ(g_numbers.at("f3 stick a pressed"), 0) << "still held, not pressed again";
    EXPECT_EQ(g_numbers.at("f2 stick b"), 0);
    // The range beyond the dead zone is stretched back to 0 to 1, so 0.6 reads as 0.4 / 0.8 = 0.5.
    // The tolerance covers the axis value being cut to a whole number, 19660.
    EXPECT_NEAR(g_numbers.at("f2 stick leftx"), (0.6 - 0.2) / 0.8, 1e-3) << "past the dead zone of 0.2";
    EXPECT_EQ(g_numbers.at("f2 stick dpup"), 1) << "up-right counts as up";

    EXPECT_EQ(g_numbers.at("f2 pad connected"), 0);
    EXPECT_EQ(g_numbers.at("f3 pad connected"), 1);
    EXPECT_EQ(g_texts.at("pad description"), "Test controller");
    EXPECT_EQ(g_numbers.at("f4 pad a"), 1);
    EXPECT_EQ(g_numbers.at("f4 pad b"), 0);
    EXPECT_EQ(g_numbers.at("f4 pad up"), -1) << "the stick pushed up reads negative";
    // The trigger was set to 32767 and is divided by 32768, so fully pressed reads just under 1.
    EXPECT_NEAR(g_numbers.at("f4 pad trigger"), 32767.0 / 32768.0, 1e-6);
    EXPECT_EQ(g_numbers.at("f4 pad trigger held"), 1);

    EXPECT_EQ(g_numbers.at("f5 stick connected"), 0);
    EXPECT_EQ(g_numbers.at("f5 stick a"), 0) << "a pad pulled out reads nothing held";
    // Losing the pad is not a release: the held button simply reads 0, with no released edge in
    // the frame after.
    EXPECT_EQ(g_numbers.at("f5 stick a released"), 0);
    EXPECT_EQ(g_numbers.at("f5 stick buttons"), 0);
    EXPECT_EQ(g_texts.at("stick description after"), "");

    // The asynchronous pass comes after the step of the frame that saw the change.
    EXPECT_EQ(g_events, (std::vector<std::string>{"frame 1: gamepad discovered 4", "frame 3: gamepad discovered 0",
                                                  "frame 5: gamepad lost 4"}));
}

}  // namespace
