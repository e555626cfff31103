/*
 * Paints a combo box with its text centred on one line and cut with an ellipsis, both in the
 * closed field and in the open list. The list's delegate reads the selection colour through a
 * pointer into the combo, so SetSelectionColour reaches the open list at its next paint.
 */
#include "shell/ui/week_combo.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace zlt::ui {
namespace {

constexpr int kRightRoom = 18;

class CentredItemDelegate : public QStyledItemDelegate {
 public:
  CentredItemDelegate(const QColor* selection, QObject* parent) : QStyledItemDelegate(parent), selection_(selection) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    // A hovered item in the open list is filled like the selected one.
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    painter->fillRect(option.rect, selected ? *selection_ : option.palette.color(QPalette::Base));
    painter->setPen(option.palette.color(QPalette::Text));
    // The text is centred in the item less kRightRoom pixels on its right.
    const QRect r = option.rect.adjusted(0, 0, -kRightRoom, 0);
    painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
    painter->restore();
  }

 private:
  const QColor* selection_;
};

}  // namespace

WeekCombo::WeekCombo(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new CentredItemDelegate(&selection_, this));
}

void WeekCombo::SetSelectionColour(const QColor& colour) {
  selection_ = colour;
  update();
}

void WeekCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QString text = option.currentText;
  // The style then draws the frame and arrow with no text, and the text is drawn centred over the
  // edit field.
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(field, Qt::AlignCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text, Qt::ElideRight, field.width()));
}

}  // namespace zlt::ui
