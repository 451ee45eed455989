#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "FakeUpdateHost.h"
#include "TestServer.h"
#include "kernel/StringPrinter.h"
#include "kernel/ThreadPool.h"
#include "launcher/update/FileServiceParser.h"
#include "launcher/zone/ServerState.h"
#include "net/CurlHttpDownLoad.h"

namespace {

const char* const kReply = R"({"zonestate":[{"zoneid":3,"state":1},{"zoneid":7,"state":3}]})";

// A server list whose vkserver is the loopback test server: three zones share realid 7
// (one of them through its id), one has realid 3.
class ServerStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string port = std::to_string(server.port());
        ASSERT_TRUE(serverList.parse(("<slist><vkserver addr=\"127.0.0.1\" port=\"" + port +
                                      "\"/>"
                                      "<zone id=\"7\"/><zone id=\"1\" realid=\"7\"/>"
                                      "<zone id=\"2\" realid=\"3\"/><zone id=\"4\" realid=\"7\"/>"
                                      "</slist>")
                                         .c_str()));
    }

    std::vector<int32_t> States() const {
        std::vector<int32_t> states;
        for (const ZoneInfo& zone : serverList.GetZones()) states.push_back(zone.state);
        return states;
    }

    bool ZoneStateReady() { return host.zoneStatesReady.exchange(0) > 0; }

    TestServer server;
    FakeUpdateHost host;
    FileServiceParser serverList{host};
    ServerState state{host};
};

}  // namespace

TEST_F(ServerStateTest, QueryReachesEveryZoneOfARealId) {
    state.PrepareQuery(serverList);
    EXPECT_EQ(state.GetServerHost(), String(u"127.0.0.1"));
    EXPECT_EQ(state.GetServerPort(), server.port());
    EXPECT_EQ(state.GetPath(), String(u"getzonestate?zone=3,7"));

    server.setContent("/getzonestate", kReply);
    state.run();
    ASSERT_TRUE(ZoneStateReady());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/getzonestate");
    EXPECT_EQ(server.requests()[0].query, "zone=3,7");
    EXPECT_EQ(state.GetAnswer(), kReply);
    EXPECT_TRUE(serverList.ApplyZoneStates(state.GetAnswer()));
    EXPECT_EQ(States(), (std::vector<int32_t>{3, 3, 1, 3}));
}

TEST_F(ServerStateTest, FailedQueriesPostNothingAndKeepTheAnswer) {
    state.PrepareQuery(serverList);
    server.setContent("/getzonestate", kReply);
    state.run();
    ASSERT_TRUE(ZoneStateReady());

    struct Case {
        const char* name;
        std::optional<TestServer::Fault> fault;
        std::string body;
    };
    const Case cases[] = {
        {"server error", TestServer::Fault::answer(500), kReply},
        {"connection closed", TestServer::Fault::close(), kReply},
        {"truncated", TestServer::Fault::truncate(10), kReply},
        {"empty body", std::nullopt, ""},
        {"answer that never ends", TestServer::Fault::endless(), kReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearFaults();
        server.setContent("/getzonestate", c.body);
        if (c.fault)
            server.setFault("/getzonestate", *c.fault);
        server.clearRequests();
        state.run();
        EXPECT_FALSE(ZoneStateReady());
        EXPECT_EQ(state.GetAnswer(), kReply);
        // Read no further than its cap and the connection's buffers.
        for (const auto& r : server.requests())
            EXPECT_LT(r.sent, ServerState::kAnswerCapacity + TestServer::kBufferedSlack);
    }
}

TEST_F(ServerStateTest, EmptyListKeepsTheQueryAndNoListMeansNoServer) {
    state.run();  // before any server list: nowhere to ask
    EXPECT_FALSE(ZoneStateReady());
    EXPECT_EQ(server.requestCount(), 0u);

    state.PrepareQuery(serverList);
    FileServiceParser empty(host);
    state.PrepareQuery(empty);
    EXPECT_EQ(state.GetPath(), String(u"getzonestate?zone=3,7"));
    EXPECT_EQ(state.GetServerPort(), server.port());
}

TEST_F(ServerStateTest, OneQueryAtATimeAndEachOneBounded) {
    ThreadPool pool(u"zone");
    pool.start(2);
    state.SetTimeLimit(std::chrono::milliseconds(1500));
    state.PrepareQuery(serverList);
    server.setContent("/getzonestate", kReply);
    server.setFault("/getzonestate", TestServer::Fault::stall(0));

    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(state.Queue(pool));
    while (server.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The stalled query still holds its worker: the poll does not take the second one.
    EXPECT_FALSE(state.Queue(pool));
    while (state.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Ended by its own limit, long before the downloader's stall detection would have.
    EXPECT_LT(std::chrono::steady_clock::now() - begin,
              std::chrono::seconds(CurlHttpDownLoad::kLowSpeedSeconds));
    EXPECT_FALSE(ZoneStateReady());
    EXPECT_EQ(server.requestCount(), 1u);
    server.releaseStalls();

    // The next poll runs normally: the time limit's abort does not outlive its query.
    server.clearFaults();
    ASSERT_TRUE(state.Queue(pool));
    while (state.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ZoneStateReady());
    pool.stop(false);
}

TEST_F(ServerStateTest, AbortEndsAQueryForGood) {
    ThreadPool pool(u"zone");
    pool.start(1);
    state.PrepareQuery(serverList);
    server.setContent("/getzonestate", kReply);
    server.setFault("/getzonestate", TestServer::Fault::stall(0));
    ASSERT_TRUE(state.Queue(pool));
    while (server.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The launcher is closing: the stalled query lets go of the worker, so the pool can be
    // joined, and no later query goes out.
    state.Abort();
    pool.stop(false);
    EXPECT_FALSE(state.IsRunning());
    server.clearFaults();
    server.releaseStalls();
    state.run();
    EXPECT_FALSE(ZoneStateReady());
    EXPECT_EQ(server.requestCount(), 1u);
}
