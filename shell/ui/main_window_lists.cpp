// The main window's lists seen from the user: their context menu, reminders
// and favourites set from them, the double click rules, and the reminder
// popups the timer opens. The rules are shell/logic/reminders.h and
// row_paint.h.

#include <QMenu>

#include "base/clock.h"
#include "base/datetime.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/reminders.h"
#include "shell/logic/row_paint.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/desktop_notification.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/ui_language.h"
#include "shell/ui/reminder_popup.h"
#include "shell/ui/text.h"
#include "shell/ui/week_combo.h"
#include "tvdata/pictures.h"
#include "tvdata/tv_base.h"

namespace zlt::ui {


// Opens the context menu for a list page. The row under the cursor is selected first, but only
// when the list has rows. MenuForRow then decides what the two actions say and whether they are
// enabled. When there is no current row, row is -1 and the menu comes from a default RowMenu. Both
// actions stay disabled while the guide is read-only, whatever the row allows.
void MainWindow::ListMenuRequested(int page, const QPoint& at) {
  ProgrammeListView* list = lists_widgets_[size_t(page)];
  const QModelIndex index = list->indexAt(at);
  const bool rows = lists_ != nullptr && lists_->shown().Count() > 0;
  if (index.isValid() && rows) list->setCurrentIndex(index);
  // When rows is false, any index under the cursor is ignored and row stays -1, so the toggles get
  // -1.
  const int row = rows && list->currentIndex().isValid() ? list->currentIndex().row() : -1;
  const RowMenu menu = row >= 0 && lists_ != nullptr ? MenuForRow(*lists_, row) : RowMenu{};
  act_reminder_->setEnabled(menu.reminder_enabled && !guide_.read_only());
  act_reminder_->setText(Tr(menu.reminder_set ? lang::kConstAlarmOff : lang::kConstAlarmOn));
  act_favourite_->setEnabled(menu.favourite_enabled && !guide_.read_only());
  act_favourite_->setText(Tr(menu.favourite ? lang::kConstFavouriteOff : lang::kConstFavouriteOn));
  // All earlier receivers of triggered are dropped before the new lambdas are connected. Without
  // this, every popup would add one more connection, and a single click would toggle the rows of
  // all earlier menus as well.
  disconnect(act_reminder_, &QAction::triggered, nullptr, nullptr);
  disconnect(act_favourite_, &QAction::triggered, nullptr, nullptr);
  // The row is captured when the menu opens, so the action works on that row even if the list's
  // selection moves before the click.
  connect(act_reminder_, &QAction::triggered, this, [this, row] { ToggleReminderAt(row); });
  connect(act_favourite_, &QAction::triggered, this, [this, row] { ToggleFavouriteAt(row); });
  menu_list_->popup(list->viewport()->mapToGlobal(at));
}

// Returns quietly without a database, without lists or a reminder store, or while the guide is
// read-only. The list repaints only when ToggleReminder reports that something changed.
void MainWindow::ToggleReminderAt(int row) {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr || lists_ == nullptr || reminders_ == nullptr || guide_.read_only()) return;
  try {
    if (ToggleReminder(*tv, panel_, *lists_, row, *reminders_, state_.reminder_show)) RepaintList();
  } catch (const std::exception&) {
    // A programme that can no longer be written keeps its state.
  }
}

void MainWindow::ToggleFavouriteAt(int row) {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr || lists_ == nullptr || guide_.read_only()) return;
  try {
    if (ToggleFavourite(*tv, *lists_, row)) RepaintList();
  } catch (const std::exception&) {
  }
}

// Rows outside the shown list are ignored. On any page except the now page, a double click toggles
// the reminder. On the now page, a click in the time columns toggles it, and a click anywhere else
// opens the programme on the week page.
void MainWindow::ListDoubleClicked(int page, int row, const QPoint& at) {
  if (lists_ == nullptr || row < 0 || row >= lists_->shown().Count()) return;
  if (page != kNowPage) {
    ToggleReminderAt(row);
    return;
  }
  ProgrammeListView* list = lists_widgets_[kNowPage];
  // The name column is as wide as the longest channel name, but never more than half the viewport.
  // For example, a 300 px name in a 400 px viewport counts as 200 px.
  const int name_width = std::min(list->fontMetrics().horizontalAdvance(FromCp(lists_->longest_name())),
                                  list->viewport()->width() / 2);
  if (InNowTimeColumns(at.x(), name_width, list->DefaultRowHeight(), list->TimeColumnWidth(),
                       state_.options.show_end_time)) {
    ToggleReminderAt(row);
    return;
  }
  JumpToWeek(row);
}

