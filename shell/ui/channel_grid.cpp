/*
 * Shows the rows of a ChannelPanel in a list view whose model holds only a row count, while
 * ChannelRowDelegate paints every row from the panel itself. Row heights come from the panel's
 * Height: kHidden rows are hidden in the view and sized 0, and headings and channel rows get
 * HeadingHeight and ChannelHeight. The current row is kept in current_ and not in Qt's selection,
 * and the delegate reads it through current_row(). Clicks, arrow keys, wheel steps and drags
 * become panel calls (ToggleSection, RowBelow/RowAbove, AcceptsDrop, DropRow), after which
 * ApplyHeights or Reload brings the view back in line and a signal reports what changed. Drops
 * need the database set by SetDatabase.
 */
#include "shell/ui/channel_grid.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "shell/logic/channel_panel.h"
#include "shell/logic/panel_drag.h"
#include "shell/logic/panel_keys.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/text.h"
#include "tvdata/pictures.h"

namespace zlt::ui {
namespace {

// Leaves room at the left for the section picture, which is drawn at left + 2.
constexpr int kTextIndent = 20;
constexpr int kMinChannelHeight = 24;

}  // namespace

// Only the count matters: data() returns nothing, and painting reads the panel by row number.
int ChannelGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ChannelGridModel::data(const QModelIndex&, int) const { return {}; }

Qt::ItemFlags ChannelGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Resetting around the new count makes the view drop every old index and ask for sizes again.
void ChannelGridModel::Reset(int rows) {
  beginResetModel();
  rows_ = rows;
  endResetModel();
}

// ---------------------------------------------------------------------------

ChannelGrid::ChannelGrid(ChannelPanel& panel, QWidget* parent)
    : QListView(parent), panel_(panel), model_(new ChannelGridModel(this)) {
  setObjectName(QStringLiteral("CGrid"));
  setModel(model_);
  setItemDelegate(new ChannelRowDelegate(this));
  // Qt's selection is unused; the highlighted row is current_, which the delegate draws.
  setSelectionMode(QAbstractItemView::NoSelection);
  // Per-pixel scrolling, because headings and channel rows differ in height.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
}

int ChannelGrid::OwnRowsWidth() const {
  // As the delegate lays the rows out: a heading's bold text at the indent;
  // an entry's text after the indent and a logo's square, 4 pixels clear of
  // the row's right edge.
  QFont bold = font();
  bold.setBold(true);
  const int heading = kTextIndent + QFontMetrics(bold).horizontalAdvance(FromCp(ChannelPanel::AllChannelsText()));
  const int entry = kTextIndent + ChannelHeight() + 4 +
                    fontMetrics().horizontalAdvance(FromCp(ChannelPanel::AllOfGroupText())) + 4 + 1;
  return std::max(heading, entry);
}

// For example, a font 16 pixels high gives headings 19 pixels tall.
int ChannelGrid::HeadingHeight() const { return fontMetrics().height() + 3; }

int ChannelGrid::ChannelHeight() const {
  // A font 16 high gives max(24, 21) = 24; a font 22 high gives 27.
  int height = std::max(kMinChannelHeight, fontMetrics().height() + 5);
  // Channel rows and headings never share a height.
  if (height == HeadingHeight()) height += 4;
  return height;
}

void ChannelGrid::Reload(int current) {
  // The order matters: the model needs the new count before rows can be hidden, and scrollTo needs
  // the row's hidden state.
  model_->Reset(panel_.Count());
  ApplyHeights();
  SetCurrentRow(current);
}

void ChannelGrid::ApplyHeights() {
  // doItemsLayout makes the view ask the delegate for heights again.
  for (int row = 0; row < panel_.Count(); ++row) setRowHidden(row, panel_.Height(row) == RowHeight::kHidden);
  doItemsLayout();
  viewport()->update();
}

void ChannelGrid::SetCurrentRow(int row) {
  current_ = row;
  // current_ is set even for a hidden or out-of-range row; only the scroll is skipped.
  if (panel_.InRange(row) && !isRowHidden(row)) scrollTo(model_->index(row));
  viewport()->update();
}

void ChannelGrid::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid() || event->button() != Qt::LeftButton) return;
  const int row = index.row();
  // exec blocks until the drag ends. dragged_ is set for that time so that the drag events below
  // accept only this grid's own drag, and it is reset to -1 afterwards. The drop reads dragged_,
  // not the mime data.
  if ((event->modifiers() & Qt::ControlModifier) && CanDragRow(panel_, row)) {
    // Ctrl and the left button drag the row (it becomes the current row).
    SetCurrentRow(row);
    dragged_ = row;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-zeltravia-panel-row"), QByteArray::number(row));
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    dragged_ = -1;
    return;
  }
  // A heading click toggles its section and never selects the row or emits rowSelected.
  if (panel_.Kind(row) == ChannelRowKind::kHeading) {
    ToggleSectionAt(row);
    return;
  }
  if (!panel_.Selectable(row)) return;
  SetCurrentRow(row);
  emit rowSelected(row);
}

