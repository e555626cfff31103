// ZLTRaziDoridor: the skin editor. `--screenshots DIR` writes one PNG of
// the window per page into DIR (skin_editor_<page>.png) and exits.

#include <QApplication>
#include <QTabWidget>

#include "qt_support/modal.h"
#include "skin_editor/editor_window.h"

// Starts the skin editor's window and runs the event loop, unless `--screenshots DIR` is given. In
// that case a missing DIR exits with code 2. `--open FILE` is honoured only as the two arguments
// right after DIR. Pages 0 to 3 are then selected in turn, and each is captured under its name in
// `names`, with events processed first so the new page is painted. The program exits with 0
// without entering the event loop.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("RaziDoridor for Zeltravia VURE"));
  zlt::editor::EditorWindow window(zlt::editor::PlatformPrompts());
  const QStringList args = QApplication::arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--screenshots"));
  if (at >= 0) {
    if (at + 1 >= args.size()) return 2;
    zlt::qt_support::SetScreenshotFolder(args[at + 1]);
    if (at + 3 < args.size() && args[at + 2] == QStringLiteral("--open")) window.Open(args[at + 3]);
    window.show();
    const char* const names[] = {"info", "colours", "menu", "pages"};
    for (int i = 0; i < 4; ++i) {
      window.pages()->setCurrentIndex(i);
      QApplication::processEvents();
      zlt::qt_support::CaptureWindow(window, QStringLiteral("skin_editor_") + QString::fromLatin1(names[i]));
    }
    return 0;
  }
  window.show();
  return QApplication::exec();
}
