/*
 * Tests platform::shell().openInBrowser. The first test expects it to refuse an address when PATH
 * leads to no opener, an address that begins with a dash, and an empty address. The second test
 * puts a script named xdg-open first on PATH and checks two things: the address reaches the script
 * unchanged, and a descriptor left open without close-on-exec is not handed on. PathOverride swaps
 * PATH for one test's span, and waitForFile polls for the script's answer because the opener runs
 * apart from the call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kernel/TempDir.h"
#include "platform/Shell.h"

namespace {

// Replaces PATH for one test.
class PathOverride {
public:
    // Keeps the current PATH, if one is set, so the destructor can put it back; the third argument
    // 1 makes setenv overwrite an existing value.
    explicit PathOverride(const std::string& path) {
        if (const char* old = std::getenv("PATH"))
            m_old = old;
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", m_old.c_str(), 1); }

private:
    std::string m_old;
};

// The opener runs on its own; give it a while to leave its answer.
std::string waitForFile(const TempDir& dir, const std::string& name) {
    // 200 tries, 50 ms apart, give the opener about 10 seconds; an empty string back means no
    // complete answer came.
    for (int i = 0; i < 200; ++i) {
        std::string text = dir.read(name);
        // The trailing newline marks a whole answer: the script renames its finished .part file
        // into place.
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

}  // namespace

TEST(Shell, RefusesWhatCannotBeOpened) {
    TempDir empty;
    // An empty folder as PATH leaves no opener to find, so ENOENT is expected.
    PathOverride path(empty.path());
    int error = 0;
    EXPECT_FALSE(platform::shell().openInBrowser("http://127.0.0.1/", &error));
    EXPECT_EQ(error, ENOENT);
    error = 0;
    EXPECT_FALSE(platform::shell().openInBrowser("--help", &error));
    EXPECT_EQ(error, EINVAL);
    // A null error pointer must be accepted on failure.
    EXPECT_FALSE(platform::shell().openInBrowser("", nullptr));
}

TEST(Shell, OpenerGetsTheAddressAndNoDescriptorOfOurs) {
    TempDir dir;
    const std::string out = dir.path() + "/opened.txt";
    // A descriptor without close-on-exec, as a library might leave one.
    constexpr int kLeaked = 77;
    // dup2 puts the file at 77, the number the script looks for in /proc/$$/fd; the copy dup2
    // makes does not have close-on-exec set.
    int fd = ::open((dir.path() + "/held").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, kLeaked), kLeaked);
    ::close(fd);
    dir.write("bin/xdg-open",
              "#!/bin/sh\n"
              "if [ -e /proc/$$/fd/77 ]; then held=inherited; else held=clean; fi\n"
              "printf '%s %s\\n' \"$1\" \"$held\" > " +
                  out +
                  ".part\n"
                  "/bin/mv " +
                  out + ".part " + out + "\n");
    ASSERT_EQ(::chmod((dir.path() + "/bin/xdg-open").c_str(), 0755), 0);

    PathOverride path(dir.path() + "/bin");
    // The query, the quotes and the space check that the address reaches the opener as one
    // unchanged argument, $1.
    const std::string address = "http://127.0.0.1/news?a=1&b=\"x y\"";
    EXPECT_TRUE(platform::shell().openInBrowser(address, nullptr));
    ::close(kLeaked);
    EXPECT_EQ(waitForFile(dir, "opened.txt"), address + " clean\n");
}
