#include "shell/ui/screenshots.h"

#include <QApplication>

#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/reminder_popup.h"

namespace zlt::ui {

void CaptureMainWindowPages(MainWindow& window) {
  static const char* const kPanels[3] = {"PanelTV", "PanelNow", "PanelSearch"};
  const int shown = window.page();
  for (int page = 0; page < 3; ++page) {
    window.PagesClick(page);
    QApplication::processEvents();
    CaptureWindow(window, QStringLiteral("ZeltraviaVEDE-") + QString::fromLatin1(kPanels[page]));
  }
  // The search page with results, and a reminder's popup (the settings
  // dialog's test text).
  window.SearchFor(QStringLiteral("фильм"));
  QApplication::processEvents();
  CaptureWindow(window, QStringLiteral("ZeltraviaVEDE-PanelSearch-Results"));
  if (ReminderPopup* popup = window.ShowReminder(QStringLiteral("Северный"), QStringLiteral("|"), QPixmap(), 0.875 + 46000)) {
    QApplication::processEvents();
    CaptureWindow(*popup);
    popup->close();
  }
  window.PagesClick(shown);
}

}  // namespace zlt::ui
