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
#include "shell/ui/database_dialog.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/single_instance.h"
#include "shell/ui/zone_dialog.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

using namespace zlt;
using namespace zlt::ui;

namespace {

// What the dialogs said and how the test answers them.
struct Dialogs {
  QStringList seen;      // objectName: text of each dialog shown
  std::function<int(QDialog&)> answer;

  static QString Describe(QDialog& dialog) {
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) text = box->text();
    if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("LMessage"))) text = label->text();
    return dialog.objectName() + QStringLiteral(": ") + text;
  }
};

}  // namespace

class ShellUiTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  Dialogs dialogs_;
  std::unique_ptr<Guide> guide_;

  QString Path(const QString& name) const { return dir_->filePath(name); }
  std::string Folder() const { return (dir_->path() + '/').toStdString(); }

  void WriteSettings(const QString& text) {
    QFile file(Path("Zeltravia.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(Utf8ToCp1251(text.toStdString())));
  }
  IniFile ReadSettingsFile() const {
    IniFile ini;
    ini.Load(Path("Zeltravia.ini").toStdString());
    return ini;
  }
  void WriteDatabase() { AppCore::CreateTvFile(Path("tvbase.zlt").toStdString(), true); }

  // A guide over the test folder; `Start` returns what Guide::Start did.
  bool Start() {
    GuideOptions options;
    options.folder = Folder();
    TDateTime now = 0;
    TryParseDateToMinute("14.12.2026 20:00", now);
    options.now = now;
    guide_ = std::make_unique<Guide>(options, Folder());
    return guide_->Start();
  }

 private slots:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", QDir::temp().filePath("zlt-ui-test-config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir::temp().filePath("zlt-ui-test-data").toUtf8());
  }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    dialogs_ = Dialogs();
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

  void cleanup() {
    guide_.reset();
    SetModalAnswerer({});
    Guide::SetUrlOpenerForTesting({});
    dir_.reset();
  }

  // -------------------------------------------------------------------------
  // Opening the database

  void missingDatabaseAskedForThenCancelled() {
    dialogs_.answer = [](QDialog& dialog) {
      if (dialog.objectName() == "TBaseForm") {
        dialog.reject();
        return int(QDialog::Rejected);
      }
      dialog.accept();
      return int(QDialog::Accepted);
    };
    QVERIFY(!Start());
    QCOMPARE(guide_->run_state(), Guide::RunState::kCancelled);
    QCOMPARE(dialogs_.seen.size(), 2);
    QVERIFY2(dialogs_.seen[0].contains("не найдена по указанному пути"), qPrintable(dialogs_.seen[0]));
    QVERIFY(dialogs_.seen[1].contains("Не найдена база с телепрограммой.\nZeltravia VURE завершает свою работу."));
  }

  void damagedDatabaseSaysSoAndAnotherFolderIsTaken() {
    QFile damaged(Path("tvbase.zlt"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    QTemporaryDir other;
    AppCore::CreateTvFile(other.filePath("tvbase.zlt").toStdString(), false);
    dialogs_.answer = [&](QDialog& dialog) {
      // Typed without the trailing separator: the same file all the same.
      dialog.findChild<QLineEdit*>("EPath")->setText(other.path());
      dialog.accept();
      return int(QDialog::Accepted);
    };
    QVERIFY(Start());
    QCOMPARE(dialogs_.seen.size(), 1);
    QVERIFY2(dialogs_.seen[0].contains("повреждена или уже используется"), qPrintable(dialogs_.seen[0]));
    QCOMPARE(guide_->run_state(), Guide::RunState::kRunning);
    QVERIFY(guide_->tv() != nullptr);
    guide_->CloseQuery();
    QCOMPARE(QString::fromStdString(Cp1251ToUtf8(ReadSettingsFile().ReadString("Main", "BasePath", ""))), other.path());
  }

  void createEmptyDatabaseReplacesTheFileThere() {
    QFile damaged(Path("tvbase.zlt"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a database");
    damaged.close();
    dialogs_.answer = [](QDialog& dialog) {
      dialog.findChild<QPushButton*>("BtnCreate")->click();
      return dialog.result();
    };
    QVERIFY(Start());
    QCOMPARE(dialogs_.seen.size(), 1);
    QVERIFY(guide_->tv() != nullptr);
    QVERIFY(guide_->tv()->lChanel().Count() > 0);  // the template's sample channels
  }

  void templateThatCannotBeWrittenKeepsTheDialogOpen() {
    int create_clicks = 0;
    dialogs_.answer = [&](QDialog& dialog) {
      if (dialog.objectName() == "TBaseForm" && create_clicks++ == 0) {
        dialog.findChild<QLineEdit*>("EPath")->setText(Path("no/such/folder"));
        dialog.findChild<QPushButton*>("BtnCreate")->click();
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
    QVERIFY2(dialogs_.seen.value(0).contains("повреждена или уже используется"), qPrintable(dialogs_.seen.value(0)));
    ::close(other);
  }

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
    QVERIFY(::chmod(Path("tvbase.zlt").toLocal8Bit().constData(), 0444) == 0);
    QVERIFY(Start());
    QVERIFY(guide_->read_only());
    QVERIFY(guide_->tv()->ReadOnlyMode());
    QVERIFY(dialogs_.seen.contains("MessageBox: ВНИМАНИЕ: невозможно записывать изменения на диск."));
  }

  // -------------------------------------------------------------------------
  // The first start

  void firstStartAsksTheZoneForEveryChannel() {
    WriteDatabase();
    WriteSettings("[Main]\nPage=1\n");
    dialogs_.answer = [](QDialog& dialog) {
      auto* zones = dialog.findChild<QComboBox*>("CBZone");
      if (zones == nullptr) return -1;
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
    for (Oid oid : tv.lChanel().ElementOids()) QCOMPARE(LoadTvObject<tChanel>(tv, oid)->zone, 10);
    QCOMPARE(guide_->window().page(), 1);
    guide_->CloseQuery();
    QCOMPARE(ReadSettingsFile().ReadInteger("Setup", "Zone", 0), 10);
  }

  // -------------------------------------------------------------------------
  // The main window

  void maximisedCloseKeepsTheNormalGeometry() {
    WriteDatabase();
    WriteSettings("[Main]\nLeft=40\nTop=30\nWidth=800\nHeight=500\n[Setup]\nZone=6\n[Mine]\nKept=yes\n");
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    window.show();
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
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
    QFile::remove(Path("Zeltravia.ini"));
    QVERIFY(!window.close());  // refused: the guide goes to the tray (or minimises without one)
    QCOMPARE(guide_->run_state(), Guide::RunState::kRunning);
    QVERIFY(QFile::exists(Path("Zeltravia.ini")));
    guide_->Exit();
    QCOMPARE(guide_->run_state(), Guide::RunState::kExiting);
    QVERIFY(!window.isVisible());
  }

  void autorunFollowsItsStateAtEveryClose() {
    WriteDatabase();
    qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
    const QString entry = Path("config/autostart/zeltravia-vure.desktop");
    QVERIFY(Start());
    QVERIFY(!guide_->autorun());
    guide_->CloseQuery();
    QVERIFY(!QFile::exists(entry));
    guide_->set_autorun(true);
    guide_->CloseQuery();
    QVERIFY(QFile::exists(entry));
    guide_.reset();
    QVERIFY(Start());  // read back from the entry
    QVERIFY(guide_->autorun());
    guide_->set_autorun(false);
    guide_->CloseQuery();
    QVERIFY(!QFile::exists(entry));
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
    window.TrayActivated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(window.isVisible() && !window.isMinimized());
  }

  void pluginMenuHiddenWithoutPlugins() {
    WriteDatabase();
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
    window.SetPluginsLoaded(true);
    QVERIFY(button->isVisible());
    QVERIFY(window.findChild<QWidget*>("PluginPanel")->isVisible());
  }

  void stickyEdgesSnapAtTenPixels() {
    WriteDatabase();
    WriteSettings("[Setup]\nZone=6\nMagnet=1\n");
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    window.SetWorkAreaForTesting(QRect(0, 0, 1600, 1000));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A top-level window's position is its frame's.
    window.move(11, 200);
    QTRY_COMPARE(window.frameGeometry().x(), 11);
    window.move(10, 200);
    QTRY_COMPARE(window.frameGeometry().x(), 0);
    window.move(300, 1000 - window.frameGeometry().height() - 10);
    QTRY_COMPARE(window.frameGeometry().bottom() + 1, 1000);
  }

  void webCommandsOpenTheirAddresses() {
    WriteDatabase();
    QVERIFY(Start());
    QList<QUrl> opened;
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
    for (const char* name : {"ActUpdate", "ActPrint", "ActSetup", "ActManager", "ActDelete", "ActTips", "ActAbout"}) {
      QAction* action = window.findChild<QAction*>(name);
      QVERIFY2(action != nullptr, name);
      QVERIFY2(!action->isEnabled(), name);
    }
  }

  // -------------------------------------------------------------------------
  // A second start

  void secondStartHandsItsArgumentOverAndShowsNothing() {
    const QString guide = qEnvironmentVariable("ZLT_TEST_BIN_DIR") + "/Zeltravia_VEDE";
    if (!QFile::exists(guide)) QSKIP("the guide program is not built");
    const QString folder = dir_->path();
    SingleInstance running;
    QVERIFY(running.Listen(SingleInstance::ServerName(folder)));
    QSignalSpy received(&running, &SingleInstance::argumentReceived);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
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
