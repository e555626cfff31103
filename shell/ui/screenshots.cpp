#include "shell/ui/screenshots.h"

#include <QAction>
#include <QApplication>

#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/name_dialog.h"
#include "shell/ui/reminder_popup.h"
#include "shell/ui/yes_no_dialog.h"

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
  // The small windows, each captured by the modal seam as it opens.
  AskYesNo(&window, QStringLiteral("Вы действительно хотите удалить группу каналов \"Избранное\"?"));
  AskName(&window, NamePrompt::kGroup, QStringLiteral("Вечер"));
  window.findChild<QAction*>(QStringLiteral("ActInfo"))->trigger();
  window.ShowTipsWindow();
  window.ShowAboutBox();
}

}  // namespace zlt::ui
