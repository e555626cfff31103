/*
 * Builds the editor's main window and keeps it in step with a LanguageDocument. Opening a file
 * fills the five text fields and the Транслит box from the document's info and shows the first
 * section. Choosing a section loads its key/value pairs into the two-column grid, and every grid
 * change is written straight into the document through SetEntry. The info fields are read back
 * only when saving, through Fields() and LanguageDocument::Save. Two flags are shared by the
 * handlers: `filling_` marks changes the window makes itself so they are not taken as edits, and
 * `modified_` drives the save questions on open and close.
 */
#include "lang_editor/editor_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appearance/language_keys.h"
#include "lang_editor/about_box.h"
#include "lang_editor/editor_modal.h"
#include "lang_editor/editor_texts.h"

namespace zlt::lang_editor {
namespace {

constexpr int kKeyColumn = 0;
constexpr int kValueColumn = 1;

// The translation column hands its text over on every keystroke.
class LiveDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Only a line edit in the translation column is wired. Each textEdited (typing, not setText)
  // emits commitData, so the model, and through cellChanged the document, gets the text at once;
  // key-column editors commit only when the edit ends. The const_cast is needed because
  // createEditor is const while commitData is emitted on the delegate.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && index.column() == kValueColumn) {
      connect(line, &QLineEdit::textEdited, this, [this, line] {
        emit const_cast<LiveDelegate*>(this)->commitData(line);
      });
    }
    return editor;
  }
  // The text just handed over comes back from the model: leave the editor
  // alone then (setting it again in the middle of a keystroke would move
  // the cursor and upset the line edit).
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Comparing with the model's text means a fresh editor, or a value changed from elsewhere, is
    // still loaded normally; only the echo of the editor's own keystroke is skipped.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && line->text() == index.data().toString())
      return;
    QStyledItemDelegate::setEditorData(editor, index);
  }
};

QFrame* Panel(QWidget* parent, const QString& name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  return frame;
}

QLineEdit* Field(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// A row of the section list maps to the section at the same position in EditorSectionOrder, the
// order the list was filled in.
lang::Section SectionAt(int row) { return lang::EditorSectionOrder()[row]; }

}  // namespace

EditorWindow::EditorWindow(const QString& program_folder, UrlOpener opener)
    : program_folder_(program_folder), opener_(std::move(opener)) {
  if (!opener_) opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  setObjectName(QStringLiteral("TMainForm"));
  setWindowTitle(kEditorCaption);
  BuildMenu();
  setCentralWidget(BuildPanels());
  resize(920, 640);
  EnableEditing(false);
}

void EditorWindow::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
  file->setObjectName(QStringLiteral("MenuFile"));
  QAction* open = file->addAction(QStringLiteral("Открыть"), this, &EditorWindow::OpenClick);
  open->setObjectName(QStringLiteral("ActOpen"));
  open->setShortcut(QKeySequence::Open);
  save_ = file->addAction(QStringLiteral("Сохранить"), this, [this] { SaveClick(); });
  save_->setObjectName(QStringLiteral("ActSave"));
  save_->setShortcut(QKeySequence::Save);
  save_as_ = file->addAction(QStringLiteral("Сохранить как..."), this, [this] { SaveAsClick(); });
  save_as_->setObjectName(QStringLiteral("ActSaveAs"));
  file->addSeparator();
  QAction* exit = file->addAction(QStringLiteral("Выход"), this, &QWidget::close);
  exit->setObjectName(QStringLiteral("ActExit"));

  QMenu* help = menuBar()->addMenu(QStringLiteral("Помощь"));
  help->setObjectName(QStringLiteral("MenuHelp"));
  QAction* topics = help->addAction(QStringLiteral("Справка"), this, &EditorWindow::HelpClick);
  topics->setObjectName(QStringLiteral("ActHelp"));
  topics->setShortcut(QKeySequence::HelpContents);
  QAction* about = help->addAction(QStringLiteral("О программе..."), this, &EditorWindow::AboutClick);
  about->setObjectName(QStringLiteral("ActAbout"));
}

