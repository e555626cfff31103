// "Основные настройки программы": the settings dialog, made once and
// reused, and the window's part of its "Ok".

#include "shell/logic/reminders.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/settings_dialog.h"
#include "shell/ui/text.h"

namespace zlt::ui {

SettingsDialog& MainWindow::setup_dialog() {
  if (setup_dialog_ == nullptr) {
    setup_dialog_ = std::make_unique<SettingsDialog>(guide_, this);
    setup_dialog_->SetLanguages(guide_.language_list(), int(guide_.language_index()));
  }
  return *setup_dialog_;
}

void MainWindow::OpenSetup() { setup_dialog().Open(); }

void MainWindow::ApplySetup(const SetupOutcome& outcome) {
  const GuideSettings& s = guide_.settings();
  state_.day_start_hour = s.begin_day;
  state_.reminder_hide = s.alarm.hide;
  if (outcome.reschedule) {
    state_.reminder_show = s.alarm.show;
    if (reminders_ != nullptr) {
      try {
        reminders_->Schedule(state_.reminder_show, !guide_.read_only());
      } catch (const std::exception&) {
        // Reminders that cannot be read do not pop up.
      }
    }
  }
  if (outcome.channel_font_changed) {
    channel_grid_->setFont(QFont(FromCp(s.cfont), s.cfont_size));
    channel_grid_->doItemsLayout();
    channel_grid_->Reload(state_.channel_row);
    FitChannelPanel();
  }
  const QFont list_font(FromCp(s.font), s.font_size);
  for (ProgrammeListView* list : lists_widgets_) list->setFont(list_font);
  LoadProgrammes();
}

}  // namespace zlt::ui
