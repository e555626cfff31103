/*
 * Builds the two bars shown above the lists. The now-showing bar keeps a count N from 0 to
 * kMaxPlus and shows it as "+N" between two bound labels. The up and down arrows change N and emit
 * plusChanged only when N actually moves, while SetPlus changes N quietly. The bar's group combo
 * passes on a user's choice as groupChosen. The search bar turns Enter in its field, a click on
 * the search link and a click on the reminders toggle into the single signal searchRequested.
 */
#include "shell/ui/page_bars.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "shell/ui/link_label.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/text_bindings.h"
#include "shell/ui/week_combo.h"

namespace zlt::ui {

NowPageBar::NowPageBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("NowBar"));
  groups_ = new WeekCombo(this);
  groups_->setObjectName(QStringLiteral("CBNow"));
  QFont bold = groups_->font();
  bold.setBold(true);
  groups_->setFont(bold);
  groups_->setMinimumWidth(180);
  auto* now = BoundText(this, new QLabel(this), lang::kConstTabNow);
  now->setFont(bold);
  counter_ = new QLabel(this);
  counter_->setObjectName(QStringLiteral("LNow"));
  counter_->setFont(bold);
  counter_->setAlignment(Qt::AlignCenter);
  // The label is wide enough for two digits, so stepping N never resizes it or shifts the arrows.
  counter_->setMinimumWidth(counter_->fontMetrics().horizontalAdvance(QStringLiteral("+66")));
  auto* programmes = BoundText(this, new QLabel(this), lang::kMainProgrammes);
  programmes->setFont(bold);
  up_ = new LinkLabel(QStringLiteral("▲"), false, this);
  up_->setObjectName(QStringLiteral("LNowU"));
  BindText(this, up_, lang::kMainIncrease, &QWidget::setToolTip);
  down_ = new LinkLabel(QStringLiteral("▼"), false, this);
  down_->setObjectName(QStringLiteral("LNowD"));
  BindText(this, down_, lang::kMainDecrease, &QWidget::setToolTip);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->addWidget(groups_);
  layout->addSpacing(12);
  layout->addWidget(now);
  layout->addWidget(counter_);
  layout->addWidget(programmes);
  layout->addSpacing(6);
  layout->addWidget(up_);
  layout->addWidget(down_);
  layout->addStretch(1);

  // activated fires only when a user picks an item, not when the items or the index are set from
  // code.
  connect(groups_, &QComboBox::activated, this, &NowPageBar::groupChosen);
  connect(up_, &LinkLabel::clicked, this, [this] {
    // At the ends a click does nothing: at 6 the up arrow neither changes N nor emits, and at 0
    // the down arrow behaves the same way.
    if (plus_ < kMaxPlus) {
      SetPlus(plus_ + 1);
      emit plusChanged(plus_);
    }
  });
  connect(down_, &LinkLabel::clicked, this, [this] {
    if (plus_ > 0) {
      SetPlus(plus_ - 1);
      emit plusChanged(plus_);
    }
  });
  // This draws the starting "+1" on the counter; no signal is sent for it.
  SetPlus(1);
}

void NowPageBar::SetPlus(int plus) {
  // Values out of range are clamped, e.g. SetPlus(9) shows "+6" and SetPlus(-2) shows "+0". A call
  // from outside never emits plusChanged.
  plus_ = std::clamp(plus, 0, kMaxPlus);
  counter_->setText(QStringLiteral("+%1").arg(plus_));
}

void NowPageBar::SetCurrentColour(const QColor& colour) {
  // Only the hover colour of the two arrows follows the current colour.
  up_->SetHoverColour(colour);
  down_->SetHoverColour(colour);
}

// ---------------------------------------------------------------------------

SearchPageBar::SearchPageBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SearchBar"));
  auto* caption = BoundText(this, new QLabel(this), lang::kMainProgramme);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("ESearch"));
  // The search text is capped at 255 characters.
  field_->setMaxLength(255);
  auto* go = BoundText(this, new LinkLabel(QString(), true, this), lang::kMainSearch);
  go->setObjectName(QStringLiteral("LSearch"));
  BindText(this, go, lang::kMainSearchHint, &QWidget::setToolTip);
  alarms_ = new QToolButton(this);
  alarms_->setObjectName(QStringLiteral("BtnSAlarm"));
  alarms_->setCheckable(true);
  alarms_->setAutoRaise(true);
  alarms_->setIcon(QIcon(TypePicture(kReminderPicture)));
  BindText(this, alarms_, lang::kMainShowReminders, &QWidget::setToolTip);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->addWidget(caption);
  layout->addWidget(field_, 1);
  layout->addWidget(go);
  layout->addSpacing(6);
  layout->addWidget(alarms_);

  connect(field_, &QLineEdit::returnPressed, this, &SearchPageBar::searchRequested);
  connect(go, &LinkLabel::clicked, this, &SearchPageBar::searchRequested);
  // The checkable toggle has already changed state when clicked arrives, so a receiver of
  // searchRequested can read the new state through alarms().
  connect(alarms_, &QToolButton::clicked, this, &SearchPageBar::searchRequested);
}

}  // namespace zlt::ui