QWidget* EditorWindow::BuildPanels() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);

  QFrame* top = Panel(central, QStringLiteral("PLanguage"));
  auto* top_row = new QHBoxLayout(top);
  language_ = Field(top, QStringLiteral("ELanguage"));
  code_page_ = Field(top, QStringLiteral("ECodePage"));
  // 1049 is only the text shown before any file is open; OpenFile replaces it with the file's
  // number.
  code_page_->setText(QStringLiteral("1049"));
  code_page_->setFixedWidth(80);
  translit_ = new QCheckBox(QStringLiteral("Транслит"), top);
  translit_->setObjectName(QStringLiteral("CBTranslit"));
  top_row->addWidget(new QLabel(QStringLiteral("Язык:"), top));
  top_row->addWidget(language_, 1);
  top_row->addSpacing(12);
  top_row->addWidget(new QLabel(QStringLiteral("Кодовая страница"), top));
  top_row->addWidget(code_page_);
  top_row->addSpacing(12);
  top_row->addWidget(translit_);
  layout->addWidget(top);

  QFrame* second = Panel(central, QStringLiteral("PAuthor"));
  auto* second_row = new QHBoxLayout(second);
  author_ = Field(second, QStringLiteral("EAuthor"));
  site_ = Field(second, QStringLiteral("ESite"));
  email_ = Field(second, QStringLiteral("EEMail"));
  second_row->addWidget(new QLabel(QStringLiteral("Автор перевода:"), second));
  second_row->addWidget(author_, 3);
  second_row->addSpacing(12);
  second_row->addWidget(new QLabel(QStringLiteral("Сайт:"), second));
  second_row->addWidget(site_, 3);
  second_row->addSpacing(12);
  second_row->addWidget(new QLabel(QStringLiteral("E-Mail:"), second));
  second_row->addWidget(email_, 3);
  layout->addWidget(second);

  QFrame* third = Panel(central, QStringLiteral("PTexts"));
  auto* third_row = new QHBoxLayout(third);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Что переводим"), third));
  sections_ = new QListWidget(third);
  sections_->setObjectName(QStringLiteral("LBSections"));
  sections_->setSpacing(1);
  for (lang::Section section : lang::EditorSectionOrder()) sections_->addItem(FromCp(lang::SectionDisplayName(section)));
  // The list is as wide as its longest display name plus both frame edges and a 24-pixel margin,
  // and the grid takes the rest of the row.
  sections_->setFixedWidth(sections_->sizeHintForColumn(0) + 2 * sections_->frameWidth() + 24);
  left->addWidget(sections_, 1);
  third_row->addLayout(left);
  grid_ = new QTableWidget(0, 2, third);
  grid_->setObjectName(QStringLiteral("SGTexts"));
  grid_->setHorizontalHeaderLabels({QStringLiteral("Оригинал"), QStringLiteral("Перевод")});
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setMinimumSectionSize(grid_->fontMetrics().height() + 6);
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setWordWrap(false);
  grid_->setItemDelegate(new LiveDelegate(grid_));
  // AnyKeyPressed lets typing on a selected cell start an edit with that key.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  // The translation takes what the original leaves of the width.
  grid_->setColumnWidth(kKeyColumn, 340);
  grid_->horizontalHeader()->setStretchLastSection(true);
  third_row->addWidget(grid_, 1);
  layout->addWidget(third, 1);

  // These edits only raise the modified flag; the text reaches the document at save time.
  // textEdited does not fire for setText, but toggled does fire for setChecked, which is why
  // SetModified checks filling_.
  for (QLineEdit* edit : {language_, code_page_, author_, site_, email_})
    connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
  connect(translit_, &QCheckBox::toggled, this, [this] { SetModified(); });
  connect(sections_, &QListWidget::currentRowChanged, this, &EditorWindow::ShowSection);
  connect(grid_, &QTableWidget::cellChanged, this, &EditorWindow::CellChanged);
  return central;
}

void EditorWindow::EnableEditing(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{language_, code_page_, translit_, author_, site_, email_,
                                                    sections_, grid_})
    w->setEnabled(on);
  save_->setEnabled(on);
  save_as_->setEnabled(on);
}

QString EditorWindow::StartFolder() const {
  const QDir program(program_folder_);
  for (const QString& candidate : {program.filePath(QStringLiteral("../Language")),
                                   program.filePath(QStringLiteral("../share/zeltravia-vure/Language"))}) {
    // The first candidate that exists as a folder wins, returned with its ".." step resolved; if
    // neither exists, the home folder is used.
    if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
  }
  return QDir::homePath();
}

