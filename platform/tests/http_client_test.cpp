#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/tests/mapped_libraries.h"

namespace {

class NoSink final : public HttpTransferSink {
public:
    void OnResponse(int32_t, const std::string&, int64_t) override {}
    bool OnBody(const uint8_t*, size_t) override { return true; }
    bool Cancelled() override { return false; }
};

// The program maps libcurl (and what it needs) at its first transfer, not at
// start: checked in a fresh process (the death test re-runs this binary for
// this test alone), so no earlier test can have loaded it already. Nothing
// listens on port 1 here, so the transfer fails at once, with its reason.
TEST(HttpClient, TheFirstTransferLoadsTheLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (MappedLibrary("libcurl")) _exit(1);
            HttpTransfer transfer;
            transfer.url = "http://127.0.0.1:1/";
            NoSink sink;
            std::string error;
            if (HttpClient_Perform(transfer, sink, &error) != HttpTransferResult::RequestFailed || error.empty())
                _exit(2);
            _exit(MappedLibrary("libcurl") ? 0 : 3);
        },
        testing::ExitedWithCode(0), "")
        << "1: mapped before the first transfer, 2: the refused transfer did not fail with a reason, 3: not mapped "
           "after it";
}

}  // namespace
