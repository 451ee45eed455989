#pragma once

#include <cstdint>

// Receives the body of a transfer block by block, in order, with the context the caller
// handed to the download. Returns true when it took the whole block; false ends the
// transfer as failed and the block counts as not delivered (a retry hands it over again).
using DownloadSink = bool (*)(const void* data, uint32_t size, void* context);

// The usual sink: context is a Stream*; the block is written at the stream's position.
// A memory stream over a fixed buffer refuses a block that would pass its capacity.
bool appendToStream(const void* data, uint32_t size, void* context);
