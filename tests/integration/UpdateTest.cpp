#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>

#include "FailingFiles.h"
#include "PatchFixture.h"
#include "TestKeys.h"
#include "TestServer.h"
#include "kernel/StringPrinter.h"
#include "launcher/FrontEndQueue.h"
#include "launcher/MainLogic.h"
#include "launcher/Paths.h"
#include "pack/PatchList.h"
#include "pack/xPackWinReadWriter.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"

namespace fs = std::filesystem;

namespace {

// The real main logic, with the status texts it shows recorded.
class RecordingLogic : public MainLogic {
public:
    using MainLogic::MainLogic;
    void SetProgress(int32_t progress, const String& text, bool showSpeed) override {
        {
            std::lock_guard<std::mutex> guard(textsLock);
            texts.push_back(String::format(u"%d %s", progress, text).toUtf8());
        }
        MainLogic::SetProgress(progress, text, showSpeed);
    }
    std::mutex textsLock;
    std::vector<std::string> texts;
};

const char* const kListRefused = "下載文件列表失敗。請切換網絡類型再次嘗試。";
const char* const kIncomplete = "部分文件更新失敗，請檢查網絡後重試。";

struct Outcome {
    bool closed = false;  // the run ended with a process start
    LauncherSnapshot snapshot;
    String startFile;
    String startDir;
    String startParams;
    bool useDirectStart = false;
    bool selfUpdatePending = false;
    uint64_t failedBytes = 0;
    std::vector<std::string> texts;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string bigText(size_t size, char seed) {
    std::string s(size, '\0');
    uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + (x >> 16) % 26);
    }
    return s;
}

// Changes the last payload byte of a record above 1000 bytes in the pack; its entry (size 0
// when there is none).
xFileIndex damageLargeRecord(const std::string& packFile) {
    xFileIndex damaged;
    {
        xWinInPack pack;
        if (!pack.open(String::fromUtf8(packFile)))
            return damaged;
        pack.forEachIndex([&](const xFileIndex& fi) {
            if (fi.size > 1000)
                damaged = fi;
        });
    }
    if (damaged.size > 0) {
        std::fstream f(packFile, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(damaged.recordPos() + damaged.size - 1));
        f.put('!');
    }
    return damaged;
}

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<TestServer>(fx.root().path() + "/patch");
        std::string sources = server->address() + ",srv;" + server->address() + ",srv";
        ::setenv("VELKA2_SERVERLIST_SOURCES", sources.c_str(), 1);
        ASSERT_EQ(::chdir(fx.installPath("").c_str()), 0);
        fx.PublishServerList(server->address(), "zone1");
        fx.PublishVersionText("v1\r\n");
    }

    // What the application passes in: this installation, a channel value.
    MainLogic::Options options(bool restarted = false) {
        return MainLogic::Options{
            {fx.installDir(), restarted, true}, u"--brenna ch1", 0, publisherKey};
    }

    void publishVersion1() {
        fx.PublishPack("zone1/data/a.pak",
                       {{"a1.txt", "one"}, {"a2.txt", bigText(20000, 'a')}, {"a3.txt", "three"}},
                       false, true, false);
        fx.PublishPack("zone1/data/sub/b.pak", {{"b1.txt", "bee"}}, false, false, false);
        fx.PublishPack("zone1/data/loose.unpack",
                       {{"bin\\tool.txt", "tool v1"}, {"readme.txt", "read me"}}, true);
        fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"});
    }

    // A pack of twelve stored records of 3000 bytes; version v > 1 changes records 1, 4, 5
    // and 9 (4 and 5 lie side by side). Published with the version 1 packs.
    void publishManyRecords(int version) {
        PatchFixture::Entries entries;
        for (int i = 0; i < 12; ++i) {
            bool changed = version > 1 && (i == 1 || i == 4 || i == 5 || i == 9);
            char name[16];
            std::snprintf(name, sizeof name, "m%02d.txt", i);
            entries[name] = bigText(3000, static_cast<char>('A' + i + (changed ? version : 0)));
        }
        fx.PublishPack("zone1/data/m.pak", entries, false, false);
        fx.PublishFileList("zone1",
                           {"data/a.pak", "data/sub/b.pak", "data/loose.unpack", "data/m.pak"});
    }

    // The requests for records of m.pak (beyond its header and directory).
    std::vector<std::string> recordRanges() {
        std::vector<std::string> ranges;
        for (const auto& r : server->requests()) {
            if (r.path == "/zone1/data/m.pak" && !r.range.starts_with("bytes=0-") &&
                !r.range.starts_with("bytes=36-"))
                ranges.push_back(r.range);
        }
        return ranges;
    }

    // Runs the front end's part of a launcher run: server list, zone, start, then waits for
    // the game start or the error state. beforeStart may prepare the main logic; whileWaiting
    // looks at it every 50 ms or so during the update.
    Outcome runLauncher(bool restarted = false,
                        std::chrono::seconds limit = std::chrono::seconds(60),
                        const std::function<void(MainLogic&)>& beforeStart = {},
                        const std::function<void(MainLogic&)>& whileWaiting = {}) {
        Outcome out;
        FrontEndQueue queue;
        {
            RecordingLogic logic(options(restarted), &queue);
            if (beforeStart)
                beforeStart(logic);
            logic.BeginServerListDownload();
            auto listed = queue.take(std::chrono::seconds(30));
            if (!listed || listed->message != FrontEnd::kServerListDone || listed->wParam != 1) {
                ADD_FAILURE() << "no server list";
                return out;
            }
            logic.ApplySelectedZone();
            if (!logic.BeginUpdate()) {
                ADD_FAILURE() << "update refused";
                return out;
            }
            auto deadline = std::chrono::steady_clock::now() + limit;
            while (std::chrono::steady_clock::now() < deadline) {
                auto item = queue.take(std::chrono::milliseconds(50));
                if (item && item->close) {
                    out.closed = true;
                    break;
                }
                if (logic.GetSnapshot().state == MainLogic::kFailed)
                    break;
                if (whileWaiting)
                    whileWaiting(logic);
            }
            out.snapshot = logic.GetSnapshot();
            out.selfUpdatePending = out.snapshot.selfUpdatePending;
            out.failedBytes = logic.taskManager().failedBytes();
            logic.Shutdown();
            PendingStart start = logic.pendingStart();
            out.startFile = start.file;
            out.startDir = start.dir;
            out.startParams = start.params;
            out.useDirectStart = start.direct;
            std::lock_guard<std::mutex> guard(logic.textsLock);
            out.texts = logic.texts;
        }
        return out;
    }

    void expectPackMatches(const std::string& rel) {
        EXPECT_EQ(PatchFixture::ReadPack(fx.installPath(rel)),
                  PatchFixture::ReadPack(fx.patchPath("zone1/" + rel)))
            << rel;
    }

    PatchFixture fx;
    std::unique_ptr<TestServer> server;
    std::string publisherKey;  // the key the launcher is built with; none by default
};

