#pragma once

#include <QString>

class QWidget;

// The launcher's message boxes: the system's own, under the caption "velka2".
struct LauncherMessageBox {
    // True for OK.
    static bool AskOkCancel(QWidget* owner, const QString& text);
    static void Inform(QWidget* owner, const QString& text);
};
