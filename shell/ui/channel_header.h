#pragma once
// The channel header: a channel's logo and name on a vertical gradient,
// as the main window shows the chosen channel and the channel information
// window its channel.
//
// Painting: the gradient of shell/logic/header_gradient.h, from
// HeaderTopColour at the top to HeaderBottomColour at the bottom. With a logo the logo (stretched to 32 x 32, vertically centred)
// and the text after it (38 pixels on) are centred together, from x 0 at
// least; without one the text is centred, from x 4 at least. The text is
// one line, vertically centred, cut with an ellipsis, drawn first in
// HeaderShadowColour and then 1 pixel further right in the text colour.

#include <QPixmap>
#include <QWidget>

#include "shell/ui/view_colours.h"

namespace zlt::ui {

// The header's font: 19-pixel bold Arial.
QFont ChannelHeaderFont();

void PaintHeaderGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom);
void PaintChannelHeader(QPainter& painter, const QRect& rect, const QString& text, const QPixmap& logo,
                        const ViewColours& colours, const QColor& text_colour, const QFont& font);

class ChannelHeader : public QWidget {
  Q_OBJECT
 public:
  explicit ChannelHeader(QWidget* parent);

  // The text also becomes the hint. A null logo: none.
  void SetChannel(const QString& text, const QPixmap& logo);
  void SetColours(const ViewColours& colours, const QColor& text_colour);
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QPixmap logo_;
  ViewColours colours_;
  QColor text_colour_{Qt::black};
};

}  // namespace zlt::ui
