#include "net/CurlHttpDownLoad.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "net/CurlGlobal.h"
#include "net/Url.h"
#include "platform/Network.h"

namespace {

// The value of a header line when its name is `name` (ASCII case ignored), else empty.
std::string_view headerValue(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':')
        return {};
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return {};
    }
    std::string_view value = line.substr(name.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.remove_suffix(1);
    return value;
}

bool parseNumber(std::string_view text, uint64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "bytes first-last/total" (total may be "*").
bool parseContentRange(std::string_view value, uint64_t& first, uint64_t& last) {
    constexpr std::string_view kUnit = "bytes ";
    if (!value.starts_with(kUnit))
        return false;
    value.remove_prefix(kUnit.size());
    size_t dash = value.find('-');
    size_t slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return false;
    return parseNumber(value.substr(0, dash), first) &&
           parseNumber(value.substr(dash + 1, slash - dash - 1), last);
}

}  // namespace

CurlHttpDownLoad::CurlHttpDownLoad() {
    CurlGlobal::ensure();
    int major = 0;
    int minor = 0;
    platform::network().systemVersion(major, minor);
    m_userAgent = String::format(u"Curl (Windows NT %d.%d)", major, minor).toUtf8();
}

CurlHttpDownLoad::~CurlHttpDownLoad() {
    Close();
}

bool CurlHttpDownLoad::Connect(const String& baseUrl, uint16_t port) {
    Close();
    m_baseUrl = Url::prepareBase(baseUrl);
    m_requestBase = Url::encode(m_baseUrl.toUtf8(), true);
    // The caller's port is a default: an address that names its own keeps it, and 80
    // stands for the scheme's default port.
    bool ownPort = Url(m_requestBase).explicitPort() != 0;
    m_port = ownPort || port == 80 ? 0 : port;
    m_handle = curl_easy_init();
    if (!m_handle) {
        LogErrorW(u"curl init failed:%s:%u%s desc:%s", m_baseUrl, port, m_path, m_errorBuffer);
        return false;
    }
    if (!setOptions()) {
        LogErrorW(u"curl init failed:%s:%u%s desc:setting an option", m_baseUrl, port, m_path);
        Close();
        return false;
    }
    return true;
}

bool CurlHttpDownLoad::setOptions() {
    auto set = [this](CURLoption option, auto value) {
        return curl_easy_setopt(m_handle, option, value) == CURLE_OK;
    };
    bool ok =
        set(CURLOPT_ERRORBUFFER, m_errorBuffer) && set(CURLOPT_PORT, static_cast<long>(m_port)) &&
        set(CURLOPT_TIMEOUT, static_cast<long>(kTransferTimeoutSeconds)) &&
        set(CURLOPT_TCP_NODELAY, 1L) && set(CURLOPT_FAILONERROR, 1L) && set(CURLOPT_HEADER, 0L) &&
        set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout)) &&
        set(CURLOPT_FOLLOWLOCATION, 1L) && set(CURLOPT_MAXREDIRS, kMaxRedirects) &&
        // Addresses and redirects come from the network: a server must never make the
        // launcher read a local file or speak another protocol.
        set(CURLOPT_PROTOCOLS_STR, "http,https") &&
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") && set(CURLOPT_LOW_SPEED_LIMIT, 1L) &&
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_lowSpeedSeconds)) &&
        // Several threads download at once: libcurl must not use signals for
        // its time-outs.
        set(CURLOPT_NOSIGNAL, 1L) && set(CURLOPT_WRITEDATA, this) &&
        set(CURLOPT_WRITEFUNCTION, &CurlHttpDownLoad::onWrite) && set(CURLOPT_HEADERDATA, this) &&
        set(CURLOPT_HEADERFUNCTION, &CurlHttpDownLoad::onHeader) &&
        set(CURLOPT_XFERINFODATA, this) &&
        set(CURLOPT_XFERINFOFUNCTION, &CurlHttpDownLoad::onTransferInfo) &&
        // Always on: the abort flag must stop a transfer even while no byte arrives.
        set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_USERAGENT, m_userAgent.c_str());
    return ok;
}

void CurlHttpDownLoad::Close() {
    if (!m_handle)
        return;
    curl_easy_cleanup(m_handle);
    m_handle = nullptr;
}

int32_t CurlHttpDownLoad::GetOsErrno() {
    return readInfo(CURLINFO_OS_ERRNO);
}

int32_t CurlHttpDownLoad::GetResponseCode() {
    return readInfo(CURLINFO_RESPONSE_CODE);
}

// 0 without a handle, -1 when libcurl cannot tell.
int32_t CurlHttpDownLoad::readInfo(CURLINFO what) {
    if (!m_handle)
        return 0;
    long value = 0;
    if (curl_easy_getinfo(m_handle, what, &value) != CURLE_OK)
        return -1;
    return static_cast<int32_t>(value);
}

bool CurlHttpDownLoad::Download(const String& path, DownloadSink sink, void* context) {
    LogInfoW(u"InnerDownload:%s", path);
    m_transfer = Transfer();
    return perform(path, sink, context);
}

bool CurlHttpDownLoad::DownloadRange(const String& path, uint32_t pos, uint32_t size,
                                     DownloadSink sink, void* context) {
    LogInfoW(u"InnerDownload:%s%s pos:%d size:%d", m_baseUrl, path, pos, size);
    if (size == 0)
        return true;
    m_transfer = Transfer();
    m_transfer.ranged = true;
    m_transfer.first = pos;
    m_transfer.size = size;
    return perform(path, sink, context);
}

