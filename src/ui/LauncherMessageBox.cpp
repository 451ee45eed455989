/*
 * Shows modal system message boxes under one fixed caption; each call builds a QMessageBox on the
 * stack and blocks in exec until the player answers.
 */
#include "ui/LauncherMessageBox.h"

#include <QMessageBox>

namespace {

const QString kCaption = QStringLiteral("velka2");

}  // namespace

bool LauncherMessageBox::AskOkCancel(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Question, kCaption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void LauncherMessageBox::Inform(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Information, kCaption, text, QMessageBox::Ok, owner);
    box.exec();
}
