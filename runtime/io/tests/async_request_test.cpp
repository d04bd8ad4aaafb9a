#include "runtime/io/async_request.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/game_variables.h"

namespace {

// Maps as the data-structure module keeps them, reduced to what the list
// needs: the lowest free slot, the entries as text, and the lock depth.
struct FakeMaps {
    // Static because the service hooks are plain function pointers and carry no object. A test
    // finds leaked maps by looking at what is left here.
    static inline std::map<int32_t, std::string> live;
    static inline int lockDepth = 0;

    // Fills gaps first: with slots 0 and 2 taken, the new map gets 1. The entries become one
    // string, so {"k", 0, "first"} is kept as "k=first;"; an entry without text shows its number
    // cut to an int.
    static int32_t Create(const AsyncMapEntry* entries, int32_t count) {
        int32_t index = 0;
        while (live.count(index)) ++index;
        std::string text;
        for (int32_t i = 0; i < count; ++i) {
            const AsyncMapEntry& e = entries[i];
            text += std::string(e.key) + "=" + (e.text ? e.text : std::to_string(int(e.number))) + ";";
        }
        live[index] = text;
        return index;
    }
    static void Destroy(int32_t index) { live.erase(index); }
    static void Lock() { ++lockDepth; }
    static void Unlock() { --lockDepth; }
};

// One delivered event: its number and what async_load named then.
struct Delivered {
    int32_t number;
    // A copy of the text, not the slot, because the map is destroyed once the event is over.
    std::string map;
    bool operator==(const Delivered&) const = default;
};
std::vector<Delivered> g_delivered;
void (*g_onDeliver)(int32_t number) = nullptr;

void Record(int32_t number) {
    auto map = FakeMaps::live.find(g_GameVariables.asyncMap);
    g_delivered.push_back({number, map == FakeMaps::live.end() ? "<none>" : map->second});
    if (g_onDeliver) g_onDeliver(number);
}

int32_t Map(const char* text) {
    AsyncMapEntry entry{"k", 0, text};
    return FakeMaps::Create(&entry, 1);
}

class AsyncRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ids start again from 0 here, which the tests that compare ids rely on.
        AsyncRequests_Reset();
        FakeMaps::live.clear();
        FakeMaps::lockDepth = 0;
        m_previous = g_AsyncMapServices;
        g_AsyncMapServices = {FakeMaps::Create, FakeMaps::Destroy, FakeMaps::Lock, FakeMaps::Unlock};
        g_delivered.clear();
        g_onDeliver = nullptr;
        g_GameVariables.asyncMap = -1;
    }
    void TearDown() override {
        // Done while the fake services are still installed, so requests a test left behind destroy
        // their maps through the functions that made them.
        AsyncRequests_Reset();
        g_AsyncMapServices = m_previous;
        g_onDeliver = nullptr;
    }
    static void Pass() { Async_DeliverRequests(Record); }

    AsyncMapServices m_previous;
};

