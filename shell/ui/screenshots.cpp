#include "shell/ui/screenshots.h"

#include <QApplication>

#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"

namespace zlt::ui {

void CaptureMainWindowPages(MainWindow& window) {
  static const char* const kPanels[3] = {"PanelTV", "PanelNow", "PanelSearch"};
  const int shown = window.page();
  for (int page = 0; page < 3; ++page) {
    window.PagesClick(page);
    QApplication::processEvents();
    CaptureWindow(window, QStringLiteral("ZeltraviaVEDE-") + QString::fromLatin1(kPanels[page]));
  }
  window.PagesClick(shown);
}

}  // namespace zlt::ui
