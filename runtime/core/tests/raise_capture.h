// Test helper: makes Error_Report throw, so a test can read the exact text of
// a report, or see that none happened.
#pragma once

#include <stdexcept>
#include <string>

#include "runtime/core/error_report.h"

struct RaisedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void RaiseCapture_Throw(const char* message) { throw RaisedError(message); }

class RaiseCaptureScope {
public:
    RaiseCaptureScope() : m_previous(Error_SetRaiseHandler(RaiseCapture_Throw)) {
        g_SuppressErrors = false;
        g_ErrorPending = false;
    }
    ~RaiseCaptureScope() { Error_SetRaiseHandler(m_previous); }

private:
    ErrorRaiseHandler m_previous;
};

// The text reported while running f, or "" when nothing was reported.
template <typename F>
std::string ReportedBy(F&& f) {
    try {
        f();
    } catch (const RaisedError& raised) {
        return raised.what();
    }
    return "";
}
