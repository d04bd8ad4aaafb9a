// Shared by the world tests: runtime errors raised during a test are kept
// (in order) instead of thrown, and the log lines go nowhere.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/script/console_log.h"

inline std::vector<std::string> g_capturedErrors;

inline void CaptureError(const char* message) {
    g_capturedErrors.push_back(message);
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_capturedErrors.clear();
        HostLog_SetSink([](HostConsole, const char*) {});
        m_previousHandler = Error_SetRaiseHandler(CaptureError);
    }
    void TearDown() override {
        HostLog_SetSink(nullptr);
        Error_SetRaiseHandler(m_previousHandler);
    }

private:
    ErrorRaiseHandler m_previousHandler = nullptr;
};
