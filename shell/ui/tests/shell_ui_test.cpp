// Widget tests of the guide's start, main window and end, under the
// offscreen platform. Every modal dialog is answered through the modal
// seam; each test works in its own temporary folder, which is the guide's
// program and data folder, and XDG_* point into it.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/app_core.h"
#include "appearance/ini_file.h"
#include "base/cp1251.h"
#include "shell/logic/guide_settings.h"
#include "base/clock.h"
#include "base/datetime.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/reminders.h"
#include "shell/logic/row_text.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/channel_header.h"
#include "shell/ui/database_dialog.h"
#include "shell/ui/programme_list_view.h"
#include "shell/ui/reminder_popup.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/single_instance.h"
#include "shell/ui/tests/guide_fixture.h"
#include "shell/ui/zone_dialog.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

// What the dialogs said and how the test answers them.
struct Dialogs {
  // Each entry is the dialog's objectName, ": " and its text, appended in the order the dialogs
  // were shown, so tests check both how many dialogs appeared and which came first.
  QStringList seen;      // objectName: text of each dialog shown
  // When empty, the answerer installed in init accepts the dialog; otherwise whatever this returns
  // becomes the modal result the guide sees.
  std::function<int(QDialog&)> answer;

  // A message box's own text is taken first, and a child QLabel named LMessage replaces it when
  // present; a dialog with neither gives just its name and ": ".
  static QString Describe(QDialog& dialog) {
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
    if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("LMessage"))) text = label->text();
    return dialog.objectName() + QStringLiteral(": ") + text;
  }
};

}  // namespace

// init and cleanup give every test a fresh folder, a fresh dialog record and no guide, so no state
// carries over between tests.
class ShellUiTest : public QObject {
  Q_OBJECT

 private:
  // Created in init and reset last in cleanup, after the guide, so the guide is gone before its
  // folder is removed.
  std::unique_ptr<GuideFolder> dir_;
  Dialogs dialogs_;
  // Filled by StartGuide through Start or StartAt; tests that start twice reset it in between.
  std::unique_ptr<Guide> guide_;

  QString Path(const QString& name) const { return dir_->filePath(name); }
  std::string Folder() const { return dir_->Folder(); }

  void WriteSettings(const QString& text) { QVERIFY(dir_->WriteSettings(text)); }
  // Reads the file from disk on each call, so it shows what the guide wrote at CloseQuery or Exit
  // rather than anything held in memory; Load's result is not checked, and a test reading a key
  // gets the default it passes.
  IniFile ReadSettingsFile() const {
    IniFile ini;
    ini.Load(Path("Zeltravia.ini").toStdString());
    return ini;
  }
  void WriteDatabase() { dir_->WriteDatabase(); }

  // A guide over the test folder; `Start` returns what Guide::Start did.
  bool Start() { return StartGuide(guide_, Folder(), "14.12.2026 20:00"); }

 private slots:
  // Runs once for the whole test run, before any init.
  void initTestCase() {
    UseTemporaryXdgHomes(QStringLiteral("zlt-ui-test"));
  }

  // The folder must exist before WriteSettings, and the answerer is installed before any guide can
  // show a dialog.
  void init() {
    dir_ = std::make_unique<GuideFolder>();
    QVERIFY(dir_->isValid());
    // Clears the previous test's answer, whose lambda may capture that test's locals by reference.
    dialogs_ = Dialogs();
    // Every dialog is recorded before it is answered, so dialogs that a test's own answer rejects
    // still appear in seen.
    SetModalAnswerer([this](QDialog& dialog) {
      dialogs_.seen << Dialogs::Describe(dialog);
      if (dialogs_.answer) return dialogs_.answer(dialog);
      dialog.accept();
      return int(QDialog::Accepted);
    });
    // A settings file with the zone set, so only the tests that want the
    // first start's question get it.
    WriteSettings("[Setup]\nZone=6\n");
  }

  // The guide is destroyed while the answerer and the folder still exist; the two seams are then
  // cleared so no lambda capturing a finished test's locals outlives it.
  void cleanup() {
    guide_.reset();
    SetModalAnswerer({});
    Guide::SetUrlOpenerForTesting({});
    dir_.reset();
  }

  // -------------------------------------------------------------------------
  // Opening the database

  void missingDatabaseAskedForThenCancelled() {
    // Only the database form (TBaseForm) is rejected; the message shown after it is accepted.
    dialogs_.answer = [](QDialog& dialog) {
      if (dialog.objectName() == "TBaseForm") {
        dialog.reject();
        return int(QDialog::Rejected);
      }
      dialog.accept();
      return int(QDialog::Accepted);
    };
    // Two dialogs: seen[0] is the database form itself, whose LMessage label carries the not-found
    // text, and seen[1] is the closing message shown once the form is cancelled.
    QVERIFY(!Start());
    QCOMPARE(guide_->run_state(), Guide::RunState::kCancelled);
    QCOMPARE(dialogs_.seen.size(), 2);
    QVERIFY2(dialogs_.seen[0].contains("не найдена по указанному пути"), qPrintable(dialogs_.seen[0]));
    QVERIFY(dialogs_.seen[1].contains("Не найдена база с телепрограммой.\nZeltravia VURE завершает свою работу."));
  }

