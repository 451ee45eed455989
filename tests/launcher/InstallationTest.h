#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/Logger.h"
#include "kernel/TempDir.h"
#include "launcher/Paths.h"

// Collects the log lines written while it lives.
class LogLines : public Logger::Writter {
public:
    LogLines() : m_logger(this) {}
    void write(int, const String& text) override { lines.push_back(text); }
    void write(int, const std::string& text) override { lines.push_back(String::fromAnsi(text)); }
    std::vector<String> lines;

private:
    Logger m_logger;
};

// A test whose installation (ExeDir) is a temporary folder, with the log collected.
class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override { SetExeDirForTesting(dir.prefix()); }
    void TearDown() override { SetExeDirForTesting(m_exeDir); }

    TempDir dir;
    LogLines log;
    // The program's own file name ("launcher_tests" here, "Launcher" in the product).
    std::string own = ExeFileName().toUtf8();

private:
    String m_exeDir = ExeDir();
};
