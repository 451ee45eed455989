#include "launcher/update/xRemoteReader.h"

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
    return true;
}

void xRemoteReader::close() {
    m_size = 0;
    m_position = 0;
}

String xRemoteReader::requestUrl() const {
    return String::format(u"%s?%08x", m_requestPath, m_keys.RequestKey(m_name));
}

bool xRemoteReader::read(void* buf, uint32_t size, uint32_t* got) {
    if (got)
        *got = 0;
    if (m_position >= m_size || size == 0)
        return false;
    uint64_t n64 = std::min<uint64_t>(m_size - m_position, size);
    auto n = static_cast<uint32_t>(n64);
    if (m_position > UINT32_MAX)
        return false;
    MemoryStream target(buf, n);
    if (!m_downloader.DownloadRange(requestUrl(), static_cast<uint32_t>(m_position), n,
                                    appendToStream, static_cast<Stream*>(&target)) ||
        target.tell() != n) {
        return false;
    }
    m_position += n;
    if (got)
        *got = n;
    return true;
}

bool xRemoteReader::seek(uint64_t pos) {
    if (pos > m_size)
        return false;
    m_position = pos;
    return true;
}
