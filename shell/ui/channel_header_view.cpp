/*
 * Draws the same channel header look in a self-contained way. PaintChannelHeader chooses between
 * the banded gradient and a flat fill in the button colour, and builds its own 19-pixel bold Arial
 * instead of taking a font. It lets the text run to the right edge, never below zero width.
 * ChannelHeaderView stores the content, the colours and the gradient switch. Its paintEvent takes
 * the text colour and the flat-fill colour from the widget's palette.
 */
#include "shell/ui/channel_header_view.h"

#include <QPainter>

#include "shell/logic/header_gradient.h"

namespace zlt::ui {
namespace {
constexpr int kLogoSize = 32;
constexpr int kLogoRoom = 38;
constexpr int kMinLeft = 4;

Rgb ToRgb(const QColor& c) { return Rgb{c.red(), c.green(), c.blue()}; }
}  // namespace

void PaintChannelHeader(QPainter& p, const QRect& r, const QString& text, const QPixmap& logo,
                        const ViewColours& colours, bool gradient, const QColor& text_colour,
                        const QColor& button_colour) {
  if (gradient) {
    for (const GradientBand& band : GradientBands(r.height(), ToRgb(colours.header_top), ToRgb(colours.header_bottom))) {
      // Zero-height bands are skipped, and offsets are taken from the rect's top.
      if (band.bottom > band.top)
        p.fillRect(QRect(r.left(), r.top() + band.top, r.width(), band.bottom - band.top),
                   QColor(band.colour.r, band.colour.g, band.colour.b));
    }
  } else {
    // With the gradient off, the whole rect gets one flat fill.
    p.fillRect(r, button_colour);
  }
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(19);
  font.setBold(true);
  p.setFont(font);
  const QFontMetrics metrics(font);
  const int text_width = metrics.horizontalAdvance(text);
  int x;
  if (!logo.isNull()) {
    // This is the same joint centring of logo and text: a 300-pixel rect with 150-pixel text puts
    // the logo at 56 and the text at 94. The left edge is the lower bound.
    x = std::max(0, (r.width() - text_width - kLogoRoom) / 2);
    p.drawPixmap(QRect(r.left() + x, r.top() + (r.height() - kLogoSize) / 2, kLogoSize, kLogoSize), logo);
    x += kLogoRoom;
  } else {
    x = std::max(kMinLeft, (r.width() - text_width) / 2);
  }
  // The clamp turns a text start beyond the right edge into an empty area instead of a negative
  // width.
  const QRect area(r.left() + x, r.top(), std::max(0, r.width() - x), r.height());
  const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
  p.setPen(colours.header_shadow);
  p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  p.setPen(text_colour);
  p.drawText(area.translated(1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

ChannelHeaderView::ChannelHeaderView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PBc"));
  // With the fixed height of 42, the 32-pixel logo centred vertically leaves 5 pixels above and
  // below it.
  setFixedHeight(42);
}

void ChannelHeaderView::SetContent(const QString& text, const QPixmap& logo) {
  text_ = text;
  logo_ = logo;
  setToolTip(text);
  update();
}

void ChannelHeaderView::SetColours(const ViewColours& colours, bool gradient) {
  colours_ = colours;
  gradient_ = gradient;
  update();
}

void ChannelHeaderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The text colour and the flat fill are read from the palette at each paint rather than stored
  // in the widget.
  PaintChannelHeader(p, rect(), text_, logo_, colours_, gradient_, palette().color(QPalette::WindowText),
                     palette().color(QPalette::Button));
}

}  // namespace zlt::ui
