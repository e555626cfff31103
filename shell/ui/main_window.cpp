#include "shell/ui/main_window.h"
#include "shell/ui/print_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "appearance/skin.h"
#include "base/clock.h"
#include "base/datetime.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/row_text.h"
#include "shell/logic/web_commands.h"
#include "shell/logic/window_geometry.h"
#include "shell/logic/channel_header.h"
#include "shell/logic/panel_menu.h"
#include "shell/logic/reminders.h"
#include "shell/logic/tips.h"
#include "shell/logic/language_in_effect.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/channel_header.h"
#include "shell/ui/about_dialog.h"
#include "shell/ui/channel_info_dialog.h"
#include "shell/ui/day_strip.h"
#include "shell/ui/tips_dialog.h"
#include "shell/ui/page_bars.h"
#include "shell/ui/reminder_popup.h"
#include "shell/ui/guide.h"
#include "shell/ui/modal.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/tab_strip.h"
#include "shell/ui/text.h"
#include "shell/ui/text_bindings.h"
#include "shell/ui/type_filter_bar.h"
#include "shell/ui/settings_dialog.h"
#include "shell/ui/update_wizard.h"
#include "shell/ui/week_combo.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/pictures.h"
#include "tvdata/weeks.h"
#include "plugins/plugin_registry.h"
#include "plugins/ui/lib_mgr.h"

namespace zlt::ui {
namespace {

// Smallest size of a menu button; the text bindings below widen it when the caption needs more.
constexpr int kMenuButtonWidth = 81;
constexpr int kMenuButtonHeight = 21;
constexpr int kChannelPanelMinWidth = 146;
constexpr int kMinHeight = 400;
constexpr int kProgrammeAreaMinHeight = 190;
// A plugin button's edge; its icon is 6 pixels smaller.
constexpr int kPluginButton = 28;

Rect ToRect(const QRect& r) { return Rect{r.x(), r.y(), r.width(), r.height()}; }

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 32, 48, 64}) icon.addPixmap(ProgramPicture(size));
  return icon;
}

// A panel's caption plate: 16 pixels wider than its text, whatever the
// language and the font.
class CaptionPlate : public QLabel {
 public:
  using QLabel::QLabel;
  // Width follows the text, so the plate fits whatever language is loaded; minimumSizeHint returns
  // the same so a layout never squeezes it narrower.
  QSize sizeHint() const override {
    return QSize(fontMetrics().horizontalAdvance(text()) + 16, QLabel::sizeHint().height());
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

QLabel* CaptionTab(lang::TextId text, QWidget* parent, QObject* owner) {
  auto* label = BoundText(owner, new CaptionPlate(parent), text);
  label->setObjectName(QStringLiteral("CaptionTab"));
  label->setAlignment(Qt::AlignCenter);
  label->setContentsMargins(0, 2, 0, 2);
  // Fixed policy keeps the plate at its size hint instead of stretching across the panel.
  label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return label;
}

}  // namespace

// MainWindow builds its menus, channel panel, programme pages, status bar and tray, then keeps
// them in step through the shared state_ and panel_. LoadingClick rebuilds everything from the
// database; PagesClick, ChannelRowSelected and the bars' signals change state_ and call
// LoadProgrammes, which fills lists_ and ends in FillList, which refreshes list_context_ and
// reloads the shown list view. ApplySettings and CollectSettings move settings in and out; Tick
// runs every 100 ms for the clock, reminders and the timed refresh of the lists.
MainWindow::MainWindow(Guide& guide) : guide_(guide) {
  setObjectName(QStringLiteral("ZeltraviaVEDE"));
  setWindowTitle(QStringLiteral("Zeltravia VURE"));
  setWindowIcon(ProgramIcon());
  // -1 means no page shown yet: PagesClick then always switches, and loading uses the saved page.
  state_.page = -1;

  // Menus come first: SetPluginsLoaded and BuildTray below use the plugin button and tray menu
  // they create.
  BuildMenus();
  connect(&guide_, &Guide::updateFileRequested, this, [this](const QString& path) { OpenUpdateWizard(path); });
  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  plugin_panel_frame_ = new QFrame(central);
  plugin_panel_frame_->setObjectName(QStringLiteral("PluginPanel"));
  plugin_bar_ = new QToolBar(plugin_panel_frame_);
  plugin_bar_->setObjectName(QStringLiteral("TBPlugin"));
  plugin_bar_->setOrientation(Qt::Vertical);
  plugin_bar_->setIconSize(QSize(kPluginButton - 6, kPluginButton - 6));
  auto* plugin_layout = new QVBoxLayout(plugin_panel_frame_);
  plugin_layout->setContentsMargins(1, 1, 1, 1);
  plugin_layout->addWidget(plugin_bar_);
  plugin_registry_ = std::make_unique<PluginRegistry>();
  // Hidden until plugins are loaded; SetPluginsLoaded and SetPluginPanel decide its visibility
  // after that.
  plugin_panel_frame_->hide();

  splitter_ = new QSplitter(Qt::Horizontal, central);
  splitter_->setObjectName(QStringLiteral("Splitter"));
  splitter_->setHandleWidth(kSplitterWidth);
  splitter_->setChildrenCollapsible(false);
  // A person's move of the splitter (not setSizes) ends the fitting.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { panel_at_default_ = false; });
  splitter_->addWidget(BuildChannelPanel());
  splitter_->addWidget(BuildProgrammeArea());
  // The channel panel keeps its width when the window resizes; the programme area takes the
  // change.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  row->addWidget(splitter_, 1);
  row->addWidget(plugin_panel_frame_);
  setCentralWidget(central);

  BuildStatusBar();
  BuildTray();
  ApplyStandardColours();
  SetPluginsLoaded(false);
  setMinimumHeight(kMinHeight);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer"));
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, &MainWindow::Tick);
  timer_->start();
  // One tick at once, so the clock and date show before the first 100 ms timeout.
  Tick();
}

MainWindow::~MainWindow() {
  if (tray_ != nullptr) tray_->hide();
  ReleasePlugins();
}

// ---------------------------------------------------------------------------
// Building

