/*
 * Builds the modal yes/no question: the plain-text question in a sunken frame above two centred
 * buttons, the window sized once to its layout. AskYesNo makes one on the stack and turns the
 * modal result into a bool.
 */
#include "shell/ui/yes_no_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ui/modal.h"
#include "shell/ui/ui_language.h"

namespace zlt::ui {

YesNoDialog::YesNoDialog(QWidget* parent, const QString& question) : QDialog(parent) {
  setObjectName(QStringLiteral("TYesNoForm"));
  setWindowTitle(QStringLiteral("Zeltravia VURE"));
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Sunken);
  question_ = new QLabel(question, frame);
  question_->setObjectName(QStringLiteral("LQuestion"));
  // Plain text: markup in a question shows as written.
  question_->setTextFormat(Qt::PlainText);
  question_->setWordWrap(true);
  question_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Fixed field: a longer question wraps and may be cut rather than growing the window.
  question_->setFixedSize(289, 57);
  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->setContentsMargins(8, 6, 8, 6);
  frame_layout->addWidget(question_);

  yes_ = new QPushButton(Tr(lang::kConstYes), this);
  yes_->setObjectName(QStringLiteral("BtnYes"));
  yes_->setDefault(true);
  no_ = new QPushButton(Tr(lang::kConstNo), this);
  no_->setObjectName(QStringLiteral("BtnNo"));
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  // The window takes the layout's size and cannot be resized.
  setFixedSize(sizeHint());
}

bool AskYesNo(QWidget* parent, const QString& question) {
  YesNoDialog dialog(parent, question);
  // Esc and the title bar's close button reject, so both answer false.
  return RunModal(dialog) == QDialog::Accepted;
}

}  // namespace zlt::ui
