#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/CLock.h"
#include "kernel/Mutex.h"
#include "kernel/String.h"
#include "platform/Clock.h"
#include "platform/Network.h"

// Remembers which base addresses answered a connection probe, so that the downloaders of
// all threads probe an address once. A reachable address stays remembered for the life
// of the process; an unreachable one is forgotten after kForgetUnreachableMs, so that an
// update after a network blip can succeed without restarting the program. Addresses are
// compared as whole texts, case-sensitively.
//
// The probe is a TCP connection to the address's host and port (80, or 443 for https,
// unless the address names one). When the environment routes the address through a proxy
// the direct probe would say nothing about the path libcurl takes: such an address counts
// as reachable without a probe.
//
// Every thread may call check. The lock guards only the lists; the probe runs outside
// it, so two threads may probe one address at once and both record the same answer.
class ReachabilityCache {
public:
    static constexpr uint64_t kForgetUnreachableMs = 30000;
    static constexpr uint32_t kProbeTimeoutMs = 5000;

    ReachabilityCache(platform::Network& network, platform::Clock& clock);
    ReachabilityCache(const ReachabilityCache&) = delete;
    ReachabilityCache& operator=(const ReachabilityCache&) = delete;

    // The process-wide cache over the system's network and clock.
    static ReachabilityCache& global();

    // Whether address answers; probes only when the cache holds no current answer.
    bool check(const String& address) EXCLUDES(m_lock);

private:
    struct Unreachable {
        String address;
        uint64_t foundMs;
    };

    bool probe(const String& address) EXCLUDES(m_lock);

    platform::Network& m_network;
    platform::Clock& m_clock;
    CLock m_lock;
    std::vector<String> m_reachable GUARDED_BY(m_lock);
    std::vector<Unreachable> m_unreachable GUARDED_BY(m_lock);
};

// The owners' reachability test of a base address, over the process-wide cache.
bool CheckConnection(const String& address);
