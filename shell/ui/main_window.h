#pragma once
// ZeltraviaVEDE, the guide's main window: the tool bar with the main menu,
// the channel panel (PanelCh: the week combo CBWeeks, the channel grid
// CGrid), the programme area (CPanel: the tab strip PB, the pages PanelTV,
// PanelNow and PanelSearch, the type filter frame PBTyp), the plug-in panel,
// the status bar with clock and date, the tray icon and the 100 ms timer.
//
// The window draws and takes input; what it shows comes from the logic
// below (ChannelPanel, ProgrammeLists, the settings model) through the
// Guide, which owns the database and the settings.

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "shell/logic/channel_panel.h"
#include "shell/logic/guide_options.h"
#include "shell/logic/guide_settings.h"
#include "shell/logic/setup_values.h"
#include "shell/logic/view_state.h"
#include "shell/ui/programme_list_view.h"
#include "shell/ui/view_colours.h"

class QAction;
class QActionGroup;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QStackedLayout;
class QTimer;
class QToolBar;
class QToolButton;

namespace zlt {
struct PanelRemoval;
class PluginRegistry;
class ProgrammeLists;
class ReminderSchedule;
}

namespace zlt::ui {

class Guide;
class ChannelGrid;
class ChannelHeader;
class DayStrip;
class NowPageBar;
class ReminderPopup;
class SettingsDialog;
class SearchPageBar;
class TabStrip;
class TLibMgr;
class TypeFilterBar;
class WeekCombo;
class PrintDialog;
class UpdateWizard;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(Guide& guide);
  ~MainWindow() override;

  // Settings into the window (the window's part of LoadSettings: menus,
  // geometry pulled into `work_area`, panel width and side, type filter,
  // fonts, page) and back (SaveSettings).
  void ApplySettings(const GuideSettings& settings, const QRect& work_area);
  void CollectSettings(GuideSettings& settings) const;

  // After a language change (main_window_language.cpp): what is made from
  // texts and state is made again (the channel panel's own rows and the now
  // page's group list, the day strip and the header, the lists, the status
  // date, the help item's state). Fixed texts, with the sizes that follow
  // them, change by themselves (text_bindings.h).
  void ApplyLanguage();
  // "Справка": the language's help file (Guide::HelpFilePath) opened by
  // the system; the item is disabled while there is none.
  void OpenHelp();

  // Reloads weeks, channel panel and the current list (after every change
  // of the database).
  void LoadingClick();
  // Switches to page 0, 1 or 2.
  void PagesClick(int page);
  int page() const { return state_.page; }
  void LoadProgrammes();
  // Types `text` into the search field and searches (the search page).
  void SearchFor(const QString& text);
  // What a click does: a channel panel row, a day strip column (the gaps
  // refused), a sort choice of the current page.
  void SelectChannelRow(int row);
  void SelectDay(int column);
  void SetSortByTime(bool by_time);

