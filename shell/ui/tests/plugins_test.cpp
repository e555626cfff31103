// Widget tests of the plug-ins under the offscreen platform: the "Плагины"
// menu and the plug-in panel, activation and the deferred destroy of the
// library manager, and the guide's exported functions that need Qt. The
// plug-ins are real libraries built from tests/window_plugin.cpp; each test
// copies the ones it needs into the Plugins folder of its own temporary
// folder, which is the guide's program and data folder (XDG_* point at
// temporary folders). Problems the guide reports are collected instead of
// printed.

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "plugins/export_source.h"
#include "plugins/include/zlt_plugin.h"
#include "plugins/plugin_log.h"
#include "plugins/plugin_registry.h"
#include "plugins/ui/lib_mgr.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/tests/guide_fixture.h"
#include "tvdata/pictures.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/zones.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

// Builds the path of a test plug-in from the ZLT_TEST_PLUGIN_DIR macro, the name and ".plg".
// AddPlugins copies from there into the test's own Plugins folder, so the guide only ever loads
// the copies.
QString TestPlugin(const QString& name) {
  return QStringLiteral(ZLT_TEST_PLUGIN_DIR "/") + name + QStringLiteral(".plg");
}

// The window a plug-in's Execute made (tests/window_plugin.cpp), by title.
QWidget* PluginWindow(const QString& name) {
  // Scans every top-level widget instead of asking the manager, so it still finds a window the
  // manager has already dropped and returns null only once the window is destroyed. Two plug-in
  // windows open at once are told apart by their title.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("TestPluginWindow") && w->windowTitle() == name) return w;
  return nullptr;
}

// Reads a counter that the test plug-in keeps as a dynamic property of the application, named
// after the plug-in with "-closes" appended. An unset property converts to 0.
int OwnCloses(const char* name) { return qApp->property((std::string(name) + "-closes").c_str()).toInt(); }

}  // namespace

// In init, each test gets a fresh folder, an empty problem list and an answerer that accepts every
// dialog. In cleanup, the guide is destroyed before the answerer, the log sink and the folder go,
// so whatever the guide's end reports or asks is still handled.
class PluginsTest : public QObject {
  Q_OBJECT

 private:
  // The program and data folder of one test, removed last in cleanup, after the guide that uses
  // it.
  std::unique_ptr<GuideFolder> dir_;
  // Made by Start. Several tests reset it themselves to check the guide's end, so cleanup may find
  // it already empty.
  std::unique_ptr<Guide> guide_;
  // Every line the plug-in log sink received during the current test.
  QStringList problems_;

  std::string Folder() const { return dir_->Folder(); }
  QString PluginsFolder() const { return dir_->filePath(QStringLiteral("Plugins")); }

  // QVERIFY in a void helper returns only from the helper, so after a failed copy the calling test
  // carries on.
  void AddPlugins(const QStringList& names) {
    QVERIFY(QDir().mkpath(PluginsFolder()));
    for (const QString& name : names)
      QVERIFY(QFile::copy(TestPlugin(name), PluginsFolder() + '/' + name + QStringLiteral(".plg")));
  }
  // The exact path the guide sees for a copied plug-in. Registry entries, manager calls and log
  // lines are compared against this string.
  QString PathOf(const QString& name) const { return PluginsFolder() + '/' + name + QStringLiteral(".plg"); }

