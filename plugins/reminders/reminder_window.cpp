/*
 * Builds the reminder list window and fills it again from the guide's exported functions. The
 * constructor lays out the group box, the three-column list, the picture label and the count line,
 * then styles the window, fills it and places it. Refresh rebuilds every row from GetAllAlarm,
 * filters them through the chosen group and sorts them by begin. ShowPicture follows the current
 * row, using ids stored on the first column of each row. FillGroups must run before Refresh, which
 * reads the group from the box.
 */
#include "reminder_window.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "cp1251_text.h"
#include "zlt_plugin.h"

namespace reminders {

namespace {

// Data roles on column 0 of each row: the programme's PerId, which keeps the selection across
// refreshes, and its PictureId, which ShowPicture reads.
constexpr int kPerIdRole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;
constexpr int kPictureSize = 100;

// The guide's colours hold red in the low byte, then green, then blue; 0x00FF8000 gives red 0x00,
// green 0x80, blue 0xFF. The top byte is dropped.
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The guide's date-time (days since 30.12.1899) of the local clock now.
double NowAsDateTime() {
  const QDateTime now = QDateTime::currentDateTime();
  // Whole days come from the date and the fraction from the time of day: at 18:00 the fraction is
  // 64800000 / 86400000 = 0.75.
  return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// "ср 16.12  21:00–22:00", the wall-clock reading the guide gave.
QString TimeText(double begin, double end) {
  static const char16_t* const kDays[7] = {u"пн", u"вт", u"ср", u"чт", u"пт", u"сб", u"вс"};
  // Read back as UTC, so no local zone is applied to the clock reading the guide gave.
  const QDateTime b = QDateTime::fromSecsSinceEpoch(zltDateTimeToSeconds(begin), Qt::UTC);
  const QDateTime e = QDateTime::fromSecsSinceEpoch(zltDateTimeToSeconds(end), Qt::UTC);
  // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the -1 into kDays.
  return QString::fromUtf16(kDays[b.date().dayOfWeek() - 1]) + b.toString(QStringLiteral(" dd.MM  hh:mm")) +
         QChar(0x2013) + e.toString(QStringLiteral("hh:mm"));
}

// A picture from the guide (a logo or a programme's picture); null when
// there is none.
QPixmap Picture(uint32_t id, bool logo) {
  // Zero-initialised, so a call that fills nothing leaves Width and Height at 0 and yields a null
  // pixmap.
  zltBitmap bitmap{};
  if (logo) GetChannelLogo(id, &bitmap);
  else GetCastPicture(id, &bitmap);
  QPixmap pixmap;
  if (bitmap.Width > 0 && bitmap.Height > 0) {
    // The QImage only wraps the guide's pixels, four bytes each with no row padding; copy() takes
    // them over before zltFreeBitmapPixels below.
    const QImage image(reinterpret_cast<const uchar*>(bitmap.Pixels), bitmap.Width, bitmap.Height,
                       bitmap.Width * 4, QImage::Format_ARGB32);
    pixmap = QPixmap::fromImage(image.copy());
  }
  zltFreeBitmapPixels(&bitmap);
  return pixmap;
}

// One reminder as the list shows it.
struct Reminder {
  double begin = 0, end = 0;
  QString channel, programme;
  uint32_t per = 0, picture = 0, logo = 0;
};

}  // namespace

// Parented to the guide's window but a window of its own (Qt::Window), so Qt deletes it along with
// the guide.
ReminderWindow::ReminderWindow(QWidget* guide) : QWidget(guide, Qt::Window) {
  setObjectName(QStringLiteral("TReminderListForm"));
  setWindowTitle(QStringLiteral("Список напоминаний"));

  groups_ = new QComboBox(this);
  groups_->setObjectName(QStringLiteral("CBGroup"));
  auto* group_label = new QLabel(QStringLiteral("Группа:"), this);
  group_label->setBuddy(groups_);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("LBAlarms"));
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("Время"), QStringLiteral("Канал"), QStringLiteral("Передача")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setIconSize(QSize(24, 16));
  list_->header()->setStretchLastSection(true);
  list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("LPicture"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFixedHeight(kPictureSize);
  picture_->hide();

  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("LCount"));
  auto* refresh = new QPushButton(QStringLiteral("Обновить"), this);
  refresh->setObjectName(QStringLiteral("BtnRefresh"));

