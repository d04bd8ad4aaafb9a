// Shared by the game-window tests: an offscreen game window made from a
// header, a recording input layer, injected platform events and captured
// log lines.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/tests/pushed_events.h"
#include "platform/window.h"
#include "runtime/data/game_image.h"
#include "runtime/data/game_options.h"
#include "runtime/script/console_log.h"
#include "runtime/window/game_window.h"
#include "runtime/window/runner_block.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_input.h"
#include "runtime/window/window_services.h"

// Every call of the input layer as a line of text.
class RecordingInput : public WindowInput {
public:
    // Lines stay in call order, and tests compare them as exact text, so a change of wording here
    // breaks their expectations.
    std::vector<std::string> calls;

    void KeyDown(int32_t key, int32_t mask, bool repeat) override {
        // A held key reads, for example, "down 65 mask 0 repeat".
        Add("down " + std::to_string(key) + " mask " + std::to_string(mask) + (repeat ? " repeat" : ""));
    }
    // The mask is left out of the line, so a test cannot check it on release.
    void KeyUp(int32_t key, int32_t) override { Add("up " + std::to_string(key)); }
    void MouseDown(int32_t button, int32_t x, int32_t y) override { Add(Point("press", button, x, y)); }
    void MouseUp(int32_t button, int32_t x, int32_t y) override { Add(Point("release", button, x, y)); }
    void Character(uint32_t code) override { Add("char " + std::to_string(code)); }
    // The first argument of both wheel calls is dropped and just the mask is recorded.
    void WheelUp(int64_t, int32_t mask) override { Add("wheel up " + std::to_string(mask)); }
    void WheelDown(int64_t, int32_t mask) override { Add("wheel down " + std::to_string(mask)); }
    void ClearKeysAndMouse0() override { Add("clear"); }
    void DevicesChanged(bool directInput) override { Add(directInput ? "devices+di" : "devices"); }
    void RequestPause() override { Add("pause"); }
    void SetSettleCount(int32_t frames) override { Add("settle " + std::to_string(frames)); }

private:
    void Add(const std::string& s) { calls.push_back(s); }
    static std::string Point(const char* what, int32_t b, int32_t x, int32_t y) {
        // Gives, for example, "press 1 12,34": the button, then x and y.
        return std::string(what) + " " + std::to_string(b) + " " + std::to_string(x) + "," +
               std::to_string(y);
    }
};

// Being inline, the log is one object for all test sources that include this header.
inline std::vector<std::string> g_windowLog;
inline void WindowTestLogSink(HostConsole, const char* line) {
    g_windowLog.push_back(line);
}

// Gives each test a real window on a driver without a display, with the global state of the window
// code put back first. A test calls Create, then feeds events or messages and reads the recorded
// calls and the log.
class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its drivers when it starts, so both variables must be set before
        // PlatVideo_Init.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(PlatVideo_Init()) << PlatVideo_LastError();
        g_windowLog.clear();
        HostLog_SetSink(WindowTestLogSink);
        Options_Reset();
        SharedRunnerBlock_Init();
        GameWindow_Reset();
        WindowServices_Reset();
        ViewSlots_Reset();
        // ViewSlots_Reset has just switched the application surface flags on. This later
        // assignment replaces them with the struct's own defaults, so the order of the two
        // matters.
        g_ViewMappingInputs = ViewMappingInputs{};
        g_WindowSizeCountdown = 0;
        g_WindowMetrics = WindowSystemMetrics{};
        g_GameHeader = GameHeader{};
        g_DisplayName = "Made with Tessaron";
        // The input layer is given the address of a member of this fixture, so TearDown must unset
        // it before the fixture goes away.
        WindowInput_Set(&input);
    }
    void TearDown() override {
        // The window has to go while the video system is still running. A test that made no window
        // has a zero handle here.
        if (g_hWnd) Win32_DestroyGameWindow(g_hWnd);
        PlatVideo_Quit();
        PlatDisplay_SetOverride(nullptr, -1, 0, 0);
        WindowInput_Set(nullptr);
        HostLog_SetSink(nullptr);
        g_DirectInput = true;
    }

    // Makes the window from a header size and flags and drains what creation queued.
    void Create(int32_t w, int32_t h, uint32_t flags = 0) {
        // The size and flags go into the header before the window is made from it.
        g_GameHeader.windowWidth = uint32_t(w);
        g_GameHeader.windowHeight = uint32_t(h);
        g_GameHeader.windowFlags = flags;
        Win32_CreateGameWindow(w, h);
        ASSERT_NE(g_hWnd, 0u);
        // Pump first and clear afterwards, so that calls caused by creation do not show up in a
        // test's expectations. The log lines of creation are kept apart in creationLog.
        Pump();
        input.calls.clear();
        creationLog = g_windowLog;
        g_windowLog.clear();
    }
    // True when the quit message came.
    bool Pump() { return Window_PumpMessages(); }

    void PushKey(SDL_Scancode code, bool down) { PushedEvents_Key(g_hWnd, code, down); }
    void PushWindowEvent(uint8_t kind) { PushedEvents_Window(g_hWnd, kind); }
    int64_t Send(uint32_t message, uint64_t wParam, int64_t lParam) {
        // Calls the window procedure directly and hands back its result, so no Pump is needed,
        // unlike with the pushed events above.
        return Win32_WindowProc(g_hWnd, message, wParam, lParam);
    }

    RecordingInput input;
    std::vector<std::string> creationLog;
};
