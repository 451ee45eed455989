#include <gtest/gtest.h>

#include <cstdlib>

#include "FakeUpdateHost.h"
#include "kernel/StringPrinter.h"
#include "launcher/update/FileServiceParser.h"
#include "launcher/update/ServerListSource.h"

namespace {

// Three zones share realid 7 (two of them by their id), one has realid 3; zone 5 is listed
// twice, with the first one's entries to be found.
const char* const kList =
    "<slist>"
    "<config gametype=\"35\"/>"
    "<version index=\"p1\" addr=\"127.0.0.1:1/a\" reserve=\"127.0.0.1:2/b;127.0.0.1:3/c\""
    " path=\"files\"/>"
    "<login index=\"l1\"><dx addr=\"10.1.1.1\" port=\"7001\"/><wt addr=\"20.1.1.1\""
    " port=\"7002\"/></login>"
    "<gameserver default=\"9\"/>"
    "<vkserver addr=\"127.0.0.1:8080\" port=\"8080\"/>"
    "<chatimageserver addr=\"chat\" port=\"81\"/>"
    "<zone name=\"A\" patch=\"p1\" login=\"l1\" id=\"5\" realid=\"7\"/>"
    "<zone name=\"B\" patch=\"p2\" login=\"l2\" id=\"5\"/>"
    "<zone name=\"C\" patch=\"none\" login=\"none\" id=\"7\"/>"
    "<zone name=\"D\" id=\"8\" realid=\"7\"/>"
    "<zone name=\"E\" id=\"3\"/>"
    "</slist>";

class FileServiceParserOffline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(parser.parse(kList)); }

    std::vector<int32_t> States() const {
        std::vector<int32_t> states;
        for (const ZoneInfo& zone : parser.GetZones()) states.push_back(zone.state);
        return states;
    }

    FakeUpdateHost host;
    FileServiceParser parser{host};
};

}  // namespace

TEST(ServerListSource, OverrideText) {
    auto sources = ServerListSource::Parse(u" 127.0.0.1:18080/game , serverlist/live ;10.0.0.1;;");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].base, String(u"127.0.0.1:18080/game"));
    EXPECT_EQ(sources[0].dir, String(u"serverlist/live"));
    EXPECT_EQ(sources[1].base, String(u"10.0.0.1"));
    EXPECT_EQ(sources[1].dir, String());
    EXPECT_TRUE(ServerListSource::Parse(u" ; ,dir").empty());

    EXPECT_EQ(sources[0].PathOf(u"velka2.slist?1"), String(u"serverlist/live/velka2.slist?1"));
    EXPECT_EQ(sources[1].PathOf(u"velka2.slist?1"), String(u"velka2.slist?1"));
    EXPECT_EQ((ServerListSource{u"h", u"/d/"}.PathOf(u"f")), String(u"d/f"));
}

TEST(ServerListSource, EnvironmentReplacesBuiltIn) {
    ::setenv("VELKA2_SERVERLIST_SOURCES", "127.0.0.1:1,x", 1);
    auto sources = ServerListSource::Load();
    ::setenv("VELKA2_SERVERLIST_SOURCES", " ; ", 1);
    auto fallback = ServerListSource::Load();
    ::unsetenv("VELKA2_SERVERLIST_SOURCES");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].base, String(u"127.0.0.1:1"));
    // An override naming nothing does not leave the launcher without a source.
    EXPECT_EQ(fallback.size(), 2u);
}

TEST_F(FileServiceParserOffline, DocumentFields) {
    EXPECT_EQ(parser.GetGameType(), 35);
    EXPECT_EQ(parser.GetDefaultZone(), 9);
    EXPECT_EQ(parser.GetVkServerAddr(), String(u"127.0.0.1:8080"));
    EXPECT_EQ(parser.GetChatImageServerPort(), String(u"81"));
    std::vector<int32_t> realIds;
    for (const ZoneInfo& zone : parser.GetZones()) realIds.push_back(zone.realid);
    // Without realid a zone is known to the zone-state service by its id.
    EXPECT_EQ(realIds, (std::vector<int32_t>{7, 5, 7, 7, 3}));
}

