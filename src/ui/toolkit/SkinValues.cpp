/*
 * Turns layout attribute strings into Qt values. The rect, size and margin lists share one comma
 * splitter. Colours accept only #RRGGBB and #AARRGGBB. Alignment ORs the named flags together and
 * falls back when no name is recognised.
 */
#include "ui/toolkit/SkinValues.h"

#include <QStringList>
#include <QVector>

namespace dui {

namespace {

QVector<int> numbers(const QString& text, int count) {
    QVector<int> values;
    // A part that is not an integer reads as 0.
    for (const QString& part : text.split(u',')) values.append(part.trimmed().toInt());
    // Pads short lists with zeros and drops extra parts, so the callers' fixed indexes are always
    // in range: "10,20" read as a rect gives 10,20,0,0.
    values.resize(count);
    return values;
}

}  // namespace

QRect SkinValues::rect(const QString& text) {
    QVector<int> v = numbers(text, 4);
    return QRect(v[0], v[1], v[2], v[3]);
}

QSize SkinValues::size(const QString& text) {
    QVector<int> v = numbers(text, 2);
    return QSize(v[0], v[1]);
}

QMargins SkinValues::margins(const QString& text) {
    QVector<int> v = numbers(text, 4);
    return QMargins(v[0], v[1], v[2], v[3]);
}

QColor SkinValues::color(const QString& text) {
    QString t = text.trimmed();
    // The length counts the '#': 7 for #RRGGBB and 9 for #AARRGGBB. Any other form, including an
    // empty string, gives an invalid colour.
    if (!t.startsWith(u'#') || (t.size() != 7 && t.size() != 9))
        return QColor();
    bool ok = false;
    uint value = t.mid(1).toUInt(&ok, 16);
    if (!ok)
        return QColor();
    // Six digits leave the alpha byte at zero, so it is forced to opaque; eight digits carry their
    // own alpha.
    return t.size() == 7 ? QColor::fromRgb(value | 0xFF000000u) : QColor::fromRgba(value);
}

bool SkinValues::boolean(const QString& text) {
    // Only the exact strings "true" and "1" count; "True", "yes" and empty text are false.
    return text == QStringLiteral("true") || text == QStringLiteral("1");
}

int SkinValues::alignment(const QString& text, int fallback) {
    if (text.isEmpty())
        return fallback;
    int flags = 0;
    for (const QString& part : text.split(u'|')) {
        QString p = part.trimmed();
        if (p == QStringLiteral("left"))
            flags |= Qt::AlignLeft;
        else if (p == QStringLiteral("right"))
            flags |= Qt::AlignRight;
        else if (p == QStringLiteral("center"))
            flags |= Qt::AlignHCenter;
        else if (p == QStringLiteral("top"))
            flags |= Qt::AlignTop;
        else if (p == QStringLiteral("bottom"))
            flags |= Qt::AlignBottom;
        else if (p == QStringLiteral("vcenter"))
            flags |= Qt::AlignVCenter;
    }
    // Unknown words are ignored; if none is recognised the fallback is returned.
    return flags ? flags : fallback;
}

}  // namespace dui
