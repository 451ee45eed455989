/*
 * Checks CurlHttpDownLoad against a TestServer on the loopback interface. Each test's fixture
 * serves 300000 seeded bytes at /game/a.pak, routes error reports to a RecordingHandler and
 * connects the downloader to the /game base. Tests then call Download or DownloadRange with a sink
 * and context, set faults on the server, and inspect three things: the bytes the sink received,
 * the response code, the requests the server saw, and the "download file failed: <path>[reason]"
 * messages. The reason is either a libcurl code or the status and range actually received.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "NetTestSupport.h"
#include "TestServer.h"
#include "kernel/MemoryStream.h"
#include "kernel/StringPrinter.h"
#include "kernel/TempDir.h"
#include "net/CurlHttpDownLoad.h"

namespace {

// Members are built before SetUp and destroyed in reverse order, so the downloader, which holds a
// pointer to the handler, goes before the handler and the server.
class CurlHttpDownLoadTest : public testing::Test {
protected:
    void SetUp() override {
        server.setContent("/game/a.pak", data);
        downloader.SetEventHandler(&handler);
        // The address already carries the server's port, so the 80 given here is not the port
        // used; the port case analysis in ReachesTheServerThroughTheCallersPortOrTheAddresssOwn
        // shows which port wins.
        ASSERT_TRUE(downloader.Connect(wide(server.address() + "/game"), 80));
    }

    const std::string data = testBytes(300000);
    TestServer server;
    RecordingHandler handler;
    CurlHttpDownLoad downloader;
};

TEST_F(CurlHttpDownLoadTest, DownloadsAWholeFile) {
    std::string got;
    ASSERT_TRUE(downloader.Download(u"a.pak", appendToString, &got));
    EXPECT_EQ(got, data);
    EXPECT_EQ(downloader.GetResponseCode(), 200);
    // GetPath reports the relative path of the last request, without the /game base.
    EXPECT_EQ(downloader.GetPath(), String(u"a.pak"));
    EXPECT_TRUE(handler.messages.empty());
}

// Each header's last byte is pos + size - 1, so {100, 50} asks for bytes=100-149. {0, 300000} asks
// for the whole file and must still come back as a 206 range answer.
TEST_F(CurlHttpDownLoadTest, DownloadsExactlyTheRangeAskedFor) {
    struct Case {
        uint32_t pos;
        uint32_t size;
        const char* header;
    } cases[] = {
        {100, 50, "bytes=100-149"},
        {0, 1024, "bytes=0-1023"},
        {299999, 1, "bytes=299999-299999"},
        {0, 300000, "bytes=0-299999"},
    };
    for (const Case& c : cases) {
        // Clearing before each case makes requests()[0] this case's request.
        server.clearRequests();
        std::string got;
        ASSERT_TRUE(downloader.DownloadRange(u"a.pak", c.pos, c.size, appendToString, &got))
            << c.header;
        EXPECT_EQ(got, data.substr(c.pos, c.size)) << c.header;
        EXPECT_EQ(downloader.GetResponseCode(), 206);
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].range, c.header);
    }
}

// The server sees the space, '#' and '%' intact inside the path and only v=3 as the query. So the
// downloader sends those characters in a form that neither cuts the path at '#' nor starts a query
// early.
TEST_F(CurlHttpDownLoadTest, KeepsTheQueryAndEncodesThePath) {
    server.setContent("/game/sub dir/a#1%.pak", "odd name");
    std::string got;
    ASSERT_TRUE(downloader.Download(u"sub dir/a#1%.pak?v=3", appendToString, &got));
    EXPECT_EQ(got, "odd name");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/game/sub dir/a#1%.pak");
    EXPECT_EQ(server.requests()[0].query, "v=3");
}

// 22 is libcurl's code for an HTTP error answer; the handler also gets the 404 as its status code,
// and the sink gets nothing.
TEST_F(CurlHttpDownLoadTest, NotFoundFailsWithTheCurlCode) {
    std::string got;
    EXPECT_FALSE(downloader.Download(u"missing.pak", appendToString, &got));
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "download file failed: missing.pak[curl:22]");
    EXPECT_EQ(handler.statusCodes[0], 404);
}

// Position 300000 is one past the last byte, so the server answers 416 and no bytes reach the
// sink.
TEST_F(CurlHttpDownLoadTest, RangeBeyondTheEndFailsWithoutBytes) {
    std::string got;
    EXPECT_FALSE(downloader.DownloadRange(u"a.pak", 300000, 10, appendToString, &got));
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(downloader.GetResponseCode(), 416);
}

// A server or proxy that does not answer with the range asked for must not reach the
// sink: the usual sink writes into a buffer of exactly the range's size.
TEST_F(CurlHttpDownLoadTest, AnswerWithOtherBytesThanTheRangeFailsBeforeTheSink) {
    // ignoreRange answers 200 without a Content-Range. shiftRange answers 206 for bytes 101-150
    // instead of 100-149. The bracketed reason names the status and range that came back.
    struct Case {
        TestServer::Fault fault;
        const char* reason;
    } cases[] = {
        {TestServer::Fault::ignoreRange(), "[statuscode:200 range:none]"},
        {TestServer::Fault::shiftRange(), "[statuscode:206 range:bytes 101-150/300000]"},
    };
    for (const Case& c : cases) {
        // The handler is cleared each round so messages[0] belongs to this case.
        server.setFault("/game/a.pak", c.fault);
        handler.messages.clear();
        char buffer[50] = {};
        // A stream of exactly 50 bytes, the range's size; tell() staying 0 proves no byte was
        // written.
        MemoryStream stream(buffer, sizeof(buffer));
        EXPECT_FALSE(downloader.DownloadRange(u"a.pak", 100, 50, appendToStream, &stream));
        EXPECT_EQ(stream.tell(), 0u) << c.reason;
        ASSERT_EQ(handler.messages.size(), 1u);
        EXPECT_EQ(handler.messages[0], std::string("download file failed: a.pak") + c.reason);
    }
    // A 200 with the whole file is right when the whole file is the range.
    server.setFault("/game/a.pak", TestServer::Fault::ignoreRange());
    std::string got;
    EXPECT_TRUE(downloader.DownloadRange(u"a.pak", 0, 300000, appendToString, &got));
    EXPECT_EQ(got, data);
}

// The body breaks off after 1000 bytes. Those bytes still reach the sink, and libcurl reports 18,
// its partial-file code.
TEST_F(CurlHttpDownLoadTest, BrokenOffBodyFails) {
    server.setFault("/game/a.pak", TestServer::Fault::truncate(1000));
    std::string got;
    EXPECT_FALSE(downloader.Download(u"a.pak", appendToString, &got));
    EXPECT_EQ(got, data.substr(0, 1000));
    EXPECT_EQ(handler.messages.at(0), "download file failed: a.pak[curl:18]");
}

TEST_F(CurlHttpDownLoadTest, ReachesTheServerThroughTheCallersPortOrTheAddresssOwn) {
    TestServer other;
    other.setContent("/x", "other");
    server.setContent("/x", "first");
    struct Case {
        std::string address;
        uint16_t port;
        const char* expected;
    } cases[] = {
        {"127.0.0.1", other.port(), "other"},
        {server.address(), other.port(), "first"},
        {"http://" + other.address(), 80, "other"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(downloader.Connect(wide(c.address), c.port));
        std::string got;
        EXPECT_TRUE(downloader.Download(u"x", appendToString, &got)) << c.address;
        EXPECT_EQ(got, c.expected) << c.address;
    }
}

TEST_F(CurlHttpDownLoadTest, OnlyHttpAndHttpsAddressesAndRedirects) {
    TempDir dir;
    dir.write("a.bin", data);
    const std::string local = "file://" + dir.path() + "/a.bin";
    // A redirect within http is followed.
    server.setFault("/game/moved.pak", TestServer::Fault::redirect("/game/a.pak"));
    std::string moved;
    EXPECT_TRUE(downloader.Download(u"moved.pak", appendToString, &moved));
    EXPECT_EQ(moved, data);

    struct Case {
        const char* name;
        std::string location;
    } redirects[] = {
        {"file", local},
        {"ftp", "ftp://127.0.0.1/a.bin"},
        {"gopher", "gopher://127.0.0.1/a.bin"},
        {"dict", "dict://127.0.0.1/x"},
    };
    // got is shared by both calls in a round, so its staying empty covers Download and
    // DownloadRange alike.
    for (const Case& c : redirects) {
        server.setFault("/game/evil.pak", TestServer::Fault::redirect(c.location));
        std::string got;
        EXPECT_FALSE(downloader.Download(u"evil.pak", appendToString, &got)) << c.name;
        EXPECT_FALSE(downloader.DownloadRange(u"evil.pak", 0, 10, appendToString, &got)) << c.name;
        EXPECT_TRUE(got.empty()) << c.name;
    }
    // Connect returns true for these addresses; only the Download afterwards is expected to fail.
    for (const std::string& address : {"file://" + dir.path(), std::string("ftp://127.0.0.1")}) {
        CurlHttpDownLoad other;
        ASSERT_TRUE(other.Connect(wide(address.c_str()), 80));
        std::string got;
        EXPECT_FALSE(other.Download(u"a.bin", appendToString, &got)) << address;
        EXPECT_TRUE(got.empty()) << address;
    }
}

// The server sends 1000 bytes and then stalls. A worker thread runs the download while the main
// thread polls the atomic counter the sink updates, then sets the abort flag from outside the
// transfer. libcurl's code 42 means a callback aborted the transfer.
TEST_F(CurlHttpDownLoadTest, AbortStopsARunningTransfer) {
    server.setFault("/game/a.pak", TestServer::Fault::stall(1000));
    std::atomic<size_t> received{0};
    auto count = [](const void*, uint32_t size, void* context) {
        *static_cast<std::atomic<size_t>*>(context) += size;
        return true;
    };
    bool result = true;
    // result is written by the worker and read only after join, so it needs no atomic.
    std::thread worker([&] { result = downloader.Download(u"a.pak", count, &received); });
    while (received < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    downloader.SetAbort(true);
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(received, 1000u);
    EXPECT_EQ(handler.messages.at(0), "download file failed: a.pak[curl:42]");
    // While the flag is set no transfer starts.
    server.clearRequests();
    // The flag is still set, so this call fails before any request reaches the server.
    EXPECT_FALSE(downloader.Download(u"a.pak", count, &received));
    EXPECT_EQ(server.requestCount(), 0u);
}

// With a one-second low-speed time and a server that sends no bytes at all, the transfer ends with
// libcurl's timeout code 28. The test connects again after changing the setting.
TEST_F(CurlHttpDownLoadTest, LowSpeedLimitEndsAStalledTransfer) {
    downloader.SetLowSpeedTime(1);
    ASSERT_TRUE(downloader.Connect(wide(server.address() + "/game"), 80));
    server.setFault("/game/a.pak", TestServer::Fault::stall(0));
    std::string got;
    EXPECT_FALSE(downloader.DownloadRange(u"a.pak", 0, 4096, appendToString, &got));
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(handler.messages.at(0), "download file failed: a.pak[curl:28]");
}

// A sink returning false makes libcurl stop with 23, its write-error code.
TEST_F(CurlHttpDownLoadTest, RefusingSinkEndsTheTransfer) {
    std::string got;
    EXPECT_FALSE(downloader.Download(
        u"a.pak", [](const void*, uint32_t, void*) { return false; }, &got));
    EXPECT_EQ(handler.messages.at(0), "download file failed: a.pak[curl:23]");
}

// After Close nothing is sent: the server counts no request and the response code stays 0.
TEST_F(CurlHttpDownLoadTest, WithoutAConnectionDownloadsFail) {
    downloader.Close();
    std::string got;
    EXPECT_FALSE(downloader.Download(u"a.pak", appendToString, &got));
    EXPECT_EQ(downloader.GetResponseCode(), 0);
    EXPECT_EQ(server.requestCount(), 0u);
}

// The user agent must read "Curl (Windows NT major.minor)", with digits for both version parts.
TEST(CurlHttpDownLoadAgentTest, NamesTheSystemVersion) {
    CurlHttpDownLoad downloader;
    EXPECT_TRUE(std::regex_match(downloader.GetUserAgent(),
                                 std::regex(R"(Curl \(Windows NT [0-9]+\.[0-9]+\))")))
        << downloader.GetUserAgent();
}

}  // namespace
