// Several ranges in one request, against the loopback test server.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "TestServer.h"
#include "net/AutoSwitchDownload.h"
#include "net/CurlHttpDownLoad.h"

namespace {

// One string per requested range, filled by index.
struct Parts {
    std::vector<std::string> bytes;
};

// The multi-range sink takes the range's index first; at() throws if an index outside the ranges
// arrives.
bool collect(size_t index, const void* data, uint32_t size, void* context) {
    static_cast<Parts*>(context)->bytes.at(index).append(static_cast<const char*>(data), size);
    return true;
}

class MultiRangeDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        server.setContent("/game/a.pak", data);
        downloader.SetEventHandler(&handler);
        ASSERT_TRUE(downloader.Connect(wide(server.address() + "/game"), 80));
    }

    // Resets got to one empty string per range before each call, so a result holds only that
    // call's bytes; the query after '?' is sent along.
    RangesResult fetch(Parts& got) {
        got.bytes.assign(ranges.size(), "");
        return downloader.DownloadRanges(u"a.pak?0000abcd", ranges, collect, &got);
    }

    const std::string data = testBytes(300000);
    // Larger than the server's pieces, so parts arrive over many reads.
    const std::vector<ByteRange> ranges = {{0, 9}, {5000, 150000}, {299990, 10}};
    TestServer server;
    RecordingHandler handler;
    CurlHttpDownLoad downloader;
};

TEST_F(MultiRangeDownloadTest, FetchesEveryRangeInOneRequest) {
    // The second round has the server send the parts in reverse order; each index must still get
    // its own bytes.
    for (auto fault :
         {std::optional<TestServer::Fault>(), std::optional(TestServer::Fault::reverseParts())}) {
        server.clearRequests();
        if (fault)
            server.setFault("/game/a.pak", *fault);
        Parts got;
        ASSERT_EQ(fetch(got), RangesResult::Complete);
        for (size_t i = 0; i < ranges.size(); ++i)
            EXPECT_EQ(got.bytes[i], data.substr(ranges[i].first, ranges[i].size)) << i;
        ASSERT_EQ(server.requests().size(), 1u);
        // Worked from the ranges: {0, 9} gives 0-8, {5000, 150000} gives 5000-154999, {299990, 10}
        // gives 299990-299999, all in one header.
        EXPECT_EQ(server.requests()[0].range, "bytes=0-8,5000-154999,299990-299999");
        EXPECT_EQ(server.requests()[0].query, "0000abcd");
    }
    EXPECT_TRUE(handler.messages.empty());
}

// A server that cannot answer several ranges at once is told apart from a failure, and
// nothing of its answer (a whole file, perhaps a large one) reaches the sink.
TEST_F(MultiRangeDownloadTest, OneRangeWholeFileOrErrorIsARefusal) {
    // A single range, a whole file, a 416 or a 500 all count as Refused, not Failed. None of them
    // writes bytes or reports to the handler.
    for (auto fault : {TestServer::Fault::firstRangeOnly(), TestServer::Fault::ignoreRange(),
                       TestServer::Fault::answer(416), TestServer::Fault::answer(500)}) {
        server.setFault("/game/a.pak", fault);
        Parts got;
        EXPECT_EQ(fetch(got), RangesResult::Refused);
        for (const std::string& bytes : got.bytes) EXPECT_TRUE(bytes.empty());
    }
    EXPECT_TRUE(handler.messages.empty());
}

// shiftRange moves the first part to bytes 1-9, one past 0-8, so the reader names a range never
// asked for and the request fails.
TEST_F(MultiRangeDownloadTest, APartNotAskedForFailsTheRequest) {
    server.setFault("/game/a.pak", TestServer::Fault::shiftRange());
    Parts got;
    EXPECT_EQ(fetch(got), RangesResult::Failed);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0],
              "download file failed: a.pak?0000abcd[parts:a part names a range not asked for: "
              "bytes 1-9/300000]");
}

// The answer breaks off inside the second part. The first part arrives whole, the second only as a
// prefix of its bytes, and the third not at all.
TEST_F(MultiRangeDownloadTest, BrokenOffAnswerKeepsTheWholeParts) {
    server.setFault("/game/a.pak", TestServer::Fault::truncate(9 + 70000, 1));
    Parts got;
    EXPECT_EQ(fetch(got), RangesResult::Failed);
    EXPECT_EQ(got.bytes[0], data.substr(0, 9));
    EXPECT_LT(got.bytes[1].size(), 150000u);
    EXPECT_EQ(got.bytes[1], data.substr(5000, got.bytes[1].size()));
    EXPECT_TRUE(got.bytes[2].empty());
}

// A Refused answer from the primary neither switches address (GetCurBackUrl stays -1) nor counts
// as a failure. A Failed one moves to backup 0 and counts 1. The next Complete result resets the
// count to 0.
TEST(MultiRangeAutoSwitchTest, FailuresCountAndSwitchRefusalsDoNot) {
    TestServer primary, backup;
    std::string data = testBytes(5000);
    primary.setContent("/a.pak", data);
    backup.setContent("/a.pak", data);
    AutoSwitchDownload downloader;
    downloader.SetAddresses(wide(primary.address()), {wide(backup.address())}, 80);
    ASSERT_TRUE(downloader.ConnectFirstReachable());
    std::vector<ByteRange> ranges = {{0, 10}, {100, 10}};
    // got is not reset between calls, so the exact compares at the end also show that the Refused
    // and Failed calls wrote nothing.
    Parts got{{"", ""}};

    primary.setFault("/a.pak", TestServer::Fault::ignoreRange());
    EXPECT_EQ(downloader.DownloadRanges(u"a.pak", ranges, collect, &got), RangesResult::Refused);
    EXPECT_EQ(downloader.GetCurBackUrl(), -1);
    EXPECT_EQ(downloader.GetFailureCount(), 0);

    primary.setFault("/a.pak", TestServer::Fault::close());
    EXPECT_EQ(downloader.DownloadRanges(u"a.pak", ranges, collect, &got), RangesResult::Failed);
    EXPECT_EQ(downloader.GetCurBackUrl(), 0);
    EXPECT_EQ(downloader.GetFailureCount(), 1);
    EXPECT_EQ(downloader.DownloadRanges(u"a.pak", ranges, collect, &got), RangesResult::Complete);
    EXPECT_EQ(downloader.GetFailureCount(), 0);
    EXPECT_EQ(got.bytes[0], data.substr(0, 10));
    EXPECT_EQ(got.bytes[1], data.substr(100, 10));
}

}  // namespace