void MainWindow::JumpToWeek(int row) {
  const ProgrammeRow target = lists_->shown().At(row);
  if (target.IsSeparator()) return;
  // The start is moved back by the day start hour, as a fraction of a day. With day_start_hour 6
  // that is 0.25, so a programme at 03:00 counts toward the day before.
  state_.day_column = DayColumnOfDay(target.start - state_.day_start_hour / 24.0);
  UpdateDayStrip();
  // Page -1 first, so that choosing the channel loads nothing yet.
  state_.page = -1;
  // The channel row is set before PagesClick, so the week page loads the target's channel.
  state_.channel_row = target.row;
  channel_grid_->SetCurrentRow(target.row);
  PagesClick(kWeekPage);
  const ProgrammeRows& shown = lists_->shown();
  // After PagesClick, shown() holds the week list. The first row with the same start is selected
  // and scrolled to the top. If no row matches, the selection stays as the page left it.
  for (int i = 0; i < shown.Count(); ++i) {
    if (shown.At(i).start == target.start) {
      ProgrammeListView* list = lists_widgets_[kWeekPage];
      list->setCurrentIndex(list->model()->index(i, 0));
      list->scrollTo(list->model()->index(i, 0), QAbstractItemView::PositionAtTop);
      break;
    }
  }
}

// If the check throws, nothing is shown. A popup opens only when a reminder is due and it asks for
// one. The logo stays a null pixmap when its bytes are empty or cannot be decoded.
void MainWindow::CheckReminders() {
  if (reminders_ == nullptr) return;
  std::optional<DueReminder> due;
  try {
    due = reminders_->Check(state_.reminder_show, state_.reminder_hide);
  } catch (const std::exception&) {
    return;
  }
  if (!due || !due->popup) return;
  QPixmap logo;
  if (TTVBase* tv = guide_.tv()) {
    const std::string bytes = PictureBytes(*tv, due->entry.logo);
    if (!bytes.empty()) logo.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
  }
  ShowReminder(FromCp(due->entry.channel), FromCp(due->text), logo, due->entry.start);
}

// The popup is coloured from the current element colours and takes the week list's font. A
// non-null alarm_override replaces the guide's alarm settings. The popup has no parent, so it is a
// top-level window, and popups_ keeps track of it.
ReminderPopup* MainWindow::ShowReminder(const QString& channel, const QString& text, const QPixmap& logo,
                                        TDateTime start, const AlarmSettings* alarm_override) {
  ReminderPopup::Look look;
  look.background = elements_.frame_fill;
  look.frame = elements_.frame_line;
  look.text = weeks_combo_->palette().color(QPalette::Text);
  look.list_font = lists_widgets_[kWeekPage]->font();
  const AlarmSettings& alarm = alarm_override != nullptr ? *alarm_override : guide_.settings().alarm;
  auto* popup = new ReminderPopup(channel, text, logo, start, alarm, look, WorkArea());
  popup->setParent(nullptr);
  popups_.append(popup);
  popup->show();
  // The desktop notice is titled with the channel and the start time as hh:nn. It is sent only
  // when the alarm asks for notices and the text is not exactly "|".
  if (alarm.notify && text != QStringLiteral("|"))
    NotifyDesktop(channel + QStringLiteral(" — ") + FromCp(FormatDateTime("hh:nn", start)), text);
  return popup;
}

// Through QPointer, entries whose popup has been deleted read as null. These are skipped, as are
// hidden popups. popups_ itself is not pruned here.
QList<ReminderPopup*> MainWindow::Popups() const {
  QList<ReminderPopup*> open;
  for (const QPointer<ReminderPopup>& popup : popups_)
    if (popup != nullptr && popup->isVisible()) open.append(popup);
  return open;
}

}  // namespace zlt::ui
