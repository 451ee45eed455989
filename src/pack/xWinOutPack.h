#pragma once

#include "pack/xOutPack.h"
#include "pack/xPackWinReadWriter.h"

// A writer of a pack in a local file. Destroying it without close() leaves the directory on
// disk as it was: records written since are unreachable holes.
class xWinOutPack : public xOutPack {
public:
    xWinOutPack() : xOutPack(&m_file) {}

private:
    xPackWinReadWriter m_file;
};
