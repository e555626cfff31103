#pragma once
// The reminder list: every reminder the guide holds, soonest first, with
// its time (in the zone of the channel or group entry it was set through),
// the channel's logo and name and the programme; a group chosen above keeps
// only the reminders of that group's channels. The selected programme's
// picture shows below. Drawn in the guide's list font and colours, placed
// beside the guide's window; read again whenever the window is activated
// and every minute (the colours of running and ended programmes move on).
//
// Everything comes through the guide's exported functions
// (zlt_plugin.h); the window keeps nothing of the guide's between reads.

#include <QWidget>

class QComboBox;
class QLabel;
class QTreeWidget;

namespace reminders {

class ReminderWindow : public QWidget {
 public:
  // `guide`: the guide's main window (Execute's argument), the parent that
  // keeps this window above it.
  explicit ReminderWindow(QWidget* guide);

  // Reads the reminders again.
  void Refresh();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ApplyLook();
  void FillGroups();
  void PlaceBesideTheGuide();
  void ShowPicture();

  QComboBox* groups_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* picture_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace reminders
