#include "launcher/zone/DownloadDeadline.h"

#include "net/IFileDownload.h"

DownloadDeadline::DownloadDeadline(IFileDownload& downloader, std::chrono::milliseconds limit)
    : m_downloader(downloader) {
    m_timer = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_disarmed.wait_for(lock, limit, [this] { return m_done; }))
            return;
        m_expired = true;
        m_downloader.SetAbort(true);
    });
}

DownloadDeadline::~DownloadDeadline() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_disarmed.notify_all();
    m_timer.join();
}
