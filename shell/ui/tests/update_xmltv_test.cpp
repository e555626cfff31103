// The update wizard taking XMLTV listings: read, their channels listed and
// chosen, the chosen ones imported through the XMLTV import.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "shell/ui/guide.h"
#include "shell/ui/modal.h"
#include "shell/ui/tests/guide_fixture.h"
#include "shell/ui/update_wizard.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

// Three channels in the week of 14.12.2026: "Первый" (three programmes),
// "Северный" (a name the template's database has; two programmes) and
// "Второй" (two, the last without a stop: dropped with a note).
const char kListings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="one.example"><display-name>Первый</display-name></channel>
  <channel id="north.example"><display-name>Северный</display-name></channel>
  <channel id="two.example"><display-name>Второй</display-name></channel>
  <programme start="20261215080000 +0300" stop="20261215090000 +0300" channel="one.example"><title>Утро</title></programme>
  <programme start="20261215090000 +0300" stop="20261215100000 +0300" channel="one.example"><title>День</title></programme>
  <programme start="20261215200000 +0300" stop="20261215210000 +0300" channel="one.example"><title>Вечер</title></programme>
  <programme start="20261216190000 +0300" stop="20261216200000 +0300" channel="north.example"><title>Вечерние новости</title></programme>
  <programme start="20261216200000 +0300" stop="20261216213000 +0300" channel="north.example"><title>Кино на ночь</title></programme>
  <programme start="20261217100000 +0300" stop="20261217110000 +0300" channel="two.example"><title>Сад</title></programme>
  <programme start="20261217110000 +0300" channel="two.example"><title>Без конца</title></programme>
</tv>
)";

// Channel name -> its programmes' texts.
std::map<QString, QStringList> ProgrammeTexts(TTVBase& db) {
  std::map<QString, QStringList> out;
  for (Oid oid : db.lChanel().ElementOids()) {
    auto channel = LoadTvObject<tChanel>(db, oid);
    QStringList& texts = out[QString::fromStdString(Cp1251ToUtf8(channel->name))];
    for (Oid p : channel->List->ElementOids())
      texts << QString::fromStdString(Cp1251ToUtf8(LoadTvObject<tPer>(db, p)->desc));
  }
  return out;
}

}  // namespace

class UpdateXmltvUiTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<GuideFolder> dir_;
  std::unique_ptr<Guide> guide_;

 private slots:
  void initTestCase() {
    UseTemporaryXdgHomes(QStringLiteral("zlt-update-xmltv-test"));
  }

  void init() {
    dir_ = std::make_unique<GuideFolder>();
    QVERIFY(dir_->isValid());
    QVERIFY(dir_->WriteSettings("[Setup]\nZone=6\n"));
    dir_->WriteDatabase();
    QVERIFY(StartGuideUnattended(guide_, dir_->Folder(), "16.12.2026 20:15"));
  }

  void cleanup() {
    SetModalAnswerer({});
    guide_.reset();
    dir_.reset();
  }

  // Listings handed to the guide (named .xml, or anything: they are known
  // by their content): the wizard reads them, lists their channels (those
  // the database has checked), imports the chosen ones with the XMLTV
  // import's replacement and shows its note; the one left out stays out.
  void xmltvFileEndToEnd_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("named .xml") << "listings.xml";
    QTest::newRow("any name") << "listings.txt";
  }
  void xmltvFileEndToEnd() {
    QFETCH(QString, name);
    const QString path = dir_->filePath(name);
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(kListings);
    }
    const std::map<QString, QStringList> before = ProgrammeTexts(*guide_->tv());
    QVERIFY(before.count("Северный") == 1 && !before.at("Северный").isEmpty());
    QStringList listed;
    QStringList log;
    bool file_chosen = false, reached_end = false;
    SetModalAnswerer([&](QDialog& dialog) {
      if (dialog.objectName() != "TUpdateForm") return dialog.result();
      auto& wizard = static_cast<UpdateWizard&>(dialog);
      file_chosen =
          Child<QRadioButton>(dialog, "RBFile")->isChecked() && Child<QLineEdit>(dialog, "EFile")->text() == path;
      Child<QPushButton>(dialog, "BtnNext")->click();
      if (!QTest::qWaitFor([&] { return wizard.page() == UpdateWizard::kChanels; }, 30000)) return dialog.result();
      auto* list = Child<QListWidget>(dialog, "LBChanel");
      listed = ListStates(*list);
      list->item(0)->setCheckState(Qt::Checked);  // "Первый"; "Второй" stays out
      Child<QPushButton>(dialog, "BtnNext")->click();
      reached_end = QTest::qWaitFor([&] { return wizard.page() == UpdateWizard::kWeeks; }, 30000);
      auto* info = Child<QListWidget>(dialog, "LBInfo");
      for (int i = 0; i < info->count(); ++i) log << info->item(i)->text();
      Child<QPushButton>(dialog, "BtnOK")->click();
      return dialog.result();
    });
    guide_->OpenUpdateFile(path);
    SetModalAnswerer({});
    QVERIFY(file_chosen);
    QCOMPARE(listed, (QStringList{"Первый e-", "Северный e+", "Второй e-"}));
    QVERIFY(reached_end);
    // The dropped last programme of "Второй" is noted with its line.
    QVERIFY2(log.filter(QRegularExpression("^line 12: ")).size() == 1, qPrintable(log.join('\n')));
    TTVBase& db = *guide_->tv();
    const std::map<QString, QStringList> after = ProgrammeTexts(db);
    QCOMPARE(after.at("Первый"), (QStringList{"Утро", "День", "Вечер"}));
    QVERIFY(after.find("Второй") == after.end());
    // "Северный": the file's two programmes in place of what the database
    // had from 19:00 to 21:30 on the 16th, the rest of its week kept.
    const QStringList& north = after.at("Северный");
    QCOMPARE(north.count("Вечерние новости"), 1);
    QCOMPARE(north.count("Кино на ночь"), 1);
    QVERIFY(north.size() > 2);
    QVERIFY(!db.IsModified());  // the last page wrote the changes
  }
};

QTEST_MAIN(UpdateXmltvUiTest)
#include "update_xmltv_test.moc"
