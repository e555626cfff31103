/*
 * Shows programme lists in a Qt list view whose model holds only a row count; every row's content
 * is read at paint time from the ListContext's lists, view state, channel panel and database.
 * Reload resets the model from the shown list, then selects and scrolls to the first current row.
 * The delegate works out each row's height from the view font and options, and paints day
 * separators, channel separators and programme rows, or one centred message row for an empty list.
 * In one-line mode, moving the pointer over a row whose text does not fit shows a hint with the
 * whole text.
 */
#include "shell/ui/programme_list_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "base/clock.h"
#include "base/datetime.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/row_paint.h"
#include "shell/logic/row_text.h"
#include "shell/logic/view_state.h"
#include "shell/ui/hint_class.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/text.h"
#include "tvdata/pictures.h"

namespace zlt::ui {
namespace {

// Picture geometry in viewport pixels: the picture is 100 wide and starts 105 left of the field's
// right edge, the text field gives up 110, and a row with a picture is at least 104 high.
constexpr int kPictureSize = 100;
constexpr int kPictureLeft = 105;   // the picture's left edge, left of the field's right edge
constexpr int kPictureRoom = 110;   // what the picture takes off the field
constexpr int kPictureRowHeight = 104;
constexpr int kLogoGap = 5;
// Room kept for the logo before a channel separator's name.
constexpr int kSeparatorLogoRoom = 38;
const QColor kSeparatorFill(246, 246, 244);
const QColor kLineColour(192, 192, 192);  // silver

// Returns a null pixmap when there is no database, when the OID is null, when there are no bytes
// or when Qt cannot decode them; callers test isNull before drawing.
QPixmap DecodedPicture(TTVBase* db, Oid oid) {
  QPixmap pixmap;
  if (db == nullptr || oid == kNullOid) return pixmap;
  const std::string bytes = PictureBytes(*db, oid);
  if (!bytes.empty()) pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
  return pixmap;
}

}  // namespace

// ---------------------------------------------------------------------------

int ProgrammeListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent has no child rows.
  if (parent.isValid()) return 0;
  return rows_ == 0 ? 1 : rows_;  // the message row of an empty list
}

// Every role is empty, because the delegate draws all content straight from the context.
QVariant ProgrammeListModel::data(const QModelIndex&, int) const { return {}; }

void ProgrammeListModel::Reset(int shown_rows) {
  // The reset makes the view drop its cached sizes and ask the delegate for new heights.
  beginResetModel();
  rows_ = shown_rows;
  endResetModel();
}

// ---------------------------------------------------------------------------