void MainWindow::BuildMenus() {
  tool_bar_ = new QToolBar(this);
  tool_bar_->setObjectName(QStringLiteral("ToolBar"));
  tool_bar_->setMovable(false);
  tool_bar_->setFloatable(false);
  // Hiding the toggle action leaves no way to hide the tool bar.
  tool_bar_->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, tool_bar_);
  setContextMenuPolicy(Qt::NoContextMenu);

  // Each menu hangs on an instant-popup text button in the tool bar; the returned menu is where
  // callers add actions.
  auto add_menu = [&](std::function<QString()> caption, const QString& name) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    auto* button = new QToolButton(tool_bar_);
    button->setObjectName(QStringLiteral("Btn") + name);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // 81 x 21, wider when the caption needs it (fonts differ from system
    // to system, and a language file may make captions longer).
    TextBindings::Of(this).Add(button, [menu, button, caption] {
      const QString text = caption();
      menu->setTitle(text);
      button->setText(text);
      // With the text 100 pixels wide the button becomes max(81, 114) = 114 pixels wide.
      button->setFixedSize(std::max(kMenuButtonWidth, button->fontMetrics().horizontalAdvance(text) + 14),
                           std::max(kMenuButtonHeight, button->fontMetrics().height() + 6));
    });
    button->setAutoRaise(true);
    // Drops the menu arrow so the button shows only its caption.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    QAction* action = tool_bar_->addWidget(button);
    action->setObjectName(QStringLiteral("Tool") + name);
    // Kept so SetPluginsLoaded can hide the plugin button.
    if (name == QStringLiteral("MenuPlugin")) plugin_button_ = button;
    return menu;
  };
  menu_tv_ = add_menu([] { return Tr(lang::kMainMenuGuide); }, QStringLiteral("MenuTV"));
  QAction* update = BoundText(this, menu_tv_->addAction(QString()), lang::kMainUpdate);
  update->setObjectName("ActUpdate");
  connect(update, &QAction::triggered, this, [this] { OpenUpdateWizard(); });
  QAction* account = BoundText(this, menu_tv_->addAction(QString()), lang::kMainAccount);
  account->setObjectName("ActAccount");
  connect(account, &QAction::triggered, this, [this] {
    std::string login, password;
    // Without a database the page is opened with an empty login and password.
    if (TTVBase* tv = guide_.tv()) {
      login = tv->SysInfo().login;
      password = guide_.service_password().Current(tv->SysInfo().password, guide_.secrets());
    }
    guide_.OpenUrl(QUrl::fromEncoded(QByteArray::fromStdString(AccountPageUrl(SiteAddress(), login, password))));
  });
  QAction* news = BoundText(this, menu_tv_->addAction(QString()), lang::kMainNews);
  news->setObjectName("ActNews");
  connect(news, &QAction::triggered, this,
          [this] { guide_.OpenUrl(QUrl::fromEncoded(QByteArray::fromStdString(NewsPageUrl(SiteAddress())))); });
  QAction* print = BoundText(this, menu_tv_->addAction(QString()), lang::kMainPrintGuide);
  print->setObjectName("ActPrint");
  connect(print, &QAction::triggered, this, [this] { PrintCommand(false); });
  tray_toggle_ = BoundText(this, menu_tv_->addAction(QString()), lang::kMainMinimizeToTray);
  tray_toggle_->setObjectName("ActTray");
  connect(tray_toggle_, &QAction::triggered, this, &MainWindow::ToggleShown);
  menu_tv_->addSeparator();
  QAction* exit = BoundText(this, menu_tv_->addAction(QString()), lang::kMainExit);
  exit->setObjectName("ActExit");
  connect(exit, &QAction::triggered, &guide_, &Guide::Exit);

  menu_pages_ = add_menu([] { return Tr(lang::kMainMenuPages); }, QStringLiteral("Pages"));
  // Index i is the page number PagesClick takes: 0 week, 1 now, 2 search.
  const lang::TextId page_names[3] = {lang::kMainPageWeek, lang::kMainPageNow, lang::kMainPageSearch};
  for (int i = 0; i < 3; ++i) {
    page_actions_[i] = BoundText(this, menu_pages_->addAction(QString()), page_names[i]);
    page_actions_[i]->setObjectName(QStringLiteral("ActPage%1").arg(i));
    connect(page_actions_[i], &QAction::triggered, this, [this, i] { PagesClick(i); });
  }

  // The view options live once and appear in both "Вид" and the lists'
  // context menu, so their check states mirror by construction.
  const struct {
    std::optional<lang::TextId> caption;
    bool rebuilds;
  } options[] = {
      {lang::kMainShowEndTime, false}, {lang::kMainShowType, false}, {lang::kMainStripes, false},
      {lang::kMainShowPast, true},     {std::nullopt, false},        {lang::kMainOneLine, true},
      {lang::kMainShowPictures, true},
  };
  for (int i = 0; i < 7; ++i) {
    if (!options[i].caption) continue;
    QAction* action = BoundText(this, new QAction(this), *options[i].caption);
    action->setObjectName(QStringLiteral("View%1").arg(i + 1));
    action->setCheckable(true);
    const bool rebuilds = options[i].rebuilds;
    // Every option refreshes state_.options; past, one-line and pictures also rebuild the shown
    // rows before the list reloads, while the rest only redraw.
    connect(action, &QAction::toggled, this, [this, rebuilds] {
      state_.options = Options();
      if (rebuilds && lists_ != nullptr) lists_->BuildShownList();
      FillList();
    });
    view_items_[i] = action;
  }
  auto* sort_group = new QActionGroup(this);
  sort_by_time_ = BoundText(this, new QAction(sort_group), lang::kMainSortByStart);
  sort_by_time_->setObjectName("ActSortTime");
  sort_by_group_ = BoundText(this, new QAction(sort_group), lang::kMainSortByGroup);
  sort_by_group_->setObjectName("ActSortGroup");
  for (QAction* a : {sort_by_time_, sort_by_group_}) {
    a->setCheckable(true);
    // Which item was chosen decides (the group unchecks the other later).
    const bool by_time = a == sort_by_time_;
    connect(a, &QAction::triggered, this, [this, by_time] {
      // Each page keeps its own channel order; before any page shows only the reload runs.
      if (state_.page >= 0) state_.sort_by_time[size_t(state_.page)] = by_time;
      LoadProgrammes();
    });
  }
  auto* side_group = new QActionGroup(this);
  panel_left_ = BoundText(this, new QAction(side_group), lang::kMainPanelLeft);
  panel_left_->setObjectName("ActPanelLeft");
  panel_right_ = BoundText(this, new QAction(side_group), lang::kMainPanelRight);
  panel_right_->setObjectName("ActPanelRight");
  for (QAction* a : {panel_left_, panel_right_}) a->setCheckable(true);
  // The channel panel starts on the left until settings say otherwise.
  panel_left_->setChecked(true);
  connect(panel_left_, &QAction::triggered, this, [this] { SetChannelPanelRight(false); });
  connect(panel_right_, &QAction::triggered, this, [this] { SetChannelPanelRight(true); });

  // The same action objects go into both menus; the sort submenu gets the two sort actions.
  auto add_view_items = [&](QMenu* menu) {
    for (int i = 0; i < 7; ++i) {
      if (view_items_[i] != nullptr) menu->addAction(view_items_[i]);
      else menu->addSeparator();
    }
    QMenu* sort = menu->addMenu(QString());
    BindText(this, sort, lang::kMainSortChannels, &QMenu::setTitle);
    sort->addAction(sort_by_time_);
    sort->addAction(sort_by_group_);
    return sort;
  };
  menu_view_ = add_menu([] { return Tr(lang::kMainMenuView); }, QStringLiteral("View"));
  add_view_items(menu_view_);
  QMenu* side = menu_view_->addMenu(QString());
  BindText(this, side, lang::kMainChannelPanel, &QMenu::setTitle);
  side->addAction(panel_left_);
  side->addAction(panel_right_);

  menu_list_ = new QMenu(this);
  menu_list_->setObjectName(QStringLiteral("MenuView"));
  act_reminder_ = BoundText(this, menu_list_->addAction(QString()), lang::kConstAlarmOn);
  act_reminder_->setObjectName("ActReminder");
  act_favourite_ = BoundText(this, menu_list_->addAction(QString()), lang::kConstFavouriteOn);
  act_favourite_->setObjectName("ActFavourite");
  menu_list_->addSeparator();
  add_view_items(menu_list_);
  menu_list_->addSeparator();
  QAction* print_screen = BoundText(this, menu_list_->addAction(QString()), lang::kMainPrint);
  print_screen->setObjectName("ActPrintScreen");
  connect(print_screen, &QAction::triggered, this, [this] { PrintCommand(true); });

  menu_setup_ = add_menu([] { return Tr(lang::kMainMenuSettings); }, QStringLiteral("MenuSetup"));
  QAction* setup = BoundText(this, menu_setup_->addAction(QString()), lang::kMainSettings);
  setup->setObjectName("ActSetup");
  connect(setup, &QAction::triggered, this, &MainWindow::OpenSetup);
  QAction* manager = BoundText(this, menu_setup_->addAction(QString()), lang::kMainManager);
  manager->setObjectName("ActManager");
  connect(manager, &QAction::triggered, this, &MainWindow::OpenChannelManager);
  QAction* remove_weeks = BoundText(this, menu_setup_->addAction(QString()), lang::kMainDeleteOld);
  remove_weeks->setObjectName("ActDelete");
  connect(remove_weeks, &QAction::triggered, this, &MainWindow::OpenDeleteDialog);

  menu_plugin_ = add_menu([] { return Tr(lang::kMainMenuPlugins); }, QStringLiteral("MenuPlugin"));
  menu_plugin_->addSeparator();
  QMenu* plugin_side = menu_plugin_->addMenu(QString());
  BindText(this, plugin_side, lang::kMainPluginPanel, &QMenu::setTitle);
  auto* plugin_group = new QActionGroup(this);
  // Item i is the value SetPluginPanel gets: 0 no panel, 1 left, 2 right.
  const lang::TextId sides[3] = {lang::kConstNo, lang::kMainPanelLeft, lang::kMainPanelRight};
  for (int i = 0; i < 3; ++i) {
    plugin_panel_[i] = BoundText(this, plugin_side->addAction(QString()), sides[i]);
    plugin_panel_[i]->setCheckable(true);
    plugin_panel_[i]->setActionGroup(plugin_group);
    connect(plugin_panel_[i], &QAction::triggered, this, [this, i] { SetPluginPanel(i); });
  }

  menu_help_ = add_menu([] { return Tr(lang::kMainMenuHelp); }, QStringLiteral("MenuHelp"));
  QAction* tips = BoundText(this, menu_help_->addAction(QString()), lang::kMainTips);
  tips->setObjectName("ActTips");
  connect(tips, &QAction::triggered, this, &MainWindow::ShowTipsWindow);
  QAction* help = BoundText(this, menu_help_->addAction(QString()), lang::kMainHelp);
  help->setObjectName("ActHelp");
  connect(help, &QAction::triggered, this, &MainWindow::OpenHelp);
  QAction* site = BoundText(this, menu_help_->addAction(QString()), lang::kMainSite);
  site->setObjectName("ActSite");
  connect(site, &QAction::triggered, this,
          [this] { guide_.OpenUrl(QUrl::fromEncoded(QByteArray::fromStdString(SiteAddress()))); });
  QAction* support = BoundText(this, menu_help_->addAction(QString()), lang::kMainSupport);
  support->setObjectName("ActSupport");
  connect(support, &QAction::triggered, this, [this] {
    std::string login;
    if (TTVBase* tv = guide_.tv()) login = tv->SysInfo().login;
    guide_.OpenUrl(QUrl::fromEncoded(QByteArray::fromStdString(SupportMailUrl(SupportMailbox(), login))));
  });
  menu_help_->addSeparator();
  QAction* about = BoundText(this, menu_help_->addAction(QString()), lang::kMainAbout);
  about->setObjectName("ActAbout");
  connect(about, &QAction::triggered, this, &MainWindow::ShowAboutBox);

  // The tray menu reuses the help and exit actions; its bold first item shows or hides the window.
  menu_tray_ = new QMenu(this);
  menu_tray_->setObjectName(QStringLiteral("MenuTray"));
  QAction* show_hide = menu_tray_->addAction(QStringLiteral("Zeltravia VURE"));
  QFont bold = show_hide->font();
  bold.setBold(true);
  show_hide->setFont(bold);
  connect(show_hide, &QAction::triggered, this, &MainWindow::ToggleShown);
  menu_tray_->addAction(about);
  menu_tray_->addAction(help);
  menu_tray_->addAction(tips);
  menu_tray_->addAction(site);
  menu_tray_->addAction(support);
  menu_tray_->addSeparator();
  menu_tray_->addAction(exit);

  RefreshMenuPictures();
}

