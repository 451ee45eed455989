/*
 * Adapts a Stream to the sink signature; a refused write ends the transfer.
 */
#include "net/DownloadSink.h"

#include "kernel/Stream.h"

bool appendToStream(const void* data, uint32_t size, void* context) {
    return static_cast<Stream*>(context)->write(data, size);
}