TEST_F(UpdateTest, FreshInstallationReachesVersionOneAndStartsTheGame) {
    publishVersion1();
    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    EXPECT_EQ(out.startFile, String(u"velka2.exe"));
    EXPECT_EQ(out.startDir, fx.installDir() + u"bin\\win64_dx11_release\\");
    EXPECT_EQ(out.startParams, LaunchToken + u" --brenna ch1");
    expectPackMatches("data/a.pak");
    expectPackMatches("data/sub/b.pak");
    EXPECT_EQ(readFile(fx.installPath("bin/tool.txt")), "tool v1");
    EXPECT_EQ(readFile(fx.installPath("readme.txt")), "read me");
    // Analysis of the three packs, then the byte count of what was written.
    std::vector<std::string> analysis(out.texts.begin(), out.texts.begin() + 3);
    EXPECT_EQ(analysis, (std::vector<std::string>{"0 分析:0/3", "33 分析:1/3", "66 分析:2/3"}));
    EXPECT_NE(out.texts.back().find("Byte/"), std::string::npos) << out.texts.back();
    // No speed tick ran during this short run: the rate shown still counts what it moved.
    EXPECT_GT(out.snapshot.speed, 0u);
    // The loose files' pack itself is never stored.
    EXPECT_FALSE(fs::exists(fx.installPath("data/loose.unpack")));
    std::string config = readFile(fx.installPath("config.ini"));
    EXPECT_NE(config.find("loginaddress=10.0.0.1"), std::string::npos) << config;
    EXPECT_NE(config.find("loginport=7000"), std::string::npos);
    EXPECT_NE(config.find("addr=chat.example"), std::string::npos);
    // The list was asked for with the version text as its query.
    bool listed = false;
    for (const auto& r : server->requests())
        listed = listed || (r.path == "/zone1/velka2.flist" && r.query == "v1");
    EXPECT_TRUE(listed);
}

// A record larger than is held in memory waits in a file beside its pack, which goes once the
// record is written; files that an earlier run left waiting are removed.
TEST_F(UpdateTest, LargeRecordWaitsInAFileThatGoesAfterwards) {
    publishVersion1();
    fx.PublishPack("zone1/data/film.pak", {{"film.bin", bigText((17u << 20) + 5, 'f')}}, false,
                   false, false);
    fx.PublishFileList("zone1",
                       {"data/a.pak", "data/sub/b.pak", "data/loose.unpack", "data/film.pak"});
    const std::vector<std::string> leftovers = {"data/film.pak.0000abcd.incoming",
                                                "data/sub/b.pak.00000001.INCOMING",
                                                "data/loose.unpack.00000002.incoming"};
    fs::create_directories(fx.installPath("data/sub"));
    for (const std::string& rel : leftovers) std::ofstream(fx.installPath(rel)) << "left by a kill";
    // Not ours: kept.
    std::ofstream(fx.installPath("data/notes.incoming.txt")) << "the player's";

    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/film.pak");
    expectPackMatches("data/sub/b.pak");
    for (const auto& file : fs::recursive_directory_iterator(fx.installPath(""))) {
        EXPECT_NE(file.path().extension(), ".incoming") << file.path();
        EXPECT_NE(file.path().extension(), ".INCOMING") << file.path();
    }
    EXPECT_TRUE(fs::exists(fx.installPath("data/notes.incoming.txt")));
}

TEST_F(UpdateTest, VersionTwoFetchesOnlyTheChangedRecords) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    fs::create_directories(fx.installPath("data/old"));
    PatchFixture::WritePack(fx.installPath("data/old/dropped.pak"), {{"x", "y"}}, false);

    fx.PublishPack(
        "zone1/data/a.pak",
        {{"a1.txt", "one, changed"}, {"a2.txt", bigText(20000, 'a')}, {"a4.txt", "four"}}, false,
        true, false);
    fx.PublishPack("zone1/data/c.pak", {{"c1.txt", "sea"}}, false, true, false);
    fx.PublishFileList("zone1", {"data/a.pak", "data/c.pak", "data/loose.unpack"});
    fx.PublishVersionText("v2");
    server->clearRequests();

    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/a.pak");
    expectPackMatches("data/c.pak");
    EXPECT_FALSE(fs::exists(fx.installPath("data/sub/b.pak")));
    EXPECT_FALSE(fs::exists(fx.installPath("data/old/dropped.pak")));
    // a.pak: header and directory in one request and one for both changed records, with the
    // pack's version key; the big unchanged one stays.
    EXPECT_EQ(server->requestCount("/zone1/data/a.pak"), 2u);
    int several = 0;
    for (const auto& r : server->requests()) {
        if (r.path == "/zone1/data/a.pak") {
            EXPECT_EQ(r.query.size(), 8u) << r.query;
            several += r.range.find(',') != std::string::npos;
        }
    }
    EXPECT_EQ(several, 1);
}

// The header and directory are asked for in one request sized by the local pack; a remote
// directory that grew beyond it costs one more request for the rest, no byte asked twice.
TEST_F(UpdateTest, DirectoryThatOutgrewTheLocalOneIsReadOnInTheNextRequest) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    PatchFixture::Entries entries;
    for (int i = 0; i < 60; ++i) entries["n" + std::to_string(i) + ".txt"] = bigText(50, 'a' + i);
    fx.PublishPack("zone1/data/a.pak", entries, false, true, false);
    fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"});
    server->clearRequests();
    ASSERT_TRUE(runLauncher().closed);
    expectPackMatches("data/a.pak");
    std::vector<std::string> ranges;
    for (const auto& r : server->requests()) {
        if (r.path == "/zone1/data/a.pak")
            ranges.push_back(r.range);
    }
    ASSERT_EQ(ranges.size(), 3u);  // the guess, the rest of the directory, the records
    ASSERT_TRUE(ranges[0].starts_with("bytes=0-")) << ranges[0];
    uint64_t firstEnd = std::stoull(ranges[0].substr(8));
    EXPECT_EQ(ranges[1].substr(0, ranges[1].find('-')), "bytes=" + std::to_string(firstEnd + 1))
        << ranges[1];
    EXPECT_LT(firstEnd + 1, 36u + 60 * 17);
}

