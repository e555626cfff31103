/*
 * Asks for a group or channel name. The dialog shows a prompt label and a line edit, preset with
 * the given text, inside a sunken frame, with OK and Cancel below. The event filter catches Enter
 * in the field and moves the focus to OK instead of closing the dialog. accept() refuses an empty
 * field, so AskName gives back either a non-empty name or nothing.
 */
#include "shell/ui/name_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/modal.h"
#include "shell/ui/ui_language.h"

namespace zlt::ui {

NameDialog::NameDialog(QWidget* parent, NamePrompt prompt, const QString& preset) : QDialog(parent) {
  setObjectName(QStringLiteral("TEnterForm"));
  setWindowTitle(Tr(lang::kEnterCaption));
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Sunken);
  prompt_ = new QLabel(Tr(prompt == NamePrompt::kGroup ? lang::kEnterGroupPrompt : lang::kEnterChannelPrompt),
                       frame);
  prompt_->setObjectName(QStringLiteral("LPrompt"));
  field_ = new QLineEdit(preset, frame);
  field_->setObjectName(QStringLiteral("EName"));
  field_->installEventFilter(this);
  // The buddy link sends the label's mnemonic, if its text has one, to the field.
  prompt_->setBuddy(field_);
  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->addWidget(prompt_);
  frame_layout->addWidget(field_);

  ok_ = new QPushButton(Tr(lang::kEnterOk), this);
  ok_->setObjectName(QStringLiteral("BtnOk"));
  // Not the dialog's default: Enter in the field only moves the focus here;
  // once focused, Enter presses it.
  ok_->setAutoDefault(true);
  cancel_ = new QPushButton(Tr(lang::kEnterCancel), this);
  cancel_->setObjectName(QStringLiteral("BtnCancel"));
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &NameDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  // The width is fixed at 340 and the height at what the layout asks for, so the dialog cannot be
  // resized.
  setFixedSize(340, sizeHint().height());
}

QString NameDialog::name() const { return field_->text(); }

void NameDialog::accept() {
  // An empty field blocks both the OK button and any other call to accept; a name of spaces alone
  // counts as not empty.
  if (field_->text().isEmpty()) return;
  QDialog::accept();
}

void NameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The focus is set after the base show, so each time the dialog opens it lands in the field, not
  // on a button.
  field_->setFocus();
}

bool NameDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ok_->setFocus(Qt::TabFocusReason);
      // The key press is consumed, so neither the line edit nor the dialog's default-button
      // handling sees it; a second Enter, now on the focused OK, accepts.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<QString> AskName(QWidget* parent, NamePrompt prompt, const QString& preset) {
  NameDialog dialog(parent, prompt, preset);
  // Any result other than Accepted, such as Cancel or Esc, gives nullopt; otherwise the result is
  // the field text, which accept() has made sure is not empty.
  if (RunModal(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.name();
}

}  // namespace zlt::ui
