#pragma once

#include "pack/xInPack.h"
#include "pack/xPackWinReadWriter.h"

// A reader of a pack in a local file.
class xWinInPack : public xInPack {
public:
    xWinInPack() : xInPack(&m_file) {}

private:
    xPackWinReadWriter m_file;
};
