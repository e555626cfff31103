#include "shell/ui/channel_header.h"

#include <QPainter>
#include <algorithm>

namespace zlt::ui {
namespace {

constexpr int kBands = 256;
constexpr int kLogoSize = 32;
constexpr int kLogoAdvance = 38;  // from the logo's left edge to the text
constexpr int kMinTextLeft = 4;

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

}  // namespace

QFont ChannelHeaderFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(19);
  font.setBold(true);
  return font;
}

void PaintHeaderGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom) {
  const int h = rect.height();
  for (int i = 0; i < kBands; ++i) {
    const int y0 = MulDiv(i, h, kBands), y1 = MulDiv(i + 1, h, kBands);
    if (y1 <= y0) continue;
    const QColor band(top.red() + MulDiv(i, bottom.red() - top.red(), kBands - 1),
                      top.green() + MulDiv(i, bottom.green() - top.green(), kBands - 1),
                      top.blue() + MulDiv(i, bottom.blue() - top.blue(), kBands - 1));
    painter.fillRect(QRect(rect.left(), rect.top() + y0, rect.width(), y1 - y0), band);
  }
}

void PaintChannelHeader(QPainter& painter, const QRect& rect, const QString& text, const QPixmap& logo,
                        const ViewColours& colours, const QColor& text_colour, const QFont& font) {
  PaintHeaderGradient(painter, rect, colours.header_top, colours.header_bottom);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int text_width = metrics.horizontalAdvance(text);
  int x = 0;
  if (!logo.isNull()) {
    x = std::max(0, (rect.width() - text_width - kLogoAdvance) / 2);
    painter.drawPixmap(QRect(rect.left() + x, rect.top() + (rect.height() - kLogoSize) / 2, kLogoSize, kLogoSize),
                       logo);
    x += kLogoAdvance;
  } else {
    x = std::max(kMinTextLeft, (rect.width() - text_width) / 2);
  }
  const QRect area(rect.left() + x, rect.top(), rect.width() - x - 1, rect.height());
  const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  painter.setPen(colours.header_shadow);
  painter.drawText(area, flags, shown);
  painter.setPen(text_colour);
  painter.drawText(area.translated(1, 0), flags, shown);
}

ChannelHeader::ChannelHeader(QWidget* parent) : QWidget(parent) { setFont(ChannelHeaderFont()); }

void ChannelHeader::SetChannel(const QString& text, const QPixmap& logo) {
  text_ = text;
  logo_ = logo;
  setToolTip(text);
  update();
}

void ChannelHeader::SetColours(const ViewColours& colours, const QColor& text_colour) {
  colours_ = colours;
  text_colour_ = text_colour;
  update();
}

void ChannelHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintChannelHeader(painter, rect(), text_, logo_, colours_, text_colour_, font());
}

}  // namespace zlt::ui
