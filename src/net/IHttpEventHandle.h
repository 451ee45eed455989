#pragma once

#include <cstdint>

#include "kernel/String.h"

// Told about every failed transfer of a downloader (see IFileDownload::SetEventHandler).
class IHttpEventHandle {
public:
    // message: one line naming the path and the cause; statusCode: the HTTP status of the
    // failed transfer (0 when no answer arrived). Called on the downloading thread, from
    // inside Download or DownloadRange; the handler may Close and Connect the downloader.
    virtual void OnHttpError(const String& message, int32_t statusCode) = 0;

protected:
    ~IHttpEventHandle() = default;
};
