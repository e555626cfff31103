/*
 * Builds and runs one reminder popup. The constructor lays out a header row (program icon, channel
 * logo, channel name) and a body (start time beside the read-only programme text), then sizes the
 * window to the wrapped text, applies the look's colours, hooks clicks, optionally starts the
 * auto-hide timer and the sound, and finally places the window in the work area. After that,
 * events drive it: any click closes it, the timer compares the clock with the closing time,
 * closing stops the sound, and painting adds the frame and the header's dividing line.
 */
#include "shell/ui/reminder_popup.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSoundEffect>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include "base/clock.h"
#include "shell/logic/window_geometry.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/text.h"

namespace zlt::ui {

QString SampleReminderText() {
  return QStringLiteral(
      "Последний рейс. Художественный фильм. Ночной поезд везёт через заснеженную тайгу семь пассажиров и "
      "одно письмо без подписи; к утру каждый из них узнает, кому оно адресовано.");
}

ReminderPopup::ReminderPopup(const QString& channel, const QString& text, const QPixmap& logo, TDateTime start,
                             const AlarmSettings& alarm, const Look& look, const QRect& work_area)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), look_(look) {
  setObjectName(QStringLiteral("TAlarmForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The 0–255 "Blend" value maps onto window opacity, e.g. 128 gives about 0.5.
  setWindowOpacity(alarm.blend / 255.0);

  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramPicture(16));
  icon->setGeometry(4, 3, 16, 16);
  // The "|" text marks the settings dialog's test, which shows the sample text and the program
  // picture instead of a logo.
  const bool test = text == QStringLiteral("|");
  auto* logo_label = new QLabel(this);
  logo_label->setObjectName(QStringLiteral("ImgLogo"));
  logo_label->setScaledContents(true);
  logo_label->setPixmap(test || logo.isNull() ? ProgramPicture(16) : logo);
  logo_label->setGeometry(24, 3, 16, 16);
  auto* name = new QLabel(channel, this);
  name->setObjectName(QStringLiteral("LChannel"));
  QFont name_font = font();
  name_font.setPixelSize(13);
  name_font.setBold(true);
  name->setFont(name_font);
  name->setGeometry(48, 4, kWidth - 52, 16);

  QFont bold = look.list_font;
  bold.setBold(true);
  auto* time = new QLabel(FromCp(FormatDateTime("hh:nn", start)), this);
  time->setObjectName(QStringLiteral("LTime"));
  time->setFont(bold);
  time->adjustSize();
  time->move(8, 32);

  memo_ = new QTextEdit(this);
  memo_->setObjectName(QStringLiteral("MText"));
  memo_->setReadOnly(true);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setFont(look.list_font);
  memo_->setPlainText(test ? SampleReminderText() : text);
  memo_->document()->setDocumentMargin(0);
  // The text starts at least at x 48, or 5 pixels right of a wider time label; at x 48 it is 236 −
  // 5 − 48 = 183 pixels wide.
  const int memo_left = std::max(48, time->geometry().right() + 1 + 5);
  const int memo_width = kWidth - 5 - memo_left;
  // The very tall bounding box lets the text wrap at the memo width without being cut off, so the
  // returned height is that of all its lines.
  const int memo_height = QFontMetrics(look.list_font)
                              .boundingRect(QRect(0, 0, memo_width, 100000), Qt::TextWordWrap, memo_->toPlainText())
                              .height() +
                          6;
  memo_->setGeometry(memo_left, 32, memo_width, memo_height);
  // The window never gets shorter than kHeight: a 70-pixel text gives 32 + 70 + 1 = 103, which is
  // more than 89.
  setFixedSize(kWidth, std::max(kHeight, 32 + memo_height + 1));

  QPalette colours = palette();
  colours.setColor(QPalette::Window, look.background);
  colours.setColor(QPalette::Base, look.background);
  colours.setColor(QPalette::WindowText, look.text);
  colours.setColor(QPalette::Text, look.text);
  setPalette(colours);
  memo_->setPalette(colours);
  setAutoFillBackground(true);

  // A click anywhere closes the popup, its children included.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // Clicks on the text reach its viewport, so the viewport is filtered as well.
  memo_->viewport()->installEventFilter(this);

  if (alarm.hide > 0) {
    // TDateTime counts days, so minutes are divided by 1440: a "Hide" of 5 gives about 0.0035
    // days.
    closes_at_ = Now() + alarm.hide / 1440.0;
    hide_timer_ = new QTimer(this);
    hide_timer_->setInterval(1000);
    connect(hide_timer_, &QTimer::timeout, this, &ReminderPopup::CheckHide);
    hide_timer_->start();
  }
  const QString file = FromCp(alarm.file);
  // Sound needs the option on and an existing regular file; otherwise sound_ stays null and
  // playing() returns false.
  if (alarm.sound && !file.isEmpty() && QFileInfo(file).isFile()) {
    sound_ = new QSoundEffect(this);
    sound_->setSource(QUrl::fromLocalFile(file));
    sound_->setLoopCount(alarm.cycle ? QSoundEffect::Infinite : 1);
    sound_->play();  // a file that cannot play stays silent
  }

  const Rect place = PopupPlacement(alarm.position, width(), height(),
                                    Rect{work_area.x(), work_area.y(), work_area.width(), work_area.height()});
  move(place.left, place.top);
}

ReminderPopup::~ReminderPopup() = default;

bool ReminderPopup::playing() const { return sound_ != nullptr && sound_->isPlaying(); }

void ReminderPopup::CheckHide() {
  // A closing time of 0 means the popup stays until it is clicked.
  if (closes_at_ != 0 && Now() > closes_at_) close();
}

void ReminderPopup::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  close();
}

// Returning true swallows the press, so a child such as the text never acts on it.
bool ReminderPopup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void ReminderPopup::closeEvent(QCloseEvent* event) {
  // Stops a looped sound, which would otherwise play on; with WA_DeleteOnClose the popup is then
  // deleted.
  if (sound_ != nullptr) sound_->stop();
  QWidget::closeEvent(event);
}

void ReminderPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), look_.background);
  p.setPen(look_.frame);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // The divider under the header row sits between the header's labels and the time at y 32.
  p.drawLine(4, 22, 4 + 228, 22);
}

}  // namespace zlt::ui
