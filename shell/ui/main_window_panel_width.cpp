// The channel panel's width at the default "PWidth": wide enough for the
// panel's own rows ("Все каналы", "<Все каналы группы>") in the language and
// the channel font in effect, so that a language with longer texts than the
// default width was made for shows them whole at the first start. Fitted
// again after a language or channel font change while the panel keeps that
// default (the splitter not moved since), never narrower than the default.

#include <QLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <algorithm>

#include "shell/logic/window_geometry.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/main_window.h"

namespace zlt::ui {

int MainWindow::FittedPanelWidth(int saved) const {
  if (!panel_at_default_) return saved;
  // What lies between the panel's edge and the grid's rows: the frames and
  // layout margins on the way down, and room for the vertical scroll bar
  // (a long channel list shows one).
  int chrome = 2 * channel_grid_->frameWidth() +
               channel_grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, channel_grid_);
  for (QWidget* w = channel_grid_->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* frame = qobject_cast<QFrame*>(w)) chrome += 2 * frame->frameWidth();
    if (w->layout() != nullptr) {
      const QMargins margins = w->layout()->contentsMargins();
      chrome += margins.left() + margins.right();
    }
    if (w == panel_ch_) break;
  }
  return std::max(saved, channel_grid_->OwnRowsWidth() + chrome);
}

void MainWindow::FitChannelPanel() {
  if (!panel_at_default_) return;
  const int panel_index = splitter_->indexOf(panel_ch_);
  if (panel_index < 0 || splitter_->count() != 2) return;
  // As at start: the window's width shared out, the programme area taking
  // whatever the splitter has more or less (it alone stretches). The
  // window may not be shown yet (the language is chosen after the
  // settings are applied).
  const int panel = PanelWidthFor(FittedPanelWidth(GuideSettings().panel_width), width());
  QList<int> sizes{0, 0};
  sizes[panel_index] = panel;
  sizes[1 - panel_index] = std::max(0, width() - panel - kSplitterWidth);
  splitter_->setSizes(sizes);
}

}  // namespace zlt::ui
