// Widget tests of the channel manager opened from the main window, under
// the offscreen platform: the transaction around it (Cancel undoes, OK
// keeps, writes and reloads). Each test runs a guide over the template
// database in its own temporary folder; the dialogs are answered through
// the modal seam, and the file is checked with zltdb after the guide closed
// it.

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/tests/guide_fixture.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

// The groups of the database as "name: entry, entry".
QStringList Groups(TTVBase& db) {
  QStringList out;
  for (Oid g : db.lGroup().ElementOids()) {
    auto group = LoadTvObject<tGroup>(db, g);
    QStringList entries;
    for (Oid e : group->lUserChanel->ElementOids())
      entries << QString::fromStdString(Cp1251ToUtf8(LoadTvObject<tUserChanel>(db, e)->name));
    out << QString::fromStdString(Cp1251ToUtf8(group->name)) + ": " + entries.join(", ");
  }
  return out;
}

}  // namespace

class ManagerUiTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<GuideFolder> dir_;
  std::unique_ptr<Guide> guide_;
  QString file_;

  // zltdb's answer for the file (after the guide closed it).
  QString Zltdb(const QStringList& arguments, int* exit_code) {
    QProcess zltdb;
    zltdb.start(qEnvironmentVariable("ZLT_TEST_BIN_DIR") + "/zltdb", arguments);
    if (!zltdb.waitForFinished(20000)) return QStringLiteral("zltdb did not finish");
    *exit_code = zltdb.exitCode();
    return QString::fromUtf8(zltdb.readAllStandardOutput());
  }
  void ExpectSoundFile() {
    int code = -1;
    const QString report = Zltdb({"check", file_}, &code);
    QVERIFY2(code == 0, qPrintable(report));
  }
  // Opens the manager as the "Настройки" menu does; `answer` plays the
  // user in the manager and in every dialog it opens.
  void OpenManager(std::function<void(QDialog&)> answer) {
    SetModalAnswerer([answer](QDialog& dialog) {
      answer(dialog);
      return dialog.result();
    });
    guide_->window().findChild<QAction*>(QStringLiteral("ActManager"))->trigger();
    SetModalAnswerer({});
  }

 private slots:
  void initTestCase() {
    UseTemporaryXdgHomes(QStringLiteral("zlt-manager-test"));
  }

  void init() {
    dir_ = std::make_unique<GuideFolder>();
    QVERIFY(dir_->isValid());
    QVERIFY(dir_->WriteSettings("[Setup]\nZone=6\n"));
    file_ = dir_->filePath("tvbase.zlt");
    dir_->WriteDatabase();
    QVERIFY(StartGuideUnattended(guide_, dir_->Folder(), "16.12.2026 20:15"));
    QCOMPARE(Groups(*guide_->tv()), QStringList{"Избранное: Северный, Панорама"});
  }

  void cleanup() {
    SetModalAnswerer({});
    guide_.reset();
    dir_.reset();
  }

  void cancelAfterDeletingAGroupBringsItBack() {
    int groups_shown = -1, entries_shown = -1;
    QStringList seen;
    OpenManager([&](QDialog& dialog) {
      seen << dialog.objectName();
      if (dialog.objectName() == "TYesNoForm") {
        Child<QPushButton>(dialog, "BtnYes")->click();
        return;
      }
      Child<QPushButton>(dialog, "BtnGrDel")->click();
      groups_shown = Child<QListView>(dialog, "LBGr")->model()->rowCount();
      entries_shown = Child<QListView>(dialog, "LBCh")->model()->rowCount();
      Child<QPushButton>(dialog, "BtnCancel")->click();
    });
    QCOMPARE(seen, (QStringList{"TManageForm", "TYesNoForm"}));
    QCOMPARE(groups_shown, 0);  // gone while the manager was open
    QCOMPARE(entries_shown, 0);
    QCOMPARE(Groups(*guide_->tv()), QStringList{"Избранное: Северный, Панорама"});
    QCOMPARE(guide_->window().panel().GroupNames().size(), size_t(1));

    guide_.reset();
    ExpectSoundFile();
    int code = -1;
    QVERIFY(Zltdb({"groups", file_}, &code).startsWith("1\tИзбранное\t(2 entries)"));
  }

  void okAfterARenameKeepsIt() {
    MainWindow& window = guide_->window();
    const ChannelPanel& panel = window.panel();
    int panorama = -1;
    for (int row = 0; row < panel.Count() && panorama < 0; ++row)
      if (panel.SectionOf(row) == 0 && panel.Name(row) == Utf8ToCp1251("Панорама")) panorama = row;
    QVERIFY(panorama > 0);
    window.SelectChannelRow(panorama);

    OpenManager([](QDialog& dialog) {
      if (dialog.objectName() == "TEnterForm") {
        QCOMPARE(Child<QLineEdit>(dialog, "EName")->text(), QStringLiteral("Избранное"));
        Child<QLineEdit>(dialog, "EName")->setText(QStringLiteral("Вечерние"));
        Child<QPushButton>(dialog, "BtnOk")->click();
        return;
      }
      Child<QPushButton>(dialog, "BtnGrRename")->click();
      Child<QPushButton>(dialog, "BtnOk")->click();
    });
    QCOMPARE(Groups(*guide_->tv()), QStringList{"Вечерние: Северный, Панорама"});
    QVERIFY(!guide_->tv()->IsModified());  // written to disk
    // The views were loaded again, on the row selected before.
    QCOMPARE(panel.GroupNames(), std::vector<std::string>{Utf8ToCp1251("Вечерние")});
    QCOMPARE(QString::fromStdString(Cp1251ToUtf8(panel.Name(window.view_state().channel_row))),
             QStringLiteral("Панорама"));

    guide_.reset();
    ExpectSoundFile();
    int code = -1;
    QVERIFY(Zltdb({"groups", file_}, &code).startsWith("1\tВечерние\t(2 entries)"));
  }
};

QTEST_MAIN(ManagerUiTest)
#include "manager_test.moc"
