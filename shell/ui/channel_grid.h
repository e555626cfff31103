#pragma once
// CGrid, the channel panel's list: the rows of ChannelPanel, drawn by kind
// (a heading with its open/closed picture and bold name; a channel row with
// its logo; a "<Все каналы группы>" row), rows of closed sections hidden.
// Headings are default-height rows, channel rows `channelRowHeight` tall.
// What a click, a key (panel_keys.h) or a drop (panel_drag.h: Ctrl and the
// left button start one) does is decided below the gui line; this view
// draws the result and reports the selection. Near the bottom (16 pixels)
// or top (15) edge a drag scrolls as the wheel does.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "shell/ui/view_colours.h"

namespace zlt {
class ChannelPanel;
class TTVBase;
}

namespace zlt::ui {

class ChannelGridModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void Reset(int rows);

 private:
  int rows_ = 0;
};

class ChannelGrid : public QListView {
  Q_OBJECT
 public:
  ChannelGrid(ChannelPanel& panel, QWidget* parent);

  void SetDatabase(TTVBase* db) { db_ = db; }
  void SetSelectionColour(const QColor& colour) { selection_ = colour; viewport()->update(); }
  // Rows again from the panel (after Build or a change of its rows); the
  // current row becomes `current`.
  void Reload(int current);
  // Heights again from the panel (a section opened or closed).
  void ApplyHeights();
  void SetCurrentRow(int row);
  // What a click on a heading does: its section opens or closes.
  void ToggleSectionAt(int heading);
  int current_row() const { return current_; }

  // The viewport width that shows the panel's own rows whole: the heading
  // "Все каналы" and a "<Все каналы группы>" row, in the grid's font and
  // the language in effect (group and channel names are data: they may be
  // cut).
  int OwnRowsWidth() const;

  int HeadingHeight() const;  // text height of "Qq" + 3
  int ChannelHeight() const;  // "Qq" + 5, at least 24, 4 more when equal to the heading's

  TTVBase* db() const { return db_; }
  ChannelPanel& panel() const { return panel_; }
  const QColor& selection() const { return selection_; }

 signals:
  // A selectable row was chosen (click or key).
  void rowSelected(int row);
  // A heading was clicked: its section opened or closed.
  void sectionToggled(int heading);
  // A drop changed the rows (and the database); `current` is the new row.
  void rowsDropped(int current);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  ChannelPanel& panel_;
  TTVBase* db_ = nullptr;
  ChannelGridModel* model_;
  QColor selection_{166, 202, 240};
  int current_ = -1;
  int dragged_ = -1;  // the row being dragged, -1 when none
};

class ChannelRowDelegate : public QStyledItemDelegate {
 public:
  explicit ChannelRowDelegate(ChannelGrid* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ChannelGrid* grid_;
};

}  // namespace zlt::ui
