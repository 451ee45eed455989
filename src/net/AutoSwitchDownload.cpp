/*
 * Wraps one CurlHttpDownLoad and retries failed transfers. The inner downloader reports its
 * failures to OnHttpError, which closes the handle and connects the next backup or the primary
 * before the loop tries again. Relay sits between the inner downloader and the caller's sink, so a
 * retried Download drops bytes already delivered. A single consecutive-failure count caps retries
 * for all three download methods and feeds the retry observer. SetAddresses resets the address
 * cursor and the count, and ConnectFirstReachable makes the first connection.
 */
#include "net/AutoSwitchDownload.h"

#include <algorithm>

#include "kernel/Log.h"
#include "net/ReachabilityCache.h"

namespace {

// Between the inner downloader and the caller's sink: drops the bytes an earlier attempt
// already delivered and counts the ones the caller's sink takes.
struct Relay {
    DownloadSink sink;
    void* context;
    uint64_t skip = 0;
    uint64_t taken = 0;
};

// Example: with skip 1000 and two 600-byte blocks, the first block is dropped whole (skip becomes
// 400, true without calling the sink). The second loses its first 400 bytes and the sink gets 200.
// taken counts only bytes the sink accepted, so a refused block adds nothing.
bool relay(const void* data, uint32_t size, void* context) {
    auto* r = static_cast<Relay*>(context);
    auto* bytes = static_cast<const char*>(data);
    if (r->skip > 0) {
        // The min with size keeps dropped within the block, so the cast loses nothing even when
        // skip exceeds 4 GiB.
        uint32_t dropped = static_cast<uint32_t>(std::min<uint64_t>(r->skip, size));
        r->skip -= dropped;
        bytes += dropped;
        size -= dropped;
        // A block that was skipped entirely still counts as taken, so the inner downloader goes on
        // with the transfer.
        if (size == 0)
            return true;
    }
    if (!r->sink(bytes, size, r->context))
        return false;
    r->taken += size;
    return true;
}

}  // namespace

// Registering this object as the inner handler is what routes failure reports into OnHttpError
// between retries.
AutoSwitchDownload::AutoSwitchDownload() : m_inner(std::make_unique<CurlHttpDownLoad>()) {
    m_inner->SetEventHandler(this);
    m_inner->SetConnectTimeout(m_connectTimeout);
}

AutoSwitchDownload::~AutoSwitchDownload() = default;

// The caller's handler replaces this object on the inner downloader; from then on the inner
// failures reach that handler instead of OnHttpError here.
void AutoSwitchDownload::SetEventHandler(IHttpEventHandle* handler) {
    m_inner->SetEventHandler(handler);
}

void AutoSwitchDownload::SetAbort(bool abort) {
    m_inner->SetAbort(abort);
}

bool AutoSwitchDownload::Connect(const String& baseUrl, uint16_t port) {
    return m_inner->Connect(baseUrl, port);
}

void AutoSwitchDownload::Close() {
    m_inner->Close();
}

int32_t AutoSwitchDownload::GetOsErrno() {
    return m_inner->GetOsErrno();
}

int32_t AutoSwitchDownload::GetResponseCode() {
    return m_inner->GetResponseCode();
}

String AutoSwitchDownload::GetPath() {
    return m_inner->GetPath();
}

void AutoSwitchDownload::SetConnectTimeout(int32_t seconds) {
    m_connectTimeout = seconds;
    m_inner->SetConnectTimeout(seconds);
}

// Every attempt fetches the whole file again. delivered, the bytes the sink has accepted across
// attempts, becomes the next Relay's skip. Example: attempt one delivers 5000 bytes and fails;
// attempt two drops its first 5000 bytes and forwards the rest.
bool AutoSwitchDownload::Download(const String& path, DownloadSink sink, void* context) {
    uint64_t delivered = 0;
    while (m_failures < kMaxFailures) {
        Relay r{sink, context, delivered};
        bool ok = m_inner->Download(path, relay, &r);
        delivered += r.taken;
        if (ok && r.skip > 0) {
            // The file is now shorter than what the sink already holds: no retry can
            // make those bytes right.
            LogErrorW(u"download file failed: %s[shorter than before]", path);
            return false;
        }
        if (ok) {
            countSuccess();
            return true;
        }
        // The address switch itself happened in OnHttpError when the inner downloader reported the
        // failure; here the failure only counts.
        if (!m_autoSwitch || m_inner->IsAborted())
            return false;
        countFailure();
    }
    return false;
}

