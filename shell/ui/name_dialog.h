#pragma once
// The name-entry dialog of the channel manager (TEnterForm, caption
// "Zeltravia VURE - Менеджер каналов"): a prompt in a frame, the field
// EName and "ОК" / "Отмена". The field has the focus when the dialog
// opens; Enter in it moves the focus to "ОК". "ОК" (and accept()) closes
// the dialog only when the field is not empty; "Отмена" and Esc reject.

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zlt::ui {

enum class NamePrompt {
  kGroup,    // "Введите новое название группы"
  kChannel,  // "Введите новое название канала"
};

class NameDialog : public QDialog {
  Q_OBJECT
 public:
  NameDialog(QWidget* parent, NamePrompt prompt, const QString& preset);

  QString name() const;
  QLabel* prompt() const { return prompt_; }   // LPrompt
  QLineEdit* field() const { return field_; }  // EName
  QPushButton* ok() const { return ok_; }      // BtnOk
  QPushButton* cancel() const { return cancel_; }  // BtnCancel

  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* prompt_;
  QLineEdit* field_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// Runs the dialog through RunModal with the field preset; the name typed
// when closed with "ОК", none when cancelled.
std::optional<QString> AskName(QWidget* parent, NamePrompt prompt, const QString& preset);

}  // namespace zlt::ui
