/*
 * Builds a row of checkable type buttons plus the two "all" buttons, and reports changes made by
 * the user through changed(). A click on a type button emits changed(false); the "all" buttons set
 * every type button at once and emit changed(true); a right-button release on a type button is
 * handled by the bar's own event filter, which is installed on each of them. SetPressed and
 * RefreshPictures alter states and icons without emitting anything.
 */
#include "shell/ui/type_filter_bar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "shell/ui/standard_pictures.h"
#include "shell/ui/text.h"
#include "shell/ui/text_bindings.h"
#include "tvdata/tv_classes.h"

namespace zlt::ui {
namespace {

// The Off state shows the raised picture and the On (pressed, hidden type) state shows the grey
// one at i + kGreyOffset; favourites use their own pair of pictures.
QIcon ButtonIcon(int i) {
  QIcon icon;
  const bool favourites = i == kFavouritesFilter;
  icon.addPixmap(TypePicture(favourites ? kFavouriteButtonRaised : i), QIcon::Normal, QIcon::Off);
  icon.addPixmap(TypePicture(favourites ? kFavouriteButtonPressed : i + kGreyOffset), QIcon::Normal, QIcon::On);
  return icon;
}

// The two "all" buttons: every type shown (the mark-all picture), every
// type hidden (the clear-all picture).
QIcon AllIcon(bool hide) { return QIcon(TypePicture(hide ? kClearAllPicture : kMarkAllPicture)); }

}  // namespace

void TypeFilterBar::RefreshPictures() {
  // Buttons are looked up by their object names Typ0..Typ15, the same names the constructor gives
  // them.
  for (int i = 0; i < kButtons; ++i)
    if (auto* button = findChild<QToolButton*>(QStringLiteral("Typ%1").arg(i))) button->setIcon(ButtonIcon(i));
  if (auto* button = findChild<QToolButton*>(QStringLiteral("TypShowAll"))) button->setIcon(AllIcon(false));
  if (auto* button = findChild<QToolButton*>(QStringLiteral("TypHideAll"))) button->setIcon(AllIcon(true));
}

TypeFilterBar::TypeFilterBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ToolTyp"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (int i = 0; i < kButtons; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("Typ%1").arg(i));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setIcon(ButtonIcon(i));
    button->setIconSize(QSize(16, 16));
    // The genres' hints in their order (GenreName), the favourites last.
    static_assert(lang::kMainTypeFavourites - lang::kMainTypeNews + 1 == kButtons);
    // The hint id is computed as an offset from news; the static_assert guarantees the ids from
    // news to favourites number exactly kButtons, so the offset stays in range.
    BindText(this, button, lang::TextId(lang::kMainTypeNews + i), &QWidget::setToolTip);
    // The bar filters each button's events, so a right-button release reaches eventFilter before
    // the button sees it.
    button->installEventFilter(this);
    // Connected to clicked rather than toggled, so setChecked from SetPressed, SetAll or the
    // right-click path emits nothing here.
    connect(button, &QToolButton::clicked, this, [this] { emit changed(false); });
    layout->addWidget(button);
    buttons_[size_t(i)] = button;
  }
  layout->addSpacing(6);
  const struct {
    const char* name;
    lang::TextId hint;
    bool press;
  } all[] = {{"TypShowAll", lang::kMainCheckAllTypes, false}, {"TypHideAll", lang::kMainUncheckAllTypes, true}};
  for (const auto& a : all) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(a.name));
    button->setAutoRaise(true);
    button->setIcon(AllIcon(a.press));
    button->setIconSize(QSize(16, 16));
    BindText(this, button, a.hint, &QWidget::setToolTip);
    // Copied out because `a` refers into the local array `all`, which is gone by the time the
    // button is clicked.
    const bool press = a.press;
    connect(button, &QToolButton::clicked, this, [this, press] {
      SetAll(press);
      emit changed(true);
    });
    layout->addWidget(button);
  }
}

// true means the button is pressed, that is, its type is hidden.
std::array<bool, TypeFilterBar::kButtons> TypeFilterBar::pressed() const {
  std::array<bool, kButtons> states{};
  for (int i = 0; i < kButtons; ++i) states[size_t(i)] = buttons_[size_t(i)]->isChecked();
  return states;
}

void TypeFilterBar::SetPressed(const std::array<bool, kButtons>& pressed) {
  for (int i = 0; i < kButtons; ++i) buttons_[size_t(i)]->setChecked(pressed[size_t(i)]);
}

void TypeFilterBar::SetAll(bool pressed) {
  for (QToolButton* button : buttons_) button->setChecked(pressed);
}

bool TypeFilterBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    for (int i = 0; i < kButtons; ++i) {
      if (buttons_[size_t(i)] != watched) continue;
      // A release outside the button, after dragging off it, is swallowed with no change.
      if (!buttons_[size_t(i)]->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) return true;
      // Only this type stays shown.
      for (int k = 0; k < kButtons; ++k) buttons_[size_t(k)]->setChecked(k != i);
      emit changed(false);
      // Consumed, so the button does not react to this release itself.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zlt::ui
