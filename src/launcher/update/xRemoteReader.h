#pragma once

#include <vector>

#include "net/AutoSwitchDownload.h"
#include "pack/xPackReadWriter.h"

class RequestKeySource;

// Reads a pack on the patch server as if it were a local file: a read is one HTTP range
// request of the bytes asked for, or, with a read-ahead set, of at least that many bytes, kept
// for the reads that follow: a header and directory, or a record read piece by piece, then
// cost one round trip instead of one per piece. The size is the one the patch file list
// announces. One thread at a time.
class xRemoteReader : public xPackReadWriter {
public:
    explicit xRemoteReader(const RequestKeySource& keys) : m_keys(keys) {}

    // Points the downloader at the patch server (primary, backups split at ";") and connects
    // to the first reachable address.
    bool Setup(const String& baseUrl, const String& backupText, uint16_t port,
               const String& patchDir, uint32_t size);

    // Stores the list path and builds the request path; no network access.
    bool open(const String& path, uint8_t mode) override;
    // Reads that find their bytes not held fetch at least this many (up to the end of the
    // file, and at most kMaxReadAhead); 0 fetches exactly what is asked. What is held stays.
    void SetReadAhead(uint32_t bytes);
    // Back to exact reads, and what is held is let go.
    void StopReadAhead();
    static constexpr uint32_t kMaxReadAhead = 4u << 20;
    void close() override;
    Stream* getStream() override { return nullptr; }

    bool read(void* buf, uint32_t size, uint32_t* got) override;
    bool write(const void*, uint32_t) override { return false; }
    bool seek(uint64_t pos) override;
    uint64_t tell() override { return m_position; }
    uint64_t size() override { return m_size; }
    void* getHandle() override { return nullptr; }
    const String& getName() override { return m_name; }
    bool isOpen() override { return true; }

    AutoSwitchDownload& downloader() { return m_downloader; }
    const String& requestPath() const { return m_requestPath; }
    // The request path with its version key: "<path>?%08x".
    String requestUrl() const;

private:
    // Copies what the held bytes have of [m_position, m_position + size) when they begin
    // there; returns the count copied.
    uint32_t takeHeld(uint8_t* out, uint32_t size);
    bool fetch(void* buf, uint64_t pos, uint32_t size);

    const RequestKeySource& m_keys;
    String m_name;
    String m_patchDir;
    String m_requestPath;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    AutoSwitchDownload m_downloader;
    uint32_t m_readAhead = 0;
    std::vector<uint8_t> m_held;  // the file's bytes from m_heldPos on
    uint64_t m_heldPos = 0;
};
