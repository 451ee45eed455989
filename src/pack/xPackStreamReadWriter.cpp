/*
 * Opening marks the caller's stream usable and rewinds it to 0.
 */
#include "pack/xPackStreamReadWriter.h"

bool xPackStreamReadWriter::open(const String&, uint8_t) {
    m_open = true;
    return m_stream->seek(0);
}
