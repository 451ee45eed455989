#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "kernel/CondVar.h"
#include "kernel/Mutex.h"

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
    Mutex m_mutex;
    CondVar m_disarmed;
    bool m_done GUARDED_BY(m_mutex) = false;
    std::atomic<bool> m_expired{false};
    std::thread m_timer;
};
