// Widget tests of the guide's languages under the offscreen platform: the
// guide in English shows no Russian text on any window it has, texts and
// their layout follow the language in effect (also when a later choice lacks
// keys), and the language number picks the help and tips files and goes
// with schedule downloads. Each test works in its own temporary folder,
// which is the guide's program and data folder; XDG_* point into the temp
// folder.

#include <httplib.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "app/app_core.h"
#include "appearance/language_list.h"
#include "appearance/skin.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "shell/logic/channel_panel.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/screenshots.h"
#include "shell/ui/tests/guide_fixture.h"
#include "shell/ui/text.h"
#include "shell/ui/ui_language.h"
#include "shell/ui/update_wizard.h"
#include "shell/ui/yes_no_dialog.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

// Blanks of any kind as one space (a page shows non-breaking ones).
QString Plain(QString text) { return text.replace(QChar(0xA0), QLatin1Char(' ')).simplified(); }

bool HasCyrillic(const QString& text) {
  static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  return text.contains(cyrillic);
}

// Widgets whose texts are not the guide's own, and why they may stay
// Russian in any language:
const QSet<QString> kDataWidgets = {
    // channel names: the database's (print dialog) or the server's offer
    // (the wizard's channel list)
    QStringLiteral("LBChanel"),
    // the import's own progress messages (update files name channels and
    // weeks in Russian; the language files have no keys for them)
    QStringLiteral("LBInfo"), QStringLiteral("LMessage"),
    // the removal's progress messages, staged by the screenshot run
    QStringLiteral("LWeek"), QStringLiteral("LChanel"), QStringLiteral("LStatus"),
    // the time zones' names have no keys in the language files
    QStringLiteral("CBZone"),
    // a reminder shows a programme of the sample schedule
    QStringLiteral("MText"),
};

// Walks a window's texts: its title, every descendant widget's texts and
// hints, item texts of lists and combo boxes, menus and their actions.
class TextWalker {
 public:
  // Texts of the database (channel and group names, channel descriptions),
  // which stay as stored.
  QSet<QString> data;
  QStringList found;  // "where: text" of every Cyrillic text
  QSet<QString> windows;
  int texts = 0;

  void Walk(QWidget& window, const QString& name) {
    windows << name;
    Check(name + QStringLiteral(" title"), window.windowTitle(), &window);
    WalkWidget(window, name);
    for (QWidget* w : window.findChildren<QWidget*>()) WalkWidget(*w, name);
    for (QAction* a : window.findChildren<QAction*>()) WalkAction(*a, name);
  }

 private:
  static bool Exempt(const QObject* o) {
    for (; o != nullptr; o = o->parent()) {
      if (kDataWidgets.contains(o->objectName())) return true;
    }
    return false;
  }

