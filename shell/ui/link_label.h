#pragma once
// A text that acts as a link: hand cursor, underlined while the pointer is
// over it, `clicked` on a left click released over it. Bold when asked
// (then bold underlined under the pointer). The text is plain, in the
// palette's link colour, unless a hover colour is set.

#include <QLabel>

namespace zlt::ui {

class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  LinkLabel(const QString& text, bool bold, QWidget* parent);

  // Another look: the plain text colour, and `colour` (not underlined)
  // while the pointer is over it (the now-showing page's arrows).
  void SetHoverColour(const QColor& colour);

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetUnderline(bool on);
  void Hover(bool on);

  QColor hover_colour_;  // invalid: the underlined link look
  QColor normal_colour_;
};

}  // namespace zlt::ui