  // The show/hide toggle of the tray and the menu.
  void ToggleShown();
  // Brings the window back and to the front (a second start's hand-over).
  void ComeForward();
  bool InTray() const;
  // A click on the tray icon: the show/hide toggle, unless a dialog is open.
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);

  // Sticky edges: a moved window within 10 pixels of the work area snaps.
  void SetWorkAreaForTesting(const QRect& work_area) { work_area_for_testing_ = work_area; }

  Guide& guide() const { return guide_; }
  const ViewColours& colours() const { return colours_; }
  // The logic behind the lists (null before the first load).
  ProgrammeLists* lists() const { return lists_.get(); }
  const ViewState& view_state() const { return state_; }
  const ChannelPanel& panel() const { return panel_; }
  QSystemTrayIcon* tray() const { return tray_; }
  // The plug-in menu and panel show only when plug-ins are loaded.
  void SetPluginsLoaded(bool loaded);

  // Plug-ins (main_window_plugins.cpp). RegisterPlugins rebuilds the
  // registry, the "Плагины" items and the TBPlugin buttons from the
  // "Plugins" folders (newest at position 0 of all three) and starts the
  // plug-ins that ask for it; a plug-in left out gets one line on stderr.
  // PluginClosed unchecks the item and raises the button of the plug-in at
  // `path` (the library manager calls it when a window of it has gone).
  // ClosePlugins asks every plug-in window to close and says whether no
  // plug-in library is loaded any more (the close and the session's end).
  void RegisterPlugins();
  void PluginClosed(const std::string& path);
  bool ClosePlugins();
  const PluginRegistry& plugins() const { return *plugin_registry_; }
  TLibMgr* plugin_manager() const { return lib_mgr_.get(); }

  // Skins (main_window_skin.cpp). The list of "name=path" entries is made
  // once, on first use, from the "Skins" folders: 0 "Нет" (the system
  // look), then "Стандартный" (the built-in look) unless a skin file took
  // its place, then the skin files. ApplySkin puts an entry in force (a
  // file that cannot be read gives the standard look); ApplySkinNamed
  // takes the entry of that name, else position 1.
  const std::vector<std::string>& skin_list();
  int skin_index() const { return skin_index_; }
  void ApplySkin(int index);
  void ApplySkinNamed(const std::string& name);
  const ElementColours& elements() const { return elements_; }

  // Runs `hook` on every timer tick (after the reminder check).
  void SetTickHook(std::function<void()> hook) { tick_hook_ = std::move(hook); }
  void Tick();

  // A reminder popup for `channel`'s programme `text` at `start` (the
  // settings dialog's test passes "|"); also a desktop notification when
  // the setting asks for it and the desktop has the service.
  // `alarm`: other values than the settings' for this one popup (the
  // settings dialog's test).
  ReminderPopup* ShowReminder(const QString& channel, const QString& text, const QPixmap& logo, TDateTime start,
                              const AlarmSettings* alarm = nullptr);
  // The popups open now, oldest first.
  QList<ReminderPopup*> Popups() const;
  ReminderSchedule* reminders() const { return reminders_.get(); }

  // "Основные настройки программы" (main_window_setup.cpp): the settings
  // dialog, made on first use. ApplySetup is the window's part of its "Ok":
  // the reminders scheduled again when asked, the fonts of the channel
  // panel (rebuilt when its font changed) and of the lists, the lists
  // loaded again.
  void OpenSetup();
  SettingsDialog& setup_dialog();
  void ApplySetup(const SetupOutcome& outcome);

  // "Совет дня" (the tips' number and check box kept in the settings) and
  // "О программе...".
  void ShowTipsWindow();
  void ShowAboutBox();
  // "Менеджер каналов": the channel panel's selection remembered in the
  // settings (last_group, last_channel), a transaction begun, the channel
  // manager shown; OK commits, writes unsaved changes to disk and reloads
  // the views, anything else aborts and reloads nothing.
  void OpenChannelManager();
  // The update wizard and the removal of old weeks (main_window_update.cpp).
  // OpenUpdateWizard: the wizard (made on first use) from page 0, with
  // `file` chosen as the source when given; the views reload after an
  // import. OpenDeleteDialog: the removal dialog; the database is closed
  // while it is compacted, then opened again and the views reloaded.
  void OpenUpdateWizard(const QString& file = QString());
  void OpenDeleteDialog();
  UpdateWizard& update_wizard();

  // The ms since the process start at the first paint (0 before it), and a
  // hook run once right after that paint.
  void SetFirstPaintHook(std::function<void()> hook) { first_paint_hook_ = std::move(hook); }

  // Prints by the command line's parameters (--print-pdf and its choices)
  // to a PDF file; returns the exit code (main_window_print.cpp).
  int PrintToPdf(const GuideOptions& options);
  // "Распечатать телепрограмму" (by parameters) and the lists' "Распечатать"
  // (what the screen shows): the print dialog, created once.
  void PrintCommand(bool from_screen);
  PrintDialog* print_dialog() const { return print_dialog_.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  QWidget* BuildChannelPanel();
  QWidget* BuildProgrammeArea();
  void BuildStatusBar();
  void BuildTray();
  // The status bar's clock and date, in the language in effect.
  void UpdateClock();
  void ApplyStandardColours();
  // The colours into every element, the menus' look, the pictures anew.
  void ApplyLook();
  void RefreshMenuPictures();
  void SetChannelPanelRight(bool right);
  // The channel panel at the default "PWidth" is widened to show its own
  // rows whole in the language and channel font in effect, and fitted
  // again after a change of either, until the splitter is moved
  // (main_window_panel_width.cpp). A saved width of another value is kept.
  int FittedPanelWidth(int saved) const;
  void FitChannelPanel();
  void SetPluginPanel(int where);
  void RegisterPlugin(const std::string& path);
  void PluginClicked(QAction* item, bool checked);
  // The host the exported functions read the window through, and its end.
  void ServePlugins();
  void ReleasePlugins();
  void UpdatePagesMenu();
  void HideToTray();
  void ChannelRowSelected(int row);
  void FillNowGroups();
  void SearchRequested();
  void ListMenuRequested(int page, const QPoint& at);
  void ToggleReminderAt(int row);
  void ToggleFavouriteAt(int row);
  void ListDoubleClicked(int page, int row, const QPoint& at);
  void JumpToWeek(int row);
  void CheckReminders();
  void ChannelMenuRequested(const QPoint& at);
  void AfterPanelRemoval(const PanelRemoval& removal);
  void DeleteChannelCommand();
  void DeleteGroupCommand();
  void MoveGroupCommand(bool up);
  void CBWeeksChange(int index);
  void UpdateDayStrip();
  void UpdateHeader();
  // The current page's list shows the shown rows again (after a load or a
  // filter); Repaint only repaints.
  void FillList();
  void RepaintList();
  void UpdateListContext();
  QRect WorkArea() const;
  ViewOptions Options() const;

  Guide& guide_;
  ViewState state_;
  ChannelPanel panel_;
  std::unique_ptr<ProgrammeLists> lists_;
  std::vector<TDateTime> weeks_;
  ViewColours colours_;
  ElementColours elements_;
  std::vector<std::string> skin_list_;
  int skin_index_ = 1;

  QToolBar* tool_bar_ = nullptr;
  QMenu* menu_tv_ = nullptr;
  QMenu* menu_pages_ = nullptr;
  QMenu* menu_view_ = nullptr;   // "Вид"
  QMenu* menu_setup_ = nullptr;
  QMenu* menu_plugin_ = nullptr;
  QMenu* menu_help_ = nullptr;
  QMenu* menu_list_ = nullptr;   // MenuView, the lists' context menu
  QMenu* menu_tray_ = nullptr;
  QToolButton* plugin_button_ = nullptr;
  std::array<QAction*, 3> page_actions_{};
  // The context menu's items 4..12 (View1..View9); separators and the sort
  // submenu hold a state nothing else uses.
  std::array<QAction*, 9> view_items_{};
  std::array<bool, 9> view_extra_{};
  QAction* sort_by_time_ = nullptr;
  QAction* sort_by_group_ = nullptr;
  QAction* panel_left_ = nullptr;
  QAction* panel_right_ = nullptr;
  std::array<QAction*, 3> plugin_panel_{};
  QAction* tray_toggle_ = nullptr;

  QSplitter* splitter_ = nullptr;
  bool panel_at_default_ = false;  // see FitChannelPanel
  QFrame* panel_ch_ = nullptr;
  WeekCombo* weeks_combo_ = nullptr;
  ChannelGrid* channel_grid_ = nullptr;
  QFrame* programme_area_ = nullptr;
  TabStrip* tabs_ = nullptr;
  QStackedLayout* pages_ = nullptr;
  std::array<QWidget*, 3> page_panels_{};
  std::array<ProgrammeListView*, 3> lists_widgets_{};
  ListContext list_context_;
  QFrame* type_frame_ = nullptr;
  TypeFilterBar* type_bar_ = nullptr;
  QFrame* plugin_panel_frame_ = nullptr;
  QToolBar* plugin_bar_ = nullptr;  // TBPlugin
  std::unique_ptr<PluginRegistry> plugin_registry_;
  std::unique_ptr<TLibMgr> lib_mgr_;
  int plugin_panel_where_ = 2;
  bool plugins_loaded_ = false;
  bool channel_right_ = false;

  QLabel* clock_ = nullptr;
  QLabel* date_ = nullptr;
  QLabel* grip_ = nullptr;
  QTimer* timer_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;

  QList<QPointer<ReminderPopup>> popups_;
  NowPageBar* now_bar_ = nullptr;
  ChannelHeader* header_ = nullptr;
  DayStrip* day_strip_ = nullptr;
  SearchPageBar* search_bar_ = nullptr;
  QMenu* menu_ch_ = nullptr;  // MenuCh, the channel panel's menu
  int menu_row_ = -1;         // the row the menu was opened on
  QAction* act_info_ = nullptr;
  QAction* act_delete_channel_ = nullptr;
  QAction* act_group_up_ = nullptr;
  QAction* act_group_down_ = nullptr;
  QAction* act_delete_group_ = nullptr;
  QAction* act_reminder_ = nullptr;
  QAction* act_favourite_ = nullptr;
  std::unique_ptr<ReminderSchedule> reminders_;
  std::unique_ptr<PrintDialog> print_dialog_;
  std::unique_ptr<UpdateWizard> update_wizard_;
  std::unique_ptr<SettingsDialog> setup_dialog_;
  std::string wanted_now_group_;  // "NowGroup" until the first fill of CBNow
  bool now_group_wanted_ = true;

  std::function<void()> tick_hook_;
  std::function<void()> first_paint_hook_;
  bool painted_ = false;
  bool snapping_ = false;
  std::optional<QRect> work_area_for_testing_;
};

}  // namespace zlt::ui
