// The real Launcher killed (SIGKILL) again and again during an update over loopback: what it
// wrote and committed is kept, so the runs together fetch little more than the update needs.
// Asked to stop (Ctrl-C, a terminate request, a lost terminal), it closes in order instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "PatchFixture.h"
#include "TestServer.h"
#include "pack/PackFormat.h"
#include "pack/xWinInPack.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kPacks = 4;
constexpr int kEntriesPerPack = 600;
constexpr int kKills = 8;

// Bytes of entry records (not headers or directories) the server has sent so far, however
// the records were grouped into requests and ranges.
uint64_t recordBytes(const TestServer& server) {
    uint64_t n = 0;
    for (const TestServer::Request& r : server.requests()) {
        unsigned long long first = 0;
        if (r.path.ends_with(".pak") && std::sscanf(r.range.c_str(), "bytes=%llu-", &first) == 1 &&
            first >= pack::kDataStart)
            n += r.sent;
    }
    return n;
}

// Waits for the program to end; false when it has not after `limit` (it is then killed).
bool endsWithin(pid_t pid, std::chrono::seconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class InterruptedUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(16);
        std::vector<std::string> packs;
        for (int p = 0; p < kPacks; ++p) {
            PatchFixture::Entries entries;
            for (int e = 0; e < kEntriesPerPack; ++e) {
                std::string content(1000 + random() % 5000, '\0');
                // Half the entries compress well, half not at all.
                for (size_t i = 0; i < content.size(); ++i)
                    content[i] =
                        e % 2 ? static_cast<char>(random()) : static_cast<char>('a' + i % 7);
                entries["dir\\" + std::to_string(p) + "\\f" + std::to_string(e) + ".dat"] = content;
            }
            packs.push_back("data/p" + std::to_string(p) + ".pak");
            fx.PublishPack("zone1/" + packs.back(), entries, false, true, false);
        }
        fx.PublishFileList("zone1", packs);
        fx.PublishVersionText("v1");
        server = std::make_unique<TestServer>(fx.root().path() + "/patch");
        // Answered at once, so that the console does not wait for the zone states.
        server->setContent("/getzonestate", R"({"zonestate":[{"zoneid":7,"state":1}]})");
        fx.PublishServerList(server->address(), "zone1");
        fs::copy_file(VELKA2_LAUNCHER_BINARY, fx.installPath("Launcher"));
        std::string game = fx.installPath("bin/win64_dx11_release/velka2.exe");
        fs::create_directories(fs::path(game).parent_path());
        std::ofstream(game) << "#!/bin/sh\ntouch \"$(pwd)/started.txt\"\n";
        fs::permissions(game, fs::perms::owner_all);
    }

    pid_t start(const std::vector<std::string>& args = {}) {
        std::string launcher = fx.installPath("Launcher");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("VELKA2_SERVERLIST_SOURCES=" + server->address() + ",srv;" +
                      server->address() + ",srv");
        env.push_back("VELKA2_UI=console");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv{launcher.data()};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    PatchFixture fx;
    std::unique_ptr<TestServer> server;
};

