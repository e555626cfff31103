// Printing end to end: the guide prints a week by parameters to a PDF from
// the command line, and poppler's pdftotext reads it back; the programmes
// must come out in the order zltdb lists the same day. And the print
// dialog's pages on the same database, run through the modal seam.

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appearance/ini_file.h"
#include "base/cp1251.h"
#include "shell/logic/guide_options.h"
#include "shell/logic/programme_lists.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/print_dialog.h"
#include "shell/ui/tests/guide_fixture.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

QString Bin(const char* name) { return qEnvironmentVariable("ZLT_TEST_BIN_DIR") + "/" + name; }

// Runs a program; its standard output, or a null string when it failed.
QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning() << program << args << p.readAllStandardError();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString Simplified(const QString& text) { return QString(text).replace('\f', ' ').simplified(); }

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dir_ = std::make_unique<GuideFolder>();
    QVERIFY(dir_->isValid());
    // The guide registers its file type and reads its settings under these.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) qputenv(v, dir_->path().toUtf8());
    QVERIFY(!Run(Bin("zltdb"), {"create", Path("tvbase.zlt")}).isNull());
  }
  void cleanup() {
    SetModalAnswerer({});
    guide_.reset();
    dir_.reset();
  }

  void pdfByParametersReadsBackInTheListsOrder() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("poppler's pdftotext is not installed");
    const QString pdf = Path("week.pdf");
    const QString printed = Run(Bin("Zeltravia_VEDE"), {"--folder", dir_->path(), "--now", "16.12.2026 20:15",
                                                        "--print-pdf", pdf, "--week", "14.12.2026", "--days",
                                                        "1-2", "--channels", "Северный", "--columns", "3"});
    QVERIFY(!printed.isNull());
    const QString text = Run("pdftotext", {pdf, "-"});
    QVERIFY(!text.isNull());
    // A page per day (a new day starts a new page), each numbered.
    const int pages = int(text.count('\f'));
    QCOMPARE(printed.trimmed(), QString::number(pages) + " pages");
    QCOMPARE(pages, 2);
    QVERIFY(text.contains("1/2") && text.contains("2/2"));
    QVERIFY(text.contains("Программа телепередач на неделю c 14.12.2026 по 20.12.2026"));
    QVERIFY(text.indexOf("ПОНЕДЕЛЬНИК (14.12.2026)") < text.indexOf("ВТОРНИК (15.12.2026)"));
    QVERIFY(text.indexOf("ВТОРНИК (15.12.2026)") > 0);
    QVERIFY(text.contains("Северный"));
    QVERIFY(!text.contains("Панорама"));  // not chosen

    // Monday's programmes in zltdb's order, each time then its text.
    const QString list = Run(Bin("zltdb"), {"week", Path("tvbase.zlt"), "Северный", "mon", "--now",
                                            "16.12.2026 20:15"});
    const QStringList rows = list.split('\n', Qt::SkipEmptyParts);
    QVERIFY(rows.size() > 10);
    const QString flat = Simplified(text);
    const qsizetype tuesday = flat.indexOf("ВТОРНИК");
    qsizetype at = 0;
    for (const QString& row : rows) {
      const QString time = row.left(11);
      const QString body = Simplified(row.mid(12));
      const qsizetype t = flat.indexOf(time, at);
      QVERIFY2(t >= 0 && t < tuesday, qPrintable(time));
      // The text follows its time (its first words: a long one may go on in
      // the next column).
      const QString start = body.section(' ', 0, 1);
      const qsizetype b = flat.indexOf(start, t);
      QVERIFY2(b > t && b < tuesday, qPrintable(row));
      at = t + 1;
    }
  }

  void dialogLaysOutThePreviewAndPrintsAPdf() {
    QVERIFY(dir_->WriteSettings("[Setup]\nZone=6\n[PrintOld]\n1=Северный (GMT +03:00)\n"));
    QVERIFY(StartGuide(guide_, dir_->path().toStdString(), "16.12.2026 20:15"));
    const QString pdf = Path("dialog.pdf");
    int shown = 0;
    QStringList checked;
    SetModalAnswerer([&](QDialog& dialog) {
      ++shown;
      auto* print_dialog = qobject_cast<PrintDialog*>(&dialog);
      if (print_dialog == nullptr) return int(QDialog::Rejected);
      auto* channels = dialog.findChild<QListWidget*>("LBChanel");
      for (int i = 0; i < channels->count(); ++i)
        if (channels->item(i)->checkState() == Qt::Checked) checked << channels->item(i)->text();
      // By parameters: only Monday.
      auto* days = dialog.findChild<QListWidget*>("LBDay");
      for (int i = 1; i < 7; ++i) days->item(i)->setCheckState(Qt::Unchecked);
      [&] { QVERIFY(dialog.findChild<QRadioButton*>("RBPrint")->isChecked()); }();
      [&] { QVERIFY(days->isEnabled()); }();
      dialog.findChild<QComboBox*>("cbprinter")->setCurrentText("PDF");
      dialog.findChild<QPushButton*>("BtnNext")->click();
      const int count = int(print_dialog->layout().pages.size());
      [&] { QVERIFY(count >= 1); }();
      [&] { QCOMPARE(dialog.findChild<QLabel*>("LPageCount")->text(), "/ " + QString::number(count)); }();
      [&] { QCOMPARE(dialog.findChild<QSpinBox*>("SEPages")->maximum(), count); }();
      print_dialog->SetPdfFileForTesting(pdf);
      dialog.findChild<QPushButton*>("BtnPrint")->click();
      return dialog.result();
    });
    guide_->window().findChild<QAction*>("ActPrint")->trigger();  // "Распечатать телепрограмму": by parameters
    QCOMPARE(shown, 1);
    // The rows of the text saved at the last print came checked (the channel
    // and a group's entry of the same name and zone), and only they.
    QVERIFY(!checked.isEmpty());
    QCOMPARE(checked.count("Северный (GMT +03:00)"), checked.size());
    QVERIFY(QFile::exists(pdf));
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
      const QString text = Run("pdftotext", {pdf, "-"});
      QVERIFY(text.contains("ПОНЕДЕЛЬНИК (14.12.2026)"));
      QVERIFY(!text.contains("ВТОРНИК"));
    }
    // The checked rows are written back to PrintOld, the settings kept.
    IniFile ini;
    QVERIFY(ini.Load(Path("Zeltravia.ini").toStdString()));
    QCOMPARE(ini.Keys("PrintOld").size(), size_t(checked.size()));
    QCOMPARE(Cp1251ToUtf8(ini.ReadString("PrintOld", "1", "")), std::string("Северный (GMT +03:00)"));
    QCOMPARE(guide_->settings().print.days[1], false);
  }

  void screenModePrintsTheListAsShown() {
    QVERIFY(dir_->WriteSettings("[Setup]\nZone=6\n"));
    QVERIFY(StartGuide(guide_, dir_->path().toStdString(), "16.12.2026 20:15"));
    MainWindow& window = guide_->window();
    ProgrammeLists* lists = window.lists();
    QVERIFY(lists != nullptr);
    int programmes = 0;
    for (int i = 0; i < lists->shown().Count(); ++i) programmes += !lists->shown().At(i).IsSeparator();
    QVERIFY(programmes > 10);
    const std::string channel = Cp1251ToUtf8(window.panel().Name(window.view_state().channel_row));
    int times = 0;
    QString heading;
    bool parameters_enabled = true;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* print_dialog = qobject_cast<PrintDialog*>(&dialog);
      if (print_dialog == nullptr || !dialog.findChild<QRadioButton*>("RBPrintScreen")->isChecked())
        return int(QDialog::Rejected);
      parameters_enabled = dialog.findChild<QListWidget*>("LBDay")->isEnabled();
      dialog.findChild<QPushButton*>("BtnNext")->click();
      const PrintLayout& layout = print_dialog->layout();
      for (const PrintPage& page : layout.pages) {
        for (const PrintItem& item : page.items) {
          // Time texts: bold, centred in the time column.
          if (item.bold && item.align == PrintAlign::kCentre && item.width == layout.time_width && !item.text.empty())
            ++times;
          if (item.bold && item.y == layout.top && item.align == PrintAlign::kLeft && heading.isEmpty())
            heading = QString::fromStdString(Cp1251ToUtf8(item.text));
        }
      }
      return int(QDialog::Rejected);
    });
    window.findChild<QAction*>("ActPrintScreen")->trigger();  // the lists' "Распечатать"
    QVERIFY(!parameters_enabled);
    // Every programme the list shows, once each, under the week page's heading.
    QCOMPARE(times, programmes);
    QVERIFY2(heading.startsWith(QString::fromStdString(channel) + " ("), qPrintable(heading));
  }

 private:
  QString Path(const QString& name) const { return dir_->path() + "/" + name; }

  std::unique_ptr<GuideFolder> dir_;
  std::unique_ptr<Guide> guide_;
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
