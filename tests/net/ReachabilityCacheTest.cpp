/*
 * Tests that the reachability cache probes an address only when it holds no fresh answer, and that
 * proxy variables in the environment can skip the probe entirely. A counting network forwards
 * every probe to the platform's real one and records how many were made and on which port. A
 * hand-driven clock moves time without waiting. Environment changes are scoped, so each case
 * starts from cleared proxy variables and leaves the process as it found it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "NetTestSupport.h"
#include "TestServer.h"
#include "net/ProxyEnvironment.h"
#include "net/ReachabilityCache.h"

namespace {

// The system's probe, counted.
class CountingNetwork : public platform::Network {
public:
    // Forwards to the real platform probe, so the local test server answers, while the count and
    // the port are still kept for the assertions.
    bool canConnect(const std::string& host, uint16_t port, uint32_t timeoutMs) override {
        ++probes;
        lastPort = port;
        return platform::network().canConnect(host, port, timeoutMs);
    }
    void systemVersion(int& major, int& minor) override {
        platform::network().systemVersion(major, minor);
    }

    int probes = 0;
    uint16_t lastPort = 0;
};

class ManualClock : public platform::Clock {
public:
    bool localTime(platform::LocalTime&) override { return false; }
    // Both clocks read the same counter, so advancing nowMs moves wall time and monotonic time
    // together.
    int64_t utcNowMs() override { return static_cast<int64_t>(nowMs); }
    uint64_t monotonicMs() override { return nowMs; }

    uint64_t nowMs = 1000;
};

// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (auto [name, value] : values) {
            // The old value is copied before setenv, since the pointer getenv returns may not
            // survive a later change to the same variable.
            const char* old = ::getenv(name);
            m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            ::setenv(name, value, 1);
        }
    }
    // A name that was absent before the scope is removed again rather than left set to an empty
    // string.
    ~ScopedEnvironment() {
        for (auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class ReachabilityCacheTest : public testing::Test {
protected:
    CountingNetwork network;
    ManualClock clock;
    // Declared after network and clock because members are built in declaration order, and the
    // cache is handed both at construction.
    ReachabilityCache cache{network, clock};
    TestServer server;
};

TEST_F(ReachabilityCacheTest, ProbesAReachableAddressOnce) {
    String address = wide(server.address() + "/game");
    EXPECT_TRUE(cache.check(address));
    // An hour later the reachable answer is still in use, so the probe count stays at 1.
    clock.nowMs += 3600 * 1000;
    EXPECT_TRUE(cache.check(address));
    EXPECT_EQ(network.probes, 1);
    EXPECT_EQ(network.lastPort, server.port());
    // Another text for the same server is another address.
    EXPECT_TRUE(cache.check(wide("http://" + server.address() + "/game")));
    EXPECT_EQ(network.probes, 2);
}

TEST_F(ReachabilityCacheTest, ForgetsAnUnreachableAddressAfterThirtySeconds) {
    String address = wide(deadAddress());
    EXPECT_FALSE(cache.check(address));
    // One millisecond short of kForgetUnreachableMs the failure is still remembered; at exactly
    // the limit the next check probes again.
    clock.nowMs += ReachabilityCache::kForgetUnreachableMs - 1;
    EXPECT_FALSE(cache.check(address));
    EXPECT_EQ(network.probes, 1);
    clock.nowMs += 1;
    cache.check(address);
    EXPECT_EQ(network.probes, 2);
}

TEST_F(ReachabilityCacheTest, ProbesTheSchemesDefaultPort) {
    struct Case {
        const char* address;
        uint16_t port;
    } cases[] = {{"127.0.0.1/game", 80}, {"https://127.0.0.1/game", 443}};
    for (const Case& c : cases) {
        // With no scheme the address is http and probes port 80; https probes 443.
        cache.check(wide(c.address));
        EXPECT_EQ(network.lastPort, c.port) << c.address;
    }
}

// Only lowercase http_proxy counts for http, and https_proxy does not cover an http address. An
// empty value counts as unset. A no_proxy entry matches the host or its subdomains at a dot
// boundary, ignores the address's port, and * matches every host.
TEST(ProxyEnvironmentTest, FollowsLibcurlsRules) {
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> environment;
        const char* address;
        bool proxied;
    } cases[] = {
        {{{"http_proxy", "127.0.0.1:3128"}}, "patch.example.com/game", true},
        {{{"HTTP_PROXY", "127.0.0.1:3128"}}, "patch.example.com/game", false},
        {{{"HTTPS_PROXY", "127.0.0.1:3128"}}, "https://cdn.example.com", true},
        {{{"https_proxy", "127.0.0.1:3128"}}, "patch.example.com", false},
        {{{"ALL_PROXY", "127.0.0.1:3128"}}, "patch.example.com", true},
        {{{"http_proxy", ""}}, "patch.example.com", false},
        {{{"all_proxy", "127.0.0.1:3128"}, {"no_proxy", "example.com"}}, "cdn.example.com", false},
        {{{"all_proxy", "127.0.0.1:3128"}, {"no_proxy", ".example.com"}}, "example.com", false},
        {{{"all_proxy", "127.0.0.1:3128"}, {"NO_PROXY", "other.org, 127.0.0.1"}},
         "127.0.0.1:18080/game",
         false},
        {{{"all_proxy", "127.0.0.1:3128"}, {"no_proxy", "ample.com"}}, "example.com", true},
        {{{"all_proxy", "127.0.0.1:3128"}, {"no_proxy", "*"}}, "example.com", false},
    };
    for (const Case& c : cases) {
        // The destructors run in reverse order, so set first restores the cleared values and clean
        // then restores the originals.
        ScopedEnvironment clean({{"http_proxy", ""},
                                 {"https_proxy", ""},
                                 {"HTTPS_PROXY", ""},
                                 {"all_proxy", ""},
                                 {"ALL_PROXY", ""},
                                 {"no_proxy", ""},
                                 {"NO_PROXY", ""}});
        ScopedEnvironment set(c.environment);
        EXPECT_EQ(ProxyEnvironment::appliesTo(Url(c.address)), c.proxied) << c.address;
    }
}

TEST_F(ReachabilityCacheTest, AddressBehindAProxyIsNotProbed) {
    ScopedEnvironment proxy({{"http_proxy", "127.0.0.1:3128"}, {"no_proxy", ""}});
    EXPECT_TRUE(cache.check(wide("patch.example.com/game")));
    EXPECT_EQ(network.probes, 0);
}

}  // namespace