// Each retry asks only for what the sink has not taken, so Relay skips nothing. Example: after 300
// of 1000 bytes at pos 5000, the next request is pos 5300, size 700.
bool AutoSwitchDownload::DownloadRange(const String& path, uint32_t pos, uint32_t size,
                                       DownloadSink sink, void* context) {
    uint32_t delivered = 0;
    while (m_failures < kMaxFailures) {
        Relay r{sink, context};
        bool ok = m_inner->DownloadRange(path, pos + delivered, size - delivered, relay, &r);
        delivered += static_cast<uint32_t>(r.taken);
        // A failure reported after the sink already took all size bytes still ends the range
        // successfully.
        if (ok || delivered == size) {
            countSuccess();
            return true;
        }
        // Only an abort stops these retries early.
        if (m_inner->IsAborted())
            return false;
        countFailure();
    }
    return false;
}

// The observer gets the new count and GetBaseUrl, which by now names the address OnHttpError
// switched to.
void AutoSwitchDownload::countFailure() {
    ++m_failures;
    if (m_onRetry)
        m_onRetry(m_failures, GetBaseUrl());
}

// The observer hears 0 only when a success ends a run of failures.
void AutoSwitchDownload::countSuccess() {
    bool hadFailed = m_failures > 0;
    m_failures = 0;
    if (hadFailed && m_onRetry)
        m_onRetry(0, GetBaseUrl());
}

RangesResult AutoSwitchDownload::DownloadRanges(const String& path,
                                                const std::vector<ByteRange>& ranges,
                                                RangePartSink sink, void* context) {
    // With the cap reached, no request goes out.
    if (m_failures >= kMaxFailures)
        return RangesResult::Failed;
    RangesResult result = m_inner->DownloadRanges(path, ranges, sink, context);
    // Refused leaves the count unchanged, and so does a failure while aborted.
    if (result == RangesResult::Complete)
        countSuccess();
    else if (result == RangesResult::Failed && !m_inner->IsAborted())
        countFailure();
    return result;
}

// If no address connects, the inner downloader stays closed. Its next attempt then fails in start
// without a request and reports again, which triggers another switch.
void AutoSwitchDownload::OnHttpError(const String& message, int32_t statusCode) {
    LogErrorW(u"launcher http error:%d %s", statusCode, message);
    if (!m_autoSwitch)
        return;
    m_inner->Close();
    SwitchToNextAddress();
}

// Example with backups A, B: from A (index 0) the next is B; from B, SwitchNextUrl(2) finds none
// and the primary is tried; from the primary (-1), SwitchNextUrl(0) starts at A.
bool AutoSwitchDownload::SwitchToNextAddress() {
    LogInfoW(u"SwitchNextUrl:m_curBackUrl=%d", m_curBackUrl + 1);
    if (SwitchNextUrl(m_curBackUrl + 1))
        return true;
    if (!ConnectPrimary())
        return false;
    // Back on the primary: the next failure walks the backups from the first again.
    m_curBackUrl = -1;
    return true;
}

bool AutoSwitchDownload::SwitchNextUrl(int32_t first) {
    // std::max maps -1, or any negative start, to the first backup.
    for (size_t i = static_cast<size_t>(std::max(first, 0)); i < m_backupUrls.size(); ++i) {
        const String& url = m_backupUrls[i];
        // A backup must pass CheckConnection before Connect is tried; one that fails either check
        // is logged and skipped.
        if (CheckConnection(url) && m_inner->Connect(url, m_port)) {
            m_curBackUrl = static_cast<int32_t>(i);
            return true;
        }
        LogErrorW(u"Connect:%s failured", url);
    }
    return false;
}

bool AutoSwitchDownload::ConnectPrimary() {
    if (CheckConnection(m_primaryUrl) && m_inner->Connect(m_primaryUrl, m_port))
        return true;
    LogErrorW(u"Connect:%s failured", m_primaryUrl);
    return false;
}

// The Close matters when CheckConnection rejects the primary and Connect is never called: without
// it, the handle to the previous address would stay open.
bool AutoSwitchDownload::ConnectFirstReachable() {
    m_inner->Close();
    if (ConnectPrimary()) {
        m_curBackUrl = -1;
        return true;
    }
    return SwitchNextUrl(0);
}

void AutoSwitchDownload::SetAddresses(const String& primary, std::vector<String> backups,
                                      uint16_t port) {
    m_primaryUrl = primary;
    m_backupUrls = std::move(backups);
    m_port = port;
    m_curBackUrl = -1;
    m_failures = 0;
}