// A server that cannot answer several ranges at once is asked once, then gets single
// ranges for the rest of the run.
TEST_F(UpdateTest, ServerRefusingSeveralRangesGetsSingleRanges) {
    publishVersion1();
    publishManyRecords(1);
    ASSERT_TRUE(runLauncher().closed);
    int version = 1;
    for (auto fault : {TestServer::Fault::firstRangeOnly(), TestServer::Fault::ignoreRange(),
                       TestServer::Fault::answer(416)}) {
        publishManyRecords(++version);
        server->clearRequests();
        server->setFault("/zone1/data/m.pak", fault.onSeveralRanges());
        Outcome out = runLauncher();
        ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
        expectPackMatches("data/m.pak");
        std::vector<std::string> ranges = recordRanges();
        // One refused request, then single ranges: records 1, 4+5 (side by side: one range)
        // and 9, or fewer when the round trip measured makes merging them worth it.
        ASSERT_GE(ranges.size(), 2u) << version;
        ASSERT_LE(ranges.size(), 4u) << version;
        EXPECT_NE(ranges[0].find(','), std::string::npos);
        for (size_t i = 1; i < ranges.size(); ++i)
            EXPECT_EQ(ranges[i].find(','), std::string::npos) << ranges[i];
    }
}

// The records that arrived whole before the connection broke are kept; only the rest are
// asked for again, so no record's bytes are handed over twice.
TEST_F(UpdateTest, BrokenOffMultipartAnswerRetriesOnlyTheUnfinishedRecords) {
    publishVersion1();
    publishManyRecords(1);
    ASSERT_TRUE(runLauncher().closed);
    publishManyRecords(2);
    server->clearRequests();
    // Record 1 (9 + 7 + 3000 bytes) arrives whole, record 4 in part.
    server->setFault("/zone1/data/m.pak",
                     TestServer::Fault::truncate(3016 + 1000, 1).onSeveralRanges());
    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/m.pak");
    std::vector<std::string> ranges = recordRanges();
    ASSERT_EQ(ranges.size(), 2u);
    std::string first = ranges[0].substr(6, ranges[0].find(',') - 6);  // record 1's range
    EXPECT_EQ(std::count(ranges[0].begin(), ranges[0].end(), ','), 2) << ranges[0];
    EXPECT_EQ(ranges[1].find(first), std::string::npos) << ranges[1];
    EXPECT_EQ(std::count(ranges[1].begin(), ranges[1].end(), ','), 1) << ranges[1];
}

// A record reaches the writer as soon as it arrived whole, not when the whole answer ends:
// while the server holds the rest of a multipart answer back, the first record is stored.
TEST_F(UpdateTest, RecordIsStoredWhileTheRestOfItsAnswerIsStillComing) {
    publishVersion1();
    publishManyRecords(1);
    ASSERT_TRUE(runLauncher().closed);
    publishManyRecords(2);
    server->clearRequests();
    // Record 1 (9 + 7 + 3000 bytes) arrives whole, then the answer stalls.
    server->setFault("/zone1/data/m.pak", TestServer::Fault::stall(3016, 1).onSeveralRanges());
    bool storedDuringStall = false;
    bool released = false;
    auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Outcome out = runLauncher(false, std::chrono::seconds(60), {}, [&](MainLogic& logic) {
        if (released)
            return;
        storedDuringStall = logic.taskManager().writtenEntries() > 0;
        if (storedDuringStall || std::chrono::steady_clock::now() > giveUpAt) {
            server->releaseStalls();
            released = true;
        }
    });
    EXPECT_TRUE(storedDuringStall);
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/m.pak");
    std::vector<std::string> ranges = recordRanges();
    ASSERT_EQ(ranges.size(), 2u);
    std::string first = ranges[0].substr(6, ranges[0].find(',') - 6);
    EXPECT_EQ(ranges[1].find(first), std::string::npos) << ranges[1];
}

// Far from a server that only answers single ranges, records with a few others between
// them come in one range; the bytes between them never reach a record.
TEST_F(UpdateTest, DistantSingleRangeServerMergesNearRecords) {
    publishVersion1();
    publishManyRecords(1);
    ASSERT_TRUE(runLauncher().closed);
    publishManyRecords(2);
    server->clearRequests();
    server->setFault("/zone1/data/m.pak", TestServer::Fault::firstRangeOnly().onSeveralRanges());
    server->setDelay(std::chrono::milliseconds(20));
    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/m.pak");
    std::vector<std::string> ranges = recordRanges();
    // The refused request measured the round trip: records 1 to 9 then came as one range.
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].find(','), std::string::npos);
}

// Once the installation matches the list, a start reads nothing of the packs: data packs
// (also those published with a name.list) and unpack packs whose files are all in place.
TEST_F(UpdateTest, StartWithNothingChangedReadsNoPack) {
    publishVersion1();
    publishManyRecords(1);
    ASSERT_TRUE(runLauncher().closed);
    publishManyRecords(2);
    ASSERT_TRUE(runLauncher().closed);
    server->clearRequests();
    ASSERT_TRUE(runLauncher().closed);
    auto packRequests = [&] {
        std::vector<std::string> found;
        for (const auto& r : server->requests()) {
            if (r.path.ends_with(".pak") || r.path.ends_with(".unpack"))
                found.push_back(r.path + " " + r.range);
        }
        return found;
    };
    EXPECT_EQ(packRequests(), std::vector<std::string>());
    expectPackMatches("data/m.pak");

    // A loose file gone from the installation is unpacked again.
    fs::remove(fx.installPath("readme.txt"));
    server->clearRequests();
    ASSERT_TRUE(runLauncher().closed);
    EXPECT_EQ(readFile(fx.installPath("readme.txt")), "read me");
    std::vector<std::string> requests = packRequests();
    ASSERT_FALSE(requests.empty());
    // Its header and directory are read as far as its recorded files suggest, not as far as
    // the largest directory could reach.
    const std::string first = "/zone1/data/loose.unpack bytes=0-";
    ASSERT_TRUE(requests[0].starts_with(first)) << requests[0];
    EXPECT_LT(std::stoull(requests[0].substr(first.size())), 1024u) << requests[0];
}