QWidget* MainWindow::BuildChannelPanel() {
  panel_ch_ = new QFrame(this);
  panel_ch_->setObjectName(QStringLiteral("PanelCh"));
  panel_ch_->setMinimumWidth(kChannelPanelMinWidth);
  auto* layout = new QVBoxLayout(panel_ch_);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(0);

  auto* week_frame = new QFrame(panel_ch_);
  week_frame->setObjectName(QStringLiteral("PanelWeek"));
  auto* week_layout = new QVBoxLayout(week_frame);
  week_layout->setContentsMargins(4, 4, 4, 4);
  weeks_combo_ = new WeekCombo(week_frame);
  weeks_combo_->setObjectName(QStringLiteral("CBWeeks"));
  week_layout->addWidget(weeks_combo_);
  // activated fires only on a person's choice, so the setCurrentIndex in LoadingClick does not
  // come here.
  connect(weeks_combo_, &QComboBox::activated, this, &MainWindow::CBWeeksChange);

  auto* channel_frame = new QFrame(panel_ch_);
  channel_frame->setObjectName(QStringLiteral("PanelChannels"));
  auto* channel_layout = new QVBoxLayout(channel_frame);
  channel_layout->setContentsMargins(4, 4, 4, 4);
  channel_grid_ = new ChannelGrid(panel_, channel_frame);
  channel_layout->addWidget(channel_grid_);
  connect(channel_grid_, &ChannelGrid::rowSelected, this, &MainWindow::ChannelRowSelected);
  // Rows dropped in the grid are handled as a new choice of row.
  connect(channel_grid_, &ChannelGrid::rowsDropped, this, &MainWindow::ChannelRowSelected);
  connect(channel_grid_, &QWidget::customContextMenuRequested, this, &MainWindow::ChannelMenuRequested);
  menu_ch_ = new QMenu(this);
  menu_ch_->setObjectName(QStringLiteral("MenuCh"));
  act_info_ = BoundText(this, menu_ch_->addAction(QString()), lang::kMainChannelInfo);
  act_info_->setObjectName("ActInfo");
  QFont bold = act_info_->font();
  bold.setBold(true);
  act_info_->setFont(bold);  // the default item
  connect(act_info_, &QAction::triggered, this, [this] {
    // Without a database the item does nothing.
    if (TTVBase* tv = guide_.tv())
      ShowChannelInfo(this, *tv, panel_, state_.channel_row, colours_, elements_,
                      [this](const QUrl& url) { guide_.OpenUrl(url); });
  });
  QAction* manager = BoundText(this, menu_ch_->addAction(QString()), lang::kMainManager);
  manager->setObjectName("ActChannelManager");
  connect(manager, &QAction::triggered, this, &MainWindow::OpenChannelManager);
  act_delete_channel_ = BoundText(this, menu_ch_->addAction(QString()), lang::kMainDeleteChannel);
  act_delete_channel_->setObjectName("ActDeleteChannel");
  connect(act_delete_channel_, &QAction::triggered, this, &MainWindow::DeleteChannelCommand);
  menu_ch_->addSeparator();
  act_group_up_ = BoundText(this, menu_ch_->addAction(QString()), lang::kMainGroupUp);
  act_group_up_->setObjectName("ActGroupUp");
  connect(act_group_up_, &QAction::triggered, this, [this] { MoveGroupCommand(true); });
  act_group_down_ = BoundText(this, menu_ch_->addAction(QString()), lang::kMainGroupDown);
  act_group_down_->setObjectName("ActGroupDown");
  connect(act_group_down_, &QAction::triggered, this, [this] { MoveGroupCommand(false); });
  act_delete_group_ = BoundText(this, menu_ch_->addAction(QString()), lang::kMainDeleteGroup);
  act_delete_group_->setObjectName("ActDeleteGroup");
  connect(act_delete_group_, &QAction::triggered, this, &MainWindow::DeleteGroupCommand);

  // Caption, week box, a 6-pixel gap, caption, then the channel list taking the remaining height.
  layout->addWidget(CaptionTab(lang::kMainWeek, panel_ch_, this));
  layout->addWidget(week_frame);
  layout->addSpacing(6);
  layout->addWidget(CaptionTab(lang::kMainChannelList, panel_ch_, this));
  layout->addWidget(channel_frame, 1);
  return panel_ch_;
}

