/*
 * Drives one libcurl easy handle through whole-file, single-range and multi-range GETs. Connect
 * builds the handle and its options. Each download resets m_transfer and calls start, which runs
 * curl_easy_perform. During the transfer, onHeader records Content-Range, Content-Type and
 * Content-Length per answer, and onWrite passes each body block to takeBlock. takeBlock judges the
 * answer once, at the first body byte, and records a Rejection; perform and DownloadRanges later
 * turn that into one report line. The abort flag is checked before performing, in takeBlock and in
 * the progress callback.
 */
#include "net/CurlHttpDownLoad.h"

#include <algorithm>
#include <string_view>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "net/CurlGlobal.h"
#include "net/HttpHeader.h"
#include "net/Url.h"
#include "platform/Network.h"

// CurlGlobal::ensure runs before any handle exists. The user agent is built once from the system
// version; for example, 10.0 gives "Curl (Windows NT 10.0)".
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

// Connect always starts from a closed handle, so calling it again rebinds the object to a new
// address.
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

// The chain stops at the first option libcurl refuses, and Connect then closes the handle.
// FAILONERROR turns a status of 400 or more into error 22. LOW_SPEED_LIMIT 1 with LOW_SPEED_TIME
// fails a transfer that moves under 1 byte a second for m_lowSpeedSeconds. The user agent is set
// outside the chain, so its result does not affect ok.
bool CurlHttpDownLoad::setOptions() {
    auto set = [this](CURLoption option, auto value) {
        return curl_easy_setopt(m_handle, option, value) == CURLE_OK;
    };
    bool ok =
        set(CURLOPT_ERRORBUFFER, m_errorBuffer) && set(CURLOPT_PORT, static_cast<long>(m_port)) &&
        set(CURLOPT_TIMEOUT, static_cast<long>(kTransferTimeoutSeconds)) &&
        set(CURLOPT_TCP_NODELAY, 1L) && set(CURLOPT_FAILONERROR, 1L) && set(CURLOPT_HEADER, 0L) &&
        set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout)) &&
        set(CURLOPT_FOLLOWLOCATION, 1L) && set(CURLOPT_LOW_SPEED_LIMIT, 1L) &&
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

// A null m_handle marks the object closed; start then reports a failed init for any download
// tried.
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
    // Resetting m_transfer clears the previous transfer's range, checked flag, rejection and
    // header values.
    m_transfer = Transfer();
    return perform(path, sink, context);
}

bool CurlHttpDownLoad::DownloadRange(const String& path, uint32_t pos, uint32_t size,
                                     DownloadSink sink, void* context) {
    LogInfoW(u"InnerDownload:%s%s pos:%d size:%d", m_baseUrl, path, pos, size);
    // Without this early return, a zero size would give a range string that ends one byte before
    // it starts.
    if (size == 0)
        return true;
    m_transfer = Transfer();
    m_transfer.ranged = true;
    m_transfer.first = pos;
    m_transfer.size = size;
    return perform(path, sink, context);
}

