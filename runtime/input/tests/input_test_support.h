// A fresh input state per test, and frames driven from window messages.
#pragma once

#include <gtest/gtest.h>

#include "runtime/input/input_builtins.h"
#include "runtime/input/io_messages.h"
#include "runtime/input/io_state.h"
#include "runtime/window/window_input.h"

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_InputServices = {};
        g_InputBuiltinServices = {};
        RawInputBlock_Clear();
        IO_Init();
        Frame();  // the first merge copies the frame state over the messages
    }
    void TearDown() override {
        IO_Shutdown();
        g_InputServices = {};
        g_InputBuiltinServices = {};
        WindowInput_Set(nullptr);
        RawInputBlock_Clear();
    }
    static void Frame() { IO_Update(); }
};