QWidget* MainWindow::BuildProgrammeArea() {
  programme_area_ = new QFrame(this);
  programme_area_->setObjectName(QStringLiteral("CPanel"));
  programme_area_->setMinimumSize(kProgrammeAreaMinWidth, kProgrammeAreaMinHeight);
  auto* layout = new QVBoxLayout(programme_area_);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(0);
  tabs_ = new TabStrip(programme_area_);
  connect(tabs_, &TabStrip::pageClicked, this, &MainWindow::PagesClick);
  layout->addWidget(tabs_);

  auto* page_host = new QFrame(programme_area_);
  page_host->setObjectName(QStringLiteral("PageHost"));
  pages_ = new QStackedLayout(page_host);
  // The stacked layout's indexes are the page numbers, so pages_->setCurrentIndex(page) shows the
  // right panel.
  const QString panel_names[3] = {QStringLiteral("PanelTV"), QStringLiteral("PanelNow"),
                                  QStringLiteral("PanelSearch")};
  for (int i = 0; i < 3; ++i) {
    page_panels_[i] = new QWidget(page_host);
    page_panels_[i]->setObjectName(panel_names[i]);
    auto* page_layout = new QVBoxLayout(page_panels_[i]);
    page_layout->setContentsMargins(1, 0, 1, 1);
    if (i == kWeekPage) {
      header_ = new ChannelHeader(page_panels_[i]);
      header_->setObjectName(QStringLiteral("PBc"));
      header_->setFixedHeight(42);
      page_layout->addWidget(header_);
      day_strip_ = new DayStrip(page_panels_[i]);
      page_layout->addWidget(day_strip_);
      connect(day_strip_, &DayStrip::columnChosen, this, [this](int column) {
        SelectDay(column);
        // Focus goes back to the week list after a day is chosen.
        lists_widgets_[kWeekPage]->setFocus();
      });
    } else if (i == kNowPage) {
      now_bar_ = new NowPageBar(page_panels_[i]);
      page_layout->addWidget(now_bar_);
    } else if (i == kSearchPage) {
      search_bar_ = new SearchPageBar(page_panels_[i]);
      page_layout->addWidget(search_bar_);
    }
    lists_widgets_[i] = new ProgrammeListView(i, list_context_, page_panels_[i]);
    connect(lists_widgets_[i], &QWidget::customContextMenuRequested, this,
            [this, i](const QPoint& at) { ListMenuRequested(i, at); });
    connect(lists_widgets_[i], &ProgrammeListView::rowDoubleClicked, this,
            [this, i](int row, const QPoint& at) { ListDoubleClicked(i, row, at); });
    page_layout->addWidget(lists_widgets_[i]);
    pages_->addWidget(page_panels_[i]);
  }
  layout->addWidget(page_host, 1);
  connect(now_bar_, &NowPageBar::groupChosen, this, [this](int item) {
    // max keeps state_.now_group at the all-channels item when the bar reports -1.
    state_.now_group = std::max(0, item);
    LoadProgrammes();
  });
  // A new time offset only rebuilds the shown rows from what was already fetched.
  connect(now_bar_, &NowPageBar::plusChanged, this, [this](int plus) {
    state_.now_plus = plus;
    if (lists_ != nullptr) lists_->BuildShownList();
    FillList();
  });
  connect(search_bar_, &SearchPageBar::searchRequested, this, &MainWindow::SearchRequested);

  type_frame_ = new QFrame(programme_area_);
  type_frame_->setObjectName(QStringLiteral("PBTyp"));
  auto* type_layout = new QHBoxLayout(type_frame_);
  type_layout->setContentsMargins(1, 1, 1, 1);
  type_bar_ = new TypeFilterBar(type_frame_);
  connect(type_bar_, &TypeFilterBar::changed, this, [this] {
    // The pressed types become the hidden ones; the rows are filtered again without reading the
    // database.
    state_.type_hidden = type_bar_->pressed();
    if (lists_ != nullptr) lists_->BuildShownList();
    FillList();
  });
  type_layout->addStretch(1);
  type_layout->addWidget(type_bar_);
  type_layout->addStretch(1);
  layout->addWidget(type_frame_);
  return programme_area_;
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(false);
  // A label with a width keeps it fixed; width 0 makes it stretch over the remaining space.
  auto panel = [&](const QString& text, int width, Qt::Alignment align, const char* name) {
    auto* label = new QLabel(text, bar);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(align | Qt::AlignVCenter);
    if (width > 0) label->setFixedWidth(width);
    bar->addWidget(label, width > 0 ? 0 : 1);
    return label;
  };
  // The captions keep their width unless a language's text needs more.
  auto caption = [&](lang::TextId text, int width, const char* name) {
    QLabel* label = panel(QString(), width, Qt::AlignRight, name);
    TextBindings::Of(this).Add(label, [label, text, width] {
      label->setText(Tr(text));
      // With width 50 and a caption 60 pixels wide the label becomes 66 wide.
      label->setFixedWidth(std::max(width, label->fontMetrics().horizontalAdvance(label->text()) + 6));
    });
  };
  caption(lang::kMainTime, 50, "StatusTimeCaption");
  clock_ = panel(QString(), 60, Qt::AlignHCenter, "StatusClock");
  caption(lang::kMainToday, 70, "StatusDateCaption");
  date_ = panel(QString(), 0, Qt::AlignLeft, "StatusDate");
  // Stands in for the disabled size grip: eventFilter turns a press on it into a system resize.
  grip_ = panel(QStringLiteral(".:"), 21, Qt::AlignRight | Qt::AlignBottom, "SizeGrip");
  grip_->setCursor(Qt::SizeFDiagCursor);
  grip_->installEventFilter(this);
}

