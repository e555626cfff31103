#pragma once
// The removal of old weeks (TDeleteForm, caption "Zeltravia VURE"): the
// weeks of "lUpdates" in LBWeeks (shell/logic/old_weeks.h says which may go
// and which are pre-checked), BtnDel deletes the checked ones in one
// transaction (updates/week_removal.h) with the progress panel (two labels,
// PB1 over the week's channels, PB2 over the channel's programmes), then
// the database is closed and compacted (engine/compressor.h) with the
// compaction panel (the stage text in LStatus, PB3) and opened again.
//
// State: 0 idle, 1 deleting, 2 compacting, 3 deletion cancelled. BtnCancel
// (and closing the window) by state: 1 sets 3 (the deletion stops at its
// next check, the transaction is aborted and the dialog closes; nothing is
// compacted); 2 asks the compactor to stop (it ends with "Сжатие прервано",
// the database is reopened all the same) and puts PB3 at 100; 0 closes.
// BtnOk ("Готово", shown after the compaction) closes.
//
// The dialog works on the guide's database: `Hooks::database` gives it
// (null: no database, the list is empty); `closed` is called once the
// deletion has closed it (from then on nothing may touch the old database
// object), `reopen` after the compaction, to open it again and reload the
// views. Everything runs on the interface thread; the long loops process
// pending events after each channel, each programme and each copied list so
// that BtnCancel is heard.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/datetime.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zlt {
class TTVBase;
class TqdbCompressor;
}  // namespace zlt

namespace zlt::ui {

class DeleteDialog : public QDialog {
  Q_OBJECT
 public:
  struct Hooks {
    std::function<TTVBase*()> database;
    std::string database_path;  // the file the compactor rebuilds
    std::function<void()> closed;
    std::function<void()> reopen;
  };

  DeleteDialog(QWidget* parent, Hooks hooks);
  ~DeleteDialog() override;

  // The showing steps: state 0, panels and BtnOk hidden, the list rebuilt
  // from the database at Now().
  void Prepare();
  int state() const { return state_; }
  // The Mondays of the list's entries, in list order.
  const std::vector<TDateTime>& mondays() const { return mondays_; }

  void reject() override;

 private:
  void UpdateDeleteButton();
  void DeleteClicked();
  void CancelClicked();
  void Compact();

  Hooks hooks_;
  int state_ = 0;
  std::vector<TDateTime> mondays_;
  std::unique_ptr<TqdbCompressor> compressor_;

  QListWidget* weeks_;
  QPushButton* delete_;
  QPushButton* cancel_;
  QPushButton* ok_;
  QWidget* progress_panel_;
  QLabel* week_label_;
  QLabel* channel_label_;
  QProgressBar* channels_bar_;
  QProgressBar* programmes_bar_;
  QWidget* compact_panel_;
  QLabel* status_;
  QProgressBar* compact_bar_;
};

}  // namespace zlt::ui
