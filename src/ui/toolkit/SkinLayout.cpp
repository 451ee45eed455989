/*
 * Parses one layout file with tinyxml2 into a Node tree and then validates it. The root must be
 * Window and must have a positive size. Font children of the root are moved into an id-keyed font
 * table, so only controls remain in the tree that SkinBuilder walks. check runs the same parse on
 * a throwaway layout, to test bytes without keeping the result.
 */
#include "ui/toolkit/SkinLayout.h"

#include <tinyxml2.h>

#include "ui/toolkit/SkinValues.h"

namespace dui {

namespace {

SkinLayout::Node readNode(const tinyxml2::XMLElement* e) {
    SkinLayout::Node node;
    node.kind = QString::fromUtf8(e->Name());
    // Attribute names are unique in well-formed XML, so insert never overwrites here.
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
        node.attributes.insert(QString::fromUtf8(a->Name()), QString::fromUtf8(a->Value()));
    // Only element children are kept; text and comments between elements are dropped.
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
        node.children.append(readNode(c));
    return node;
}

}  // namespace

bool SkinLayout::parse(const QByteArray& xml, QString* reason) {
    tinyxml2::XMLDocument doc;
    // A file the archive lacks reaches here as empty bytes, so it is reported as "missing" rather
    // than as a parse error.
    if (xml.isEmpty()) {
        *reason = QStringLiteral("missing");
        return false;
    }
    if (doc.Parse(xml.constData(), static_cast<size_t>(xml.size())) != tinyxml2::XML_SUCCESS) {
        *reason = QStringLiteral("line %1: %2")
                      .arg(doc.ErrorLineNum())
                      .arg(QString::fromUtf8(doc.ErrorStr()));
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root || QString::fromUtf8(root->Name()) != QStringLiteral("Window")) {
        *reason = QStringLiteral("the root element is not Window");
        return false;
    }
    m_window = readNode(root);
    // A value such as "640,480"; a missing attribute reads as 0,0 and is rejected below.
    m_size = SkinValues::size(m_window.attribute(QStringLiteral("size")));
    // This check guarantees a positive size, which WindowImplBase relies on when it divides by the
    // size to compute its scale.
    if (m_size.width() <= 0 || m_size.height() <= 0) {
        *reason = QStringLiteral("Window has no size");
        return false;
    }
    m_fonts.clear();
    QList<Node> controls;
    for (const Node& child : m_window.children) {
        if (child.kind != QStringLiteral("Font")) {
            controls.append(child);
            continue;
        }
        Font font;
        font.family = child.attribute(QStringLiteral("name"));
        // A size that is not a number becomes 0.
        font.pixelSize = child.attribute(QStringLiteral("size"), QStringLiteral("12")).toInt();
        font.bold = SkinValues::boolean(child.attribute(QStringLiteral("bold")));
        // A Font without an id takes id 0, which GetFont uses as the fallback. A repeated id keeps
        // the last Font.
        m_fonts.insert(child.attribute(QStringLiteral("id"), QStringLiteral("0")).toInt(), font);
    }
    m_window.children = controls;
    return true;
}

bool SkinLayout::check(const QByteArray& xml, QString* reason) {
    SkinLayout layout;
    return layout.parse(xml, reason);
}

}  // namespace dui
