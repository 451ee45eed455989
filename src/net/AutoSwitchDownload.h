#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/CurlHttpDownLoad.h"
#include "net/IFileDownload.h"
#include "net/IHttpEventHandle.h"

// A downloader with a primary base address and backup addresses. When a transfer fails
// it reconnects its inner CurlHttpDownLoad to the next reachable address (see
// OnHttpError) and tries again: up to kMaxFailures consecutive failed transfers; a
// success sets the count back to 0. Once the count has reached kMaxFailures every
// download fails at once, without network activity, until SetAddresses.
//
// A retry never hands the sink a byte twice: DownloadRange asks the next address for the
// rest of the range after the bytes the sink already took; Download fetches the file
// again and passes on only the bytes after those. So a sink that writes into a fixed
// buffer of size bytes receives exactly the range, in order, and never overflows.
//
// Use: one object per thread (the update's four download threads each own one); only
// SetAbort may be called from another thread. Set-up by the owner:
//     dl.SetAddresses(primary, backups, 80);
//     if (!dl.ConnectFirstReachable()) give up;
//     dl.DownloadRange(...) / dl.Download(...), as often as needed.
class AutoSwitchDownload : public IFileDownload, public IHttpEventHandle {
public:
    static constexpr int32_t kMaxFailures = 10;
    // Told on the downloading thread whenever the count of consecutive failures changes: the
    // count (0 after a success that followed failures) and the base address the next try
    // goes to. A front end shows it as "try n of 10".
    using RetryObserver = std::function<void(int32_t failures, const String& address)>;

    AutoSwitchDownload();
    ~AutoSwitchDownload() override;

    void SetEventHandler(IHttpEventHandle* handler) override;
    void SetAbort(bool abort) override;
    bool Connect(const String& baseUrl, uint16_t port) override;
    void Close() override;
    int32_t GetOsErrno() override;
    int32_t GetResponseCode() override;
    String GetPath() override;
    void SetConnectTimeout(int32_t seconds) override;
    // Retries after every failure, whatever the auto-switch flag says.
    bool DownloadRange(const String& path, uint32_t pos, uint32_t size, DownloadSink sink,
                       void* context) override;
    // With the auto-switch flag off, the first failure ends the download.
    bool Download(const String& path, DownloadSink sink, void* context) override;
    // One attempt; a failure counts and switches the address like any other, a refusal
    // does neither.
    RangesResult DownloadRanges(const String& path, const std::vector<ByteRange>& ranges,
                                RangePartSink sink, void* context) override;

    // The inner downloader reports each failed transfer here: logs
    // "launcher http error:%d %s" and, with the auto-switch flag on, closes the inner
    // downloader and calls SwitchToNextAddress.
    void OnHttpError(const String& message, int32_t statusCode) override;

    // Connects to the first reachable backup from index first on; logs
    // "Connect:%s failured" for each one that is not. False when none is left.
    bool SwitchNextUrl(int32_t first);
    // After a failure: logs "SwitchNextUrl:m_curBackUrl=%d", moves to the next reachable
    // backup after the one in use, else back to the primary address. False when no
    // address could be connected.
    bool SwitchToNextAddress();
    // Connects to the primary address when it is reachable; logs "Connect:%s failured"
    // otherwise.
    bool ConnectPrimary();
    // The owner's set-up before its first download: Close, then the primary address when
    // reachable, else the first reachable backup.
    bool ConnectFirstReachable();

    // Replaces the addresses (backups are tried in their order); marks no backup in use
    // and sets the failure count back to 0. Does not connect.
    void SetAddresses(const String& primary, std::vector<String> backups, uint16_t port);
    // Set before the first download; see RetryObserver.
    void SetRetryObserver(RetryObserver observer) { m_onRetry = std::move(observer); }
    // When off, a failed transfer neither switches the address nor retries a Download.
    void SetAutoSwitch(bool on) { m_autoSwitch = on; }
    bool GetAutoSwitch() const { return m_autoSwitch; }
    const String& GetPrimaryUrl() const { return m_primaryUrl; }
    const std::vector<String>& GetBackupUrls() const { return m_backupUrls; }
    uint16_t GetPort() const { return m_port; }
    // The index of the backup in use; -1 while the primary address is.
    int32_t GetCurBackUrl() const { return m_curBackUrl; }
    int32_t GetFailureCount() const { return m_failures; }
    // The base address the inner downloader is connected to.
    const String& GetBaseUrl() const { return m_inner->GetBaseUrl(); }
    CurlHttpDownLoad::Timing LastTiming() { return m_inner->LastTiming(); }

private:
    void countFailure();
    void countSuccess();

    uint16_t m_port = 80;
    String m_primaryUrl;
    std::vector<String> m_backupUrls;
    int32_t m_curBackUrl = -1;
    int32_t m_connectTimeout = 10;
    bool m_autoSwitch = true;
    int32_t m_failures = 0;
    std::unique_ptr<CurlHttpDownLoad> m_inner;
    RetryObserver m_onRetry;
};
