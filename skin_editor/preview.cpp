/*
 * Paints a fixed 689 x 385 mock of the guide's main window: tool bar, status bar, channel panel,
 * tabs, channel header, day strip, programme list and type bar. Every fill and pen comes from the
 * 16 colours held in `look_`, and the icons and tab pieces come from its pixmap lists. `SetLook`
 * replaces the look and schedules a repaint, and `paintEvent` redraws everything from it. No other
 * state is kept, and the sample texts are fixed.
 */
#include "skin_editor/preview.h"

#include <QLinearGradient>
#include <QPainter>

namespace zlt::editor {
namespace {

// These match the widget's fixed size. Every region below is laid out from them, so a change here
// moves the whole replica.
constexpr int kWidth = 689, kHeight = 385;
constexpr int kToolBar = 24, kStatusBar = 20, kPanelWidth = 180, kSplitter = 4;

const char* const kMenus[] = {"ТВ программа", "Закладки", "Вид", "Настройки", "Помощь"};
const char* const kTypeNames[] = {"Новости", "Фильм", "Сериал", "Мультфильм", "Спорт", "Ток-шоу", "Музыка",
                                  "Познавательная"};
const char* const kDays[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};

// A sample channel logo: a small plate with the channel's letter.
void Logo(QPainter& p, const QRect& r, const QColor& plate, const QString& letter) {
  // Saving and restoring keeps the antialiasing, pen, brush and font set here from leaking into
  // the caller's later drawing.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(plate.darker(140));
  p.setBrush(plate);
  // The half-pixel inset puts the one-pixel antialiased outline on pixel centres, so it stays
  // inside `r`.
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  // The letter is 4 pixels shorter than the plate: a 20-high plate gives a 16-pixel letter.
  f.setPixelSize(r.height() - 4);
  p.setFont(f);
  p.drawText(r, Qt::AlignCenter, letter);
  p.restore();
}

void Icon(QPainter& p, const std::vector<QPixmap>& icons, int index, int x, int y) {
  // An index outside the list draws nothing. A short or empty icon list therefore leaves gaps and
  // does not fail.
  if (index >= 0 && index < int(icons.size())) p.drawPixmap(x, y, icons[size_t(index)]);
}

}  // namespace

Preview::Preview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Preview"));
  setFixedSize(kWidth, kHeight);
}

void Preview::SetLook(PreviewLook look) {
  look_ = std::move(look);
  update();
}

