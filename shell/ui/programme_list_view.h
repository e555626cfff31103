#pragma once
// LBTV, LBNow, LBSearch: a programme list. The rows are ProgrammeLists'
// shown rows, read at paint time through a model that only counts them,
// and drawn by ProgrammeRowDelegate: no widget per row, memory O(rows) in
// the logic's own list. One row of an empty list fills the view with the
// page's message.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

#include "shell/ui/view_colours.h"

namespace zlt {
class ChannelPanel;
class ProgrammeLists;
class TTVBase;
struct ViewState;
}

namespace zlt::ui {

// What every row's drawing reads; the main window keeps it current.
struct ListContext {
  TTVBase* db = nullptr;
  ProgrammeLists* lists = nullptr;
  const ChannelPanel* panel = nullptr;
  const ViewState* state = nullptr;
  ViewColours colours;
  QColor base{255, 255, 255};  // the channel grid's colour
  int reminder_show = 5;       // "Show", for the bell
  bool loading = false;        // paint every cell blank
};

class ProgrammeListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Reset(int shown_rows);
  bool empty() const { return rows_ == 0; }

 private:
  int rows_ = 0;
};

class ProgrammeListView : public QListView {
  Q_OBJECT
 public:
  ProgrammeListView(int page, const ListContext& context, QWidget* parent);

  // After BuildShownList: one row per shown row (or the message row), the
  // current row the first current one, heights measured again.
  void Reload();
  // Repaints with the context as it is now (colours of running rows move on).
  void Repaint() { viewport()->update(); }
  int page() const { return page_; }
  // The list font's measures.
  int DefaultRowHeight() const;
  int TimeColumnWidth() const;

  // Row heights depend on the width in multi-line mode: measured again on
  // every resize.
  void resizeEvent(QResizeEvent* event) override;

 signals:
  void rowDoubleClicked(int row, const QPoint& at);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void HideListHint();

  int page_;
  const ListContext& context_;
  ProgrammeListModel* model_;
  QString hint_text_;  // the one-line hint showing, empty when none
};

class ProgrammeRowDelegate : public QStyledItemDelegate {
 public:
  ProgrammeRowDelegate(int page, const ListContext& context, ProgrammeListView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The rectangle the text column takes in a row of `row_rect`.
  QRect TextRect(const QRect& row_rect, int row) const;

 private:
  void PaintProgramme(QPainter& p, const QStyleOptionViewItem& option, int row) const;
  void PaintDaySeparator(QPainter& p, const QRect& r, int row) const;
  void PaintChannelSeparator(QPainter& p, const QRect& r, int row) const;
  void PaintMessage(QPainter& p, const QRect& r) const;
  int NeededHeight(int row, int width) const;
  bool ChannelColumn() const;
  int NameWidth() const;

  int page_;
  const ListContext& context_;
  ProgrammeListView* view_;
};

}  // namespace zlt::ui
