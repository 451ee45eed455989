/*
 * VELKA2_VERSION must be a string literal, since it is joined at compile time to the literals
 * beside it.
 */
#include "kernel/BuildVersion.h"

std::string versionText(std::string_view program, const char* buildDate, const char* buildTime) {
    return std::string(program) + " " VELKA2_VERSION " (built " + buildDate + " " + buildTime + ")";
}
