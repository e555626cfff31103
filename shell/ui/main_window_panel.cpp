// The main window's channel panel menu: information, deleting channels,
// entries and groups with their questions, moving groups. The rules are
// shell/logic/panel_menu.h, panel_removal.h and panel_group_move.h.

#include <QMenu>

#include "shell/logic/panel_group_move.h"
#include "shell/logic/panel_menu.h"
#include "shell/logic/panel_removal.h"
#include "shell/logic/reminders.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/message_box.h"
#include "shell/ui/text.h"
#include "shell/ui/yes_no_dialog.h"
#include "tvdata/tv_base.h"

namespace zlt::ui {


// menu_row_ keeps the row under the cursor, or -1 over empty space. The group commands later act
// on that row, not on the current row. If OpenChannelMenu picks a different current row that is in
// range, the grid and the selection follow first, so the menu's commands match what is
// highlighted. Information needs no write access; every other command does.
void MainWindow::ChannelMenuRequested(const QPoint& at) {
  const QModelIndex index = channel_grid_->indexAt(at);
  menu_row_ = index.isValid() ? index.row() : -1;
  const ChannelMenu menu = OpenChannelMenu(panel_, state_.channel_row, menu_row_);
  if (menu.current != state_.channel_row && panel_.InRange(menu.current)) {
    channel_grid_->SetCurrentRow(menu.current);
    ChannelRowSelected(menu.current);
  }
  const bool writable = !guide_.read_only();
  act_info_->setEnabled(menu.info);
  act_delete_channel_->setEnabled(menu.delete_channel && writable);
  act_group_up_->setEnabled(menu.group_up && writable);
  act_group_down_->setEnabled(menu.group_down && writable);
  act_delete_group_->setEnabled(menu.delete_group && writable);
  menu_ch_->popup(channel_grid_->viewport()->mapToGlobal(at));
}

// Does nothing unless something was removed. The now page's groups are refilled only when the
// panel was rebuilt. Reminders are rescheduled after each removal, and any failure there is
// ignored.
void MainWindow::AfterPanelRemoval(const PanelRemoval& removal) {
  if (!removal.removed) return;
  if (removal.rebuilt) FillNowGroups();
  channel_grid_->Reload(removal.select);
  state_.channel_row = removal.select;
  if (reminders_ != nullptr) {
    try {
      reminders_->Schedule(state_.reminder_show);
    } catch (const std::exception&) {
    }
  }
  // If the guide is not on the week page and a row remains, it switches to the week page. If
  // select is -1 or the week page is already shown, the programmes are loaded in place.
  if (state_.page != kWeekPage && removal.select >= 0) {
    PagesClick(kWeekPage);
  } else {
    LoadProgrammes();  // none left: the header says so and the list empties
  }
}

// Works on the current channel row. An empty question means the row cannot be deleted, so no
// dialog appears. The settings are collected fresh, so the current group is passed on as
// last_group.
void MainWindow::DeleteChannelCommand() {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr || guide_.read_only()) return;
  const std::string question = DeleteChannelQuestion(*tv, panel_, state_.channel_row);
  if (question.empty() || !AskYesNo(this, FromCp(question))) return;
  GuideSettings s;
  CollectSettings(s);
  try {
    AfterPanelRemoval(DeleteChannelRow(*tv, panel_, state_.channel_row, s.last_group));
  } catch (const std::exception& e) {
    ShowMessage(this, FromCp(e.what()), QMessageBox::Warning);
  }
}

// Unlike channel deletion, this works on menu_row_, the row that was right-clicked.
void MainWindow::DeleteGroupCommand() {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr || guide_.read_only()) return;
  const std::string question = DeleteGroupQuestion(*tv, panel_, menu_row_);
  if (question.empty() || !AskYesNo(this, FromCp(question))) return;
  GuideSettings s;
  CollectSettings(s);
  try {
    AfterPanelRemoval(DeleteGroup(*tv, panel_, menu_row_, s.last_group, s.last_channel));
  } catch (const std::exception& e) {
    ShowMessage(this, FromCp(e.what()), QMessageBox::Warning);
  }
}

// MoveGroup updates current to the place where the selected row ends up. A false result means
// nothing moved, and nothing is refreshed.
void MainWindow::MoveGroupCommand(bool up) {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr || guide_.read_only()) return;
  int current = state_.channel_row;
  try {
    if (!MoveGroup(*tv, panel_, menu_row_, up ? GroupMove::kUp : GroupMove::kDown, current)) return;
  } catch (const std::exception& e) {
    ShowMessage(this, FromCp(e.what()), QMessageBox::Warning);
    return;
  }
  FillNowGroups();
  channel_grid_->Reload(current);
  state_.channel_row = current;
  UpdateHeader();
}

}  // namespace zlt::ui
