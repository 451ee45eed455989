/*
 * Tests the reporting code: the machine identifier and record fields taken from fake machine
 * trees, the OS text, the update-start record's JSON, the reporter singleton and its thread pool,
 * and the codes and escaping of Send. PostRecorder is a small loopback httplib server that keeps
 * every POST body it receives, because the shared TestServer answers only GET. isValidUtf8 guards
 * the record against raw bytes taken from machine files.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include <mutex>
#include <thread>

#include "TestServer.h"
#include "kernel/TempDir.h"
#include "kernel/StringPrinter.h"
#include "kernel/ThreadPool.h"
#include "launcher/report/Collectors.h"
#include "launcher/report/LauncherReporter.h"
#include "launcher/report/UpdateStartRecord.h"
#include "net/NetTestSupport.h"
#include "platform/MachineTree.h"

namespace {

// Keeps the bodies of the POST requests it answers; the shared test server answers GET only.
class PostRecorder {
public:
    // The handler runs on the server thread, so m_bodies is appended under m_lock. Binding to any
    // free port comes before listening, so m_port is known once the constructor returns.
    PostRecorder() {
        m_server.Post("/stat",
                      [this](const httplib::Request& request, httplib::Response& response) {
                          std::lock_guard<std::mutex> guard(m_lock);
                          m_bodies.push_back(request.body);
                          response.set_content("ok", "text/plain");
                      });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // stop makes listen_after_bind return, so join cannot block.
    ~PostRecorder() {
        m_server.stop();
        m_thread.join();
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/stat"; }
    // A copy is returned under the lock, so callers never see the vector while the server thread
    // appends to it.
    std::vector<std::string> bodies() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bodies;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_bodies;
};

// Text counts as valid when decoding and re-encoding gives back exactly the same bytes.
bool isValidUtf8(const std::string& text) {
    return String::fromUtf8(text).toUtf8() == text;
}

}  // namespace

TEST(Reporter, MachineIdentifier) {
    TempDir bare;
    // An empty tree gives the fallback identifier.
    EXPECT_EQ(GetMachineId(*platform::machineInfoAt(bare.path())), "GDFSG4FDS1234");

    // Only a loopback adapter and an all-zero address: still no identifier.
    TempDir loopOnly;
    loopOnly.write("sys/class/net/lo/address", "00:00:00:00:00:00\n");
    loopOnly.write("sys/class/net/lo/flags", "0x9\n");
    loopOnly.write("sys/class/net/lo9/address", "02:00:00:00:00:09\n");
    loopOnly.write("sys/class/net/lo9/flags", "0x9\n");
    loopOnly.write("sys/class/net/veth0/address", "00:00:00:00:00:00\n");
    EXPECT_EQ(GetMachineId(*platform::machineInfoAt(loopOnly.path())), "GDFSG4FDS1234");

    TempDir full;
    writeMachineTree(full);
    EXPECT_EQ(GetMachineId(*platform::machineInfoAt(full.path())), "A4BB6D001E2F");

    // The running machine gives 12 upper-case hexadecimal digits or the fallback.
    std::string own = GetMachineId();
    // On the real machine only the format can be checked.
    EXPECT_TRUE(
        own == "GDFSG4FDS1234" ||
        (own.size() == 12 && own.find_first_not_of("0123456789ABCDEF") == std::string::npos))
        << own;
}

TEST(Reporter, OsDescription) {
    struct Case {
        platform::OsVersion version;
        const char* expected;
    };
    // Each case gives name, 64-bit flag, service pack, and major, minor and build numbers. " SP n"
    // appears only for a nonzero service pack, and an empty name leaves the leading space.
    const Case cases[] = {
        {{"Windows", true, 0, 6, 3, 9600}, "Windows 64 bit (build 6.3.9600)"},
        {{"Windows 7", false, 1, 6, 1, 7601}, "Windows 7 32 bit SP 1 (build 6.1.7601)"},
        {{"", false, 0, 0, 0, 0}, " 32 bit (build 0.0.0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeOs(c.version), c.expected);
}

TEST(Reporter, UpdateStartRecord) {
    TempDir root;
    writeMachineTree(root);
    // A board serial with bytes that are no UTF-8 must not spoil the record's text.
    root.write("sys/class/dmi/id/board_serial", "B\xff\xfe-7\n");
    auto machine = platform::machineInfoAt(root.path());

    // RecordText must produce one line.
    std::string text = RecordText(BuildUpdateStartRecord(*machine));
    EXPECT_TRUE(isValidUtf8(text)) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);

    Json::Value record;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &record, &errors)) << errors;
    EXPECT_EQ(record["事件类型"].asString(), "游戏客户端更新");
    EXPECT_EQ(record["事件子类"].asString(), "開始更新");
    EXPECT_EQ(record["内存"].asUInt64(), 15u);  // 15.56 GiB, rounded down
    EXPECT_EQ(record["硬盘序列号"].asString(), "S4EVNF0MWD-123C3");
    EXPECT_TRUE(isValidUtf8(record["主板序列号"].asString()));
    EXPECT_EQ(record["网卡mac"].asString(), "A4BB6D001E2F");
    EXPECT_EQ(record["分辨率"].asString(), "2560*1440");
    // The record's OS text matches what GetOsDescription gives for the same tree.
    EXPECT_EQ(record["操作系统及版本"].asString(), GetOsDescription(*machine));
    EXPECT_EQ(record["操作系统及版本"].asString().rfind("Demo OS 12 (test) ", 0), 0u);

    // The last adapter's values remain; card1's 16 GiB would not fit 32 bits of bytes.
    const Json::Value& card = record["显卡"];
    EXPECT_EQ(card["name"].asString(), "NVIDIA Corporation [10de:2204]");
    EXPECT_EQ(card["id"].asUInt(), 0x2204u);
    EXPECT_EQ(card["memory"].asUInt64(), 0u);
    std::vector<GpuInfo> gpus = GetGpuList(*machine);
    ASSERT_EQ(gpus.size(), 4u);
    // Shifting by 20 turns bytes into MiB. 16368 MiB is more than the 4095 MiB that 32 bits of
    // bytes can hold.
    EXPECT_EQ(gpus[1].dedicatedVideoMemory >> 20, 16368u);

#if defined(__x86_64__) || defined(__i386__)
    // On x86 the CPU serial is 16 lower-case hex digits. On other targets it is empty and the CPU
    // model key is left out.
    std::string serial = record["CPU序列号"].asString();
    EXPECT_EQ(serial.size(), 16u);
    EXPECT_EQ(serial.find_first_not_of("0123456789abcdef"), std::string::npos) << serial;
#else
    EXPECT_EQ(record["CPU序列号"].asString(), "");
    EXPECT_FALSE(record.isMember("CPU型号"));
#endif

    // Without any information the record still holds every key but the optional ones.
    TempDir bare;
    Json::Value empty = BuildUpdateStartRecord(*platform::machineInfoAt(bare.path()));
    EXPECT_EQ(empty["网卡mac"].asString(), "GDFSG4FDS1234");
    // With no display known, the resolution reads "0*0".
    EXPECT_EQ(empty["分辨率"].asString(), "0*0");
    EXPECT_EQ(empty["硬盘序列号"].asString(), "");
    EXPECT_FALSE(empty.isMember("显卡"));
}

TEST(Reporter, InstanceAndPool) {
    // Constructing a LauncherReporter registers it as the instance, and destroying it clears the
    // instance again.
    EXPECT_EQ(Reporter::instance(), nullptr);
    {
        // With no pool given, the reporter makes its own pool, named "report", with one thread.
        LauncherReporter reporter("launcher", nullptr);
        EXPECT_EQ(Reporter::instance(), &reporter);
        EXPECT_EQ(reporter.name(), "launcher");
        EXPECT_EQ(reporter.machineId(), GetMachineId());
        ASSERT_TRUE(reporter.ownsPool());
        EXPECT_EQ(reporter.pool()->name(), String(u"report"));
        EXPECT_TRUE(reporter.pool()->running());
        EXPECT_EQ(reporter.pool()->threadCount(), 1);
    }
    EXPECT_EQ(Reporter::instance(), nullptr);

    ThreadPool pool(u"launcher");
    // A pool passed in is used but not owned.
    Reporter base("", &pool);
    EXPECT_FALSE(base.ownsPool());
    EXPECT_EQ(base.pool(), &pool);
    // A plain Reporter's Send returns -1 here.
    EXPECT_EQ(base.Send("http://127.0.0.1/", "a=1", Reporter::kGet, Reporter::kEncodingUtf8), -1);
}

TEST(Reporter, SendReportsLibcurlsCode) {
    LauncherReporter reporter("launcher", nullptr);
    std::string address = "http://" + deadAddress() + "/stat";
    // 7 is libcurl's CURLE_COULDNT_CONNECT, returned the same way for GET and POST.
    EXPECT_EQ(reporter.Send(address, "a=1", Reporter::kGet, Reporter::kEncodingUtf8), 7);
    EXPECT_EQ(reporter.Send(address, "a=1", Reporter::kPost, Reporter::kEncodingUtf8), 7);
    // Only http and https: a file address is never read nor written.
    TempDir dir;
    dir.write("secret.txt", "kept");
    for (int method : {Reporter::kGet, Reporter::kPost}) {
        EXPECT_EQ(reporter.Send("file://" + dir.path() + "/secret.txt", "a=1", method,
                                Reporter::kEncodingUtf8),
                  CURLE_UNSUPPORTED_PROTOCOL);
    }
    EXPECT_EQ(dir.read("secret.txt"), "kept");
}

TEST(Reporter, SendGetCarriesTheParameters) {
    TestServer server;
    server.setContent("/stat", "ok");
    LauncherReporter reporter("launcher", nullptr);
    const std::string address = "http://" + server.address() + "/stat";
    // 0 is CURLE_OK. Send escapes the query before building the address.
    EXPECT_EQ(reporter.Send(address, "a=1&b=x y#z", Reporter::kGet, Reporter::kEncodingUtf8), 0);
    EXPECT_EQ(reporter.Send(address, "", Reporter::kGet, Reporter::kEncodingUtf8), 0);
    // A status other than success is still a finished transfer.
    EXPECT_EQ(reporter.Send("http://" + server.address() + "/none", "", Reporter::kGet,
                            Reporter::kEncodingUtf8),
              0);

    std::vector<TestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/stat");
    // The blank and the "#" would have broken or cut the address.
    EXPECT_EQ(requests[0].query, "a=1&b=x%20y%23z");
    EXPECT_EQ(requests[1].query, "");
}

TEST(Reporter, SendPostEscapesTheBodyInItsEncoding) {
    PostRecorder server;
    LauncherReporter reporter("launcher", nullptr);
    const std::string text = "a b&c=事件";
    // Spaces become %20, not '+'. The ANSI body is the same text in code-page bytes. An encoding
    // value other than the two constants sends an empty body, as the third expected entry shows.
    for (int encoding : {Reporter::kEncodingUtf8, Reporter::kEncodingAnsi, 9})
        EXPECT_EQ(reporter.Send(server.address(), text, Reporter::kPost, encoding), 0);
    EXPECT_EQ(server.bodies(), (std::vector<std::string>{"a%20b%26c%3D%E4%BA%8B%E4%BB%B6",
                                                         "a%20b%26c%3D%CA%C2%BC%FE", ""}));
}
