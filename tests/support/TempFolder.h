#pragma once

#include <filesystem>
#include <random>
#include <string>

// std::filesystem paths from and to UTF-8 on every system (a narrow string would be read
// in the ANSI code page on Windows).
inline std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Path(const std::filesystem::path& path) {
    std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

// Creates a new, empty folder below the system's temporary folder and gives its path.
inline std::string makeTempFolder(const std::string& prefix) {
    std::random_device random;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / fsPath(prefix + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec))
            return utf8Path(candidate);
    }
    return {};
}
