/*
 * Drives a real editor window through its states and saves a picture of each, adding up the
 * pictures that could not be written. It works only on files in a temporary folder: a copy of the
 * given file, and a second copy with the print window's section erased, whose page then shows no
 * rows. The screenshot folder is set before the first window is built and reset at the end. The
 * window is stepped through its own click handlers and child widgets, found by object name, in a
 * fixed order: empty window, each section page, an open cell editor, the about box, help, the
 * number error and the close query.
 */
#include "lang_editor/screenshots.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "appearance/ini_file.h"
#include "appearance/language.h"
#include "appearance/language_keys.h"
#include "lang_editor/editor_modal.h"
#include "lang_editor/editor_window.h"

namespace zlt::lang_editor {
namespace {

int Capture(QWidget& window, const QString& name) {
  // Lets pending layout and paint events, such as a section change, finish before the window is
  // captured; each failed picture adds 1 to the caller's sum.
  QApplication::processEvents();
  return CaptureWindow(window, name) ? 0 : 1;
}

}  // namespace

int TakeScreenshots(const QString& program_folder, const QString& file, const QString& folder) {
  SetScreenshotFolder(folder);
  // The temporary folder and both copies are removed when the function returns, including on the
  // early return below.
  QTemporaryDir scratch;
  const QString copy = scratch.filePath(QStringLiteral("language.zltlang"));
  // The copy's result is not checked: when it fails, OpenFile below fails too, and the function
  // returns with one more failure counted.
  QFile::copy(file, copy);
  // A copy without the print window's section, for a page the file lacks.
  IniFile partial;
  lang::ReadLanguageFile(copy.toStdString(), partial);
  partial.EraseSection(lang::SectionName(lang::Section::kPrint));
  const QString partial_path = scratch.filePath(QStringLiteral("partial.zltlang"));
  partial.Save(partial_path.toStdString());

  int failed = 0;
  // The callable ignores every QUrl the window hands it, so nothing is opened by URL during the
  // run.
  EditorWindow window(program_folder, [](const QUrl&) {});
  window.show();
  failed += Capture(window, QStringLiteral("lang_editor_empty"));
  if (!window.OpenFile(copy)) return failed + 1;
  auto* sections = window.findChild<QListWidget*>(QStringLiteral("LBSections"));
  // Row numbers index EditorSectionOrder, so each picture is named after the section shown in that
  // row.
  for (int row = 0; row < sections->count(); ++row) {
    sections->setCurrentRow(row);
    failed += Capture(window, QStringLiteral("lang_editor_") +
                                  QString::fromLatin1(lang::SectionName(lang::EditorSectionOrder()[row])));
  }
  // An edit in progress in the grid.
  sections->setCurrentRow(0);
  auto* grid = window.findChild<QTableWidget*>(QStringLiteral("SGTexts"));
  // Row 2, column 1 is the translation of the first section's third entry, so the file needs at
  // least three entries there.
  grid->setCurrentCell(2, 1);
  grid->editItem(grid->item(2, 1));
  QApplication::processEvents();
  failed += Capture(window, QStringLiteral("lang_editor_editing"));
  window.AboutClick();
  window.HelpClick();
  // The number that is not one, then the close query (its Yes saves the copy).
  window.findChild<QLineEdit*>(QStringLiteral("ECodePage"))->setText(QStringLiteral("10x49"));
  window.SaveClick();
  // A valid number and a changed cell leave the window modified, so close() raises the close
  // query; its Yes saves only the scratch copy.
  window.findChild<QLineEdit*>(QStringLiteral("ECodePage"))->setText(QStringLiteral("1033"));
  grid->item(2, 1)->setText(QStringLiteral("weekly"));
  window.close();

  EditorWindow lacking(program_folder, [](const QUrl&) {});
  lacking.show();
  lacking.OpenFile(partial_path);
  // Row 4 is the print window's section, which the partial copy lacks.
  lacking.findChild<QListWidget*>(QStringLiteral("LBSections"))->setCurrentRow(4);
  failed += Capture(lacking, QStringLiteral("lang_editor_missing_section"));
  lacking.close();
  // Resets the folder set at the start.
  SetScreenshotFolder(QString());
  return failed;
}

}  // namespace zlt::lang_editor
