#pragma once

#include <functional>

#include "ui/toolkit/SkinLayout.h"

class QWidget;

namespace dui {

class CControlUI;
class WindowImplBase;

// Makes the controls of a layout. Kinds the toolkit does not know are asked of the window
// (its own controls); an element nobody knows is logged and skipped with its children.
class SkinBuilder {
public:
    explicit SkinBuilder(WindowImplBase* manager) : m_manager(manager) {}

    // Builds node's children into parent.
    void BuildChildren(const SkinLayout::Node& node, QWidget* parent);

private:
    CControlUI* Create(const QString& kind);
    CControlUI* Build(const SkinLayout::Node& node, QWidget* parent);

    WindowImplBase* m_manager;
};

}  // namespace dui
