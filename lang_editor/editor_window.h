#pragma once
// The language editor's window (TMainForm): the file's information fields,
// the thirteen text sections under their display names and the grid of
// one section's entries (key "Оригинал", translation "Перевод").
//
// It edits an opened file only: until "Открыть" the fields and the grid
// are disabled and "Сохранить" / "Сохранить как..." too. Edits set the
// modified flag: any of the five information fields (the language name
// included, so that a renamed language is never lost on closing), the
// "Транслит" box and the grid. Opening and saving clear it; a save that
// fails keeps it. Closing a modified file asks whether to save it.
//
// In the grid, the translation column follows every keystroke; the key
// column takes its text when the cell's edit ends (Enter, another cell),
// so that renaming a key adds one entry under the final key, not one per
// letter typed. A key's "=" becomes "-".
//
// The editor lives one folder below the guide's: its help file is
// <program folder>/../Zeltravia_VEDE.chm and its file dialogs start in
// <program folder>/../Language (for an installed editor, the shipped
// languages in <prefix>/share/zeltravia-vure/Language).

#include <QMainWindow>
#include <QUrl>
#include <functional>

#include "lang_editor/language_document.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace zlt::lang_editor {

using UrlOpener = std::function<void(const QUrl&)>;

class EditorWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `program_folder`: the folder of the editor's program file. `opener`
  // opens the help file and the about box's links (default: the desktop's
  // handler).
  explicit EditorWindow(const QString& program_folder, UrlOpener opener = {});

  // Reads `path` and shows it (no question about unsaved changes: that is
  // the "Открыть" action's). A file that cannot be read is reported and the
  // window keeps what it had. Returns whether the file was opened.
  bool OpenFile(const QString& path);

  // The menu actions.
  void OpenClick();
  bool SaveClick();    // true when the file was saved
  bool SaveAsClick();  // true when the file was saved
  void HelpClick();
  void AboutClick();

  // Shows the section at `row` of the section list (editor order).
  void ShowSection(int row);

  bool modified() const { return modified_; }
  const LanguageDocument& document() const { return document_; }
  QString StartFolder() const;
  QString HelpFile() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  QWidget* BuildPanels();
  void SetModified() {
    if (!filling_) modified_ = true;
  }
  void CellChanged(int row, int column);
  // Ends an edit in progress in the grid, taking its text.
  void CommitGridEdit();
  bool SaveTo(const QString& path);
  InfoFields Fields() const;
  void EnableEditing(bool on);

  QString program_folder_;
  UrlOpener opener_;
  LanguageDocument document_;
  bool modified_ = false;
  bool filling_ = false;  // the window itself is setting fields or cells

  QLineEdit* language_ = nullptr;
  QLineEdit* code_page_ = nullptr;
  QCheckBox* translit_ = nullptr;
  QLineEdit* author_ = nullptr;
  QLineEdit* site_ = nullptr;
  QLineEdit* email_ = nullptr;
  QListWidget* sections_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QAction* save_ = nullptr;
  QAction* save_as_ = nullptr;
};

}  // namespace zlt::lang_editor
