#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

namespace dui {

// One layout file of the skin, parsed: the window's attributes, its fonts and its control
// tree. See docs/skin-format.md for the format.
class SkinLayout {
public:
    struct Node {
        QString kind;  // element name: Button, Label, Option ...
        QMap<QString, QString> attributes;
        QList<Node> children;
        QString attribute(const QString& name, const QString& fallback = QString()) const {
            return attributes.value(name, fallback);
        }
    };
    struct Font {
        QString family;
        int pixelSize = 12;
        bool bold = false;
    };

    // False with a reason (line and message) when the text is not a usable layout.
    bool parse(const QByteArray& xml, QString* reason);
    static bool check(const QByteArray& xml, QString* reason);

    const Node& window() const { return m_window; }
    QSize size() const { return m_size; }
    const QMap<int, Font>& fonts() const { return m_fonts; }

private:
    Node m_window;
    QSize m_size;
    QMap<int, Font> m_fonts;
};

}  // namespace dui