TEST_F(FileServiceParserOffline, ZoneLookup) {
    struct Case {
        const char* name;
        int32_t id;
        bool second;
        bool found;
        const char16_t* key;
        const char16_t* addr;
        const char16_t* reserve;
        const char16_t* loginAddr;
        const char16_t* loginPort;
    };
    const Case cases[] = {
        // The first of two zones with id 5 wins.
        {"first network", 5, false, true, u"p1", u"127.0.0.1:1/a", u"127.0.0.1:2/b;127.0.0.1:3/c",
         u"10.1.1.1", u"7001"},
        {"second network", 5, true, true, u"p1", u"127.0.0.1:1/a", u"127.0.0.1:2/b;127.0.0.1:3/c",
         u"20.1.1.1", u"7002"},
        // Found, though neither its patch nor its login entry exists.
        {"no entries", 7, false, true, u"none", u"-", u"-", u"-", u"-"},
        {"unknown zone", 6, false, false, u"-", u"-", u"-", u"-", u"-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchServerInfo patch{u"-", u"-", u"-"};
        String addr = u"-", port = u"-", key = u"-";
        EXPECT_EQ(parser.GetZoneInfo(c.id, c.second, patch, addr, port, key), c.found);
        EXPECT_EQ(key, String(c.key));
        EXPECT_EQ(patch.addr, String(c.addr));
        EXPECT_EQ(patch.reserve, String(c.reserve));
        EXPECT_EQ(addr, String(c.loginAddr));
        EXPECT_EQ(port, String(c.loginPort));
    }
}

TEST(FileServiceParser, LaterEntriesOverwriteAndLoginsInheritPairs) {
    FakeUpdateHost host;
    FileServiceParser parser{host};
    ASSERT_TRUE(parser.parse(
        "<s><version index=\"p2\" addr=\"old\"/><version index=\"p2\" addr=\"new\"/>"
        "<login index=\"l1\"><dx addr=\"d\" port=\"1\"/><wt addr=\"w\" port=\"2\"/></login>"
        "<login index=\"l2\"/><zone id=\"1\" patch=\"p2\" login=\"l2\"/></s>"));
    PatchServerInfo patch;
    String addr, port, key;
    ASSERT_TRUE(parser.GetZoneInfo(1, true, patch, addr, port, key));
    EXPECT_EQ(patch.addr, String(u"new"));
    // A login without dx or wt children takes the pairs the previous one left behind.
    EXPECT_EQ(addr, String(u"w"));
    EXPECT_EQ(port, String(u"2"));
}

TEST_F(FileServiceParserOffline, ZoneStatesApplyToEveryZoneOfTheRealId) {
    EXPECT_TRUE(parser.ApplyZoneStates(
        R"({"zonestate":[{"zoneid":7,"state":3},{"zoneid":99,"state":1},{"zoneid":3,"state":5},)"
        R"({"zoneid":3,"state":2}],"other":1})"));
    // Realid 7 is shared by A, C and D; an unknown zoneid changes nothing; a later element
    // for the same realid wins.
    EXPECT_EQ(States(), (std::vector<int32_t>{3, 0, 3, 3, 2}));

    // States outside the mark table are stored as sent: the zone list leaves their marks.
    EXPECT_TRUE(
        parser.ApplyZoneStates(R"({"zonestate":[{"zoneid":7,"state":6},{"zoneid":3,"state":0}]})"));
    EXPECT_EQ(States(), (std::vector<int32_t>{6, 0, 6, 6, 0}));
}

TEST_F(FileServiceParserOffline, BrokenZoneStateRepliesChangeNothing) {
    ASSERT_TRUE(
        parser.ApplyZoneStates(R"({"zonestate":[{"zoneid":7,"state":3},{"zoneid":3,"state":2}]})"));
    struct Case {
        const char* name;
        const char* reply;
        bool parses;
    };
    const Case cases[] = {
        {"not json", "<html>", false},
        {"truncated", R"({"zonestate":[{"zoneid":7,"state":1})", false},
        {"root is an array", R"([{"zoneid":7,"state":1}])", false},
        {"no zonestate", R"({"zones":[{"zoneid":7,"state":1}]})", true},
        {"zonestate not an array", R"({"zonestate":{"zoneid":7,"state":1}})", true},
        {"empty array", R"({"zonestate":[]})", true},
        {"element not an object", R"({"zonestate":[7,"x",null,[1]]})", true},
        {"state not a number", R"({"zonestate":[{"zoneid":7,"state":"1"}]})", true},
        {"zoneid not an integer", R"({"zonestate":[{"zoneid":7.5,"state":1}]})", true},
        {"state out of range", R"({"zonestate":[{"zoneid":7,"state":4294967296}]})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parser.ApplyZoneStates(c.reply), c.parses);
        EXPECT_EQ(States(), (std::vector<int32_t>{3, 0, 3, 3, 2}));
    }
    // A missing member reads as 0: zoneid 0 names no zone, state 0 is written to realid 3.
    EXPECT_TRUE(parser.ApplyZoneStates(R"({"zonestate":[{"zoneid":3},{"state":4}]})"));
    EXPECT_EQ(States(), (std::vector<int32_t>{3, 0, 3, 3, 0}));
}
