/*
 * Builds the database dialog and keeps the chosen folder in the path field. Prepare sets the
 * message and the starting folder before the dialog is shown. Browse puts the folder of a picked
 * file into the field. CreateEmpty writes the empty database into that folder through the
 * write_template hook and accepts only if the hook does not throw. OK accepts with whatever the
 * field holds, so folder() is read after the dialog returns.
 */
#include "shell/ui/database_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/logic/program_folders.h"
#include "shell/ui/message_box.h"
#include "shell/ui/text_bindings.h"

namespace zlt::ui {
namespace {
// Set by SetNextBrowsedFile and used by the next Browse call only, which clears it, so a test can
// answer for the file dialog once.
QString g_next_browsed;
const char kDatabaseFile[] = "tvbase.zlt";
}  // namespace

void DatabaseDialog::SetNextBrowsedFile(const QString& file) { g_next_browsed = file; }

DatabaseDialog::DatabaseDialog(QWidget* parent, std::function<void(const std::string&)> write_template)
    : QDialog(parent), write_template_(std::move(write_template)) {
  setObjectName(QStringLiteral("TBaseForm"));
  BindText(this, this, lang::kBaseCaption, &QWidget::setWindowTitle);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("LMessage"));
  message_->setWordWrap(true);
  message_->setMinimumHeight(48);
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("EPath"));
  auto* browse = new QToolButton(this);
  browse->setObjectName(QStringLiteral("BtnBrowse"));
  browse->setText(QStringLiteral("..."));
  auto* ok = BoundText(this, new QPushButton(this), lang::kBaseOk);
  ok->setObjectName(QStringLiteral("BtnOk"));
  ok->setDefault(true);
  auto* cancel = BoundText(this, new QPushButton(this), lang::kBaseCancel);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  auto* create = BoundText(this, new QPushButton(this), lang::kBaseCreateEmpty);
  create->setObjectName(QStringLiteral("BtnCreate"));
  // Only OK is a default button, so Enter in the path field accepts rather than creating or
  // cancelling.
  create->setAutoDefault(false);
  cancel->setAutoDefault(false);

  auto* path_row = new QHBoxLayout;
  path_row->addWidget(path_, 1);
  path_row->addWidget(browse);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(create);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addLayout(path_row);
  layout->addLayout(buttons);
  setFixedSize(460, 150);

  connect(browse, &QToolButton::clicked, this, &DatabaseDialog::Browse);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(create, &QPushButton::clicked, this, &DatabaseDialog::CreateEmpty);
}

void DatabaseDialog::Prepare(Reason reason, const QString& folder) {
  message_->setText(Tr(reason == Reason::kUnusable ? lang::kConstDatabaseUnusable : lang::kConstDatabaseNotFound));
  path_->setText(folder);
}

QString DatabaseDialog::folder() const { return path_->text(); }

void DatabaseDialog::Browse() {
  QString file = g_next_browsed;
  g_next_browsed.clear();
  if (file.isEmpty()) {
    // The file dialog opens on the database file name inside the folder now typed in the field,
    // and lists only .zlt files.
    file = QFileDialog::getOpenFileName(this, QString(), QDir(path_->text()).filePath(kDatabaseFile),
                                        QStringLiteral("Zeltravia Base (*.zlt)"));
  }
  if (file.isEmpty()) return;
  QString folder = QFileInfo(file).absolutePath();
  // absolutePath gives no trailing slash: picking "C:/tv/tvbase.zlt" gives "C:/tv", which becomes
  // "C:/tv/".
  if (!folder.endsWith('/')) folder += '/';
  path_->setText(folder);
}

void DatabaseDialog::CreateEmpty() {
  const std::string path = JoinPath(path_->text().toStdString(), kDatabaseFile);
  try {
    write_template_(path);
  } catch (const std::exception&) {
    ShowMessage(this, Tr(lang::kConstCreateFailed),
                QMessageBox::Warning);
    return;
  }
  accept();
}

}  // namespace zlt::ui
