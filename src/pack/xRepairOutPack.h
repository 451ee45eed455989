#pragma once

#include "pack/xWinOutPack.h"

// A file writer that never reuses holes: every new or grown record is appended. Used to
// rebuild a pack without holes.
class xRepairOutPack : public xWinOutPack {
public:
    bool reuseHoles() const override { return false; }
};
