/*
 * Sets up the reporter's machine id and worker pool at construction and starts the network through
 * the process-wide libcurl set-up.
 */
#include "launcher/report/Reporter.h"

#include "kernel/Log.h"
#include "launcher/report/Collectors.h"
#include "net/CurlGlobal.h"

Reporter::Reporter(const std::string& name, ThreadPool* pool)
    : m_machineId(GetMachineId()), m_name(name), m_pool(pool) {
    if (!m_pool) {
        m_ownedPool = std::make_unique<ThreadPool>(String(u"report"));
        m_ownedPool->start(1);
        m_pool = m_ownedPool.get();
    }
    // The result is not kept; a failure leaves only its log line.
    StartSockets();
}

Reporter::~Reporter() = default;

int Reporter::Send(const std::string&, const std::string&, int, int) {
    return -1;
}

bool StartSockets() {
    if (CurlGlobal::ensure())
        return true;
    LogErrorA("WSAStartup Error");
    return false;
}
