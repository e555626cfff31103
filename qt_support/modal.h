#pragma once
// The modal seam of the gui programs (the guide and both editors): every
// modal window runs through RunModal, never through QDialog::exec
// directly, so that nothing ever waits for a person where no person is:
//   - a test installs an answerer, which gets the dialog (set up and shown
//     as the user would see it) and returns the result the dialog ends
//     with, after setting its fields or clicking its buttons;
//   - in screenshot mode each dialog is captured into the folder as
//     <objectName>.png the first time it appears and then closed with its
//     default button (the second time a dialog of that name appears it is
//     rejected, so a loop that asks again ends);
//   - unattended, every dialog closes at once the same way, uncaptured.
// Otherwise the dialog runs modally with exec(). The answerer comes first.
//
// The state is one per process; everything runs on the interface thread.

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace zlt::qt_support {

using ModalAnswerer = std::function<int(QDialog& dialog)>;

// Installs the answerer (an empty function removes it). Returns the one
// installed before.
ModalAnswerer SetModalAnswerer(ModalAnswerer answerer);

// Captures every window shown through RunModal (and CaptureWindow) into
// `folder` (made when missing); empty: no capturing. Forgets which dialogs
// were captured before.
void SetScreenshotFolder(const QString& folder);
QString ScreenshotFolder();

// Unattended runs: every dialog closes at once with its default button, as
// in screenshot mode, without a capture.
void SetUnattended(bool on);

// Writes `window` as <folder>/<name>.png (name: its objectName when empty).
// Returns false when not in screenshot mode or the file cannot be written.
bool CaptureWindow(QWidget& window, const QString& name = {});
// Tests: `observer` sees every window CaptureWindow is given, before it
// is written, in screenshot mode or not (an empty function removes it).
void SetCaptureObserver(std::function<void(QWidget& window, const QString& name)> observer);

// Runs `dialog` modally (see above) and returns its result code.
int RunModal(QDialog& dialog);

}  // namespace zlt::qt_support
