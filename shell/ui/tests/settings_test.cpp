// Widget tests of the settings dialog TSetupForm under the offscreen
// platform, on a guide over the template database in a temporary folder
// (its own XDG folders too). The dialog runs through the modal seam: each
// test's answerer sets the controls and ends with "Ok" or "Отмена".

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/app_core.h"
#include "base/clock.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "shell/logic/desktop_integration.h"
#include "shell/logic/reminders.h"
#include "shell/ui/colour_box.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/reminder_popup.h"
#include "shell/ui/settings_dialog.h"
#include "shell/ui/tests/guide_fixture.h"
#include "shell/ui/text.h"
#include "shell/ui/ui_language.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

TDateTime Time(const char* when) {
  TDateTime t = 0;
  TryParseDateToMinute(when, t);
  return t;
}

class SettingsUiTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<GuideFolder> dir_;
  std::unique_ptr<QTemporaryDir> xdg_;
  std::unique_ptr<Guide> guide_;

  // A guide at `when` with these lines in the settings file's "Alarm" (and
  // in its "Setup").
  void StartAt(const char* when, const QByteArray& alarm = {}, const QByteArray& setup = {}) {
    QVERIFY(dir_->WriteFile("Zeltravia.ini", "[Setup]\nZone=6\n" + setup + "[Alarm]\nNotify=0\n" + alarm));
    dir_->WriteDatabase();
    QVERIFY(StartGuideUnattended(guide_, dir_->Folder(), when));
  }

  // Opens the dialog from the menu; `answer` works the dialog and returns
  // whether to end with "Ok" (else "Отмена").
  int OpenSetup(std::function<bool(SettingsDialog&)> answer) {
    SetModalAnswerer([answer](QDialog& dialog) {
      auto& setup = static_cast<SettingsDialog&>(dialog);
      if (answer(setup))
        Child<QPushButton>(dialog, "BtnOk")->click();
      else
        Child<QPushButton>(dialog, "BtnCancel")->click();
      return dialog.result();
    });
    guide_->window().findChild<QAction*>("ActSetup")->trigger();
    SetModalAnswerer({});
    return guide_->window().setup_dialog().result();
  }

  static void Type(QLineEdit& field, const QString& text) {
    field.setText(text);
    emit field.textEdited(text);
  }

  std::vector<std::string> StoredFavourites() { return guide_->tv()->SysInfo().favourites->lines(); }

 private slots:
  void init() {
    dir_ = std::make_unique<GuideFolder>();
    xdg_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid() && xdg_->isValid());
    qputenv("XDG_CONFIG_HOME", xdg_->filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", xdg_->filePath("data").toUtf8());
  }

  void cleanup() {
    SetModalAnswerer({});
    ResetNowForTesting();
    guide_.reset();
    SetCurrentLanguage(lang::Language());  // the built-in texts for the next test
    dir_.reset();
    xdg_.reset();
  }

  // The autorun box holds its setting live: un-checked and cancelled, the
  // entry still goes at the next close; checked and cancelled, it comes.
  void autorunChangedThenCancelledTakesEffectAtTheNextClose() {
    for (const bool before : {true, false}) {
      StartAt("16.12.2026 19:00");
      guide_->set_autorun(before);
      guide_->SaveSettings();
      QCOMPARE(IsAutorun(XdgFolders::FromEnvironment()), before);
      QCOMPARE(OpenSetup([before](SettingsDialog& dialog) {
                 auto* box = Child<QCheckBox>(dialog, "CBAutorun");
                 if (box->isChecked() != before) qFatal("autorun box does not show the setting");
                 box->setChecked(!before);
                 return false;
               }),
               int(QDialog::Rejected));
      guide_->CloseQuery();
      QCOMPARE(IsAutorun(XdgFolders::FromEnvironment()), !before);
      guide_.reset();
    }
  }

  // A skin chosen and cancelled is not applied and the list shows the skin
  // in force again; with "Ok" it is applied and kept at the next opening.
  void skinChangesOnlyWithOk() {
    StartAt("16.12.2026 19:00");
    MainWindow& window = guide_->window();
    QVERIFY(window.skin_list().size() >= 2);
    const int old_skin = window.skin_index();
    const int other = old_skin == 0 ? 1 : 0;
    for (const bool ok : {false, true}) {
      int shown_at_opening = -1;
      OpenSetup([&](SettingsDialog& dialog) {
        auto* skins = Child<QComboBox>(dialog, "CBSkin");
        shown_at_opening = skins->currentIndex();
        skins->setCurrentIndex(other);
        return ok;
      });
      QCOMPARE(shown_at_opening, old_skin);
      QCOMPARE(window.skin_index(), ok ? other : old_skin);
      QCOMPARE(Child<QComboBox>(window.setup_dialog(), "CBSkin")->currentIndex(), window.skin_index());
    }
  }

  // "Ok" writes the rows that have a pattern, with their flags; a row left
  // without one (here: read from a line "--") is not written.
  void favouritesWrittenWithoutEmptyRows() {
    StartAt("16.12.2026 19:00");
    TTVBase& tv = *guide_->tv();
    tv.SysInfo().favourites->set_lines({"--", "- " + Utf8ToCp1251("НОВОСТИ")});
    tv.SysInfo().Store();
    OpenSetup([](SettingsDialog& dialog) {
      auto* grid = Child<QTableWidget>(dialog, "SGFavorites");
      if (grid->rowCount() != 2 || grid->item(1, 0)->text() != QString("НОВОСТИ")) qFatal("grid not filled");
      Type(*Child<QLineEdit>(dialog, "EFavorite"), QStringLiteral("футбол"));
      Child<QPushButton>(dialog, "BtnAdd")->click();
      emit grid->cellClicked(2, 2);  // "Ставить оповещение" on the new row
      return true;
    });
    const std::vector<std::string> expected{"- " + Utf8ToCp1251("НОВОСТИ"), " -" + Utf8ToCp1251("ФУТБОЛ")};
    QCOMPARE(StoredFavourites(), expected);
  }

  // Typing a pattern that is in the grid selects its row and leaves
  // "Добавить" disabled; a new one enables it.
  void typingAnExistingPatternSelectsItsRow() {
    StartAt("16.12.2026 19:00");
    TTVBase& tv = *guide_->tv();
    tv.SysInfo().favourites->set_lines({"  " + Utf8ToCp1251("НОВОСТИ"), "- " + Utf8ToCp1251("КИНО"),
                                        "--" + Utf8ToCp1251("СПОРТ")});
    tv.SysInfo().Store();
    struct Case {
      QString typed;
      int current_row;
      bool add;
    };
    const Case cases[] = {{"кино", 1, false}, {"Спорт", 2, false}, {"КИНОЗАЛ", 2, true}, {"новости", 0, false}};
    QStringList seen;  // per case: field text, current row, "Добавить" enabled, rows after a click on it
    OpenSetup([&](SettingsDialog& dialog) {
      auto* grid = Child<QTableWidget>(dialog, "SGFavorites");
      auto* field = Child<QLineEdit>(dialog, "EFavorite");
      auto* add = Child<QPushButton>(dialog, "BtnAdd");
      for (const Case& c : cases) {
        Type(*field, c.typed);
        seen << QStringLiteral("%1 %2 %3").arg(field->text()).arg(grid->currentRow()).arg(add->isEnabled());
        if (!add->isEnabled()) add->click();  // a disabled button does nothing
        seen.last() += QStringLiteral(" %1").arg(grid->rowCount());
      }
      return false;
    });
    QCOMPARE(seen.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
      QCOMPARE(seen[int(i)], QStringLiteral("%1 %2 %3 3")
                                 .arg(cases[i].typed.toUpper())
                                 .arg(cases[i].current_row)
                                 .arg(cases[i].add));
    QCOMPARE(StoredFavourites().size(), size_t(3));
  }

  // A reminder put into the database without scheduling shows up in the
  // pending schedule only when "Ok" changed "Show".
  void onlyAChangedShowReschedules() {
    struct Case {
      const char* box;
      const char* value;
      int pending;
    };
    const Case cases[] = {{"CBHide", "10", 0}, {"CBShow", "5", 0}, {"CBShow", "10", 1}};
    for (const Case& c : cases) {
      StartAt("16.12.2026 19:00", "Show=5\n");
      MainWindow& window = guide_->window();
      TTVBase& tv = *guide_->tv();
      QCOMPARE(window.reminders()->Count(), 0);
      ProgrammeLists* lists = window.lists();
      Oid programme = 0;
      for (int i = 0; i < lists->shown().Count() && programme == 0; ++i) {
        const ProgrammeRow row = lists->shown().At(i);
        if (!row.IsSeparator() && row.start > Now() + 1.0 / 24) programme = row.id;
      }
      QVERIFY(programme != 0);
      tAlarm alarm(&tv);
      alarm.owner->SetTarget(tv.lChanel().ElementOids()[0]);
      alarm.per->SetTarget(programme);
      alarm.CreatePersistent();
      tv.lAlarm().Append(alarm);
      OpenSetup([&](SettingsDialog& dialog) {
        Child<QComboBox>(dialog, c.box)->setCurrentText(QString::fromLatin1(c.value));
        return true;
      });
      QCOMPARE(window.reminders()->Count(), c.pending);
      QCOMPARE(guide_->settings().alarm.show, std::string(c.box) == "CBShow" ? std::atoi(c.value) : 5);
      QCOMPARE(guide_->settings().alarm.hide, std::string(c.box) == "CBHide" ? std::atoi(c.value) : 0);
      guide_.reset();
    }
  }

  // "Тест" with "Hide" 1 in the dialog: the popup closes a minute later (the
  // clock moved, not waited for); the saved "Hide" stays 0 after "Отмена".
  void testPopupUsesTheDialogsHide() {
    StartAt("16.12.2026 19:00", "Hide=0\nPosition=0\n");
    const TDateTime start = Time("16.12.2026 19:00");
    ScopedFixedNow clock(start);
    QPointer<ReminderPopup> popup;
    OpenSetup([&](SettingsDialog& dialog) {
      Child<QComboBox>(dialog, "CBHide")->setCurrentText("1");
      Child<QComboBox>(dialog, "CBPosition")->setCurrentIndex(4);  // top left
      Child<QPushButton>(dialog, "BtnTest")->click();
      popup = dialog.test_popup();
      if (popup == nullptr) qFatal("no test popup");
      if (!popup->isVisible()) qFatal("test popup not shown");
      if (std::abs(popup->closes_at() - (start + 1.0 / 1440)) > 1e-9) qFatal("test popup's closing time");
      if (guide_->settings().alarm.hide != 0) qFatal("saved Hide changed by the test");
      clock.Set(start + 0.5 / 1440);
      QTest::qWait(1200);
      if (!popup->isVisible()) qFatal("test popup closed before its minute");
      clock.Set(start + 1.01 / 1440);
      if (!QTest::qWaitFor([&] { return popup == nullptr || !popup->isVisible(); }, 3000))
        qFatal("test popup still open after its minute");
      return false;
    });
    QCOMPARE(guide_->settings().alarm.hide, 0);
    QVERIFY(popup == nullptr);  // released when the dialog closed
  }

  // The OSD colour box shows "OSDColor" as the guide reads every stored
  // colour (0x00BBGGRR, red in the low byte): in the greyed group it is
  // washed out toward the disabled background, enabled it is the colour.
  void osdColourBoxShowsTheStoredColour() {
    struct Case {
      QByteArray line;
      QColor colour;
    };
    const Case cases[] = {{"OSDColor=255\n", QColor(255, 0, 0)},
                          {"OSDColor=16711680\n", QColor(0, 0, 255)},
                          {"OSDColor=32896\n", QColor(128, 128, 0)},
                          {{}, QColor(0, 255, 0)}};  // the default, lime
    for (const Case& c : cases) {
      StartAt("16.12.2026 19:00", {}, c.line);
      QColor kept, disabled_pixel, enabled_pixel, background;
      OpenSetup([&](SettingsDialog& dialog) {
        Child<QTabWidget>(dialog, "PCSetup")->setCurrentIndex(SettingsDialog::kAlarmPage);
        auto* box = Child<ColourBox>(dialog, "CBOSDColor");
        auto* group = Child<QGroupBox>(dialog, "GBOSD");
        if (group->isEnabled()) qFatal("the OSD controls are offered");
        kept = box->colour();
        background = box->palette().color(QPalette::Disabled, QPalette::Window);
        const QPoint middle(box->width() / 2, box->height() / 2);
        disabled_pixel = box->grab().toImage().pixelColor(middle);
        group->setEnabled(true);
        enabled_pixel = box->grab().toImage().pixelColor(middle);
        group->setEnabled(false);
        return false;
      });
      QCOMPARE(kept, c.colour);
      QCOMPARE(enabled_pixel, c.colour);
      // Disabled: between the colour and the background, nearer the
      // background, and not the background itself.
      auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
      };
      const int span = distance(c.colour, background);
      QVERIFY2(distance(disabled_pixel, background) < span / 2, qPrintable(disabled_pixel.name()));
      QVERIFY2(distance(disabled_pixel, c.colour) < span, qPrintable(disabled_pixel.name()));
      QVERIFY(disabled_pixel != background);
      guide_.reset();
    }
  }

  // The language list holds "Lang" live: chosen and cancelled, the setting
  // has the entry but the texts stay; "Ok" puts the language in force and
  // the dialog speaks it.
  void languageChosenTakesEffectAtOk() {
    QVERIFY(QDir(dir_->path()).mkdir("Language"));
    QVERIFY(QFile::copy(QStringLiteral(ZLT_SOURCE_DIR "/appearance/languages/english.zltlang"),
                        dir_->filePath("Language/english.zltlang")));
    // A Russian file without texts (the built-in ones), chosen at start by
    // its number 1049.
    QFile russian(dir_->filePath("Language/russian.zltlang"));
    QVERIFY(russian.open(QIODevice::WriteOnly));
    russian.write("[Info]\nApplication=Zeltravia VURE\nLanguage=Russian\nLangID=1049\n");
    russian.close();
    StartAt("16.12.2026 19:00");
    const std::vector<std::string>& list = guide_->language_list();
    int english = -1;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].find("English") != std::string::npos) english = int(i);
    QVERIFY(english >= 0);
    QVERIFY(int(guide_->language_index()) != english);
    for (const bool ok : {false, true}) {
      OpenSetup([&](SettingsDialog& dialog) {
        Child<QComboBox>(dialog, "CBLang")->setCurrentIndex(english);
        return ok;
      });
      QCOMPARE(guide_->settings().lang, list[size_t(english)]);
      QCOMPARE(int(guide_->language_index()) == english, ok);
      QCOMPARE(Child<QPushButton>(guide_->window().setup_dialog(), "BtnCancel")->text(),
               ok ? QString("Cancel") : QString("Отмена"));
    }
  }

  // "..." takes the file chosen in the file dialog, which opens in the
  // program folder's "Sound".
  void soundFileFromTheFileDialog() {
    StartAt("16.12.2026 19:00");
    QVERIFY(QDir(dir_->path()).mkdir("Sound"));
    const QString wav = dir_->filePath("Sound/bell.wav");
    QFile file(wav);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString opened_in;
    OpenSetup([&](SettingsDialog& dialog) {
      const ModalAnswerer outer = SetModalAnswerer([&](QDialog& browse) {
        auto& files = static_cast<QFileDialog&>(browse);
        opened_in = files.directory().absolutePath();
        // The name typed into the dialog's own name field, then "Open".
        auto* name = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) qFatal("file dialog without its name field");
        name->setText(QFileInfo(wav).fileName());
        QMetaObject::invokeMethod(&files, "accept", Qt::DirectConnection);
        return files.result();
      });
      Child<QPushButton>(dialog, "BtnFile")->click();
      SetModalAnswerer(outer);
      Child<QCheckBox>(dialog, "CBSound")->setChecked(true);
      return true;
    });
    QCOMPARE(opened_in, QDir(dir_->path()).filePath("Sound"));
    QCOMPARE(FromCp(guide_->settings().alarm.file), wav);
    QVERIFY(guide_->settings().alarm.sound);
  }
};

}  // namespace

QTEST_MAIN(SettingsUiTest)
#include "settings_test.moc"
