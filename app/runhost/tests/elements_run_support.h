// The fixture of the element run tests: an ORVENA program run on the
// application's own game data, and what a test reads of its elements and of
// the program's variables between frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "app/runhost/runhost.h"
#include "app/runhost/runhost_glue.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "tools/packgame/manifest.h"

namespace elements_run {

constexpr int kObjectElement = 52;

inline CInstance* Controller() {
    return Rh_InstanceOf(Rh_Call(nullptr, nullptr, "instance_find", {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

inline std::vector<CInstance*> Elements() {
    std::vector<CInstance*> found;
    const int count = int(Rh_Number(Rh_Call(nullptr, nullptr, "instance_number", {RValue(double(kObjectElement))})));
    for (int n = 0; n < count; ++n)
        if (CInstance* e = Rh_InstanceOf(Rh_Call(nullptr, nullptr, "instance_find", {RValue(double(kObjectElement)), RValue(n)})))
            found.push_back(e);
    return found;
}

inline CInstance* Named(const std::string& name) {
    for (CInstance* e : Elements())
        if (Rh_String(Rh_Get(e, g_var_nome)) == name) return e;
    return nullptr;
}

// The program's variable of that name, or "(none)".
inline std::string ProgramValue(const std::string& name) {
    CInstance* controller = Controller();
    if (!controller) return "(none)";
    const int size = int(Rh_Real(controller, g_var_vari_size));
    for (int v = 1; v < size; ++v)
        if (Rh_String(Rh_Get(controller, g_var_vari, v)) == name) return Rh_String(Rh_Get(controller, g_var_val, v));
    return "(none)";
}

class ElementsRun : public ProgramRunTest {
protected:
    ElementsRun() : ProgramRunTest("elements_run", App_CompiledCode()) {}

    std::string PackAppGame() {
        if (!m_game.empty()) return m_game;
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_TRUE(Manifest_Pack(ORVENA_GAMEDATA_DIR, image, error)) << error;
        m_game = WriteGame(image, "data.win");
        return m_game;
    }

    ProgramRunResult Run(const std::string& program, int frames, std::function<void(int)> beforeFrame = {}) {
        ProgramRunOptions options;
        options.program = program;
        options.frames = frames;
        options.out = stderr;
        options.runnerArguments = {"-game", PackAppGame()};
        options.beforeFrame = std::move(beforeFrame);
        return Program_Run(options);
    }

    std::string m_game;
};

}  // namespace elements_run