TEST_F(AsyncRequestTest, ANewContextStartsAsItsRequestNeedsAndHoldsAHeaderMap) {
    auto* context = new HTTP_REQ_CONTEXT("http://127.0.0.1/x", 8, nullptr, nullptr, nullptr);
    EXPECT_STREQ(context->url, "http://127.0.0.1/x");
    ASSERT_NE(context->data, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(context->data[i], 0xFF);
    EXPECT_EQ(context->status, HTTP_STATE_STARTED);
    EXPECT_EQ(context->active, 1);
    EXPECT_EQ(context->httpStatus, 200);
    EXPECT_EQ(context->dataSize, 0);
    EXPECT_EQ(context->contentLength, -1);
    ASSERT_GE(context->responseHeaders, 0);
    EXPECT_TRUE(FakeMaps::live.count(context->responseHeaders));
    auto* bare = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(bare->url, nullptr);
    EXPECT_EQ(bare->data, nullptr);
    // Every context of any kind takes the next id; new requests go first.
    EXPECT_EQ(context->id, 0);
    EXPECT_EQ(bare->id, 1);
    EXPECT_EQ(AsyncRequestList, bare);
    int32_t headers = context->responseHeaders;
    // The newer context is the head, so this unlinks an entry from behind it. The other one is
    // left for TearDown.
    Http_UnlinkAndDelete(context);
    EXPECT_FALSE(FakeMaps::live.count(headers));
    EXPECT_EQ(AsyncRequests_Count(), 1);
    EXPECT_EQ(FakeMaps::lockDepth, 0);
}

TEST_F(AsyncRequestTest, PostedEventsArriveInPostingOrderAndTheirMapsGoAfterwards) {
    int32_t first = Map("first"), second = Map("second");
    Async_PostEvent(first, 63);
    Async_PostEvent(second, 72);
    EXPECT_TRUE(g_delivered.empty()) << "nothing before the pass";
    Pass();
    EXPECT_EQ(g_delivered, (std::vector<Delivered>{{63, "k=first;"}, {72, "k=second;"}}));
    EXPECT_EQ(g_GameVariables.asyncMap, -1);
    EXPECT_TRUE(FakeMaps::live.empty()) << "event maps and header maps all destroyed";
    EXPECT_EQ(AsyncRequests_Count(), 0);
    EXPECT_EQ(FakeMaps::lockDepth, 0);
}

// The process callback of a finished request: it returns the event number and hands over, through
// the out parameter, the map to show during that event.
int32_t Download(HTTP_REQ_CONTEXT*, void*, int32_t* map) {
    *map = Map("done");
    return 62;
}

TEST_F(AsyncRequestTest, AnEventPostedDuringDeliveryArrivesInTheSamePassARequestStartedThereLater) {
    // Static, since a lambda that captures nothing is needed to convert to the hook's function
    // pointer type.
    static HTTP_REQ_CONTEXT* started = nullptr;
    started = nullptr;
    g_onDeliver = [](int32_t number) {
        // Lets only the outer event act; otherwise the inner one, number 70, would post again
        // without end.
        if (number != 63) return;
        Async_PostEvent(Map("inner"), 70);
        // A request whose work is done at its first poll, as a buffer save's is.
        started = new HTTP_REQ_CONTEXT(nullptr, 0, Download, nullptr, nullptr);
        started->poll = [](HTTP_REQ_CONTEXT* context) { context->status = HTTP_STATE_DONE; };
    };
    Async_PostEvent(Map("outer"), 63);
    Pass();
    EXPECT_EQ(g_delivered, (std::vector<Delivered>{{63, "k=outer;"}, {70, "k=inner;"}}));
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(AsyncRequests_Count(), 1) << "the started request waits";
    g_onDeliver = nullptr;
    g_delivered.clear();
    // The poll now sets the status to done within this pass, and the process callback supplies the
    // event.
    Pass();
    EXPECT_EQ(g_delivered, (std::vector<Delivered>{{62, "k=done;"}}));
}

int32_t ProcessBelow60(HTTP_REQ_CONTEXT*, void*, int32_t* map) {
    *map = Map("own");
    return 59;
}
int g_completed = 0;
void CountComplete(HTTP_REQ_CONTEXT*) {
    ++g_completed;
}

TEST_F(AsyncRequestTest, AProcessAnsweringBelow60DeliversNothingButTheContextStillFinishes) {
    g_completed = 0;
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, ProcessBelow60, CountComplete, nullptr);
    // Set by hand, so the pass finds the request finished without a poll or a transfer.
    context->status = HTTP_STATE_DONE;
    Pass();
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_EQ(g_completed, 1);
    EXPECT_EQ(AsyncRequests_Count(), 0);
    EXPECT_TRUE(FakeMaps::live.empty()) << "the map it made is destroyed too";
}

