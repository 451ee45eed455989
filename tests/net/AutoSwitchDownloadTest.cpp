/*
 * Tests how AutoSwitchDownload survives failing servers. Two local TestServers hold the same
 * 200000-byte file, and the fixture's connect sets the primary and backup base addresses and then
 * requires ConnectFirstReachable to succeed. The tests inject faults per request: error answers,
 * cut-off bodies, closed connections. They cover switching between addresses, resuming ranges
 * without repeating bytes, delivering again a block the sink refused, the consecutive-failure
 * limit and its observer, the non-switching mode, abort, and a set-up where nothing is reachable.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "TestServer.h"
#include "kernel/StringPrinter.h"
#include "net/AutoSwitchDownload.h"

namespace {

class AutoSwitchDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        primary.setContent(kPath, data);
        backup.setContent(kPath, data);
    }

    void connect(std::vector<String> backups = {}) {
        downloader.SetAddresses(wide(primary.address() + "/game"), std::move(backups), 80);
        ASSERT_TRUE(downloader.ConnectFirstReachable());
    }

    static constexpr const char* kPath = "/game/a.pak";
    const std::string data = testBytes(200000);
    TestServer primary;
    TestServer backup;
    AutoSwitchDownload downloader;
};

TEST_F(AutoSwitchDownloadTest, SwitchesToTheNextReachableBackupAndBackToThePrimary) {
    // The dead first backup must be skipped. answer(500, 1) makes only the first request fail.
    connect({wide(deadAddress() + "/game"), wide(backup.address() + "/game")});
    primary.setFault(kPath, TestServer::Fault::answer(500, 1));
    std::string got;
    ASSERT_TRUE(downloader.Download(u"a.pak", appendToString, &got));
    EXPECT_EQ(got, data);
    EXPECT_EQ(downloader.GetCurBackUrl(), 1);
    EXPECT_EQ(downloader.GetBaseUrl(), wide("http://" + backup.address() + "/game/"));
    EXPECT_EQ(primary.requestCount(), 1u);
    EXPECT_EQ(backup.requestCount(), 1u);

    // No backup after the one in use: back to the primary.
    backup.setFault(kPath, TestServer::Fault::answer(503, 1));
    got.clear();
    ASSERT_TRUE(downloader.Download(u"a.pak", appendToString, &got));
    EXPECT_EQ(got, data);
    // With no backup after the one in use, the download returns to the primary, shown as -1.
    EXPECT_EQ(downloader.GetCurBackUrl(), -1);
    EXPECT_EQ(primary.requestCount(), 2u);
    EXPECT_EQ(backup.requestCount(), 2u);
}

// A transfer that breaks off midway has handed part of the body to the sink already; the
// retry must neither repeat nor lose a byte.
TEST_F(AutoSwitchDownloadTest, BrokenOffTransferIsRetriedWithoutRepeatingBytes) {
    connect();
    // truncate(1000, 1) cuts the first response after 1000 bytes.
    primary.setFault(kPath, TestServer::Fault::truncate(1000, 1));
    std::string whole;
    ASSERT_TRUE(downloader.Download(u"a.pak", appendToString, &whole));
    EXPECT_EQ(whole, data);

    primary.clearRequests();
    primary.setFault(kPath, TestServer::Fault::truncate(1000, 1));
    std::string range;
    ASSERT_TRUE(downloader.DownloadRange(u"a.pak", 100, 150000, appendToString, &range));
    EXPECT_EQ(range, data.substr(100, 150000));
    // The retry asks only for the rest of the range.
    ASSERT_EQ(primary.requests().size(), 2u);
    // The range covers bytes 100 to 150099. 1000 bytes arrived before the cut, so the retry starts
    // at 1100.
    EXPECT_EQ(primary.requests()[1].range, "bytes=1100-150099");
}

TEST_F(AutoSwitchDownloadTest, RangeResumesOnTheNextAddress) {
    connect({wide(backup.address() + "/game")});
    // The primary's first answer is closed, and the backup then breaks off after 5000 bytes. With
    // no further backup, the download goes back to the primary and resumes there.
    primary.setFault(kPath, TestServer::Fault::close(1));
    backup.setFault(kPath, TestServer::Fault::truncate(5000, 1));
    std::string range;
    ASSERT_TRUE(downloader.DownloadRange(u"a.pak", 0, 100000, appendToString, &range));
    EXPECT_EQ(range, data.substr(0, 100000));
    ASSERT_EQ(backup.requests().size(), 1u);
    ASSERT_EQ(primary.requests().size(), 2u);
    EXPECT_EQ(primary.requests()[1].range, "bytes=5000-99999");
}

TEST_F(AutoSwitchDownloadTest, RefusedBlockIsDeliveredAgain) {
    connect();
    struct Picky {
        std::string bytes;
        int calls = 0;
    };
    // The third block is refused. The final bytes match the data only if that same block is
    // offered again.
    auto sink = [](const void* data, uint32_t size, void* context) {
        auto* picky = static_cast<Picky*>(context);
        if (++picky->calls == 3)
            return false;
        picky->bytes.append(static_cast<const char*>(data), size);
        return true;
    };
    Picky whole;
    ASSERT_TRUE(downloader.Download(u"a.pak", sink, &whole));
    EXPECT_EQ(whole.bytes, data);
    Picky range;
    ASSERT_TRUE(downloader.DownloadRange(u"a.pak", 7, 190000, sink, &range));
    EXPECT_EQ(range.bytes, data.substr(7, 190000));
}

TEST_F(AutoSwitchDownloadTest, TenConsecutiveFailuresEndTheDownloader) {
    connect();
    // Every change of the count is told, with the address of the next try.
    std::vector<int32_t> told;
    downloader.SetRetryObserver([&](int32_t failures, const String& address) {
        told.push_back(failures);
        EXPECT_EQ(address, downloader.GetBaseUrl());
    });
    // Failures that a success interrupts do not add up.
    for (int round = 0; round < 3; ++round) {
        told.clear();
        // kMaxFailures - 1 failures followed by a success report 1 through 9, then 0 when the
        // success resets the count.
        primary.setFault(kPath,
                         TestServer::Fault::answer(500, AutoSwitchDownload::kMaxFailures - 1));
        std::string got;
        ASSERT_TRUE(downloader.Download(u"a.pak", appendToString, &got)) << round;
        EXPECT_EQ(got, data);
        EXPECT_EQ(downloader.GetFailureCount(), 0);
        EXPECT_EQ(told, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0})) << round;
    }
    told.clear();
    primary.clearRequests();
    primary.setFault(kPath, TestServer::Fault::answer(500));
    std::string got;
    EXPECT_FALSE(downloader.Download(u"a.pak", appendToString, &got));
    // Ten failing requests end the downloader, matching the count reported.
    EXPECT_EQ(primary.requestCount(), 10u);
    EXPECT_EQ(told, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Spent: later downloads fail without touching the network.
    EXPECT_FALSE(downloader.DownloadRange(u"a.pak", 0, 10, appendToString, &got));
    EXPECT_EQ(primary.requestCount(), 10u);
    // New addresses start afresh.
    primary.clearFaults();
    // connect sets fresh addresses, which clears the spent state.
    connect();
    EXPECT_TRUE(downloader.DownloadRange(u"a.pak", 0, 10, appendToString, &got));
}

TEST_F(AutoSwitchDownloadTest, WithoutAutoSwitchOnlyRangesAreRetried) {
    downloader.SetAutoSwitch(false);
    connect({wide(backup.address() + "/game")});
    // Three failures: Download gives up after one request. DownloadRange retries on the primary,
    // request 4 succeeds, and the backup is never used.
    primary.setFault(kPath, TestServer::Fault::answer(500, 3));
    std::string got;
    EXPECT_FALSE(downloader.Download(u"a.pak", appendToString, &got));
    EXPECT_EQ(primary.requestCount(), 1u);
    EXPECT_TRUE(downloader.DownloadRange(u"a.pak", 0, 1000, appendToString, &got));
    EXPECT_EQ(got, data.substr(0, 1000));
    EXPECT_EQ(primary.requestCount(), 4u);
    EXPECT_EQ(backup.requestCount(), 0u);
}

TEST_F(AutoSwitchDownloadTest, AbortedDownloadIsNotRetried) {
    connect();
    // An aborted download neither sends a request nor counts a failure.
    downloader.SetAbort(true);
    std::string got;
    EXPECT_FALSE(downloader.DownloadRange(u"a.pak", 0, 1000, appendToString, &got));
    EXPECT_EQ(primary.requestCount(), 0u);
    EXPECT_EQ(downloader.GetFailureCount(), 0);
}

TEST_F(AutoSwitchDownloadTest, NoReachableAddressFailsTheSetUp) {
    // Both addresses are dead, so the set-up must fail.
    downloader.SetAddresses(wide(deadAddress()), {wide(deadAddress() + "/x")}, 80);
    EXPECT_FALSE(downloader.ConnectFirstReachable());
}

}  // namespace
