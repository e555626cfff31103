#pragma once
// Every modal window of the guide is run through RunModal, never through
// QDialog::exec directly, so that nothing ever waits for a person where no
// person is:
//   - a test installs an answerer, which gets the dialog (set up and shown
//     as the user would see it) and returns the result the dialog ends
//     with, after setting its fields or clicking its buttons;
//   - in --screenshots mode each dialog is captured into the folder as
//     <objectName>.png the first time it appears and then closed with its
//     default button (the second time a dialog of that name appears it is
//     rejected, so a loop that asks again ends).
// Otherwise the dialog runs modally with exec(). While a dialog runs the
// standard hint class is in place (SetHintClass), the one before after it.

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace zlt::ui {

using ModalAnswerer = std::function<int(QDialog& dialog)>;

// Installs the answerer (an empty function removes it). Returns the one
// installed before.
ModalAnswerer SetModalAnswerer(ModalAnswerer answerer);

// Captures every window shown through RunModal (and CaptureWindow) into
// `folder`; empty: no capturing.
void SetScreenshotFolder(const QString& folder);
QString ScreenshotFolder();

// Unattended runs (the start benchmark's report): every dialog closes at
// once with its default button, as in screenshot mode, without a capture.
void SetUnattended(bool on);

// Writes `window` as <folder>/<name>.png (name: its objectName when empty).
// Returns false when not in screenshot mode or the file cannot be written.
bool CaptureWindow(QWidget& window, const QString& name = {});
// Tests: `observer` sees every window CaptureWindow is given, before it
// is written (an empty function removes it).
void SetCaptureObserver(std::function<void(QWidget& window, const QString& name)> observer);

// Runs `dialog` modally (see above) and returns its result code.
int RunModal(QDialog& dialog);

// How many modal dialogs are running now (the tray ignores clicks then).
int ModalDepth();

}  // namespace zlt::ui
