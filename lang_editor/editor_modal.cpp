#include "lang_editor/editor_modal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPixmap>
#include <QPushButton>
#include <QSet>

#include "lang_editor/editor_texts.h"

namespace zlt::lang_editor {
namespace {

ModalAnswerer g_answerer;
FileChooser g_chooser;
QString g_folder;
QSet<QString> g_captured;

// Closes a dialog in screenshot mode the way Enter would.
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

FileChooser SetFileChooser(FileChooser chooser) {
  FileChooser previous = std::move(g_chooser);
  g_chooser = std::move(chooser);
  return previous;
}

void SetScreenshotFolder(const QString& folder) {
  g_folder = folder;
  g_captured.clear();
  if (!folder.isEmpty()) QDir().mkpath(folder);
}

bool CaptureWindow(QWidget& window, const QString& name) {
  if (g_folder.isEmpty()) return false;
  return window.grab().save(QDir(g_folder).filePath(name + QStringLiteral(".png")), "PNG");
}

int RunModal(QDialog& dialog) {
  if (g_answerer || !g_folder.isEmpty()) {
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    int result;
    if (g_answerer) {
      result = g_answerer(dialog);
    } else {
      const QString name = dialog.objectName();
      if (g_captured.contains(name)) {
        dialog.reject();
      } else {
        g_captured.insert(name);
        CaptureWindow(dialog, name);
        CloseWithDefault(dialog);
      }
      result = dialog.result();
    }
    dialog.hide();
    return result;
  }
  return dialog.exec();
}

QMessageBox::StandardButton AskMessage(QWidget* parent, const QString& name, const QString& text,
                                       QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton default_button) {
  QMessageBox box(icon, kEditorCaption, text, buttons, parent);
  box.setObjectName(name);
  box.setDefaultButton(default_button);
  for (QAbstractButton* button : box.buttons()) {
    const QMessageBox::StandardButton which = box.standardButton(button);
    if (which == QMessageBox::Yes) button->setText(QStringLiteral("Да"));
    if (which == QMessageBox::No) button->setText(QStringLiteral("Нет"));
    if (which == QMessageBox::Cancel) button->setText(QStringLiteral("Отмена"));
  }
  const int result = RunModal(box);
  // QMessageBox ends with the standard button chosen; a box closed another
  // way counts as its escape answer.
  const auto chosen = static_cast<QMessageBox::StandardButton>(result);
  if (result != 0 && buttons.testFlag(chosen)) return chosen;
  if (buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
  if (buttons & QMessageBox::No) return QMessageBox::No;
  return default_button;
}

QString ChooseLanguageFile(QWidget* parent, bool save, const QString& folder) {
  if (g_chooser) return g_chooser(save, folder);
  if (!g_folder.isEmpty()) return QString();
  const QString filter = QStringLiteral("Языковые файлы (*.zltlang)");
  if (!save) return QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть"), folder, filter);
  QFileDialog dialog(parent, QStringLiteral("Сохранить как"), folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("zltlang"));
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace zlt::lang_editor
