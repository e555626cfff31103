// The main window's plug-ins: the "Плагины" items and the TBPlugin buttons
// over the registry, activation through the library manager, and the host
// the guide's exported functions read the window through.
//
// A plug-in's menu item and its button are one checkable action, shown in
// both places, so the two never disagree; position i of the menu, of the
// tool bar and of the registry is the same plug-in.

#include <QAction>
#include <QFrame>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "plugins/export_source.h"
#include "plugins/plugin_log.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_scan.h"
#include "plugins/ui/lib_mgr.h"
#include "plugins/ui/plugin_host.h"
#include "plugins/ui/plugin_icon.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/text.h"

namespace zlt::ui {

namespace {

// "Плагины" ends with a separator and "Панель плагинов"; the plug-ins'
// items come before them.
constexpr int kFixedPluginItems = 2;

}  // namespace

void MainWindow::ServePlugins() {
  SetExportDatabase([this] { return guide_.tv(); });
  PluginHost host;
  host.bounds = [this] { return frameGeometry(); };
  host.list_font = [this] { return lists_widgets_[0]->font(); };
  host.list_text = [this] { return elements_.text; };
  host.colours = [this] {
    PluginColours c;
    c.background = elements_.content;
    c.panels = elements_.frame_fill;
    c.frame = elements_.frame_line;
    c.selected = colours_.selection;
    c.tv_now = colours_.current;
    c.tv = elements_.lists;
    c.tv_old = colours_.past;
    return c;
  };
  SetPluginHost(std::move(host));
}

void MainWindow::ReleasePlugins() {
  // Plug-in windows go first: they may still read through the host.
  lib_mgr_.reset();
  SetPluginHost({});
  SetExportDatabase({});
}

void MainWindow::RegisterPlugins() {
  if (lib_mgr_ == nullptr) lib_mgr_ = std::make_unique<TLibMgr>(this);
  ServePlugins();

  plugin_registry_->Clear();
  const QList<QAction*> items = menu_plugin_->actions();
  for (qsizetype i = 0; i + kFixedPluginItems < items.size(); ++i) delete items[i];  // leaves menu and bar
  plugin_bar_->clear();

  for (const std::string& path : FindPluginFiles(guide_.folders().SearchPath("Plugins"))) RegisterPlugin(path);
  SetPluginsLoaded(plugin_registry_->Count() > 0);
}

void MainWindow::RegisterPlugin(const std::string& path) {
  std::string problem;
  const std::optional<PluginDescription> plugin = DescribePlugin(path, &problem);
  if (!plugin) {
    ReportPluginProblem(path, problem + "; left out");
    return;
  }
  plugin_registry_->Add(*plugin);

  auto* item = new QAction(FromCp(plugin->caption), this);
  item->setObjectName(QStringLiteral("ActPlugin"));
  item->setCheckable(true);
  item->setToolTip(FromCp(plugin->hint));
  item->setIcon(PluginIcon(path));
  item->setShortcut(QKeySequence::fromString(QString::fromStdString(ShortCutText(plugin->short_cut)),
                                             QKeySequence::PortableText));
  const QList<QAction*> items = menu_plugin_->actions();
  menu_plugin_->insertAction(items.value(0), item);
  plugin_bar_->insertAction(plugin_bar_->actions().value(0), item);
  // The shortcut works while the main window is active, whether or not the
  // plug-in panel shows.
  addAction(item);
  if (auto* button = qobject_cast<QToolButton*>(plugin_bar_->widgetForAction(item))) {
    button->setObjectName(QStringLiteral("BtnPlugin"));
    button->setFixedSize(plugin_bar_->iconSize() + QSize(6, 6));  // 28 x 28
  }
  connect(item, &QAction::triggered, this, [this, item](bool checked) { PluginClicked(item, checked); });

  if (plugin->auto_start) item->trigger();
}

void MainWindow::PluginClicked(QAction* item, bool checked) {
  const int index = int(menu_plugin_->actions().indexOf(item));
  if (index < 0 || index >= plugin_registry_->Count() || lib_mgr_ == nullptr) return;
  const std::string path = plugin_registry_->At(index).path;
  if (!checked) {
    lib_mgr_->Deactivate(path);
    return;
  }
  lib_mgr_->SetAfterDestroy([this](const std::string& closed) { PluginClosed(closed); });
  // A plug-in that gives no window leaves its item as the click left it.
  lib_mgr_->Activate(path);
}

void MainWindow::PluginClosed(const std::string& path) {
  const int index = plugin_registry_->IndexOf(path);
  if (index < 0) return;
  if (QAction* item = menu_plugin_->actions().value(index)) item->setChecked(false);
}

bool MainWindow::ClosePlugins() { return lib_mgr_ == nullptr || lib_mgr_->CloseAll(); }

}  // namespace zlt::ui
