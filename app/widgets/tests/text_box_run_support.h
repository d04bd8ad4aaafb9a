// The text-input widget run as a user meets it: the real program in the run
// room on the application's game data, widgets made by the creation scripts
// as the program's text boxes make them, keys, text and the mouse pushed as
// the system delivers them, and the presented frame read back. Time is the
// runtime's clock under the test's hand: the frames are paced by a clock that
// only moves when the runtime waits (and by 10 microseconds a reading), so a
// frame lasts its budget to within a few microseconds on any machine.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "platform/gpu.h"
#include "platform/tests/pushed_events.h"
#include "runtime/core/timing.h"
#include "runtime/window/game_window.h"

namespace text_box_test {

inline std::atomic<int64_t> g_now{0};
inline std::thread::id g_mainThread;
inline const TimingClock kTestClock{[] {
                                        if (std::this_thread::get_id() != g_mainThread) return g_now.load();
                                        return g_now.fetch_add(10) + 10;
                                    },
                                    [](int64_t microseconds) { g_now += microseconds; }};

constexpr const char* kProgram = "INIZIA\nCICLO CONTINUO\n";
// Widget arguments of the program's text boxes: font 3, black, opaque.
constexpr double kFont = 3, kBlack = 0;
constexpr double kLightBlue = 50 + 151 * 256 + 253 * 65536;  // red 50, green 151, blue 253
constexpr double kWhite = 16777215;

using Script = RValue& (*)(CInstance*, CInstance*, RValue&, int, RValue**);

inline RValue CallScript(Script script, std::vector<RValue> args) {
    CInstance* controller = Rh_InstanceOf(
        Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    script(controller, controller, result, int(args.size()), pointers.data());
    return result;
}

class TextBoxRun : public AppRunTest {
protected:
    TextBoxRun() : AppRunTest("text_box_run") {}
    void SetUp() override {
        AppRunTest::SetUp();
        g_mainThread = std::this_thread::get_id();
        m_margin = g_SleepMargin;
        g_SleepMargin = 0;
        Timing_SetClock(&kTestClock);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        g_SleepMargin = m_margin;
        AppRunTest::TearDown();
    }

public:
    // Runs the program for `frames` frames; at frame f (counted from the run
    // room's first) does what `at[f]` says, before that frame runs.
    ProgramRunResult Play(int frames, std::map<int, std::function<void()>> at) {
        return Run(kProgram, frames, [&](int f) {
            if (auto it = at.find(f); it != at.end()) it->second();
        });
    }

    // The single-line box of a program's text box at (110, 104), 200 wide, at
    // most 50 characters, with the light-blue selection through the shader.
    static RValue SingleLine(double x = 110, double y = 104) {
        RValue w = CallScript(kxl_Script_input_text_create_singleline_ext,
                              {RValue(x), RValue(y), RValue(200), RValue(kFont), RValue(kBlack), RValue(1), RValue(50),
                               RValue(0), RValue(0), RValue(1), RValue(0)});
        Misc(w);
        return w;
    }
    // The multi-line box: 120 wide, wrapping at 120, 120 high, lines 30 apart.
    static RValue MultiLine(double maxLines = -1, double x = 110, double y = 104) {
        RValue w = CallScript(kxl_Script_input_text_create_multiline_ext,
                              {RValue(x), RValue(y), RValue(120), RValue(120), RValue(kFont), RValue(kBlack), RValue(1),
                               RValue(120), RValue(-1), RValue(maxLines), RValue(30), RValue(0), RValue(0), RValue(1),
                               RValue(0)});
        Misc(w);
        return w;
    }
    static void Misc(const RValue& w, double undo = 20, double style = 0, bool shaders = true) {
        CallScript(kxl_Script_input_text_set_misc,
                   {w, RValue(1), RValue(0), RValue(style), RValue(undo), RValue(kLightBlue), RValue(1), RValue(kWhite),
                    RValue(1), RValue(shaders)});
    }
    static void Enable(const RValue& w, bool on = true) { CallScript(kxl_Script_input_text_set_enabled, {w, RValue(on)}); }
    static void SetText(const RValue& w, const std::string& text) {
        CallScript(kxl_Script_input_text_set_text, {w, Rh_Text(text)});
    }
    static std::string TextOf(const RValue& w) { return Rh_String(CallScript(kxl_Script_input_text_get_text, {w})); }
    static CInstance* Of(const RValue& w) { return Rh_InstanceOf(w); }
    static double Var(const RValue& w, const NameIdRecord& v) { return Rh_Real(Of(w), v); }
    static void SetVar(const RValue& w, const NameIdRecord& v, double value) { Rh_Set(Of(w), v, RValue(value)); }

    static void Key(SDL_Scancode code, bool down) { PushedEvents_Key(g_hWnd, code, down); }
    static void Tap(SDL_Scancode code) { Key(code, true); }
    static void Type(const char* text) { PushedEvents_Text(g_hWnd, text); }
    static void Move(int x, int y) { PushedEvents_MouseMove(g_hWnd, x, y); }
    // A button comes after the pointer's move to where it is pressed, as the
    // system delivers them. What is pushed before frame f is seen by the
    // steps of frame f + 1.
    static void Press(int x, int y) {
        Move(x, y);
        PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_LEFT, true, x, y);
    }
    static void Release(int x, int y) {
        Move(x, y);
        PushedEvents_MouseButton(g_hWnd, SDL_BUTTON_LEFT, false, x, y);
    }

    static std::vector<uint8_t> Frame() {
        std::vector<uint8_t> frame(size_t(kRunWidth) * kRunHeight * 4);
        if (!PlatGpu_ReadWindowPixels(0, 0, kRunWidth, kRunHeight, frame.data())) frame.clear();
        return frame;
    }

private:
    int m_margin = 10;
};

// What a test does at which frame, written in order: each step runs before
// its frame, then the time moves on by the frames it asks.
struct Timeline {
    std::map<int, std::function<void()>> at;
    int frame = 0;

    Timeline& Do(std::function<void()> step, int frames = 1) {
        std::function<void()>& slot = at[frame];
        slot = [earlier = slot, step] {
            if (earlier) earlier();
            step();
        };
        frame += frames;
        return *this;
    }
    Timeline& Wait(int frames) {
        frame += frames;
        return *this;
    }
    // A key tapped with its modifiers held around it: four frames.
    Timeline& Tap(SDL_Scancode key, bool ctrl = false, bool shift = false) {
        Do([=] {
            if (ctrl) TextBoxRun::Key(SDL_SCANCODE_LCTRL, true);
            if (shift) TextBoxRun::Key(SDL_SCANCODE_LSHIFT, true);
        });
        Do([=] { TextBoxRun::Key(key, true); });
        Do([=] { TextBoxRun::Key(key, false); });
        return Do([=] {
            if (ctrl) TextBoxRun::Key(SDL_SCANCODE_LCTRL, false);
            if (shift) TextBoxRun::Key(SDL_SCANCODE_LSHIFT, false);
        });
    }
    Timeline& Type(const char* text) {
        return Do([=] { TextBoxRun::Type(text); }, 2);
    }
};

}  // namespace text_box_test
