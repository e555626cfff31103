/*
 * Builds the time-zone dialog: a drop-down of every zone item whose text is painted with its
 * offset in bold and the place names aligned in a second column, both in the open list and in the
 * closed field. The dialog starts on the default item and both buttons accept, so zone() always
 * reports the item shown, as its index less the fixed offset.
 */
#include "shell/ui/zone_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "shell/logic/zone_list.h"
#include "shell/ui/text.h"
#include "shell/ui/ui_language.h"

namespace zlt::ui {
namespace {

// Each list row is 16 pixels high, whatever the font's own height.
constexpr int kRowHeight = 16;
// The open list shows 18 rows before it scrolls.
constexpr int kVisibleRows = 18;

// The offset in bold, the place names after it in regular type from the
// width of "(GMT +00:00)  " on, one line cut with an ellipsis.
void PaintZoneText(QPainter& painter, const QRect& rect, const QString& text, const QFont& font) {
  // Bold and regular parts are drawn separately on one line: the first kZoneItemBoldChars
  // characters, then the rest.
  QFont bold = font;
  bold.setBold(true);
  const QString head = text.left(kZoneItemBoldChars);
  const QString rest = text.mid(kZoneItemBoldChars);
  painter.setFont(bold);
  painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, head);
  // The names start at the width of a fixed sample offset in bold, so they line up in one column
  // whatever the offset's digits measure.
  const int indent = QFontMetrics(bold).horizontalAdvance(QStringLiteral("(GMT +00:00)  "));
  // The names' rectangle shares the 2-pixel left margin of the bold part; only the names are
  // elided, against the width left after the indent.
  QRect names = rect.adjusted(2 + indent, 0, 0, 0);
  painter.setFont(font);
  painter.drawText(names, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(rest, Qt::ElideRight, names.width()));
}

class ZoneDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    // Only selection is highlighted here, not hover.
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    PaintZoneText(*painter, option.rect, index.data().toString(), option.font);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The delegate's own width, with the fixed row height.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
  }
};

// The closed list draws its item the same way.
class ZoneCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The standard paint draws the frame and arrow; the edit field is then filled with the base
    // colour and the item painted again over it in two faces.
    QComboBox::paintEvent(event);
    QPainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.fillRect(field, palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    PaintZoneText(painter, field, currentText(), font());
  }
};

}  // namespace

ZoneDialog::ZoneDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TZoneForm"));
  setWindowTitle(Tr(lang::kZoneCaption));
  auto* frame = new QGroupBox(this);
  auto* label = new QLabel(Tr(lang::kZonePrompt), frame);
  list_ = new ZoneCombo(frame);
  list_->setObjectName(QStringLiteral("CBZone"));
  // The delegate is owned by the combo and paints every item of the open list.
  list_->setItemDelegate(new ZoneDelegate(list_));
  list_->setMaxVisibleItems(kVisibleRows);
  // Item texts come from the zone list in the single-byte encoding and are converted for display.
  for (int item = 0; item < kZoneItems; ++item) list_->addItem(FromCp(ZoneItemText(item)));
  list_->setCurrentIndex(kDefaultZoneItem);
  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->addWidget(label);
  frame_layout->addWidget(list_);

  auto* ok = new QPushButton(Tr(lang::kZoneOk), this);
  ok->setObjectName(QStringLiteral("BtnOk"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(Tr(lang::kZoneCancel), this);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  // Enter then presses OK, though both buttons act the same.
  cancel->setAutoDefault(false);
  // Both take the item shown: a zone is always chosen.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  // A fixed size wide enough for the long place-name lines.
  setFixedSize(520, 150);
}

// The item kZoneItemOffset places after the first gives zone 0; each item further on adds one.
int ZoneDialog::zone() const { return list_->currentIndex() - kZoneItemOffset; }

}  // namespace zlt::ui