TEST_F(UpdateTest, LooseFileHeldByARunningProgramGoesBesideItAndInPlaceNextTime) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    // A running executable cannot be opened for writing: that is how the file is held.
    std::string held = fx.installPath("bin/tool.txt");
    fs::copy_file("/bin/sleep", held, fs::copy_options::overwrite_existing);
    fs::permissions(held, fs::perms::owner_all);
    pid_t child = ::fork();
    if (child == 0) {
        ::execl(held.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::usleep(200000);
    fx.PublishPack("zone1/data/loose.unpack",
                   {{"bin\\tool.txt", "tool v2"}, {"readme.txt", "read me"}}, true);
    fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"});
    ASSERT_TRUE(runLauncher().closed);
    EXPECT_EQ(readFile(held + ".back"), "tool v2");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    server->clearRequests();
    ASSERT_TRUE(runLauncher().closed);
    EXPECT_EQ(readFile(held), "tool v2");
    EXPECT_FALSE(fs::exists(held + ".back"));
    // Once in place, the files need nothing from the server.
    server->clearRequests();
    ASSERT_TRUE(runLauncher().closed);
    EXPECT_EQ(server->requestCount("/zone1/data/loose.unpack"), 0u);
}

TEST_F(UpdateTest, LooseFileOnAFullDiskKeepsTheOldFileAndFailsTheUpdate) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    fx.PublishPack("zone1/data/loose.unpack",
                   {{"bin\\tool.txt", std::string(20000, 'n')}, {"readme.txt", "read me"}}, true);
    fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"});
    Outcome out;
    {
        FailingFiles full(FailingFiles::Call::Write, "tool.txt.part");
        out = runLauncher();
        EXPECT_GE(full.failures(), 1);
    }
    EXPECT_FALSE(out.closed);
    EXPECT_TRUE(out.startFile.empty());
    EXPECT_EQ(out.snapshot.statusText, String("部分文件更新失敗，請檢查網絡後重試。"));
    EXPECT_EQ(readFile(fx.installPath("bin/tool.txt")), "tool v1");
    EXPECT_FALSE(fs::exists(fx.installPath("bin/tool.txt.part")));
    // With room again the next run completes the file.
    ASSERT_TRUE(runLauncher().closed);
    EXPECT_EQ(readFile(fx.installPath("bin/tool.txt")), std::string(20000, 'n'));
}

TEST_F(UpdateTest, NewLauncherInMustFileRestartsUnlessRestarted) {
    publishVersion1();
    fx.PublishPack("zone1/must.unpack", {{ExeFileName().toUtf8(), "#!/bin/sh\necho new\n"}}, true);
    fx.PublishFileList("zone1", {"data/a.pak", "must.unpack"});
    Outcome restartedRun = runLauncher(true);
    ASSERT_TRUE(restartedRun.closed);
    EXPECT_EQ(restartedRun.startFile, String(u"velka2.exe"));
    EXPECT_FALSE(fs::exists(fx.installPath(ExeFileName().toUtf8())));

    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    EXPECT_TRUE(out.selfUpdatePending);
    EXPECT_EQ(out.startFile, ExeFileName());
    EXPECT_EQ(out.startParams, String(u"restart --brenna ch1"));
    EXPECT_EQ(readFile(fx.installPath(ExeFileName().toUtf8())), "#!/bin/sh\necho new\n");
    EXPECT_TRUE(fs::status(fx.installPath(ExeFileName().toUtf8())).permissions() !=
                fs::perms::none);
    EXPECT_TRUE((fs::status(fx.installPath(ExeFileName().toUtf8())).permissions() &
                 fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(UpdateTest, StaleServerSwitchesToTheBackup) {
    publishVersion1();
    // The primary serves an older a.pak than the list announces; the backup the right one.
    TestServer backup(fx.root().path() + "/patch");
    fx.PublishServerList(server->address(), "zone1", backup.address());
    std::string good = readFile(fx.patchPath("zone1/data/a.pak"));
    PatchFixture::WritePack(fx.root().path() + "/old.pak", {{"a1.txt", "old"}}, false, true, false);
    server->setContent("/zone1/data/a.pak", readFile(fx.root().path() + "/old.pak"));
    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/a.pak");
    EXPECT_GT(backup.requestCount("/zone1/data/a.pak"), 0u);
}

TEST_F(UpdateTest, FlakyServerStillConverges) {
    publishVersion1();
    server->setFault("/zone1/data/a.pak", TestServer::Fault::close(2));
    server->setFault("/zone1/data/loose.unpack", TestServer::Fault::truncate(5, 2));
    server->setFault("/zone1/data/sub/b.pak", TestServer::Fault::answer(500, 2));
    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/a.pak");
    expectPackMatches("data/sub/b.pak");
    EXPECT_EQ(readFile(fx.installPath("bin/tool.txt")), "tool v1");
}

TEST_F(UpdateTest, EntryThatNeverChecksEndsTheUpdateWithAnError) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    fx.PublishPack(
        "zone1/data/a.pak",
        {{"a1.txt", "one"}, {"a2.txt", bigText(20000, 'a')}, {"a3.txt", "three, changed"}}, false,
        true, false);
    fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"});
    // The directory is right but the changed record's last byte is not: it never checks.
    std::string served = readFile(fx.patchPath("zone1/data/a.pak"));
    served.back() ^= 0x5A;
    server->setContent("/zone1/data/a.pak", served);
    server->clearRequests();
    Outcome out = runLauncher(false, std::chrono::seconds(90));
    EXPECT_FALSE(out.closed);
    EXPECT_EQ(out.snapshot.state, MainLogic::kFailed);
    EXPECT_EQ(out.snapshot.statusText, String("部分文件更新失敗，請檢查網絡後重試。"));
    EXPECT_TRUE(out.startFile.empty());
    EXPECT_GT(out.failedBytes, 0u);
    // The header with the directory, and the record six times.
    EXPECT_EQ(server->requestCount("/zone1/data/a.pak"), 7u);
}

TEST_F(UpdateTest, UnsafeNamesAreNeverWrittenOutsideTheInstallation) {
    fx.PublishPack("zone1/data/evil.unpack",
                   {{"..\\escape.txt", "x"}, {"ok.txt", "fine"}, {"sub\\..\\..\\up.txt", "x"}},
                   true);
    fx.PublishFileList("zone1", {"data/evil.unpack"});
    // Files the list meant to install are missing: the game does not start, this run nor
    // the next.
    for (int run = 0; run < 2; ++run) {
        Outcome out = runLauncher();
        EXPECT_FALSE(out.closed);
        EXPECT_EQ(out.snapshot.statusText, String(kIncomplete));
        EXPECT_TRUE(out.startFile.empty());
    }
    EXPECT_EQ(readFile(fx.installPath("ok.txt")), "fine");
    EXPECT_FALSE(fs::exists(fx.root().path() + "/escape.txt"));
    EXPECT_FALSE(fs::exists(fx.root().path() + "/up.txt"));
}

TEST_F(UpdateTest, NonPackDocumentNeverDeletesTheGame) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    server->setContent("/zone1/velka2.flist", "<html><body>Sign in to the network</body></html>");
    Outcome out = runLauncher();
    EXPECT_FALSE(out.closed);
    EXPECT_EQ(out.snapshot.statusText, String("下載文件列表失敗。請切換網絡類型再次嘗試。"));
    EXPECT_TRUE(fs::exists(fx.installPath("data/a.pak")));
    EXPECT_TRUE(fs::exists(fx.installPath("data/sub/b.pak")));
}

TEST_F(UpdateTest, DamagedEntriesAreFetchedAgainThoughTheDirectoriesAgree) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    // Damage the payload of one record in place: the directory and sub-heads still agree.
    const xFileIndex damaged = damageLargeRecord(fx.installPath("data/a.pak"));
    ASSERT_GT(damaged.size, 0u);
    server->clearRequests();
    Outcome out = runLauncher(false, std::chrono::seconds(60), [&](MainLogic& logic) {
        logic.damagedPacks().Add(u"data\\A.PAK", damaged.triple());
        logic.damagedPacks().Add(u"data\\a.pak",
                                 IndexTriple{0x1234, 1, 99});  // gone from the server
    });
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/a.pak");
    EXPECT_EQ(server->requestCount("/zone1/data/a.pak"), 2u);  // header and directory, the record
}

