#pragma once
// The guide's yes/no question (TYesNoForm, caption "Zeltravia VURE"): the
// question word-wrapped in a 289 x 57 field in a frame, "Да" and "Нет".
// "Да" accepts, "Нет" and Esc reject; "Да" is the default button.

#include <QDialog>

class QLabel;
class QPushButton;

namespace zlt::ui {

class YesNoDialog : public QDialog {
  Q_OBJECT
 public:
  YesNoDialog(QWidget* parent, const QString& question);

  QLabel* question() const { return question_; }  // LQuestion
  QPushButton* yes() const { return yes_; }       // BtnYes
  QPushButton* no() const { return no_; }         // BtnNo

 private:
  QLabel* question_;
  QPushButton* yes_;
  QPushButton* no_;
};

// Asks `question` through RunModal; the dialog is made for this call and
// released after it. True for "Да".
bool AskYesNo(QWidget* parent, const QString& question);

}  // namespace zlt::ui
