/*
 * Paints the channel header as a banded vertical gradient, then an optional logo and a one-line
 * name. PaintChannelHeader draws everything from its arguments, so any painter can use it.
 * ChannelHeader only stores the text, logo and colours. Each setter calls update(), so the next
 * paintEvent paints the new state with the widget's own font.
 */
#include "shell/ui/channel_header.h"

#include <QPainter>
#include <algorithm>

#include "shell/logic/header_gradient.h"

namespace zlt::ui {
namespace {

constexpr int kLogoSize = 32;
constexpr int kLogoAdvance = 38;  // from the logo's left edge to the text
constexpr int kMinTextLeft = 4;

// Alpha is dropped because GradientBands works on plain red, green and blue triples.
Rgb ToRgb(const QColor& c) { return Rgb{c.red(), c.green(), c.blue()}; }

}  // namespace

QFont ChannelHeaderFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(19);
  font.setBold(true);
  return font;
}

void PaintHeaderGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom) {
  for (const GradientBand& band : GradientBands(rect.height(), ToRgb(top), ToRgb(bottom))) {
    // Band offsets are relative to the rect's top, and a band with no height is skipped rather
    // than filled as an empty rect.
    if (band.bottom > band.top)
      painter.fillRect(QRect(rect.left(), rect.top() + band.top, rect.width(), band.bottom - band.top),
                       QColor(band.colour.r, band.colour.g, band.colour.b));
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
    // Logo and text are centred as one block. For example, a 300-pixel rect with 150-pixel text
    // gives (300 - 150 - 38) / 2 = 56, so the logo sits at 56 and the text starts at 94. Text too
    // wide for the block pins the logo to the left edge.
    x = std::max(0, (rect.width() - text_width - kLogoAdvance) / 2);
    painter.drawPixmap(QRect(rect.left() + x, rect.top() + (rect.height() - kLogoSize) / 2, kLogoSize, kLogoSize),
                       logo);
    x += kLogoAdvance;
  } else {
    // With 100-pixel text in a 300-pixel rect the text starts at 100. It never starts nearer the
    // edge than 4 pixels.
    x = std::max(kMinTextLeft, (rect.width() - text_width) / 2);
  }
  // The area stops one pixel short of the right edge, so the copy shifted one pixel right still
  // ends inside the rect.
  const QRect area(rect.left() + x, rect.top(), rect.width() - x - 1, rect.height());
  // Eliding once before both draws cuts the shadow and the coloured copy at the same character.
  const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  // The shadow is drawn first so the coloured copy lands on top of it.
  painter.setPen(colours.header_shadow);
  painter.drawText(area, flags, shown);
  painter.setPen(text_colour);
  painter.drawText(area.translated(1, 0), flags, shown);
}

// paintEvent reads font() back, so changing the widget's font later changes the header's font.
ChannelHeader::ChannelHeader(QWidget* parent) : QWidget(parent) { setFont(ChannelHeaderFont()); }

void ChannelHeader::SetChannel(const QString& text, const QPixmap& logo) {
  text_ = text;
  logo_ = logo;
  // The tooltip carries the full name, which matters when the painted text is elided.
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