ProgrammeListView::ProgrammeListView(int page, const ListContext& context, QWidget* parent)
    : QListView(parent), page_(page), context_(context), model_(new ProgrammeListModel(this)) {
  // Object names by page index; a page outside 0..2 is clamped to the nearest name.
  static const char* const kNames[3] = {"LBTV", "LBNow", "LBSearch"};
  setObjectName(QString::fromLatin1(kNames[std::clamp(page, 0, 2)]));
  setModel(model_);
  setItemDelegate(new ProgrammeRowDelegate(page, context, this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setResizeMode(QListView::Adjust);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
}

// The row height is the font height plus 4 pixels; the width of six zeros sets the time column.
int ProgrammeListView::DefaultRowHeight() const { return fontMetrics().height() + 4; }

int ProgrammeListView::TimeColumnWidth() const { return fontMetrics().horizontalAdvance(QStringLiteral("000000")); }

void ProgrammeListView::Reload() {
  const int rows = context_.lists != nullptr ? context_.lists->shown().Count() : 0;
  const bool one_line = context_.state != nullptr && context_.state->options.one_line;
  // Uniform sizes are used only when all rows share one height: in one-line mode, or for the
  // single message row.
  setUniformItemSizes(one_line || rows == 0);
  model_->Reset(rows);
  // Falls back to row 0 when there is no first current row or it lies past the end.
  const int current = rows > 0 && context_.lists->first_current() >= 0 && context_.lists->first_current() < rows
                          ? context_.lists->first_current()
                          : 0;
  if (rows > 0) {
    setCurrentIndex(model_->index(current));
    scrollTo(model_->index(current), QAbstractItemView::PositionAtTop);
    // Once the rows are laid out (a delayed layout), the current row opens
    // the list.
    QTimer::singleShot(0, this, [this, current] {
      // Rechecked when the timer fires, since the model may have been reset to fewer rows or none
      // in the meantime.
      if (current < model_->rowCount() && !model_->empty())
        scrollTo(model_->index(current), QAbstractItemView::PositionAtTop);
    });
  }
  viewport()->update();
}

void ProgrammeListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // Wrapped heights and the message row follow the width and height.
  scheduleDelayedItemsLayout();
}

void ProgrammeListView::mouseMoveEvent(QMouseEvent* event) {
  QListView::mouseMoveEvent(event);
  // The list under the pointer takes the focus (not from a search field).
  if (!hasFocus() && qobject_cast<QLineEdit*>(QApplication::focusWidget()) == nullptr) setFocus();
  // Hints are only for one-line mode, where row text is elided.
  if (context_.state == nullptr || !context_.state->options.one_line || context_.lists == nullptr ||
      model_->empty()) {
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  // A pointer past the last shown row, or over a separator, hides any hint.
  if (!index.isValid() || index.row() >= context_.lists->shown().Count()) {
    HideListHint();
    return;
  }
  const ProgrammeRow row = context_.lists->shown().At(index.row());
  if (row.IsSeparator()) {
    HideListHint();
    return;
  }
  // Newlines become spaces, as in the painted single line.
  const QString text = FromCp(context_.lists->Text(row)).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const int offset = HintOffset(page_, context_.state->options, TimeColumnWidth(), DefaultRowHeight());
  const QRect row_rect = visualRect(index);
  // The text fits when its width is less than the viewport width minus the HintOffset, and then no
  // hint is shown.
  if (fontMetrics().horizontalAdvance(text) < viewport()->width() - offset) {
    HideListHint();
    return;
  }
  // The same text keeps the current hint rather than showing it again on every move.
  if (hint_text_ == text) return;
  hint_text_ = text;
  // The hint stays up while the pointer is over the row.
  ShowHint(viewport()->mapToGlobal(QPoint(row_rect.left() + offset, row_rect.top())), text, viewport(), row_rect,
           32000000);
}

void ProgrammeListView::HideListHint() {
  // With no hint up it returns at once, so HideHint is called here only for a hint this view
  // showed.
  if (hint_text_.isEmpty()) return;
  hint_text_.clear();
  HideHint();
}

void ProgrammeListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  // Double-clicks on an empty list's message row are not reported.
  if (index.isValid() && !model_->empty()) emit rowDoubleClicked(index.row(), event->position().toPoint());
}

// ---------------------------------------------------------------------------

ProgrammeRowDelegate::ProgrammeRowDelegate(int page, const ListContext& context, ProgrammeListView* view)
    : QStyledItemDelegate(view), page_(page), context_(context), view_(view) {}

bool ProgrammeRowDelegate::ChannelColumn() const {
  // Pages other than the week page always have the channel column; on the week page
  // ShowsChannelColumn decides, and there is none without state or lists.
  if (page_ != kWeekPage) return true;
  return context_.state != nullptr && context_.lists != nullptr && ShowsChannelColumn(*context_.state, *context_.lists);
}

int ProgrammeRowDelegate::NameWidth() const {
  // Capped at half the viewport so the text keeps room; a 300-pixel name in a 500-wide viewport
  // gets 250.
  const int width = view_->fontMetrics().horizontalAdvance(FromCp(context_.lists->longest_name()));
  return std::min(width, view_->viewport()->width() / 2);
}

// Adds the same columns in the same order as PaintProgramme; otherwise the measured heights would
// not match the width the text is painted in.
QRect ProgrammeRowDelegate::TextRect(const QRect& r, int) const {
  const int h = view_->DefaultRowHeight();
  const int time = view_->TimeColumnWidth();
  int x = r.left();
  if (ChannelColumn()) x += h + kLogoGap + NameWidth();
  x += h + time;  // the reminder cell and the start time
  if (context_.state->options.show_end_time) x += time;
  if (context_.state->options.show_type) x += h;
  // Leaves one pixel at the right edge and never gives a negative width.
  return QRect(x, r.top(), std::max(0, r.right() - 1 - x), r.height());
}

int ProgrammeRowDelegate::NeededHeight(int index, int width) const {
  const int h = view_->DefaultRowHeight();
  if (context_.lists == nullptr || context_.state == nullptr) return h;
  const ProgrammeRow row = context_.lists->shown().At(index);
  // Channel separators are two rows high; other separators and all rows in one-line mode are one
  // row high.
  if (row.IsChannelSeparator()) return 2 * h;
  if (row.IsSeparator() || context_.state->options.one_line) return h;
  QRect field = TextRect(QRect(0, 0, width, h), index);
  int needed = h;
  // A picture narrows the field and raises the minimum height to kPictureRowHeight.
  if (context_.state->options.pictures && row.picture != kNullOid) {
    field.setRight(field.right() - kPictureRoom);
    needed = kPictureRowHeight;
  }
  const QFontMetrics metrics = view_->fontMetrics();
  const QString text = FromCp(context_.lists->Text(row));
  const int wrapped =
      metrics.boundingRect(QRect(0, 0, std::max(1, field.width()), 100000), Qt::TextWordWrap, text).height();
  // Adds the wrapped height beyond one line to the base height: with h = 20 and three lines of 16,
  // that is 20 + 48 − 16 = 52.
  needed = std::max(needed, h + wrapped - metrics.boundingRect(QStringLiteral("0")).height());
  // Caps the row at the viewport height, but never below h, so no single row grows past one
  // screen.
  return std::min(needed, std::max(h, view_->viewport()->height()));
}

QSize ProgrammeRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int width = view_->viewport()->width();
  // The message row of an empty list fills the viewport.
  if (context_.lists == nullptr || context_.lists->shown().Count() == 0) {
    return QSize(width, std::max(view_->DefaultRowHeight(), view_->viewport()->height()));
  }
  return QSize(width, NeededHeight(index.row(), width));
}

void ProgrammeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QPainter& p = *painter;
  p.save();
  // The save before and restore after this block keep the painter state balanced even when drawing
  // throws.
  try {
    // While loading, or without lists or state, a row shows only the base colour.
    if (context_.loading || context_.lists == nullptr || context_.state == nullptr) {
      p.fillRect(option.rect, context_.base);
    } else if (context_.lists->shown().Count() == 0) {
      PaintMessage(p, option.rect);
    } else if (index.row() < context_.lists->shown().Count()) {
      const ProgrammeRow row = context_.lists->shown().At(index.row());
      if (row.IsDaySeparator()) PaintDaySeparator(p, option.rect, index.row());
      else if (row.IsChannelSeparator()) PaintChannelSeparator(p, option.rect, index.row());
      else PaintProgramme(p, option, index.row());
    }
  } catch (const std::exception&) {
    // A row that cannot be drawn stays blank.
  }
  p.restore();
}

void ProgrammeRowDelegate::PaintMessage(QPainter& p, const QRect& r) const {
  p.fillRect(r, context_.base);
  QFont bold = view_->font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(context_.colours.past);
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, FromCp(EmptyListMessage(page_)));
}

void ProgrammeRowDelegate::PaintDaySeparator(QPainter& p, const QRect& r, int index) const {
  const ProgrammeRow row = context_.lists->shown().At(index);
  // The bottom pixel is left unfilled for the separator line.
  p.fillRect(r.adjusted(0, 0, 0, -1), kSeparatorFill);
  QFont bold = view_->font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(view_->palette().color(QPalette::Text));
  // The day heading is formatted from the separator's end time.
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, FromCp(DaySeparatorText(row.end)));
  if (context_.state->options.lines) {
    p.setPen(kLineColour);
    p.drawLine(r.left() + 2, r.bottom() - 1, r.right() - 2, r.bottom() - 1);
  }
}

void ProgrammeRowDelegate::PaintChannelSeparator(QPainter& p, const QRect& r, int index) const {
  const ProgrammeRow row = context_.lists->shown().At(index);
  p.fillRect(r.adjusted(0, 0, 0, -1), kSeparatorFill);
  QFont big = view_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() + 4);
  p.setFont(big);
  const QString name = context_.panel != nullptr ? FromCp(context_.panel->Name(row.row)) : QString();
  const int text_width = QFontMetrics(big).horizontalAdvance(name);
  // Centres the logo room and the name together, but starts no closer than 4 pixels to the left
  // edge: a width of 400 and a 200-pixel name give (400 − 200 − 38) / 2 = 81.
  const int x = std::max(4, (r.width() - text_width - kSeparatorLogoRoom) / 2);
  if (context_.panel != nullptr) {
    const QPixmap logo = DecodedPicture(context_.db, context_.panel->Row(row.row).logo);
    // The logo is drawn at its own size, centred vertically.
    if (!logo.isNull()) p.drawPixmap(r.left() + x, r.top() + (r.height() - logo.height()) / 2, logo);
  }
  p.setPen(view_->palette().color(QPalette::Text));
  const QRect text_rect(r.left() + x + kSeparatorLogoRoom, r.top(), r.width() - x - kSeparatorLogoRoom, r.height());
  p.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QFontMetrics(big).elidedText(name, Qt::ElideRight, text_rect.width()));
  if (context_.state->options.lines) {
    p.setPen(kLineColour);
    p.drawLine(r.left() + 2, r.bottom() - 1, r.right() - 2, r.bottom() - 1);
  }
}

