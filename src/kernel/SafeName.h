#pragma once

#include <string_view>

#include "kernel/Status.h"
#include "kernel/String.h"

// The one rule for names that come from packs, lists and requests before they become a
// path below a folder: relative (no leading separator, no drive), and every component,
// split at "\" and "/", is neither empty, "." nor "..", and holds no colon and no control
// character. Ok, or InvalidArgument saying why the name fails.
Status checkSafeName(std::u16string_view name);
// The same rule for UTF-8 text (request paths).
Status checkSafeName(std::string_view utf8);

inline bool isSafeName(std::u16string_view name) {
    return checkSafeName(name).ok();
}
inline bool isSafeName(const String& name) {
    return checkSafeName(name.view()).ok();
}
