/*
 * Supplies the skin editor's platform dialogs as a Prompts set: a message box, a yes/no question,
 * file choices, a colour dialog and the system URL handler. The message and question boxes and the
 * save dialog run through RunModal; the open-file and colour choices use Qt's static dialogs.
 */
#include "skin_editor/editor_prompts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "qt_support/modal.h"

namespace zlt::editor {

Prompts PlatformPrompts() {
  Prompts p;
  p.message = [](QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Razi Doridor"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Lets the rich-text links of the about text be clicked.
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);  // links open outside
    qt_support::RunModal(box);
  };
  p.ask = [](QWidget* parent, const QString& text, bool cancel) {
    const auto buttons = QMessageBox::Yes | QMessageBox::No | (cancel ? QMessageBox::Cancel : QMessageBox::NoButton);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Razi Doridor"), text, buttons, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    qt_support::RunModal(box);
    // Esc or closing the box leaves no standard button clicked, which falls to Cancel even when no
    // Cancel button is shown.
    switch (box.standardButton(box.clickedButton())) {
      case QMessageBox::Yes: return Answer::kYes;
      case QMessageBox::No: return Answer::kNo;
      default: return Answer::kCancel;
    }
  };
  p.file = [](QWidget* parent, bool save, const QString& filter) {
    // An open-file choice returns an empty string when cancelled.
    if (!save) return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    // A name typed without an extension is saved with .zltskin added.
    dialog.setDefaultSuffix(QStringLiteral("zltskin"));
    // value(0) gives an empty string when nothing was chosen.
    return qt_support::RunModal(dialog) == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  // Returns an invalid colour when cancelled.
  p.colour = [](QWidget* parent, const QColor& start) { return QColorDialog::getColor(start, parent); };
  p.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return p;
}

}  // namespace zlt::editor
