/*
 * Stands in for the launcher's main logic when testing update workers: each report is stored where
 * a test can read it, and the window messages go to a real FrontEndQueue. Workers call in from
 * their own threads, so counters and flags are atomics and the two text lists sit behind one
 * mutex. Errors and Incomplete return copies taken under that lock.
 */
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "launcher/FrontEndQueue.h"
#include "launcher/UpdateHost.h"

// The main logic as the update workers see it: records what they report and hands their
// window messages to a real FrontEndQueue that the test takes them from.
class FakeUpdateHost : public UpdateHost {
public:
    void SetError(const String& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.push_back(text);
    }
    void SetState(int32_t value) override { state = value; }
    // Progress reports are dropped, so no test here can check them.
    void SetProgress(int32_t, const String&, bool) override {}
    int32_t GetZoneType() override { return zoneType; }
    void AddDownloadedBytes(uint64_t bytes) override { downloadedBytes += bytes; }
    void MarkUpdateIncomplete(const String& reason) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_incomplete.push_back(reason);
    }
    void SetSelfUpdatePending() override { selfUpdatePending = true; }
    void OnUpdateFinished() override { ++updateFinished; }
    void OnRepairFinished() override { ++repairFinished; }
    FrontEnd* GetFrontEnd() override { return &frontEnd; }

    // Returns a copy so the caller can read it while workers keep adding.
    std::vector<String> Errors() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    std::vector<String> Incomplete() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_incomplete;
    }

    FrontEndQueue frontEnd;
    std::atomic<int32_t> zoneType{0};
    std::atomic<int32_t> state{0};
    std::atomic<uint64_t> downloadedBytes{0};
    std::atomic<bool> selfUpdatePending{false};
    std::atomic<int32_t> updateFinished{0};
    std::atomic<int32_t> repairFinished{0};

private:
    std::mutex m_mutex;
    std::vector<String> m_errors;
    std::vector<String> m_incomplete;
};
