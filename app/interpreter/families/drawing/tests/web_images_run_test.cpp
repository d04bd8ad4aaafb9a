// Pictures on the web in a run, served by a local HTTP server: an address
// with a port reaches the server as written and the picture it serves is
// drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/runhost/tests/app_run_support.h"
#include "platform/gpu.h"
#include "runtime/io/tests/loopback_http_server.h"

namespace {

constexpr uint32_t kGreen = 0x00FF00;

class WebImagesRun : public AppRunTest {
protected:
    WebImagesRun()
        : AppRunTest("web_images_run"),
          m_server([this](LoopbackHttpServer&, int socket, const LoopbackHttpServer::Request&) {
              LoopbackHttpServer::Send(socket, LoopbackHttpServer::Response(200, m_png));
          }) {
        Bytes samples;
        for (int k = 0; k < 40 * 40; ++k) samples.insert(samples.end(), {0, 255, 0});
        const Bytes png = TestPng(40, 40, PNG_COLOR_TYPE_RGB, 8, samples);
        m_png.assign(png.begin(), png.end());
    }

    std::string m_png;
    LoopbackHttpServer m_server;
};

std::vector<std::string> Paths(LoopbackHttpServer& server) {
    std::vector<std::string> paths;
    for (const LoopbackHttpServer::Request& r : server.Requests()) paths.push_back(r.path);
    return paths;
}

// The download runs beside the frames: once the request has come, each
// frame waits a little, so the picture has time to arrive however loaded
// the machine is, and the run's frame budget bounds the wait.
TEST_F(WebImagesRun, AnAddressWithAPortIsFetchedAsWrittenAndItsPictureDrawn) {
    const std::string address = "internet/127.0.0.1:" + std::to_string(m_server.Port()) + "/ok.png";
    std::vector<std::string> requested;
    uint32_t drawn = 0;
    bool requestCame = false;
    const ProgramRunResult result = Run(
        "INIZIA\nCICLO CONTINUO\ndisegna immagine --> (IMMAGINE: \"" + address + "\") (X: 400) (Y: 300)\n", 240,
        [&](int frame) {
            if (frame < 6 || drawn == kGreen) return;
            if (!requestCame) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (m_server.Requests().empty() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                requestCame = true;
                requested = Paths(m_server);
                if (requested.empty()) drawn = kGreen + 1;  // nothing to wait for
                return;
            }
            std::vector<uint8_t> pixels(4);
            if (PlatGpu_ReadWindowPixels(420, 320, 1, 1, pixels.data())) drawn = FramePixel(pixels, 1, 0, 0);
            if (drawn != kGreen) std::this_thread::sleep_for(std::chrono::milliseconds(80));
        });
    EXPECT_TRUE(result.messages.empty()) << result.messages[0];
    EXPECT_EQ(requested, std::vector<std::string>{"/ok.png"});
    EXPECT_EQ(drawn, kGreen) << std::hex << drawn;
}

}  // namespace
