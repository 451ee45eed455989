// The patchserver program, run as its own process and asked with libcurl.
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "NetTestSupport.h"
#include "kernel/TempDir.h"

// Passed to posix_spawn so the child gets this process's environment.
extern char** environ;

namespace {

// One patchserver process with its output in files.
class PatchServerProcess {
public:
    // Runs PATCHSERVER_PATH with args, sending its standard output and standard error to out.txt
    // and err.txt in dir. dir is kept by reference and must outlive this object. The argv pointers
    // point into args, which lives until posix_spawn returns.
    PatchServerProcess(const TempDir& dir, std::vector<std::string> args) : m_dir(dir) {
        std::vector<char*> argv{const_cast<char*>(PATCHSERVER_PATH)};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir.path() + "/out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir.path() + "/err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    // A process still running, or not yet reaped, is sent SIGTERM and waited for. exitStatus and
    // finished set m_pid to -1 so that a reaped process is left alone.
    ~PatchServerProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Waits until the server answers at address; false when the process ended instead.
    bool waitUntilServing(const std::string& address) {
        // Up to 1000 tries 20 ms apart. Any answer to the HEAD of "/" counts, since libcurl
        // reports an HTTP error status as success unless told otherwise.
        for (int i = 0; i < 1000; ++i) {
            if (finished())
                return false;
            CURL* curl = curl_easy_init();
            curl_easy_setopt(curl, CURLOPT_URL, ("http://" + address + "/").c_str());
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            bool up = curl_easy_perform(curl) == CURLE_OK;
            curl_easy_cleanup(curl);
            if (up)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit status once the process has ended on its own.
    int exitStatus() {
        // Blocks until the process ends, so only call it on a process that will end by itself; a
        // process ended by a signal gives -1.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The peak resident memory so far, in KiB.
    long peakResidentKiB() const {
        // VmHWM in /proc/<pid>/status is the peak resident size in kB; stol skips the spaces after
        // the label and stops at " kB". -1 means no such line was found.
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stol(line.substr(6));
        }
        return -1;
    }
    std::string output() const { return m_dir.read("out.txt"); }
    std::string errors() const { return m_dir.read("err.txt"); }

private:
    // WNOHANG returns the pid only once the process has ended, and that call also reaps it.
    bool finished() {
        if (::waitpid(m_pid, nullptr, WNOHANG) != m_pid)
            return false;
        m_pid = -1;
        return true;
    }

    const TempDir& m_dir;
    pid_t m_pid = -1;
};

struct Answer {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string contentRange;
};

size_t appendBody(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// libcurl calls this once per header line, with the CR LF still attached. 15 is the length of
// "Content-Range: ", and the value is cut at the '\r'. The match is case-sensitive.
size_t readContentRange(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    if (line.rfind("Content-Range: ", 0) == 0)
        *static_cast<std::string*>(out) = line.substr(15, line.find('\r') - 15);
    return size * count;
}

// One GET on curl's handle (connections are kept between calls).
Answer get(CURL* curl, const std::string& url, const char* range = nullptr) {
    // Options stay set on the shared handle from call to call, so each one used here is set again
    // every time.
    Answer answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // A null range clears whatever range the previous call left on the handle.
    curl_easy_setopt(curl, CURLOPT_RANGE, range);
    // Stops libcurl from squashing "/../" and "//", so the traversal and double-slash paths reach
    // the server as written.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, readContentRange);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.contentRange);
    answer.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

class PatchServerTest : public testing::Test {
protected:
    // root holds the served files and work holds the server's output files.
    void SetUp() override {
        root.write("game/a.pak", data);
        root.write("game/sub dir/b#1.txt", "odd name");
        // The address is a loopback port nothing listens on yet, for the server to take.
        address = deadAddress();
        curl = curl_easy_init();
    }
    void TearDown() override { curl_easy_cleanup(curl); }

    // Extra arguments come after --root and --listen. A server that never answers fails the test
    // with its standard error, but the process is still returned.
    std::unique_ptr<PatchServerProcess> start(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--root", root.path(), "--listen", address};
        args.insert(args.end(), more.begin(), more.end());
        auto server = std::make_unique<PatchServerProcess>(work, args);
        EXPECT_TRUE(server->waitUntilServing(address)) << server->errors();
        return server;
    }
    std::string url(const std::string& path) const { return "http://" + address + path; }

    const std::string data = testBytes(300000);
    TempDir root;
    TempDir work;
    std::string address;
    CURL* curl = nullptr;
};

TEST_F(PatchServerTest, ServesRangesOfFiles) {
    auto server = start();
    struct Case {
        const char* path;
        const char* range;
        long status;
        std::string body;
        const char* contentRange;
    } cases[] = {
        {"/game/a.pak", nullptr, 200, data, ""},
        {"/game/a.pak?v=2", "100-149", 206, data.substr(100, 50), "bytes 100-149/300000"},
        {"/game/a.pak", "299990-400000", 206, data.substr(299990), "bytes 299990-299999/300000"},
        {"/game/a.pak", "-5", 206, data.substr(299995), "bytes 299995-299999/300000"},
        {"/game/a.pak", "300000-300009", 416, "", "bytes */300000"},
        {"/game/sub%20dir/b%231.txt", nullptr, 200, "odd name", ""},
        {"/game/missing.pak", nullptr, 404, "not found\n", ""},
        {"/game/../../etc/passwd", nullptr, 404, "not found\n", ""},
        {"/game/..%2F..%2Fetc/passwd", nullptr, 404, "not found\n", ""},
        {"/game/..%5C..%5Cetc/passwd", nullptr, 404, "not found\n", ""},
        {"/game//a.pak", "0-1", 206, data.substr(0, 2), "bytes 0-1/300000"},
    };
    for (const Case& c : cases) {
        Answer answer = get(curl, url(c.path), c.range);
        EXPECT_EQ(answer.status, c.status) << c.path << " " << (c.range ? c.range : "");
        EXPECT_TRUE(answer.body == c.body) << c.path << " " << (c.range ? c.range : "");
        // Answer is fresh per call, so contentRange stays "" when the answer has no Content-Range.
        EXPECT_EQ(answer.contentRange, c.contentRange) << c.path;
    }
}

TEST_F(PatchServerTest, ServesWebPagesAsPagesAndEverythingElseAsBytes) {
    root.write("news/index.html", "<p>news</p>");
    auto server = start();
    char* type = nullptr;
    struct Case {
        const char* path;
        const char* type;
    } cases[] = {{"/news/index.html", "text/html; charset=utf-8"},
                 {"/game/a.pak", "application/octet-stream"},
                 {"/game/sub%20dir/b%231.txt", "application/octet-stream"}};
    for (const Case& c : cases) {
        get(curl, url(c.path));
        // The pointer belongs to the curl handle; it is read before the next request runs.
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        EXPECT_STREQ(type, c.type) << c.path;
    }
}

// Several ranges come back in one multipart answer, each part under its own head, in the
// order asked; ranges beyond the end are left out, overlapping ones get the whole file.
TEST_F(PatchServerTest, ServesSeveralRangesInOneAnswer) {
    auto server = start();
    struct Case {
        const char* range;
        long status;
        std::vector<std::pair<std::string, std::string>> parts;  // Content-Range, bytes
    } cases[] = {
        {"299990-299999,100-104",
         206,
         {{"bytes 299990-299999/300000", data.substr(299990, 10)},
          {"bytes 100-104/300000", data.substr(100, 5)}}},
        {"0-3,5-8,400000-400001",
         206,
         {{"bytes 0-3/300000", data.substr(0, 4)}, {"bytes 5-8/300000", data.substr(5, 4)}}},
        {"0-9,5-14", 200, {}},
        {"300000-300001,400000-400001", 416, {}},
    };
    // A 200 must carry the whole file. For a multipart answer each expected part head is searched
    // from where the last one ended, which also checks their order. The bytes are then compared
    // just after the blank line, and the body must end with the closing "--\r\n".
    for (const Case& c : cases) {
        Answer answer = get(curl, url("/game/a.pak"), c.range);
        EXPECT_EQ(answer.status, c.status) << c.range;
        if (c.status == 200) {
            EXPECT_TRUE(answer.body == data) << c.range;
        }
        size_t at = 0;
        for (const auto& [contentRange, bytes] : c.parts) {
            at = answer.body.find("Content-Range: " + contentRange + "\r\n\r\n", at);
            ASSERT_NE(at, std::string::npos) << c.range << " " << contentRange;
            at = answer.body.find("\r\n\r\n", at) + 4;
            EXPECT_TRUE(answer.body.compare(at, bytes.size(), bytes) == 0) << contentRange;
        }
        if (!c.parts.empty()) {
            EXPECT_EQ(answer.body.substr(answer.body.size() - 4), "--\r\n") << c.range;
        }
    }
}

TEST_F(PatchServerTest, KeepsTheConnectionAcrossRequests) {
    auto server = start();
    long connections = 0;
    // Fifty 1000-byte ranges on one handle, each at i * 1000, e.g. 3000-3999 for i = 3.
    for (uint32_t i = 0; i < 50; ++i) {
        std::string range = std::to_string(i * 1000) + "-" + std::to_string(i * 1000 + 999);
        Answer answer = get(curl, url("/game/a.pak"), range.c_str());
        ASSERT_EQ(answer.status, 206);
        ASSERT_TRUE(answer.body == data.substr(i * 1000, 1000));
        long made = 0;
        // The number of new connections the last transfer opened; the sum over all 50 must be 1.
        curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &made);
        connections += made;
    }
    EXPECT_EQ(connections, 1);
}

TEST_F(PatchServerTest, LogsOneLinePerRequest) {
    auto server = start();
    get(curl, url("/game/a.pak?v=2"), "0-99");
    get(curl, url("/game/missing.pak"));
    // The line is written after the answer has left.
    std::string out;
    // Waits up to 500 times 10 ms for three lines: the HEAD probe from waitUntilServing and the
    // two requests above.
    for (int i = 0; i < 500 && std::count(out.begin(), out.end(), '\n') < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        out = server->output();
    }
    // A line holds the quoted request, the status, the bytes sent and the range asked for.
    EXPECT_NE(out.find("\"GET /game/a.pak?v=2\" 206 100 range bytes=0-99\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("\"GET /game/missing.pak\" 404"), std::string::npos) << out;
}

TEST_F(PatchServerTest, AnswersZoneStates) {
    auto server = start();
    // Zones are listed in the order asked. Zones with no state given get state 1, and a zone id
    // that is not a number gives 400.
    Answer answer = get(curl, url("/getzonestate?zone=3,7,12"));
    EXPECT_EQ(answer.body, R"({"zonestate":[{"state":1,"zoneid":3},{"state":1,"zoneid":7},)"
                           R"({"state":1,"zoneid":12}]})");
    EXPECT_EQ(get(curl, url("/getzonestate?zone=3,x")).status, 400);
}

// The file is rewritten between the two queries and the second answer follows it, with no restart.
TEST_F(PatchServerTest, ReadsZoneStatesFromTheFileAtEveryQuery) {
    work.write("zones.json", R"({"zonestate":[{"zoneid":7,"state":3}]})");
    auto server = start({"--zone-states", work.path() + "/zones.json"});
    EXPECT_EQ(get(curl, url("/getzonestate?zone=3,7")).body,
              R"({"zonestate":[{"state":1,"zoneid":3},{"state":3,"zoneid":7}]})");
    work.write("zones.json", R"({"zonestate":[{"zoneid":3,"state":5}]})");
    EXPECT_EQ(get(curl, url("/getzonestate?zone=3,7")).body,
              R"({"zonestate":[{"state":5,"zoneid":3},{"state":1,"zoneid":7}]})");
}

TEST_F(PatchServerTest, ExplainsWhyItCannotStart) {
    work.write("bad.json", "{\"zonestate\": 3}");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"--root", root.path() + "/nothere", "--listen", address},
         2,
         "patchserver: the root folder " + root.path() + "/nothere does not exist\n"},
        {{"--root", root.path(), "--listen", "127.0.0.1"},
         2,
         "patchserver: --listen wants HOST:PORT, not 127.0.0.1\n"},
        {{"--root", root.path(), "--listen", address, "--zone-states", work.path() + "/bad.json"},
         2,
         "patchserver: the zone-state file " + work.path() +
             "/bad.json has no \"zonestate\" array\n"},
        {{}, 2, "patchserver: --root is required (see patchserver --help)\n"},
        {{"--root", root.path(), "--port", "80"},
         2,
         "patchserver: The following arguments were not expected: 80 --port (see patchserver "
         "--help)\n"},
        {{"--bogus"},
         2,
         "patchserver: The following argument was not expected: --bogus (see patchserver "
         "--help)\n"},
        {{"--listen"},
         2,
         "patchserver: --listen: 1 required TEXT missing (see patchserver --help)\n"},
    };
    // Each bad start must exit with status 2 and explain itself on standard error;
    // waitUntilServing is not used, since no server should come up.
    for (Case& c : cases) {
        PatchServerProcess server(work, c.args);
        EXPECT_EQ(server.exitStatus(), c.status);
        EXPECT_EQ(server.errors(), c.message);
    }
}

TEST_F(PatchServerTest, PrintsItsVersion) {
    PatchServerProcess server(work, {"--version"});
    EXPECT_EQ(server.exitStatus(), 0);
    // rfind at position 0 returning 0 means the output starts with "patchserver ".
    EXPECT_EQ(server.output().rfind("patchserver ", 0), 0u) << server.output();
    EXPECT_NE(server.output().find("(built "), std::string::npos) << server.output();
}

TEST_F(PatchServerTest, RefusesAPortInUse) {
    // A port in use ends with status 1, not the 2 of bad arguments.
    auto first = start();
    PatchServerProcess second(work, {"--root", root.path(), "--listen", address});
    EXPECT_EQ(second.exitStatus(), 1);
    EXPECT_EQ(second.errors(),
              "patchserver: cannot listen on " + address + " (is the port in use?)\n");
}

// A launcher reads ranges of packs of a GiB and more: the server streams them from the
// file and never holds one whole.
TEST_F(PatchServerTest, ServesLargeRangesInLittleMemory) {
    {
        std::ofstream pack(root.path() + "/big.pak", std::ios::binary);
        // Seeking to 2^30 - 1 and writing one byte makes a 1 GiB file.
        pack.seekp((1 << 30) - 1);
        pack.put('\1');
    }
    auto server = start();
    size_t received = 0;
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void* total) {
            *static_cast<size_t*>(total) += size * count;
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_URL, url("/big.pak").c_str());
    // The three requests ask for 512 MiB (0-536870911), 256 MiB (from 805306368 to the end), and
    // two 64 MiB ranges in one multipart answer.
    for (const char* range : {"0-536870911", "805306368-", "0-67108863,536870912-603979775"}) {
        curl_easy_setopt(curl, CURLOPT_RANGE, range);
        ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    }
    // The multipart answer adds its part heads.
    EXPECT_GT(received, (512u << 20) + (256u << 20) + (128u << 20));
    // 896 MiB of bytes plus under 1024 bytes of part heads and boundaries.
    EXPECT_LT(received, (512u << 20) + (256u << 20) + (128u << 20) + 1024);
    // The server's peak resident size must stay under 64 MiB, so no range can have been held
    // whole.
    EXPECT_LT(server->peakResidentKiB(), 64 * 1024);
}

}  // namespace
