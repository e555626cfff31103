#pragma once
// Every modal window of the guide is run through RunModal, never through
// QDialog::exec directly: the gui programs' modal seam (qt_support/modal.h:
// test answerers, screenshot and unattended modes), with the guide's own
// part around it: while a dialog runs the standard hint class is in place
// (SetHintClass), the one before after it, and ModalDepth counts it.

#include "qt_support/modal.h"

namespace zlt::ui {

using qt_support::CaptureWindow;
using qt_support::ModalAnswerer;
using qt_support::ScreenshotFolder;
using qt_support::SetCaptureObserver;
using qt_support::SetModalAnswerer;
using qt_support::SetScreenshotFolder;
// Unattended runs (the start benchmark's report).
using qt_support::SetUnattended;

// Runs `dialog` modally through the seam and returns its result code.
int RunModal(QDialog& dialog);

// How many modal dialogs are running now (the tray ignores clicks then).
int ModalDepth();

}  // namespace zlt::ui
