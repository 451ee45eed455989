#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "kernel/Mutex.h"
#include "kernel/String.h"
#include "kernel/ThreadPool.h"
#include "net/CurlHttpDownLoad.h"

class FileServiceParser;
class UpdateHost;

// The zone-state query: asks the vkserver for the states of the server list's zones and
// keeps the raw answer, which the front end applies with FileServiceParser::ApplyZoneStates
// when kZoneStateReady arrives. A member of the main logic, queued on its worker pool for
// each query (never deleted by the pool).
//
// Threads: PrepareQuery, Queue and GetAnswer on the front end's thread, run() on a pool
// thread; the query's address and the answer are guarded by one lock. At most one query is
// queued or running at a time, and one ends within kTimeLimit, so a stalled zone server
// never holds more than one worker thread, and not for long.
class ServerState : public ThreadPool::Task {
public:
    static constexpr uint32_t kAnswerCapacity = 1u << 20;
    static constexpr std::chrono::milliseconds kTimeLimit{10000};

    explicit ServerState(UpdateHost& host);

    // Takes the vkserver address and the distinct realids of the zones ("getzonestate?zone=
    // 3,7,12", ascending). A list without zones leaves the earlier query in place.
    void PrepareQuery(const FileServiceParser& serverList) EXCLUDES(m_lock);
    // Queues the query unless one is still queued or running; false then.
    bool Queue(ThreadPool& pool);
    // Performs the query; on an answer with a body, stores it and posts kZoneStateReady.
    void run() override;
    // The body of the last successful answer.
    std::string GetAnswer() const;
    // Makes a running query stop soon and later ones end at once; for the main logic's
    // shutdown.
    void Abort();

    bool IsRunning() const { return m_running.load(); }
    String GetServerHost() const;
    int32_t GetServerPort() const;
    String GetPath() const;
    // A shorter limit lets tests of a stalled server finish quickly.
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

private:
    void Query(const String& host, int32_t port, const String& path);

    UpdateHost& m_updateHost;
    mutable Mutex m_lock;
    int32_t m_port GUARDED_BY(m_lock) = 80;
    String m_serverHost GUARDED_BY(m_lock);
    String m_path GUARDED_BY(m_lock);
    std::string m_answer GUARDED_BY(m_lock);
    CurlHttpDownLoad m_downloader;
    std::atomic<bool> m_running{false};
    Mutex m_abortLock;  // orders Abort with run()'s clearing of a deadline's abort
    bool m_aborted GUARDED_BY(m_abortLock) = false;
    std::chrono::milliseconds m_timeLimit = kTimeLimit;
};
