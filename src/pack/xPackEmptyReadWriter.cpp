/*
 * Reports a successful read of zero bytes, clearing got when given.
 */
#include "pack/xPackEmptyReadWriter.h"

bool xPackEmptyReadWriter::read(void*, uint32_t, uint32_t* got) {
    if (got)
        *got = 0;
    return true;
}