void ProgrammeRowDelegate::PaintProgramme(QPainter& p, const QStyleOptionViewItem& option, int index) const {
  const QRect& r = option.rect;
  const ViewState& state = *context_.state;
  ProgrammeLists& lists = *context_.lists;
  const ProgrammeRow row = lists.shown().At(index);
  // A row that has focus is painted as selected too.
  const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
  const QRect fill = state.options.lines ? r.adjusted(0, 0, 0, -1) : r;
  p.fillRect(fill, selected ? context_.colours.selection : context_.base);

  // The returned class (ended, running or other) picks the ink, and "ended" also picks grey icons.
  const ProgrammeLists::RowTime when = lists.NotePainted(row);
  const QColor ink = when == ProgrammeLists::RowTime::kEnded     ? context_.colours.past
                     : when == ProgrammeLists::RowTime::kRunning ? context_.colours.current
                                                                 : view_->palette().color(QPalette::Text);
  const bool ended = when == ProgrammeLists::RowTime::kEnded;
  const int h = view_->DefaultRowHeight();
  const int time = view_->TimeColumnWidth();
  const QFontMetrics metrics = view_->fontMetrics();
  p.setFont(view_->font());
  p.setPen(ink);
  int x = r.left();

  // The channel column is a logo cell h wide, a gap and the name, matching TextRect.
  if (ChannelColumn()) {
    if (context_.panel != nullptr) {
      const QPixmap logo = DecodedPicture(context_.db, context_.panel->Row(row.row).logo);
      if (!logo.isNull()) p.drawPixmap(QRect(x + 1, r.top() + 1, h - 2, h - 2), logo);
      const int name_width = NameWidth();
      const QString name = FromCp(context_.panel->Name(row.row));
      p.drawText(QRect(x + h + kLogoGap, r.top(), name_width, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 metrics.elidedText(name, Qt::ElideRight, name_width));
      x += h + kLogoGap + name_width;
    }
  }
  // The reminder cell takes h whether or not the bell is drawn, so the columns stay aligned.
  if (ShowsReminderBell(row, Now(), context_.reminder_show)) {
    const QPixmap& bell = TypePicture(kReminderPicture);
    p.drawPixmap(x + (h - bell.width()) / 2, r.top() + (h - bell.height()) / 2, bell);
  }
  x += h;
  p.drawText(QRect(x, r.top(), time, h), Qt::AlignCenter | Qt::TextSingleLine, FromCp(FormatDateTime("hh:nn", row.start)));
  x += time;
  if (state.options.show_end_time) {
    p.drawText(QRect(x, r.top(), time, h), Qt::AlignCenter | Qt::TextSingleLine, FromCp(FormatDateTime("hh:nn", row.end)));
    x += time;
  }
  if (state.options.show_type) {
    const int picture = TypePictureIndex(row, ended);
    if (picture >= 0) {
      const QPixmap& icon = TypePicture(picture);
      p.drawPixmap(x + (h - icon.width()) / 2, r.top() + (h - icon.height()) / 2, icon);
    }
    if (row.favourite) {
      // Ended rows use the grey star, found kGreyOffset past the favourite picture.
      const QPixmap& star = TypePicture(kFavouritePicture + (ended ? kGreyOffset : 0));
      p.drawPixmap(x + (h - star.width()) / 2, r.top() + (h - star.height()) / 2, star);
    }
    x += h;
  }

  // From here the field matches the one TextRect measures.
  QRect field(x, r.top(), std::max(0, r.right() - 1 - x), r.height());
  const QString text = FromCp(lists.Text(row));
  if (state.options.one_line) {
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.drawText(QRect(field.left(), r.top(), field.width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(line, Qt::ElideRight, field.width()));
  } else {
    // Moves the text down by half the gap between the row height and one line's height, so the
    // first line sits level with the single-line cells.
    field.setTop(field.top() + (h - metrics.boundingRect(QStringLiteral("0")).height()) / 2);
    if (state.options.pictures && row.picture != kNullOid) {
      const QPixmap picture = DecodedPicture(context_.db, row.picture);
      if (!picture.isNull())
        p.drawPixmap(QRect(field.right() - kPictureLeft, field.top(), kPictureSize, kPictureSize), picture);
      field.setRight(field.right() - kPictureRoom);
    }
    p.drawText(field, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  }
  if (state.options.lines) {
    p.setPen(kLineColour);
    // The row line sits on the bottom pixel, which the fill leaves uncovered when lines are on.
    p.drawLine(r.left() + 2, r.bottom(), r.right() - 2, r.bottom());
  }
}

}  // namespace zlt::ui
