/*
 * Routes the editor's message boxes and file dialogs through replaceable paths, so that tests and
 * screenshot runs never block. A file-wide chooser function, when set, stands in for every file
 * dialog. Message boxes are run by RunModal, and their result is mapped back to one of the buttons
 * offered.
 */
#include "lang_editor/editor_modal.h"

#include <QAbstractButton>
#include <QFileDialog>

#include "lang_editor/editor_texts.h"

namespace zlt::lang_editor {
namespace {

// Set by SetFileChooser. While it is empty, ChooseLanguageFile falls back to real file dialogs, or
// to cancelling in screenshot mode.
FileChooser g_chooser;

}  // namespace

FileChooser SetFileChooser(FileChooser chooser) {
  FileChooser previous = std::move(g_chooser);
  g_chooser = std::move(chooser);
  return previous;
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
  // Example: with Yes|No|Cancel offered, a result that is one of them is returned as is. A result
  // of 0, or a button that was not offered, falls to Cancel, then to No, and only then to the
  // default button.
  if (result != 0 && buttons.testFlag(chosen)) return chosen;
  if (buttons & QMessageBox::Cancel) return QMessageBox::Cancel;
  if (buttons & QMessageBox::No) return QMessageBox::No;
  return default_button;
}

QString ChooseLanguageFile(QWidget* parent, bool save, const QString& folder) {
  if (g_chooser) return g_chooser(save, folder);
  if (!qt_support::ScreenshotFolder().isEmpty()) return QString();
  const QString filter = QStringLiteral("Языковые файлы (*.zltlang)");
  if (!save) return QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть"), folder, filter);
  QFileDialog dialog(parent, QStringLiteral("Сохранить как"), folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // With the default suffix, a name typed without an extension is saved as .zltlang.
  dialog.setDefaultSuffix(QStringLiteral("zltlang"));
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

}  // namespace zlt::lang_editor
