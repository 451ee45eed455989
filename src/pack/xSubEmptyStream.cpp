/*
 * Reading an empty entry always fails with zero bytes read.
 */
#include "pack/xSubEmptyStream.h"

bool xSubEmptyStream::read(void*, uint32_t, uint32_t* got) {
    if (got)
        *got = 0;
    return false;
}
