#pragma once
// The guide's message boxes (caption "Zeltravia VURE" unless given), run
// through RunModal so tests and screenshots answer them.

#include <QMessageBox>
#include <QString>

namespace zlt::ui {

void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Information,
                 const QString& caption = QString());

}  // namespace zlt::ui
