#pragma once

#include <functional>
#include <string_view>

#include "kernel/Status.h"
#include "kernel/String.h"

// Replacing a file so that a crash, a full disk or a refused rename leaves either the old
// file or the new one, never a torn one.

// `write` makes the new file at temp, beside path (a leftover of that name is removed
// first); on success it is renamed over path in one step. Any failure removes the
// temporary and leaves path as it was; the status says why.
Status replaceThroughTemporary(const String& path, const String& temp,
                               const std::function<Status(const String& temp)>& write);

// Writes bytes to path + tempSuffix, forces them to the disk, checks the size, lets
// prepare (may be empty) adjust the temporary (permissions), then renames it over path.
Status writeFileReplacing(const String& path, std::string_view bytes, const String& tempSuffix,
                          const std::function<void(const String& temp)>& prepare = {});