  // The settings and the database must be on disk before StartGuide reads them. The window is
  // shown because later checks use isVisible, which stays false under a hidden window. Returns
  // false rather than verifying, so callers wrap it in QVERIFY.
  bool Start(const QString& settings = QStringLiteral("[Setup]\nZone=6\n")) {
    if (!dir_->WriteSettings(settings)) return false;
    dir_->WriteDatabase();
    if (!StartGuide(guide_, Folder(), "16.12.2026 20:15")) return false;
    guide_->window().show();
    return true;
  }
  MainWindow& Window() { return guide_->window(); }
  // These lookups go by object name and return null if the name changes in the main window.
  QMenu* PluginMenu() { return Window().findChild<QMenu*>(QStringLiteral("MenuPlugin")); }
  QToolBar* PluginBar() { return Window().findChild<QToolBar*>(QStringLiteral("TBPlugin")); }
  QFrame* PluginPanel() { return Window().findChild<QFrame*>(QStringLiteral("PluginPanel")); }
  // The plug-ins' items of "Плагины", in menu order, by caption.
  QStringList MenuCaptions() {
    // Only actions named "ActPlugin" count, which leaves out the separator and the panel item
    // after the plug-ins.
    QStringList captions;
    for (QAction* a : PluginMenu()->actions())
      if (a->objectName() == QStringLiteral("ActPlugin")) captions << a->text();
    return captions;
  }
  // The toolbar holds other buttons as well. widgetForAction gives null for an action without a
  // widget, hence the check before the name test.
  QStringList ButtonCaptions() {
    QStringList captions;
    for (QAction* a : PluginBar()->actions()) {
      auto* button = qobject_cast<QToolButton*>(PluginBar()->widgetForAction(a));
      if (button != nullptr && button->objectName() == QStringLiteral("BtnPlugin")) captions << button->text();
    }
    return captions;
  }
  // Returns the first plug-in item with that caption, or null. Callers that skip the null check
  // rely on the plug-in having been accepted.
  QAction* Item(const QString& caption) {
    for (QAction* a : PluginMenu()->actions())
      if (a->objectName() == QStringLiteral("ActPlugin") && a->text() == caption) return a;
    return nullptr;
  }
  // Visibility is read from the menu's action because the QMenu itself stays hidden until it pops
  // up.
  bool MenuShown() { return PluginMenu()->menuAction()->isVisible(); }

 private slots:
  // Points the XDG folders at temporary ones once for the whole run, so the guide's per-user files
  // stay out of the real home.
  void initTestCase() {
    UseTemporaryXdgHomes(QStringLiteral("zlt-plugins-test"));
  }

  void init() {
    dir_ = std::make_unique<GuideFolder>();
    QVERIFY(dir_->isValid());
    problems_.clear();
    // Removes every "-closes" counter left by an earlier test, since setting a dynamic property to
    // an invalid QVariant deletes it.
    for (const QByteArray& name : qApp->dynamicPropertyNames())
      if (name.endsWith("-closes")) qApp->setProperty(name.constData(), QVariant());
    // The sink captures this and writes into problems_. cleanup removes it together with the
    // test's other hooks.
    SetPluginLogSink([this](const std::string& line) { problems_ << QString::fromStdString(line); });
    // Any dialog the guide opens modally is accepted at once, so no test waits on one.
    SetModalAnswerer([](QDialog& dialog) {
      dialog.accept();
      return int(QDialog::Accepted);
    });
  }

  // The guide goes first while the sink and answerer are still set; the folder goes last.
  void cleanup() {
    guide_.reset();
    SetModalAnswerer({});
    SetPluginLogSink({});
    dir_.reset();
  }

  // -------------------------------------------------------------------------
  // The menu and the panel

  void noPluginsHideTheMenuAndThePanel_data() {
    // Rows give the plug-ins to copy, whether the Plugins folder exists, and whether menu, button
    // and panel should show.
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no folder") << QStringList{} << false << false;
    QTest::newRow("empty folder") << QStringList{} << true << false;
    // A plug-in refused for its interface version counts as none, so the menu must hide just as
    // for an empty folder.
    QTest::newRow("only a refused one") << QStringList{QStringLiteral("window_version2")} << true << false;
    QTest::newRow("one plug-in") << QStringList{QStringLiteral("window_a")} << true << true;
  }
  void noPluginsHideTheMenuAndThePanel() {
    QFETCH(QStringList, plugins);
    QFETCH(bool, folder);
    QFETCH(bool, shown);
    // With no folder, AddPlugins is skipped and the Plugins folder is never created.
    if (folder) AddPlugins(plugins);
    // "Panel" asks for the panel on the right whatever happens.
    QVERIFY(Start(QStringLiteral("[Setup]\nZone=6\n[Plugins]\nPanel=2\n")));
    // The menu, its toolbar button and the panel must all show or all hide together.
    QCOMPARE(MenuShown(), shown);
    QCOMPARE(Window().findChild<QToolButton*>(QStringLiteral("BtnMenuPlugin"))->isVisible(), shown);
    QCOMPARE(PluginPanel()->isVisible(), shown);
  }

