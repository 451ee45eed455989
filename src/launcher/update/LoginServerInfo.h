#pragma once

#include "kernel/String.h"

// A login entry of the server list: one address for each of the two kinds of network the
// player chooses between.
struct LoginServerInfo {
    String dxAddr;
    String dxPort;
    String wtAddr;
    String wtPort;
};
