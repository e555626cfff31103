// The main window after a language change.

#include "shell/ui/main_window.h"

#include <QAction>
#include <QUrl>
#include <exception>
#include <vector>

#include "shell/ui/channel_grid.h"
#include "shell/ui/guide.h"
#include "shell/ui/page_bars.h"
#include "tvdata/tv_base.h"
#include "shell/ui/ui_language.h"

namespace zlt::ui {

void MainWindow::ApplyLanguage() {
  UpdatePagesMenu();
  UpdateClock();
  if (QAction* help = findChild<QAction*>(QStringLiteral("ActHelp"))) help->setEnabled(!guide_.HelpFilePath().empty());
  if (TTVBase* tv = guide_.tv(); tv != nullptr && lists_ != nullptr) {
    // The panel's own rows ("Все каналы", "<Все каналы группы>") are named
    // when it is built: build it again with the same sections open (rows
    // keep their places: closed sections' rows are only hidden).
    std::vector<int> open;
    for (int row = 0; row < panel_.Count(); ++row)
      if (panel_.Kind(row) == ChannelRowKind::kHeading && panel_.IsOpen(row)) open.push_back(row);
    try {
      panel_.Build(*tv);
    } catch (const std::exception&) {
      panel_ = ChannelPanel();
    }
    for (int heading : open)
      if (panel_.InRange(heading) && panel_.Kind(heading) == ChannelRowKind::kHeading && !panel_.IsOpen(heading))
        panel_.OpenSection(heading);
    FillNowGroups();
    channel_grid_->Reload(state_.channel_row);
    UpdateDayStrip();
    UpdateHeader();
    FillList();
  }
  FitChannelPanel();
  update();
}

void MainWindow::OpenHelp() {
  const std::string path = guide_.HelpFilePath();
  if (!path.empty()) guide_.OpenUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace zlt::ui
