#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

namespace dui {

// Attribute values of the layout files: "x,y,width,height", "left,top,right,bottom",
// "#AARRGGBB" or "#RRGGBB", "true"/"false", "left|vcenter".
struct SkinValues {
    static QRect rect(const QString& text);
    static QSize size(const QString& text);
    static QMargins margins(const QString& text);
    static QColor color(const QString& text);  // invalid when empty or malformed
    static bool boolean(const QString& text);
    static int alignment(const QString& text, int fallback);
};

}  // namespace dui
