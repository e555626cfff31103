/*
 * LinkLabel looks like a link through its palette and font: the constructor puts the link colour
 * into active and inactive WindowText, enter and leave call Hover, and Hover underlines unless a
 * valid hover colour has been set.
 */
#include "shell/ui/link_label.h"

#include <QMouseEvent>

namespace zlt::ui {

LinkLabel::LinkLabel(const QString& text, bool bold, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setBold(bold);
  setFont(f);
  // Disabled, a link is drawn as any disabled text is.
  QPalette p = palette();
  p.setColor(QPalette::Active, QPalette::WindowText, p.color(QPalette::Link));
  p.setColor(QPalette::Inactive, QPalette::WindowText, p.color(QPalette::Link));
  setPalette(p);
}

void LinkLabel::SetUnderline(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

void LinkLabel::SetHoverColour(const QColor& colour) {
  hover_colour_ = colour;
  // The plain colour is read from the parent when this is called, black without a parent;
  // Hover(false) puts it in place at once.
  normal_colour_ = parentWidget() != nullptr ? parentWidget()->palette().color(QPalette::WindowText)
                                             : QColor(Qt::black);
  Hover(false);
}

void LinkLabel::Hover(bool on) {
  if (!hover_colour_.isValid()) {
    SetUnderline(on);
    return;
  }
  QPalette p = palette();
  p.setColor(QPalette::WindowText, on ? hover_colour_ : normal_colour_);
  setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  Hover(true);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  Hover(false);
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Base handling runs first; clicked fires only when the left button is released inside the
  // label, so a press dragged off it does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace zlt::ui
