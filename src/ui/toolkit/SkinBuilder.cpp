/*
 * Turns a parsed layout tree into live controls. Create maps an element name to a new control and
 * asks the window's CreateControl for names it does not handle. Build applies the element's
 * attributes and recurses into its children. Tab and tile layouts take their children through
 * AddPage and Add, while every other control only parents them. An element whose kind nothing
 * creates is logged and dropped with its whole subtree.
 */
#include "ui/toolkit/SkinBuilder.h"

#include "kernel/Log.h"
#include "ui/toolkit/CComboUI.h"
#include "ui/toolkit/CGifAnimUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/CTileLayoutUI.h"
#include "ui/toolkit/CWebBrowserUI.h"
#include "ui/toolkit/WindowImplBase.h"

namespace dui {

CControlUI* SkinBuilder::Create(const QString& kind) {
    // Both names give the same plain control.
    if (kind == QStringLiteral("Container") || kind == QStringLiteral("Control"))
        return new CControlUI;
    if (kind == QStringLiteral("Label"))
        return new CLabelUI;
    if (kind == QStringLiteral("Text")) {
        auto* text = new CLabelUI;
        text->SetWordWrap(true);
        text->SetTextStyle(Qt::AlignLeft | Qt::AlignTop);
        return text;
    }
    if (kind == QStringLiteral("Button"))
        return new CButtonUI;
    if (kind == QStringLiteral("Option"))
        return new COptionUI;
    if (kind == QStringLiteral("Progress"))
        return new CProgressUI;
    if (kind == QStringLiteral("Combo"))
        return new CComboUI;
    if (kind == QStringLiteral("TabLayout"))
        return new CTabLayoutUI;
    if (kind == QStringLiteral("TileLayout"))
        return new CTileLayoutUI;
    if (kind == QStringLiteral("GifAnim"))
        return new CGifAnimUI;
    if (kind == QStringLiteral("WebBrowser"))
        return new CWebBrowserUI;
    // May return null, which Build logs as an unknown kind.
    return m_manager->CreateControl(kind);
}

CControlUI* SkinBuilder::Build(const SkinLayout::Node& node, QWidget* parent) {
    CControlUI* control = Create(node.kind);
    if (!control) {
        LogErrorW(u"skin: unknown control kind %s", node.kind.toStdU16String());
        return nullptr;
    }
    // Parent and manager are set before any attribute is applied.
    control->setParent(parent);
    control->SetManager(m_manager);
    // Position first, so attributes that depend on the size see it.
    auto pos = node.attributes.find(QStringLiteral("pos"));
    if (pos != node.attributes.end())
        control->SetAttribute(pos.key(), pos.value());
    // QMap iterates in sorted key order, so the remaining attributes are applied alphabetically;
    // pos is skipped because it was already applied above.
    for (auto it = node.attributes.begin(); it != node.attributes.end(); ++it) {
        if (it.key() != QStringLiteral("pos"))
            control->SetAttribute(it.key(), it.value());
    }
    // Tab and tile layouts place their children themselves, so the generic BuildChildren path
    // below is not taken for them.
    if (auto* tab = dynamic_cast<CTabLayoutUI*>(control)) {
        // Each child element is one page filling the tab layout.
        for (const SkinLayout::Node& pageNode : node.children) {
            CControlUI* page = Build(pageNode, tab);
            if (page)
                tab->AddPage(page);
        }
        // Returning here keeps BuildChildren from building the same children a second time as
        // plain children.
        return control;
    }
    if (auto* tile = dynamic_cast<CTileLayoutUI*>(control)) {
        for (const SkinLayout::Node& itemNode : node.children) {
            CControlUI* item = Build(itemNode, tile);
            if (item)
                tile->Add(item);
        }
        return control;
    }
    // These children are attached only through their parent widget, and Build's return value is
    // not used. A child that fails to build is skipped while its siblings still build.
    BuildChildren(node, control);
    return control;
}

void SkinBuilder::BuildChildren(const SkinLayout::Node& node, QWidget* parent) {
    for (const SkinLayout::Node& child : node.children) Build(child, parent);
}

}  // namespace dui