  // Panel=0 starts with the panel hidden although a plug-in exists. Choosing a side from the
  // submenu must show it.
  void thePanelFollowsItsMenu() {
    AddPlugins({QStringLiteral("window_a")});
    QVERIFY(Start(QStringLiteral("[Setup]\nZone=6\n[Plugins]\nPanel=0\n")));
    QVERIFY(MenuShown());
    QVERIFY(!PluginPanel()->isVisible());
    // value(0) gives null instead of failing when there is no submenu, and the next check catches
    // that.
    auto* side = PluginMenu()->findChildren<QMenu*>().value(0);
    QVERIFY(side != nullptr);
    // Relies on the order of the submenu's actions.
    side->actions().at(1)->trigger();  // "Слева"
    QVERIFY(PluginPanel()->isVisible());
    // QTRY is used because the layout settles from the event loop. The panel's x being left of the
    // splitter's means it sits on the left.
    QTRY_VERIFY(PluginPanel()->x() < Window().findChild<QWidget*>(QStringLiteral("Splitter"))->x());
  }

  // window_b comes first although it was copied second. The registry, the menu and the toolbar
  // must all agree on that order.
  void theNewestPluginComesFirst() {
    AddPlugins({QStringLiteral("window_a"), QStringLiteral("window_b")});
    // A picture of its own beside A; B takes the guide's.
    QImage red(22, 22, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(PluginsFolder() + QStringLiteral("/window_a.png")));
    QVERIFY(Start());
    QCOMPARE(MenuCaptions(), (QStringList{QStringLiteral("window_b"), QStringLiteral("window_a")}));
    QCOMPARE(ButtonCaptions(), (QStringList{QStringLiteral("window_b"), QStringLiteral("window_a")}));
    const PluginRegistry& registry = Window().plugins();
    QCOMPARE(registry.Count(), 2);
    QCOMPARE(QString::fromStdString(registry.At(0).path), PathOf(QStringLiteral("window_b")));
    QCOMPARE(QString::fromStdString(registry.At(1).path), PathOf(QStringLiteral("window_a")));
    // The two fixed items stay last.
    const QList<QAction*> items = PluginMenu()->actions();
    // The count is two plug-in items, then the separator, then the panel item. An item placed
    // after the fixed ones would shift these indices.
    QCOMPARE(items.size(), 4);
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3]->text(), QStringLiteral("Панель плагинов"));

    QAction* a = Item(QStringLiteral("window_a"));
    // The tooltip is the caption on the first line, followed by the description the test plug-in
    // gives.
    QCOMPARE(a->toolTip(), QStringLiteral("window_a\nfirst line"));
    QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    QCOMPARE(a->icon().pixmap(22).toImage().pixelColor(11, 11), QColor(Qt::red));
    const QColor other = Item(QStringLiteral("window_b"))->icon().pixmap(22).toImage().pixelColor(11, 11);
    // B has no picture of its own, so its icon comes from the guide: it must be anything visible
    // that is not red.
    QVERIFY(other.alpha() > 0 && other != QColor(Qt::red));
    QVERIFY(problems_.isEmpty());
  }

  // Four files must each be left out with exactly one log line: three plug-ins built to fail in
  // different ways, and one file that is no library at all.
  void badPluginsAreLeftOutWithOneLineEach() {
    const QStringList bad{QStringLiteral("window_version2"), QStringLiteral("window_no_info"),
                          QStringLiteral("window_unresolved")};
    AddPlugins(bad + QStringList{QStringLiteral("window_a")});
    // A text file with the .plg extension, to go through the load failure.
    QFile junk(PluginsFolder() + QStringLiteral("/junk.plg"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library\n");
    junk.close();

    QVERIFY(Start());
    QCOMPARE(MenuCaptions(), QStringList{QStringLiteral("window_a")});
    // One line for each bad file and none for window_a.
    QCOMPARE(problems_.size(), 4);
    for (const QString& name : bad + QStringList{QStringLiteral("junk")}) {
      const QString path = PathOf(name);
      // Exactly one collected line must contain "plug-in <path>:", so a file reported twice fails
      // here.
      QCOMPARE(problems_.filter(QStringLiteral("plug-in ") + path + QStringLiteral(":")).size(), 1);
    }
    // Only two of the failures are also checked by their reason text; the other two are checked
    // only by path.
    QVERIFY(problems_.filter(QStringLiteral("interface version 2")).size() == 1);
    QVERIFY(problems_.filter(QStringLiteral("has no PluginInfo")).size() == 1);
  }

  // window_auto asks to start with the guide. Its window is open, its item checked and its library
  // loaded before any click.
  void autoStartOpensItsWindowAtStart() {
    AddPlugins({QStringLiteral("window_auto")});
    QVERIFY(Start());
    QWidget* window = PluginWindow(QStringLiteral("window_auto"));
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(Item(QStringLiteral("window_auto"))->isChecked());
    QVERIFY(Window().plugin_manager()->IsLoaded(PathOf(QStringLiteral("window_auto")).toStdString()));
  }

  // -------------------------------------------------------------------------
  // Activation and the windows' end

  void aCheckedItemClickedClosesTheWindowAndTheItemFollowsTheWindow() {
    AddPlugins({QStringLiteral("window_a")});
    QVERIFY(Start());
    QAction* item = Item(QStringLiteral("window_a"));
    auto* button = qobject_cast<QToolButton*>(PluginBar()->widgetForAction(item));
    TLibMgr* manager = Window().plugin_manager();
    const std::string path = PathOf(QStringLiteral("window_a")).toStdString();

    // Triggering the unchecked item checks it and opens the window.
    item->trigger();
    // A QPointer turns null when its widget is destroyed, which is how the deferred deletion is
    // seen below.
    QPointer<QWidget> window = PluginWindow(QStringLiteral("window_a"));
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(item->isChecked());
    QVERIFY(button->isChecked());
    // What the plug-in read through the guide's functions (the template
    // database: two channels, one group, no reminders).
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("LInfo"))->text(),
             QStringLiteral("Северный,Панорама|Избранное|0"));
    // Activated again while open: the same window comes forward.
    QCOMPARE(manager->Activate(path), TLibMgr::Activation::kBroughtForward);

    item->trigger();  // checked -> unchecked: close
    // The window is hidden at once but still alive. Destroying it and unloading the library wait
    // for the event loop.
    QVERIFY(!window->isVisible());
    QVERIFY(window != nullptr);  // destroyed later, from the event loop
    QTRY_VERIFY(window.isNull());
    QVERIFY(!item->isChecked());
    // With its only plug-in unloaded, the manager reports no helper either.
    QVERIFY(!manager->IsLoaded(path));
    QVERIFY(!manager->HasHelper());

    // A window closed by itself unchecks its item and raises its button.
    button->click();
    window = PluginWindow(QStringLiteral("window_a"));
    QVERIFY(window != nullptr);
    QVERIFY(item->isChecked());
    // The window's own close handler runs. Right after it the item is still checked, and it only
    // follows once the event loop has run, which QTRY waits for.
    window->close();
    QVERIFY(item->isChecked());
    QTRY_VERIFY(!item->isChecked());
    QVERIFY(!button->isChecked());
    QVERIFY(window.isNull());
    QVERIFY(!manager->IsLoaded(path));
    // One close came through the item and one from the window itself.
    QCOMPARE(OwnCloses("window_a"), 2);  // the window's own handler ran each time
  }

  // window_stubborn's handler counts the close but refuses it here. The window, its checked item
  // and its library must all stay, while a later close succeeds.
  void aWindowThatRefusesStaysAndItsLibraryWithIt() {
    AddPlugins({QStringLiteral("window_stubborn")});
    QVERIFY(Start());
    QAction* item = Item(QStringLiteral("window_stubborn"));
    item->trigger();
    QPointer<QWidget> window = PluginWindow(QStringLiteral("window_stubborn"));
    QVERIFY(window != nullptr);
    const int before = OwnCloses("window_stubborn");
    window->close();
    QCOMPARE(OwnCloses("window_stubborn"), before + 1);
    // A short wait lets any deferred destroy run, so the checks below would see it if the refusal
    // were ignored.
    QTest::qWait(50);
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(item->isChecked());
    QVERIFY(Window().plugin_manager()->IsLoaded(PathOf(QStringLiteral("window_stubborn")).toStdString()));
    window->close();
    QTRY_VERIFY(window.isNull());
    QVERIFY(!item->isChecked());
  }

  // Two plug-ins load but give no window: Execute returns null in one and is missing in the other.
  // Each must be unloaded at once with one log line.
  void pluginsWithoutAWindowAreUnloadedAndSaySo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    QTest::newRow("null window") << QStringLiteral("window_null") << QStringLiteral("Execute returned no window");
    QTest::newRow("no Execute") << QStringLiteral("window_no_execute") << QStringLiteral("has no Execute");
  }
  void pluginsWithoutAWindowAreUnloadedAndSaySo() {
    QFETCH(QString, name);
    QFETCH(QString, problem);
    AddPlugins({name});
    QVERIFY(Start());
    QAction* item = Item(name);
    QVERIFY(item != nullptr);
    item->trigger();
    QVERIFY(PluginWindow(name) == nullptr);
    QVERIFY(!Window().plugin_manager()->IsLoaded(PathOf(name).toStdString()));
    // The whole line, prefix included, is compared, which also fixes the log format.
    QCOMPARE(problems_, QStringList{QStringLiteral("Zeltravia_VEDE: plug-in ") + PathOf(name) + ": " + problem});
    // A failed activation does not uncheck the item.
    QVERIFY(item->isChecked());  // as the click left it
  }

  // Exit closes every plug-in window without waiting for the event loop. The QPointers are null
  // right after and nothing stays loaded.
  void theGuidesCloseClosesEveryPluginWindow() {
    AddPlugins({QStringLiteral("window_a"), QStringLiteral("window_b")});
    QVERIFY(Start());
    Item(QStringLiteral("window_a"))->trigger();
    Item(QStringLiteral("window_b"))->trigger();
    QPointer<QWidget> a = PluginWindow(QStringLiteral("window_a"));
    QPointer<QWidget> b = PluginWindow(QStringLiteral("window_b"));
    QVERIFY(a != nullptr && b != nullptr);
    QCOMPARE(Window().plugin_manager()->LoadedCount(), 2);
    guide_->Exit();
    QVERIFY(a.isNull());
    QVERIFY(b.isNull());
    QCOMPARE(Window().plugin_manager()->LoadedCount(), 0);
  }

  // ClosePlugins returns false when a window refuses, yet destroying the guide removes the window
  // anyway.
  void theGuidesEndDestroysWhatIsStillOpen() {
    AddPlugins({QStringLiteral("window_stubborn")});
    QVERIFY(Start());
    Item(QStringLiteral("window_stubborn"))->trigger();
    QPointer<QWidget> window = PluginWindow(QStringLiteral("window_stubborn"));
    QVERIFY(window != nullptr);
    QVERIFY(!Window().ClosePlugins());  // it refused: still loaded
    QVERIFY(window != nullptr);
    guide_.reset();
    QVERIFY(window.isNull());
  }

  // -------------------------------------------------------------------------
  // The plug-in that comes with the guide

  void theRemindersPluginListsTheGuidesReminders() {
    // The reminders plug-in and its picture are taken from the program's build output, not from
    // the test plug-ins.
    QVERIFY(QDir().mkpath(PluginsFolder()));
    const QString shipped = qEnvironmentVariable("ZLT_TEST_BIN_DIR") + QStringLiteral("/Plugins/Reminders");
    for (const char* extension : {".plg", ".png"})
      QVERIFY(QFile::copy(shipped + extension, PluginsFolder() + QStringLiteral("/Reminders") + extension));
    QVERIFY(Start());
    TTVBase& tv = *guide_->tv();
    const std::vector<Oid> channels = tv.lChanel().ElementOids();
    // Relies on the template database's channel order: Северный first, Панорама second.
    auto north = LoadTvObject<tChanel>(tv, channels.at(0));
    auto panorama = LoadTvObject<tChanel>(tv, channels.at(1));
    // A group of its own for Панорама, as an entry in zone 10.
    tGroup one(&tv);
    one.name = Utf8ToCp1251("Один");
    one.CreatePersistent();
    tv.lGroup().Append(one);
    tUserChanel entry(&tv);
    entry.name = Utf8ToCp1251("Панорама+2");
    entry.chanel->SetTarget(panorama->oid());
    entry.zone = 10;
    entry.CreatePersistent();
    one.lUserChanel->Append(entry);
    // A reminder on Северный for a programme with a picture, one through
    // the entry.
    std::unique_ptr<tPer> pictured, plain;
    // Takes the first programme of Северный whose picture has bytes. The test fails if the
    // template has none.
    for (Oid p : north->List->ElementOids()) {
      auto per = LoadTvObject<tPer>(tv, p);
      if (!PictureBytes(tv, per->picture->oid()).empty()) {
        pictured = std::move(per);
        break;
      }
    }
    QVERIFY(pictured != nullptr);
    plain = LoadTvObject<tPer>(tv, panorama->List->ElementOids().at(0));
    // One reminder is owned by a channel and one by an entry, so the list must handle both kinds
    // of owner.
    for (auto [owner, per] : {std::pair{north->oid(), pictured->oid()}, std::pair{entry.oid(), plain->oid()}}) {
      tAlarm alarm(&tv);
      alarm.owner->SetTarget(owner);
      alarm.per->SetTarget(per);
      alarm.CreatePersistent();
      tv.lAlarm().Append(alarm);
    }

    // Found by the caption the plug-in supplies, not by its file name.
    QAction* item = Item(QStringLiteral("Список напоминаний"));
    QVERIFY(item != nullptr);
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    QCOMPARE(item->toolTip(),
             QStringLiteral("Напоминания\nВсе напоминания: время, канал и передача\nМожно выбрать группу каналов"));
    item->trigger();
    // WindowOf gives the open window of a library, looked up by path.
    QWidget* window = Window().plugin_manager()->WindowOf(PathOf(QStringLiteral("Reminders")).toStdString());
    QVERIFY(window != nullptr);
    QCOMPARE(window->objectName(), QStringLiteral("TReminderListForm"));
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("LBAlarms"));
    auto* groups = window->findChild<QComboBox*>(QStringLiteral("CBGroup"));
    QVERIFY(list != nullptr && groups != nullptr);

    // Column 1 of each row holds the channel or entry name.
    auto rows = [&] {
      QStringList out;
      for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(1);
      return out;
    };
    QCOMPARE(list->topLevelItemCount(), 2);
    // The entry's row must contain the programme's start converted to zone 10 with ToZoneTime and
    // formatted as the list shows it.
    const int through_entry = rows().indexOf(QStringLiteral("Панорама+2"));
    QVERIFY(through_entry >= 0);
    // Shown in the entry's zone: two hours after the stored time.
    const QString shown = QString::fromStdString(FormatDateTime("dd.mm  hh:nn", ToZoneTime(plain->dBegin, 10)));
    QVERIFY2(list->topLevelItem(through_entry)->text(0).contains(shown),
             qPrintable(list->topLevelItem(through_entry)->text(0) + " / " + shown));

    QStringList group_names;
    for (int i = 0; i < groups->count(); ++i) group_names << groups->itemText(i);
    // "Все каналы" comes first, then the database's groups in their order, including the new one.
    QCOMPARE(group_names, (QStringList{"Все каналы", "Избранное", "Один"}));
    // Index 2 is "Один", which holds only the entry; index 1 holds the channel.
    groups->setCurrentIndex(2);
    QCOMPARE(rows(), QStringList{"Панорама+2"});
    groups->setCurrentIndex(1);  // Северный is a channel of "Избранное"
    QCOMPARE(rows(), QStringList{"Северный"});
    // Selecting the Северный reminder, whose programme has a picture, makes the picture label
    // show.
    list->setCurrentItem(list->topLevelItem(0));
    QVERIFY(window->findChild<QLabel*>(QStringLiteral("LPicture"))->isVisible());

    // Triggering again unchecks and closes; the unload follows from the event loop.
    item->trigger();
    QTRY_VERIFY(!Window().plugin_manager()->IsLoaded(PathOf(QStringLiteral("Reminders")).toStdString()));
  }

  // -------------------------------------------------------------------------
  // The library manager on its own

  void theManagerDestroysLaterAndTellsBeforeAndAfter() {
    AddPlugins({QStringLiteral("window_a")});
    QWidget application;
    TLibMgr manager(&application);
    const std::string path = PathOf(QStringLiteral("window_a")).toStdString();
    QStringList told;
    // Both callbacks record whether the window still exists: the "before" one must see it, the
    // "after" one must not.
    manager.SetBeforeDestroy([&](const std::string& p) {
      told << QStringLiteral("before ") + QString::fromStdString(p) +
                  (PluginWindow(QStringLiteral("window_a")) != nullptr ? " (window there)" : " (window gone)");
    });
    manager.SetAfterDestroy([&](const std::string& p) {
      told << QStringLiteral("after ") + QString::fromStdString(p) +
                  (PluginWindow(QStringLiteral("window_a")) != nullptr ? " (window there)" : " (window gone)");
    });
    // There is no helper before the first activation. kShown is the answer for a newly opened
    // window.
    QVERIFY(!manager.HasHelper());
    QCOMPARE(manager.Activate(path), TLibMgr::Activation::kShown);
    QVERIFY(manager.HasHelper());
    QPointer<QWidget> window = manager.WindowOf(path);
    QVERIFY(window != nullptr);
    // The window's parent is the given widget, yet it is still a top-level window of its own.
    QCOMPARE(window->parentWidget(), &application);
    QVERIFY(window->isWindow());

    // Deactivate only starts the close. Nothing is told yet and the window lives until the event
    // loop runs.
    manager.Deactivate(path);
    QVERIFY(window != nullptr);
    QVERIFY(told.isEmpty());
    QVERIFY(manager.WindowOf(path) == nullptr);  // closing: no longer "open"
    QTRY_VERIFY(window.isNull());
    const QString p = QString::fromStdString(path);
    QCOMPARE(told, (QStringList{"before " + p + " (window there)", "after " + p + " (window gone)"}));
    QCOMPARE(manager.LoadedCount(), 0);
    QVERIFY(!manager.HasHelper());
  }

  void aWindowThePluginDeletesIsDroppedToo() {
    AddPlugins({QStringLiteral("window_a")});
    QWidget application;
    TLibMgr manager(&application);
    const std::string path = PathOf(QStringLiteral("window_a")).toStdString();
    int after = 0;
    manager.SetAfterDestroy([&](const std::string&) { ++after; });
    QCOMPARE(manager.Activate(path), TLibMgr::Activation::kShown);
    // The window is deleted from outside the manager. The manager drops it and unloads the
    // library, again only from the event loop.
    delete manager.WindowOf(path);
    QVERIFY(manager.IsLoaded(path));  // not while the deleting code may run
    QTRY_VERIFY(!manager.IsLoaded(path));
    QCOMPARE(after, 1);
  }

  // For a path that does not exist, Activate gives kNotLoaded, logs one line ending in the
  // loader's message, and makes no helper.
  void aLibraryThatCannotLoadIsReported() {
    QWidget application;
    TLibMgr manager(&application);
    const std::string path = dir_->filePath(QStringLiteral("gone.plg")).toStdString();
    QCOMPARE(manager.Activate(path), TLibMgr::Activation::kNotLoaded);
    QCOMPARE(problems_.size(), 1);
    QVERIFY(problems_[0].startsWith(QStringLiteral("Zeltravia_VEDE: plug-in ") + QString::fromStdString(path) +
                                    QStringLiteral(": cannot be loaded: ")));
    QVERIFY(!manager.HasHelper());
  }

  // -------------------------------------------------------------------------
  // The exported functions that need Qt, called as a plug-in calls them

  void picturesComeDecodedAndAnEmptyOneIsNothing() {
    // The exported picture functions are called directly and read the database the guide exports.
    QVERIFY(Start());
    TTVBase* tv = guide_->tv();
    QVERIFY(tv != nullptr);
    // The reference image is the stored bytes decoded by QImage, compared in ARGB32 with what the
    // function fills in, in rows of Width*4 bytes.
    const Oid first = tv->lChanel().ElementOids().at(0);
    const Oid logo = LoadTvObject<tChanel>(*tv, first)->logo->oid();
    QImage expected;
    const std::string bytes = PictureBytes(*tv, logo);
    QVERIFY(expected.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size())));

    // Zero-initialised, so the first call finds no pixels to release.
    zltBitmap bitmap{};
    GetChannelLogo(logo, &bitmap);
    QCOMPARE(bitmap.Width, expected.width());
    QCOMPARE(bitmap.Height, expected.height());
    const QImage got(reinterpret_cast<const uchar*>(bitmap.Pixels), bitmap.Width, bitmap.Height, bitmap.Width * 4,
                     QImage::Format_ARGB32);
    QCOMPARE(got, expected.convertToFormat(QImage::Format_ARGB32));

    // A new channel gets a logo object with no bytes, and that logo comes back as 0x0 with null
    // pixels.
    tChanel empty(tv);
    empty.name = "Empty";
    empty.CreatePersistent();
    QVERIFY(empty.logo->oid() != kNullOid);
    GetChannelLogo(empty.logo->oid(), &bitmap);  // releases the pixels it replaces
    QCOMPARE(bitmap.Width, 0);
    QCOMPARE(bitmap.Height, 0);
    QVERIFY(bitmap.Pixels == nullptr);
    // kNullOid also gives an empty bitmap.
    GetCastPicture(kNullOid, &bitmap);
    QCOMPARE(bitmap.Width, 0);

    // No bitmap: nothing happens; no database: the bitmap stays as it is.
    GetChannelLogo(logo, nullptr);
    // The same logo object is read through GetCastPicture, which fills the bitmap again.
    GetCastPicture(logo, &bitmap);
    QCOMPARE(bitmap.Width, expected.width());
    // With the export database cleared, the call leaves the bitmap untouched, so its width stays
    // the logo's.
    SetExportDatabase({});
    GetChannelLogo(empty.logo->oid(), &bitmap);
    QCOMPARE(bitmap.Width, expected.width());
    // The caller releases the pixels of the last bitmap that was filled.
    zltFreeBitmapPixels(&bitmap);
  }

  // The bounds come from the main window's frame geometry, with Right as left plus width and
  // Bottom as top plus height.
  void theWindowsPlaceFontAndColours() {
    QVERIFY(Start());
    zltRect rect{};
    GetZLTBoundsRect(&rect);
    const QRect frame = Window().frameGeometry();
    QCOMPARE(rect.Left, frame.left());
    QCOMPARE(rect.Top, frame.top());
    QCOMPARE(rect.Right, frame.left() + frame.width());
    QCOMPARE(rect.Bottom, frame.top() + frame.height());

    // GetTVFont replaces *name, so the test passes in a malloc'd buffer and frees the CP1251
    // string it gets back.
    char* name = static_cast<char*>(malloc(4));  // a text value, released by the call
    int32_t size = 0, height = 0;
    uint32_t color = 1;
    GetTVFont(&name, &size, &height, &color);
    // The family and point size reported must match the font of the widget named "LBTV".
    const QFont font = Window().findChild<QWidget*>(QStringLiteral("LBTV"))->font();
    QCOMPARE(QString::fromStdString(Cp1251ToUtf8(name)), font.family());
    QCOMPARE(size, font.pointSize());
    QVERIFY(height < 0);
    QCOMPARE(color, 0u);  // black text
    free(name);
    // With all pointers null, the call must simply return.
    GetTVFont(nullptr, nullptr, nullptr, nullptr);

    // The standard look, 0x00BBGGRR.
    QCOMPARE(GetColorSelected(), 0xF0CAA6u);
    QCOMPARE(GetColorTVNow(), 0xFF0000u);
    QCOMPARE(GetColorTVOld(), 0x808080u);
    QCOMPARE(GetColorBackground(), 0xFFFFFFu);
    QCOMPARE(GetColorTV(), 0xFFFFFFu);
    QCOMPARE(GetColorPanels(), 0xFCF6F2u);
    QCOMPARE(GetColorFrame(), 0xDEC3ADu);

    // After the guide: no window to read, the standard look, nothing on the screen.
    guide_.reset();
    // With the guide gone there is no window, so the rect has zero width and the colours fall back
    // to the standard look.
    GetZLTBoundsRect(&rect);
    QCOMPARE(rect.Right - rect.Left, 0);
    QCOMPARE(GetColorSelected(), 0xF0CAA6u);
  }
};

// QTEST_MAIN makes the application and runs each private slot as a test, with init and cleanup
// around every one.
QTEST_MAIN(PluginsTest)
#include "plugins_test.moc"