QString EditorWindow::HelpFile() const {
  return QDir::cleanPath(QDir(program_folder_).filePath(QStringLiteral("../Zeltravia_VEDE.chm")));
}

bool EditorWindow::OpenFile(const QString& path) {
  // Open changes nothing on failure, so the window goes on showing the previous file. kRefused
  // gets its own text, and any other failure gets the generic read error.
  const lang::ReadResult result = document_.Open(path.toStdString());
  if (result != lang::ReadResult::kOk) {
    const QString text = result == lang::ReadResult::kRefused
                             ? QStringLiteral("Файл \"%1\" не похож на языковой файл: он больше 4 МБ "
                                              "или в нём есть строка длиннее 64 КБ.")
                             : QStringLiteral("Не удалось прочитать файл \"%1\".");
    AskMessage(this, QStringLiteral("FileError"), text.arg(QDir::toNativeSeparators(path)), QMessageBox::Critical,
               QMessageBox::Ok, QMessageBox::Ok);
    return false;
  }
  const InfoFields info = document_.Info();
  // filling_ keeps setChecked's toggled signal from marking the newly opened file as modified.
  filling_ = true;
  language_->setText(FromCp(info.language));
  code_page_->setText(FromCp(info.code_page));
  translit_->setChecked(info.translit);
  author_->setText(FromCp(info.author));
  site_->setText(FromCp(info.site));
  email_->setText(FromCp(info.email));
  filling_ = false;
  EnableEditing(true);
  // If row 0 is already current, setCurrentRow(0) would emit nothing, so the section is shown
  // directly; otherwise currentRowChanged calls ShowSection.
  if (sections_->currentRow() == 0) {
    ShowSection(0);
  } else {
    sections_->setCurrentRow(0);
  }
  modified_ = false;
  return true;
}

void EditorWindow::ShowSection(int row) {
  // A row of -1 (no current row) or past the last section is ignored.
  if (row < 0 || row >= lang::kSectionCount) return;
  // Any edit still open in the grid is handed over before the rows are replaced.
  CommitGridEdit();
  const auto entries = document_.Entries(lang::SectionName(SectionAt(row)));
  filling_ = true;
  // filling_ keeps the cellChanged signals raised by setItem from reaching CellChanged as edits.
  grid_->clearContents();
  grid_->setRowCount(int(entries.size()));
  for (int i = 0; i < int(entries.size()); ++i) {
    // Long texts are cut by the columns: the hint shows them whole.
    auto* key = new QTableWidgetItem(FromCp(entries[i].first));
    key->setToolTip(key->text());
    grid_->setItem(i, kKeyColumn, key);
    grid_->setItem(i, kValueColumn, new QTableWidgetItem(FromCp(entries[i].second)));
  }
  // The first row's translation cell becomes current, so typing starts translating at once.
  if (!entries.empty()) grid_->setCurrentCell(0, kValueColumn);
  grid_->scrollToTop();
  filling_ = false;
}

// Writes one changed row back to the document under the row's current key text. A translation
// keystroke rewrites the value under that key, and a finished key edit stores the value under the
// new key. When the stored key differs from what was typed, the cell is set to the stored key: for
// example, a typed " a=b " is stored and shown as "a-b".
void EditorWindow::CellChanged(int row, int) {
  if (filling_) return;
  QTableWidgetItem* key_item = grid_->item(row, kKeyColumn);
  QTableWidgetItem* value_item = grid_->item(row, kValueColumn);
  if (key_item == nullptr) return;
  const QString typed = key_item->text();
  const std::string stored = document_.SetEntry(lang::SectionName(SectionAt(sections_->currentRow())), ToCp(typed),
                                                value_item != nullptr ? ToCp(value_item->text()) : std::string());
  // An empty result means nothing was stored, and the cell keeps what was typed.
  if (!stored.empty() && FromCp(stored) != typed) {
    filling_ = true;
    key_item->setText(FromCp(stored));
    filling_ = false;
  }
  modified_ = true;
}

void EditorWindow::CommitGridEdit() {
  // Moving the current cell makes the view hand an open editor's text over
  // (and does nothing else when no edit is open).
  const QModelIndex current = grid_->currentIndex();
  if (!current.isValid()) return;
  grid_->setCurrentIndex(QModelIndex());
  grid_->setCurrentIndex(current);
}