TEST_F(AsyncRequestTest, ADownloadReportsProgressOncePerPassThenItsResult) {
    auto* download = new HTTP_REQ_CONTEXT("u", 0, Download, nullptr, nullptr);
    download->status = HTTP_STATE_RECEIVING;
    download->contentLength = 100;
    download->dataSize = 40;
    // Later in the list: its delivery starts the walk again from the head.
    Async_PostEvent(Map("other"), 75);
    Pass();
    // The entries in the order the progress map is built; the id is 0 because this is the first
    // context since the reset.
    std::string progress = "id=0;status=1;url=u;contentLength=100;sizeDownloaded=40;";
    // The restart of the walk must not report the download again: one progress event, although the
    // head is visited a second time.
    EXPECT_EQ(g_delivered, (std::vector<Delivered>{{62, progress}, {75, "k=other;"}}));
    g_delivered.clear();
    Pass();
    EXPECT_EQ(g_delivered, (std::vector<Delivered>{{62, progress}}));
    g_delivered.clear();
    download->status = HTTP_STATE_DONE;
    Pass();
    // Once done, the process callback's map takes the place of the progress report, and the
    // context leaves the list.
    EXPECT_EQ(g_delivered, (std::vector<Delivered>{{62, "k=done;"}}));
    EXPECT_EQ(AsyncRequests_Count(), 0);
}

TEST_F(AsyncRequestTest, PollRunsBeforeTheStatusIsReadAndInactiveContextsAreLeftAlone) {
    static int polls = 0;
    polls = 0;
    auto finishOnPoll = [](HTTP_REQ_CONTEXT* context) {
        ++polls;
        context->status = HTTP_STATE_DONE;
    };
    auto* polled = new HTTP_REQ_CONTEXT(nullptr, 0, Download, nullptr, nullptr);
    polled->poll = finishOnPoll;
    auto* inactive = new HTTP_REQ_CONTEXT(nullptr, 0, Download, nullptr, nullptr);
    inactive->poll = finishOnPoll;
    // This context is the newer one and so the head; the walk has to step over it to reach the
    // polled one. One poll in total shows that its own was not called.
    inactive->active = 0;
    Pass();
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(AsyncRequestList, inactive);
    Http_UnlinkAndDelete(inactive);
}

TEST_F(AsyncRequestTest, AnErrorInAHandlerStillFinishesTheContextAndReleasesTheLocks) {
    g_completed = 0;
    g_onDeliver = [](int32_t) { throw std::runtime_error("handler failed"); };
    auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, Download, CountComplete, nullptr);
    context->status = HTTP_STATE_DONE;
    // The exception must reach the caller of the pass, yet the cleanup still has to run:
    // completion callback, removal from the list, asyncMap back to -1 and the maps destroyed.
    EXPECT_THROW(Pass(), std::runtime_error);
    EXPECT_EQ(g_completed, 1);
    EXPECT_EQ(AsyncRequests_Count(), 0);
    EXPECT_EQ(g_GameVariables.asyncMap, -1);
    EXPECT_TRUE(FakeMaps::live.empty());
    EXPECT_EQ(FakeMaps::lockDepth, 0);
    // Another thread can post again: the list's lock is free.
    std::thread poster([] { Async_PostEvent(-1, 75); });
    // If the list's lock were still held, this join would hang. Posting from the same thread would
    // not show that for a recursive lock.
    poster.join();
    g_onDeliver = nullptr;
    Pass();
    // The failed handler's event is still in the list from before the throw, hence back().
    EXPECT_EQ(g_delivered.back(), (Delivered{75, "<none>"}));
}

TEST_F(AsyncRequestTest, APostedBufferGoesAfterDeliveryAndDroppedEventsFreeWhatTheyHold) {
    int buffer = Buffer_Create(4, BUFFER_TYPE_FIXED, 1);
    ASSERT_GE(buffer, 0);
    Async_PostEventWithBuffer(Map("rec"), buffer, 73);
    Async_PostEventWithBuffer(-1, 9999, 68);  // no longer a buffer: ignored
    Pass();
    // Both events arrive, including the one whose buffer index names nothing; only the release of
    // that buffer is skipped.
    EXPECT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);

    // Dropped at game end: no event, but map and buffer still go, and ids start again.
    buffer = Buffer_Create(4, BUFFER_TYPE_FIXED, 1);
    Async_PostEventWithBuffer(Map("kept"), buffer, 73);
    g_delivered.clear();
    AsyncRequests_Reset();
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    EXPECT_TRUE(FakeMaps::live.empty());
    EXPECT_EQ(AsyncRequestNextId, 0);
}

}  // namespace
