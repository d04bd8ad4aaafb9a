// Shared by the host tests: captured log lines and runtime errors, and a
// packed game image built with the writer library.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/runner_flags.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/options.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/recorded_dialogs.h"
#include "runtime/script/console_log.h"
#include "runtime/script/game_variables.h"
#include "runtime/world/run_world.h"
#include "tools/packgame/chunk_writers.h"

// An environment variable set for one test and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had) setenv(m_name, m_old.c_str(), 1);
        else unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

struct CapturedLine {
    HostConsole console;
    std::string text;
};

inline std::vector<CapturedLine> g_capturedLines;
inline std::vector<std::string> g_capturedErrors;

inline void CaptureLine(HostConsole console, const char* line) {
    g_capturedLines.push_back({console, line});
}
inline void CaptureError(const char* message) {
    g_capturedErrors.push_back(message);
}

// An environment variable as it stood when this was made; put back (set to
// that value, or removed again) when this goes.
class SavedEnv {
public:
    explicit SavedEnv(const char* name) : m_name(name) {
        const char* value = std::getenv(name);
        m_set = value != nullptr;
        if (value) m_value = value;
    }
    ~SavedEnv() {
        if (m_set)
            setenv(m_name.c_str(), m_value.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

private:
    std::string m_name;
    std::string m_value;
    bool m_set = false;
};

// An empty folder of the temporary folder, named for the test and the
// process, as XDG_DATA_HOME while this lives; then the folder is removed and
// the variable put back.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::string& name)
        : m_dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(m_dir);
        setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
    }
    ~ScopedDataHome() { std::filesystem::remove_all(m_dir); }
    const std::filesystem::path& Dir() const { return m_dir; }

private:
    SavedEnv m_saved{"XDG_DATA_HOME"};
    std::filesystem::path m_dir;
};

// Fresh state for each test: no image, default options, logs and errors
// captured, dialogs answered from a recording (cancelled unless queued).
class HostTest : public ::testing::Test {
protected:
    RecordedDialogs m_dialogs;

    void SetUp() override {
        // Wired as the program wires itself over a run-world table at its
        // defaults; a test's own entries go in after.
        g_RunWorld = {};
        Runtime_InstallAll();
        // A run creates the game window: never a visible one, never a sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        GameData_Reset();
        HostPaths_Reset();
        // The folder the first run of a process records is its own: each
        // test's game lies in a folder of its own.
        Variable_BuiltIn_ResetWorkingDirectory();
        Options_Reset();
        g_Options.ini = {};
        g_RunnerFlags = {};
        g_capturedLines.clear();
        g_capturedErrors.clear();
        HostLog_SetSink(CaptureLine);
        m_previousHandler = Error_SetRaiseHandler(CaptureError);
    }
    void TearDown() override {
        // What the test's game set up (its chunks' tables and assets, the
        // global object and the collector's roots with the classes' prototypes
        // in them, the compiled code's names) goes as a run's end lets it go,
        // also after a load with no run: the next test in this process starts
        // as the next game of a process does.
        Runner_Shutdown();
        Runner_ResetGlobals();
        HostLog_SetSink(nullptr);
        Error_SetRaiseHandler(m_previousHandler);
        GameData_Reset();
    }

    static bool Logged(HostConsole console, const std::string& text) {
        for (const CapturedLine& line : g_capturedLines)
            if (line.console == console && line.text == text) return true;
        return false;
    }
    static bool ErrorContains(const std::string& text) {
        for (const std::string& error : g_capturedErrors)
            if (error.find(text) != std::string::npos) return true;
        return false;
    }

    // Keeps the image and runs the pre-scan and the walk as start-up does.
    static bool Load(std::vector<uint8_t> image, bool* walked = nullptr) {
        GameData_SetImage(std::move(image));
        bool prescanned = Code_Load(g_pGameData, g_GameDataSize);
        bool ok = prescanned && LoadGameData();
        if (walked) *walked = prescanned;
        return ok;
    }

    static GameHeader SmallHeader() {
        GameHeader header;
        header.version = 15;
        header.configName = "Default";
        header.gameName = "fixture";
        header.displayName = "Fixture";
        header.windowWidth = 640;
        header.windowHeight = 480;
        header.roomOrder = {0};
        header.gameSpeed = 60;
        return header;
    }

    // A game of only a header and the chunks under test.
    static std::vector<uint8_t> GameWith(const std::function<void(FormWriter&)>& chunks) {
        FormWriter writer;
        GameHeader header = SmallHeader();
        Pack_GEN8(writer, header);
        chunks(writer);
        return writer.Finish();
    }

    // A script array holding the values in order.
    static RValue Values(std::vector<RValue> elements) {
        RValue array;
        array.pArray = Array_New();
        array.flags = 0;
        array.kind = VALUE_ARRAY;
        for (size_t i = 0; i < elements.size(); ++i) RValue_StoreArrayElement(&array, &elements[i], nullptr, int(i));
        return array;
    }

private:
    ErrorRaiseHandler m_previousHandler = nullptr;
};