// A run that ended uncleanly: the local pack holds some of the server's records, committed
// in its journal, one of them damaged since. The next run folds the journal in, fetches the
// damaged record and those never committed, and nothing else.
TEST_F(UpdateTest, InterruptedRunKeepsItsCommittedRecords) {
    PatchFixture::Entries entries;
    for (int i = 0; i < 8; ++i) entries["e" + std::to_string(i)] = bigText(3000, char('a' + i));
    fx.PublishPack("zone1/data/a.pak", entries, false, true, false);
    fx.PublishFileList("zone1", {"data/a.pak"});
    const std::string local = fx.installPath("data/a.pak");
    uint64_t damagedAt = 0, committedBytes = 0, lastCommittedSize = 0, servedBytes = 0;
    {
        xWinInPack served;
        ASSERT_TRUE(served.open(String::fromUtf8(fx.patchPath("zone1/data/a.pak"))));
        xPackWinReadWriter file, journal;
        xOutPack pack(&file);
        pack.setJournal(&journal);
        ASSERT_TRUE(pack.open(String::fromUtf8(local)));
        int copied = 0;
        served.forEachIndex([&](const xFileIndex& fi) {
            if (copied++ < 5) {
                ASSERT_TRUE(pack.copySubFile(fi, served).ok());
            }
        });
        ASSERT_TRUE(pack.checkpoint().ok());
        pack.forEachIndex([&](const xFileIndex& fi) {
            damagedAt = fi.recordPos() + fi.size - 1;
            committedBytes += fi.size;
            lastCommittedSize = fi.size;
        });
        served.forEachIndex([&](const xFileIndex& fi) { servedBytes += fi.size; });
        // One more record written but not committed; then the run ends without closing.
        served.forEachIndex([&](const xFileIndex& fi) {
            if (copied++ == 5) {
                ASSERT_TRUE(pack.copySubFile(fi, served).ok());
            }
        });
    }
    ASSERT_TRUE(fs::exists(fx.installPath("data/a.journal")));
    {
        std::fstream f(local, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(damagedAt));
        f.put('!');
    }
    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/a.pak");
    EXPECT_FALSE(fs::exists(fx.installPath("data/a.journal")));
    // After the header with the directory: the damaged record and the three never committed,
    // however the records were grouped into requests, and not one intact committed byte.
    uint64_t fetched = 0;
    size_t seen = 0;
    for (const TestServer::Request& r : server->requests()) {
        if (r.path != "/zone1/data/a.pak" || seen++ < 1)
            continue;
        for (size_t at = r.range.find('=') + 1; at != 0 && at < r.range.size();) {
            size_t comma = std::min(r.range.find(',', at), r.range.size());
            size_t dash = r.range.find('-', at);
            fetched += std::stoull(r.range.substr(dash + 1, comma - dash - 1)) -
                       std::stoull(r.range.substr(at, dash - at)) + 1;
            at = comma + 1;
        }
    }
    EXPECT_EQ(fetched, servedBytes - (committedBytes - lastCommittedSize));
}

// A disk that refuses the journal (full, or failing to sync): the pack's progress cannot be
// made durable, so the update ends with the error instead of starting the game, the pack on
// disk keeps what it had, and the next run completes it.
TEST_F(UpdateTest, JournalThatCannotBeWrittenEndsTheUpdateWithTheError) {
    for (FailingFiles::Call call : {FailingFiles::Call::Write, FailingFiles::Call::Flush}) {
        SCOPED_TRACE(call == FailingFiles::Call::Write ? "write" : "sync");
        fs::remove_all(fx.installPath("data"));
        publishVersion1();
        Outcome out;
        {
            FailingFiles refusing(call, "a.journal");
            out = runLauncher();
            EXPECT_GE(refusing.failures(), 1);
        }
        EXPECT_FALSE(out.closed);
        EXPECT_EQ(out.snapshot.statusText, String("部分文件更新失敗，請檢查網絡後重試。"));
        {
            xWinInPack pack;
            ASSERT_TRUE(pack.open(String::fromUtf8(fx.installPath("data/a.pak"))));
            EXPECT_TRUE(pack.checkAll());
            EXPECT_EQ(pack.indexCount(), 0u);
        }
        ASSERT_TRUE(runLauncher().closed);
        expectPackMatches("data/a.pak");
        EXPECT_FALSE(fs::exists(fx.installPath("data/a.journal")));
    }
}

// A pack whose directory does not check (torn by a writer that stopped) is not trusted entry
// by entry either: a record that fails its checksum is fetched again, the others are not.
TEST_F(UpdateTest, PackThatFailsItsCheckHasEveryRecordChecked) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    const std::string local = fx.installPath("data/a.pak");
    ASSERT_GT(damageLargeRecord(local).size, 0u);
    {
        std::fstream f(local, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);  // the header's directory checksum
        f.put('\x5a');
    }
    server->clearRequests();
    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    expectPackMatches("data/a.pak");
    EXPECT_EQ(server->requestCount("/zone1/data/a.pak"), 2u);  // header and directory, the record
}

