// Zeltravia_VEDE, the guide: a thin main over the Guide application object.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

#include "shell/logic/guide_options.h"
#include "shell/ui/first_paint.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/screenshots.h"
#include "shell/ui/single_instance.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zeltravia VURE"));
  // Closing the window may only hide it to the tray, so the program ends only through an explicit
  // quit.
  QApplication::setQuitOnLastWindowClosed(false);

  std::vector<std::string> args;
  // mid(1) drops the program's own name from the arguments.
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  std::string error;
  const auto options = zlt::ParseGuideOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "Zeltravia_VEDE: %s\n", error.c_str());
    // Unreadable options end the run with code 2 before any window exists.
    return 2;
  }
  // Demonstration runs skip the one-guide check, so they never hand over to or wait on a running
  // guide.
  const bool demonstration = options->screenshots || options->first_paint_report || options->print_pdf;

  // One guide at a time: a second start hands its argument over and ends
  // before it shows anything.
  zlt::ui::SingleInstance instance;
  if (!demonstration) {
    const QString folder = options->folder ? QDir(QString::fromStdString(*options->folder)).absolutePath() : QString();
    const QString name = zlt::ui::SingleInstance::ServerName(folder);
    // Another guide answered and took the argument: this start ends with 0; otherwise this process
    // listens under the same name.
    if (zlt::ui::SingleInstance::HandOver(name, QString::fromStdString(options->file_argument), 2000)) return 0;
    instance.Listen(name);
  }
  if (options->screenshots) zlt::ui::SetScreenshotFolder(QString::fromStdString(*options->screenshots));
  // The benchmark's run never waits for a person (a first start's zone).
  if (options->first_paint_report) zlt::ui::SetUnattended(true);

  const std::string program_folder = QApplication::applicationDirPath().toStdString();
  zlt::ui::Guide guide(*options, program_folder);
  const std::string font = guide.folders().Find("", "zltRus.ttf");
  // -1 marks that no font was registered, so the removals below happen only for a font that was
  // added.
  const int font_id = font.empty() ? -1 : QFontDatabase::addApplicationFont(QString::fromStdString(font));

  // A start that fails ends quietly with 0 before the event loop.
  if (!guide.Start()) return 0;

  zlt::ui::MainWindow& window = guide.window();
  if (options->print_pdf) {
    const int code = window.PrintToPdf(*options);
    if (font_id >= 0) QFontDatabase::removeApplicationFont(font_id);
    // Printing to PDF returns its code without ever entering the event loop.
    return code;
  }
  // The lambdas capture locals by reference, which is sound because they live until exec returns;
  // guide as context drops the connections with it.
  QObject::connect(&instance, &zlt::ui::SingleInstance::argumentReceived, &guide, [&](const QString& argument) {
    window.ComeForward();
    guide.OpenUpdateFile(argument);
  });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &guide, [&] {
    guide.CloseQuery();
    window.ClosePlugins();
  });

  if (options->first_paint_report) {
    window.SetFirstPaintHook([&] {
      zlt::ui::ReportFirstPaint(stdout);
      QApplication::exit(0);
    });
  } else if (options->screenshots) {
    window.SetFirstPaintHook([&] {
      zlt::ui::CaptureMainWindowPages(window);
      QApplication::exit(0);
    });
  }

  if (guide.settings().start_shown || demonstration) {
    window.show();
    // Deferred to the event loop, so FirstActivation runs after the window has been shown.
    QTimer::singleShot(0, &guide, [&] { guide.FirstActivation(); });
  } else {
    // Started hidden: the first activation's steps run at once. Without a
    // tray to come back from, the window starts minimised instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) window.showMinimized();
    guide.FirstActivation();
  }
  const int code = QApplication::exec();
  if (font_id >= 0) QFontDatabase::removeApplicationFont(font_id);
  return code;
}