  auto* top = new QHBoxLayout;
  top->addWidget(group_label);
  top->addWidget(groups_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(count_, 1);
  bottom->addWidget(refresh);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  layout->addWidget(picture_);
  layout->addLayout(bottom);

  // Choosing another group reads the list again. FillGroups blocks this signal, so the refresh
  // button calls Refresh itself.
  connect(groups_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(refresh, &QPushButton::clicked, this, [this] {
    FillGroups();
    Refresh();
  });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ShowPicture(); });
  auto* minute = new QTimer(this);
  minute->setInterval(60 * 1000);
  connect(minute, &QTimer::timeout, this, [this] { Refresh(); });
  minute->start();

  // ApplyLook sets the font and palette, then FillGroups gives the box a current group that
  // Refresh reads.
  ApplyLook();
  FillGroups();
  Refresh();
  PlaceBesideTheGuide();
}

void ReminderWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only gaining activation triggers a read, not losing it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Refresh();
}

void ReminderWindow::ApplyLook() {
  char* name = nullptr;
  int32_t size = 0, height = 0;
  uint32_t color = 0;
  GetTVFont(&name, &size, &height, &color);
  // A size of 0 or less falls back to 10 points; the name, given by the guide, is released with
  // std::free once the font has copied it.
  QFont font(FromCp1251(name), size > 0 ? size : 10);
  std::free(name);
  list_->setFont(font);

  QPalette palette = list_->palette();
  palette.setColor(QPalette::Base, FromColorRef(GetColorTV()));
  palette.setColor(QPalette::Text, FromColorRef(color));
  // Selected rows keep the normal text colour on the guide's selection colour.
  palette.setColor(QPalette::Highlight, FromColorRef(GetColorSelected()));
  palette.setColor(QPalette::HighlightedText, FromColorRef(color));
  list_->setPalette(palette);
  setStyleSheet(QStringLiteral("QWidget#TReminderListForm { background: %1; }"
                               "QTreeWidget#LBAlarms { border: 1px solid %2; }")
                    .arg(FromColorRef(GetColorPanels()).name(), FromColorRef(GetColorFrame()).name()));
}

void ReminderWindow::FillGroups() {
  // The chosen group's bytes, remembered so the same group can be chosen again once the box is
  // rebuilt.
  const QByteArray chosen = groups_->currentData().toByteArray();
  // Keeps clear, addItem and setCurrentIndex from firing currentIndexChanged, so the rebuild
  // starts no Refresh.
  const QSignalBlocker quiet(groups_);
  groups_->clear();
  // The first item carries empty data, which Refresh takes as no group filter.
  groups_->addItem(QStringLiteral("Все каналы"), QByteArray());
  zltList* names = nullptr;
  GetAllGroup(&names);
  // Each name is added once, because the guide may report the same group name twice and
  // GetGroupChannel takes every group of that name.
  for (int32_t i = 0; names != nullptr && i < names->Count; ++i) {
    const char* name = static_cast<const char*>(names->Items[i]);
    // The guide's own bytes go back to GetGroupChannel untouched.
    if (groups_->findData(QByteArray(name)) < 0) groups_->addItem(FromCp1251(name), QByteArray(name));
  }
  zltFreeTexts(names);
  // A group no longer reported gives -1, and the box falls back to all channels.
  groups_->setCurrentIndex(std::max(0, groups_->findData(chosen)));
}

