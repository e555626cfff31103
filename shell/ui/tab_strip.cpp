/*
 * Draws the programme area's frame and its three page tabs, and turns presses near the top edge
 * into page requests. Each setter stores its value and calls update(), so the next paint reads the
 * current captions, active page and colours. The captions come from a text binding that feeds the
 * three translated tab names to SetCaptions. TabRect, built on TabWidth, serves both painting and
 * hit-testing, so a click lands on the tab that is drawn there.
 */
#include "shell/ui/tab_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "shell/ui/standard_pictures.h"
#include "shell/ui/text_bindings.h"

namespace zlt::ui {
namespace {
constexpr int kTop = 2;
constexpr int kBottom = 24;
constexpr int kClickHeight = 25;
constexpr int kExtraWidth = 53;
constexpr int kIconLeft = 8;
constexpr int kCaptionLeft = 30;
constexpr int kIconSize = 16;

}  // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PB"));
  TextBindings::Of(this).Add(this, [this] {
    SetCaptions({Tr(lang::kConstTabWeek), Tr(lang::kConstTabNow), Tr(lang::kConstTabSearch)});
  });
  // 27 pixels keeps the whole 25-pixel click band and the frame line below the tabs on screen.
  setMinimumHeight(kClickHeight + 2);
}

void TabStrip::SetActive(int page) {
  active_ = page;
  update();
}

void TabStrip::SetCaptions(const QStringList& captions) {
  captions_ = captions;
  update();
}

void TabStrip::SetColours(const ViewColours& view, const ElementColours& elements) {
  view_ = view;
  elements_ = elements;
  update();
}

int TabStrip::TabWidth() const {
  QFont bold = font();
  const QFontMetrics metrics(bold);
  int widest = 0;
  // With no captions the widest is 0, so each tab is 53 pixels wide.
  for (const QString& caption : captions_) widest = std::max(widest, metrics.horizontalAdvance(caption));
  return widest + kExtraWidth;
}

QRect TabStrip::TabRect(int i) const {
  const int t = TabWidth();
  // Example: a 600-pixel strip with a widest caption of 47 gives T = 100, so the tabs start at x
  // 294, 394 and 494, and six pixels are left clear at the right; each tab is 22 pixels high from
  // y 2.
  return QRect(width() - (3 * t + 6) + i * t, kTop, t, kBottom - kTop);
}

void TabStrip::PaintTab(QPainter& p, int i) {
  const bool active = i == active_;
  QRect r = TabRect(i);
  const std::vector<QPixmap>& pieces = TabPieces();
  if (pieces.size() == 8) {
    // A skin's pieces: the left 4 columns of the left piece, the middle
    // stretched, the right 15 columns of the right piece (the last tab
    // has its own), from pictures 0..3 or, for the active tab, 4..7.
    const int base = active ? 4 : 0;
    const QPixmap& left = pieces[size_t(base)];
    const QPixmap& middle = pieces[size_t(base + 1)];
    // Tab 2 is the rightmost, and its right edge comes from its own piece (base + 3).
    const QPixmap& right = pieces[size_t(base + (i == 2 ? 3 : 2))];
    const int w = left.width();
    // Both widths are capped at the piece's width, so the source rectangles stay inside a narrow
    // piece.
    const int right_w = std::min(15, w);
    const int left_w = std::min(4, w);
    p.drawPixmap(QRect(r.left(), r.top(), left_w, r.height()), left, QRect(0, 0, left_w, left.height()));
    p.drawPixmap(QRect(r.left() + left_w, r.top(), r.width() - left_w - right_w, r.height()), middle);
    p.drawPixmap(QRect(r.right() + 1 - right_w, r.top(), right_w, r.height()), right,
                 QRect(w - right_w, 0, right_w, right.height()));
  } else {
    PaintPlainTab(p, r, active);
  }
  const QColor ink = active ? view_.current : palette().color(QPalette::WindowText);
  // Inactive tabs draw their icon and caption 2 pixels lower, matching the active tab standing
  // taller.
  const int drop = active ? 0 : 2;
  // Pictures 2..4 are the week, now showing and search icons; in a 22-pixel tab the icon sits (22
  // - 16) / 2 = 3 pixels down.
  p.drawPixmap(r.left() + kIconLeft, r.top() + (r.height() - kIconSize) / 2 + drop, GeneralPicture(kFirstTabPicture + i));
  p.setPen(ink);
  // value(i) yields an empty caption when fewer than three are set.
  p.drawText(QRect(r.left() + kCaptionLeft, r.top() + drop, r.width() - kCaptionLeft, r.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, captions_.value(i));
}

void TabStrip::PaintPlainTab(QPainter& p, QRect r, bool active) {
  if (active) r.adjust(0, -2, 0, 0);  // the active tab stands 2 pixels taller
  p.setPen(elements_.frame_line);
  p.setBrush(active ? elements_.content : elements_.frame_fill);
  // The shape runs 6 pixels past the tab's bottom, so only its top corners show rounded above the
  // line at kBottom.
  p.drawRoundedRect(r.adjusted(0, 0, -1, 6), 3, 3);
  if (active) {
    // The active tab opens into the area below it.
    p.fillRect(QRect(r.left() + 1, kBottom, r.width() - 2, 2), elements_.content);
  } else {
    // This redraws the frame line across the inactive tab, closing it off from the area below.
    p.drawLine(r.left(), kBottom, r.right(), kBottom);
  }
}

void TabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), elements_.content);
  // The frame of the programme area below the tabs.
  p.setPen(elements_.frame_line);
  p.setBrush(elements_.content);
  p.drawRect(QRect(0, kBottom, width() - 1, height() - kBottom));
  // The active tab is painted last, so its shape and its opening over the frame line are not
  // overdrawn by a neighbour.
  for (int i = 2; i >= 0; --i)
    if (i != active_) PaintTab(p, i);
  // With active_ outside 0..2, all three tabs are drawn as inactive.
  if (active_ >= 0 && active_ <= 2) PaintTab(p, active_);
}

void TabStrip::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Presses at y 25 or lower in the strip are ignored.
  if (at.y() >= kClickHeight) return;
  for (int i = 0; i < 3; ++i) {
    // Only x is tested, because the y is replaced by the rectangle's own top. Any press above y 25
    // within a tab's columns therefore counts, and presses in the right margin or left of the tabs
    // do nothing.
    if (TabRect(i).contains(at.x(), TabRect(i).top())) {
      emit pageClicked(i);
      return;
    }
  }
}

}  // namespace zlt::ui
