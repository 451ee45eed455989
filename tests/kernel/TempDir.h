#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/TempFolder.h"
#include "kernel/String.h"

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() : m_path(makeTempFolder("velka2-")) {}
    ~TempDir() { std::filesystem::remove_all(fsPath(m_path)); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // The folder in the program's path form, with a trailing separator.
    String prefix() const { return String::fromUtf8(m_path) + u"\\"; }
    void write(const std::string& rel, const std::string& content) const {
        auto p = fsPath(m_path) / fsPath(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(fsPath(m_path) / fsPath(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_path;
};
