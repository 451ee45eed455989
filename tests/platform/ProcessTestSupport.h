/*
 * Helpers shared by the platform tests: winDir gives a temporary folder in backslash form,
 * waitForFile polls for a file that a child writes, splitLines breaks text written by a child into
 * lines, ScopedEnv sets an environment variable and puts it back at scope end, and Started starts
 * programs and makes sure each one it started is killed and reaped.
 */
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kernel/TempDir.h"
#include "platform/Process.h"

// Helpers shared by the platform tests that start programs.

// The folder in the program's path form, with its trailing separator.
inline std::string winDir(const TempDir& dir) {
    // For example "/tmp/x" becomes "\tmp\x\".
    std::string out = dir.path() + "/";
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

inline bool waitForFile(const std::string& path) {
    // 1000 tries 10 ms apart give a limit of about ten seconds.
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        // The newline after the last line adds no empty element, so "a\nb\n" gives {"a", "b"},
        // while empty lines in between are kept.
        size_t end = text.find('\n', pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Sets an environment variable for one test.
class ScopedEnv {
public:
    // Only the name pointer is stored, so it must stay valid for the object's whole life; string
    // literals do. Nested ScopedEnvs on the same name unwind in reverse order, each restoring what
    // it found.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Processes that the tests start are killed and collected at the end of the test.
class Started {
public:
    // SIGKILL followed by waitpid ends each child that is still listed and leaves no zombies.
    ~Started() {
        for (std::int64_t pid : m_pids) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
        }
    }
    std::int64_t start(const std::string& file, const std::string& params, const std::string& dir) {
        std::int64_t pid = -1;
        platform::SysError err;
        // On failure err.code is printed, and only a positive pid is recorded for cleanup.
        EXPECT_TRUE(platform::process().start(file, params, dir, true, &pid, &err)) << err.code;
        if (pid > 0)
            m_pids.push_back(pid);
        return pid;
    }
    void stop(std::int64_t pid) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
        // Removing the pid keeps the destructor from signalling it again after it has been reaped.
        std::erase(m_pids, pid);
    }

private:
    std::vector<std::int64_t> m_pids;
};