void ChannelGrid::ToggleSectionAt(int heading) {
  if (panel_.Kind(heading) != ChannelRowKind::kHeading) return;
  panel_.ToggleSection(heading);
  ApplyHeights();
  emit sectionToggled(heading);
}

void ChannelGrid::keyPressEvent(QKeyEvent* event) {
  // Every key is taken; the arrows move over the rows as the panel says.
  event->accept();
  if (event->key() != Qt::Key_Down && event->key() != Qt::Key_Up) return;
  const int row = event->key() == Qt::Key_Down ? RowBelow(panel_, current_) : RowAbove(panel_, current_);
  ApplyHeights();  // a section may have opened on the way
  if (row < 0) return;
  SetCurrentRow(row);
  emit rowSelected(row);
}

void ChannelGrid::dragEnterEvent(QDragEnterEvent* event) {
  // Drags from other widgets or programs are refused.
  if (event->source() == this && dragged_ >= 0) event->acceptProposedAction();
  else event->ignore();
}

void ChannelGrid::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint at = event->position().toPoint();
  // Near the edges the list scrolls as the wheel does.
  if (at.y() >= viewport()->height() - 16) {
    // A delta of -120 is one wheel notch down and +120 one notch up. Both go through this class's
    // wheelEvent, so drag scrolling follows the same row rules.
    QWheelEvent wheel(at, mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    wheelEvent(&wheel);
  } else if (at.y() < 15) {
    QWheelEvent wheel(at, mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    wheelEvent(&wheel);
  }
  const QModelIndex index = indexAt(at);
  // The drop is allowed only on a row the panel accepts for the dragged row.
  if (event->source() == this && dragged_ >= 0 && index.isValid() && AcceptsDrop(panel_, dragged_, index.row()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void ChannelGrid::dropEvent(QDropEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Without a database a drop is refused, because DropRow writes to it.
  if (event->source() != this || dragged_ < 0 || !index.isValid() || db_ == nullptr) {
    event->ignore();
    return;
  }
  int current = -1;
  try {
    current = DropRow(*db_, panel_, dragged_, index.row());
  } catch (const std::exception&) {
    current = -1;  // the database refused: nothing changed
  }
  // A negative result means the panel refused the drop.
  if (current < 0) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The rows changed, so the model is rebuilt with the row DropRow returned as current.
  Reload(current);
  emit rowsDropped(current);
}

// Only the sign of the vertical delta is used, so each event moves one step whatever its size. The
// top row is the one at pixel (1,1), or 0 when none is there.
void ChannelGrid::wheelEvent(QWheelEvent* event) {
  event->accept();
  const int steps = event->angleDelta().y();
  if (steps == 0 || panel_.Count() == 0) return;
  const QModelIndex top_index = indexAt(QPoint(1, 1));
  const int top = top_index.isValid() ? top_index.row() : 0;
  if (steps < 0) {
    // Down: the first row from which the rest of the list fits is as far as
    // the top may go; the top moves past the next channel row before it.
    int fits = panel_.Count();
    int height = 0;
    // Heights are summed from the bottom up. With a 100-pixel viewport and a last three rows of 24
    // each above which sits a 19-pixel heading, the total is 91 and still fits, so `fits` is that
    // heading; the next 24 gives 115 and stops.
    for (int row = panel_.Count() - 1; row >= 0; --row) {
      height += isRowHidden(row) ? 0 : visualRect(model_->index(row)).height();
      if (height > viewport()->height()) break;
      fits = row;
    }
    // The first visible channel row below the top, no further than `fits`, is scrolled past by
    // putting the next visible row at the top. With none, the list stays put.
    for (int row = top + 1; row <= fits && row < panel_.Count(); ++row) {
      if (!isRowHidden(row) && panel_.Kind(row) == ChannelRowKind::kChannel) {
        int next = row + 1;
        while (next < panel_.Count() && isRowHidden(next)) ++next;
        if (next < panel_.Count()) scrollTo(model_->index(next), QAbstractItemView::PositionAtTop);
        return;
      }
    }
    return;
  }
  // Up: the nearest heading above the top row.
  for (int row = top - 1; row >= 0; --row) {
    if (panel_.Kind(row) == ChannelRowKind::kHeading) {
      scrollTo(model_->index(row), QAbstractItemView::PositionAtTop);
      return;
    }
  }
}

void ChannelGrid::mouseMoveEvent(QMouseEvent* event) {
  // Hovering gives the grid focus, so keys and the wheel reach it without a click.
  QListView::mouseMoveEvent(event);
  if (!hasFocus()) setFocus();
}

void ChannelGrid::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Row widths are the viewport width (sizeHint), so a resize needs a new layout.
  doItemsLayout();
}

// ---------------------------------------------------------------------------

ChannelRowDelegate::ChannelRowDelegate(ChannelGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

// Every row is as wide as the viewport; any other height value falls through to 0.
QSize ChannelRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int width = grid_->viewport()->width();
  switch (grid_->panel().Height(index.row())) {
    case RowHeight::kHidden: return QSize(width, 0);
    case RowHeight::kHeading: return QSize(width, grid_->HeadingHeight());
    case RowHeight::kChannel: return QSize(width, grid_->ChannelHeight());
  }
  return QSize(width, 0);
}

void ChannelRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QPainter& p = *painter;
  const QRect& r = option.rect;
  // Hidden rows have zero height and are skipped.
  if (r.height() <= 0) return;
  const ChannelPanel& panel = grid_->panel();
  const int row = index.row();
  p.save();
  try {
    p.fillRect(r, grid_->palette().color(QPalette::Base));
    p.setPen(grid_->palette().color(QPalette::Text));
    if (panel.Kind(row) == ChannelRowKind::kHeading) {
      // The open or closed picture is centred vertically in the heading height, 2 pixels from the
      // left.
      const QPixmap& picture = GeneralPicture(panel.IsOpen(row) ? kSectionOpenPicture : kSectionClosedPicture);
      const int heading = grid_->HeadingHeight();
      p.drawPixmap(r.left() + 2, r.top() + (heading - picture.height()) / 2, picture);
      QFont bold = grid_->font();
      bold.setBold(true);
      p.setFont(bold);
      const QRect text(r.left() + kTextIndent, r.top(), r.width() - kTextIndent, r.height());
      p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 QFontMetrics(bold).elidedText(FromCp(panel.Name(row)), Qt::ElideRight, text.width()));
    } else {
      const int left = r.left() + kTextIndent;
      // The current row gets a rounded highlight with a 3-pixel radius, from the indent to the
      // right edge and inset half a pixel top and bottom.
      if (row == grid_->current_row()) {
        p.setPen(Qt::NoPen);
        p.setBrush(grid_->selection());
        p.setRenderHint(QPainter::Antialiasing);
        p.drawRoundedRect(QRectF(left, r.top() + 0.5, r.right() - left, r.height() - 1), 3, 3);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(grid_->palette().color(QPalette::Text));
      }
      // The logo comes from the database by the row's logo reference. Empty or undecodable bytes
      // draw no logo, and the text keeps its place.
      if (panel.Kind(row) == ChannelRowKind::kChannel && grid_->db() != nullptr) {
        const std::string bytes = PictureBytes(*grid_->db(), panel.Row(row).logo);
        QPixmap logo;
        if (!bytes.empty() && logo.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size())))
          p.drawPixmap(QRect(QPoint(left + 2, r.top() + 1), QPoint(left + r.height(), r.bottom() - 1)), logo);
      }
      // The text starts after the row-height logo square plus 4 and ends 4 pixels before the right
      // edge, as OwnRowsWidth assumes.
      const QRect text(left + r.height() + 4, r.top(), r.right() - 4 - (left + r.height() + 4), r.height());
      p.setFont(grid_->font());
      p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 grid_->fontMetrics().elidedText(FromCp(panel.Name(row)), Qt::ElideRight, text.width()));
    }
  } catch (const std::exception&) {
    // A row that cannot be drawn stays blank.
  }
  // Reached after a caught exception too, so the painter state is always restored.
  p.restore();
}

}  // namespace zlt::ui
