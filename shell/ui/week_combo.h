#pragma once
// The week combo's look (also the now-showing group combo's): the selected
// item on the selection colour in the combo's text colour, every text
// centred on one line, cut with an ellipsis, in the item less 18 pixels on
// the right.

#include <QComboBox>

namespace zlt::ui {

class WeekCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit WeekCombo(QWidget* parent);
  void SetSelectionColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor selection_{166, 202, 240};
};

}  // namespace zlt::ui
