#pragma once
// PBc, the channel header above the week list: the name of what the list
// shows (a channel with its logo at 32 x 32, a whole group, or "<Ничего не
// выбрано>") in 19-pixel bold Arial, drawn twice — in the shadow colour,
// then one pixel to the right in the text colour — on a vertical gradient
// from HeaderTopColour to HeaderBottomColour (with a skin; the system's
// button colour without one).

#include <QPixmap>
#include <QWidget>

#include "shell/ui/view_colours.h"

namespace zlt::ui {

class ChannelHeaderView : public QWidget {
  Q_OBJECT
 public:
  explicit ChannelHeaderView(QWidget* parent);

  void SetContent(const QString& text, const QPixmap& logo);
  void SetColours(const ViewColours& colours, bool gradient);
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QPixmap logo_;
  ViewColours colours_;
  bool gradient_ = true;
};

// Paints the header's look into `rect` (also the channel information
// window's header).
void PaintChannelHeader(QPainter& painter, const QRect& rect, const QString& text, const QPixmap& logo,
                        const ViewColours& colours, bool gradient, const QColor& text_colour,
                        const QColor& button_colour);

}  // namespace zlt::ui
