#pragma once
// Every modal window of the language editor (message boxes, the about box,
// file dialogs) runs through here, so that nothing waits for a person where
// no person is:
//   - a test installs an answerer, which gets the dialog (shown as the user
//     would see it) and returns the result it ends with; and a file chooser,
//     which returns the path the file dialog would (empty: cancelled);
//   - in --screenshots mode each dialog is captured into the folder as
//     <objectName>.png the first time it appears and closed with its
//     default button; a file dialog there is cancelled.
// Otherwise dialogs run with exec() and files are picked with QFileDialog.

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace zlt::lang_editor {

using ModalAnswerer = std::function<int(QDialog& dialog)>;
// `save`: a save dialog (else open); `folder`: where it starts. Returns the
// chosen path or an empty text.
using FileChooser = std::function<QString(bool save, const QString& folder)>;

// Each returns the one installed before; an empty function removes it.
ModalAnswerer SetModalAnswerer(ModalAnswerer answerer);
FileChooser SetFileChooser(FileChooser chooser);

// Capture every dialog (and CaptureWindow) into `folder`; empty: none.
void SetScreenshotFolder(const QString& folder);
// Writes `window` as <folder>/<name>.png; false outside screenshot mode or
// when the file cannot be written.
bool CaptureWindow(QWidget& window, const QString& name);

int RunModal(QDialog& dialog);

// A message box (objectName `name`, the editor's caption) with these
// buttons; returns the button chosen (the default in screenshot mode, or
// the escape button when closed).
QMessageBox::StandardButton AskMessage(QWidget* parent, const QString& name, const QString& text,
                                       QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton default_button);
// A file dialog for "*.zltlang" files starting in `folder`.
QString ChooseLanguageFile(QWidget* parent, bool save, const QString& folder);

}  // namespace zlt::lang_editor
