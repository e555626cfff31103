#include "shell/ui/colour_box.h"

#include <QPainter>

#include "appearance/skin.h"

namespace zlt::ui {

QColor StoredColour(uint32_t stored) { return QColor(SkinRed(stored), SkinGreen(stored), SkinBlue(stored)); }

ColourBox::ColourBox(QWidget* parent) : QFrame(parent) {}

void ColourBox::SetStoredColour(uint32_t stored) {
  colour_ = StoredColour(stored);
  update();
}

QColor ColourBox::ShownFill() const {
  if (isEnabled()) return colour_;
  // A third of the colour over the disabled background: the hue still
  // tells which colour is kept, but no brighter than the greyed texts.
  const QColor back = palette().color(QPalette::Disabled, QPalette::Window);
  auto mix = [](int colour, int background) { return (colour + 2 * background) / 3; };
  return QColor(mix(colour_.red(), back.red()), mix(colour_.green(), back.green()),
                mix(colour_.blue(), back.blue()));
}

void ColourBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor line = isEnabled() ? palette().color(QPalette::Active, QPalette::Dark)
                                  : palette().color(QPalette::Disabled, QPalette::Mid);
  painter.setPen(line);
  painter.setBrush(ShownFill());
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace zlt::ui