void MainWindow::BuildTray() {
  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(QStringLiteral("Zeltravia VURE"));
  tray_->setContextMenu(menu_tray_);
  connect(tray_, &QSystemTrayIcon::activated, this, &MainWindow::TrayActivated);
  // Without a system tray the icon is made but never shown.
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

// ---------------------------------------------------------------------------
// Settings

ViewOptions MainWindow::Options() const {
  // Index 4 is skipped: that slot is the separator and has no action.
  ViewOptions o;
  o.show_end_time = view_items_[0]->isChecked();
  o.show_type = view_items_[1]->isChecked();
  o.lines = view_items_[2]->isChecked();
  o.show_past = view_items_[3]->isChecked();
  o.one_line = view_items_[5]->isChecked();
  o.pictures = view_items_[6]->isChecked();
  return o;
}

QRect MainWindow::WorkArea() const {
  // A test work area wins; otherwise the window's screen, then the primary one, then a 1024 x 768
  // rectangle.
  if (work_area_for_testing_) return *work_area_for_testing_;
  QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  return s != nullptr ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void MainWindow::ApplySettings(const GuideSettings& s, const QRect& work_area) {
  for (int i = 0; i < 9; ++i) {
    if (view_items_[size_t(i)] != nullptr) {
      // Blocked so setChecked does not run the toggled handlers, which would reload lists before
      // the rest of the state is set.
      QSignalBlocker block(view_items_[size_t(i)]);
      view_items_[size_t(i)]->setChecked(s.view_items[size_t(i)]);
    }
    // view_extra_ keeps every saved value, so slots without an action are written back unchanged
    // by CollectSettings.
    view_extra_[size_t(i)] = s.view_items[size_t(i)];
  }
  state_.options = Options();
  state_.sort_by_time = s.sort_by_time;

  const Rect work = ToRect(work_area);
  // Centred at the saved size first; saved left and top override it, and the result is pulled back
  // into the work area.
  Rect window = CentredIn(s.width, s.height, work);
  if (s.left) window.left = *s.left;
  if (s.top) window.top = *s.top;
  window = PullIntoWorkArea(window, work);
  resize(window.width, window.height);
  move(window.left, window.top);
  // Maximising after the normal geometry is set keeps that geometry for a later restore.
  if (s.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  ApplySkinNamed(s.skin);

  // The channel font first: the panel's fitted width follows it.
  channel_grid_->setFont(QFont(FromCp(s.cfont), s.cfont_size));
  channel_grid_->doItemsLayout();
  // True only when the saved width equals the default one; a person's move of the splitter clears
  // it.
  panel_at_default_ = s.panel_width == GuideSettings().panel_width;
  const int panel = PanelWidthFor(FittedPanelWidth(s.panel_width), s.width);
  // The programme area gets what is left of the window width after the panel and the handle, never
  // less than 0.
  splitter_->setSizes({panel, std::max(0, s.width - panel - kSplitterWidth)});
  SetChannelPanelRight(s.channel_right);
  (s.channel_right ? panel_right_ : panel_left_)->setChecked(true);

  type_bar_->SetPressed(s.types_hidden);
  state_.type_hidden = s.types_hidden;

  state_.now_plus = s.now_plus;
  now_bar_->SetPlus(s.now_plus);
  // Read once by the next FillNowGroups, which then switches to the combo's own text.
  wanted_now_group_ = s.now_group;
  now_group_wanted_ = true;
  state_.reminder_show = s.alarm.show;
  state_.reminder_hide = s.alarm.hide;
  state_.day_start_hour = s.begin_day;

  QFont list_font(FromCp(s.font), s.font_size);
  for (ProgrammeListView* list : lists_widgets_) list->setFont(list_font);

  plugin_panel_where_ = s.plugin_panel;
  // The menu item is chosen from the value clamped to 0..2; SetPluginPanel gets the raw value.
  plugin_panel_[size_t(std::clamp(s.plugin_panel, 0, 2))]->setChecked(true);
  SetPluginPanel(s.plugin_panel);
}

void MainWindow::CollectSettings(GuideSettings& s) const {
  for (int i = 0; i < 9; ++i)
    s.view_items[size_t(i)] = view_items_[size_t(i)] != nullptr ? view_items_[size_t(i)]->isChecked()
                                                                : view_extra_[size_t(i)];
  s.sort_by_time = state_.sort_by_time;
  if (size_t(skin_index_) < skin_list_.size()) s.skin = SkinEntryName(skin_list_[size_t(skin_index_)]);
  s.maximized = isMaximized();
  // Position and size are saved only when not maximised, so the normal geometry from before is
  // kept.
  if (!s.maximized) {
    const QRect frame = geometry();
    s.left = frame.x();
    s.top = frame.y();
    s.width = frame.width();
    s.height = frame.height();
  }
  s.panel_width = panel_ch_->width();
  s.channel_right = channel_right_;
  s.types_hidden = state_.type_hidden;
  // The -1 of no page is saved as the week page.
  s.page = std::clamp(state_.page, 0, 2);
  s.now_plus = state_.now_plus;
  s.now_group = ToCp(now_bar_->groups()->currentText());
  s.plugin_panel = plugin_panel_where_;
  // The channel panel's current row: its group and its channel.
  const int row = state_.channel_row;
  if (panel_.InRange(row)) {
    const int section = panel_.SectionOf(row);
    const auto& groups = panel_.GroupNames();
    // Section n is group n-1 in GroupNames; section 0 or one past the list is written as "-".
    s.last_group = section > 0 && size_t(section) <= groups.size() ? groups[size_t(section - 1)] : std::string("-");
    // A row showing a whole group saves "-" as its channel.
    s.last_channel = panel_.Kind(row) == ChannelRowKind::kAllOfGroup ? std::string("-") : panel_.Name(row);
  }
}

void MainWindow::SetChannelPanelRight(bool right) {
  channel_right_ = right;
  const int panel_index = splitter_->indexOf(panel_ch_);
  // Nothing moves when the panel is already on the requested side.
  if ((panel_index == 1) != right) {
    const QList<int> sizes = splitter_->sizes();
    splitter_->insertWidget(right ? 1 : 0, panel_ch_);
    splitter_->setStretchFactor(right ? 1 : 0, 0);
    splitter_->setStretchFactor(right ? 0 : 1, 1);
    // insertWidget moved the panel, so the stretch factors and sizes follow the new order: sizes
    // {200, 600} become {600, 200} and each widget keeps its width.
    splitter_->setSizes({sizes.value(1), sizes.value(0)});
  }
}

void MainWindow::SetPluginPanel(int where) {
  plugin_panel_where_ = where;
  auto* row = static_cast<QHBoxLayout*>(centralWidget()->layout());
  row->removeWidget(plugin_panel_frame_);
  // Left puts the plugin panel before the splitter; any other value appends it after.
  row->insertWidget(where == 1 ? 0 : row->count(), plugin_panel_frame_);
  plugin_panel_frame_->setVisible(plugins_loaded_ && where != 0);
}

void MainWindow::SetPluginsLoaded(bool loaded) {
  plugins_loaded_ = loaded;
  plugin_button_->setVisible(loaded);
  for (QAction* action : tool_bar_->actions())
    if (action->objectName() == QStringLiteral("ToolMenuPlugin")) action->setVisible(loaded);
  menu_plugin_->menuAction()->setVisible(loaded);
  plugin_panel_frame_->setVisible(loaded && plugin_panel_where_ != 0);
}

// ---------------------------------------------------------------------------
// Loading and pages

void MainWindow::LoadingClick() {
  TTVBase* tv = guide_.tv();
  weeks_combo_->clear();
  weeks_.clear();
  // The lists are dropped before anything is rebuilt so none keeps pointing at the old data.
  lists_.reset();
  if (tv == nullptr) {
    // No database (closed while it is compacted): nothing that reads it
    // stays until the next load.
    reminders_.reset();
    channel_grid_->SetDatabase(nullptr);
    FillList();
    return;
  }
  try {
    // Weeks that cannot be read leave the week box empty.
    weeks_ = WeekMondays(*tv);
  } catch (const std::exception&) {
    weeks_.clear();
  }
  for (TDateTime monday : weeks_) weeks_combo_->addItem(FromCp(WeekRangeText(monday)));
  const int chosen = ChooseWeek(weeks_, Now(), state_.day_start_hour);
  try {
    panel_.Build(*tv);
  } catch (const std::exception&) {
    // A panel that cannot be built is left empty.
    panel_ = ChannelPanel();
  }
  const GuideSettings& s = guide_.settings();
  state_.channel_row = panel_.OpenAtStart(s.last_group, s.last_channel);
  FillNowGroups();
  channel_grid_->SetDatabase(tv);
  channel_grid_->Reload(state_.channel_row);
  lists_ = std::make_unique<ProgrammeLists>(*tv, panel_, state_);
  // ChooseWeek's result is checked because it can be out of range; then the week and day stay as
  // they were.
  if (chosen >= 0 && chosen < int(weeks_.size())) {
    weeks_combo_->setCurrentIndex(chosen);
    state_.week_start = weeks_[size_t(chosen)];
    state_.day_column = DayColumnFor(state_.week_start, Now(), state_.day_start_hour);
  }
  UpdateDayStrip();
  // The first load opens the saved page, later loads the page already shown; -1 makes PagesClick
  // switch even to the same page.
  const int start_page = state_.page < 0 ? s.page : state_.page;
  state_.page = -1;
  PagesClick(start_page);
  reminders_ = std::make_unique<ReminderSchedule>(*tv);
  try {
    // Reminders are only read back when the database is read-only.
    reminders_->Schedule(state_.reminder_show, !guide_.read_only());
  } catch (const std::exception&) {
    // Reminders that cannot be read do not pop up.
  }
}

void MainWindow::FillNowGroups() {
  // The wanted entry: "NowGroup" the first time, the combo's text after.
  const std::string wanted = now_group_wanted_ ? wanted_now_group_ : ToCp(now_bar_->groups()->currentText());
  now_group_wanted_ = false;
  QComboBox* combo = now_bar_->groups();
  combo->clear();
  // Item 0 is all channels, then one item per group in panel order, so NowGroupItem's index
  // matches the combo.
  combo->addItem(FromCp(ChannelPanel::AllChannelsText()));
  for (const std::string& name : panel_.GroupNames()) combo->addItem(FromCp(name));
  state_.now_group = panel_.NowGroupItem(wanted);
  combo->setCurrentIndex(state_.now_group);
}

void MainWindow::SelectChannelRow(int row) {
  // Rows that cannot be selected are ignored without moving the grid.
  if (!panel_.Selectable(row)) return;
  channel_grid_->SetCurrentRow(row);
  ChannelRowSelected(row);
}

void MainWindow::SelectDay(int column) {
  // Gap columns, columns outside 0..kWholeWeekColumn and the current column change nothing.
  if (IsGapColumn(column) || column < 0 || column > kWholeWeekColumn || column == state_.day_column) return;
  day_strip_->SetColumn(column);
  state_.day_column = column;
  LoadProgrammes();
}

// trigger runs the same handler as a menu click: the page's order is stored and the programmes
// reload.
void MainWindow::SetSortByTime(bool by_time) {
  (by_time ? sort_by_time_ : sort_by_group_)->trigger();
}

void MainWindow::SearchFor(const QString& text) {
  // The page switch comes first because entering the search page clears the field; setting the
  // text before would lose it.
  PagesClick(kSearchPage);
  search_bar_->field()->setText(text);
  SearchRequested();
}

void MainWindow::SearchRequested() {
  state_.search_text = ToCp(search_bar_->field()->text());
  state_.search_alarms = search_bar_->alarms()->isChecked();
  LoadProgrammes();
  // Released, so that the next search looks for the text again.
  search_bar_->alarms()->setChecked(false);
  state_.search_alarms = false;
  lists_widgets_[kSearchPage]->setFocus();
}

void MainWindow::CBWeeksChange(int index) {
  if (index < 0 || index >= int(weeks_.size())) return;
  state_.week_start = weeks_[size_t(index)];
  // Today's column when today lies in the week, else Monday's.
  state_.day_column = DayColumnFor(state_.week_start, Now(), state_.day_start_hour);
  // Before any page shows only the week and day are stored; the strip is updated either way.
  if (state_.page >= 0) LoadProgrammes();
  UpdateDayStrip();
}

void MainWindow::UpdateDayStrip() {
  day_strip_->SetWeek(state_.week_start);
  day_strip_->SetColumn(state_.day_column);
}

void MainWindow::UpdateHeader() {
  const zlt::ChannelHeader header = ChannelHeaderFor(panel_, state_.channel_row);
  QPixmap logo;
  // The logo stays empty without a database, without a logo object or when its bytes are empty.
  if (TTVBase* tv = guide_.tv(); tv != nullptr && header.logo != kNullOid) {
    const std::string bytes = PictureBytes(*tv, header.logo);
    if (!bytes.empty()) logo.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
  }
  header_->SetChannel(FromCp(header.text), logo);
}

void MainWindow::ChannelRowSelected(int row) {
  state_.channel_row = row;
  // The row is kept even before a page shows, so the first load uses it.
  if (state_.page < 0) return;
  // A channel chosen while another page shows brings the week page back.
  if (state_.page != kWeekPage) {
    PagesClick(kWeekPage);
    return;
  }
  LoadProgrammes();
}

void MainWindow::PagesClick(int page) {
  // Out-of-range pages fall back to the week page; the same page again does nothing.
  if (page < 0 || page > 2) page = kWeekPage;
  if (page == state_.page) return;
  state_.page = page;
  UpdatePagesMenu();
  {
    // Blocked so marking the page's saved order does not run the sort handlers and reload a second
    // time.
    QSignalBlocker a(sort_by_time_), b(sort_by_group_);
    (state_.sort_by_time[size_t(page)] ? sort_by_time_ : sort_by_group_)->setChecked(true);
  }
  if (page == kSearchPage) {
    // A search page that is entered starts with no text and no results until a search runs.
    state_.search_text.clear();
    search_bar_->field()->clear();
  }
  pages_->setCurrentIndex(page);
  tabs_->SetActive(page);
  LoadProgrammes();
}

void MainWindow::UpdatePagesMenu() {
  for (int i = 0; i < 3; ++i) {
    QFont font = page_actions_[size_t(i)]->font();
    font.setBold(i == state_.page);
    page_actions_[size_t(i)]->setFont(font);
  }
}

void MainWindow::LoadProgrammes() {
  // Without lists or a page only the context is refreshed, so a view shows empty after the
  // database is closed.
  if (lists_ == nullptr || state_.page < 0) {
    FillList();
    return;
  }
  UpdateHeader();
  // The lists paint blank while the rows are being built.
  list_context_.loading = true;
  // The wait cursor is restored after the load whether it succeeded or was caught.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    lists_->LoadProgrammes();
  } catch (const std::exception&) {
    // A list that cannot be read shows as empty.
    lists_->fetched().Clear();
    lists_->shown().Clear();
  }
  QApplication::restoreOverrideCursor();
  list_context_.loading = false;
  FillList();
}

void MainWindow::UpdateListContext() {
  // Refreshed on every fill so the views never hold a pointer to lists_ from before LoadingClick.
  list_context_.db = guide_.tv();
  list_context_.lists = lists_.get();
  list_context_.panel = &panel_;
  list_context_.state = &state_;
  list_context_.colours = colours_;
  list_context_.base = elements_.lists;
  list_context_.reminder_show = state_.reminder_show;
}

void MainWindow::FillList() {
  UpdateListContext();
  if (state_.page < 0) return;
  // Only the page on show is reloaded; the others reload when PagesClick shows them.
  lists_widgets_[size_t(state_.page)]->Reload();
}

void MainWindow::RepaintList() {
  if (state_.page >= 0) lists_widgets_[size_t(state_.page)]->Repaint();
}

// ---------------------------------------------------------------------------
// The small windows

void MainWindow::ShowTipsWindow() {
  GuideSettings& s = guide_.settings();
  // The folder holding a tips file for the language (the user's first, then
  // the shipped ones); the program's folder when none has one.
  std::string folder = guide_.folders().program;
  const auto names = lang::TipsFileNames(LanguageNumber());
  for (const std::string& name : names) {
    const std::string path = guide_.folders().Find("", name);
    if (!path.empty()) {
      // The file name is cut off the found path, leaving the folder with its final separator.
      folder = path.substr(0, path.size() - name.size());
      break;
    }
  }
  const TipsState state = ShowTips(this, folder, LanguageNumber(), {s.tips_current, s.tips_enabled});
  s.tips_current = state.current;
  // The tips window's last tip and its on/off choice go back into the settings.
  s.tips_enabled = state.enabled;
}

void MainWindow::ShowAboutBox() {
  std::string login;
  if (TTVBase* tv = guide_.tv()) login = tv->SysInfo().login;
  ShowAbout(this, login, [this](const QUrl& url) { guide_.OpenUrl(url); });
}

// ---------------------------------------------------------------------------
// Timer, tray, window events

void MainWindow::UpdateClock() {
  const TDateTime now = Now();
  clock_->setText(FromCp(FormatDateTime("hh:nn:ss", now)));
  // The long date has Russian day and month names: a language other than
  // Russian shows its own date format instead.
  static const std::string russian = Utf8ToCp1251(" DDDD, dd mmm. yyyyг.");
  const bool in_russian = LanguageNumber() == lang::kBuiltInNumber;
  // Other languages take the format from their language text, with the same leading space.
  date_->setText(FromCp(FormatDateTime(in_russian ? russian : " " + LangText(lang::kConstDateFormat), now)));
}

void MainWindow::Tick() {
  const TDateTime now = Now();
  UpdateClock();
  CheckReminders();
  if (tick_hook_) tick_hook_();
  // refresh_at 0 means no refresh is due; nothing is refreshed while the window is hidden.
  if (isVisible() && lists_ != nullptr && lists_->refresh_at() != 0 && now > lists_->refresh_at()) {
    // The colours of running and ended rows move on; the now-showing list
    // drops what has ended.
    if (state_.page == kNowPage) {
      // The now list rebuilds because it drops ended rows; other pages only repaint their colours.
      lists_->BuildShownList();
      FillList();
    } else {
      RepaintList();
    }
  }
}

bool MainWindow::InTray() const { return !isVisible(); }

void MainWindow::HideToTray() {
  // Without a tray the window only minimises, so it stays reachable.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    showMinimized();
    return;
  }
  tray_->show();
  hide();
}

void MainWindow::ToggleShown() {
  // A window that is shown and not minimised goes away; any other state brings it forward.
  if (isVisible() && !isMinimized()) {
    HideToTray();
    return;
  }
  // Tick skips the lists while the window is hidden, so the now list is rebuilt before it is seen
  // again.
  if (state_.page == kNowPage && lists_ != nullptr) {
    lists_->BuildShownList();
    FillList();
  }
  ComeForward();
}

void MainWindow::ComeForward() {
  // The minimised flag is cleared first, since show and raise alone leave a minimised window down.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MainWindow::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  // Only a click or double click on the icon toggles the window; the menu and other reasons do
  // not.
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
  // While a dialog of the guide is open the tray only shows where it is.
  if (ModalDepth() > 0 || QApplication::activeModalWidget() != nullptr) return;
  ToggleShown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // CloseQuery runs on every close, also when the window only goes to the tray.
  guide_.CloseQuery();
  if (guide_.run_state() != Guide::RunState::kExiting && guide_.settings().close_to_tray) {
    event->ignore();
    HideToTray();
    return;
  }
  ClosePlugins();
  event->accept();
  if (tray_ != nullptr) tray_->hide();
  // The main sets no quit on last window closed, so the program ends only here or through
  // Guide::Exit.
  QApplication::quit();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
    // Minimising sends the guide to the tray.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) {
        tray_->show();
        hide();
      }
    });
  }
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (snapping_ || !guide_.settings().magnet || isMaximized() || isMinimized()) return;
  const QRect frame = frameGeometry();
  const Rect snapped = SnapToWorkArea(ToRect(frame), ToRect(WorkArea()));
  if (snapped.left != frame.x() || snapped.top != frame.y()) {
    // The move below raises moveEvent again; snapping_ stops that call from snapping a second
    // time.
    snapping_ = true;
    move(snapped.left, snapped.top);
    snapping_ = false;
  }
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  if (!painted_) {
    painted_ = true;
    // Runs once, after the first paint has finished, not inside it.
    if (first_paint_hook_) QTimer::singleShot(0, this, first_paint_hook_);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grip_ && event->type() == QEvent::MouseButtonPress && windowHandle() != nullptr) {
    // The press is consumed and the window system resizes from the right and bottom edges.
    windowHandle()->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace zlt::ui
