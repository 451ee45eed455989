#pragma once

#include <CLI/CLI.hpp>

// The command-line habits every operator tool shares: "--version", and a usage error told
// in one line on standard error with exit status 2.
class ToolCommandLine {
public:
    static constexpr int kGoOn = -1;
    static constexpr int kUsage = 2;

    // Adds "--version" to app; it prints "PROGRAM VERSION (built DATE TIME)". The caller
    // passes its own __DATE__ and __TIME__.
    static void addVersion(CLI::App& app, const char* buildDate, const char* buildTime);
    // Parses the arguments. kGoOn when the program should carry on; otherwise its exit
    // status: 0 once --help or --version has printed, kUsage after a usage error.
    static int parse(CLI::App& app, int argc, char** argv);
};
