#pragma once

#include <ostream>

#include "kernel/String.h"

// Lets test failures show a String as text.
inline void PrintTo(const String& s, std::ostream* os) {
    *os << '"' << s.toUtf8() << '"';
}
