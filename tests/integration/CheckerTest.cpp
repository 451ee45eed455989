/*
 * Integration tests of the launcher's check list, run against a local test server, a made-up Wine
 * prefix and packs written into a temporary install folder. The fixture publishes one zone with a
 * three-entry pack, points both server-list sources at the test server and builds a fresh
 * RecordingCheckList. A test then either runs the whole sequence through start and update, as the
 * front end's timer would, or runs a single item on the test's thread with runOne. The items, by
 * index, are the run-time library, DirectX, file server and local resource checks. Tests read the
 * items' rows, the error count, the recorded progress values and the collected log lines.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <thread>

#include "PatchFixture.h"
#include "TestServer.h"
#include "kernel/Logger.h"
#include "kernel/StringPrinter.h"
#include "launcher/Paths.h"
#include "launcher/checker/CheckList.h"
#include "launcher/checker/FileServerCheckItem.h"
#include "launcher/checker/LocalResourceCheckItem.h"
#include "launcher/update/DamagedPackSet.h"
#include "launcher/update/FileServiceParser.h"
#include "pack/PatchList.h"
#include "pack/xWinInPack.h"
#include "update/FakeUpdateHost.h"

namespace fs = std::filesystem;

namespace {

using Mark = CheckItem::Mark;

// Collects the log lines written while it lives.
class LogLines : public Logger::Writter {
public:
    // Passing this makes the logger write into this collector. m_logger is declared last, so it is
    // destroyed before the mutex and the lines it writes into.
    LogLines() : m_logger(this) {}
    void write(int, const String& text) override { add(text.toUtf8()); }
    // Narrow lines are converted from ANSI, so every stored line is UTF-8 and has() can match
    // Chinese text whichever overload wrote it.
    void write(int, const std::string& text) override { add(String::fromAnsi(text).toUtf8()); }
    std::vector<std::string> all() {
        // Returns a copy taken under the lock, because checks on other threads may still be
        // logging while a test reads.
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_lines;
    }
    // A line from the first-th on holds part.
    bool has(const std::string& part, size_t first = 0) {
        std::vector<std::string> lines = all();
        // The first argument lets a test look only at lines written after a count it took earlier.
        for (size_t i = first; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos)
                return true;
        return false;
    }
    size_t count() { return all().size(); }

private:
    void add(std::string line) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.push_back(std::move(line));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    Logger m_logger;
};

// The real check list, with every progress value it was given recorded.
class RecordingCheckList : public CheckList {
public:
    using CheckList::CheckList;
    // The checks call setProgress until the pool has stopped, which the base's destructor
    // does only after the recorded values are gone.
    ~RecordingCheckList() override { stop(); }
    // Checks on the pool's threads call this, hence the lock. The value is recorded before being
    // passed on to the base.
    void setProgress(int32_t value) override {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_values.push_back(value);
        }
        CheckList::setProgress(value);
    }
    std::vector<int32_t> values() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_values;
    }

private:
    std::mutex m_mutex;
    std::vector<int32_t> m_values;
};

// A loopback address that nothing listens on.
std::string closedAddress() {
    return "127.0.0.1:" + std::to_string(PatchFixture::FreePort());
}

void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Entry i holds 100 + 50·i copies of the letter 'a' + i, whatever the prefix. For example,
// entries(3, "a") gives a0.txt with 100 'a', a1.txt with 150 'b' and a2.txt with 200 'c'.
// Different counts therefore give packs with different contents.
PatchFixture::Entries entries(int count, const std::string& prefix) {
    PatchFixture::Entries out;
    for (int i = 0; i < count; ++i)
        out[prefix + std::to_string(i) + ".txt"] = std::string(100 + 50 * i, char('a' + i));
    return out;
}

// The Uninstall key the run-time library check accepts, in either letter case, as long as the key
// carries a DisplayName.
const char kFifthCode[] = "{CF2BEA3C-26EA-32F8-AA9B-331F7E34BA97}";

class CheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server serves the fixture's patch folder, where the Publish calls write.
        server = std::make_unique<TestServer>(fx.root().path() + "/patch");
        SetExeDirForTesting(fx.installDir());
        // Relative paths used by the checks resolve from the install folder.
        ASSERT_EQ(::chdir(fx.installPath("").c_str()), 0);
        // WINEPREFIX names a folder that does not exist until makePrefix writes it.
        wine = fx.root().path() + "/wine";
        ::setenv("WINEPREFIX", wine.c_str(), 1);
        fx.PublishServerList(server->address(), "zone1");
        fx.PublishVersionText("v1\r\n");
        fx.PublishPack("zone1/data/a.pak", entries(3, "a"), false, true, false);
        fx.PublishFileList("zone1", {"data/a.pak"});
        // Both sources name the same server and list folder, so the first source already succeeds.
        useSources(server->address() + ",srv;" + server->address() + ",srv");
    }
    void TearDown() override {
        // The list is destroyed first, so its checks stop while WINEPREFIX is still set.
        list.reset();
        ::unsetenv("WINEPREFIX");
    }

    // A made-up Wine prefix: the Uninstall keys given (with a "DisplayName" when named) and
    // the system libraries given.
    void makePrefix(const std::vector<std::pair<std::string, bool>>& keys,
                    const std::vector<std::string>& libraries) {
        // The header of Wine's text registry format. The CLSID key with a DisplayName sits outside
        // Uninstall, and no test expects it to count as installed.
        std::string reg = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
        reg += "[Software\\\\Classes\\\\CLSID] 1700000000\n\"DisplayName\"=\"not this one\"\n\n";
        for (const auto& [code, named] : keys) {
            reg += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + code +
                   "] 1700000000\n#time=1da0000000000000\n\"Publisher\"=\"Maker\"\n";
            if (named)
                reg += "\"DisplayName\"=\"Runtime\"\n";
            reg += "\n";
        }
        writeText(wine + "/system.reg", reg);
        // The libraries only need to exist; each one is a two-byte file.
        for (const std::string& library : libraries)
            writeText(wine + "/drive_c/windows/system32/" + library, "MZ");
        // The list is made again because it reads the system directory when it is constructed.
        makeList();
    }
    void makeGoodPrefix() { makePrefix({{kFifthCode, true}}, allLibraries()); }
    static std::vector<std::string> allLibraries() {
        return {"d3d11.dll",     "d3d8thk.dll",   "d3d9.dll",           "dxgi.dll",
                "dinput8.dll",   "xinput1_3.dll", "d3dcompiler_43.dll", "d3dx9_43.dll",
                "d3dx10_43.dll", "d3dx11_43.dll"};
    }

    void useSources(const std::string& sources) {
        ::setenv("VELKA2_SERVERLIST_SOURCES", sources.c_str(), 1);
        makeList();
    }
    // A new list, as each opening of the dialog makes (the system directory is read then).
    void makeList() {
        // The old list holds a reference to the parser, so it is destroyed before the parser is
        // replaced.
        list.reset();
        parser = std::make_unique<FileServiceParser>(host);
        list = std::make_unique<RecordingCheckList>(
            CheckContext{*parser, damaged, fx.installDir() + u"data\\"});
        list->initUI();
    }

    void installPack(const std::string& rel, const PatchFixture::Entries& content) {
        PatchFixture::WritePack(fx.installPath(rel), content, false, true, false);
    }

    // Runs the sequence as the front end's timer does, until it has finished.
    void runAll() {
        list->start();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 5 ms, for up to 60 seconds.
        while (!list->finished() && std::chrono::steady_clock::now() < deadline) {
            list->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(list->finished());
    }

    // One check run on the test's thread, then finished as the front end would.
    CheckItem& runOne(size_t index) {
        CheckItem& item = *list->items()[index];
        // run executes on the test's thread, so the item's result is settled when it returns.
        // onFinished then applies that result to the row and the list, as the front end does.
        item.run();
        item.onFinished();
        return item;
    }

    PatchFixture fx;
    std::unique_ptr<TestServer> server;
    std::string wine;
    // Declared before list so the collector outlives it and still records lines written while the
    // list shuts down. parser likewise precedes list, which holds a reference to it.
    LogLines log;
    FakeUpdateHost host;
    DamagedPackSet damaged;
    std::unique_ptr<FileServiceParser> parser;
    std::unique_ptr<RecordingCheckList> list;
};

TEST_F(CheckerTest, AllChecksPassingShowTheNoProblemPage) {
    makeGoodPrefix();
    // The installed pack matches the published one, so the local check has nothing to report.
    installPack("data/a.pak", entries(3, "a"));
    runAll();
    EXPECT_EQ(list->resultPage(), CheckList::kNoProblem);
    EXPECT_EQ(list->errorCount, 0);
    EXPECT_EQ(list->progress(), 100);
    std::vector<String> texts;
    for (const auto& item : list->items()) {
        EXPECT_EQ(item->row().mark, Mark::kPassed) << item->name().toUtf8();
        EXPECT_FALSE(item->row().repairShown);
        texts.push_back(item->row().text);
    }
    EXPECT_EQ(texts, (std::vector<String>{u"已經安裝vs運行時庫", u"DirectX11版本正常",
                                          u"更新服務器連接正常", u"本地文件正常"}));
    EXPECT_TRUE(log.has("運行時庫檢查 start"));
    EXPECT_TRUE(log.has("本地資源完整性檢查 finished"));
}

TEST_F(CheckerTest, TwoFailingChecksShowTheProblemPageWithTheirRepairButtons) {
    // The libraries are present but no Uninstall key is, so only the run-time check fails among
    // the machine checks.
    makePrefix({}, allLibraries());  // no run-time library installed
    installPack("data/a.pak", entries(3, "a"));
    // One damaged entry makes the local resource check fail.
    PatchFixture::DamageOneEntry(fx.installPath("data/a.pak"));
    runAll();
    EXPECT_EQ(list->resultPage(), CheckList::kProblems);
    EXPECT_EQ(list->errorCount, 2);
    const auto& items = list->items();
    EXPECT_EQ(items[0]->row().mark, Mark::kFailed);
    EXPECT_EQ(items[0]->row().text, u"沒有安裝vs運行時庫");
    EXPECT_TRUE(items[0]->row().repairShown);
    EXPECT_EQ(items[1]->row().mark, Mark::kPassed);
    EXPECT_EQ(items[2]->row().mark, Mark::kPassed);
    EXPECT_EQ(items[3]->row().mark, Mark::kFailed);
    EXPECT_TRUE(items[3]->row().repairShown);
    // Both failing rows show a repair button, but only the local resource item reports hasRepair.
    EXPECT_TRUE(items[3]->hasRepair());
    EXPECT_FALSE(items[0]->hasRepair());
}

TEST_F(CheckerTest, StoppedPoolLogsTheFailuredLineAndNeverAdvances) {
    // Stopping first leaves no pool to run on, so start cannot begin item 0 and no row is shown.
    list->stop();
    list->start();
    list->update();
    EXPECT_TRUE(log.has("CheckList::startNext(-1) failured"));
    EXPECT_FALSE(list->running());
    EXPECT_EQ(list->current(), -1);
    EXPECT_FALSE(list->items()[0]->row().shown);
}

TEST_F(CheckerTest, RunTimeLibraryCheckReadsTheWinePrefix) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> keys;
        bool prefix;
        bool passes;
    };
    const Case cases[] = {
        {"only the fifth code", {{kFifthCode, true}}, true, true},
        {"lower-case key", {{"{cf2bea3c-26ea-32f8-aa9b-331f7e34ba97}", true}}, true, true},
        {"key without DisplayName", {{kFifthCode, false}}, true, false},
        {"other product", {{"{00000000-0000-0000-0000-000000000000}", true}}, true, false},
        {"no prefix", {}, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts without a prefix; the "no prefix" case leaves it absent.
        fs::remove_all(wine);
        if (c.prefix)
            makePrefix(c.keys, {});
        // Needed for the case without a prefix, where makePrefix does not rebuild the list.
        makeList();
        CheckItem& item = runOne(0);
        EXPECT_EQ(item.hasError(), !c.passes) << c.name;
        EXPECT_EQ(list->errorCount, c.passes ? 0 : 1) << c.name;
        EXPECT_EQ(item.row().text, c.passes ? u"已經安裝vs運行時庫" : u"沒有安裝vs運行時庫");
        // After the first item, progress reads 5 whether the item passed or failed.
        EXPECT_EQ(list->progress(), 5);
    }
    // The fifth code passed after four keys that did not open: one key line only.
    size_t keyLines = 0;
    for (const std::string& line : log.all())
        keyLines += line.find("IsClsidInstalled clsid=SOFTWARE\\Microsoft") != std::string::npos;
    EXPECT_EQ(keyLines, 3u);  // fifth, lower-case fifth, fifth without a name
}

TEST_F(CheckerTest, DirectXCheckLooksInTheGameFolderAndStopsAtTheFirstMissingLibrary) {
    std::vector<std::string> withoutD3dx11 = allLibraries();
    // Only d3dx11_43.dll is missing from system32, and the copy in the game's binary folder
    // satisfies the check.
    std::erase(withoutD3dx11, "d3dx11_43.dll");
    makePrefix({}, withoutD3dx11);
    writeText(fx.installPath("bin/win64_dx11_release/d3dx11_43.dll"), "MZ");
    EXPECT_FALSE(runOne(1).hasError());
    EXPECT_EQ(list->items()[1]->row().text, u"DirectX11版本正常");
    // The DirectX item brings progress to 10.
    EXPECT_EQ(list->progress(), 10);

    fs::remove(wine + "/drive_c/windows/system32/dxgi.dll");
    makeList();
    // Lines before this count belong to the first run, so the has() calls below inspect only the
    // second run.
    size_t first = log.count();
    CheckItem& item = runOne(1);
    EXPECT_TRUE(item.hasError());
    EXPECT_EQ(item.row().text, u"DirectX11版本錯誤");
    EXPECT_TRUE(item.row().repairShown);
    EXPECT_EQ(list->errorCount, 1);
    EXPECT_TRUE(log.has("dxgi.dll不存在", first));
    EXPECT_FALSE(log.has("dinput8.dll", first));  // not tested after the missing one
}

TEST_F(CheckerTest, GameThatRunsDirectlyPassesTheMachineChecksWithoutAPrefix) {
    // A shell script at the game's executable path that exits 0. No prefix is written, yet both
    // machine checks pass and log that the game runs without Wine.
    writeText(fx.installPath("bin/win64_dx11_release/velka2.exe"), "#!/bin/sh\nexit 0\n");
    EXPECT_FALSE(runOne(0).hasError());
    EXPECT_FALSE(runOne(1).hasError());
    EXPECT_EQ(list->errorCount, 0);
    EXPECT_TRUE(log.has("RunTimeLibraryCheckItem: the game runs without Wine"));
    EXPECT_TRUE(log.has("DirectXCheckItem: the game runs without Wine"));
}

TEST_F(CheckerTest, FileServerCheckWithBothSourcesUnreachableTestsNoPatchServer) {
    // Fresh ports that nothing listens on back both sources, so neither server list downloads and
    // no patch server is tested.
    useSources(closedAddress() + ",srv;" + closedAddress() + ",srv");
    CheckItem& item = runOne(2);
    EXPECT_TRUE(item.hasError());
    EXPECT_EQ(item.row().text, u"列表服務器2不能正常下載");
    EXPECT_EQ(item.row().mark, Mark::kFailed);
    EXPECT_TRUE(item.row().repairShown);
    EXPECT_TRUE(FileServerCheckItem::instance()->patchServers().empty());
    // Progress goes from 10 through 12 to 35, reaching the item's end value even though the item
    // fails.
    EXPECT_EQ(list->values(), (std::vector<int32_t>{10, 12, 35}));
    EXPECT_EQ(list->errorCount, 1);
}

// A server that never ends a list: the check reads up to the list's cap, no further, and
// names the server that failed.
TEST_F(CheckerTest, FileServerCheckStopsEndlessListsAtTheirCap) {
    const struct {
        const char* path;
        const char16_t* text;
    } cases[] = {
        {"/srv/velka2.slist", u"列表服務器2不能正常下載"},
        {"/zone1/velka2.flist", u"更新服務器1不能正常下載"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Path settings and request logs are reset per case, so each case sees only its own
        // endless path.
        server->clearFaults();
        server->setFault(c.path, TestServer::Fault::endless());
        server->clearRequests();
        makeList();
        CheckItem& item = runOne(2);
        EXPECT_TRUE(item.hasError());
        EXPECT_EQ(item.row().text, String(c.text));
        std::vector<uint64_t> sent = server->sentFor(c.path);
        // Every transfer stops below the cap plus the slack the server may buffer. A positive sum
        // shows the endless path really was requested.
        for (uint64_t n : sent) EXPECT_LT(n, PatchList::kMaxTextSize + TestServer::kBufferedSlack);
        EXPECT_GT(std::accumulate(sent.begin(), sent.end(), uint64_t{0}), 0u);
    }
}

TEST_F(CheckerTest, FileServerCheckMovesOnFromAServerWhosePackDiffersFromItsCode) {
    // p1: this server with a pack that is not the listed one, then an unreachable reserve;
    // p2: this server with the right pack.
    std::string bad = closedAddress();
    // p1 lists this server with an unreachable reserve and folder zone1; p2 lists this server
    // again with folder zone2. The zone names p1.
    std::string xml =
        "<serverlist><config gametype=\"45\"/>"
        "<version index=\"p1\" addr=\"" +
        server->address() + "\" reserve=\"" + bad +
        ";\" path=\"zone1\"/>"
        "<version index=\"p2\" addr=\"" +
        server->address() +
        "\" path=\"zone2\"/>"
        "<zone name=\"z\" patch=\"p1\" login=\"l1\" id=\"1\"/></serverlist>";
    writeText(fx.patchPath("srv/velka2.slist"), xml);
    writeText(fx.patchPath("srv/vk2_patchp2.txt"), "v2");
    fx.PublishPack("zone2/data/a.pak", entries(5, "b"), false, true, false);
    fx.PublishFileList("zone2", {"data/a.pak"});
    uint32_t code = PatchFixture::HeaderCode(fx.patchPath("zone1/data/a.pak"));
    // The listed code differs from the real header code in its lowest bit, so zone1's pack fails
    // verification and the check moves on.
    writeText(fx.patchPath("zone1/velka2.flist"),
              "<files><file path=\"data\\a.pak\" code=\"" +
                  String::format(u"%x", code ^ 1).toUtf8() + "\" size=\"" +
                  std::to_string(fs::file_size(fx.patchPath("zone1/data/a.pak"))) + "\"/></files>");
    // The first source is unreachable, so the list comes from the second source, which the log
    // line below names.
    useSources(closedAddress() + ",srv;" + server->address() + ",srv");
    server->clearRequests();

    CheckItem& item = runOne(2);
    EXPECT_FALSE(item.hasError());
    EXPECT_EQ(item.row().text, u"更新服務器連接正常");
    const auto& servers = FileServerCheckItem::instance()->patchServers();
    // Three servers: p1's address, p1's reserve, then p2.
    ASSERT_EQ(servers.size(), 3u);
    EXPECT_EQ(servers[1].addr, String::fromUtf8(bad));
    EXPECT_EQ(list->values(), (std::vector<int32_t>{10, 12, 20, 26, 33, 35}));
    EXPECT_TRUE(log.has("zone1data\\a.pak verify remote pack's xorcode failured"));
    EXPECT_TRUE(log.has("zone2data\\a.pak verify remote pack's xorcode successed"));
    EXPECT_TRUE(log.has("列表服務器2 " + server->address()));
    // Header, directory and every sub-head in one read ahead.
    EXPECT_EQ(server->requestCount("/zone2/data/a.pak"), 3u);
    // Each request names the listed version of the pack.
    std::string key =
        String::format(u"%08x", PatchFixture::HeaderCode(fx.patchPath("zone2/data/a.pak")))
            .toUtf8();
    for (const auto& request : server->requests()) {
        if (request.path == "/zone2/data/a.pak") {
            // The query is the pack's header code as eight lower-case hex digits.
            EXPECT_EQ(request.query, key);
        }
    }
}

TEST_F(CheckerTest, LocalResourceCheckProgressAndVerdict) {
    // One pack with ten entries.
    PatchFixture::WritePack(fx.installPath("data/a.pak"), entries(10, "a"), false, true, false);
    CheckItem& item = runOne(3);
    // Starts at 40 and adds 6 per entry for ten entries up to 100, then reports 100 once more as
    // the item ends.
    EXPECT_EQ(list->values(),
              (std::vector<int32_t>{40, 46, 52, 58, 64, 70, 76, 82, 88, 94, 100, 100}));
    EXPECT_EQ(item.row().text, u"本地文件正常");
    EXPECT_EQ(item.row().mark, Mark::kPassed);
    EXPECT_EQ(list->errorCount, 0);
    EXPECT_EQ(damaged.PackCount(), 0u);
    EXPECT_TRUE(log.has("分析:a.pak"));
}

TEST_F(CheckerTest, LocalResourceCheckRecordsDamagedEntriesUnderTheUpdatersKeys) {
    struct Case {
        const char* name;
        std::vector<std::string> damagedPacks;  // below data/
        std::vector<String> keys;
    };
    const Case cases[] = {
        {"one byte", {"a.pak"}, {u"data\\a.pak"}},
        {"two packs", {"a.pak", "b.pak"}, {u"data\\a.pak", u"data\\b.pak"}},
        {"sub-folder and upper case", {"Sub/B.PAK"}, {u"data\\sub\\b.pak"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(fx.installPath("data"));
        damaged.Clear();
        // Each case starts from two good packs. Each damaged pack is rewritten with four entries
        // and one entry damaged, and its index is kept in hurt in the same order as keys.
        installPack("data/a.pak", entries(3, "a"));
        installPack("data/b.pak", entries(2, "b"));
        std::vector<xFileIndex> hurt;
        for (const std::string& rel : c.damagedPacks) {
            installPack("data/" + rel, entries(4, "d"));
            hurt.push_back(PatchFixture::DamageOneEntry(fx.installPath("data/" + rel)));
        }
        makeList();
        CheckItem& item = runOne(3);
        // The count in the text is of packs, not entries: two damaged packs read 2.
        EXPECT_EQ(item.row().text,
                  String::format(u"分析完成。%d個文件錯誤，點擊解決按鈕修復。", c.keys.size()))
            << c.name;
        EXPECT_TRUE(item.row().repairShown) << c.name;
        // The error count is one failing item, however many packs are damaged.
        EXPECT_EQ(list->errorCount, 1) << c.name;
        ASSERT_EQ(damaged.PackCount(), c.keys.size()) << c.name;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // Keys are lower case, use backslashes and start at data: Sub/B.PAK is recorded as
            // data\sub\b.pak.
            EXPECT_EQ(damaged.Entries(c.keys[i]), std::vector<IndexTriple>{hurt[i].triple()})
                << c.name;
        }
    }
    EXPECT_TRUE(log.has("的crc碼不一致"));
}

TEST_F(CheckerTest, LocalResourceCheckWithoutPacksStillEndsTheSequence) {
    makeGoodPrefix();
    runAll();
    // With no packs, the check logs a zero total, still passes, and the sequence reaches the
    // no-problem page.
    EXPECT_TRUE(log.has("LocalResourceCheckItem::totalCount==0"));
    EXPECT_EQ(list->items()[3]->row().text, u"本地文件正常");
    EXPECT_EQ(list->resultPage(), CheckList::kNoProblem);
}

TEST_F(CheckerTest, StoppedLocalResourceCheckLeavesAtOnceAndTouchesNoPack) {
    installPack("data/a.pak", entries(3, "a"));
    PatchFixture::DamageOneEntry(fx.installPath("data/a.pak"));
    std::string before = fx.root().read("install/data/a.pak");
    // Stopped before the item runs, so run must return at once.
    list->stop();
    list->items()[3]->run();
    EXPECT_TRUE(log.has("LocalResourceCheckItem::forceexit::1"));
    EXPECT_EQ(damaged.PackCount(), 0u);
    // Comparing the pack's bytes shows that nothing was rewritten.
    EXPECT_EQ(fx.root().read("install/data/a.pak"), before);
}

TEST_F(CheckerTest, ClosingDuringAStalledFileServerCheckReturnsPromptly) {
    makeGoodPrefix();
    // stall(0) holds the file list's transfer open without finishing it.
    server->setFault("/zone1/velka2.flist", TestServer::Fault::stall(0));
    list->start();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Drives the sequence until the file server item, index 2, is current.
    while (list->current() < 2 && std::chrono::steady_clock::now() < deadline) {
        list->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(list->current(), 2);
    // Waits until the stalled request has reached the server, so the reset happens mid-transfer.
    while (server->requestCount("/zone1/velka2.flist") == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto began = std::chrono::steady_clock::now();
    list.reset();
    // A hang, not a speed: the stalled transfer is aborted rather than waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    // Lets the held transfer go before the fixture is torn down.
    server->releaseStalls();
}

}  // namespace