void Preview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Colours are numbered 1 to 16 as in the skin, and colour n is stored at index n - 1. An n
  // outside 1..16 indexes past the array.
  auto c = [this](int n) { return look_.colours[size_t(n - 1)]; };
  const QColor text = c(8);
  QFont normal = font();
  QFont bold = normal;
  bold.setBold(true);

  // The tool bar with the guide's main menu.
  p.fillRect(0, 0, kWidth, kToolBar, c(1));
  p.setPen(c(6));
  p.drawLine(0, kToolBar - 1, kWidth, kToolBar - 1);
  p.setPen(text);
  // Buttons 81 wide, wider when the caption needs it (as in the guide).
  int x = 2;
  for (const char* menu : kMenus) {
    const QString caption = QString::fromUtf8(menu);
    // A caption 90 pixels wide needs 104 pixels (90 + 14), so its button grows past the 81-pixel
    // minimum.
    const int w = std::max(81, p.fontMetrics().horizontalAdvance(caption) + 14);
    p.drawText(QRect(x, 1, w, 21), Qt::AlignCenter, caption);
    x += w;
  }

  // The status bar.
  const int status_top = kHeight - kStatusBar;
  p.fillRect(0, status_top, kWidth, kStatusBar, c(4));
  p.setPen(text);
  p.drawText(QRect(0, status_top, 50, kStatusBar), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Время:"));
  p.setPen(c(6));
  p.drawRect(54, status_top + 2, 58, kStatusBar - 5);
  p.drawRect(186, status_top + 2, kWidth - 210, kStatusBar - 5);
  p.setPen(text);
  p.drawText(QRect(54, status_top, 58, kStatusBar), Qt::AlignCenter, QStringLiteral("12:00:00"));
  p.drawText(QRect(112, status_top, 70, kStatusBar), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Сегодня:"));
  p.drawText(QRect(kWidth - 18, status_top, 16, kStatusBar), Qt::AlignRight | Qt::AlignBottom, QStringLiteral(".:"));

  // The channel panel: the week and the channel list, each a caption plate
  // over a frame.
  const int body_top = kToolBar, body_height = status_top - kToolBar;
  p.fillRect(0, body_top, kPanelWidth, body_height, c(1));
  // Draws a rounded plate in colour 2, then fills its lower rows again so the bottom corners come
  // out square and the plate sits on the frame below. The plate is the text's width plus 16.
  auto caption = [&](int y, const QString& s) {
    const int w = p.fontMetrics().horizontalAdvance(s) + 16;
    p.setBrush(c(2));
    p.setPen(c(6));
    p.drawRoundedRect(QRect(6, y, w, 17), 3, 3);
    p.fillRect(7, y + 12, w - 1, 6, c(2));
    p.setPen(text);
    p.drawText(QRect(6, y, w, 17), Qt::AlignCenter, s);
  };
  // The brush is set first so that `drawRect` fills the frame with colour 5 as well as outlining
  // it in colour 6.
  auto frame = [&](const QRect& r) {
    p.setBrush(c(5));
    p.setPen(c(6));
    p.drawRect(r);
  };
  caption(body_top + 4, QStringLiteral("неделя"));
  frame(QRect(4, body_top + 20, kPanelWidth - 9, 30));
  p.fillRect(9, body_top + 25, kPanelWidth - 19, 20, c(3));
  p.setPen(c(6));
  p.drawRect(9, body_top + 25, kPanelWidth - 20, 20);
  p.setPen(text);
  p.drawText(QRect(13, body_top + 25, kPanelWidth - 30, 20), Qt::AlignVCenter, QStringLiteral("20.11.2006 - 26.11.2006"));

  caption(body_top + 56, QStringLiteral("список каналов"));
  const QRect list_frame(4, body_top + 72, kPanelWidth - 9, body_height - 78);
  frame(list_frame);
  const QRect grid = list_frame.adjusted(5, 5, -4, -4);
  p.fillRect(grid, c(3));
  struct Row {
    const char* text;
    int icon;  // menu icon; -1: a logo, -2: none
    bool bold;
    QColor logo;
  } rows[] = {{"Все каналы", 1, true, {}}, {"Первый", -1, false, QColor(30, 90, 170)},
              {"Россия", -1, false, QColor(190, 40, 40)}, {"<Все каналы группы>", -2, false, {}},
              {"Основные", 0, true, {}}};
  // Rows are stacked from just inside the grid's top, each at its own height.
  int y = grid.top() + 2;
  for (const Row& row : rows) {
    // Rows with a logo are 24 high; the others are 20.
    const int h = row.icon == -1 ? 24 : 20;
    // The selected row is found by its logo colour, which only the "Россия" row has. It is filled
    // with colour 9, as are the running programme and the first day.
    if (row.logo == QColor(190, 40, 40)) p.fillRect(QRect(grid.left() + 1, y, grid.width() - 2, h), c(9));
    // The 16-pixel icon is centred vertically: in a 20-high row it sits 2 pixels down.
    if (row.icon >= 0) Icon(p, look_.menu_icons, row.icon, grid.left() + 2, y + (h - 16) / 2);
    if (row.icon == -1) Logo(p, QRect(grid.left() + 4, y + 2, 28, 20), row.logo, QString::fromUtf8(row.text).left(1));
    p.setFont(row.bold ? bold : normal);
    p.setPen(text);
    // Text starts 38 pixels in after a logo and 20 pixels in after an icon or the empty icon
    // space.
    const int left = row.icon == -1 ? 38 : 20;
    p.drawText(QRect(grid.left() + left, y, grid.width() - left, h), Qt::AlignVCenter, QString::fromUtf8(row.text));
    y += h;
  }
  p.setFont(normal);

  // The splitter and the programme area.
  p.fillRect(kPanelWidth, body_top, kSplitter, body_height, c(4));
  const int area_left = kPanelWidth + kSplitter, area_width = kWidth - area_left;
  p.fillRect(area_left, body_top, area_width, body_height, c(1));

  // The tabs at the top right, active first from the left.
  const int tab_w = 110, tab_top = body_top + 4, tab_bottom = body_top + 26;
  const QRect panel(area_left + 3, tab_bottom, area_width - 7, body_height - 56);
  frame(panel);
  const char* const tabs[] = {"НЕДЕЛЯ", "СЕЙЧАС", "ПОИСК"};
  // Tabs are painted right to left so the active tab 0 comes last. It is 2 pixels taller above and
  // 2 more below, so it overlaps its neighbour and covers the panel's top edge.
  for (int i : {2, 1, 0}) {
    const bool active = i == 0;
    // The tab row ends 6 pixels short of the right edge. 689 - 336 = 353, so tabs 0, 1 and 2 start
    // at x = 353, 463 and 573.
    const QRect r(kWidth - (3 * tab_w + 6) + i * tab_w, active ? tab_top - 2 : tab_top, tab_w,
                  tab_bottom - tab_top + (active ? 3 : 1));
    // The skin's tab pictures are used only when exactly eight pieces are present. Otherwise the
    // tabs are rounded boxes in colour 1 (active) or colour 5 (inactive).
    if (look_.tab_pieces.size() == 8) {
      // Pieces 0 to 3 serve inactive tabs and 4 to 7 the active one. Each set holds a left piece,
      // a middle, a right end, and (at offset 3) the right end of the last tab.
      const int base = active ? 4 : 0;
      const QPixmap& l = look_.tab_pieces[size_t(base)];
      const QPixmap& m = look_.tab_pieces[size_t(base + 1)];
      const QPixmap& rt = look_.tab_pieces[size_t(base + (i == 2 ? 3 : 2))];
      // Up to 4 pixels of the left piece's left edge and up to 15 pixels of the right piece's
      // right edge are kept at full size. The middle piece is stretched over the rest. With
      // 16-wide pieces a 110-wide tab gets 4 + 91 + 15.
      const int fw = l.width(), lw = std::min(4, fw), rw = std::min(15, fw);
      p.drawPixmap(QRect(r.left(), r.top(), lw, r.height()), l, QRect(0, 0, lw, l.height()));
      p.drawPixmap(QRect(r.left() + lw, r.top(), r.width() - lw - rw, r.height()), m);
      p.drawPixmap(QRect(r.right() + 1 - rw, r.top(), rw, r.height()), rt, QRect(fw - rw, 0, rw, rt.height()));
    } else {
      p.setBrush(active ? c(1) : c(5));
      p.setPen(c(6));
      p.drawRoundedRect(r.adjusted(0, 0, -1, 0), 3, 3);
    }
    p.setPen(active ? c(11) : text);
    p.setFont(bold);
    // Captions start 30 pixels in, and inactive ones are moved 2 pixels down.
    p.drawText(r.adjusted(30, active ? 0 : 2, 0, 0), Qt::AlignVCenter, QString::fromUtf8(tabs[i]));
    p.setFont(normal);
  }

  // The channel header: the gradient from colour 7 to colour 10, the name
  // with its shadow.
  const QRect header(panel.left() + 4, panel.top() + 4, panel.width() - 8, 26);
  QLinearGradient gradient(header.topLeft(), header.bottomLeft());
  gradient.setColorAt(0, c(7));
  gradient.setColorAt(1, c(10));
  p.fillRect(header, gradient);
  QFont big = bold;
  big.setPixelSize(16);
  p.setFont(big);
  // The shadow is drawn first in colour 14, one pixel right and one pixel down, and the name is
  // drawn over it in the text colour.
  p.setPen(c(14));
  p.drawText(header.adjusted(41, 1, 0, 1), Qt::AlignVCenter, QStringLiteral("Россия"));
  p.setPen(text);
  p.drawText(header.adjusted(40, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Россия"));
  Logo(p, QRect(header.left() + 6, header.top() + 3, 28, 20), QColor(190, 40, 40), QStringLiteral("Р"));
  p.setFont(normal);

  // The day strip of the week starting 20.11.2006.
  const QRect days(header.left(), header.bottom() + 3, header.width(), 30);
  p.fillRect(days, c(5));
  // The strip is split into ninths: seven day cells, with the last two ninths less 4 pixels going
  // to the whole-week cell.
  const int cell = days.width() / 9;
  QFont small = normal;
  small.setPixelSize(10);
  p.setFont(small);
  for (int d = 0; d < 7; ++d) {
    const QRect r(days.left() + d * cell, days.top(), cell, days.height());
    if (d == 0) p.fillRect(r.adjusted(1, 1, -1, -1), c(9));
    p.setPen(text);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(kDays[d]));
    // Day numbers count up from 20 across the seven cells.
    p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("%1.11").arg(20 + d));
  }
  const QRect week(days.left() + 7 * cell + 4, days.top(), days.right() - (days.left() + 7 * cell + 4), days.height());
  p.drawText(week, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("ВСЯ НЕДЕЛЯ"));
  p.drawText(week, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("20.11 - 26.11"));
  p.setFont(normal);

  // The programme list: rows 0..4 ended, row 5 running and selected, row 7
  // with a reminder.
  const QRect list(days.left(), days.bottom() + 3, days.width(), panel.bottom() - days.bottom() - 7);
  p.fillRect(list, c(3));
  // Eight equal rows share the list height. Any remainder from the division is left blank at the
  // bottom.
  const int row_h = list.height() / 8;
  for (int n = 0; n < 8; ++n) {
    const QRect r(list.left(), list.top() + n * row_h, list.width(), row_h);
    const bool past = n < 5, running = n == 5;
    if (running) p.fillRect(r, c(9));
    // Ended rows use colour 12, the running row colour 11, and later rows the text colour.
    p.setPen(past ? c(12) : running ? c(11) : text);
    // Hours run from 08:00 to 15:00, padded to two digits.
    p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("%1:00").arg(n + 8, 2, 10, QLatin1Char('0')));
    // Ended programmes take the icon 16 places further on in the type strip, and the others take
    // the plain icon of their type.
    Icon(p, look_.type_icons, past ? n + 16 : n, r.left() + 44, r.top() + (row_h - 16) / 2);
    p.drawText(r.adjusted(66, 0, 0, 0), Qt::AlignVCenter, QString::fromUtf8(kTypeNames[n]));
    // Row 7 also shows icon 34 at its right end.
    if (n == 7) Icon(p, look_.type_icons, 34, r.right() - 20, r.top() + (row_h - 16) / 2);
    p.setPen(c(16));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  }

  // The type bar at the bottom.
  const QRect types(area_left + 3, panel.bottom() + 4, area_width - 7, 24);
  frame(types);
  // The sixteen icons sit on a 20-pixel pitch (320 pixels in all), centred in the bar.
  const int first = types.left() + (types.width() - 16 * 20) / 2;
  for (int i = 0; i < 16; ++i) Icon(p, look_.type_icons, i, first + i * 20, types.top() + 4);
}

}  // namespace zlt::editor
