#pragma once

#include "net/AutoSwitchDownload.h"
#include "pack/xPackReadWriter.h"

class RequestKeySource;

// Reads a pack on the patch server as if it were a local file: every read is one HTTP range
// request of exactly the bytes asked for. The size is the one the patch file list announces.
// One thread at a time.
class xRemoteReader : public xPackReadWriter {
public:
    explicit xRemoteReader(const RequestKeySource& keys) : m_keys(keys) {}

    // Points the downloader at the patch server (primary, backups split at ";") and connects
    // to the first reachable address.
    bool Setup(const String& baseUrl, const String& backupText, uint16_t port,
               const String& patchDir, uint32_t size);

    // Stores the list path and builds the request path; no network access.
    bool open(const String& path, uint8_t mode) override;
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
    const RequestKeySource& m_keys;
    String m_name;
    String m_patchDir;
    String m_requestPath;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    AutoSwitchDownload m_downloader;
};
