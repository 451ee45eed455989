#pragma once

#include <QString>

#include "kernel/String.h"

// Between the kernel's String and Qt's QString (both UTF-16).
inline QString toQString(const String& text) {
    return QString::fromStdU16String(text.str());
}

inline String fromQString(const QString& text) {
    return String(text.toStdU16String());
}
