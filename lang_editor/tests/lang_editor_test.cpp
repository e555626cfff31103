// Widget tests of the language editor under the offscreen platform: the
// information fields and the "Транслит" number, the sections and the grid,
// saving, the questions about unsaved changes and the number that is not
// one. Message boxes and file dialogs go through the editor's seams; the
// answerer set by each test plays the user.

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>

#include "appearance/language.h"
#include "base/cp1251.h"
#include "lang_editor/editor_modal.h"
#include "lang_editor/editor_window.h"

using namespace zlt;
using namespace zlt::lang_editor;

namespace {

// Turns a UTF-8 literal into CP1251 bytes, the encoding of the files and of the document's keys,
// so it can be joined with plain byte strings.
QByteArray W(const char* utf8) { return QByteArray::fromStdString(Utf8ToCp1251(utf8)); }

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  // An unreadable file gives empty bytes, so a byte comparison fails instead of the test crashing.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A small language file, CR LF as the editor writes them; `id` is LangID.
QByteArray SmallFile(const char* id = "1033") {
  // The comment line, the "Extra" section, which is not among the editor's pages, and the CR LF
  // endings let the save tests check that bytes the editor does not show come back unchanged.
  return "; made by hand\r\n[Info]\r\nApplication=Zeltravia VURE\r\nLanguage=English\r\nLangID=" + QByteArray(id) +
         "\r\nAuthor=A\r\nSite=s\r\nEMail=e\r\n[Main]\r\n" + W("Время:=Time:\r\nСегодня:=Today:\r\nнеделя=week\r\n") +
         "[Extra]\r\nOwn=kept\r\n[Constants]\r\n" + W("Нет=No\r\n");
}

}  // namespace

class LangEditorTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test. The answerer records each dialog's object name and returns the next
  // queued answer; with none left it returns Cancel, so an unexpected question is refused rather
  // than accepted.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    asked_.clear();
    answers_.clear();
    SetModalAnswerer([this](QDialog& dialog) {
      asked_.push_back(dialog.objectName());
      if (answers_.empty()) return int(QMessageBox::Cancel);
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
    // File dialogs answer with save_path_ or open_path_, chosen by the save flag.
    SetFileChooser([this](bool save, const QString&) {
      const QString path = save ? save_path_ : open_path_;
      return path;
    });
  }
  void cleanup() {
    // Clears both seams so that nothing set by this test is called after it.
    SetModalAnswerer({});
    SetFileChooser({});
  }

  void nothingEditableBeforeAFileIsOpened() {
    EditorWindow window(dir_->path());
    QCOMPARE(window.windowTitle(), QStringLiteral("Zezerevo Zovovez for Zeltravia VURE"));
    QVERIFY(!Act(window, "ActSave")->isEnabled());
    QVERIFY(!Act(window, "ActSaveAs")->isEnabled());
    QVERIFY(!Child<QTableWidget>(window, "SGTexts")->isEnabled());
    // With no file open, the code page shows 1049, the value Info gives for a missing LangID.
    QCOMPARE(Child<QLineEdit>(window, "ECodePage")->text(), QStringLiteral("1049"));
    window.OpenFile(Write("a.zltlang", SmallFile()));
    QVERIFY(Act(window, "ActSave")->isEnabled());
    QVERIFY(Act(window, "ActSaveAs")->isEnabled());
    QVERIFY(Child<QTableWidget>(window, "SGTexts")->isEnabled());
    QCOMPARE(Child<QLineEdit>(window, "EAuthor")->text(), QStringLiteral("A"));
    QCOMPARE(Child<QLineEdit>(window, "ESite")->text(), QStringLiteral("s"));
    QCOMPARE(Child<QLineEdit>(window, "EEMail")->text(), QStringLiteral("e"));
    // Opening a file does not count as a change.
    QVERIFY(!window.modified());
  }

  void transliterationLivesInTheStoredNumber_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("translit");
    // Rows: 6049 lies above 5000, so it shows as 1049 with translit; 5000 itself is not above it
    // and shows unchanged; "x" is not a number and shows the 1049 of a missing value.
    QTest::newRow("English") << QByteArray("1033") << "1033" << false;
    QTest::newRow("Russian in Latin letters") << QByteArray("6049") << "1049" << true;
    QTest::newRow("5000 itself") << QByteArray("5000") << "5000" << false;
    QTest::newRow("not a number") << QByteArray("x") << "1049" << false;
  }
  void transliterationLivesInTheStoredNumber() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(bool, translit);
    EditorWindow window(dir_->path());
    const QString path = Write("t.zltlang", SmallFile(stored.constData()));
    QVERIFY(window.OpenFile(path));
    QCOMPARE(Child<QLineEdit>(window, "ECodePage")->text(), shown);
    QCOMPARE(Child<QCheckBox>(window, "CBTranslit")->isChecked(), translit);
    // Saved unchanged: the number comes back as stored, a number that was
    // not one as the 1049 shown for it.
    QVERIFY(window.SaveClick());
    IniFile saved;
    QCOMPARE(lang::ReadLanguageFile(path.toStdString(), saved), lang::ReadResult::kOk);
    // For "x" the saved number is the 1049 the field shows.
    QCOMPARE(saved.ReadInteger("Info", "LangID", 0), stored == "x" ? 1049 : stored.toInt());
    // Ticking the box adds 5000 to what is shown.
    Child<QCheckBox>(window, "CBTranslit")->setChecked(!translit);
    QVERIFY(window.modified());
    QVERIFY(window.SaveClick());
    QVERIFY(!window.modified());
    lang::ReadLanguageFile(path.toStdString(), saved);
    QCOMPARE(saved.ReadInteger("Info", "LangID", 0), shown.toInt() + (translit ? 0 : 5000));
  }

  void sectionsShowTheirEntriesInFileOrder() {
    EditorWindow window(dir_->path());
    QVERIFY(window.OpenFile(Write("a.zltlang", SmallFile())));
    auto* sections = Child<QListWidget>(window, "LBSections");
    auto* grid = Child<QTableWidget>(window, "SGTexts");
    // The list always has thirteen section pages, whatever the file holds, and the first one is
    // selected on open.
    QCOMPARE(sections->count(), 13);
    QCOMPARE(sections->item(0)->text(), QStringLiteral("Главная форма"));
    QCOMPARE(sections->item(12)->text(), QStringLiteral("Диалог \"О программе...\""));
    QCOMPARE(sections->currentRow(), 0);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Оригинал"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Перевод"));
    QCOMPARE(Rows(*grid), (QStringList{"Время:=Time:", "Сегодня:=Today:", "неделя=week"}));
    QCOMPARE(grid->currentRow(), 0);
    sections->setCurrentRow(1);  // Константы
    QCOMPARE(Rows(*grid), QStringList{"Нет=No"});
    // A section the file lacks: the headings and no row.
    sections->setCurrentRow(4);  // Печать программы
    QCOMPARE(grid->rowCount(), 0);
    // A missing section still shows its column headings.
    QVERIFY(!grid->horizontalHeader()->isHidden());
    QVERIFY(!window.modified());
  }

  void gridEditsTheEntries() {
    EditorWindow window(dir_->path());
    window.show();
    const QString path = Write("a.zltlang", SmallFile());
    QVERIFY(window.OpenFile(path));
    auto* grid = Child<QTableWidget>(window, "SGTexts");

    // The translation follows every keystroke.
    QLineEdit* editor = Edit(*grid, 2, 1);
    // Ctrl+A selects the cell editor's text, so "wk" replaces "week" instead of being appended to
    // it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "wk");
    // The document already holds the new text while the editor is still open, before Enter.
    QCOMPARE(window.document().file().ReadString("Main", W("неделя").toStdString(), ""), std::string("wk"));
    QVERIFY(window.modified());
    Enter(editor);

    // A new key: "=" becomes "-", the old entry stays.
    editor = Edit(*grid, 0, 0);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    TypeText(editor, QStringLiteral("Мой = текст"));
    Enter(editor);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Мой - текст"));
    QVERIFY(window.SaveClick());
    IniFile saved;
    lang::ReadLanguageFile(path.toStdString(), saved);
    // The new key takes the row's value, "Time:", and the old key keeps its entry.
    QCOMPARE(saved.ReadString("Main", W("Мой - текст").toStdString(), ""), std::string("Time:"));
    QCOMPARE(saved.ReadString("Main", W("Время:").toStdString(), ""), std::string("Time:"));
    QCOMPARE(saved.ReadString("Main", W("неделя").toStdString(), ""), std::string("wk"));
    // Only the form with "-" is stored; the typed "=" never reaches the file.
    QVERIFY(!saved.ValueExists("Main", W("Мой = текст").toStdString()));
    window.findChild<QListWidget*>("LBSections")->setCurrentRow(1);
    // Leaving the section and coming back rebuilds the grid from the document, which lists the new
    // key after the section's last entry.
    window.findChild<QListWidget*>("LBSections")->setCurrentRow(0);
    QCOMPARE(Rows(*grid), (QStringList{"Время:=Time:", "Сегодня:=Today:", "неделя=wk", "Мой - текст=Time:"}));
  }

  void saveAsKeepsEverySectionAndEntry() {
    EditorWindow window(dir_->path());
    const QString old_path = Write("old.zltlang", SmallFile());
    QVERIFY(window.OpenFile(old_path));
    QTest::keyClicks(Child<QLineEdit>(window, "EAuthor"), "B");
    // This path is what the save dialog answers.
    save_path_ = dir_->filePath("new.zltlang");
    QVERIFY(window.SaveAsClick());
    QByteArray expected = SmallFile();
    expected.replace("Author=A\r\n", "Author=AB\r\n");
    // Byte for byte: the comment, the unknown section, the entry order and the CR LF endings all
    // survive; only Author changes, from "A" to "AB", because the typed "B" lands after the
    // existing text.
    QCOMPARE(ReadBytes(save_path_), expected);
    // Save As leaves the file it came from untouched.
    QCOMPARE(ReadBytes(old_path), SmallFile());
    QCOMPARE(QString::fromStdString(window.document().path()), save_path_);
    QVERIFY(!window.modified());
    // "Сохранить" now writes to the new path.
    QTest::keyClicks(Child<QLineEdit>(window, "ELanguage"), "!");
    QVERIFY(window.modified());
    QVERIFY(window.SaveClick());
    QVERIFY(ReadBytes(save_path_).contains("Language=English!\r\n"));
    QCOMPARE(ReadBytes(old_path), SmallFile());
  }

  void aNumberThatIsNoneKeepsTheFileAndTheModifiedFlag() {
    EditorWindow window(dir_->path());
    window.show();
    const QString path = Write("a.zltlang", SmallFile());
    QVERIFY(window.OpenFile(path));
    auto* code_page = Child<QLineEdit>(window, "ECodePage");
    // Selects the field first, so "10x3" replaces "1033" instead of being added to it.
    code_page->selectAll();
    QTest::keyClicks(code_page, "10x3");
    QVERIFY(window.modified());
    answers_ = {QMessageBox::Ok};
    QVERIFY(!window.SaveClick());
    QCOMPARE(asked_, QStringList{"NumberError"});
    // The refused save neither touches the file nor clears the modified flag, so the edit is not
    // lost.
    QCOMPARE(ReadBytes(path), SmallFile());
    QVERIFY(window.modified());

    // Closing asks; Cancel keeps the window, Yes tries to save and fails
    // again (the window stays), No closes without writing.
    asked_.clear();
    // The answers are used in order: Cancel keeps the window; Yes tries to save and hits the
    // number error, answered Ok, so the window stays; No closes it. Four answers for four
    // questions.
    answers_ = {QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Ok, QMessageBox::No};
    QVERIFY(!window.close());
    QVERIFY(!window.close());
    QVERIFY(window.close());
    QCOMPARE(asked_, (QStringList{"QueryClose", "QueryClose", "NumberError", "QueryClose"}));
    QCOMPARE(ReadBytes(path), SmallFile());
  }

  void unsavedChangesAreOfferedForSaving() {
    EditorWindow window(dir_->path());
    window.show();
    const QString first = Write("first.zltlang", SmallFile());
    // The second file's LangID 1058 tells it apart from the first once it is open.
    open_path_ = Write("second.zltlang", SmallFile("1058"));
    QVERIFY(window.OpenFile(first));
    QTest::keyClicks(Child<QLineEdit>(window, "ESite"), "2");
    // Opening another file: Yes saves the first, then the second opens.
    answers_ = {QMessageBox::Yes};
    // The first file is modified, so opening asks QuerySave before the open dialog's path is used.
    window.OpenClick();
    QCOMPARE(asked_, QStringList{"QuerySave"});
    QVERIFY(ReadBytes(first).contains("Site=s2\r\n"));
    QCOMPARE(QString::fromStdString(window.document().path()), open_path_);
    QCOMPARE(Child<QLineEdit>(window, "ECodePage")->text(), QStringLiteral("1058"));
    QVERIFY(!window.modified());
    // Closing a modified file: Yes saves and closes.
    QTest::keyClicks(Child<QLineEdit>(window, "EAuthor"), "Z");
    asked_.clear();
    answers_ = {QMessageBox::Yes};
    // Yes saves to the second file, which is now the document's path.
    QVERIFY(window.close());
    QCOMPARE(asked_, QStringList{"QueryClose"});
    QVERIFY(ReadBytes(open_path_).contains("Author=AZ\r\n"));
    // An unmodified file closes without a question.
    EditorWindow again(dir_->path());
    again.show();
    QVERIFY(again.OpenFile(open_path_));
    asked_.clear();
    QVERIFY(again.close());
    // An unmodified close never calls the answerer.
    QVERIFY(asked_.isEmpty());
  }

  void filesThatCannotBeReadAreReported() {
    EditorWindow window(dir_->path());
    QVERIFY(window.OpenFile(Write("a.zltlang", SmallFile())));
    // One Ok for each of the two FileError boxes.
    answers_ = {QMessageBox::Ok, QMessageBox::Ok};
    QVERIFY(!window.OpenFile(dir_->filePath("missing.zltlang")));
    // A file one byte over kMaxFileBytes, made only of ";" comment characters, is refused for its
    // size alone.
    QVERIFY(!window.OpenFile(Write("big.zltlang", QByteArray(int(lang::kMaxFileBytes) + 1, ';'))));
    QCOMPARE(asked_, (QStringList{"FileError", "FileError"}));
    // Failed opens leave the previous document and its fields in place.
    QCOMPARE(Child<QLineEdit>(window, "ELanguage")->text(), QStringLiteral("English"));
    // Saving where no file can be written keeps the modified flag.
    QTest::keyClicks(Child<QLineEdit>(window, "ELanguage"), "!");
    // The folder does not exist, so writing must fail.
    save_path_ = dir_->filePath("no/such/folder/x.zltlang");
    asked_.clear();
    answers_ = {QMessageBox::Ok};
    QVERIFY(!window.SaveAsClick());
    QCOMPARE(asked_, QStringList{"FileError"});
    QVERIFY(window.modified());
    // A failed save keeps the old path.
    QCOMPARE(QString::fromStdString(window.document().path()), dir_->filePath("a.zltlang"));
  }

  void theShippedRussianFileOpensWithEveryKey() {
    EditorWindow window(dir_->path());
    QVERIFY(window.OpenFile(QStringLiteral(ZLT_LANGUAGE_DIR "/russian.zltlang")));
    auto* sections = Child<QListWidget>(window, "LBSections");
    auto* grid = Child<QTableWidget>(window, "SGTexts");
    int rows = 0;
    for (int row = 0; row < sections->count(); ++row) {
      sections->setCurrentRow(row);
      QVERIFY(grid->rowCount() > 0);
      rows += grid->rowCount();
    }
    // Every text once per section: the two shared keys of the settings
    // dialog are one entry each.
    QCOMPARE(rows, int(lang::kTextCount) - 2);
    QCOMPARE(Child<QLineEdit>(window, "ELanguage")->text(), QStringLiteral("Русский"));
    QVERIFY(!window.modified());
  }

 private:
  template <typename T>
  static T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    // A wrong object name stops the whole run with its name, instead of handing null back to the
    // caller.
    if (child == nullptr) qFatal("no %s", name);
    return child;
  }
  static QAction* Act(QWidget& window, const char* name) { return Child<QAction>(window, name); }

  static QStringList Rows(const QTableWidget& grid) {
    QStringList rows;
    for (int row = 0; row < grid.rowCount(); ++row)
      rows << grid.item(row, 0)->text() + QLatin1Char('=') + grid.item(row, 1)->text();
    return rows;
  }

  // Ends an edit with Enter (the view takes the text on its next turn).
  static void Enter(QWidget* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the editor's text only once the events are processed.
    QApplication::processEvents();
  }

  // Types `text` key by key (QTest types Latin-1 only).
  static void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
      // A key event with Key_unknown that carries the character as its text can deliver Cyrillic
      // characters, which keyClicks cannot type.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(widget, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(widget, &release);
    }
  }

  // Starts editing a cell and returns its editor.
  static QLineEdit* Edit(QTableWidget& grid, int row, int column) {
    grid.setCurrentCell(row, column);
    grid.editItem(grid.item(row, column));
    // Lets the editor open before it is searched for.
    QApplication::processEvents();
    // Editors closed before linger until deleted later: take the open one.
    for (QLineEdit* editor : grid.viewport()->findChildren<QLineEdit*>()) {
      if (editor->isVisible()) return editor;
    }
    // qFatal ends the process, so no value is returned.
    qFatal("no editor");
  }

  // Writes into this test's temporary folder and returns the full path.
  QString Write(const char* name, const QByteArray& bytes) {
    const QString path = dir_->filePath(QString::fromLatin1(name));
    WriteBytes(path, bytes);
    return path;
  }

  // Held by pointer so that init can replace it for each test, which removes the previous test's
  // folder.
  std::unique_ptr<QTemporaryDir> dir_;
  QStringList asked_;
  // Button codes as QMessageBox values, used from the front.
  std::deque<int> answers_;
  QString open_path_;
  QString save_path_;
};

// Runs each private slot as a test, with init before and cleanup after each one.
QTEST_MAIN(LangEditorTest)
#include "lang_editor_test.moc"
