#pragma once
// The controls above the now-showing and search lists.
//
// NowPageBar: the group combo CBNow (bold, drawn like the week combo),
// "СЕЙЧАС" +N "ПЕРЕДАЧИ" with the counter LNow and the arrows LNowU
// ("Увеличить на 1") and LNowD ("Уменьшить на 1"), drawn in the current
// colour while the pointer is over them. N runs from 0 to 6.
//
// SearchPageBar: "Передача", the field ESearch, the link "Искать" ("Начать
// поиск передач", underlined under the pointer) and the toggle BtnSAlarm
// ("Показать все установленные оповещения").

#include <QLabel>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace zlt::ui {

class LinkLabel;
class WeekCombo;

class NowPageBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxPlus = 6;

  explicit NowPageBar(QWidget* parent);
  WeekCombo* groups() const { return groups_; }
  int plus() const { return plus_; }
  void SetPlus(int plus);
  void SetCurrentColour(const QColor& colour);

 signals:
  void groupChosen(int item);
  void plusChanged(int plus);

 private:
  WeekCombo* groups_;
  QLabel* counter_;
  LinkLabel* up_;
  LinkLabel* down_;
  int plus_ = 1;
};

class SearchPageBar : public QWidget {
  Q_OBJECT
 public:
  explicit SearchPageBar(QWidget* parent);
  QLineEdit* field() const { return field_; }
  QToolButton* alarms() const { return alarms_; }

 signals:
  // Enter, "Искать" or BtnSAlarm.
  void searchRequested();

 private:
  QLineEdit* field_;
  QToolButton* alarms_;
};

}  // namespace zlt::ui
