#pragma once
// ToolTyp, the type filter under the lists: buttons 0..14 for the genres and
// 15 for favourites (a pressed button hides its type), then "Пометить все
// типы передач" (all raised) and "Снять все типы передач" (all pressed). A
// left click toggles a button; releasing the right button over one presses
// every other type button and raises this one, so only its type shows.

#include <QWidget>
#include <array>

class QToolButton;

namespace zlt::ui {

class TypeFilterBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kButtons = 16;

  explicit TypeFilterBar(QWidget* parent);

  std::array<bool, kButtons> pressed() const;
  // Sets the states without telling anyone (settings being applied).
  void SetPressed(const std::array<bool, kButtons>& pressed);
  // The buttons take the type pictures again (after a skin changed them).
  void RefreshPictures();
  QToolButton* button(int i) const { return buttons_[size_t(i)]; }

 signals:
  // A state changed by the user; `relayout` for the two "all" buttons.
  void changed(bool relayout);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetAll(bool pressed);

  std::array<QToolButton*, kButtons> buttons_{};
};

}  // namespace zlt::ui
