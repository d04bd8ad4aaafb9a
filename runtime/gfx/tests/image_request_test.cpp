// The image requests' state machine: every end raises one Image Loaded
// event with the status the failure names, and nothing leaks or lingers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/job_manager.h"
#include "runtime/core/memory_manager.h"
#include "runtime/gfx/image_request.h"
#include "runtime/gfx/tests/image_test_support.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/io/async_request.h"

namespace {

using TextureLoadManager::ImageRequestState;

struct Event {
    std::string filename;
    double id, httpStatus, status;
};
// Shared by every test through CaptureMap, which has no other way to hand over what it saw; SetUp
// clears it, and the table test clears it again for each case.
std::vector<Event> g_events;

// Each posted event's map; the empty header maps of the contexts go uncounted.
int32_t CaptureMap(const AsyncMapEntry* entries, int32_t count) {
    if (count == 0) return 0;
    // Zeroed first, so a key the map lacks reads as 0 or an empty name; keys not listed below are
    // ignored.
    Event e{};
    for (int32_t i = 0; i < count; ++i) {
        std::string key = entries[i].key;
        if (key == "filename") e.filename = entries[i].text;
        if (key == "id") e.id = entries[i].number;
        if (key == "http_status") e.httpStatus = entries[i].number;
        if (key == "status") e.status = entries[i].number;
    }
    g_events.push_back(e);
    // The new size serves as the map's handle: the first event gets 1, which keeps it apart from
    // the 0 returned for an empty map.
    return int32_t(g_events.size());
}

// Makes a heap copy for SupplyImageData, which takes over the block, so the tests never free it.
// It comes from MemoryManager because the receiving side releases it there.
uint8_t* Copy(const Bytes& bytes) {
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

class ImageRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_jobs.Init(2);
        m_jobs.StartThreads();
        g_pJobManager = &m_jobs;
        // Both service tables are saved before any hook is replaced, so TearDown can put back
        // exactly what was there.
        m_maps = g_AsyncMapServices;
        m_services = g_ImageRequestServices;
        g_AsyncMapServices.create = CaptureMap;
        g_events.clear();
    }
    void TearDown() override {
        // Workers stop before the requests are shut down, so that no decode is still using a
        // request as it goes away. The service tables come back last, when nothing is left to call
        // the test's hooks.
        m_jobs.StopThreads();
        g_pJobManager = nullptr;
        TextureLoadManager::ShutdownImageRequests();
        AsyncRequests_Reset();
        g_AsyncMapServices = m_maps;
        g_ImageRequestServices = m_services;
    }
    // Runs frames until the request has gone (a decode on a worker ends it);
    // generous, since a loaded machine may be slow.
    static void RunUntilGone(int32_t id) {
        // Running out of time is not reported here; the caller sees it as a missing event or a
        // leftover request.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TextureLoadManager::FindImageRequestState(id) != ImageRequestState::Finished &&
               std::chrono::steady_clock::now() < deadline) {
            TextureLoadManager::UpdateImageRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    JobManager m_jobs;
    AsyncMapServices m_maps;
    ImageRequestServices m_services;
};

TEST_F(ImageRequestTest, EachEndPostsItsStatus) {
    Bytes png = TestPng(3, 2, PNG_COLOR_TYPE_RGBA, 8, Bytes(3 * 2 * 4, 0x7F));
    // Static, so the hooks below can read these without capturing anything; each case sets them
    // before its request is added.
    static bool s_buildFails = false;
    static int32_t s_goneSprite = -1;
    g_ImageRequestServices.complete = [](TextureLoadManager::ImageRequest* r) {
        // The size check makes status 0 also prove that the 3 by 2 image was decoded with its
        // proper dimensions.
        return !s_buildFails && r->width == 3 && r->height == 2;
    };
    g_ImageRequestServices.spriteExists = [](int32_t sprite) { return sprite != s_goneSprite; };
    struct Case {
        const char* name;
        Bytes data;
        int32_t httpStatus;
        // deleteSprite marks the sprite while its request is waiting and expects -2; spriteGone
        // makes the spriteExists hook deny it and expects -4, the same status as a failed
        // download.
        bool buildFails, deleteSprite, spriteGone;
        double status, expectedHttp;
    } cases[] = {
        {"decoded and built", png, 200, false, false, false, 0, 200},
        {"not found", {}, 404, false, false, false, -4, 404},
        {"no decoder for the bytes", Bytes{'n', 'o', 'p', 'e', 0, 0}, 200, false, false, false, -5, 200},
        {"damaged png", Bytes(png.begin(), png.begin() + 20), 200, false, false, false, -5, 200},
        {"frames not built", png, 200, true, false, false, -6, 200},
        {"sprite deleted meanwhile", png, 200, false, true, false, -2, 200},
        {"sprite slot gone", png, 200, false, false, true, -4, 200},
    };
    int32_t sprite = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        s_buildFails = c.buildFails;
        // Sprites count up from 0, so -1 matches none of them and the hook then accepts every
        // sprite.
        s_goneSprite = c.spriteGone ? sprite : -1;
        int32_t id = TextureLoadManager::AddImageRequest(c.name, sprite, 0, 0, 0, 0);
        EXPECT_EQ(TextureLoadManager::FindImageRequestState(id), ImageRequestState::Waiting);
        if (c.deleteSprite) TextureLoadManager::MarkSpriteDeleted(sprite);
        // A case without bytes passes null and size 0, as the 404 case does. The damaged case
        // passes 20 bytes: the 8-byte PNG signature, 8 bytes of chunk length and type, and only 4
        // bytes of the header, so it is recognised as PNG but cannot be decoded.
        TextureLoadManager::SupplyImageData(id, c.data.empty() ? nullptr : Copy(c.data), int32_t(c.data.size()),
                                            c.httpStatus);
        RunUntilGone(id);
        // Stops the test unless there is exactly one event, since the checks below index the
        // first.
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0].filename, c.name);
        // The event's id is the sprite the image was meant for, not the request id that
        // AddImageRequest returned.
        EXPECT_EQ(g_events[0].id, sprite);
        EXPECT_EQ(g_events[0].status, c.status);
        EXPECT_EQ(g_events[0].httpStatus, c.expectedHttp);
        // A fresh sprite for each case keeps the deletion mark put on sprite 5 from reaching the
        // last case, which uses sprite 6.
        ++sprite;
    }
    EXPECT_EQ(TextureLoadManager::ImageRequestCount(), 0);
}

