/*
 * Checks how addresses are read and prepared for requests. It covers the base URL and transfer
 * port the downloader derives from an address and a caller's port, the scheme, host and port that
 * Url reads, and which characters Url::encode escapes. The cases range from plain hosts to
 * bracketed IPv6, user info, out-of-range ports and queries that hold another URL.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "kernel/StringPrinter.h"
#include "net/CurlHttpDownLoad.h"
#include "net/Url.h"

namespace {

struct BaseCase {
    const char* address;
    uint16_t port;
    const char* base;
    uint16_t curlPort;  // what the transfer is told; 0: the address's or scheme's own
};

class ConnectAddressTest : public testing::TestWithParam<BaseCase> {};

TEST_P(ConnectAddressTest, PreparesBaseAndPort) {
    const BaseCase& c = GetParam();
    CurlHttpDownLoad downloader;
    ASSERT_TRUE(downloader.Connect(wide(c.address), c.port));
    EXPECT_EQ(downloader.GetBaseUrl(), wide(c.base));
    EXPECT_EQ(downloader.GetPort(), c.curlPort);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ConnectAddressTest,
    testing::Values(
        BaseCase{"patch.example.com/game", 80, "http://patch.example.com/game/", 0},
        BaseCase{"http://patch.example.com/game/", 80, "http://patch.example.com/game/", 0},
        BaseCase{"http://patch.example.com/game", 80, "http://patch.example.com/game/", 0},
        BaseCase{"https://cdn.example.com/game", 80, "https://cdn.example.com/game/", 0},
        BaseCase{"HTTPS://cdn.example.com", 80, "HTTPS://cdn.example.com/", 0},
        // An address that names its port keeps it, whatever the caller's port.
        BaseCase{"127.0.0.1:18080/game", 80, "http://127.0.0.1:18080/game/", 0},
        BaseCase{"127.0.0.1:18080/game", 9000, "http://127.0.0.1:18080/game/", 0},
        BaseCase{"http://[::1]:8080/x", 9000, "http://[::1]:8080/x/", 0},
        // The caller's port applies to an address without one.
        BaseCase{"zone.example.com", 8101, "http://zone.example.com/", 8101},
        BaseCase{"https://cdn.example.com", 8443, "https://cdn.example.com/", 8443},
        // "host:port" is not a scheme.
        BaseCase{"localhost:8080", 80, "http://localhost:8080/", 0}));

TEST(UrlTest, ReadsHostAndPort) {
    struct Case {
        const char* address;
        const char* scheme;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"patch.example.com/game", "http", "patch.example.com", 80},
        {"127.0.0.1:18080/game", "http", "127.0.0.1", 18080},
        {"https://cdn.example.com/a", "https", "cdn.example.com", 443},
        {"https://cdn.example.com:4443", "https", "cdn.example.com", 4443},
        {"http://user:pw@host:81/x", "http", "host", 81},
        {"http://[::1]:8080/x", "http", "::1", 8080},
        {"host:99999/x", "http", "host", 80},  // no valid port: the default
        {"host?x=http://other/", "http", "host", 80},
    };
    for (const Case& c : cases) {
        Url url(c.address);
        EXPECT_EQ(url.scheme(), c.scheme) << c.address;
        EXPECT_EQ(url.host(), c.host) << c.address;
        EXPECT_EQ(url.port(), c.port) << c.address;
    }
}

TEST(UrlTest, EncodesWhatWouldBreakARequest) {
    // With false, a space, # and % are escaped while ?, = and commas stay, so a query survives.
    // With true, an existing %20 is kept as already encoded.
    EXPECT_EQ(Url::encode("data/a b#1.pak", false), "data/a%20b%231.pak");
    EXPECT_EQ(Url::encode("getzonestate?zone=3,7,12", false), "getzonestate?zone=3,7,12");
    EXPECT_EQ(Url::encode("100%.pak", false), "100%25.pak");
    EXPECT_EQ(Url::encode("http://host/my%20dir/", true), "http://host/my%20dir/");
    // Each byte of a multi-byte UTF-8 name becomes its own uppercase %XX, and a backslash is
    // escaped as well.
    EXPECT_EQ(Url::encode("\xe6\x9b\xb4\xe6\x96\xb0/a\\b", false), "%E6%9B%B4%E6%96%B0/a%5Cb");
}

}  // namespace
