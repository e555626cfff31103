#include "skin_editor/editor_prompts.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace zlt::editor {

Prompts PlatformPrompts() {
  Prompts p;
  p.message = [](QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Razi Doridor"), text, QMessageBox::Ok, parent);
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);  // links open outside
    box.exec();
  };
  p.ask = [](QWidget* parent, const QString& text, bool cancel) {
    const auto buttons = QMessageBox::Yes | QMessageBox::No | (cancel ? QMessageBox::Cancel : QMessageBox::NoButton);
    switch (QMessageBox::question(parent, QStringLiteral("Razi Doridor"), text, buttons)) {
      case QMessageBox::Yes: return Answer::kYes;
      case QMessageBox::No: return Answer::kNo;
      default: return Answer::kCancel;
    }
  };
  p.file = [](QWidget* parent, bool save, const QString& filter) {
    if (!save) return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(QStringLiteral("zltskin"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
  p.colour = [](QWidget* parent, const QColor& start) { return QColorDialog::getColor(start, parent); };
  p.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return p;
}

}  // namespace zlt::editor
