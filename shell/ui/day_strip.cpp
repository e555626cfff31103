/*
 * Draws the day strip and turns clicks and tooltip requests into column choices and hints. Widths
 * come from DayColumnWidths for the current widget width, so CellRect, painting and hit testing
 * through DayColumnAt agree after a resize. Captions, dates and hints come from the logic layer
 * and are converted with FromCp. A click on another usable column sets it and emits columnChosen,
 * while SetColumn called from code emits nothing.
 */
#include "shell/ui/day_strip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>

#include "shell/logic/day_strip.h"
#include "shell/logic/view_state.h"
#include "shell/ui/hint_class.h"
#include "shell/ui/text.h"

namespace zlt::ui {
namespace {
constexpr int kHeight = 25;
constexpr int kHintMargin = 3;
}  // namespace

DayStrip::DayStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WGrid"));
  setFixedHeight(kHeight);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void DayStrip::SetWeek(TDateTime week_start) {
  week_start_ = week_start;
  update();
}

void DayStrip::SetColumn(int column) {
  // Gap and out-of-range columns are ignored, so column_ keeps naming a day cell or the whole-week
  // cell.
  if (IsGapColumn(column) || column < 0 || column >= kDayStripColumns) return;
  column_ = column;
  update();
}

void DayStrip::SetColours(const QColor& fill, const QColor& selection) {
  fill_ = fill;
  selection_ = selection;
  update();
}

QRect DayStrip::CellRect(int column) const {
  const auto widths = DayColumnWidths(width());
  int x = 0;
  // x is the sum of the widths to the left. If every column were 40 wide, column 3 would start at
  // 120.
  for (int c = 0; c < column; ++c) x += widths[size_t(c)];
  return QRect(x, 0, widths[size_t(column)], height());
}

void DayStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), fill_);
  p.setRenderHint(QPainter::Antialiasing);
  QFont caption(QStringLiteral("Arial"));
  caption.setPixelSize(12);
  caption.setBold(true);
  QFont date = font();
  date.setPointSize(7);
  for (int column = 0; column < kDayStripColumns; ++column) {
    if (IsGapColumn(column)) continue;
    const QRect cell = CellRect(column);
    if (column == column_) {
      p.setPen(Qt::NoPen);
      p.setBrush(selection_);
      p.drawRoundedRect(QRectF(cell).adjusted(1, 1, -1, -1), 5, 5);
    }
    p.setPen(palette().color(QPalette::WindowText));
    const int middle = cell.top() + cell.height() / 2;
    p.setFont(caption);
    // The caption box starts 3 px down and ends 2 px past the middle. With a height of 25, middle
    // is 12, so the box runs from y=3 with a height of 11.
    p.drawText(QRect(cell.left(), cell.top() + 3, cell.width(), middle - cell.top() - 3 + 2),
               Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, FromCp(DayCaption(column)));
    p.setFont(date);
    // The date box is the lower part less 2 px on each side. cell.bottom() is 24, so with middle
    // at 12 it is 12 px high. A long date is cut with an ellipsis rather than wrapped.
    const QRect lower(cell.left() + 2, middle, cell.width() - 4, cell.bottom() - middle);
    p.drawText(lower, Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(date).elidedText(FromCp(DayDate(week_start_, column)), Qt::ElideRight, lower.width()));
  }
}

void DayStrip::mousePressEvent(QMouseEvent* event) {
  const int column = DayColumnAt(width(), int(event->position().x()));
  // Clicks on a gap, outside every column or on the current column change nothing and emit
  // nothing.
  if (column < 0 || IsGapColumn(column) || column == column_) return;
  SetColumn(column);
  emit columnChosen(column);
}

bool DayStrip::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int column = DayColumnAt(width(), help->pos().x());
    if (column < 0 || IsGapColumn(column)) {
      // Any shown hint is hidden, and the event is consumed so no standard tooltip appears over a
      // gap.
      HideHint();
      return true;
    }
    const QRect sensitive =
        CellRect(column).adjusted(-kHintMargin, -kHintMargin, kHintMargin, kHintMargin);
    ShowHint(help->globalPos(), FromCp(DayHint(week_start_, column)), this, sensitive, 999999999);
    return true;
  }
  return QWidget::event(event);
}

}  // namespace zlt::ui
