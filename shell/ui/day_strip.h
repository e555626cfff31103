#pragma once
// WGrid, the day strip above the week list: one row, 25 pixels high, ten
// columns (Monday..Friday, a gap, Saturday, Sunday, a gap, the whole
// week). A chosen cell has a rounded rectangle in the selection colour;
// each cell shows the day's short name in bold 12-pixel Arial over its
// date in 7-point type. The gaps cannot be chosen. The hint over a cell
// says which day it shows (the cell enlarged by 3 pixels keeps it up).

#include <QWidget>

#include "base/datetime.h"

namespace zlt::ui {

class DayStrip : public QWidget {
  Q_OBJECT
 public:
  explicit DayStrip(QWidget* parent);

  void SetWeek(TDateTime week_start);
  void SetColumn(int column);
  int column() const { return column_; }
  void SetColours(const QColor& fill, const QColor& selection);
  QRect CellRect(int column) const;

 signals:
  // Another day column was chosen by the user.
  void columnChosen(int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TDateTime week_start_ = 0;
  int column_ = 0;
  QColor fill_{242, 246, 252};
  QColor selection_{166, 202, 240};
};

}  // namespace zlt::ui
