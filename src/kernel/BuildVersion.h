#pragma once

#include <string>
#include <string_view>

// What every program prints for --version: "NAME VERSION (built DATE TIME)". The caller
// passes its own __DATE__ and __TIME__, so the time is that of the program's build.
std::string versionText(std::string_view program, const char* buildDate, const char* buildTime);
