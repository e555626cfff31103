/*
 * ZLTHint is sized once per text by HintSize and painted by paintEvent from the same constants, so
 * measuring and painting must change together. ActivateHint stores the text, measures it in the
 * widget's font, keeps the window on the screen under the point and shows it; SetColours only
 * changes what the next paint uses.
 */
#include "shell/ui/hint_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <algorithm>

#include "shell/ui/standard_pictures.h"

namespace zlt::ui {
namespace {

// kExtraWidth is kTextLeft plus a 2-pixel right margin; paintEvent takes it off the window width
// to get back the width HintSize measured.
constexpr int kStrip = 22;        // the picture strip on the left
constexpr int kTextLeft = 26;     // the text's left edge
constexpr int kTextTop = 2;       // and its top (and bottom) margin
constexpr int kExtraWidth = 28;   // window width over the text's
constexpr int kHintPicture = 2;   // general picture drawn in the strip
constexpr int kPictureAt = 2;
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter;

}  // namespace

ZLTHint::ZLTHint(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("ZLTHint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(QToolTip::font());
}

void ZLTHint::SetColours(const HintColours& colours) {
  colours_ = colours;
  update();
}

QSize ZLTHint::HintSize(const QFont& font, const QString& text) {
  // The huge height leaves only the width to wrap against; a text measuring 200 x 30 gives a
  // window 228 wide and 34 tall, or taller when the picture and its margins need more.
  const QRect measured = QFontMetrics(font).boundingRect(QRect(0, 0, kHintTextWidth, 100000),
                                                         Qt::TextWordWrap | Qt::AlignLeft, text);
  const int picture = GeneralPicture(kHintPicture).height() + 2 * kPictureAt;
  return QSize(measured.width() + kExtraWidth, std::max(measured.height() + 2 * kTextTop, picture));
}

void ZLTHint::ActivateHint(const QPoint& global, const QString& text) {
  text_ = text;
  const QSize size = HintSize(font(), text);
  QPoint at = global;
  if (const QScreen* screen = QGuiApplication::screenAt(global)) {
    const QRect area = screen->availableGeometry();
    // The upper bound is kept no lower than the lower one, as std::clamp requires; a hint wider
    // than the screen then sits at its left edge. With the area's right edge at 1919, width 228
    // and x 1800, x becomes 1692.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  }
  setGeometry(QRect(at, size));
  show();
  update();
}

void ZLTHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect client = rect();
  p.fillRect(client, colours_.base);
  p.setPen(colours_.frame);
  p.drawRect(client.adjusted(0, 0, -1, -1));
  const QRect strip(0, 0, kStrip, client.height());
  p.fillRect(strip, colours_.selection);
  p.drawRect(strip.adjusted(0, 0, -1, -1));
  p.drawPixmap(kPictureAt, kPictureAt, GeneralPicture(kHintPicture));
  p.setPen(colours_.text);
  p.setFont(font());
  // Exactly the measured width, so the lines break where they were measured.
  p.drawText(QRect(kTextLeft, kTextTop, client.width() - kExtraWidth, client.height() - 2 * kTextTop), kTextFlags,
             text_);
}

}  // namespace zlt::ui
