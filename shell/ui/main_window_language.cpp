// The main window after a language change.

#include "shell/ui/main_window.h"
#include "shell/ui/ui_language.h"

namespace zlt::ui {

void MainWindow::ApplyLanguage() {
  UpdatePagesMenu();
  if (lists_ != nullptr) {
    UpdateDayStrip();
    UpdateHeader();
    FillList();
  }
  update();
}

}  // namespace zlt::ui