// m_path is set first so GetPath names the path even for a failure reported here. The range option
// is set on every call, to null when empty, so a range from the previous transfer on the same
// handle does not carry over. An abort before performing returns false with no report. Otherwise
// the result is true, with curl_easy_perform's result in code.
bool CurlHttpDownLoad::start(const String& path, const std::string& range, CURLcode& code) {
    m_path = path;
    if (!m_handle) {
        report(String::format(u"download file failed: %s[curl:%d]", path, CURLE_FAILED_INIT));
        return false;
    }
    std::string url = m_requestBase + Url::encode(path.toUtf8(), false);
    code = curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    if (code == CURLE_OK)
        code = curl_easy_setopt(m_handle, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
    if (code != CURLE_OK) {
        report(String::format(u"download file failed: %s[curl:%d]", path, code));
        return false;
    }
    if (m_abort)
        return false;
    code = curl_easy_perform(m_handle);
    return true;
}

bool CurlHttpDownLoad::perform(const String& path, DownloadSink sink, void* context) {
    m_sink = sink;
    m_context = context;
    std::string range;
    if (m_transfer.ranged) {
        // Example: first 1000, size 500 gives "1000-1499", the inclusive form a Range header uses.
        range = std::to_string(m_transfer.first) + "-" +
                std::to_string(m_transfer.first + m_transfer.size - 1);
    }
    CURLcode code = CURLE_OK;
    if (!start(path, range, code))
        return false;
    // A refusal in takeBlock makes libcurl end with a write error. The recorded Rejection lets the
    // report name the real cause instead of only the curl code.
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
    // Status 0 comes from a protocol without HTTP status and is accepted.
    if (status != 0 && (status < 200 || status > 299)) {
        report(String::format(u"download file failed: %s[statuscode:%d]", path,
                              static_cast<int32_t>(status)));
        return false;
    }
    if (m_transfer.ranged) {
        // checked is still false when the answer carried no body byte, so the range is judged here
        // from the headers alone.
        if (!m_transfer.checked && !answerMatches()) {
            report(String::format(
                u"download file failed: %s[statuscode:%d range:%s]", path,
                static_cast<int32_t>(status),
                m_transfer.contentRange.empty() ? std::string("none") : m_transfer.contentRange));
            return false;
        }
        // A short answer is caught here; an overlong one was already refused in takeBlock.
        if (m_transfer.delivered != m_transfer.size) {
            report(String::format(u"download file failed: %s[size:%llu of %u]", path,
                                  m_transfer.delivered, m_transfer.size));
            return false;
        }
    }
    return true;
}

// CURL_WRITEFUNC_ERROR makes curl_easy_perform end with a write error (23), which perform turns
// into a report.
size_t CurlHttpDownLoad::onWrite(char* data, size_t size, size_t count, void* self) {
    size_t bytes = size * count;
    return static_cast<CurlHttpDownLoad*>(self)->takeBlock(data, bytes) ? bytes
                                                                        : CURL_WRITEFUNC_ERROR;
}

bool CurlHttpDownLoad::takeBlock(const char* data, size_t size) {
    if (m_abort)
        return false;
    // For several ranges, the first block decides whether the answer is multipart. After that,
    // MultipartReader splits the bytes among the ranges, and delivered counts raw body bytes,
    // boundaries included.
    if (m_transfer.ranges) {
        if (!m_transfer.checked) {
            m_transfer.checked = true;
            if (!acceptParts()) {
                m_transfer.rejection = Rejection::Refused;
                return false;
            }
        }
        if (!m_transfer.parts->feed(data, size)) {
            m_transfer.rejection = Rejection::Parts;
            return false;
        }
        m_transfer.delivered += size;
        return true;
    }
    if (!m_transfer.checked) {
        m_transfer.checked = true;
        if (!answerMatches()) {
            m_transfer.rejection = Rejection::Answer;
            return false;
        }
    }
    // Example: with size 500 and 400 bytes already delivered, a 200-byte block would pass 500. It
    // is refused whole, before the sink sees any of it.
    if (m_transfer.ranged && m_transfer.delivered + size > m_transfer.size) {
        m_transfer.rejection = Rejection::Length;
        return false;
    }
    // A sink refusal records no Rejection, so perform reports the plain curl code.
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

// After a redirect only the last answer's headers remain, because each status line clears them. A
// line matches at most one name. Content-Length is stored only when it parses as a number.
void CurlHttpDownLoad::readHeader(const std::string& line) {
    // Each answer (a redirect, then the real one) starts with its status line.
    if (line.starts_with("HTTP/")) {
        m_transfer.contentRange.clear();
        m_transfer.contentType.clear();
        m_transfer.contentLength = -1;
        return;
    }
    if (std::string_view value = HttpHeader::value(line, "content-range"); !value.empty()) {
        m_transfer.contentRange = value;
        return;
    }
    if (std::string_view value = HttpHeader::value(line, "content-type"); !value.empty()) {
        m_transfer.contentType = value;
        return;
    }
    uint64_t length = 0;
    if (HttpHeader::parseNumber(HttpHeader::value(line, "content-length"), length))
        m_transfer.contentLength = static_cast<int64_t>(length);
}

// Decides, before the sink sees a byte, whether the answer carries what was asked for.
bool CurlHttpDownLoad::answerMatches() {
    // Example: asked for first 100, size 50 (last 149). A 206 with Content-Range bytes
    // 100-149/1000 passes, while 100-199 fails. A 200 passes only for first 0 with a
    // Content-Length of exactly 50.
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
        return HttpHeader::parseContentRange(m_transfer.contentRange, first, answerLast) &&
               first == m_transfer.first && answerLast == last;
    }
    // A server that ignores Range sends the whole file: only right when that is the range.
    return status == 200 && m_transfer.first == 0 &&
           m_transfer.contentLength == static_cast<int64_t>(m_transfer.size);
}

// Builds one Range value from all ranges, e.g. {0,10} and {100,5} give "0-9,100-104"; bytes sums
// their sizes for the log only. The ranges vector is reached through a pointer in m_transfer and
// in MultipartReader while the transfer runs.
RangesResult CurlHttpDownLoad::DownloadRanges(const String& path,
                                              const std::vector<ByteRange>& ranges,
                                              RangePartSink sink, void* context) {
    uint64_t bytes = 0;
    std::string range;
    for (const ByteRange& r : ranges) {
        bytes += r.size;
        range +=
            (range.empty() ? "" : ",") + std::to_string(r.first) + "-" + std::to_string(r.last());
    }
    LogInfoW(u"InnerDownload:%s%s ranges:%u size:%llu", m_baseUrl, path,
             static_cast<uint32_t>(ranges.size()), bytes);
    m_transfer = Transfer();
    m_transfer.ranges = &ranges;
    m_transfer.partSink = sink;
    m_transfer.partContext = context;
    CURLcode code = CURLE_OK;
    if (!start(path, range, code))
        return RangesResult::Failed;
    int32_t status = GetResponseCode();
    // One range, the whole file, or an error: this server wants single ranges. Nothing of
    // the answer reached the sink.
    bool refused =
        m_transfer.rejection == Rejection::Refused ||
        (!m_transfer.checked && !m_abort && (status >= 300 || (code == CURLE_OK && status != 206)));
    if (refused) {
        LogInfoW(u"ranges refused by %s[statuscode:%d]", m_baseUrl, status);
        return RangesResult::Refused;
    }
    // Complete needs a clean transfer and a reader that saw every range. A reader exists only if
    // acceptParts accepted the answer.
    if (code == CURLE_OK && m_transfer.parts && m_transfer.parts->complete())
        return RangesResult::Complete;
    if (m_transfer.rejection == Rejection::Parts) {
        report(
            String::format(u"download file failed: %s[parts:%s]", path, m_transfer.parts->error()));
    } else if (code != CURLE_OK) {
        report(String::format(u"download file failed: %s[curl:%d]", path, code));
    } else {
        report(String::format(u"download file failed: %s[parts:%s]", path,
                              std::string("the answer ended before every range")));
    }
    return RangesResult::Failed;
}

// Decides at the first body byte whether the answer to several ranges is a multipart one.
bool CurlHttpDownLoad::acceptParts() {
    // Accepts only a 206 whose Content-Type yields a boundary. The reader is built from the
    // ranges, sink and context that DownloadRanges stored.
    if (GetResponseCode() != 206)
        return false;
    std::string boundary = MultipartReader::boundaryOf(m_transfer.contentType);
    if (boundary.empty())
        return false;
    m_transfer.parts = std::make_unique<MultipartReader>(
        std::move(boundary), *m_transfer.ranges, m_transfer.partSink, m_transfer.partContext);
    return true;
}

// The _T values are microseconds, hence the division by 1e6, and negative differences clamp to 0.
// Example: pretransfer 20000, first byte 120000 and total 620000 give a wait of 0.1 s and a body
// of 0.5 s. Any failed query returns all zeros.
CurlHttpDownLoad::Timing CurlHttpDownLoad::LastTiming() {
    Timing timing;
    if (!m_handle)
        return timing;
    curl_off_t pretransfer = 0, firstByte = 0, total = 0, bytes = 0;
    if (curl_easy_getinfo(m_handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) != CURLE_OK ||
        curl_easy_getinfo(m_handle, CURLINFO_STARTTRANSFER_TIME_T, &firstByte) != CURLE_OK ||
        curl_easy_getinfo(m_handle, CURLINFO_TOTAL_TIME_T, &total) != CURLE_OK ||
        curl_easy_getinfo(m_handle, CURLINFO_SIZE_DOWNLOAD_T, &bytes) != CURLE_OK) {
        return timing;
    }
    timing.waitSeconds =
        static_cast<double>(std::max<curl_off_t>(firstByte - pretransfer, 0)) / 1e6;
    timing.bodySeconds = static_cast<double>(std::max<curl_off_t>(total - firstByte, 0)) / 1e6;
    timing.bodyBytes = static_cast<uint64_t>(std::max<curl_off_t>(bytes, 0));
    return timing;
}

// A non-zero return ends the transfer with error 42. NOPROGRESS 0 keeps this callback running even
// while no data flows.
int CurlHttpDownLoad::onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlHttpDownLoad*>(self)->m_abort ? 1 : 0;
}

// Passes the status of the last answer. When the handler is an AutoSwitchDownload, this call is
// where it switches address.
void CurlHttpDownLoad::report(const String& message) {
    if (m_handler)
        m_handler->OnHttpError(message, GetResponseCode());
    else
        debugOutput(message);
}
