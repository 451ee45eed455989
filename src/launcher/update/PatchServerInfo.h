#pragma once

#include "kernel/String.h"

// A patch server entry of the server list.
struct PatchServerInfo {
    String addr;     // base address
    String reserve;  // backup base addresses, separated by ";"
    String path;     // directory on the patch server
};
