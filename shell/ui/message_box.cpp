/*
 * Shows a message box with one OK button (also the default) and the given icon and text, under the
 * program's own caption when none is given, run through RunModal.
 */
#include "shell/ui/message_box.h"

#include "shell/ui/modal.h"

namespace zlt::ui {

void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon, const QString& caption) {
  QMessageBox box(icon, caption.isEmpty() ? QStringLiteral("Zeltravia VURE") : caption, text,
                  QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("MessageBox"));
  box.setDefaultButton(QMessageBox::Ok);
  RunModal(box);
}

}  // namespace zlt::ui
