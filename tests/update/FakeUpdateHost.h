/*
 * Records what the update workers report through UpdateHost, for tests to read during or after a
 * run. Counters and single values are atomics read directly. Errors, incomplete reasons, local
 * failures and server-list results are kept under one mutex, and the getters hand them out as
 * copies. Server-list results queue in arrival order, and TakeServerListDone removes them oldest
 * first. Progress is ignored, and GetZoneType returns whatever a test put in zoneType.
 */
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "launcher/update/ListTrust.h"
#include "launcher/update/UpdateHost.h"

// The application as the update workers see it: records what they report, the
// notifications in the order they arrived.
class FakeUpdateHost : public UpdateHost {
public:
    struct ServerListDone {
        bool ok = false;
        int32_t source = 0;
    };

    void SetError(const String& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.push_back(text);
    }
    // Only the latest state is kept.
    void SetState(int32_t value) override { state = value; }
    void SetProgress(int32_t, const String&, bool) override {}
    int32_t GetZoneType() override { return zoneType; }
    void AddDownloadedBytes(uint64_t bytes) override { downloadedBytes += bytes; }
    void MarkUpdateIncomplete(const String& reason) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_incomplete.push_back(reason);
    }
    // Only the cause is kept; the first argument is dropped.
    void ReportLocalFailure(const String&, const Status& cause) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_localFailures.push_back(cause);
    }
    void SetSelfUpdatePending() override { selfUpdatePending = true; }
    void OnUpdateFinished() override { ++updateFinished; }
    void OnRepairFinished() override { ++repairFinished; }
    void OnServerListDone(bool ok, int32_t source) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_serverListDone.push_back({ok, source});
    }
    void OnZoneStatesReady() override { ++zoneStatesReady; }
    // Only the latest failure count is kept.
    void OnDownloadRetry(int32_t failures, const String&) override { retryFailures = failures; }
    ListTrust& GetListTrust() override { return trust; }

    // A copy, so a test can read while workers still append.
    std::vector<String> Errors() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    std::vector<String> Incomplete() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_incomplete;
    }
    std::vector<Status> LocalFailures() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_localFailures;
    }
    // The oldest server-list notification not taken yet.
    std::optional<ServerListDone> TakeServerListDone() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_serverListDone.empty())
            return std::nullopt;
        // Copied before pop_front, which would destroy the front element.
        ServerListDone done = m_serverListDone.front();
        m_serverListDone.pop_front();
        return done;
    }

    // No key unless a test sets one; serials would go to the working directory.
    ListTrust trust{std::nullopt, u"listserial.txt"};
    std::atomic<int32_t> zoneType{0};
    std::atomic<int32_t> retryFailures{0};
    std::atomic<int32_t> state{0};
    std::atomic<uint64_t> downloadedBytes{0};
    std::atomic<bool> selfUpdatePending{false};
    std::atomic<int32_t> updateFinished{0};
    std::atomic<int32_t> repairFinished{0};
    std::atomic<int32_t> zoneStatesReady{0};

private:
    std::mutex m_mutex;
    std::vector<String> m_errors;
    std::vector<String> m_incomplete;
    std::vector<Status> m_localFailures;
    std::deque<ServerListDone> m_serverListDone;
};
