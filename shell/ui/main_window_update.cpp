// "Обновление телепрограммы" and an update file handed to the guide: the
// update wizard, made once and reused, then the views reloaded. "Удалить
// \"старую\" программу передач" (the "Настройки" menu and the wizard's last
// page): the removal dialog; while it compacts the database is closed and
// the window holds nothing of it.

#include <QFileInfo>

#include "shell/ui/delete_dialog.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/update_wizard.h"

namespace zlt::ui {

UpdateWizard& MainWindow::update_wizard() {
  if (update_wizard_ == nullptr)
    update_wizard_ = std::make_unique<UpdateWizard>(this, guide_, [this] { OpenDeleteDialog(); });
  return *update_wizard_;
}

void MainWindow::OpenUpdateWizard(const QString& file) {
  if (guide_.tv() == nullptr) return;
  UpdateWizard& wizard = update_wizard();
  wizard.Prepare(file);
  RunModal(wizard);
  if (wizard.imported()) LoadingClick();
}

void MainWindow::OpenDeleteDialog() {
  if (guide_.tv() == nullptr) return;
  DeleteDialog::Hooks hooks;
  hooks.database = [this] { return guide_.tv(); };
  hooks.database_path = guide_.database_path();
  // Closed: the reload finds no database and lets go of everything that
  // reads it (lists, reminders, the channel grid's logos).
  hooks.closed = [this] { LoadingClick(); };
  hooks.reopen = [this] {
    if (guide_.OpenDatabase()) LoadingClick();
  };
  DeleteDialog dialog(this, std::move(hooks));
  RunModal(dialog);
}

}  // namespace zlt::ui
