/*
 * Caches connection probes of base addresses in two lists under one lock, each unreachable entry
 * carrying the monotonic time it was found. check answers from the lists, drops an expired
 * unreachable entry, then probes without the lock and records the result.
 */
#include "net/ReachabilityCache.h"

#include <algorithm>
#include <mutex>

#include "net/ProxyEnvironment.h"
#include "net/Url.h"

ReachabilityCache::ReachabilityCache(platform::Network& network, platform::Clock& clock)
    : m_network(network), m_clock(clock) {}

ReachabilityCache& ReachabilityCache::global() {
    static ReachabilityCache cache(platform::network(), platform::clock());
    return cache;
}

bool ReachabilityCache::check(const String& address) {
    {
        // The block releases the lock before the probe, which may wait up to kProbeTimeoutMs.
        ScopedLock<CLock> guard(m_lock);
        if (std::find(m_reachable.begin(), m_reachable.end(), address) != m_reachable.end())
            return true;
        auto it = std::find_if(m_unreachable.begin(), m_unreachable.end(),
                               [&](const Unreachable& u) { return u.address == address; });
        if (it != m_unreachable.end()) {
            if (m_clock.monotonicMs() - it->foundMs < kForgetUnreachableMs)
                return false;
            m_unreachable.erase(it);
        }
    }
    bool reachable = probe(address);
    ScopedLock<CLock> guard(m_lock);
    if (reachable) {
        // Another thread may have probed and recorded the address meanwhile, so each list is
        // searched again before adding.
        if (std::find(m_reachable.begin(), m_reachable.end(), address) == m_reachable.end())
            m_reachable.push_back(address);
    } else if (std::none_of(m_unreachable.begin(), m_unreachable.end(),
                            [&](const Unreachable& u) { return u.address == address; })) {
        m_unreachable.push_back({address, m_clock.monotonicMs()});
    }
    return reachable;
}

bool ReachabilityCache::probe(const String& address) {
    Url url(address.toUtf8());
    if (ProxyEnvironment::appliesTo(url))
        return true;
    return m_network.canConnect(url.host(), url.port(), kProbeTimeoutMs);
}

bool CheckConnection(const String& address) {
    return ReachabilityCache::global().check(address);
}
