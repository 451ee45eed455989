/*
 * Serves pack reads from HTTP range requests against the size the list announces. A read first
 * takes what the held read-ahead buffer has at the position, then fetches the rest, keeping a
 * larger fetch when the read-ahead exceeds the request.
 */
#include "launcher/update/xRemoteReader.h"

#include <algorithm>

#include "kernel/MemoryStream.h"
#include "launcher/update/RequestKeySource.h"
#include "net/DownloadSink.h"

bool xRemoteReader::Setup(const String& baseUrl, const String& backupText, uint16_t port,
                          const String& patchDir, uint32_t size) {
    m_downloader.SetAddresses(baseUrl, backupText.split(u';'), port);
    m_size = size;
    m_position = 0;
    m_patchDir = patchDir;
    return m_downloader.ConnectFirstReachable();
}

bool xRemoteReader::open(const String& path, uint8_t) {
    m_name = path;
    String request = m_patchDir + u"/" + path;
    request.replace(u'\\', u'/');
    while (request.contains(u"//")) request.replace(u"//", u"/");
    m_requestPath = request;
    m_position = 0;
    m_held.clear();  // the next open may follow a switch to another address
    return true;
}

void xRemoteReader::close() {
    m_size = 0;
    m_position = 0;
    m_held.clear();
}

void xRemoteReader::SetReadAhead(uint32_t bytes) {
    m_readAhead = std::min(bytes, kMaxReadAhead);
}

void xRemoteReader::StopReadAhead() {
    m_readAhead = 0;
    m_held = {};
}

String xRemoteReader::requestUrl() const {
    return String::format(u"%s?%08x", m_requestPath, m_keys.RequestKey(m_name));
}

bool xRemoteReader::read(void* buf, uint32_t size, uint32_t* got) {
    if (got)
        *got = 0;
    // Reads are cut at the announced size: 200 bytes asked at 900 of 1000 yields 100; a read at or
    // past the end fails.
    if (m_position >= m_size || size == 0)
        return false;
    auto n = static_cast<uint32_t>(std::min<uint64_t>(m_size - m_position, size));
    auto* out = static_cast<uint8_t*>(buf);
    uint32_t done = takeHeld(out, n);
    if (done < n) {
        uint64_t pos = m_position + done;
        uint32_t rest = n - done;
        auto wanted =
            static_cast<uint32_t>(std::min<uint64_t>(std::max(rest, m_readAhead), m_size - pos));
        if (wanted > rest) {
            std::vector<uint8_t> held(wanted);
            if (!fetch(held.data(), pos, wanted))
                return false;
            std::copy_n(held.begin(), rest, out + done);
            m_held = std::move(held);
            m_heldPos = pos;
        } else if (!fetch(out + done, pos, rest)) {
            return false;
        }
    }
    m_position += n;
    if (got)
        *got = n;
    return true;
}

uint32_t xRemoteReader::takeHeld(uint8_t* out, uint32_t size) {
    // Only a position inside the held range is served; anything before or past it fetches.
    if (m_position < m_heldPos || m_position >= m_heldPos + m_held.size())
        return 0;
    uint64_t offset = m_position - m_heldPos;
    auto n = static_cast<uint32_t>(std::min<uint64_t>(size, m_held.size() - offset));
    std::copy_n(m_held.begin() + static_cast<std::ptrdiff_t>(offset), n, out);
    return n;
}

bool xRemoteReader::fetch(void* buf, uint64_t pos, uint32_t size) {
    // Range offsets are 32-bit, so later positions are refused.
    if (pos > UINT32_MAX)
        return false;
    MemoryStream target(buf, size);
    return m_downloader.DownloadRange(requestUrl(), static_cast<uint32_t>(pos), size,
                                      appendToStream, static_cast<Stream*>(&target)) &&
           target.tell() == size;
}

bool xRemoteReader::seek(uint64_t pos) {
    // Seeking exactly to the size is allowed; the next read then fails.
    if (pos > m_size)
        return false;
    m_position = pos;
    return true;
}
