/*
 * Checks the server-list parser and its source list. ServerListSource turns override text or the
 * VELKA2_SERVERLIST_SOURCES variable into base/folder pairs. FileServiceParser reads an XML list
 * into game type, default zone, version, login and zone entries, looks up a zone's patch and login
 * pair, and applies zone-state JSON replies by realid. An offline fixture parses kList afresh for
 * each test. An HTTP fixture sets the variable before building its parser, then checks which
 * source each run fetches, what it reports to the host, and how patch version text is fetched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "FakeUpdateHost.h"
#include "TestServer.h"
#include "kernel/StringPrinter.h"
#include "launcher/update/FileServiceParser.h"
#include "launcher/update/ServerListSource.h"
#include "net/AutoSwitchDownload.h"
#include "net/CurlHttpDownLoad.h"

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
    // gtest builds a new fixture for each test, so every test starts from kList freshly parsed,
    // with every zone state at 0.
    void SetUp() override { ASSERT_TRUE(parser.parse(kList)); }

    // States come back in the list's order, A to E, so each expected vector is indexed by zone
    // position in kList.
    std::vector<int32_t> States() const {
        std::vector<int32_t> states;
        for (const ZoneInfo& zone : parser.GetZones()) states.push_back(zone.state);
        return states;
    }

    FakeUpdateHost host;
    // host is declared before parser, so it already exists when parser is given it at
    // construction.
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
    // The blank entry is dropped, and so is ",dir": an entry with an empty base is discarded even
    // if it names a folder.
    EXPECT_TRUE(ServerListSource::Parse(u" ; ,dir").empty());

    // PathOf joins folder and file with '/'. Without a folder the file comes back unchanged, and
    // slashes around the folder are stripped, so "/d/" and "f" give "d/f".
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
    // The variable is unset before any assertion, because a failing ASSERT returns early and would
    // otherwise leave it set for later tests.
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].base, String(u"127.0.0.1:1"));
    // An override naming nothing does not leave the launcher without a source.
    EXPECT_EQ(fallback.size(), 2u);
}

TEST_F(FileServiceParserOffline, DocumentFields) {
    // These values come straight from config, gameserver, vkserver and chatimageserver. The port
    // is kept as text, not as a number.
    EXPECT_EQ(parser.GetGameType(), 35);
    EXPECT_EQ(parser.GetDefaultZone(), 9);
    EXPECT_EQ(parser.GetVkServerAddr(), String(u"127.0.0.1:8080"));
    EXPECT_EQ(parser.GetChatImageServerPort(), String(u"81"));
    std::vector<int32_t> realIds;
    // B has no realid and gives its id 5. C gives its id 7, while D gives its realid 7.
    for (const ZoneInfo& zone : parser.GetZones()) realIds.push_back(zone.realid);
    // Without realid a zone is known to the zone-state service by its id.
    EXPECT_EQ(realIds, (std::vector<int32_t>{7, 5, 7, 7, 3}));
}

TEST_F(FileServiceParserOffline, ZoneLookup) {
    // second selects the wt login pair instead of dx. found is GetZoneInfo's return value, and the
    // remaining fields are the expected outputs.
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
        // Every output starts as "-", so a "-" left afterwards shows that the call did not write
        // that output.
        PatchServerInfo patch{u"-", u"-", u"-"};
        String addr = u"-", port = u"-", key = u"-";
        // For zone 7 the key is written even though neither p1-style entry exists for "none", and
        // the other outputs stay "-". For the unknown zone 6, nothing is written at all.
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
    // Two versions share index p2, and the later addr must replace the earlier one. Login l2 has
    // no children, and zone 1 points at p2 and l2.
    ASSERT_TRUE(parser.parse(
        "<s><version index=\"p2\" addr=\"old\"/><version index=\"p2\" addr=\"new\"/>"
        "<login index=\"l1\"><dx addr=\"d\" port=\"1\"/><wt addr=\"w\" port=\"2\"/></login>"
        "<login index=\"l2\"/><zone id=\"1\" patch=\"p2\" login=\"l2\"/></s>"));
    PatchServerInfo patch;
    String addr, port, key;
    // second is true, so the wt pair is read. Only l1 ever set one: w and 2.
    ASSERT_TRUE(parser.GetZoneInfo(1, true, patch, addr, port, key));
    EXPECT_EQ(patch.addr, String(u"new"));
    // A login without dx or wt children takes the pairs the previous one left behind.
    EXPECT_EQ(addr, String(u"w"));
    EXPECT_EQ(port, String(u"2"));
}

TEST_F(FileServiceParserOffline, ZoneStatesApplyToEveryZoneOfTheRealId) {
    // zoneid is matched against each zone's realid, not its id. Here 7 reaches A, C and D, 99
    // reaches none, and 3 reaches E twice, ending at 2.
    EXPECT_TRUE(parser.ApplyZoneStates(
        R"({"zonestate":[{"zoneid":7,"state":3},{"zoneid":99,"state":1},{"zoneid":3,"state":5},)"
        R"({"zoneid":3,"state":2}],"other":1})"));
    // Realid 7 is shared by A, C and D; an unknown zoneid changes nothing; a later element
    // for the same realid wins.
    EXPECT_EQ(States(), (std::vector<int32_t>{3, 0, 3, 3, 2}));

    // States outside the mark table are stored as sent: the zone list leaves their marks.
    EXPECT_TRUE(
        parser.ApplyZoneStates(R"({"zonestate":[{"zoneid":7,"state":6},{"zoneid":3,"state":0}]})"));
    // State 6 lands unchanged on A, C and D, and E is set back to 0.
    EXPECT_EQ(States(), (std::vector<int32_t>{6, 0, 6, 6, 0}));
}

TEST_F(FileServiceParserOffline, BrokenZoneStateRepliesChangeNothing) {
    // Loads known non-zero states so the cases below can show that none of them is disturbed.
    ASSERT_TRUE(
        parser.ApplyZoneStates(R"({"zonestate":[{"zoneid":7,"state":3},{"zoneid":3,"state":2}]})"));
    struct Case {
        const char* name;
        const char* reply;
        // parses is the expected return value. It is false only when the reply is not a JSON
        // object. A well-formed object with the wrong shape still returns true.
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
        // Whatever the return value, no case changes a single state.
        EXPECT_EQ(States(), (std::vector<int32_t>{3, 0, 3, 3, 2}));
    }
    // A missing member reads as 0: zoneid 0 names no zone, state 0 is written to realid 3.
    EXPECT_TRUE(parser.ApplyZoneStates(R"({"zonestate":[{"zoneid":3},{"state":4}]})"));
    EXPECT_EQ(States(), (std::vector<int32_t>{3, 0, 3, 3, 0}));
}

namespace {

// The exact text the host must receive, once, when every source fails. It is compared verbatim
// against the errors added by that run.
const String kListFailed = u"服務器列表下載失敗，請檢查網絡，並重新啟動下載器。";

std::string List(const std::string& inner) {
    return "<slist>" + inner + "</slist>";
}

// Every zone gets id 1, so only its name tells which source the zones came from.
std::string Zone(const std::string& name) {
    return "<zone name=\"" + name + "\" id=\"1\"/>";
}

// Requires at least one character, all ASCII digits. Used to check that the query string sent with
// each list request is a plain decimal number.
bool IsDecimal(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Two sources on one loopback server, in the folders "a" and "b".
class FileServiceParserHttp : public ::testing::Test {
protected:
    void SetUp() override {
        // Source 0 is folder "a" and source 1 is folder "b", both on the same loopback server.
        std::string sources = server.address() + ",a;" + server.address() + ",b";
        ::setenv("VELKA2_SERVERLIST_SOURCES", sources.c_str(), 1);
        // The parser reads the variable when it is constructed. It is built here, rather than as a
        // plain member, so the variable is set first and can be unset at once.
        parser = std::make_unique<FileServiceParser>(host);
        ::unsetenv("VELKA2_SERVERLIST_SOURCES");
    }

    std::vector<std::string> RequestPaths() const {
        std::vector<std::string> paths;
        for (const TestServer::Request& r : server.requests()) paths.push_back(r.path);
        return paths;
    }

    std::vector<String> ZoneNames() const {
        std::vector<String> names;
        for (const ZoneInfo& zone : parser->GetZones()) names.push_back(zone.name);
        return names;
    }

    // server is declared first, so it is destroyed last, after the parser that may still talk to
    // it.
    TestServer server;
    FakeUpdateHost host;
    std::unique_ptr<FileServiceParser> parser;
};

}  // namespace

// Each case sets both sources, runs the shared parser with a preferred index, and checks the
// reported result, the request order, the zones kept, and the errors added.
TEST_F(FileServiceParserHttp, SourceChoiceAndDocumentRules) {
    const std::string good = "<config gametype=\"45\"/>" + Zone("A");
    struct Case {
        const char* name;
        // 5 is above the two sources and picks the last. -3 picks the first. In "every source
        // fails", source 1 is reported although /a was tried last.
        int32_t preferred;
        std::string a;  // empty: not found
        std::string b;
        bool ok;
        int64_t index;
        // Paths requested in order: the preferred source first, then the others.
        std::vector<std::string> requests;
        std::vector<String> zones;
        // Without a config element the game type reads 45. Only 35 and 45 are seen accepted here,
        // while 44 or a missing gametype rejects the whole source.
        int32_t gameType;
        int32_t defaultZone;
    };
    const std::vector<Case> cases = {
        {"preferred answers",
         0,
         List(good),
         List(Zone("B")),
         true,
         0,
         {"/a/velka2.slist"},
         {u"A"},
         45,
         0},
        {"above the range means the last",
         5,
         List(good),
         List(Zone("B")),
         true,
         1,
         {"/b/velka2.slist"},
         {u"B"},
         45,
         0},
        {"negative means the first",
         -3,
         List(good),
         List(Zone("B")),
         true,
         0,
         {"/a/velka2.slist"},
         {u"A"},
         45,
         0},
        {"preferred missing, the other one",
         1,
         List(good),
         "",
         true,
         0,
         {"/b/velka2.slist", "/a/velka2.slist"},
         {u"A"},
         45,
         0},
        {"without config: game type 45",
         0,
         List(Zone("A")),
         "",
         true,
         0,
         {"/a/velka2.slist"},
         {u"A"},
         45,
         0},
        {"game type 35",
         0,
         List("<config gametype=\"35\"/>" + Zone("A")),
         "",
         true,
         0,
         {"/a/velka2.slist"},
         {u"A"},
         35,
         0},
        // A rejected source leaves none of its zones, versions or default zone behind.
        {"config without gametype",
         0,
         List("<config/><gameserver default=\"9\"/>" + Zone("A")),
         List(Zone("B")),
         true,
         1,
         {"/a/velka2.slist", "/b/velka2.slist"},
         {u"B"},
         45,
         0},
        {"another game's type",
         0,
         List("<config gametype=\"44\"/><gameserver default=\"9\"/>" + Zone("A")),
         List(Zone("B")),
         true,
         1,
         {"/a/velka2.slist", "/b/velka2.slist"},
         {u"B"},
         45,
         0},
        {"a portal's page is no list",
         0,
         "Please sign in to use this network.",
         List(Zone("B")),
         true,
         1,
         {"/a/velka2.slist", "/b/velka2.slist"},
         {u"B"},
         45,
         0},
        {"an XML error page is no list",
         0,
         "<Error><Code>NoSuchKey</Code></Error>",
         List(Zone("B")),
         true,
         1,
         {"/a/velka2.slist", "/b/velka2.slist"},
         {u"B"},
         45,
         0},
        {"every source fails",
         1,
         List("<config gametype=\"44\"/>" + Zone("A")),
         "",
         false,
         1,
         {"/b/velka2.slist", "/a/velka2.slist"},
         {},
         45,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One parser for every case: each run starts from an empty list.
        server.clearRequests();
        server.setContent("/a/velka2.slist", c.a);
        server.setContent("/b/velka2.slist", c.b);
        // The 404 fault, not the empty content, is what makes a source missing.
        if (c.a.empty())
            server.setFault("/a/velka2.slist", TestServer::Fault::answer(404));
        if (c.b.empty())
            server.setFault("/b/velka2.slist", TestServer::Fault::answer(404));
        host.zoneType = 0;

        // Errors from earlier cases stay in the host, so only those after this mark are compared.
        size_t errors = host.Errors().size();
        // The same parser serves every case, so its done flag is cleared before each run.
        parser->ClearDone();
        parser->SetPreferredSource(c.preferred);
        parser->run();
        // Faults are cleared after each run, so a 404 set for one case cannot carry into the next.
        server.clearFaults();

        EXPECT_TRUE(parser->IsDone());
        auto done = host.TakeServerListDone();
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(done->ok, c.ok);
        EXPECT_EQ(done->source, c.index);
        EXPECT_EQ(RequestPaths(), c.requests);
        for (const TestServer::Request& r : server.requests())
            EXPECT_TRUE(IsDecimal(r.query)) << r.query;
        EXPECT_EQ(ZoneNames(), c.zones);
        EXPECT_EQ(parser->GetGameType(), c.gameType);
        EXPECT_EQ(parser->GetDefaultZone(), c.defaultZone);
        std::vector<String> all = host.Errors();
        std::vector<String> added(all.begin() + errors, all.end());
        // A successful run adds no error, and a failed one adds exactly kListFailed once.
        EXPECT_EQ(added, c.ok ? std::vector<String>{} : std::vector<String>{kListFailed});
    }
}

TEST_F(FileServiceParserHttp, UnreachableSourceFallsBack) {
    ::setenv("VELKA2_SERVERLIST_SOURCES", ("127.0.0.1:1,a;" + server.address() + ",b").c_str(), 1);
    FileServiceParser second(host);
    ::unsetenv("VELKA2_SERVERLIST_SOURCES");
    server.setContent("/b/velka2.slist", List(Zone("B")));
    second.run();
    auto done = host.TakeServerListDone();
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(done->ok);
    EXPECT_EQ(done->source, 1);
}

TEST_F(FileServiceParserHttp, EndlessListStopsAtItsCapAndFallsBack) {
    server.setFault("/a/velka2.slist", TestServer::Fault::endless());
    server.setContent("/b/velka2.slist", List(Zone("B")));
    parser->run();
    auto done = host.TakeServerListDone();
    ASSERT_TRUE(done.has_value());
    EXPECT_TRUE(done->ok);
    EXPECT_EQ(done->source, 1);
    EXPECT_EQ(ZoneNames(), std::vector<String>{u"B"});
    uint64_t sent = 0;
    for (const TestServer::Request& r : server.requests()) {
        if (r.path == "/a/velka2.slist") {
            // Bytes are summed over every request to /a. Each single answer must stop below the
            // cap plus what the connection had already buffered.
            sent += r.sent;
            EXPECT_LT(r.sent, FileServiceParser::kMaxListBytes + TestServer::kBufferedSlack);
        }
    }
    // A non-zero total shows that the endless answer was actually read, not skipped.
    EXPECT_GT(sent, 0u);
}

TEST_F(FileServiceParserHttp, StoppedPoolEndsTheRunWithoutAWord) {
    // The main logic stopped its pool (the launcher is closing) while the first source
    // was being fetched: no further source, no error, no message.
    ThreadPool stopped;
    // The parser's pool pointer is swapped for the local stopped pool before the run.
    parser->pool = &stopped;
    server.setFault("/a/velka2.slist", TestServer::Fault::answer(404));
    server.setContent("/b/velka2.slist", List(Zone("B")));
    parser->run();
    // /b would answer, yet only /a is requested: the run ends after the first failure.
    EXPECT_EQ(RequestPaths(), (std::vector<std::string>{"/a/velka2.slist"}));
    EXPECT_FALSE(parser->IsDone());
    EXPECT_TRUE(host.Errors().empty());
    EXPECT_FALSE(host.TakeServerListDone().has_value());
}

TEST_F(FileServiceParserHttp, PatchVersionText) {
    struct Case {
        const char* name;
        int32_t zoneType;
        // zoneType is the hinted source index. File names are built as vk2_patch plus the key plus
        // ".txt".
        const char* a;  // null: not found
        const char* b;
        const char16_t* text;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {"trimmed", 1, nullptr, " \t12.0.3\r\n", u"12.0.3", {"/b/vk2_patchp1.txt"}},
        {"empty body", 0, "", nullptr, u"", {"/a/vk2_patchp1.txt"}},
        {"hinted source missing",
         1,
         "7",
         nullptr,
         u"7",
         {"/b/vk2_patchp1.txt", "/a/vk2_patchp1.txt"}},
        {"hint beyond the sources", 9, "a", "b", u"b", {"/b/vk2_patchp1.txt"}},
        // The hinted source is tried again in its turn: three tries in all.
        {"nowhere",
         1,
         nullptr,
         nullptr,
         u"",
         {"/b/vk2_patchp1.txt", "/a/vk2_patchp1.txt", "/b/vk2_patchp1.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.zoneType = c.zoneType;
        server.clearFaults();
        server.setContent("/a/vk2_patchp1.txt", c.a ? c.a : "");
        server.setContent("/b/vk2_patchp1.txt", c.b ? c.b : "");
        if (!c.a)
            server.setFault("/a/vk2_patchp1.txt", TestServer::Fault::answer(404));
        if (!c.b)
            server.setFault("/b/vk2_patchp1.txt", TestServer::Fault::answer(404));

        server.clearRequests();
        CurlHttpDownLoad plain;
        // A plain downloader fetches from the list's sources in hint order.
        EXPECT_EQ(parser->GetPatchVersionText(plain, u"p1"), String(c.text));
        EXPECT_EQ(RequestPaths(), c.requests);

        // A patch-list downloader keeps its addresses and its switching, and does not
        // carry the request to its backups when a source fails.
        server.clearRequests();
        AutoSwitchDownload switching;
        // The patch and backup addresses are on the same server, so any request carried to them
        // would show up as a /patch or /backup path in RequestPaths.
        switching.SetAddresses(String(server.address().c_str()) + u"/patch",
                               {String(server.address().c_str()) + u"/backup"}, 80);
        EXPECT_EQ(parser->GetPatchVersionText(switching, u"p1"), String(c.text));
        EXPECT_EQ(RequestPaths(), c.requests);
        EXPECT_TRUE(switching.GetAutoSwitch());
        // After every case the switching downloader still has switching on, and no failure is
        // counted against it.
        EXPECT_EQ(switching.GetFailureCount(), 0);
    }
}
