// The main window's skins: the skin list, the three looks (the system's,
// the standard one, a skin file's) and the colours into every element.
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "appearance/skin.h"
#include "qt_support/skin_images.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/channel_header.h"
#include "shell/ui/day_strip.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/page_bars.h"
#include "shell/ui/programme_list_view.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/tab_strip.h"
#include "shell/ui/text.h"
#include "shell/ui/type_filter_bar.h"
#include "shell/ui/week_combo.h"

namespace zlt::ui {
namespace {

using qt_support::CutStrip;
using qt_support::ImageFromBmp;

// The colour is fully opaque. Its red, green and blue parts come from the skin's accessors.
QColor Colour(uint32_t c) { return QColor(SkinRed(c), SkinGreen(c), SkinBlue(c)); }

// The sixteen colours of a skin into the window's colour sets.
void TakeColours(const std::array<uint32_t, kSkinColours>& c, ViewColours& view, ElementColours& e) {
  // styled being true is what makes ApplyLook add the menu and hover rules.
  e.content = Colour(c[kSkinBackground]);
  e.caption_tab = Colour(c[kSkinCaptions]);
  e.lists = Colour(c[kSkinLists]);
  e.chrome = Colour(c[kSkinStatusBar]);
  e.frame_fill = Colour(c[kSkinPanels]);
  e.frame_line = Colour(c[kSkinFrames]);
  e.text = Colour(c[kSkinText]);
  e.styled = true;
  e.menu_background = Colour(c[kSkinMenuBackground]);
  e.menu_icons = Colour(c[kSkinMenuIcons]);
  e.menu_separators = Colour(c[kSkinMenuSeparators]);
  view.selection = Colour(c[kSkinSelection]);
  view.current = Colour(c[kSkinCurrent]);
  view.past = Colour(c[kSkinPast]);
  view.header_top = Colour(c[kSkinHeaderTop]);
  view.header_bottom = Colour(c[kSkinHeaderBottom]);
  view.header_shadow = Colour(c[kSkinHeaderShadow]);
}

// A skin file's pictures; a picture missing from the file or unreadable
// keeps the standard pictures of its kind.
SkinPictures PicturesOf(const Skin& skin) {
  // Each picture is used only if it loads and is large enough. The menu strip must be wider than
  // 32 px, the type strip needs at least kMinTypeIcons icons, and the page strip at least one
  // pixel per frame. Each cut strip is given one of its own pixels: (32,0) for the menu, the
  // bottom-left pixel for types, and the top-left pixel for pages.
  SkinPictures pictures;
  const QImage menu = ImageFromBmp(skin.menu);
  if (!menu.isNull() && menu.width() > 32) pictures.menu = CutStrip(menu, kIconSize, kMenuIcons, menu.pixel(32, 0));
  const QImage types = ImageFromBmp(skin.types);
  if (!types.isNull() && types.width() >= kMinTypeIcons * kIconSize)
    pictures.types = CutStrip(types, kIconSize, 0, types.pixel(0, types.height() - 1));
  const QImage pages = ImageFromBmp(skin.pages);
  if (!pages.isNull() && pages.width() >= kPageFrames)
    pictures.tab_pieces = CutStrip(pages, pages.width() / kPageFrames, kPageFrames, pages.pixel(0, 0));
  return pictures;
}

}  // namespace

const std::vector<std::string>& MainWindow::skin_list() {
  // An empty list is the cache test, so a search that finds nothing runs again on every call.
  if (skin_list_.empty()) {
    skin_list_ = FillSkinList(guide_.folders().SearchPath("Skins"));
  }
  return skin_list_;
}

void MainWindow::ApplySkinNamed(const std::string& name) { ApplySkin(ChooseSkin(skin_list(), name)); }

void MainWindow::ApplySkin(int index) {
  const std::vector<std::string>& list = skin_list();
  // The index is clamped into the list. With three entries, 7 becomes 2 and -1 becomes 0. Index 0
  // means the system look.
  skin_index_ = std::clamp(index, 0, int(list.size()) - 1);
  if (skin_index_ == 0) {
    // The system look: the platform's colours, the menus left alone.
    const QPalette pal = QApplication::palette();
    ElementColours& e = elements_;
    e.content = e.chrome = e.frame_fill = e.caption_tab = pal.color(QPalette::Button);
    e.lists = pal.color(QPalette::Base);
    e.text = pal.color(QPalette::WindowText);
    e.frame_line = pal.color(QPalette::Shadow);
    e.styled = false;
    colours_ = ViewColours{};
    // The system look starts from the default view colours, with a fixed light grey selection and
    // header colours taken from the palette's button colour.
    colours_.selection = QColor(192, 192, 192);
    colours_.header_top = colours_.header_bottom = pal.color(QPalette::Button);
    ApplyLook();
    return;
  }
  const std::string path = SkinEntryPath(list[size_t(skin_index_)]);
  Skin skin;
  // The colours start as white before ReadSkin fills them.
  skin.colours.fill(kSkinWhite);
  std::string error;
  // A missing path or a file that cannot be read gives the standard colours. The pictures are not
  // changed in that case.
  if (path.empty() || !ReadSkin(path, skin, error)) {
    ApplyStandardColours();
    return;
  }
  SetSkinPictures(PicturesOf(skin));
  TakeColours(skin.colours, colours_, elements_);
  ApplyLook();
}

void MainWindow::ApplyStandardColours() {
  colours_ = ViewColours{};
  elements_ = ElementColours{};
  ApplyLook();
}

// Actions are looked up by object name, and names that are not found are skipped.
void MainWindow::RefreshMenuPictures() {
  const struct {
    const char* action;
    MenuPicture picture;
  } pictures[] = {
      {"ActUpdate", MenuPicture::kUpdate}, {"ActAccount", MenuPicture::kAccount}, {"ActNews", MenuPicture::kNews},
      {"ActPrint", MenuPicture::kPrint},   {"ActTray", MenuPicture::kTray},       {"ActExit", MenuPicture::kExit},
      {"ActSetup", MenuPicture::kSetup},   {"ActManager", MenuPicture::kManager}, {"ActDelete", MenuPicture::kDelete},
      {"ActTips", MenuPicture::kTips},     {"ActHelp", MenuPicture::kHelp},       {"ActSite", MenuPicture::kSite},
      {"ActSupport", MenuPicture::kSupport}, {"ActAbout", MenuPicture::kAbout},
  };
  for (const auto& entry : pictures)
    if (auto* action = findChild<QAction*>(QString::fromLatin1(entry.action)))
      action->setIcon(QIcon(MenuPictureOf(entry.picture)));
}

// In the main sheet, %1 is content, %2 chrome, %3 frame_fill, %4 caption_tab, %5 frame_line, %6
// selection, %7 text, %8 lists and %9 current. So selection is the hover colour of the type
// buttons, and the current colour marks the search label and the reminders button.
void MainWindow::ApplyLook() {
  const ElementColours& e = elements_;
  auto css = [](const QColor& c) { return c.name(); };
  QString sheet = QStringLiteral(
                      "QToolBar#ToolBar { background: %1; border: none; border-bottom: 1px solid %5; spacing: 0; }"
                      "QToolBar#ToolBar QToolButton { color: %7; }"
                      "QFrame#PanelCh, QFrame#CPanel { background: %1; }"
                      "QFrame#PanelWeek, QFrame#PanelChannels, QFrame#PBTyp, QWidget#PageHost"
                      " { background: %3; border: 1px solid %5; }"
                      "QLabel#CaptionTab { background: %4; border: 1px solid %5; border-bottom: none; color: %7;"
                      " border-top-left-radius: 3px; border-top-right-radius: 3px; }"
                      "QComboBox#CBWeeks, QComboBox#CBNow, QAbstractItemView#CGrid, QAbstractItemView#LBTV,"
                      " QAbstractItemView#LBNow, QAbstractItemView#LBSearch, QLineEdit#ESearch"
                      " { background: %8; color: %7; }"
                      "QWidget#PanelTV, QWidget#PanelNow, QWidget#PanelSearch { background: %3; }"
                      "QWidget#PanelTV QLabel, QWidget#PanelNow QLabel, QWidget#PanelSearch QLabel { color: %7; }"
                      "QLabel#LSearch, QToolButton#BtnSAlarm { color: %9; }"
                      "QWidget#ToolTyp { background: %3; }"
                      "QWidget#ToolTyp QToolButton { border: 1px solid transparent; border-radius: 6px; }"
                      "QWidget#ToolTyp QToolButton:hover { background: %6; border-color: %5; }"
                      "QStatusBar, QSplitter::handle { background: %2; }"
                      "QStatusBar QLabel { color: %7; }"
                      "QStatusBar::item { border: none; }"
                      "QStatusBar QLabel#StatusClock, QStatusBar QLabel#StatusDate"
                      " { border: 1px solid %5; background: %1; padding: 0 2px; }")
                      .arg(css(e.content), css(e.chrome), css(e.frame_fill), css(e.caption_tab), css(e.frame_line),
                           css(colours_.selection), css(e.text), css(e.lists), css(colours_.current));
  // The menu rules are added only when styled is set, and the system look clears it. Here %1 is
  // the menu background, %2 the selection, %3 the text, %4 the icon column drawn as a left border,
  // %5 the separators and %6 the past colour for disabled items.
  if (e.styled) {
    // The menu styler: its background, selected background, text,
    // separators and icon column; the tool bar's hot buttons alike.
    sheet += QStringLiteral(
                 "QToolBar#ToolBar QToolButton:hover, QToolBar#ToolBar QToolButton:pressed"
                 " { background: %2; border: 1px solid %3; border-radius: 6px; color: %3; }"
                 "QMenu { background: %1; color: %3; border: 1px solid %5; }"
                 "QMenu::item { padding: 3px 24px 3px 4px; border-left: 24px solid %4; }"
                 "QMenu::item:selected { background: %2; border-left-color: %2; }"
                 "QMenu::item:disabled { color: %6; }"
                 "QMenu::icon { padding-left: 4px; }"
                 "QMenu::separator { height: 1px; background: %5; margin: 2px 0 2px 28px; }")
                 .arg(css(e.menu_background), css(colours_.selection), css(e.text), css(e.menu_icons),
                      css(e.menu_separators), css(colours_.past));
  }
  // This replaces the whole earlier sheet, so switching back to the system look drops the menu
  // rules again.
  setStyleSheet(sheet);
  // The plug-in panel gets its own sheet. %1 is content, %2 frame_line, and %3 selection, which
  // marks checked plug-in buttons.
  plugin_panel_frame_->setStyleSheet(
      QStringLiteral("QFrame#PluginPanel { background: %1; }"
                     "QToolBar#TBPlugin { background: %1; border: none; spacing: 1px; }"
                     "QToolBar#TBPlugin QToolButton { border: 1px solid transparent; border-radius: 6px; }"
                     "QToolBar#TBPlugin QToolButton:hover { border-color: %2; }"
                     "QToolBar#TBPlugin QToolButton:checked { background: %3; border-color: %2; }")
          .arg(css(e.content), css(e.frame_line), css(colours_.selection)));

  // These two widgets get the text colour through their palette rather than through the style
  // sheet.
  for (QWidget* painted : std::initializer_list<QWidget*>{tabs_, day_strip_}) {
    QPalette pal = painted->palette();
    pal.setColor(QPalette::WindowText, e.text);
    painted->setPalette(pal);
  }
  // The widgets that paint themselves receive their colours directly.
  tabs_->SetColours(colours_, elements_);
  header_->SetColours(colours_, e.text);
  day_strip_->SetColours(e.frame_fill, colours_.selection);
  channel_grid_->SetSelectionColour(colours_.selection);
  weeks_combo_->SetSelectionColour(colours_.selection);
  now_bar_->groups()->SetSelectionColour(colours_.selection);
  now_bar_->SetCurrentColour(colours_.current);

  // The pictures: the menus, the type bar and the reminders button.
  RefreshMenuPictures();
  type_bar_->RefreshPictures();
  if (auto* alarms = findChild<QToolButton*>(QStringLiteral("BtnSAlarm")))
    alarms->setIcon(QIcon(TypePicture(kReminderPicture)));
  // After the list context is updated, every list viewport and the grid repaint, so the new
  // colours show at once.
  UpdateListContext();
  for (ProgrammeListView* list : lists_widgets_) list->viewport()->update();
  channel_grid_->viewport()->update();
  update();
}

}  // namespace zlt::ui
