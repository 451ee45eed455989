#pragma once

#include <cstddef>
#include <string>

#include "kernel/String.h"

class IFileDownload;

// Downloads the body at path into text. False when the transfer failed or the body grew
// beyond limit bytes: a text read whole from a server is not trusted with more memory.
bool downloadText(IFileDownload& downloader, const String& path, size_t limit, std::string& text);