TEST_F(ImageRequestTest, CancelledRequestsEndSilentlyAndLateBytesAreDropped) {
    int32_t id = TextureLoadManager::AddImageRequest("late.png", 1, 1, 0, 0, 0);
    TextureLoadManager::CancelImageRequest(id);
    TextureLoadManager::UpdateImageRequests();
    // Two frames are allowed for the cancelled request to leave; the test does not fix which of
    // them removes it.
    TextureLoadManager::UpdateImageRequests();
    EXPECT_EQ(TextureLoadManager::FindImageRequestState(id), ImageRequestState::Finished);
    EXPECT_TRUE(g_events.empty());
    // Bytes arriving for a request that has gone are freed, not stored.
    Bytes png = TestPng(1, 1, PNG_COLOR_TYPE_RGBA, 8, Bytes(4, 1));
    TextureLoadManager::SupplyImageData(id, Copy(png), int32_t(png.size()), 200);
    EXPECT_EQ(TextureLoadManager::ImageRequestCount(), 0);
    // A missing file starts nothing; the caller reports it.
    int32_t missing = TextureLoadManager::AddImageRequest("no/such/file.png", 2, 1, 0, 0, 0);
    EXPECT_FALSE(TextureLoadManager::StartImageLoad(missing));
    // An id with no request behind it is refused in the same way as a file that cannot be found.
    EXPECT_FALSE(TextureLoadManager::StartImageLoad(12345));
}

}  // namespace
