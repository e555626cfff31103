// ZLTRiveRovazez, the language editor: edits the guide's language files.
//
//   ZLTRiveRovazez [FILE]                 opens FILE at start
//   ZLTRiveRovazez --screenshots DIR [FILE]
//                                         writes the window's pictures into
//                                         DIR (FILE, or english.zltlang of the
//                                         language folder) and exits
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "lang_editor/editor_texts.h"
#include "lang_editor/editor_window.h"
#include "lang_editor/screenshots.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(zlt::lang_editor::kEditorCaption);
  QStringList args = QApplication::arguments();
  // Drops the program's own path, so args holds only what the user typed.
  args.removeFirst();
  const QString program_folder = QApplication::applicationDirPath();

  QString screenshots;
  // The option counts only as the first argument and takes the next one as its folder; for
  // "--screenshots out a.zltlang" the check below then sees just ["a.zltlang"].
  if (!args.isEmpty() && args.first() == QStringLiteral("--screenshots")) {
    if (args.size() < 2) {
      std::fprintf(stderr, "usage: ZLTRiveRovazez [--screenshots DIR] [FILE]\n");
      return 2;
    }
    screenshots = args.at(1);
    args = args.mid(2);
  }
  // At most one argument may remain, and it may not begin with "-", so an unknown option such as
  // "--help" gets the usage line and exit code 2 instead of being opened as a file.
  if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QLatin1Char('-')))) {
    std::fprintf(stderr, "usage: ZLTRiveRovazez [--screenshots DIR] [FILE]\n");
    return 2;
  }
  if (!screenshots.isEmpty()) {
    // This window is never shown; it only supplies StartFolder for the default file when none was
    // given.
    zlt::lang_editor::EditorWindow probe(program_folder);
    const QString file =
        args.isEmpty() ? QDir(probe.StartFolder()).filePath(QStringLiteral("english.zltlang")) : args.first();
    const int failed = zlt::lang_editor::TakeScreenshots(program_folder, file, screenshots);
    if (failed != 0) std::fprintf(stderr, "ZLTRiveRovazez: %d picture(s) not written\n", failed);
    // Exit code 1 when any picture could not be written.
    return failed == 0 ? 0 : 1;
  }

  zlt::lang_editor::EditorWindow window(program_folder);
  window.show();
  if (!args.isEmpty()) window.OpenFile(args.first());
  return app.exec();
}
