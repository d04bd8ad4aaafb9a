// Key repeat and the cursor's blink, on the runtime's clock as the test sets
// it: a frame lasts its budget to within a few microseconds.
#include <cmath>

#include "app/compiled_code.h"
#include "app/widgets/tests/text_box_run_support.h"

namespace text_box_test {
namespace {

CInstance* Controller() {
    return Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_find, {RValue(double(kObjectMainCodeCtrl)), RValue(0)}));
}

// The frames at which a reading went down, and by how much.
std::vector<std::pair<int, double>> Drops(const std::vector<double>& readings) {
    std::vector<std::pair<int, double>> drops;
    for (size_t f = 1; f < readings.size(); ++f)
        if (readings[f] != readings[f - 1]) drops.push_back({int(f), readings[f - 1] - readings[f]});
    return drops;
}

// Held down, a key acts when pressed, again 380,000 microseconds later, then
// every 26,000: at 100 frames a second (10,000 each) that is 38 frames, then
// every third. At 30 frames a second a repeat comes every frame, once.
TEST_F(TextBoxRun, AHeldKeyRepeatsAfterItsDelayThenAtItsRate) {
    RValue w;
    std::vector<double> fast, slow;
    double delta = 0;
    Timeline t;
    t.Do([&] {
         Rh_Call(Controller(), Controller(), g_fn_game_set_speed, {RValue(100), RValue(0)});
         w = SingleLine();
         Enable(w);
         SetText(w, std::string(50, 'a'));
     }, 10)
        .Do([&] {
            delta = Rh_Number(Rh_GetBuiltin(Controller(), g_var_delta_time));
            Key(SDL_SCANCODE_LEFT, true);
        });
    for (int k = 0; k < 50; ++k) t.Do([&] { fast.push_back(Var(w, g_var_cursor_position)); });
    t.Do([&] {
        Key(SDL_SCANCODE_LEFT, false);
        Rh_Call(Controller(), Controller(), g_fn_game_set_speed, {RValue(30), RValue(0)});
    }, 10);
    t.Do([&] { Key(SDL_SCANCODE_RIGHT, true); });
    for (int k = 0; k < 20; ++k) t.Do([&] { slow.push_back(Var(w, g_var_cursor_position)); });
    t.Do([&] { Key(SDL_SCANCODE_RIGHT, false); });
    Play(t.frame + 1, t.at);

    EXPECT_NEAR(delta, 10000, 50) << "frames of 10 ms";
    const auto fastDrops = Drops(fast);
    ASSERT_EQ(fastDrops.size(), 5u);
    EXPECT_LE(fastDrops[0].first, 2) << "the press acts at once";
    const int expectedGaps[] = {38, 3, 3, 3};
    for (size_t k = 1; k < fastDrops.size(); ++k) {
        EXPECT_EQ(fastDrops[k].first - fastDrops[k - 1].first, expectedGaps[k - 1]) << "repeat " << k;
        EXPECT_EQ(fastDrops[k].second, 1);
    }
    const auto slowDrops = Drops(slow);
    ASSERT_GE(slowDrops.size(), 5u);
    // 380,000 / 33,334: the twelfth frame after the press repeats.
    EXPECT_EQ(slowDrops[1].first - slowDrops[0].first, 12);
    for (size_t k = 2; k < slowDrops.size(); ++k) {
        EXPECT_EQ(slowDrops[k].first - slowDrops[k - 1].first, 1) << "one repeat a frame";
        EXPECT_EQ(slowDrops[k].second, -1) << "one character at a time";
    }
}

// The cursor's alpha over its blink, read from the presented frame: black on
// white at the start of an empty box, so its grey level is 255 × (1 − alpha).
TEST_F(TextBoxRun, EachCursorStyleBlinksOnTheRuntimesClock) {
    struct Reading {
        double timer, time;
        int grey;
    };
    std::vector<Reading> readings[3];
    RValue boxes[3];
    double charHeight = 0;
    Timeline t;
    t.Do([&] {
        for (int s = 0; s < 3; ++s) {
            boxes[s] = SingleLine(110, 104 + 100 * s);
            Misc(boxes[s], 20, s);
        }
        charHeight = Var(boxes[0], g_var_char_height);
    });
    for (int s = 0; s < 3; ++s) {
        t.Do([&, s] { Enable(boxes[s]); }, 2);
        for (int k = 0; k < 46; ++k)
            t.Do([&, s] {
                const std::vector<uint8_t> frame = Frame();
                if (frame.empty()) return;
                const uint32_t pixel = FramePixel(frame, kRunWidth, 110, 104 + 100 * s + int(charHeight / 2));
                readings[s].push_back({Var(boxes[s], g_var_cursor_timer), Var(boxes[s], g_var_cursor_time),
                                       int(pixel & 0xFF)});
            });
    }
    Play(t.frame + 1, t.at);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE("style " + std::to_string(s));
        ASSERT_EQ(readings[s].size(), 46u);
        bool shown = false, hidden = false, restarted = false;
        for (size_t k = 0; k < readings[s].size(); ++k) {
            const Reading& r = readings[s][k];
            const double ratio = r.timer / r.time;
            double alpha = s == 0 ? (r.timer > 0 ? 1 : 0) : s == 1 ? std::pow(std::max(0.0, ratio + 0.5), 2) : ratio * ratio;
            alpha = std::min(alpha, 1.0);
            EXPECT_NEAR(r.grey, 255 * (1 - alpha), 4) << "timer " << r.timer;
            shown |= alpha > 0.99;
            hidden |= alpha < 0.01;
            if (k > 0) {
                EXPECT_GE(r.timer, -r.time);
                if (r.timer > readings[s][k - 1].timer) {
                    restarted = true;
                    EXPECT_EQ(r.timer, r.time) << "the blink restarts from its full period";
                } else {
                    EXPECT_NEAR(readings[s][k - 1].timer - r.timer, 1000000.0 / 30, 50) << "one frame of the clock";
                }
            }
        }
        EXPECT_TRUE(shown);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(restarted) << "a cycle of 1.4 s is 42 frames";
    }
}

}  // namespace
}  // namespace text_box_test
