#pragma once

#include <cstdint>

#include "kernel/String.h"

// One zone of the server list, in document order.
struct ZoneInfo {
    String name;         // shown to the player
    String suffix;       // kept, not used by the update
    String patch;        // key of the zone's patch server entry, also names its version text
    String login;        // key of the zone's login entry
    int32_t realid = 0;  // the zone-state service's number; several zones may share it
    int32_t id = 0;      // the number the player selects
    int32_t state = 0;   // 0 until a zone-state reply names realid
};