// Converts the widgets' texts to CP1251. The code page stays text here and is checked as a number
// only by Save.
InfoFields EditorWindow::Fields() const {
  InfoFields fields;
  fields.language = ToCp(language_->text());
  fields.code_page = ToCp(code_page_->text());
  fields.translit = translit_->isChecked();
  fields.author = ToCp(author_->text());
  fields.site = ToCp(site_->text());
  fields.email = ToCp(email_->text());
  return fields;
}

void EditorWindow::OpenClick() {
  if (modified_) {
    const auto answer = AskMessage(this, QStringLiteral("QuerySave"),
                                   QStringLiteral("Языковой файл не сохранен.\nВы хотите сохранить изменения?"),
                                   QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Yes saves first, and a failed or cancelled save stops the open. No goes on to the file
    // choice without saving.
    if (answer == QMessageBox::Yes && !SaveClick()) return;
  }
  const QString path = ChooseLanguageFile(this, false, StartFolder());
  // An empty path means the choice was cancelled. A failed OpenFile reports the error and keeps
  // the current file.
  if (!path.isEmpty()) OpenFile(path);
}

bool EditorWindow::SaveClick() {
  if (!document_.is_open()) return false;
  // With no stored path, falls back to asking for one.
  if (document_.path().empty()) return SaveAsClick();
  return SaveTo(QString::fromStdString(document_.path()));
}

bool EditorWindow::SaveAsClick() {
  if (!document_.is_open()) return false;
  // Save As starts in the current file's folder, or in the start folder when there is no path.
  const QString folder = document_.path().empty()
                             ? StartFolder()
                             : QFileInfo(QString::fromStdString(document_.path())).absolutePath();
  const QString path = ChooseLanguageFile(this, true, folder);
  return !path.isEmpty() && SaveTo(path);
}

bool EditorWindow::SaveTo(const QString& path) {
  // The open grid edit is committed first, so the saved file includes text still being typed.
  CommitGridEdit();
  const InfoFields fields = Fields();
  // Save works on a copy of the file, so a bad code page or a failed write leaves the document and
  // modified_ as they were.
  switch (document_.Save(path.toStdString(), fields)) {
    case LanguageDocument::SaveResult::kSaved:
      modified_ = false;
      return true;
    case LanguageDocument::SaveResult::kBadNumber:
      AskMessage(this, QStringLiteral("NumberError"),
                 QStringLiteral("\"%1\" не является целым числом.").arg(code_page_->text()), QMessageBox::Critical,
                 QMessageBox::Ok, QMessageBox::Ok);
      return false;
    case LanguageDocument::SaveResult::kWriteFailed:
      AskMessage(this, QStringLiteral("FileError"),
                 QStringLiteral("Не удалось записать файл \"%1\".").arg(QDir::toNativeSeparators(path)),
                 QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
      return false;
  }
  return false;
}

void EditorWindow::HelpClick() {
  const QString help = HelpFile();
  // A missing help file is reported instead of handing the opener a link to nothing.
  if (!QFileInfo::exists(help)) {
    AskMessage(this, QStringLiteral("HelpMissing"),
               QStringLiteral("Не найден файл справки \"%1\".").arg(QDir::toNativeSeparators(help)),
               QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  QUrl url = QUrl::fromLocalFile(help);
  url.setFragment(QStringLiteral("RiveRovazez"));
  opener_(url);
}

void EditorWindow::AboutClick() { ShowAboutBox(this, opener_); }

void EditorWindow::closeEvent(QCloseEvent* event) {
  // Committing first makes a typed but unfinished cell count as a change before modified_ is
  // checked.
  CommitGridEdit();
  if (!modified_) {
    event->accept();
    return;
  }
  const auto answer =
      AskMessage(this, QStringLiteral("QueryClose"),
                 QStringLiteral("Языковой файл не сохранен.\nВы хотите сохранить изменения перед выходом?"),
                 QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  // Cancel, a box closed by escape (which maps to Cancel here) or a failed save keeps the window
  // open.
  if (answer == QMessageBox::No || (answer == QMessageBox::Yes && SaveClick())) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace zlt::lang_editor
