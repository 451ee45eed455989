#pragma once

#include <memory>
#include <string>

#include "kernel/Singleton.h"
#include "kernel/ThreadPool.h"

// The base of a statistics sender: it names the machine, makes sure the network is ready
// and runs its work on a thread pool. Creating one makes it the process-wide reporter
// (Reporter::instance()); destroying it clears that again.
class Reporter : public Singleton<Reporter> {
public:
    // Send's method and encoding values.
    static constexpr int kGet = 0;
    static constexpr int kPost = 1;
    static constexpr int kEncodingAnsi = 4;  // code page 936
    static constexpr int kEncodingUtf8 = 5;

    // pool is borrowed and must outlive the reporter; without one the reporter makes its
    // own pool "report" with one thread.
    Reporter(const std::string& name, ThreadPool* pool);
    ~Reporter() override;

    // Sends parameters to address; the result is libcurl's code, 0 for success. The base
    // sends nothing and answers -1.
    virtual int Send(const std::string& address, const std::string& parameters, int method,
                     int encoding);

    const std::string& machineId() const { return m_machineId; }
    const std::string& name() const { return m_name; }
    ThreadPool* pool() const { return m_pool; }
    bool ownsPool() const { return m_ownedPool != nullptr; }

private:
    std::string m_machineId;
    std::string m_name;
    ThreadPool* m_pool;
    std::unique_ptr<ThreadPool> m_ownedPool;
};

// Prepares the process for network use (libcurl's global set-up, which on other systems
// also starts the socket library). Once per process; later calls answer at once. False,
// with one error line, when that failed.
bool StartSockets();