TEST_F(UpdateTest, SecondUpdateAfterAnErrorStartsClean) {
    publishVersion1();
    server->setFault("/zone1/velka2.flist", TestServer::Fault::answer(404));
    FrontEndQueue queue;
    MainLogic logic(options(), &queue);
    logic.BeginServerListDownload();
    auto listed = queue.take(std::chrono::seconds(30));
    ASSERT_TRUE(listed && listed->wParam == 1);
    logic.ApplySelectedZone();
    ASSERT_TRUE(logic.BeginUpdate());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (logic.GetSnapshot().state != MainLogic::kFailed &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(logic.GetSnapshot().statusText, String("下載文件列表失敗。請切換網絡類型再次嘗試。"));
    // The player presses start again once the server is back.
    server->clearFaults();
    ASSERT_TRUE(logic.BeginUpdate());
    auto item = queue.take(std::chrono::seconds(30));
    ASSERT_TRUE(item && item->close);
    EXPECT_EQ(logic.pendingStart().file, String(u"velka2.exe"));
    expectPackMatches("data/a.pak");
}

TEST_F(UpdateTest, ClosingDuringAnUpdateLeavesSoundPacks) {
    fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}}, false, false, false);
    fx.PublishFileList("zone1", {"data/a.pak"});
    ASSERT_TRUE(runLauncher().closed);
    fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}, {"a2.txt", bigText(200000, 'z')}}, false,
                   false, false);
    fx.PublishFileList("zone1", {"data/a.pak"});
    // The big record's download stalls (the header and directory, read ahead in fewer bytes,
    // arrive); the launcher is closed meanwhile.
    FrontEndQueue queue;
    auto started = std::chrono::steady_clock::now();
    PendingStart start;
    {
        MainLogic logic(options(), &queue);
        logic.BeginServerListDownload();
        auto listed = queue.take(std::chrono::seconds(30));
        ASSERT_TRUE(listed && listed->wParam == 1);
        logic.ApplySelectedZone();
        server->setFault("/zone1/data/a.pak", TestServer::Fault::stall(1000, -1));
        ASSERT_TRUE(logic.BeginUpdate());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        logic.Shutdown();
        start = logic.pendingStart();
    }
    server->releaseStalls();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // Whatever arrived, the local pack is a sound pack a rerun can repair.
    xWinInPack pack;
    ASSERT_TRUE(pack.open(String::fromUtf8(fx.installPath("data/a.pak"))));
    EXPECT_TRUE(pack.checkAll());
    EXPECT_TRUE(start.file.empty());
}

// A local pack with the server's entries and a hole: the hole scan compacts it only when
// the hole is larger than 1 MiB.
class CompactionTest : public UpdateTest,
                       public ::testing::WithParamInterface<std::pair<uint32_t, bool>> {};

TEST_P(CompactionTest, LargestHoleAboveOneMebibyteIsCompacted) {
    auto [hole, compacted] = GetParam();
    PatchFixture::Entries entries{{"k1", "keep one"}, {"k2", "keep two"}};
    fx.PublishPack("zone1/data/h.pak", entries, false, false, false);
    fx.PublishFileList("zone1", {"data/h.pak"});
    // Locally: a filler record of exactly `hole` bytes first, then the entries; then the
    // filler is removed, leaving its bytes as a hole.
    std::string local = fx.installPath("data/h.pak");
    {
        PatchFixture::WritePack(local, {{"filler", std::string(hole - 9 - 6, 'f')}}, false, false,
                                false);
        xWinOutPack out;
        ASSERT_TRUE(out.open(String::fromUtf8(local)));
        xWinInPack remote;
        ASSERT_TRUE(remote.open(String::fromUtf8(fx.patchPath("zone1/data/h.pak"))));
        remote.forEachIndex([&](const xFileIndex& fi) { out.copySubFile(fi, remote); });
        std::vector<uint32_t> filler;
        out.forEachIndex([&](const xFileIndex& fi) {
            if (!remote.findIndex(fi.hash))
                filler.push_back(fi.hash);
        });
        for (uint32_t h : filler) out.remove(h);
        out.close();
    }
    uint64_t before = fs::file_size(local);
    Outcome out = runLauncher();
    ASSERT_TRUE(out.closed) << out.snapshot.statusText.toUtf8();
    EXPECT_EQ(out.startFile, String(u"velka2.exe"));
    expectPackMatches("data/h.pak");
    EXPECT_EQ(fs::file_size(local) < before, compacted);
    EXPECT_FALSE(fs::exists(fx.installPath("data/h.temppack")));
}

INSTANTIATE_TEST_SUITE_P(Holes, CompactionTest,
                         ::testing::Values(std::make_pair(1048576u, false),
                                           std::make_pair(1048577u + 4096, true)));

}  // namespace

namespace {

// What a hostile server or anyone on the way changes in a signed version 2.
struct Attack {
    const char* name;
    std::function<void(PatchFixture&, TestServer&)> tamper;
    const char* status;
};

class SignedUpdateTest : public UpdateTest, public ::testing::WithParamInterface<Attack> {};

void PrintTo(const Attack& attack, std::ostream* out) {
    *out << attack.name;
}

std::string flipByte(std::string bytes, size_t from_end) {
    bytes[bytes.size() - from_end] ^= 0x5A;
    return bytes;
}

}  // namespace

