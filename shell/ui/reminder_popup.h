#pragma once
// TAlarmForm, a reminder's popup: 236 pixels wide, borderless, on top, no
// taskbar button, half transparent ("Blend"), placed by "Position" in the
// work area; the program's icon, the channel's logo and name, a line, the
// start time and the programme's text, the height following the wrapped
// text. A click anywhere closes it; with "Hide" it closes by itself after
// that many minutes (checked every second against the clock). With
// "Sound" the chosen file plays, looped with "Cycle", until it closes.

#include <QWidget>
#include <memory>

#include "base/datetime.h"
#include "shell/logic/guide_settings.h"
#include "shell/ui/view_colours.h"

class QLabel;
class QSoundEffect;
class QTextEdit;
class QTimer;

namespace zlt::ui {

class ReminderPopup : public QWidget {
  Q_OBJECT
 public:
  // The look the popup takes from the main window.
  struct Look {
    QColor background{242, 246, 252};
    QColor frame{173, 195, 222};
    QColor text{0, 0, 0};
    QFont list_font;
  };
  static constexpr int kWidth = 236;
  static constexpr int kHeight = 89;

  // `text` "|" shows the sample text of the settings dialog's test.
  ReminderPopup(const QString& channel, const QString& text, const QPixmap& logo, TDateTime start,
                const AlarmSettings& alarm, const Look& look, const QRect& work_area);
  ~ReminderPopup() override;

  // The closing time (0: stays until clicked).
  TDateTime closes_at() const { return closes_at_; }
  bool playing() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void CheckHide();

  Look look_;
  QTextEdit* memo_;
  QTimer* hide_timer_ = nullptr;
  QSoundEffect* sound_ = nullptr;
  TDateTime closes_at_ = 0;
};

// The sample announcement the test popup shows.
QString SampleReminderText();

}  // namespace zlt::ui
