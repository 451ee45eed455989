#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class IFileDownload;

// Sets the downloader's abort flag when the limit has passed and the deadline is still
// alive, so that a stalled server cannot hold the calling thread much longer than that.
// The flag stays set: the owner clears it when it may download again.
class DownloadDeadline {
public:
    DownloadDeadline(IFileDownload& downloader, std::chrono::milliseconds limit);
    // Disarms the deadline and waits for its timer thread.
    ~DownloadDeadline();
    DownloadDeadline(const DownloadDeadline&) = delete;
    DownloadDeadline& operator=(const DownloadDeadline&) = delete;

    bool expired() const { return m_expired.load(); }

private:
    IFileDownload& m_downloader;
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_done = false;  // guarded by m_mutex
    std::atomic<bool> m_expired{false};
    std::thread m_timer;
};