  void damagedDatabaseSaysSoAndAnotherFolderIsTaken() {
    QFile damaged(Path("tvbase.zlt"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' stand for a file that exists but cannot be opened as a database.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    QTemporaryDir other;
    AppCore::CreateTvFile(other.filePath("tvbase.zlt").toStdString(), false);
    // The answer points the database form at the other folder, which holds a freshly created
    // database.
    dialogs_.answer = [&](QDialog& dialog) {
      // Typed without the trailing separator: the same file all the same.
      dialog.findChild<QLineEdit*>("EPath")->setText(other.path());
      dialog.accept();
      return int(QDialog::Accepted);
    };
    // Only the form is seen; its label reports the file as damaged or in use.
    QVERIFY(Start());
    QCOMPARE(dialogs_.seen.size(), 1);
    QVERIFY2(dialogs_.seen[0].contains("повреждена или уже используется"), qPrintable(dialogs_.seen[0]));
    QCOMPARE(guide_->run_state(), Guide::RunState::kRunning);
    QVERIFY(guide_->tv() != nullptr);
    // CloseQuery writes the settings; BasePath is stored in CP1251, hence the conversion, and must
    // equal the path exactly as typed.
    guide_->CloseQuery();
    QCOMPARE(QString::fromStdString(Cp1251ToUtf8(ReadSettingsFile().ReadString("Main", "BasePath", ""))), other.path());
  }

  void createEmptyDatabaseReplacesTheFileThere() {
    QFile damaged(Path("tvbase.zlt"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a database");
    damaged.close();
    // Clicking the button decides the dialog itself; dialog.result() hands that outcome back as
    // the modal result.
    dialogs_.answer = [](QDialog& dialog) {
      dialog.findChild<QPushButton*>("BtnCreate")->click();
      return dialog.result();
    };
    QVERIFY(Start());
    QCOMPARE(dialogs_.seen.size(), 1);
    QVERIFY(guide_->tv() != nullptr);
    QVERIFY(guide_->tv()->lChanel().Count() > 0);  // the template's sample channels
  }

  // Counting clicks makes only the first showing of TBaseForm try to create the database; any
  // later showing is accepted plainly.
  void templateThatCannotBeWrittenKeepsTheDialogOpen() {
    int create_clicks = 0;
    dialogs_.answer = [&](QDialog& dialog) {
      if (dialog.objectName() == "TBaseForm" && create_clicks++ == 0) {
        dialog.findChild<QLineEdit*>("EPath")->setText(Path("no/such/folder"));
        // The failure message shown during this click goes through the same answerer, which is how
        // it reaches seen while the form is still open.
        dialog.findChild<QPushButton*>("BtnCreate")->click();
        // The form must still be visible and not accepted after the failed create; -1 marks the
        // case where it closed, which the later checks then catch.
        const bool still_open = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        dialog.reject();
        return still_open ? int(QDialog::Rejected) : -1;
      }
      dialog.accept();
      return int(QDialog::Accepted);
    };
    QVERIFY(!Start());
    QVERIFY(dialogs_.seen.contains("MessageBox: Не удалось создать базу с телепередачами по указанному пути."));
  }

  // flock locks belong to an open file description, so this separate descriptor acts as another
  // guide inside the same test process.
  void databaseLockedByAnotherGuideIsUnusable() {
    WriteDatabase();
    // Another guide holds the file: its lock, on a descriptor of its own.
    const int other = ::open(Path("tvbase.zlt").toLocal8Bit().constData(), O_RDWR);
    QVERIFY(other >= 0);
    QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
    dialogs_.answer = [](QDialog& dialog) {
      dialog.reject();
      return int(QDialog::Rejected);
    };
    QVERIFY(!Start());
    // value(0) yields an empty string when no dialog was seen, so the failure message prints
    // instead of indexing out of range.
    QVERIFY2(dialogs_.seen.value(0).contains("повреждена или уже используется"), qPrintable(dialogs_.seen.value(0)));
    ::close(other);
  }

  // A folder named like the settings file makes reading fail, so the defaults apply: no zone,
  // hence the zone question, and page 0.
  void settingsFileThatIsAFolderGivesTheDefaults() {
    WriteDatabase();
    QVERIFY(QFile::remove(Path("Zeltravia.ini")));
    QVERIFY(QDir(dir_->path()).mkdir("Zeltravia.ini"));
    QVERIFY(Start());  // no zone in the defaults: the first start's question
    QCOMPARE(dialogs_.seen.size(), 1);
    QVERIFY(dialogs_.seen[0].startsWith("TZoneForm"));
    QCOMPARE(guide_->window().page(), 0);
    guide_->CloseQuery();  // the write fails quietly, the folder stays
    QVERIFY(QFileInfo(Path("Zeltravia.ini")).isDir());
  }

  void readOnlyDatabaseOpensInReadOnlyMode() {
    WriteDatabase();
    // 0444 leaves the file readable but not writable by its owner.
    QVERIFY(::chmod(Path("tvbase.zlt").toLocal8Bit().constData(), 0444) == 0);
    QVERIFY(Start());
    QVERIFY(guide_->read_only());
    QVERIFY(guide_->tv()->ReadOnlyMode());
    // The guide still starts, flags read-only mode on both itself and the database, and says so
    // once in a message box.
    QVERIFY(dialogs_.seen.contains("MessageBox: ВНИМАНИЕ: невозможно записывать изменения на диск."));
  }

  // -------------------------------------------------------------------------
  // The first start

  void firstStartAsksTheZoneForEveryChannel() {
    // Settings that lack only the zone still bring the first start's question, while Page=1 from
    // the same file is honoured.
    WriteDatabase();
    WriteSettings("[Main]\nPage=1\n");
    dialogs_.answer = [](QDialog& dialog) {
      auto* zones = dialog.findChild<QComboBox*>("CBZone");
      if (zones == nullptr) return -1;
      // The distinct -1 and -2 are neither Accepted nor Rejected; a wrong dialog layout then shows
      // up as the zone not being 10.
      if (zones->currentIndex() != 66) return -2;  // Moscow first
      zones->setCurrentIndex(70);                  // GMT +05:00
      dialog.findChild<QPushButton*>("BtnCancel")->click();  // still takes the item
      return dialog.result();
    };
    QVERIFY(Start());
    QCOMPARE(dialogs_.seen.size(), 1);
    QVERIFY(dialogs_.seen[0].startsWith("TZoneForm"));
    TTVBase& tv = *guide_->tv();
    QVERIFY(tv.lChanel().Count() > 0);
    // Every channel, not only the first, gets the chosen zone.
    for (Oid oid : tv.lChanel().ElementOids()) QCOMPARE(LoadTvObject<tChanel>(tv, oid)->zone, 10);
    QCOMPARE(guide_->window().page(), 1);
    guide_->CloseQuery();
    QCOMPARE(ReadSettingsFile().ReadInteger("Setup", "Zone", 0), 10);
  }

  void zoneDialogItemsGiveTheirZones() {
    ZoneDialog dialog(nullptr);
    // The cases agree with zone = item − 60: item 0 gives −60, 60 gives 0, 120 gives 60, 59 gives
    // −1, and item 70 in the first-start test gives 10.
    QCOMPARE(dialog.list()->count(), 121);
    QCOMPARE(dialog.zone(), 6);  // Moscow first
    const struct {
      int item, zone;
    } cases[] = {{0, -60}, {60, 0}, {120, 60}, {59, -1}};
    for (const auto& c : cases) {
      dialog.list()->setCurrentIndex(c.item);
      QCOMPARE(dialog.zone(), c.zone);
    }
  }

  // -------------------------------------------------------------------------
  // The main window

  void maximisedCloseKeepsTheNormalGeometry() {
    WriteDatabase();
    // The [Mine] section, which the guide does not use, must survive the guide rewriting the file.
    WriteSettings("[Main]\nLeft=40\nTop=30\nWidth=800\nHeight=500\n[Setup]\nZone=6\n[Mine]\nKept=yes\n");
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    window.show();
    // QTRY waits because the change of window state arrives asynchronously.
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    // Exit records Maximized=1 but keeps the normal geometry of 40, 800 and 500 rather than the
    // maximised size.
    guide_->Exit();
    const IniFile ini = ReadSettingsFile();
    QCOMPARE(ini.ReadInteger("Main", "Maximized", 0), 1);
    QCOMPARE(ini.ReadInteger("Main", "Left", 0), 40);
    QCOMPARE(ini.ReadInteger("Main", "Width", 0), 800);
    QCOMPARE(ini.ReadInteger("Main", "Height", 0), 500);
    QCOMPARE(ini.ReadString("Mine", "Kept", ""), std::string("yes"));
  }

  void closeWithTheTrayOptionKeepsRunningAndWritesSettings() {
    WriteDatabase();
    WriteSettings("[Setup]\nZone=6\nCloseMin=1\n");
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Removing the file first means its reappearance proves that the refused close wrote the
    // settings.
    QFile::remove(Path("Zeltravia.ini"));
    QVERIFY(!window.close());  // refused: the guide goes to the tray (or minimises without one)
    QCOMPARE(guide_->run_state(), Guide::RunState::kRunning);
    QVERIFY(QFile::exists(Path("Zeltravia.ini")));
    // Exit, unlike close, ends the run: the state becomes kExiting and the window is hidden.
    guide_->Exit();
    QCOMPARE(guide_->run_state(), Guide::RunState::kExiting);
    QVERIFY(!window.isVisible());
  }

  void autorunFollowsItsStateAtEveryClose() {
    WriteDatabase();
    // The autostart entry goes under the test folder, so only this test's XDG_CONFIG_HOME is
    // touched.
    qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
    const QString entry = Path("config/autostart/zeltravia-vure.desktop");
    QVERIFY(Start());
    QVERIFY(!guide_->autorun());
    // The entry follows the autorun flag at each CloseQuery: absent while off, written once set.
    guide_->CloseQuery();
    QVERIFY(!QFile::exists(entry));
    guide_->set_autorun(true);
    guide_->CloseQuery();
    QVERIFY(QFile::exists(entry));
    // A new guide over the same folder learns autorun from the entry's presence, not from the
    // settings file.
    guide_.reset();
    QVERIFY(Start());  // read back from the entry
    QVERIFY(guide_->autorun());
    guide_->set_autorun(false);
    guide_->CloseQuery();
    QVERIFY(!QFile::exists(entry));
    // Points the variable back outside the test folder, which cleanup removes.
    qputenv("XDG_CONFIG_HOME", QDir::temp().filePath("zlt-ui-test-config").toUtf8());
  }

  void trayClickIgnoredWhileADialogIsOpen() {
    WriteDatabase();
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool shown_during_dialog = false;
    dialogs_.answer = [&](QDialog& dialog) {
      // The answer runs while RunModal is still showing the dialog, so this click arrives with a
      // dialog open and must not hide the window.
      window.TrayActivated(QSystemTrayIcon::Trigger);
      shown_during_dialog = window.isVisible() && !window.isMinimized();
      dialog.accept();
      return int(QDialog::Accepted);
    };
    ZoneDialog dialog(&window);
    RunModal(dialog);
    QVERIFY(shown_during_dialog);
    // Without a dialog the same click hides the window.
    window.TrayActivated(QSystemTrayIcon::Trigger);
    QVERIFY(!window.isVisible() || window.isMinimized());
    // The second click brings the window back; QTRY waits for the asynchronous show.
    window.TrayActivated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(window.isVisible() && !window.isMinimized());
  }

  void pluginMenuHiddenWithoutPlugins() {
    WriteDatabase();
    // Panel=1 asks for the plugin panel, yet without loaded plugins neither the panel nor its menu
    // button appears.
    WriteSettings("[Setup]\nZone=6\n[Plugins]\nPanel=1\n");
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* button = window.findChild<QToolButton*>("BtnMenuPlugin");
    QVERIFY(button != nullptr);
    QVERIFY(!button->isVisible());
    QVERIFY(!window.findChild<QWidget*>("PluginPanel")->isVisible());
    QVERIFY(window.findChild<QToolButton*>("BtnMenuTV")->isVisible());
    // Once plugins are loaded both appear at once, without a restart.
    window.SetPluginsLoaded(true);
    QVERIFY(button->isVisible());
    QVERIFY(window.findChild<QWidget*>("PluginPanel")->isVisible());
  }

  void stickyEdgesSnapAtTenPixels() {
    WriteDatabase();
    WriteSettings("[Setup]\nZone=6\nMagnet=1\n");
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    // A fixed 1600×1000 work area keeps the snapping independent of the offscreen screen size.
    window.SetWorkAreaForTesting(QRect(0, 0, 1600, 1000));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A top-level window's position is its frame's.
    window.move(11, 200);
    // 11 pixels from the left edge stays put.
    QTRY_COMPARE(window.frameGeometry().x(), 11);
    window.move(10, 200);
    // 10 pixels snaps to 0, so the threshold includes 10.
    QTRY_COMPARE(window.frameGeometry().x(), 0);
    // Places the bottom 10 pixels above the work area's bottom edge; since QRect::bottom() is y +
    // height − 1, a snap leaves bottom() + 1 equal to 1000.
    window.move(300, 1000 - window.frameGeometry().height() - 10);
    QTRY_COMPARE(window.frameGeometry().bottom() + 1, 1000);
  }

  void webCommandsOpenTheirAddresses() {
    WriteDatabase();
    QVERIFY(Start());
    QList<QUrl> opened;
    // Addresses are collected instead of opened; the list order follows the trigger order below.
    Guide::SetUrlOpenerForTesting([&](const QUrl& url) { opened << url; });
    MainWindow& window = guide_->window();
    window.findChild<QAction*>("ActAccount")->trigger();
    window.findChild<QAction*>("ActNews")->trigger();
    window.findChild<QAction*>("ActSupport")->trigger();
    QCOMPARE(opened.size(), 3);
    QVERIFY(opened[0].toString().contains("func=login_enter&login=&pwd="));
    QVERIFY(opened[1].toString().endsWith("func=page_news_zeltravia"));
    QCOMPARE(opened[2].scheme(), QString("mailto"));
  }

  void laterWindowsAreDisabledNotPretended() {
    WriteDatabase();
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    // Each action named here must exist and be disabled.
    for (const char* name : {"ActHelp"}) {
      QAction* action = window.findChild<QAction*>(name);
      QVERIFY2(action != nullptr, name);
      QVERIFY2(!action->isEnabled(), name);
    }
    // The settings action, by contrast, is enabled.
    QVERIFY(window.findChild<QAction*>("ActSetup")->isEnabled());
  }

  // -------------------------------------------------------------------------
  // The lists, reminders and favourites (the template's week: 14..20.12.2026;
  // on Wednesday "Северный" shows "Последний рейс" at 20:05)

  // The week list's row of the programme starting at hh:nn, -1 when none.
  int WeekRow(const char* hh_nn) {
    // Scans the shown rows, skipping separators, and compares each start formatted as "hh:nn"; the
    // first match wins.
    ProgrammeLists* lists = guide_->window().lists();
    for (int i = 0; i < lists->shown().Count(); ++i) {
      const ProgrammeRow row = lists->shown().At(i);
      if (!row.IsSeparator() && FormatDateTime("hh:nn", row.start) == hh_nn) return i;
    }
    return -1;
  }
  void DoubleClickWeekRow(int row) {
    auto* list = guide_->window().findChild<ProgrammeListView*>("LBTV");
    // visualRect gives viewport coordinates, so the click goes to the viewport at the row's
    // centre.
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }
  void SetClock(const char* when) {
    TDateTime t = 0;
    // QVERIFY inside a helper returns only from the helper; the failure is still recorded for the
    // test.
    QVERIFY(TryParseDateToMinute(when, t));
    // The fixed moment stays in force until ResetNowForTesting.
    SetNowForTesting([t] { return t; });
  }
  bool StartAt(const char* when, const QString& alarm_settings) {
    WriteDatabase();
    // Notify=0 is always set, and the extra keys are appended under [Alarm], so "Show=5\n" lands
    // in that section.
    WriteSettings("[Setup]\nZone=6\n[Alarm]\nNotify=0\n" + alarm_settings);
    return StartGuide(guide_, Folder(), when);
  }

  void weekListMatchesTheLogicsRows() {
    // What zltdb prints for the same database, channel, day and clock.
    WriteDatabase();
    QProcess zltdb;
    // ZLT_TEST_BIN_DIR names where the built tools are; zltdb prints the week list for the same
    // database, channel, day and clock.
    zltdb.start(qEnvironmentVariable("ZLT_TEST_BIN_DIR") + "/zltdb",
                {"week", Path("tvbase.zlt"), "Северный", "wed", "--now", "16.12.2026 19:00"});
    QVERIFY(zltdb.waitForFinished(20000));
    QCOMPARE(zltdb.exitCode(), 0);
    const QStringList expected = QString::fromUtf8(zltdb.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // More than ten lines makes sure the comparison is not between two near-empty lists.
    QVERIFY(expected.size() > 10);

    QVERIFY(StartAt("16.12.2026 19:00", ""));
    MainWindow& window = guide_->window();
    window.show();
    auto* list = window.findChild<ProgrammeListView*>("LBTV");
    ProgrammeLists* lists = window.lists();
    // With rows present the view shows exactly the logic's rows, one for one.
    QCOMPARE(list->model()->rowCount(), lists->shown().Count());
    QStringList shown;
    for (int i = 0; i < lists->shown().Count(); ++i)
      shown << QString::fromStdString(Cp1251ToUtf8(RowText(*lists, window.panel(), lists->shown().At(i), false)));
    QCOMPARE(shown, expected);
    // The current row is the first that has not ended.
    QCOMPARE(list->currentIndex().row(), lists->first_current());
  }

  void everyTypePressedLeavesOnlyFavourites() {
    QVERIFY(StartAt("16.12.2026 19:00", ""));
    MainWindow& window = guide_->window();
    ProgrammeLists* lists = window.lists();
    const int all = lists->shown().Count();
    QVERIFY(all > 0);
    // Hiding every type leaves nothing; the view then shows a single message row instead.
    window.findChild<QToolButton*>("TypHideAll")->click();
    QCOMPARE(lists->shown().Count(), 0);
    auto* list = window.findChild<ProgrammeListView*>("LBTV");
    QCOMPARE(list->model()->rowCount(), 1);  // the message row
    window.findChild<QToolButton*>("TypShowAll")->click();
    QCOMPARE(lists->shown().Count(), all);
    // A favourite survives its type being hidden.
    const int row = WeekRow("20:05");
    QVERIFY(row >= 0);
    // The favourite is set before the types are hidden, so its survival can be checked.
    QVERIFY(ToggleFavourite(*guide_->tv(), *lists, row));
    // Every type pressed but the favourites button itself.
    window.findChild<QToolButton*>("TypHideAll")->click();
    // After hiding everything, Typ15 is clicked once more, which the test treats as the favourites
    // button.
    window.findChild<QToolButton*>("Typ15")->click();
    QVERIFY(lists->shown().Count() >= 1);
    for (int i = 0; i < lists->shown().Count(); ++i)
      QVERIFY(lists->shown().At(i).favourite || lists->shown().At(i).IsSeparator());
    guide_->CloseQuery();
    // The pressed state of the types is written to [Types] at CloseQuery; the test expects key "3"
    // to read 1.
    QCOMPARE(ReadSettingsFile().ReadInteger("Types", "3", 0), 1);
  }

  void groupWeekByChannelHasChannelSeparatorsAndGapsAreRefused() {
    QVERIFY(StartAt("16.12.2026 19:00", ""));
    MainWindow& window = guide_->window();
    const ChannelPanel& panel = window.panel();
    int group_all = -1;
    // The loop keeps overwriting, so group_all ends as the last all-of-group row in any section
    // after the first.
    for (int row = 0; row < panel.Count(); ++row)
      if (panel.Kind(row) == ChannelRowKind::kAllOfGroup && panel.SectionOf(row) > 0) group_all = row;
    QVERIFY(group_all > 0);
    // Opens the section holding that row before the row is selected.
    window.findChild<ChannelGrid*>("CGrid")->ToggleSectionAt(panel.HeadingOf(panel.SectionOf(group_all)));
    window.SelectChannelRow(group_all);
    window.SetSortByTime(false);
    QVERIFY(!window.view_state().sort_by_time[0]);
    window.SelectDay(5);  // a gap: refused
    // The day stays at column 2, the Wednesday of the 16.12.2026 clock.
    QCOMPARE(window.view_state().day_column, 2);
    window.SelectDay(kWholeWeekColumn);
    QCOMPARE(window.view_state().day_column, kWholeWeekColumn);
    ProgrammeLists* lists = window.lists();
    int channel_separators = 0, day_separators = 0;
    for (int i = 0; i < lists->shown().Count(); ++i) {
      channel_separators += lists->shown().At(i).IsChannelSeparator();
      day_separators += lists->shown().At(i).IsDaySeparator();
    }
    QCOMPARE(channel_separators, 2);
    // Two channel separators and 14 day separators, seven per channel, mean the group holds two
    // channels.
    QCOMPARE(day_separators, 14);  // seven per channel
    QCOMPARE(window.findChild<ChannelHeader*>("PBc")->text(), QString("Все каналы группы \"Избранное\""));
  }

  void deletingTheLastEntryClosesTheSectionAndEmptiesTheList() {
    QVERIFY(StartAt("16.12.2026 19:00", ""));
    MainWindow& window = guide_->window();
    auto* grid = window.findChild<ChannelGrid*>("CGrid");
    const ChannelPanel& panel = window.panel();
    const int heading = panel.HeadingOf(1);
    grid->ToggleSectionAt(heading);
    QStringList questions;
    dialogs_.answer = [&](QDialog& dialog) {
      questions << dialog.findChild<QLabel*>("LQuestion")->text();
      // Answers yes and records each question, so both deletions go ahead and their wording can be
      // checked.
      dialog.findChild<QPushButton*>("BtnYes")->click();
      return dialog.result();
    };
    for (int i = 0; i < 2; ++i) {
      // heading + 1 is the section's first channel; after the first deletion the second channel
      // takes that row.
      window.SelectChannelRow(heading + 1);
      QAction* remove = window.findChild<QAction*>("ActDeleteChannel");
      // Emitting the request lets the window update the action's enabled state for this row; the
      // menu it opens is then hidden.
      emit grid->customContextMenuRequested(grid->visualRect(grid->model()->index(heading + 1, 0)).center());
      window.findChild<QMenu*>("MenuCh")->hide();
      QVERIFY(remove->isEnabled());
      remove->trigger();
    }
    QCOMPARE(questions.size(), 2);
    QVERIFY2(questions[0].startsWith("Вы действительно хотите удалить канал") &&
                 questions[0].endsWith("из группы \"Избранное\"?"),
             qPrintable(questions[0]));
    // Removing the last channel closes the section and empties both the list and the header.
    QVERIFY(!panel.IsOpen(heading));
    QCOMPARE(window.lists()->shown().Count(), 0);
    QCOMPARE(window.findChild<ChannelHeader*>("PBc")->text(), QString("<Ничего не выбрано>"));
    // The channels themselves stay.
    QCOMPARE(guide_->tv()->lChanel().Count(), 2);
  }

  void reminderPopsAtShowAndClosesAfterHide() {
    // Show=5 and Hide=2 under [Alarm]; the double click below sets a reminder for the 20:05
    // programme.
    QVERIFY(StartAt("16.12.2026 19:00", "Show=5\nHide=2\n"));
    MainWindow& window = guide_->window();
    window.show();
    const int row = WeekRow("20:05");
    QVERIFY(row >= 0);
    DoubleClickWeekRow(row);
    QVERIFY(window.lists()->shown().At(row).reminder);
    QCOMPARE(guide_->tv()->lAlarm().Count(), 1);
    SetClock("16.12.2026 19:59");
    window.Tick();
    // 19:59 is more than five minutes before 20:05, so nothing pops.
    QCOMPARE(window.Popups().size(), 0);
    SetClock("16.12.2026 20:00");
    window.Tick();
    // 20:00 is exactly five minutes before, so one popup shows the channel and the programme's
    // time.
    QCOMPARE(window.Popups().size(), 1);
    QCOMPARE(window.Popups()[0]->findChild<QLabel*>("LChannel")->text(), QString("Северный"));
    QCOMPARE(window.Popups()[0]->findChild<QLabel*>("LTime")->text(), QString("20:05"));
    SetClock("16.12.2026 20:01");
    // The real wait lets the popup's own timer look at the clock; at 20:01 it stays.
    QTest::qWait(1200);
    QCOMPARE(window.Popups().size(), 1);
    SetClock("16.12.2026 20:03");
    // At 20:03, more than Hide=2 minutes after the 20:00 popup, it closes within three seconds.
    QTRY_COMPARE_WITH_TIMEOUT(window.Popups().size(), 0, 3000);
    ResetNowForTesting();
  }

  void lateCheckShowsOnlyWhileThePopupWouldStillBeOpen() {
    // Two late clocks on either side of the point where a late popup stops being shown; the
    // expected popup count is chosen by whether the clock ends in 19.
    for (const char* late : {"16.12.2026 20:19", "16.12.2026 20:21"}) {
      // Each pass starts a new guide; StartAt rewrites the database and settings, and the guide is
      // reset at the end of the pass.
      QVERIFY(StartAt("16.12.2026 19:00", "Show=5\nHide=15\n"));
      MainWindow& window = guide_->window();
      window.show();
      DoubleClickWeekRow(WeekRow("20:05"));
      SetClock(late);
      window.Tick();
      QCOMPARE(window.Popups().size(), std::string(late).ends_with("19") ? 1 : 0);
      // The reminder is removed whether or not its popup is shown.
      QCOMPARE(window.reminders()->Count(), 0);  // taken off either way
      for (ReminderPopup* popup : window.Popups()) popup->close();
      ResetNowForTesting();
      guide_.reset();
    }
  }

  void threeRemindersForOneStartOpenThreePopupsInOnePlace() {
    QVERIFY(StartAt("16.12.2026 19:00", "Show=5\n"));
    MainWindow& window = guide_->window();
    window.show();
    const int row = WeekRow("20:05");
    TTVBase& tv = *guide_->tv();
    const ProgrammeRow programme = window.lists()->shown().At(row);
    const Oid channel = tv.lChanel().ElementOids()[0];
    // Three reminders for the same channel and programme are created directly in the database,
    // bypassing the list.
    for (int i = 0; i < 3; ++i) {
      tAlarm alarm(&tv);
      alarm.owner->SetTarget(channel);
      alarm.per->SetTarget(programme.id);
      alarm.CreatePersistent();
      tv.lAlarm().Append(alarm);
    }
    // Schedule(5) picks up all three reminders, with the same five-minute lead as Show=5.
    window.reminders()->Schedule(5);
    QCOMPARE(window.reminders()->Count(), 3);
    SetClock("16.12.2026 20:00");
    for (int tick = 1; tick <= 3; ++tick) {
      window.Tick();
      // Each tick opens only one popup, so three ticks are needed for three.
      QCOMPARE(window.Popups().size(), tick);  // one per tick
    }
    // Every popup is placed at the same position, so they stack in one place.
    QCOMPARE(window.Popups()[0]->pos(), window.Popups()[2]->pos());
    for (ReminderPopup* popup : window.Popups()) popup->close();
    ResetNowForTesting();
  }

  void favouriteMarksEveryRowWithTheSameText() {
    QVERIFY(StartAt("16.12.2026 19:00", ""));
    MainWindow& window = guide_->window();
    ProgrammeLists* lists = window.lists();
    const int row = WeekRow("20:05");
    const std::string text = lists->Text(lists->shown().At(row));
    int same = 0;
    for (int i = 0; i < lists->shown().Count(); ++i)
      same += !lists->shown().At(i).IsSeparator() && lists->Text(lists->shown().At(i)) == text;
    // The favourite is matched by text, so it must mark the repeat as well as the row clicked.
    QVERIFY(same >= 2);  // the template repeats it at 22:05
    auto* list = window.findChild<ProgrammeListView*>("LBTV");
    list->setCurrentIndex(list->model()->index(row, 0));
    // Emitting the request sets the menu up for the current row; its action offers to add to
    // favourites before it is triggered.
    emit list->customContextMenuRequested(list->visualRect(list->model()->index(row, 0)).center());
    QAction* favourite = window.findChild<QAction*>("ActFavourite");
    QVERIFY(favourite->isEnabled());
    QCOMPARE(favourite->text(), QString("Добавить в \"любимые\""));
    favourite->trigger();
    window.findChild<QMenu*>("MenuView")->hide();
    for (int i = 0; i < lists->shown().Count(); ++i) {
      const ProgrammeRow r = lists->shown().At(i);
      if (!r.IsSeparator() && lists->Text(r) == text) QVERIFY(r.favourite);
    }
  }

  void doubleClickOnTheNowListJumpsToTheWeek() {
    QVERIFY(StartAt("16.12.2026 20:15", ""));
    MainWindow& window = guide_->window();
    window.show();
    // Page 1 is the now page, whose list is LBNow.
    window.PagesClick(1);
    auto* list = window.findChild<ProgrammeListView*>("LBNow");
    ProgrammeLists* lists = window.lists();
    QVERIFY(lists->shown().Count() > 1);
    const ProgrammeRow target = lists->shown().At(1);
    QVERIFY(!target.IsSeparator());
    // On the text, right of the time columns: to the week page.
    const QRect r = list->visualRect(list->model()->index(1, 0));
    // 150 pixels in from the right edge and 4 below the top hits the text rather than the time
    // columns.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 150, r.top() + 4));
    QCOMPARE(window.page(), 0);
    QCOMPARE(window.view_state().channel_row, target.row);
    // The jump selects the programme's channel, its day (Wednesday, column 2) and the row starting
    // at the same time.
    QCOMPARE(window.view_state().day_column, 2);  // Wednesday
    auto* week = window.findChild<ProgrammeListView*>("LBTV");
    QCOMPARE(lists->shown().At(week->currentIndex().row()).start, target.start);
  }

  void nowPageShowsPlusNAndSearchFindsWords() {
    QVERIFY(StartAt("16.12.2026 20:15", ""));
    MainWindow& window = guide_->window();
    window.PagesClick(1);
    // The now page starts at "+1"; each click on LNowD lowers it by one, and fewer rows show at
    // "+0".
    QCOMPARE(window.findChild<QLabel*>("LNow")->text(), QString("+1"));
    ProgrammeLists* lists = window.lists();
    const int with_one = lists->shown().Count();
    QVERIFY(with_one > 0);
    QTest::mouseClick(window.findChild<QLabel*>("LNowD"), Qt::LeftButton);
    QCOMPARE(window.findChild<QLabel*>("LNow")->text(), QString("+0"));
    QVERIFY(lists->shown().Count() < with_one);
    // A second click at "+0" leaves it at "+0".
    QTest::mouseClick(window.findChild<QLabel*>("LNowD"), Qt::LeftButton);  // not below 0
    QCOMPARE(window.findChild<QLabel*>("LNow")->text(), QString("+0"));

    // Searching switches to page 2; the lower-case query matches the capitalised text, so the
    // match ignores case.
    window.SearchFor("художественный фильм");
    QCOMPARE(window.page(), 2);
    QVERIFY(lists->shown().Count() > 0);
    for (int i = 0; i < lists->shown().Count(); ++i) {
      const ProgrammeRow r = lists->shown().At(i);
      if (r.IsSeparator()) continue;
      QVERIFY(QString::fromStdString(Cp1251ToUtf8(lists->Text(r))).contains("Художественный фильм"));
    }
    window.SearchFor("нет такой передачи");
    QCOMPARE(lists->shown().Count(), 0);
  }

  // -------------------------------------------------------------------------
  // A second start

  void secondStartHandsItsArgumentOverAndShowsNothing() {
    const QString guide = qEnvironmentVariable("ZLT_TEST_BIN_DIR") + "/Zeltravia_VEDE";
    // The program is skipped rather than failed when it has not been built.
    if (!QFile::exists(guide)) QSKIP("the guide program is not built");
    const QString folder = dir_->path();
    SingleInstance running;
    // Listening on the folder's server name makes this object act as the guide already running for
    // the folder.
    QVERIFY(running.Listen(SingleInstance::ServerName(folder)));
    QSignalSpy received(&running, &SingleInstance::argumentReceived);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    // The argument contains a space and must arrive unchanged as one argument.
    second.start(guide, {"--folder", folder, "/tmp/week 51.zlt_l"});
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    QCOMPARE(received[0][0].toString(), QString("/tmp/week 51.zlt_l"));
    // The running side keeps its event loop, as a running guide does.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It never started a guide of its own: no settings, no database asked for.
    QVERIFY(!QFile::exists(Path("Zeltravia.ini")) || QFile(Path("Zeltravia.ini")).size() < 20);
  }
};

QTEST_MAIN(ShellUiTest)
#include "shell_ui_test.moc"