bool CurlHttpDownLoad::perform(const String& path, DownloadSink sink, void* context) {
    m_path = path;
    m_sink = sink;
    m_context = context;
    if (!m_handle) {
        report(String::format(u"download file failed: %s[curl:%d]", path, CURLE_FAILED_INIT));
        return false;
    }
    std::string url = m_requestBase + Url::encode(path.toUtf8(), false);
    CURLcode code = curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    if (code == CURLE_OK) {
        std::string range;
        if (m_transfer.ranged) {
            range = std::to_string(m_transfer.first) + "-" +
                    std::to_string(m_transfer.first + m_transfer.size - 1);
        }
        code =
            curl_easy_setopt(m_handle, CURLOPT_RANGE, m_transfer.ranged ? range.c_str() : nullptr);
    }
    if (code != CURLE_OK) {
        report(String::format(u"download file failed: %s[curl:%d]", path, code));
        return false;
    }
    if (m_abort)
        return false;

    code = curl_easy_perform(m_handle);
    if (code != CURLE_OK) {
        if (m_transfer.rejection == Rejection::Answer) {
            report(String::format(
                u"download file failed: %s[statuscode:%d range:%s]", path, GetResponseCode(),
                m_transfer.contentRange.empty() ? std::string("none") : m_transfer.contentRange));
        } else if (m_transfer.rejection == Rejection::Length) {
            report(String::format(u"download file failed: %s[size:%llu of %u]", path,
                                  m_transfer.delivered, m_transfer.size));
        } else {
            report(String::format(u"download file failed: %s[curl:%d]", path, code));
        }
        return false;
    }
    long status = 0;
    if (curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        report(String::format(u"download file failed: %s[statuscode:%d]", path, 0));
        return false;
    }
    if (status != 0 && (status < 200 || status > 299)) {
        report(String::format(u"download file failed: %s[statuscode:%d]", path,
                              static_cast<int32_t>(status)));
        return false;
    }
    if (m_transfer.ranged) {
        if (!m_transfer.checked && !answerMatches()) {
            report(String::format(
                u"download file failed: %s[statuscode:%d range:%s]", path,
                static_cast<int32_t>(status),
                m_transfer.contentRange.empty() ? std::string("none") : m_transfer.contentRange));
            return false;
        }
        if (m_transfer.delivered != m_transfer.size) {
            report(String::format(u"download file failed: %s[size:%llu of %u]", path,
                                  m_transfer.delivered, m_transfer.size));
            return false;
        }
    }
    return true;
}

size_t CurlHttpDownLoad::onWrite(char* data, size_t size, size_t count, void* self) {
    size_t bytes = size * count;
    return static_cast<CurlHttpDownLoad*>(self)->takeBlock(data, bytes) ? bytes
                                                                        : CURL_WRITEFUNC_ERROR;
}

bool CurlHttpDownLoad::takeBlock(const char* data, size_t size) {
    if (m_abort)
        return false;
    if (!m_transfer.checked) {
        m_transfer.checked = true;
        if (!answerMatches()) {
            m_transfer.rejection = Rejection::Answer;
            return false;
        }
    }
    if (m_transfer.ranged && m_transfer.delivered + size > m_transfer.size) {
        m_transfer.rejection = Rejection::Length;
        return false;
    }
    if (!m_sink(data, static_cast<uint32_t>(size), m_context))
        return false;
    m_transfer.delivered += size;
    return true;
}

size_t CurlHttpDownLoad::onHeader(char* data, size_t size, size_t count, void* self) {
    size_t bytes = size * count;
    static_cast<CurlHttpDownLoad*>(self)->readHeader(std::string(data, bytes));
    return bytes;
}

void CurlHttpDownLoad::readHeader(const std::string& line) {
    // Each answer (a redirect, then the real one) starts with its status line.
    if (line.starts_with("HTTP/")) {
        m_transfer.contentRange.clear();
        m_transfer.contentLength = -1;
        return;
    }
    if (std::string_view value = headerValue(line, "content-range"); !value.empty()) {
        m_transfer.contentRange = value;
        return;
    }
    uint64_t length = 0;
    if (parseNumber(headerValue(line, "content-length"), length))
        m_transfer.contentLength = static_cast<int64_t>(length);
}

// Decides, before the sink sees a byte, whether the answer carries what was asked for.
bool CurlHttpDownLoad::answerMatches() {
    int32_t status = GetResponseCode();
    if (status != 0 && (status < 200 || status > 299))
        return false;
    // Without HTTP (status 0) libcurl applies the range itself.
    if (!m_transfer.ranged || status == 0)
        return true;
    uint64_t last = m_transfer.first + m_transfer.size - 1;
    if (status == 206) {
        uint64_t first = 0;
        uint64_t answerLast = 0;
        return parseContentRange(m_transfer.contentRange, first, answerLast) &&
               first == m_transfer.first && answerLast == last;
    }
    // A server that ignores Range sends the whole file: only right when that is the range.
    return status == 200 && m_transfer.first == 0 &&
           m_transfer.contentLength == static_cast<int64_t>(m_transfer.size);
}

int CurlHttpDownLoad::onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlHttpDownLoad*>(self)->m_abort ? 1 : 0;
}

void CurlHttpDownLoad::report(const String& message) {
    if (m_handler)
        m_handler->OnHttpError(message, GetResponseCode());
    else
        debugOutput(message);
}
