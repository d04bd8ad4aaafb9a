// The web text sample on the run room, against a local server named by the
// sample's setting: every field reads "null" until the answer comes, then
// the answer's fields, drawn as seven black lines that the mouse wheel moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/compiled_code.h"
#include "app/runhost/tests/elements_run_support.h"
#include "gamedata/asset_indices.h"
#include "platform/gpu.h"
#include "platform/tests/pushed_events.h"
#include "runtime/io/tests/loopback_http_server.h"
#include "runtime/window/game_window.h"

namespace {

using namespace elements_run;

constexpr int kObjectTextSample = game_object::obj_get_text;
constexpr uint32_t kBlack = 0xFF000000;

class WebTextSampleRun : public ElementsRun {
protected:
    WebTextSampleRun()
        : ElementsRun("web_text_sample_run"),
          m_server([](LoopbackHttpServer&, int socket, const LoopbackHttpServer::Request& request) {
              const bool sample = request.path == "/samples/sample.txt";
              LoopbackHttpServer::Send(socket, LoopbackHttpServer::Response(sample ? 200 : 404, sample ? "ciao mondo" : ""));
          }) {}

    LoopbackHttpServer m_server;
};

TEST_F(WebTextSampleRun, TheAnswersFieldsAreListedAndTheWheelMovesTheListing) {
    const std::string server = "http://127.0.0.1:" + std::to_string(m_server.Port());
    setenv("ORVENA_SAMPLE_SERVER", server.c_str(), 1);
    CInstance* sample = nullptr;
    std::vector<std::string> before, after;
    std::vector<uint8_t> listed, moved;
    double yBefore = -1, yAfter = -1;
    int answeredAt = -1;
    const NameIdRecord* const fields[] = {&g_var_return_id,          &g_var_return_status,
                                          &g_var_return_url,         &g_var_return_http_status,
                                          &g_var_return_contentLength, &g_var_return_sizeDownloaded,
                                          &g_var_return_result};
    Run("INIZIA\nCICLO CONTINUO\n", 150, [&](int frame) {
        if (frame == 3) {
            // No code of the application makes one: the test sets it before
            // the program's own drawing.
            sample = Rh_InstanceOf(Rh_Call(nullptr, nullptr, g_fn_instance_create_depth,
                                           {RValue(100), RValue(100), RValue(-100000), RValue(double(kObjectTextSample))}));
            if (sample)
                for (const NameIdRecord* f : fields) before.push_back(Rh_String(Rh_Get(sample, *f)));
        }
        if (!sample || frame <= 3) return;
        if (answeredAt < 0 && Rh_String(Rh_Get(sample, g_var_return_result)) != "null") answeredAt = frame;
        if (answeredAt < 0) return;
        if (frame == answeredAt + 2) {
            for (const NameIdRecord* f : fields) after.push_back(Rh_String(Rh_Get(sample, *f)));
            listed = WindowFrame();
            yBefore = Rh_Number(Rh_GetBuiltin(sample, g_var_y));
            PushedEvents_Wheel(g_hWnd, 1);
        }
        if (frame == answeredAt + 5) {
            moved = WindowFrame();
            yAfter = Rh_Number(Rh_GetBuiltin(sample, g_var_y));
        }
    });
    unsetenv("ORVENA_SAMPLE_SERVER");
    EXPECT_EQ(before, std::vector<std::string>(7, "null"));
    ASSERT_GT(answeredAt, 0);
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[1], "0");
    EXPECT_EQ(after[2], server + "/samples/sample.txt");
    EXPECT_EQ(after[3], "200");
    EXPECT_EQ(after[6], "ciao mondo");
    EXPECT_EQ(yBefore, 100);
    EXPECT_EQ(yAfter, 150);
    // The seven lines stand between y and y + 112; the wheel moves all of them.
    const int inListing = Count(listed, 100, 100, 600, 212, kBlack);
    EXPECT_GT(inListing, 200);
    EXPECT_EQ(Count(moved, 100, 100, 600, 149, kBlack), 0);
    EXPECT_EQ(Count(moved, 100, 150, 600, 262, kBlack), inListing);
}

}  // namespace
