/*
 * Shared helpers for the pack tests: a self-removing temporary folder, whole-file read and write,
 * building records and whole packs in memory, a pack reader over bytes in memory, reading a stream
 * to its end, and capturing log lines. buildPack writes through xOutPack into a MemoryBlocksStream
 * and copies the result out. MemoryPack reads such bytes back through an xPackStreamReadWriter, so
 * tests can build and check packs without touching the disk.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/TempFolder.h"
#include "kernel/Logger.h"
#include "kernel/MemoryBlocksStream.h"
#include "kernel/MemoryStream.h"
#include "pack/PackRecord.h"
#include "pack/xInPack.h"
#include "pack/xOutPack.h"
#include "pack/xPackStreamReadWriter.h"

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() : m_path(makeTempFolder("velka2-pack-")) {}
    // remove_all deletes the whole tree when the TempDir leaves scope, which also happens after a
    // failed ASSERT returns from the test.
    ~TempDir() { std::filesystem::remove_all(fsPath(m_path)); }
    // Copying is deleted so only one object ever removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& rel) const { return m_path + "/" + rel; }
    // A path in the program's form.
    String at(const std::string& rel) const { return String::fromUtf8(file(rel)); }

private:
    std::string m_path;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Yields an empty string when the file cannot be opened, because the stream iterator then ends
    // at once.
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void writeFile(const std::string& path, const std::string& content) {
    // Parent folders are created first, so a test can write a nested path in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// One entry of a test pack.
struct TestEntry {
    String name;
    std::string content;
    bool compress = false;
};

// Throws instead of returning a Status, so a bad entry stops the test at once; the crc rule
// defaults to Crc::Payload.
inline PackRecord makeRecord(const TestEntry& e, PackRecord::Crc rule = PackRecord::Crc::Payload) {
    PackRecord r;
    if (!PackRecord::make(e.name, e.content, e.compress, rule, r).ok())
        throw std::runtime_error("bad test entry");
    return r;
}

inline Status addRecord(xOutPack& pack, const PackRecord& r) {
    // The stream works on a copy of the bytes, not on the record itself.
    std::string bytes = r.bytes;
    MemoryStream src(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return pack.addFileData(r.index, src);
}

// The bytes of a pack holding the entries, built in memory.
inline std::string buildPack(const std::vector<TestEntry>& entries) {
    MemoryBlocksStream memory;
    xPackStreamReadWriter carrier(memory);
    xOutPack pack(&carrier);
    pack.open(u"memory");
    for (const TestEntry& e : entries) addRecord(pack, makeRecord(e));
    // The bytes are copied out only after close, so whatever the pack writes while closing is
    // included.
    pack.close();
    std::string bytes(memory.size(), '\0');
    // The stream is rewound before the whole content is read out.
    memory.seek(0);
    memory.read(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
    return bytes;
}

// A reader over pack bytes in memory; the bytes must outlive it.
class MemoryPack {
public:
    // Members are built in declaration order: stream, then carrier over the stream, then pack over
    // the carrier. Reordering the fields would hand out unbuilt objects, and the stream refers to
    // the caller's bytes, which must stay alive.
    explicit MemoryPack(std::string& bytes)
        : m_stream(bytes.data(), static_cast<uint32_t>(bytes.size())),
          m_carrier(m_stream),
          m_pack(&m_carrier) {
        m_opened = m_pack.open(u"memory");
    }
    bool opened() const { return m_opened; }
    xInPack& operator*() { return m_pack; }
    xInPack* operator->() { return &m_pack; }

private:
    MemoryStream m_stream;
    xPackStreamReadWriter m_carrier;
    xInPack m_pack;
    // Result of open, kept so tests can assert on it before reading.
    bool m_opened;
};

inline std::string readAll(Stream& s) {
    // The buffer is sized from s.size() and then cut to the count actually read, so a short read
    // gives fewer bytes rather than trailing zeros.
    std::string out(s.size(), '\0');
    uint32_t got = 0;
    if (!out.empty())
        s.read(out.data(), static_cast<uint32_t>(out.size()), &got);
    out.resize(got);
    return out;
}

// Collects log lines while it lives.
class LogCapture : public Logger::Writter {
public:
    // m_logger is built with this writer, so every line logged while the capture lives ends up in
    // lines.
    LogCapture() : m_logger(this) {}
    void write(int, const String& text) override { lines.push_back(text.toUtf8()); }
    void write(int, const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;

private:
    Logger m_logger;
};
