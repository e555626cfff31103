#pragma once
// Every modal window of the language editor (message boxes, the about box,
// file dialogs) runs through here, so that nothing waits for a person where
// no person is. Dialogs go through the gui programs' modal seam
// (qt_support/modal.h: a test's answerer, or in --screenshots mode
// captured as <objectName>.png and closed with the default button). Files
// are picked through a chooser a test installs (returning the path the file
// dialog would, empty: cancelled); in screenshot mode a file dialog is
// cancelled; otherwise files are picked with QFileDialog.

#include <QMessageBox>
#include <QString>
#include <functional>

#include "qt_support/modal.h"

class QWidget;

namespace zlt::lang_editor {

using qt_support::CaptureWindow;
using qt_support::ModalAnswerer;
using qt_support::RunModal;
using qt_support::SetModalAnswerer;
using qt_support::SetScreenshotFolder;

// `save`: a save dialog (else open); `folder`: where it starts. Returns the
// chosen path or an empty text.
using FileChooser = std::function<QString(bool save, const QString& folder)>;

// Returns the one installed before; an empty function removes it.
FileChooser SetFileChooser(FileChooser chooser);

// A message box (objectName `name`, the editor's caption) with these
// buttons; returns the button chosen (the default in screenshot mode, or
// the escape button when closed).
QMessageBox::StandardButton AskMessage(QWidget* parent, const QString& name, const QString& text,
                                       QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton default_button);
// A file dialog for "*.zltlang" files starting in `folder`.
QString ChooseLanguageFile(QWidget* parent, bool save, const QString& folder);

}  // namespace zlt::lang_editor
