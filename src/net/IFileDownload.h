#pragma once

#include <cstdint>

#include "kernel/String.h"
#include "net/ByteRange.h"
#include "net/DownloadSink.h"
#include "net/IHttpEventHandle.h"

// Every byte the program receives over the network comes through this interface. A
// downloader is bound by Connect to one base address (a host with an optional folder);
// each download names a path below it. Downloads are blocking and run on the calling
// thread.
//
// Threads: one downloader is used by one thread at a time (the update gives each of its
// download threads a downloader of its own). Only SetAbort may be called from another
// thread while a download runs.
//
// Sinks: the bytes go to the sink, never to a file. Whatever the implementation does
// internally (retries, switching to a backup address), the sink sees each byte of the
// answer exactly once and in order, and never a byte of a failed or mismatching answer's
// head. After a failed download the sink may hold a prefix of the bytes asked for; the
// caller discards it.
class IFileDownload {
public:
    virtual ~IFileDownload() = default;

    // Where failures are reported, besides the return value; may be null. Not owned.
    virtual void SetEventHandler(IHttpEventHandle* handler) = 0;
    // Sets the abort flag. While it is set a running transfer stops at its next callback
    // (at most about a second later, even when no byte arrives) and new downloads fail at
    // once. Any thread may call it.
    virtual void SetAbort(bool abort) = 0;
    // Binds to a base address: "http://" is put in front of an address without a scheme
    // ("https://" and others are kept) and "/" behind it. port applies only when the
    // address names none; 0 and 80 mean the scheme's default port. Replaces an earlier
    // connection. False, with one log line, when libcurl cannot provide a handle.
    virtual bool Connect(const String& baseUrl, uint16_t port) = 0;
    // Releases the connection; downloads fail until the next Connect.
    virtual void Close() = 0;
    // The operating system's error of the last transfer; informational.
    virtual int32_t GetOsErrno() = 0;
    // The HTTP status of the last transfer: 0 before any answer or for non-HTTP addresses.
    virtual int32_t GetResponseCode() = 0;
    // The path of the last download.
    virtual String GetPath() = 0;
    // Connect time-out in seconds for later connections; 10 by default.
    virtual void SetConnectTimeout(int32_t seconds) = 0;
    // Fetches bytes pos .. pos + size - 1 of the file at path (below the base address).
    // True only when exactly size bytes, the ones asked for, reached the sink: a 206 answer
    // whose Content-Range names that range, or a 200 answer whose body is exactly those
    // bytes (pos 0, the whole file). Any other answer fails before the sink sees a byte,
    // so a sink that writes into a caller's buffer of size bytes never overflows it.
    // size 0 succeeds without a transfer.
    virtual bool DownloadRange(const String& path, uint32_t pos, uint32_t size, DownloadSink sink,
                               void* context) = 0;
    // Fetches several ranges of the file at path in one request (Range: bytes=a-b,c-d,...)
    // and hands each range's bytes to the sink under its index as they arrive. The ranges
    // are ascending and do not overlap or touch. Every part of the answer must name one of
    // them; anything else fails the request. A server that answers with one range, the
    // whole file or an error status is Refused before the sink sees a byte: ask it for
    // single ranges instead. No retry happens inside: after Failed the caller asks again
    // for the ranges that did not arrive whole.
    virtual RangesResult DownloadRanges(const String& path, const std::vector<ByteRange>& ranges,
                                        RangePartSink sink, void* context) = 0;
    // Fetches the whole file at path (below the base address); the path may carry a query.
    // True for a status from 200 to 299, or 0 for non-HTTP addresses.
    virtual bool Download(const String& path, DownloadSink sink, void* context) = 0;
};