void ReminderWindow::Refresh() {
  // The group's members: its entries, and the channels they stand for (a
  // reminder set on the channel itself belongs to the group as well).
  const QByteArray group = groups_->currentData().toByteArray();
  // entries holds the group's entry ids, channels every main channel id, and entry_channels the
  // channel names the entries stand for.
  std::set<uint32_t> entries, channels;
  std::set<QByteArray> entry_channels;
  if (!group.isEmpty()) {
    zltList* list = nullptr;
    GetGroupChannel(group.constData(), &list);
    for (int32_t i = 0; list != nullptr && i < list->Count; ++i) {
      const auto* entry = static_cast<const zltChannel*>(list->Items[i]);
      const uint32_t id = entry->Id;
      entries.insert(id);
      entry_channels.insert(QByteArray(entry->Name));
    }
    zltFreeChannels(list);
    list = nullptr;
    GetMainChannel(&list);
    for (int32_t i = 0; list != nullptr && i < list->Count; ++i) {
      const uint32_t id = static_cast<const zltChannel*>(list->Items[i])->Id;
      channels.insert(id);
    }
    zltFreeChannels(list);
  }

  std::vector<Reminder> shown;
  // GetAllAlarm fills a list it is given, where the other list calls set the pointer passed to
  // them.
  zltList* casts = zltNewList();
  GetAllAlarm(casts);
  for (int32_t i = 0; casts != nullptr && i < casts->Count; ++i) {
    const auto* cast = static_cast<const zltCast*>(casts->Items[i]);
    if (!group.isEmpty()) {
      const uint32_t owner = cast->OwnerId;  // a copy: the packed field is not aligned for a reference
      const bool through_entry = entries.count(owner) > 0;
      // A reminder set on a channel counts when its owner is a main channel and its channel name
      // is one that an entry of the group stands for. For example, a reminder on Второй shows
      // under a group holding an entry for Второй.
      const bool through_channel =
          channels.count(owner) > 0 && entry_channels.count(QByteArray(cast->ChannelName)) > 0;
      if (!through_entry && !through_channel) continue;
    }
    shown.push_back(Reminder{cast->DateBegin, cast->DateEnd, FromCp1251(cast->ChannelName),
                             FromCp1251(cast->Desc), cast->PerId, cast->PictureId, cast->LogoId});
  }
  zltFreeCasts(casts);
  std::stable_sort(shown.begin(), shown.end(), [](const Reminder& a, const Reminder& b) { return a.begin < b.begin; });

  // The selected row's programme id, used to select the same programme after the list is rebuilt;
  // 0 when nothing was selected.
  const uint32_t current = list_->currentItem() != nullptr ? list_->currentItem()->data(0, kPerIdRole).toUInt() : 0;
  const double now = NowAsDateTime();
  const QColor running = FromColorRef(GetColorTVNow());
  const QColor over = FromColorRef(GetColorTVOld());
  list_->clear();
  for (const Reminder& r : shown) {
    auto* item = new QTreeWidgetItem(list_, {TimeText(r.begin, r.end), r.channel, r.programme});
    item->setData(0, kPerIdRole, r.per);
    item->setData(0, kPictureRole, r.picture);
    item->setToolTip(2, r.programme);
    const QPixmap logo = Picture(r.logo, true);
    if (!logo.isNull()) item->setIcon(1, logo.scaled(list_->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Ended is tested first, so a programme with both end and begin at or before now takes the
    // ended colour. Coming programmes keep the palette's text colour.
    if (r.end <= now) {
      for (int c = 0; c < 3; ++c) item->setForeground(c, over);
    } else if (r.begin <= now) {
      for (int c = 0; c < 3; ++c) item->setForeground(c, running);
    }
    // When several rows share the programme id, the last of them ends up selected.
    if (r.per == current) list_->setCurrentItem(item);
  }
  if (list_->currentItem() == nullptr && list_->topLevelItemCount() > 0)
    list_->setCurrentItem(list_->topLevelItem(0));
  count_->setText(shown.empty() ? QStringLiteral("Напоминаний нет")
                                : QStringLiteral("Напоминаний: %1").arg(shown.size()));
  ShowPicture();
}

void ReminderWindow::ShowPicture() {
  const QTreeWidgetItem* item = list_->currentItem();
  // With no current row, or a programme without a picture, the label is hidden.
  const QPixmap picture = item != nullptr ? Picture(item->data(0, kPictureRole).toUInt(), false) : QPixmap();
  picture_->setVisible(!picture.isNull());
  if (!picture.isNull())
    picture_->setPixmap(picture.scaled(kPictureSize, kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ReminderWindow::PlaceBesideTheGuide() {
  zltRect guide{};
  GetZLTBoundsRect(&guide);
  const int width = 520;
  // The width is fixed. The height follows the guide's, held between 320 and 640, so a 900-pixel
  // guide gives 640 and no guide window gives 320.
  const int height = std::clamp(int(guide.Bottom - guide.Top), 320, 640);
  resize(width, height);
  if (guide.Right <= guide.Left) return;  // no guide window to go by
  // Right and Bottom are taken as one past the last pixel, hence the -1 here and the +1 below.
  const QRect bounds(QPoint(guide.Left, guide.Top), QPoint(guide.Right - 1, guide.Bottom - 1));
  const QScreen* screen = QGuiApplication::screenAt(bounds.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : bounds;
  // Right of the guide, else left of it, else over its right edge.
  int x = bounds.right() + 1;
  if (x + width > area.right() + 1) x = bounds.left() - width;
  // For a guide from 0 to 1600 on a 1920-wide area, 1600 is too far right and -520 too far left,
  // so x = max(0, 1600 - 520 - 24) = 1056.
  if (x < area.left()) x = std::max(area.left(), bounds.right() + 1 - width - 24);
  move(x, std::max(area.top(), int(guide.Top)));
}

}  // namespace reminders
