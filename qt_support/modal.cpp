/*
 * Routes every modal dialog through one per-process switch. An answerer, if installed, sets the
 * result. Otherwise, in screenshot or unattended mode, the dialog is shown, captured the first
 * time in screenshot mode, and closed as Enter would close it. With none of these, the dialog runs
 * with exec(). A new screenshot folder forgets the names already captured.
 */
#include "qt_support/modal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSet>

namespace zlt::qt_support {
namespace {

ModalAnswerer g_answerer;
QString g_folder;
bool g_unattended = false;
QSet<QString> g_captured;
std::function<void(QWidget&, const QString&)> g_capture_observer;

// Closes a dialog the way Enter would: a message box by its default
// button, another dialog by its first default push button that closes it,
// else accepted.
void CloseWithDefault(QDialog& dialog) {
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    if (QAbstractButton* button = box->defaultButton()) {
      button->click();
      return;
    }
  }
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->isDefault() && button->isEnabled() && button->isVisible()) {
      button->click();
      // A click that closes the dialog ends the search. If a default button leaves it open, the
      // next one is tried, and accept() closes the dialog when none does.
      if (!dialog.isVisible()) return;
    }
  }
  dialog.accept();
}

}  // namespace

ModalAnswerer SetModalAnswerer(ModalAnswerer answerer) {
  ModalAnswerer previous = std::move(g_answerer);
  g_answerer = std::move(answerer);
  return previous;
}

void SetScreenshotFolder(const QString& folder) {
  g_folder = folder;
  g_captured.clear();
  if (!folder.isEmpty()) QDir().mkpath(folder);
}

QString ScreenshotFolder() { return g_folder; }

void SetUnattended(bool on) { g_unattended = on; }

void SetCaptureObserver(std::function<void(QWidget& window, const QString& name)> observer) {
  g_capture_observer = std::move(observer);
}

bool CaptureWindow(QWidget& window, const QString& name) {
  const QString file_name = name.isEmpty() ? window.objectName() : name;
  if (g_capture_observer) g_capture_observer(window, file_name);
  if (g_folder.isEmpty()) return false;
  return window.grab().save(QDir(g_folder).filePath(file_name + QStringLiteral(".png")), "PNG");
}

int RunModal(QDialog& dialog) {
  if (g_answerer) {
    dialog.setModal(true);
    dialog.show();
    // Events are processed so the dialog is laid out and painted before the answerer or the
    // capture sees it.
    QApplication::processEvents();
    const int result = g_answerer(dialog);
    dialog.hide();
    return result;
  }
  if (!g_folder.isEmpty() || g_unattended) {
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    const QString name = dialog.objectName();
    if (g_captured.contains(name)) {
      // reject() closes the dialog without any click, so the result is Rejected and no button
      // counts as clicked.
      dialog.reject();
    } else {
      g_captured.insert(name);
      CaptureWindow(dialog);
      CloseWithDefault(dialog);
    }
    dialog.hide();
    // The result is whatever the clicked button's handler set, for example 7 after done(7), or
    // Accepted when accept() closed it.
    return dialog.result();
  }
  return dialog.exec();
}

}  // namespace zlt::qt_support