TEST_F(InterruptedUpdateTest, KilledRunsKeepWhatTheyWroteAndTheNextRunConverges) {
    // A distant server on a narrow line, so that each run is killed somewhere inside its
    // downloads, while answers of many records each are still arriving.
    server->setDelay(50ms);
    server->setRate(100000);
    std::mt19937 random(1016);
    std::vector<uint64_t> fetched;
    for (int kill = 0; kill < kKills; ++kill) {
        const uint64_t before = recordBytes(*server);
        pid_t pid = start();
        // Wait for the first record of this run, then let it work a random while.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (recordBytes(*server) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 700));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        fetched.push_back(recordBytes(*server) - before);
        if (!WIFSIGNALED(status))
            break;  // little was left: this run finished before the kill
    }
    const uint64_t before = recordBytes(*server);
    pid_t pid = start();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fetched.push_back(recordBytes(*server) - before);
    EXPECT_TRUE(fs::exists(fx.installPath("bin/win64_dx11_release/started.txt")));

    for (int p = 0; p < kPacks; ++p) {
        const std::string rel = "data/p" + std::to_string(p);
        EXPECT_EQ(PatchFixture::ReadPack(fx.installPath(rel + ".pak")),
                  PatchFixture::ReadPack(fx.patchPath("zone1/" + rel + ".pak")));
        EXPECT_FALSE(fs::exists(fx.installPath(rel + ".journal")));
    }
    uint64_t total = 0;
    std::string runs;
    for (uint64_t n : fetched) {
        total += n;
        runs += std::to_string(n) + " ";
    }
    uint64_t needed = 0;
    for (int p = 0; p < kPacks; ++p) {
        xWinInPack served;
        ASSERT_TRUE(served.open(
            String::fromUtf8(fx.patchPath("zone1/data/p" + std::to_string(p) + ".pak"))));
        served.forEachIndex([&](const xFileIndex& fi) { needed += fi.size; });
    }
    std::printf("record bytes fetched per run: %s(total %llu of %llu needed)\n", runs.c_str(),
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(needed));
    // A kill costs only what was not yet committed.
    EXPECT_LE(total, needed * 115 / 100) << runs;
    // Every killed run got somewhere, and what it got was kept.
    EXPECT_LT(fetched.back(), needed) << runs;
}

// Ctrl-C, a terminate request and a lost terminal in the middle of the downloads: the run
// closes as the window's close does and exits with the status the request calls for; the
// packs are sound and hold only served entries, and the game is not started.
TEST_F(InterruptedUpdateTest, StopRequestsCloseInOrderWithTheirExitStatus) {
    server->setDelay(50ms);
    server->setRate(100000);
    const std::string started = fx.installPath("bin/win64_dx11_release/started.txt");
    struct Case {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const uint64_t before = recordBytes(*server);
        pid_t pid = start();
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (recordBytes(*server) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(300ms);
        ::kill(pid, c.signal);
        // A close that hangs is a failure, however long the downloads would have taken.
        int status = 0;
        ASSERT_TRUE(endsWithin(pid, 30s, status)) << "no exit after the stop request";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_FALSE(fs::exists(started));
        for (int p = 0; p < kPacks; ++p) {
            const std::string rel = "data/p" + std::to_string(p);
            if (!fs::exists(fx.installPath(rel + ".pak")))
                continue;
            xWinInPack installed;
            ASSERT_TRUE(installed.open(String::fromUtf8(fx.installPath(rel + ".pak"))));
            EXPECT_TRUE(installed.checkAll()) << rel;
            installed.close();
            EXPECT_FALSE(fs::exists(fx.installPath(rel + ".journal"))) << rel;
            const PatchFixture::Entries served =
                PatchFixture::ReadPack(fx.patchPath("zone1/" + rel + ".pak"));
            for (const auto& [hash, content] : PatchFixture::ReadPack(fx.installPath(rel + ".pak")))
                EXPECT_EQ(served.at(hash), content) << rel << " " << hash;
        }
    }
    // What the stopped runs received is kept; the next run finishes the update.
    server->setRate(0);
    pid_t pid = start();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(started));
}

// Ctrl-C while "--check" reads the served packs over a slow line: the check ends at its next
// entry, the program exits with 130, and the installed packs are not touched.
TEST_F(InterruptedUpdateTest, CtrlCEndsARunningCheckWithThePacksUntouched) {
    pid_t pid = start();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto packBytes = [&] {
        std::string all;
        for (int p = 0; p < kPacks; ++p) {
            std::ifstream in(fx.installPath("data/p" + std::to_string(p) + ".pak"),
                             std::ios::binary);
            all += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    };
    const std::string installed = packBytes();

    server->setDelay(50ms);
    server->setRate(100000);
    server->clearRequests();
    pid = start({"--check"});
    const auto asked = std::chrono::steady_clock::now() + 60s;
    while (recordBytes(*server) == 0 && std::chrono::steady_clock::now() < asked)
        std::this_thread::sleep_for(2ms);
    ASSERT_GT(recordBytes(*server), 0u) << "the check never read a served pack";
    ::kill(pid, SIGINT);
    ASSERT_TRUE(endsWithin(pid, 30s, status)) << "no exit after Ctrl-C";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(packBytes() == installed);
}

}  // namespace
