// Widget tests of the small dialogs (yes/no, name entry, channel
// information, tips, about) and the hint window, under the offscreen
// platform. Every dialog runs through RunModal; the answerer set by each
// test plays the user.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

#include "base/cp1251.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/web_commands.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/channel_info_dialog.h"
#include "shell/ui/help_link.h"
#include "shell/ui/hint_class.h"
#include "shell/ui/hint_window.h"
#include "shell/ui/link_label.h"
#include "shell/ui/modal.h"
#include "shell/ui/name_dialog.h"
#include "shell/ui/tests/guide_fixture.h"
#include "shell/ui/tips_dialog.h"
#include "shell/ui/yes_no_dialog.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_schema.h"
#include "tvdata/tv_settings.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

// Runs `answer` on every dialog RunModal shows and returns the dialog's
// result after it.
void Answer(std::function<void(QDialog&)> answer) {
  // The answerer stands in for running the dialog. The test acts on the dialog inside `answer`,
  // and whatever result the dialog holds afterwards is what RunModal returns, including the
  // unchanged result if nothing closed it.
  SetModalAnswerer([answer](QDialog& dialog) {
    answer(dialog);
    return dialog.result();
  });
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Answerers capture test locals by reference, so each is removed after its test. The hint class
  // is put back because the hint test changes it.
  void cleanup() {
    SetModalAnswerer({});
    SetHintClass(HintClass::kStandard);
  }

  void yesNoTellsWhichButton() {
    // Each button in turn; AskYesNo must be true only for BtnYes.
    for (const char* button : {"BtnYes", "BtnNo"}) {
      QString shown;
      Answer([&](QDialog& dialog) {
        QCOMPARE(dialog.objectName(), QStringLiteral("TYesNoForm"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Zeltravia VURE"));
        // The question is read inside the answerer, where the dialog is at hand.
        shown = Child<QLabel>(dialog, "LQuestion")->text();
        Child<QPushButton>(dialog, button)->click();
      });
      const bool yes = AskYesNo(nullptr, QStringLiteral("Удалить группу?"));
      QCOMPARE(yes, QByteArray(button) == "BtnYes");
      QCOMPARE(shown, QStringLiteral("Удалить группу?"));
    }
  }

  // OK with an empty field must leave the dialog open and unaccepted; after a name is typed, OK
  // accepts and AskName returns it. Cancel returns nullopt. The prompt's wording follows the
  // NamePrompt kind.
  void nameEntryOkNeedsAName() {
    bool stayed_open = false;
    Answer([&](QDialog& dialog) {
      QCOMPARE(Child<QLabel>(dialog, "LPrompt")->text(), QStringLiteral("Введите новое название канала"));
      auto* field = Child<QLineEdit>(dialog, "EName");
      QCOMPARE(field->text(), QStringLiteral("Альфа"));
      field->clear();
      Child<QPushButton>(dialog, "BtnOk")->click();
      stayed_open = dialog.isVisible() && dialog.result() != QDialog::Accepted;
      field->insert(QStringLiteral("Бета"));
      Child<QPushButton>(dialog, "BtnOk")->click();
    });
    QCOMPARE(AskName(nullptr, NamePrompt::kChannel, QStringLiteral("Альфа")), std::optional(QStringLiteral("Бета")));
    QVERIFY(stayed_open);

    Answer([](QDialog& dialog) { Child<QPushButton>(dialog, "BtnCancel")->click(); });
    QCOMPARE(AskName(nullptr, NamePrompt::kGroup, QStringLiteral("Вечер")), std::nullopt);
  }

  void nameEntryEnterMovesToOk() {
    QString focus_at_open, focus_after_enter;
    bool open_after_enter = false;
    Answer([&](QDialog& dialog) {
      // The focus widget is read only once the dialog is active; before that it may not be the
      // dialog's.
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      QCOMPARE(Child<QLabel>(dialog, "LPrompt")->text(), QStringLiteral("Введите новое название группы"));
      focus_at_open = QApplication::focusWidget()->objectName();
      // Return in the field moves focus to OK without closing the dialog; the second Return, now
      // on OK, accepts with the unchanged name.
      QTest::keyClick(Child<QLineEdit>(dialog, "EName"), Qt::Key_Return);
      focus_after_enter = QApplication::focusWidget()->objectName();
      open_after_enter = dialog.isVisible();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(AskName(nullptr, NamePrompt::kGroup, QStringLiteral("Вечер")), std::optional(QStringLiteral("Вечер")));
    QCOMPARE(focus_at_open, QStringLiteral("EName"));
    QCOMPARE(focus_after_enter, QStringLiteral("BtnOk"));
    QVERIFY(open_after_enter);
  }

  // A database made from the template in a temporary folder, with two channels appended after the
  // template's channels; `first` is the row number passed for the first of them.
  void channelInfoSiteAndZone() {
    QTemporaryDir dir;
    const std::string file = dir.filePath("tvbase.zlt").toStdString();
    CreateEmptyTvDatabase(file);
    TTVBase db;
    QVERIFY(db.OpenFile(file, std::string(kTvAccessWord)));
    // Two channels after the template's: one without a site, one with.
    const int first = db.lChanel().Count() + 1;
    for (const auto& [name, site, zone] : {std::tuple{"Альфа", "нет", -1}, {"Бета", "http://beta.example/tv", 6}}) {
      tChanel c(&db);
      // Text fields are stored in CP1251, so the UTF-8 literals are converted first.
      c.name = Utf8ToCp1251(name);
      c.site = Utf8ToCp1251(site);
      c.zone = zone;
      c.CreatePersistent();
      db.lChanel().Append(c);
    }
    ChannelPanel panel;
    panel.Build(db);

    struct Case {
      int row;
      QString site_text;
      QUrl opened;
      QString zone;
    } cases[] = {
        {first, QStringLiteral("<нет данных по сайту этого телеканала>"),
         QUrl(QString::fromStdString(SiteAddress())), QStringLiteral("GMT -00:30")},
        {first + 1, QStringLiteral("http://beta.example/tv"), QUrl(QStringLiteral("http://beta.example/tv")),
         QStringLiteral("GMT +03:00")},
    };
    for (const Case& c : cases) {
      QList<QUrl> opened;
      QString site_text, zone, page;
      bool closed = false;
      Answer([&](QDialog& dialog) {
        QCOMPARE(dialog.objectName(), QStringLiteral("TInfoChForm"));
        auto* site = Child<LinkLabel>(dialog, "LSite");
        site_text = site->text();
        zone = Child<QLabel>(dialog, "LZone")->text();
        page = Child<QTextBrowser>(dialog, "WBInfo")->toPlainText();
        QTest::mouseClick(site, Qt::LeftButton);
        QTest::mouseClick(Child<LinkLabel>(dialog, "LClose"), Qt::LeftButton);
        closed = !dialog.isVisible();
      });
      // The opener collects URLs instead of starting a browser; one click on the site label must
      // give exactly one URL.
      ShowChannelInfo(nullptr, db, panel, c.row, ViewColours{}, ElementColours{},
                      [&](const QUrl& url) { opened << url; });
      QCOMPARE(site_text, c.site_text);
      QCOMPARE(opened, QList<QUrl>{c.opened});
      QCOMPARE(zone, c.zone);
      QCOMPARE(page.trimmed(), QStringLiteral("Нет информации об этом канале"));
      QVERIFY(closed);
    }
    db.CloseFile(false);
  }

  void tipsOpenedTwiceShowConsecutiveTips() {
    // The empty folder has no tip file, so the two built-in tips are used.
    QTemporaryDir dir;  // no tip file: the two built-in tips
    QStringList counters;
    Answer([&](QDialog& dialog) {
      counters << Child<QLabel>(dialog, "LCount")->text();
      QVERIFY(Child<QTextBrowser>(dialog, "WBTip")->toPlainText().trimmed().size() > 20);
    });
    TipsState state;
    // Each opening shows the tip after the one kept in the state: 1/2, 2/2, then 1/2 again,
    // leaving current at 1.
    state = ShowTips(nullptr, dir.path().toStdString(), kDefaultLanguage, state);
    state = ShowTips(nullptr, dir.path().toStdString(), kDefaultLanguage, state);
    state = ShowTips(nullptr, dir.path().toStdString(), kDefaultLanguage, state);
    QCOMPARE(counters, (QStringList{"Совет 1/2", "Совет 2/2", "Совет 1/2"}));
    QCOMPARE(state.current, 1);

    // Next and previous wrap; the check box comes back.
    counters.clear();
    Answer([&](QDialog& dialog) {
      auto* counter = Child<QLabel>(dialog, "LCount");
      // The dialog opens on 2/2; Next wraps to 1/2, Prev goes back to 2/2, and Prev again gives
      // 1/2. Unchecking CBShow turns the state's enabled off.
      Child<QPushButton>(dialog, "BtnNext")->click();
      counters << counter->text();
      Child<QPushButton>(dialog, "BtnPrev")->click();
      counters << counter->text();
      Child<QPushButton>(dialog, "BtnPrev")->click();
      counters << counter->text();
      Child<QCheckBox>(dialog, "CBShow")->setChecked(false);
      Child<QPushButton>(dialog, "BtnClose")->click();
    });
    state = ShowTips(nullptr, dir.path().toStdString(), kDefaultLanguage, state);
    QCOMPARE(counters, (QStringList{"Совет 1/2", "Совет 2/2", "Совет 1/2"}));
    QCOMPARE(state.current, 1);
    QVERIFY(!state.enabled);
  }

  void aboutVersionAndSupportLink() {
    QString version;
    QList<QUrl> opened;
    Answer([&](QDialog& dialog) {
      QCOMPARE(dialog.windowTitle(), QStringLiteral("О программе..."));
      version = Child<QLabel>(dialog, "LVersion")->text();
      QTest::mouseClick(Child<LinkLabel>(dialog, "LSupport"), Qt::LeftButton);
      QTest::mouseClick(Child<LinkLabel>(dialog, "LSite"), Qt::LeftButton);
      Child<QPushButton>(dialog, "BtnOk")->click();
    });
    // The user name is passed in CP1251; the support link's mail URL is built from the mailbox and
    // that name.
    ShowAbout(nullptr, Utf8ToCp1251("зритель"), [&](const QUrl& url) { opened << url; });
    QCOMPARE(version, QStringLiteral("Версия 14.02.2007"));
    // VersionText keeps the given leading word and puts the program's version after it, whatever
    // version text it was given.
    QCOMPARE(AboutDialog::VersionText(QStringLiteral("Version 1.0 beta")), QStringLiteral("Version 14.02.2007"));
    // The clicks were support first, then site, so the URLs come in that order.
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[0].toEncoded().toStdString(), SupportMailUrl(SupportMailbox(), Utf8ToCp1251("зритель")));
    QCOMPARE(opened[1].toEncoded().toStdString(), SiteAddress());
  }

  void zltHintReplacesToolTipsWhileInstalled() {
    QWidget widget;
    widget.setToolTip(QStringLiteral("Показать программу передач на ПОНЕДЕЛЬНИК (14.12.2026)"));
    widget.resize(200, 100);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    auto tool_tip = [&] {
      // tool_tip sends a tool-tip event at (10, 10) and runs pending deferred deletions, so a hint
      // from an earlier call is not what findChild returns; it yields the ZLTHint child or null.
      QHelpEvent event(QEvent::ToolTip, QPoint(10, 10), widget.mapToGlobal(QPoint(10, 10)));
      QApplication::sendEvent(&widget, &event);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // hints hidden before
      return widget.findChild<ZLTHint*>();
    };

    // SetHintClass returns the class in effect before it.
    QCOMPARE(SetHintClass(HintClass::kZlt), HintClass::kStandard);
    ZLTHint* hint = tool_tip();
    QVERIFY(hint != nullptr && hint->isVisible());
    QCOMPARE(hint->text(), widget.toolTip());
    QCOMPARE(hint->size(), ZLTHint::HintSize(hint->font(), widget.toolTip()));
    const QRect text = hint->fontMetrics().boundingRect(QRect(0, 0, kHintTextWidth, 1000), Qt::TextWordWrap,
                                                        widget.toolTip());
    // The hint's width is the width of the text wrapped at kHintTextWidth plus 28.
    QCOMPARE(hint->width(), text.width() + 28);

    // A modal dialog runs with the standard hints.
    HintClass during = HintClass::kZlt;
    Answer([&](QDialog& dialog) {
      during = CurrentHintClass();
      dialog.reject();
    });
    // CurrentHintClass is standard while the dialog runs and ZLT again after it returns.
    AskYesNo(&widget, QStringLiteral("?"));
    QCOMPARE(during, HintClass::kStandard);
    QCOMPARE(CurrentHintClass(), HintClass::kZlt);

    QCOMPARE(SetHintClass(HintClass::kStandard), HintClass::kZlt);
    // Back on standard hints, the tool-tip event must make no ZLTHint.
    QCOMPARE(tool_tip(), nullptr);
  }
  // A dialog's "Справка" follows the main window's help command: greyed and
  // inert while it is disabled, drawn in the disabled colour, and a click
  // runs it once it is enabled.
  void helpLinkFollowsTheHelpCommand() {
    QWidget window;
    auto* help = new QAction(&window);
    help->setObjectName(QStringLiteral("ActHelp"));
    help->setEnabled(false);
    int runs = 0;
    connect(help, &QAction::triggered, [&runs] { ++runs; });
    LinkLabel link(QStringLiteral("Справка"), false, &window);
    window.resize(200, 50);
    window.show();
    // FollowHelpCommand ties the link to the window's "ActHelp" action. While the action is
    // disabled, the link is disabled and takes the window's disabled text colour, and a click
    // triggers nothing. Enabling the action enables the link.
    FollowHelpCommand(link, window);
    QVERIFY(!link.isEnabled());
    QCOMPARE(link.palette().color(QPalette::Disabled, QPalette::WindowText),
             window.palette().color(QPalette::Disabled, QPalette::WindowText));
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(runs, 0);
    help->setEnabled(true);
    QVERIFY(link.isEnabled());
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(runs, 1);

    QWidget without;  // no help command at all
    LinkLabel other(QStringLiteral("Справка"), false, &without);
    // With no such action in the window, the link stays disabled.
    FollowHelpCommand(other, without);
    QVERIFY(!other.isEnabled());
  }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
