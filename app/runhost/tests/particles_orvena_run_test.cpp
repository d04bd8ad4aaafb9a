// The application's own game data, run as a user runs a program: the run
// starts with its particle system on the run room's particle layer, whose
// particles show in the picture, and a run that made particles ends by
// clearing its types and its system.
#include <gtest/gtest.h>

#include "app/compiled_code.h"
#include "app/program/run_driver.h"
#include "app/runhost/runhost.h"
#include "app/base/runhost_glue.h"
#include "app/runhost/tests/app_run_support.h"
#include "platform/gpu.h"
#include "runtime/core/instance.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_messages.h"
#include "tools/packgame/manifest.h"

namespace {

// Asks for index 0, the first instance of the controller object. It is looked up again on each
// callback, so no pointer is kept from one frame to the next.
CInstance* Controller() {
    return Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

class ParticlesOrvenaRun : public AppRunTest {
protected:
    ParticlesOrvenaRun() : AppRunTest("particles_orvena_run") {}

    // Both sections of the program are empty, so the particle the test looks for comes from the
    // calls made in `beforeFrame`, not from the program's text.
    ProgramRunResult Run(int frames, std::function<void(int)> beforeFrame) {
        ProgramRunOptions options;
        options.program = "INIZIA\nCICLO CONTINUO\n";
        options.frames = frames;
        options.out = stderr;
        options.runnerArguments = {"-game", PackAppGame()};
        options.beforeFrame = std::move(beforeFrame);
        return Program_Run(options);
    }
};

TEST_F(ParticlesOrvenaRun, TheRunsParticleSystemStandsOnTheParticleLayerAndItsParticlesShow) {
    // The start values fail the checks below if a frame's block never runs: -1 and -2 differ from
    // each other, and -1 is neither the 1 nor the 0 expected later.
    double onLayer = -1, particleLayer = -2, exists = -1, existsAfter = -1, typeAfter = -1;
    std::vector<uint8_t> frame;
    // Declared outside the callback because frame 7 asks about the same handles that frame 1
    // obtained.
    RValue type, system;
    ProgramRunResult result = Run(8, [&](int frames) {
        CInstance* self = Controller();
        if (frames == 1) {
            system = Rh_GetGlobal(g_var_pt_system);
            exists = Rh_Number(Rh_Call(self, self, g_fn_part_system_exists, {system}));
            onLayer = Rh_Number(Rh_Call(self, self, g_fn_part_system_get_layer, {system}));
            particleLayer = Rh_Number(Rh_Call(self, self, g_fn_layer_get_id, {Rh_Text("part_layer")}));
            type = Rh_Call(self, self, g_fn_part_type_create);
            Rh_Call(self, self, g_fn_part_type_shape, {type, RValue(2)});
            // 255 is 0x0000FF with red in the low byte, the colour the pixel check expects at
            // (500, 350).
            Rh_Call(self, self, g_fn_part_type_colour1, {type, RValue(255)});
            Rh_Call(self, self, g_fn_part_particles_create, {system, RValue(500), RValue(350), type, RValue(1)});
            // As the particle commands keep what they made.
            Rh_SetGlobal(g_var_particelle, RValue(1));
            Rh_SetGlobal(g_var_part, type, 0);
        }
        // The picture is read before Escape (27) goes down, while the run is still showing its
        // particle.
        if (frames == 4) {
            frame.assign(1000 * 700 * 4, 0);
            // A failed read empties the buffer, so a zero-filled one is not taken for a black
            // picture.
            if (!PlatGpu_ReadWindowPixels(0, 0, 1000, 700, frame.data())) frame.clear();
            IO_OnKeyDown(27, false);
        }
        if (frames == 5) IO_OnKeyUp(27);
        // Two frames after the key's release, the handles are asked about again; the test itself
        // destroys neither.
        if (frames == 7) {
            existsAfter = Rh_Number(Rh_Call(self, self, g_fn_part_system_exists, {system}));
            typeAfter = Rh_Number(Rh_Call(self, self, g_fn_part_type_exists, {type}));
        }
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(onLayer, particleLayer);
    EXPECT_GE(particleLayer, 0);
    CheckPixels(frame, 1000, 700, {{500, 350, 0x0000FF, "the red particle"}});
    EXPECT_EQ(result.lastRoom, "Editor");
    EXPECT_EQ(existsAfter, 0) << "the run's end destroys its system";
    EXPECT_EQ(typeAfter, 0) << "and its types";
}

}  // namespace
