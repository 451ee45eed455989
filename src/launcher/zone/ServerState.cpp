#include "launcher/zone/ServerState.h"

#include <cstring>
#include <set>

#include "kernel/Log.h"
#include "launcher/update/FileServiceParser.h"
#include "launcher/update/UpdateHost.h"
#include "launcher/zone/DownloadDeadline.h"
#include "net/DownloadText.h"

namespace {

// The abort flag stops a transfer at libcurl's next progress call, up to about a second
// after it is set: the deadline comes that much before the limit.
constexpr std::chrono::milliseconds kAbortLatency{1000};

}  // namespace

ServerState::ServerState(UpdateHost& host) : ThreadPool::Task(false), m_updateHost(host) {}

void ServerState::PrepareQuery(const FileServiceParser& serverList) {
    std::set<int32_t> realIds;
    for (const ZoneInfo& zone : serverList.GetZones()) realIds.insert(zone.realid);
    if (realIds.empty())
        return;
    String zones;
    for (int32_t id : realIds) zones += String::format(zones.empty() ? u"%d" : u",%d", id);
    int32_t port = serverList.GetVkServerPort().toInt();
    MutexLock lock(m_lock);
    m_serverHost = serverList.GetVkServerAddr();
    // Out of range would wrap into some other port: the address's own (or 80) instead.
    m_port = port > 0 && port <= 65535 ? port : 0;
    m_path = u"getzonestate?zone=" + zones;
}

bool ServerState::Queue(ThreadPool& pool) {
    if (m_running.exchange(true)) {
        LogInfoA("zone state query still running");
        return false;
    }
    pool.addTask(this);
    return true;
}

void ServerState::run() {
    String host, path;
    int32_t port;
    {
        MutexLock lock(m_lock);
        host = m_serverHost;
        port = m_port;
        path = m_path;
    }
    bool timedOut = false;
    {
        DownloadDeadline deadline(
            m_downloader, m_timeLimit > kAbortLatency ? m_timeLimit - kAbortLatency : m_timeLimit);
        Query(host, port, path);
        timedOut = deadline.expired();
    }
    if (timedOut)
        LogErrorW(u"zone state query timed out: %s%s", host, path);
    {
        MutexLock lock(m_abortLock);
        if (!m_aborted)
            m_downloader.SetAbort(false);
    }
    // Last: from here on the object may be queued again.
    m_running = false;
}

void ServerState::Query(const String& host, int32_t port, const String& path) {
    m_downloader.Close();
    if (host.empty()) {
        LogErrorA("zone state query without a server");
        return;
    }
    if (!m_downloader.Connect(host, static_cast<uint16_t>(port))) {
        m_downloader.Close();
        return;
    }
    std::string text;
    if (!downloadText(m_downloader, path, kAnswerCapacity, text) || text.empty()) {
        m_downloader.Close();
        return;
    }
    // The answer is text: it ends at its first zero byte, if any.
    MutexLock lock(m_lock);
    m_answer.assign(text.c_str(), strnlen(text.c_str(), text.size()));
    m_downloader.Close();
    m_updateHost.OnZoneStatesReady();
}

std::string ServerState::GetAnswer() const {
    MutexLock lock(m_lock);
    return m_answer;
}

void ServerState::Abort() {
    MutexLock lock(m_abortLock);
    m_aborted = true;
    m_downloader.SetAbort(true);
}

String ServerState::GetServerHost() const {
    MutexLock lock(m_lock);
    return m_serverHost;
}

int32_t ServerState::GetServerPort() const {
    MutexLock lock(m_lock);
    return m_port;
}

String ServerState::GetPath() const {
    MutexLock lock(m_lock);
    return m_path;
}