  void Check(const QString& where, const QString& text, const QObject* o) {
    if (text.isEmpty()) return;
    ++texts;
    if (!HasCyrillic(text) || Exempt(o)) return;
    // Data may stand inside a text of the guide ("All channels of the group
    // "Избранное""): what is left without it must not be Russian.
    // Longer data first: a description holds its channel's name.
    QStringList pieces(data.begin(), data.end());
    std::sort(pieces.begin(), pieces.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString rest = Plain(text);
    for (const QString& d : pieces) rest.replace(Plain(d), QString());
    if (!HasCyrillic(rest)) return;
    found << where + QStringLiteral(": ") + text;
  }

  void WalkAction(QAction& a, const QString& window) {
    const QString where = window + QStringLiteral(" action ") + a.objectName();
    Check(where, a.text(), &a);
    if (a.toolTip() != a.text().remove(QLatin1Char('&'))) Check(where + QStringLiteral(" hint"), a.toolTip(), &a);
  }

  void WalkWidget(QWidget& w, const QString& window) {
    const QString where = window + QLatin1Char('/') + w.objectName() + QLatin1Char('(') +
                          QString::fromLatin1(w.metaObject()->className()) + QLatin1Char(')');
    Check(where + QStringLiteral(" hint"), w.toolTip(), &w);
    if (w.isWindow()) Check(where + QStringLiteral(" title"), w.windowTitle(), &w);
    // Typed fields hold the user's own text.
    if (qobject_cast<QLineEdit*>(&w) != nullptr) return;
    if (auto* label = qobject_cast<QLabel*>(&w)) Check(where, label->text(), &w);
    if (auto* button = qobject_cast<QAbstractButton*>(&w)) Check(where, button->text(), &w);
    if (auto* box = qobject_cast<QGroupBox*>(&w)) Check(where, box->title(), &w);
    if (auto* menu = qobject_cast<QMenu*>(&w)) {
      Check(where, menu->title(), &w);
      for (QAction* a : menu->actions()) WalkAction(*a, where);
    }
    if (auto* tabs = qobject_cast<QTabBar*>(&w)) {
      for (int i = 0; i < tabs->count(); ++i) Check(where, tabs->tabText(i), &w);
    }
    if (auto* combo = qobject_cast<QComboBox*>(&w)) {
      for (int i = 0; i < combo->count(); ++i) Check(where + QStringLiteral(" item"), combo->itemText(i), &w);
    }
    if (auto* list = qobject_cast<QListWidget*>(&w)) {
      for (int i = 0; i < list->count(); ++i) Check(where + QStringLiteral(" item"), list->item(i)->text(), &w);
    }
    if (auto* browser = qobject_cast<QTextBrowser*>(&w)) Check(where, browser->toPlainText(), &w);
  }
};

// A schedule server that answers every request with `answer` and keeps the
// "lang" parameter of each.
class LangServer {
 public:
  explicit LangServer(std::string answer) : answer_(std::move(answer)) {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex_);
      langs_.push_back(request.has_param("lang") ? request.get_param_value("lang") : std::string("-"));
      response.set_content(answer_, "text/plain");
    };
    server_.Get("/cgi-bin/zeltravialite.cgi", handler);
    server_.Post("/cgi-bin/zeltravialite.cgi", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LangServer() {
    server_.stop();
    thread_.join();
  }
  QByteArray address() const { return "http://127.0.0.1:" + QByteArray::number(port_) + "/"; }
  std::vector<std::string> langs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return langs_;
  }

 private:
  std::string answer_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> langs_;
};

}  // namespace

class LanguageUiTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<GuideFolder> dir_;
  std::unique_ptr<Guide> guide_;

  QString Path(const QString& name) const { return dir_->filePath(name); }
  std::string Folder() const { return dir_->Folder(); }

  void WriteBytes(const QString& name, const QByteArray& bytes) { QVERIFY(dir_->WriteFile(name, bytes)); }
  // A language file from UTF-8 text, stored in Windows-1251.
  void WriteLanguage(const QString& name, const QString& text) {
    WriteBytes(QStringLiteral("Language/") + name, QByteArray::fromStdString(Utf8ToCp1251(text.toStdString())));
  }
  static QString Info(const QString& language, int number) {
    return QStringLiteral("[Info]\nApplication=Zeltravia VURE\nLanguage=%1\nLangID=%2\n").arg(language).arg(number);
  }
  // The shipped file at `name` (relative to the program's folder), copied
  // to the same place in the test's folder.
  void CopyShipped(const QString& name) {
    QFile shipped(QDir(qEnvironmentVariable("ZLT_TEST_BIN_DIR")).filePath(name));
    QVERIFY2(shipped.open(QIODevice::ReadOnly), qPrintable(shipped.fileName()));
    WriteBytes(name, shipped.readAll());
  }

  // The guide over the test folder, with `language` named on the command
  // line when given.
  void Start(const std::optional<std::string>& language = std::nullopt) {
    GuideOptions options;
    options.language = language;
    QVERIFY(StartGuide(guide_, Folder(), "16.12.2026 20:15", options));
  }
  size_t EntryOf(const std::string& file) const {
    const auto& list = guide_->language_list();
    for (size_t i = 0; i < list.size(); ++i) {
      if (lang::EntryFileName(list[i]) == file) return i;
    }
    return list.size();
  }

 private slots:
  void initTestCase() {
    UseTemporaryXdgHomes(QStringLiteral("zlt-language-test"));
  }

  void init() {
    dir_ = std::make_unique<GuideFolder>();
    QVERIFY(dir_->isValid());
    WriteBytes(QStringLiteral("Zeltravia.ini"), "[Setup]\nZone=6\n");
    dir_->WriteDatabase();
  }

  void cleanup() {
    guide_.reset();
    SetModalAnswerer({});
    SetCaptureObserver({});
    SetScreenshotFolder(QString());
    Guide::SetUrlOpenerForTesting({});
    qunsetenv("ZLT_UPDATE_SERVER");
    SetCurrentLanguage(lang::Language());
    dir_.reset();
  }

  // Every window the screenshot run opens, walked as it is captured, then
  // the main window with every menu and the dialogs it keeps: in English
  // nothing but the database's data (and the few texts explained in
  // kDataWidgets) is Russian.
  void englishGuideShowsNoCyrillic() {
    CopyShipped(QStringLiteral("Language/english.zltlang"));
    CopyShipped(QStringLiteral("zeltravia_1033.tip"));
    Start("english.zltlang");
    QCOMPARE(LanguageNumber(), 1033);
    MainWindow& window = guide_->window();
    TextWalker walker;
    TTVBase& db = *guide_->tv();
    for (Oid oid : db.lChanel().ElementOids())
      if (auto channel = LoadTvObject<tChanel>(db, oid)) {
        walker.data << FromCp(channel->ShownName());
        // The description is HTML; the window shows its text.
        const QString info = FromCp(channel->info->value());
        if (!info.isEmpty()) walker.data << QTextDocumentFragment::fromHtml(info).toPlainText().trimmed();
      }
    for (Oid oid : db.lGroup().ElementOids())
      if (auto group = LoadTvObject<tGroup>(db, oid)) walker.data << FromCp(group->name);
    // A skin's name is the skin file's own text, like a channel's name;
    // entry 0 ("Нет", the platform's look) is a word of the language.
    const std::vector<std::string>& skins = window.skin_list();
    for (size_t i = 1; i < skins.size(); ++i) walker.data << FromCp(SkinEntryName(skins[i]));
    QVERIFY(!walker.data.isEmpty());

    QTemporaryDir shots;
    SetScreenshotFolder(shots.path());
    SetCaptureObserver([&](QWidget& w, const QString& name) { walker.Walk(w, name); });
    window.show();
    QApplication::processEvents();
    CaptureMainWindowPages(window);
    guide_->AskTimeZone();
    SetCaptureObserver({});
    walker.Walk(window, QStringLiteral("ZeltraviaVEDE"));

    // Every kind of window was seen, and many texts: the walk is not empty.
    for (const char* name : {"TYesNoForm", "TEnterForm", "TInfoChForm", "TTipsForm", "TAboutForm", "TManageForm",
                             "TPrintForm", "TUpdateForm_Main", "TUpdateForm_Chanels", "TDeleteForm", "TZoneForm",
                             "TAlarmForm", "TSetupForm_Main", "TSetupForm_Favorites", "MenuTV", "View"})
      QVERIFY2(walker.windows.contains(QString::fromLatin1(name)), name);
    QVERIFY2(walker.texts > 300, qPrintable(QString::number(walker.texts)));
    QVERIFY2(walker.found.isEmpty(), qPrintable(walker.found.join(QLatin1Char('\n'))));
    // The now page's group list starts with "All channels" of the language.
    auto* groups = window.findChild<QComboBox*>(QStringLiteral("CBNow"));
    QVERIFY(groups != nullptr && groups->count() > 0);
    QCOMPARE(groups->itemText(0), Tr(lang::kConstAllChannels));
    QVERIFY(!HasCyrillic(groups->itemText(0)));
  }

  // Keys found in any letter case; the plate follows its text; a later
  // choice of a file without those keys puts the Russian texts back.
  void textsAndLayoutFollowTheLanguage() {
    WriteLanguage(QStringLiteral("a.zltlang"), Info(QStringLiteral("English"), 1033) +
                                                   QStringLiteral("[Main]\nнеделя=week\n[CONSTANTS]\nНЕТ=No\n"));
    WriteLanguage(QStringLiteral("b.zltlang"), Info(QStringLiteral("Bare"), 1058));
    Start("a.zltlang");
    MainWindow& window = guide_->window();
    window.show();
    QApplication::processEvents();
    QList<QLabel*> plates;
    for (QLabel* l : window.findChildren<QLabel*>(QStringLiteral("CaptionTab"))) plates << l;
    QCOMPARE(plates.size(), 2);
    auto week_plate = [&] {
      for (QLabel* l : plates)
        if (l->text() == QStringLiteral("week") || l->text() == QStringLiteral("неделя")) return l;
      return static_cast<QLabel*>(nullptr);
    };
    auto buttons = [&] {
      QStringList texts;
      SetModalAnswerer([&](QDialog& dialog) {
        for (const char* name : {"BtnYes", "BtnNo"})
          texts << dialog.findChild<QPushButton*>(QString::fromLatin1(name))->text();
        return int(QDialog::Rejected);
      });
      AskYesNo(&window, QStringLiteral("?"));
      SetModalAnswerer({});
      return texts;
    };
    const struct {
      const char* file;
      QString plate;
      QStringList buttons;
    } cases[] = {
        {"a.zltlang", QStringLiteral("week"), {QStringLiteral("Да"), QStringLiteral("No")}},
        {"b.zltlang", QStringLiteral("неделя"), {QStringLiteral("Да"), QStringLiteral("Нет")}},
        {"a.zltlang", QStringLiteral("week"), {QStringLiteral("Да"), QStringLiteral("No")}},
    };
    for (const auto& c : cases) {
      const size_t entry = EntryOf(c.file);
      QVERIFY2(entry < guide_->language_list().size(), c.file);
      guide_->ApplyLanguageEntry(entry);
      QApplication::processEvents();
      QCOMPARE(guide_->language_index(), entry);
      QCOMPARE(guide_->settings().lang, guide_->language_list()[entry]);
      QLabel* plate = week_plate();
      QVERIFY2(plate != nullptr, c.file);
      QCOMPARE(plate->text(), c.plate);
      QCOMPARE(plate->width(), plate->fontMetrics().horizontalAdvance(c.plate) + 16);
      QCOMPARE(buttons(), c.buttons);
    }
  }

  // The channel panel at the default "PWidth" (225) shows its own rows
  // whole in the language in effect: wider in English, again at a language
  // change, back to the default in Russian; a saved width of another value
  // and a panel whose splitter was moved keep their width.
  void channelPanelFitsItsOwnRowsAtTheDefaultWidth() {
    CopyShipped(QStringLiteral("Language/english.zltlang"));
    WriteLanguage(QStringLiteral("russian.zltlang"), Info(QStringLiteral("Russian"), 1049));
    auto panel = [&] { return guide_->window().findChild<QFrame*>(QStringLiteral("PanelCh")); };
    auto grid = [&] { return guide_->window().findChild<ChannelGrid*>(QStringLiteral("CGrid")); };
    // Whole: the texts fit the room the rows give them (a heading's bold
    // text 20 pixels in; an entry's text after those 20 and a logo's
    // square, 4 pixels clear of the right edge).
    auto whole = [&] {
      const int rows = grid()->viewport()->width();
      QFont bold = grid()->font();
      bold.setBold(true);
      const QFontMetrics plain = grid()->fontMetrics();
      const int entry_room = rows - 20 - grid()->ChannelHeight() - 4 - 4 - 1;
      const QString entry = FromCp(ChannelPanel::AllOfGroupText());
      const QString heading = FromCp(ChannelPanel::AllChannelsText());
      return plain.elidedText(entry, Qt::ElideRight, entry_room) == entry &&
             QFontMetrics(bold).elidedText(heading, Qt::ElideRight, rows - 20) == heading;
    };
    auto shown = [&] {
      guide_->window().show();
      QApplication::processEvents();
    };
    struct Case {
      QByteArray main;  // the settings file's "Main"
      std::string language;
      bool english_longer;  // English wider than the default
      int width;            // the panel's width, 0: whatever shows the rows whole
    };
    const Case cases[] = {
        {"", "english.zltlang", true, 0},
        {"PWidth=225\n", "english.zltlang", true, 0},
        {"PWidth=200\n", "english.zltlang", false, 200},
        {"", "russian.zltlang", false, 225},
    };
    for (const Case& c : cases) {
      WriteBytes(QStringLiteral("Zeltravia.ini"), "[Setup]\nZone=6\n[Main]\n" + c.main);
      Start(c.language);
      shown();
      const QString what = QString::fromLatin1(c.main) + QString::fromStdString(c.language);
      if (c.width != 0) {
        QCOMPARE(panel()->width(), c.width);
      } else {
        QVERIFY2(whole(), qPrintable(what));
        QVERIFY2(panel()->width() > 225, qPrintable(what));
      }
      guide_.reset();
    }

    // Language changes: fitted each time while the splitter stays put.
    WriteBytes(QStringLiteral("Zeltravia.ini"), "[Setup]\nZone=6\n");
    Start("russian.zltlang");
    shown();
    QCOMPARE(panel()->width(), 225);
    guide_->ApplyLanguageEntry(EntryOf("english.zltlang"));
    QApplication::processEvents();
    QVERIFY(whole());
    const int english = panel()->width();
    QVERIFY(english > 225);
    guide_->ApplyLanguageEntry(EntryOf("russian.zltlang"));
    QApplication::processEvents();
    QCOMPARE(panel()->width(), 225);
    // A person moves the splitter: the width is theirs from then on.
    auto* splitter = guide_->window().findChild<QSplitter*>(QStringLiteral("Splitter"));
    splitter->setSizes({210, splitter->sizes().value(1) + 15});
    emit splitter->splitterMoved(210, 1);
    QApplication::processEvents();
    guide_->ApplyLanguageEntry(EntryOf("english.zltlang"));
    QApplication::processEvents();
    QCOMPARE(panel()->width(), 210);
  }

  // The language number picks the help file, the tips file and goes with
  // the schedule download.
  void languageNumberPicksFilesAndDownloads() {
    WriteLanguage(QStringLiteral("translit.zltlang"), Info(QStringLiteral("Russkij"), 6049));
    WriteLanguage(QStringLiteral("english.zltlang"), Info(QStringLiteral("English"), 1033));
    WriteBytes(QStringLiteral("Zeltravia_VEDE_6049.chm"), "help 6049");
    WriteBytes(QStringLiteral("Zeltravia_VEDE.chm"), "help");
    WriteBytes(QStringLiteral("zeltravia_6049.tip"), "Sovet 6049\n");
    WriteBytes(QStringLiteral("zeltravia.tip"), "Sovet\n");
    Start("translit.zltlang");
    QList<QUrl> opened;
    Guide::SetUrlOpenerForTesting([&](const QUrl& url) { opened << url; });
    MainWindow& window = guide_->window();
    QAction* help = window.findChild<QAction*>(QStringLiteral("ActHelp"));
    QVERIFY(help != nullptr);
    const struct {
      const char* file;
      int number;
      const char* help;
      const char* tip;
    } cases[] = {
        {"translit.zltlang", 6049, "Zeltravia_VEDE_6049.chm", "Sovet 6049"},
        {"english.zltlang", 1033, "Zeltravia_VEDE.chm", "Sovet"},
    };
    for (const auto& c : cases) {
      guide_->ApplyLanguageEntry(EntryOf(c.file));
      QCOMPARE(LanguageNumber(), c.number);
      QVERIFY(help->isEnabled());
      opened.clear();
      help->trigger();
      QCOMPARE(opened.size(), 1);
      QCOMPARE(opened[0].fileName(), QString::fromLatin1(c.help));
      QString tip;
      SetModalAnswerer([&](QDialog& dialog) {
        tip = dialog.findChild<QTextBrowser*>(QStringLiteral("WBTip"))->toPlainText();
        return int(QDialog::Rejected);
      });
      window.ShowTipsWindow();
      SetModalAnswerer({});
      QCOMPARE(tip.trimmed(), QString::fromLatin1(c.tip));
    }

    // No help file at all: the item is off.
    QVERIFY(QFile::remove(Path("Zeltravia_VEDE.chm")));
    guide_->ApplyLanguageEntry(EntryOf("english.zltlang"));
    QVERIFY(!help->isEnabled());

    // The download sends the number in effect (none for Russian).
    LangServer server("1\r\n1\r\n-\r\n");
    qputenv("ZLT_UPDATE_SERVER", server.address());
    guide_->ApplyLanguageEntry(EntryOf("translit.zltlang"));
    bool asked = false;
    SetModalAnswerer([&asked](QDialog& dialog) {
      if (dialog.objectName() != QStringLiteral("TUpdateForm")) return int(QDialog::Rejected);
      auto& wizard = static_cast<UpdateWizard&>(dialog);
      dialog.findChild<QRadioButton*>(QStringLiteral("RBInternet"))->setChecked(true);
      dialog.findChild<QLineEdit*>(QStringLiteral("ELogin"))->setText(QStringLiteral("zritel"));
      dialog.findChild<QLineEdit*>(QStringLiteral("EPass"))->setText(QStringLiteral("parol"));
      dialog.findChild<QPushButton*>(QStringLiteral("BtnNext"))->click();
      // The channel list's request answered: the wizard moves on.
      asked = QTest::qWaitFor(
          [&] { return wizard.page() != UpdateWizard::kMain && wizard.page() != UpdateWizard::kInternet; }, 30000);
      return int(QDialog::Rejected);
    });
    window.OpenUpdateWizard();
    SetModalAnswerer({});
    QVERIFY(asked);
    const std::vector<std::string> langs = server.langs();
    QVERIFY(!langs.empty());
    QCOMPARE(langs.front(), std::string("6049"));
  }
};

QTEST_MAIN(LanguageUiTest)
#include "language_test.moc"