TEST_P(SignedUpdateTest, TamperedVersionIsRefusedAndNothingOfItInstalled) {
    publisherKey = kTestPublicKey;
    publishVersion1();
    fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"}, "v1", 5);
    fx.SignLists("zone1");
    Outcome first = runLauncher();
    ASSERT_TRUE(first.closed) << first.snapshot.statusText.toUtf8();
    expectPackMatches("data/a.pak");
    const std::string version1 = readFile(fx.installPath("data/a.pak"));

    fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one, v2"}, {"a2.txt", bigText(20000, 'b')}},
                   false, false, false);
    fx.PublishPack("zone1/must.unpack", {{ExeFileName().toUtf8(), "#!/bin/sh\necho new\n"}}, true,
                   false);
    fx.PublishFileList(
        "zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack", "must.unpack"}, "v2", 6);
    fx.SignLists("zone1");
    GetParam().tamper(fx, *server);

    Outcome out = runLauncher(false, std::chrono::seconds(90));
    EXPECT_FALSE(out.closed);
    EXPECT_EQ(out.snapshot.state, MainLogic::kFailed);
    EXPECT_EQ(out.snapshot.statusText, String(GetParam().status));
    EXPECT_TRUE(out.startFile.empty());
    EXPECT_FALSE(fs::exists(fx.installPath(ExeFileName().toUtf8())));
    EXPECT_FALSE(fs::exists(fx.installPath(ExeFileName().toUtf8() + ".back")));
    // Not one record of a pack that did not check was stored.
    if (std::string(GetParam().status) == kListRefused) {
        EXPECT_EQ(readFile(fx.installPath("data/a.pak")), version1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, SignedUpdateTest,
    ::testing::Values(
        Attack{"UnsignedList",
               [](PatchFixture& fx, TestServer&) {
                   fs::remove(fx.patchPath("zone1/velka2.flist.sig"));
               },
               kListRefused},
        Attack{"ListSignedByAnotherKey",
               [](PatchFixture& fx, TestServer&) { fx.Sign("zone1/velka2.flist", true); },
               kListRefused},
        Attack{"ListChangedAfterSigning",
               [](PatchFixture& fx, TestServer& server) {
                   std::string list = readFile(fx.patchPath("zone1/velka2.flist"));
                   list.replace(list.find("serial=\"6\""), 10, "serial=\"9\"");
                   server.setContent("/zone1/velka2.flist", list);
               },
               kListRefused},
        Attack{"TamperedRecord",
               [](PatchFixture& fx, TestServer& server) {
                   // The new launcher's content changed in place: directory and header agree.
                   std::string must = readFile(fx.patchPath("zone1/must.unpack"));
                   must.replace(must.find("echo new"), 8, "echo pwn");
                   server.setContent("/zone1/must.unpack", must);
               },
               kIncomplete},
        Attack{"TamperedMustFile",
               [](PatchFixture& fx, TestServer& server) {
                   // A consistent pack with the attacker's launcher, its own manifest beside it.
                   std::string evil = fx.root().path() + "/evil.unpack";
                   PatchFixture::WritePack(evil, {{ExeFileName().toUtf8(), "#!/bin/sh\nevil\n"}},
                                           true);
                   server.setContent("/zone1/must.unpack", readFile(evil));
               },
               kIncomplete},
        Attack{"TamperedManifest",
               [](PatchFixture& fx, TestServer& server) {
                   server.setContent(
                       "/zone1/must.unpack.manifest",
                       flipByte(readFile(fx.patchPath("zone1/must.unpack.manifest")), 2));
               },
               kIncomplete},
        Attack{"MissingManifest",
               [](PatchFixture& fx, TestServer&) {
                   fs::remove(fx.patchPath("zone1/must.unpack.manifest"));
               },
               kIncomplete}),
    [](const ::testing::TestParamInfo<Attack>& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, SignedListsUpdateAsBeforeAndAnOlderListIsNeverTakenAgain) {
    publisherKey = kTestPublicKey;
    publishVersion1();
    fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"}, "v1", 5);
    fx.SignLists("zone1");
    const std::string list1 = readFile(fx.patchPath("zone1/velka2.flist"));
    const std::string signature1 = readFile(fx.patchPath("zone1/velka2.flist.sig"));
    ASSERT_TRUE(runLauncher().closed);

    fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one, v2"}}, false, true, false);
    fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"}, "v2", 6);
    fx.SignLists("zone1");
    server->clearRequests();
    Outcome second = runLauncher();
    ASSERT_TRUE(second.closed) << second.snapshot.statusText.toUtf8();
    // The signatures cost one request per list, the manifests one per updated pack.
    EXPECT_EQ(server->requestCount("/srv/velka2.slist.sig"), 1u);
    EXPECT_EQ(server->requestCount("/zone1/velka2.flist.sig"), 1u);
    EXPECT_EQ(server->requestCount("/zone1/data/a.pak.manifest"), 1u);
    EXPECT_EQ(server->requestCount("/zone1/data/sub/b.pak.manifest"), 0u);
    EXPECT_EQ(server->requestCount("/zone1/data/loose.unpack.manifest"), 0u);
    expectPackMatches("data/a.pak");
    expectPackMatches("data/sub/b.pak");
    EXPECT_EQ(readFile(fx.installPath("readme.txt")), "read me");
    const std::string version2 = readFile(fx.installPath("data/a.pak"));

    // Version 1's genuine list and signature, replayed with its packs.
    server->setContent("/zone1/velka2.flist", list1);
    server->setContent("/zone1/velka2.flist.sig", signature1);
    Outcome replayed = runLauncher();
    EXPECT_FALSE(replayed.closed);
    EXPECT_EQ(replayed.snapshot.statusText, String(kListRefused));
    EXPECT_EQ(readFile(fx.installPath("data/a.pak")), version2);
}

// Pack paths of the list that would leave the installation or name a root or a drive are
// refused before anything is opened: the safe entries are installed, the update ends
// incomplete, and the stale-pack sweep leaves the player's packs alone.
TEST_F(UpdateTest, UnsafePackPathsOfTheListAreRefused) {
    const struct {
        const char* listed;
        std::vector<std::string> neverCreated;  // below the temporary root
    } cases[] = {
        {"..\\victim-outside\\victim.pak", {}},
        {"..\\created-dir\\sub\\new.pak", {"created-dir"}},
        {"data\\..\\..\\up.pak", {"up.pak"}},
        {"\\tmp\\abs.pak", {"install/tmp", "install/abs.pak"}},
        {"/tmp/abs.pak", {"install/tmp", "install/abs.pak"}},
        {"c:\\win\\drive.pak", {"install/c:", "install/win", "install/drive.pak"}},
        {"data\\a.pak:stream", {"install/data/a.pak:stream"}},
        {"data\\\\twice.pak", {"install/data/twice.pak"}},
        {"..\\must.unpack", {}},
    };
    fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one"}}, false, true, false);
    fx.PublishPack("zone1/data/evil.pak", {{"e.txt", "server's"}}, false, true, false);
    fx.PublishFileList("zone1", {"data/a.pak", "data/evil.pak"});
    const std::string list = readFile(fx.patchPath("zone1/velka2.flist"));
    const std::string victim = fx.root().path() + "/victim-outside/victim.pak";
    fs::create_directories(fs::path(victim).parent_path());
    std::ofstream(victim) << "player's";
    fs::create_directories(fx.installPath("data"));
    std::ofstream(fx.installPath("data/kept.pak")) << "player's pack";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        std::string doctored = list;
        doctored.replace(doctored.find("data\\evil.pak"), 13, c.listed);
        server->setContent("/zone1/velka2.flist", doctored);
        server->clearRequests();
        Outcome out = runLauncher();
        EXPECT_FALSE(out.closed);
        EXPECT_EQ(out.snapshot.statusText, String(kIncomplete));
        EXPECT_TRUE(out.startFile.empty());
        expectPackMatches("data/a.pak");
        EXPECT_EQ(readFile(victim), "player's");
        EXPECT_EQ(readFile(fx.installPath("data/kept.pak")), "player's pack");
        for (const std::string& rel : c.neverCreated)
            EXPECT_FALSE(fs::exists(fx.root().path() + "/" + rel)) << rel;
        // Nothing of the refused entry was asked for either.
        for (const auto& r : server->requests())
            EXPECT_TRUE(r.path == "/zone1/data/a.pak" ||
                        r.path.find("velka2") != std::string::npos || r.path.starts_with("/srv/"))
                << r.path;
    }
}

// Only files whose extension is ".pak", in any letter case, are stale candidates; a list that
// names no file at all deletes nothing.
TEST_F(UpdateTest, StaleSweepTakesOnlyUnlistedPacks) {
    publishVersion1();
    ASSERT_TRUE(runLauncher().closed);
    const struct {
        const char* rel;
        bool kept;
    } files[] = {
        {"data/base.pak.bak", true},
        {"data/mods.paklist.txt", true},
        {"data/screens/trip.pakistan.jpg", true},
        {"data/pak", true},
        {"data/old/dropped.pak", false},
        {"data/OLD.PAK", false},
        {"data/Mixed.Pak", false},
    };
    for (const auto& f : files) {
        fs::create_directories(fs::path(fx.installPath(f.rel)).parent_path());
        std::ofstream(fx.installPath(f.rel)) << "player's";
    }

    server->setContent("/zone1/velka2.flist",
                       "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n"
                       "<files time=\"2026-12-02 10\" serial=\"2\">\r\n</files>\r\n");
    Outcome empty = runLauncher();
    EXPECT_FALSE(empty.closed);
    EXPECT_EQ(empty.snapshot.statusText, String(kListRefused));
    for (const auto& f : files) EXPECT_TRUE(fs::exists(fx.installPath(f.rel))) << f.rel;
    expectPackMatches("data/a.pak");
    expectPackMatches("data/sub/b.pak");

    server->setContent("/zone1/velka2.flist", readFile(fx.patchPath("zone1/velka2.flist")));
    ASSERT_TRUE(runLauncher().closed);
    for (const auto& f : files) {
        EXPECT_EQ(fs::exists(fx.installPath(f.rel)), f.kept) << f.rel;
        if (f.kept) {
            EXPECT_EQ(readFile(fx.installPath(f.rel)), "player's") << f.rel;
        }
    }
    expectPackMatches("data/a.pak");
    expectPackMatches("data/sub/b.pak");
}

// A listed file the servers cannot deliver fails the update: no game start, the player's
// old pack untouched, and no empty pack where there was none.
TEST_F(UpdateTest, ListedFileThatCannotBeFetchedFailsTheUpdate) {
    const struct {
        const char* name;
        const char* path;
        TestServer::Fault fault;
        bool installedBefore;
    } cases[] = {
        {"pack missing, fresh", "data/a.pak", TestServer::Fault::answer(404), false},
        {"pack failing, fresh", "data/sub/b.pak", TestServer::Fault::answer(500), false},
        {"loose files missing", "data/loose.unpack", TestServer::Fault::answer(404), false},
        {"new version missing", "data/a.pak", TestServer::Fault::answer(404), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fx.installPath(""));
        fs::create_directories(fx.installPath(""));
        server->clearFaults();
        publishVersion1();
        std::string before;
        if (c.installedBefore) {
            ASSERT_TRUE(runLauncher().closed);
            before = readFile(fx.installPath(c.path));
            fx.PublishPack("zone1/data/a.pak", {{"a1.txt", "one, v2"}}, false, true, false);
            fx.PublishFileList("zone1", {"data/a.pak", "data/sub/b.pak", "data/loose.unpack"});
        }
        server->setFault(std::string("/zone1/") + c.path, c.fault);
        Outcome out = runLauncher(false, std::chrono::seconds(120));
        EXPECT_FALSE(out.closed);
        EXPECT_EQ(out.snapshot.statusText, String(kIncomplete));
        EXPECT_TRUE(out.startFile.empty());
        if (c.installedBefore) {
            EXPECT_EQ(readFile(fx.installPath(c.path)), before);
        } else {
            EXPECT_FALSE(fs::exists(fx.installPath(c.path)));
        }
        const bool looseMissing = std::string(c.path) == "data/loose.unpack";
        EXPECT_EQ(fs::exists(fx.installPath("readme.txt")), !looseMissing);
    }
}

// A server that never ends a text the launcher reads whole: the download stops at the
// text's cap and fails; the launcher neither grows nor hangs.
TEST_F(UpdateTest, EndlessTextsEndAtTheirCap) {
    const struct {
        const char* path;
        bool signedLists;
        const char* status;  // nullptr: the update still succeeds
    } cases[] = {
        {"/zone1/velka2.flist", false, kListRefused},
        {"/srv/vk2_patchp1.txt", false, nullptr},
        {"/zone1/velka2.flist.sig", true, kListRefused},
        {"/zone1/data/a.pak.manifest", true, kIncomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        fs::remove_all(fx.installPath(""));
        fs::create_directories(fx.installPath(""));
        server->clearFaults();
        publisherKey = c.signedLists ? kTestPublicKey : "";
        publishVersion1();
        fx.SignLists("zone1");
        server->setFault(c.path, TestServer::Fault::endless());
        server->clearRequests();
        Outcome out = runLauncher(false, std::chrono::seconds(120));
        EXPECT_EQ(out.closed, c.status == nullptr) << out.snapshot.statusText.toUtf8();
        if (c.status) {
            EXPECT_EQ(out.snapshot.statusText, String(c.status));
        }
        // Every try stops at its cap (16 MiB at most) and the connection's buffers.
        std::vector<uint64_t> sent = server->sentFor(c.path);
        for (uint64_t n : sent) EXPECT_LT(n, PatchList::kMaxTextSize + TestServer::kBufferedSlack);
        EXPECT_GT(std::accumulate(sent.begin(), sent.end(), uint64_t{0}), 0u);
    }
}
