#pragma once

#include <cstdint>

#include "kernel/String.h"

// The query key that names a pack's current version in requests, so that caches between the
// launcher and the server never answer with an older pack.
class RequestKeySource {
public:
    virtual ~RequestKeySource() = default;
    // The list code of the entry with this path; the list's time when none matches.
    virtual uint32_t RequestKey(const String& path) const = 0;
};
