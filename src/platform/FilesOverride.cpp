/*
 * Lets tests swap the process-wide Files; files() reads the replacement atomically and uses the
 * system's when it is null.
 */
#include <atomic>

#include "platform/Files.h"

namespace platform {

namespace {
std::atomic<Files*> g_replacement{nullptr};
}

Files& files() {
    Files* replacement = g_replacement.load(std::memory_order_acquire);
    return replacement ? *replacement : systemFiles();
}

Files* replaceFiles(Files* replacement) {
    // Returns the replacement in place before, which is null when the system's was in use.
    return g_replacement.exchange(replacement, std::memory_order_acq_rel);
}

}  // namespace platform
