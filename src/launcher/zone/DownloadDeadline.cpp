/*
 * Starts one timer thread per deadline, which waits on the condition variable until the deadline
 * passes or the destructor disarms it, and aborts the download only in the first case.
 */
#include "launcher/zone/DownloadDeadline.h"

#include "net/IFileDownload.h"

DownloadDeadline::DownloadDeadline(IFileDownload& downloader, std::chrono::milliseconds limit)
    : m_downloader(downloader) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    m_timer = std::thread([this, deadline]() EXCLUDES(m_mutex) {
        MutexLock lock(m_mutex);
        // The loop absorbs spurious wake-ups: it leaves only once disarmed or when waitUntil
        // returns false because the deadline passed.
        bool timedOut = false;
        while (!m_done && !timedOut) timedOut = !m_disarmed.waitUntil(m_mutex, deadline);
        if (m_done)
            return;
        m_expired = true;
        m_downloader.SetAbort(true);
    });
}

DownloadDeadline::~DownloadDeadline() {
    {
        MutexLock lock(m_mutex);
        // Set under the lock, so the timer cannot miss it between its test and its wait.
        m_done = true;
    }
    m_disarmed.notifyAll();
    m_timer.join();
}
