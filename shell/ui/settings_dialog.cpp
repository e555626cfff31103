/*
 * A four-page settings dialog (main, update, alarm, favourites), built once in the constructor and
 * given its texts by ApplyLanguage, which runs again on every language change. Open calls Prepare
 * to load the controls from the guide's settings and database account, runs the dialog modally,
 * then puts the skin list back on the skin in force and closes any test popup. The autorun,
 * close-to-tray, magnet and language controls write to the guide as soon as they change.
 * Everything else is gathered by Values and applied only in OkClicked. The favourites page keeps
 * its state in a FavouritesGrid and redraws the table, field and buttons from it through
 * ShowFavourites after each edit.
 */
#include "shell/ui/settings_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>

#include "appearance/language_keys.h"
#include "appearance/language_list.h"
#include "appearance/skin.h"
#include "base/clock.h"
#include "shell/logic/secret_store.h"
#include "shell/logic/service_password.h"
#include "shell/ui/colour_box.h"
#include "shell/ui/guide.h"
#include "shell/ui/help_link.h"
#include "shell/ui/link_label.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/reminder_popup.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/text.h"
#include "shell/ui/ui_language.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

namespace zlt::ui {

namespace {

// Widths of the favourites grid's three columns; their sum also fixes the grid's width, so all
// three always fit beside the vertical scroll bar.
constexpr int kPatternColumnWidth = 300;
constexpr int kExactColumnWidth = 66;
constexpr int kAlarmColumnWidth = 63;
// Smallest height of the grid's heading; ApplyLanguage raises it when two lines of the heading
// font need more.
constexpr int kGridHeadingHeight = 28;

// The favourites grid's cells: the pattern on one line (the highlight
// colours when selected); in columns 1 and 2 the tick picture, centred
// across and 2 pixels from the top, when the cell is on (its text "0").
class FavouriteCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The background is filled first in every column, so an off cell is a plain square. Column 0
  // elides its text to the cell width less 5, matching the 3 and 2 pixel insets. A tick is 16
  // pixels wide, so in the 66-pixel column it is drawn at left + 25.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    if (index.column() == 0) {
      p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
      p->drawText(option.rect.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                  option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, option.rect.width() - 5));
      return;
    }
    // Any non-empty text draws the tick; ShowFavourites writes "0" for on and an empty string for
    // off.
    if (index.data().toString().isEmpty()) return;
    const QPixmap& tick = TypePicture(kMarkAllPicture);
    p->drawPixmap(option.rect.left() + (option.rect.width() - 16) / 2, option.rect.top() + 2, 16, 16, tick);
  }
};

// Only a whole trimmed string that parses as an int counts: " 12 " gives 12, while "12a", "" or a
// value beyond int's range give the fallback.
int NumberOf(const QString& text, int fallback) {
  const std::string s = text.trimmed().toStdString();
  int value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size() ? value : fallback;
}

// A size list: the sizes offered, the current value shown (typed in when it
// is not one of them).
void FillSizes(QComboBox& combo, const std::vector<int>& sizes) {
  // Typed sizes are limited to 1–200 by the validator; Values clamps to the same range in case
  // other text gets through.
  combo.setEditable(true);
  combo.setValidator(new QIntValidator(1, 200, &combo));
  for (int size : sizes) combo.addItem(QString::number(size));
}

// Selects the matching entry, or else types the text into an editable combo; a non-editable combo
// without a match keeps its selection.
void SelectText(QComboBox& combo, const QString& text) {
  const int index = combo.findText(text);
  if (index >= 0)
    combo.setCurrentIndex(index);
  else if (combo.isEditable())
    combo.setEditText(text);
}

QLabel* Label(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Sets the object name and hands back the same widget, so creation and naming fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// Sizes offered for the list font and the OSD size; the channel font list stops at 24.
const std::vector<int>& SettingsDialog::ListFontSizes() {
  static const std::vector<int> sizes{8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48};
  return sizes;
}

const std::vector<int>& SettingsDialog::ChannelFontSizes() {
  static const std::vector<int> sizes{8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24};
  return sizes;
}

// Minutes offered for showing and hiding reminders. Prepare selects by text, so a stored value
// outside this list leaves nothing selected; Values then reads empty text and falls back to the
// stored number.
const std::vector<int>& SettingsDialog::MinuteChoices() {
  static const std::vector<int> minutes{0, 1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 45, 60};
  return minutes;
}

// Names in the order the constructor adds the tabs; an index outside 0–3 gives an empty string.
QString SettingsDialog::PageName(int page) {
  static const char* const names[] = {"Main", "Update", "Alarm", "Favorites"};
  return page >= 0 && page < 4 ? QString::fromLatin1(names[page]) : QString();
}

SettingsDialog::SettingsDialog(Guide& guide, QWidget* parent) : QDialog(parent), guide_(guide) {
  setObjectName(QStringLiteral("TSetupForm"));
  // Drops the title-bar help button; help is reached through the link at the bottom.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  // Tabs are added with empty captions; ApplyLanguage fills them once every page exists.
  pages_ = Named(new QTabWidget(this), "PCSetup");
  pages_->addTab(BuildMainPage(), QString());
  pages_->addTab(BuildUpdatePage(), QString());
  pages_->addTab(BuildAlarmPage(), QString());
  pages_->addTab(BuildFavouritesPage(), QString());
  column->addWidget(pages_);

  auto* bottom = new QHBoxLayout;
  help_ = new LinkLabel(QString(), false, this);
  help_->setObjectName(QStringLiteral("LHelp"));
  FollowHelpCommand(*help_, guide_.window());
  bottom->addWidget(help_);
  bottom->addStretch();
  ok_ = Named(new QPushButton(this), "BtnOk");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &SettingsDialog::OkClicked);
  cancel_ = Named(new QPushButton(this), "BtnCancel");
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(ok_);
  bottom->addWidget(cancel_);
  column->addLayout(bottom);

  // The live holders take their settings once, here.
  const GuideSettings& s = guide_.settings();
  // Each of these controls is loaded only once, here; Prepare does not reload them when the dialog
  // is opened again.
  autorun_->setChecked(guide_.autorun());
  close_min_->setChecked(s.close_to_tray);
  magnet_->setChecked(s.magnet);
  osd_->setChecked(s.osd);
  // An empty stored OSD font name falls back to "MS Sans Serif".
  osd_font_->setCurrentFont(QFont(FromCp(s.osd_font.empty() ? std::string("MS Sans Serif") : s.osd_font)));
  SelectText(*osd_size_, FromCp(s.osd_size));
  osd_colour_->SetStoredColour(uint32_t(s.osd_color));
  // These handlers write to the guide at once, so Cancel does not take back a change made in these
  // boxes.
  connect(autorun_, &QCheckBox::toggled, this, [this](bool on) { guide_.set_autorun(on); });
  connect(close_min_, &QCheckBox::toggled, this, [this](bool on) { guide_.settings().close_to_tray = on; });
  connect(magnet_, &QCheckBox::toggled, this, [this](bool on) { guide_.settings().magnet = on; });
  // The bounds check covers index −1 from an empty combo and any index past the entries stored by
  // SetLanguages.
  connect(language_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && size_t(index) < languages_.size()) guide_.settings().lang = languages_[size_t(index)];
  });

  // Must come after all pages are built, since it sets the text of each control and then fixes the
  // dialog's size.
  ApplyLanguage();
  connect(&LanguageNotifier::Instance(), &LanguageNotifier::languageChanged, this, &SettingsDialog::ApplyLanguage);
  // Fills the grid from the still-empty favourites state; Prepare refills it from the database.
  ShowFavourites();
}

// Closes and deletes a test reminder still on screen when the dialog is destroyed.
SettingsDialog::~SettingsDialog() { ReleaseTestPopup(); }

ReminderPopup* SettingsDialog::test_popup() const { return test_popup_.data(); }

QWidget* SettingsDialog::BuildMainPage() {
  auto* page = Named(new QWidget, "TSMain");
  auto* grid = new QGridLayout(page);
  language_label_ = Label(page, "LLang");
  language_ = Named(new QComboBox(page), "CBLang");
  skin_label_ = Label(page, "LSkin");
  skin_ = Named(new QComboBox(page), "CBSkin");
  grid->addWidget(language_label_, 0, 0);
  grid->addWidget(language_, 0, 1, 1, 3);
  grid->addWidget(skin_label_, 1, 0);
  grid->addWidget(skin_, 1, 1, 1, 3);
  start_min_ = Named(new QCheckBox(page), "CBStartMin");
  autorun_ = Named(new QCheckBox(page), "CBAutorun");
  close_min_ = Named(new QCheckBox(page), "CBCloseMin");
  magnet_ = Named(new QCheckBox(page), "CBMagnet");
  grid->addWidget(start_min_, 2, 0, 1, 4);
  grid->addWidget(autorun_, 3, 0, 1, 4);
  grid->addWidget(close_min_, 4, 0, 1, 4);
  grid->addWidget(magnet_, 5, 0, 1, 4);
  auto* day = new QHBoxLayout;
  day_label_ = Label(page, "LBeginDay");
  begin_day_ = Named(new QComboBox(page), "CBBeginDay");
  // Hours 0 to 12, so an entry's index equals its hour; Prepare and Values use the index directly.
  for (int hour = 0; hour <= 12; ++hour) begin_day_->addItem(QString::number(hour));
  hours_label_ = Label(page, "LHours");
  day->addWidget(day_label_);
  day->addWidget(begin_day_);
  day->addWidget(hours_label_);
  day->addStretch();
  grid->addLayout(day, 6, 0, 1, 4);

  // Builds a titled box with a font face and a size list, handing both combos back through the
  // reference parameters.
  auto font_box = [page](const char* name, QFontComboBox*& face, const char* face_name, QComboBox*& size,
                         const char* size_name, const std::vector<int>& sizes) {
    auto* box = Named(new QGroupBox(page), name);
    auto* row = new QHBoxLayout(box);
    face = Named(new QFontComboBox(box), face_name);
    size = Named(new QComboBox(box), size_name);
    FillSizes(*size, sizes);
    size->setFixedWidth(56);
    row->addWidget(face, 1);
    row->addWidget(size);
    return box;
  };
  list_font_box_ = font_box("GBFont", font_, "CBFont", font_size_, "CBFontSize", ListFontSizes());
  channel_font_box_ = font_box("GBCFont", cfont_, "CBCFont", cfont_size_, "CBCFontSize", ChannelFontSizes());
  grid->addWidget(list_font_box_, 7, 0, 1, 4);
  grid->addWidget(channel_font_box_, 8, 0, 1, 4);
  // The empty stretching row keeps the controls packed at the top of the page.
  grid->setRowStretch(9, 1);
  grid->setColumnStretch(1, 1);
  return page;
}

QWidget* SettingsDialog::BuildUpdatePage() {
  auto* page = Named(new QWidget, "TSUpdate");
  auto* column = new QVBoxLayout(page);
  auto* account = new QGridLayout;
  login_label_ = Label(page, "LLogin");
  login_ = Named(new QLineEdit(page), "ELogin");
  // Both account fields are limited to the database's text length; OkClicked also cuts the
  // converted text to that length.
  login_->setMaxLength(int(kSysInfoTextLimit));
  password_label_ = Label(page, "LPass");
  password_ = Named(new QLineEdit(page), "EPass");
  password_->setMaxLength(int(kSysInfoTextLimit));
  password_->setEchoMode(QLineEdit::Password);
  save_pass_ = Named(new QCheckBox(page), "CBPass");
  account->addWidget(login_label_, 0, 0);
  account->addWidget(login_, 0, 1);
  account->addWidget(password_label_, 1, 0);
  account->addWidget(password_, 1, 1);
  account->addWidget(save_pass_, 2, 1);
  column->addLayout(account);

  proxy_box_ = Named(new QGroupBox(page), "GBProxy");
  auto* proxy = new QGridLayout(proxy_box_);
  proxy_ = Named(new QCheckBox(proxy_box_), "CBProxy");
  proxy->addWidget(proxy_, 0, 0, 1, 4);
  server_label_ = Label(proxy_box_, "LServer");
  server_ = Named(new QLineEdit(proxy_box_), "EServer");
  port_label_ = Label(proxy_box_, "LPort");
  port_ = Named(new QLineEdit(proxy_box_), "EPort");
  port_->setFixedWidth(60);
  proxy_login_label_ = Label(proxy_box_, "LProxyLogin");
  proxy_login_ = Named(new QLineEdit(proxy_box_), "EProxyLogin");
  proxy_pass_label_ = Label(proxy_box_, "LProxyPass");
  proxy_pass_ = Named(new QLineEdit(proxy_box_), "EProxyPass");
  proxy_pass_->setEchoMode(QLineEdit::Password);
  proxy->addWidget(server_label_, 1, 0);
  proxy->addWidget(server_, 1, 1);
  proxy->addWidget(port_label_, 1, 2);
  proxy->addWidget(port_, 1, 3);
  proxy->addWidget(proxy_login_label_, 2, 0);
  proxy->addWidget(proxy_login_, 2, 1, 1, 3);
  proxy->addWidget(proxy_pass_label_, 3, 0);
  proxy->addWidget(proxy_pass_, 3, 1, 1, 3);
  column->addWidget(proxy_box_);
  column->addStretch();
  return page;
}

QWidget* SettingsDialog::BuildAlarmPage() {
  auto* page = Named(new QWidget, "TSAlarm");
  auto* grid = new QGridLayout(page);
  // Each call makes a fresh combo filled from MinuteChoices, so the show and hide lists hold the
  // same values.
  auto minutes = [page](const char* name) {
    auto* combo = Named(new QComboBox(page), name);
    for (int m : MinuteChoices()) combo->addItem(QString::number(m));
    combo->setFixedWidth(56);
    return combo;
  };
  show_label_ = Label(page, "LShow");
  show_ = minutes("CBShow");
  show_after_ = Label(page, "LShowAfter");
  hide_label_ = Label(page, "LHide");
  hide_ = minutes("CBHide");
  hide_after_ = Label(page, "LHideAfter");
  grid->addWidget(show_label_, 0, 0);
  grid->addWidget(show_, 0, 1);
  grid->addWidget(show_after_, 0, 2, 1, 3);
  grid->addWidget(hide_label_, 1, 0);
  grid->addWidget(hide_, 1, 1);
  grid->addWidget(hide_after_, 1, 2, 1, 3);

  sound_ = Named(new QCheckBox(page), "CBSound");
  grid->addWidget(sound_, 2, 0, 1, 5);
  auto* file_row = new QHBoxLayout;
  file_ = Named(new QLineEdit(page), "EFile");
  browse_ = Named(new QPushButton(QStringLiteral("..."), page), "BtnFile");
  browse_->setFixedWidth(28);
  connect(browse_, &QPushButton::clicked, this, &SettingsDialog::BrowseSound);
  file_row->addWidget(file_);
  file_row->addWidget(browse_);
  grid->addLayout(file_row, 3, 0, 1, 5);
  cycle_ = Named(new QCheckBox(page), "CBCycle");
  grid->addWidget(cycle_, 4, 0, 1, 5);

  position_label_ = Label(page, "LPosition");
  position_ = Named(new QComboBox(page), "CBPosition");
  // Nine empty entries whose texts come from ApplyLanguage; the index is the stored position,
  // clamped to 0–8 in Prepare.
  for (int i = 0; i < 9; ++i) position_->addItem(QString());
  grid->addWidget(position_label_, 5, 0);
  grid->addWidget(position_, 5, 1, 1, 3);
  blend_label_ = Label(page, "LBlend");
  blend_ = Named(new QSlider(Qt::Horizontal, page), "TBBlend");
  // Blend runs 0–255 and moves in steps of 5 from keys and clicks, with a tick every 15.
  blend_->setRange(0, 255);
  blend_->setSingleStep(5);
  blend_->setPageStep(5);
  blend_->setTickInterval(15);
  blend_->setTickPosition(QSlider::TicksBelow);
  grid->addWidget(blend_label_, 6, 0);
  grid->addWidget(blend_, 6, 1, 1, 4);

  osd_box_ = Named(new QGroupBox(page), "GBOSD");
  auto* osd = new QGridLayout(osd_box_);
  osd_ = Named(new QCheckBox(osd_box_), "CBOSD");
  osd_font_label_ = Label(osd_box_, "LOSDFont");
  osd_font_ = Named(new QFontComboBox(osd_box_), "CBOSDFont");
  osd_size_label_ = Label(osd_box_, "LOSDSize");
  osd_size_ = Named(new QComboBox(osd_box_), "CBOSDSize");
  FillSizes(*osd_size_, ListFontSizes());
  osd_size_->setFixedWidth(56);
  osd_colour_label_ = Label(osd_box_, "LOSDColor");
  osd_colour_ = Named(new ColourBox(osd_box_), "CBOSDColor");
  osd_colour_->setFixedSize(40, 20);
  osd->addWidget(osd_, 0, 0, 1, 6);
  osd->addWidget(osd_font_label_, 1, 0);
  osd->addWidget(osd_font_, 1, 1);
  osd->addWidget(osd_size_label_, 1, 2);
  osd->addWidget(osd_size_, 1, 3);
  osd->addWidget(osd_colour_label_, 1, 4);
  osd->addWidget(osd_colour_, 1, 5);
  osd->setColumnStretch(1, 1);
  osd_box_->setEnabled(false);  // the on-screen display is not offered
  grid->addWidget(osd_box_, 7, 0, 1, 5);

  // Shows a reminder using the values now in the controls, without applying them.
  test_ = Named(new QPushButton(page), "BtnTest");
  connect(test_, &QPushButton::clicked, this, &SettingsDialog::TestPopup);
  grid->addWidget(test_, 8, 4, Qt::AlignRight);
  grid->setRowStretch(9, 1);
  grid->setColumnStretch(4, 1);
  return page;
}

QWidget* SettingsDialog::BuildFavouritesPage() {
  auto* page = Named(new QWidget, "TSFavorites");
  auto* column = new QVBoxLayout(page);
  grid_label_ = Label(page, "LFavorites");
  column->addWidget(grid_label_);
  // Starts with one row; ShowFavourites sets the row count from the favourites state.
  grid_ = Named(new QTableWidget(1, 3, page), "SGFavorites");
  grid_->setItemDelegate(new FavouriteCellDelegate(grid_));
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid_->horizontalHeader()->setSectionsClickable(false);
  grid_->setColumnWidth(0, kPatternColumnWidth);
  grid_->setColumnWidth(1, kExactColumnWidth);
  grid_->setColumnWidth(2, kAlarmColumnWidth);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Three columns plus the frame on both sides plus the always-shown scroll bar, so no horizontal
  // scrolling is ever needed.
  grid_->setFixedWidth(kPatternColumnWidth + kExactColumnWidth + kAlarmColumnWidth + 2 * grid_->frameWidth() +
                       grid_->verticalScrollBar()->sizeHint().width());
  // Only a move to another row is passed on. ShowFavourites blocks the grid's signals, so its own
  // setCurrentCell never comes back here.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    if (row < 0 || row == previous) return;
    favourites_.Select(row);
    ShowFavourites();
  });
  // Clicks in the tick columns toggle that flag; a click in column 0 only selects the row.
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (column == 0) return;
    favourites_.ToggleCell(row, column);
    ShowFavourites();
  });
  column->addWidget(grid_, 1);

  auto* edit = new QHBoxLayout;
  pattern_label_ = Label(page, "LFavorite");
  pattern_ = Named(new QLineEdit(page), "EFavorite");
  // textEdited fires only on user edits, so ShowFavourites writing the field back does not feed
  // into SetField again.
  connect(pattern_, &QLineEdit::textEdited, this, [this](const QString& text) {
    favourites_.SetField(ToCp(text));
    ShowFavourites();
  });
  edit->addWidget(pattern_label_);
  edit->addWidget(pattern_, 1);
  column->addLayout(edit);
  auto* buttons = new QHBoxLayout;
  add_ = Named(new QPushButton(page), "BtnAdd");
  change_ = Named(new QPushButton(page), "BtnChange");
  delete_ = Named(new QPushButton(page), "BtnDelete");
  connect(add_, &QPushButton::clicked, this, [this] {
    favourites_.Add();
    ShowFavourites();
  });
  connect(change_, &QPushButton::clicked, this, [this] {
    favourites_.Change();
    ShowFavourites();
  });
  connect(delete_, &QPushButton::clicked, this, [this] {
    favourites_.Delete();
    ShowFavourites();
  });
  buttons->addStretch();
  buttons->addWidget(add_);
  buttons->addWidget(change_);
  buttons->addWidget(delete_);
  column->addLayout(buttons);
  note_ = Label(page, "LNote");
  note_->setWordWrap(true);
  // The note is drawn in red through the label's palette.
  QPalette red = note_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  note_->setPalette(red);
  column->addWidget(note_);
  return page;
}

void SettingsDialog::ApplyLanguage() {
  using namespace lang;
  // Every visible text of the dialog is set here, for the first time from the constructor and
  // again on each language change.
  setWindowTitle(Tr(kSetupCaption));
  pages_->setTabText(kMainPage, Tr(kSetupPageMain));
  pages_->setTabText(kUpdatePage, Tr(kSetupPageUpdate));
  pages_->setTabText(kAlarmPage, Tr(kSetupPageAlarm));
  pages_->setTabText(kFavouritesPage, Tr(kSetupPageFavourites));
  language_label_->setText(Tr(kSetupLanguage));
  skin_label_->setText(Tr(kSetupSkin));
  // Entry 0 is the platform's look, "Нет": a word of the language. The
  // other entries are the skins' own names.
  if (skin_->count() > 0) skin_->setItemText(0, Tr(kConstNo));
  start_min_->setText(Tr(kSetupStartMinimized));
  autorun_->setText(Tr(kSetupAutorun));
  close_min_->setText(Tr(kSetupCloseToTray));
  magnet_->setText(Tr(kSetupMagnet));
  day_label_->setText(Tr(kSetupDayStart));
  hours_label_->setText(Tr(kSetupHours));
  list_font_box_->setTitle(Tr(kSetupListFont));
  channel_font_box_->setTitle(Tr(kSetupChannelFont));
  login_label_->setText(Tr(kSetupLogin));
  password_label_->setText(Tr(kSetupPassword));
  save_pass_->setText(Tr(kSetupSavePassword));
  proxy_->setText(Tr(kSetupUseProxy));
  server_label_->setText(Tr(kSetupProxyServer));
  port_label_->setText(Tr(kSetupProxyPort));
  proxy_login_label_->setText(Tr(kSetupProxyLogin));
  proxy_pass_label_->setText(Tr(kSetupProxyPassword));
  show_label_->setText(Tr(kSetupShowBefore));
  show_after_->setText(Tr(kSetupMinutesBefore));
  hide_label_->setText(Tr(kSetupHideAfter));
  hide_after_->setText(Tr(kSetupMinutesAfter));
  sound_->setText(Tr(kSetupPlaySound));
  cycle_->setText(Tr(kSetupLoopSound));
  position_label_->setText(Tr(kSetupPosition));
  // The order matches the stored alarm position index: entry 0 is bottom right, entry 8 the screen
  // centre.
  static const TextId positions[] = {kSetupPosBottomRight, kSetupPosBottomCentre, kSetupPosBottomLeft,
                                     kSetupPosLeftCentre,  kSetupPosTopLeft,      kSetupPosTopCentre,
                                     kSetupPosTopRight,    kSetupPosRightCentre,  kSetupPosScreenCentre};
  for (int i = 0; i < 9; ++i) position_->setItemText(i, Tr(positions[i]));
  blend_label_->setText(Tr(kSetupTransparency));
  osd_->setText(Tr(kSetupOsd));
  osd_font_label_->setText(Tr(kSetupOsdFont));
  osd_size_label_->setText(Tr(kSetupOsdSize));
  osd_colour_label_->setText(Tr(kSetupOsdColour));
  test_->setText(Tr(kSetupOsdTest));
  grid_label_->setText(Tr(kSetupFavouriteList));
  // The first caption on one line, the other two broken into lines at
  // their blanks (the columns are narrow).
  auto wrapped = [](QString text) { return text.replace(QLatin1Char(' '), QLatin1Char('\n')); };
  grid_->setHorizontalHeaderLabels(
      {Tr(kSetupFavouriteColumn), wrapped(Tr(kSetupExactMatch)), wrapped(Tr(kSetupSetAlarm))});
  // The heading's type is made smaller (a point at a time, four at most)
  // until every word of the narrow columns fits its column.
  QHeaderView* heading = grid_->horizontalHeader();
  QFont heading_font = grid_->font();
  // A column's width less 8 is the room for each word: the 63-pixel alarm column allows words up
  // to 55 pixels wide.
  auto fits = [&](const QFont& font) {
    const QFontMetrics metrics(font);
    for (int column : {1, 2})
      for (const QString& word : grid_->horizontalHeaderItem(column)->text().split(QLatin1Char('\n')))
        if (metrics.horizontalAdvance(word) > grid_->columnWidth(column) - 8) return false;
    return true;
  };
  for (int step = 0; step < 4 && !fits(heading_font); ++step) {
    // Point sizes shrink while above 6; a font given in pixels instead shrinks while above 8
    // pixels. Below both limits a step changes nothing.
    if (heading_font.pointSizeF() > 6)
      heading_font.setPointSizeF(heading_font.pointSizeF() - 1);
    else if (heading_font.pixelSize() > 8)
      heading_font.setPixelSize(heading_font.pixelSize() - 1);
  }
  // The pattern column's caption keeps the grid's own font; only the two narrow captions use the
  // reduced one.
  grid_->horizontalHeaderItem(0)->setFont(grid_->font());
  for (int column : {1, 2}) grid_->horizontalHeaderItem(column)->setFont(heading_font);
  // Room for two lines of the heading font plus 6: a line height of 15 gives 36; small fonts keep
  // the 28-pixel minimum.
  heading->setFixedHeight(std::max(kGridHeadingHeight, 2 * QFontMetrics(heading_font).height() + 6));
  pattern_label_->setText(Tr(kSetupFavouriteName));
  add_->setText(Tr(kSetupAdd));
  change_->setText(Tr(kSetupChange));
  delete_->setText(Tr(kSetupDelete));
  note_->setText(Tr(kSetupFavouriteNote));
  help_->setText(Tr(kSetupHelp));
  help_->setToolTip(Tr(kSetupHelpHint));
  ok_->setText(Tr(kSetupOk));
  cancel_->setText(Tr(kSetupCancel));
  // A fixed size that fits the texts of the language in force.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  adjustSize();
  setFixedSize(sizeHint());
}

// The entries are kept so the language handler can map an index back to its entry. Signals are
// blocked so filling and selecting the list do not write the language setting.
void SettingsDialog::SetLanguages(const std::vector<std::string>& entries, int index) {
  languages_ = entries;
  const QSignalBlocker quiet(language_);
  language_->clear();
  for (const std::string& entry : entries) language_->addItem(FromCp(std::string(lang::EntryDisplayText(entry))));
  language_->setCurrentIndex(index);
}

// The combo is rebuilt only when its count differs from the window's skin list. Entry 0 then gets
// the translated word, as in ApplyLanguage.
void SettingsDialog::FillSkins() {
  MainWindow& window = guide_.window();
  const std::vector<std::string>& list = window.skin_list();
  const QSignalBlocker quiet(skin_);
  if (skin_->count() != int(list.size())) {
    skin_->clear();
    for (const std::string& entry : list) skin_->addItem(FromCp(SkinEntryName(entry)));
    if (!list.empty()) skin_->setItemText(0, Tr(lang::kConstNo));
  }
}

void SettingsDialog::Prepare() {
  const GuideSettings& s = guide_.settings();
  FillSkins();
  // The box means "start minimized", the opposite of the stored start_shown flag.
  start_min_->setChecked(!s.start_shown);
  begin_day_->setCurrentIndex(std::clamp(s.begin_day, 0, 12));
  save_pass_->setChecked(s.save_pass);
  std::string login, stored;
  // Without a database the login and password stay empty and the favourites grid starts empty.
  if (TTVBase* tv = guide_.tv()) {
    login = tv->SysInfo().login;
    stored = tv->SysInfo().password;
    favourites_ = FavouritesGrid(tv->SysInfo().favourites->lines());
  } else {
    favourites_ = FavouritesGrid();
  }
  login_->setText(FromCp(login));
  // The password is filled in only when it is set to be saved; otherwise the field starts empty.
  password_->setText(save_pass_->isChecked()
                         ? FromCp(guide_.service_password().Current(stored, guide_.secrets()))
                         : QString());
  proxy_->setChecked(s.proxy.enabled);
  server_->setText(FromCp(s.proxy.server));
  port_->setText(FromCp(s.proxy.port));
  proxy_login_->setText(FromCp(s.proxy.login));
  proxy_pass_->setText(FromCp(s.proxy.password));
  // findText gives −1 for a value not in the list, which clears the selection.
  show_->setCurrentIndex(show_->findText(QString::number(s.alarm.show)));
  hide_->setCurrentIndex(hide_->findText(QString::number(s.alarm.hide)));
  sound_->setChecked(s.alarm.sound);
  file_->setText(FromCp(s.alarm.file));
  cycle_->setChecked(s.alarm.cycle);
  position_->setCurrentIndex(std::clamp(s.alarm.position, 0, 8));
  blend_->setValue(s.alarm.blend);
  ShowFavourites();

  // The fonts in force in the lists and the channel panel.
  opened_font_ = s.font;
  opened_cfont_ = s.cfont;
  font_->setCurrentFont(QFont(FromCp(s.font)));
  cfont_->setCurrentFont(QFont(FromCp(s.cfont)));
  // The families the boxes actually show are recorded, which can differ from the stored name when
  // that font is not installed. Values compares against them, so an untouched box keeps the stored
  // name.
  shown_font_ = font_->currentFont().family();
  shown_cfont_ = cfont_->currentFont().family();
  SelectText(*font_size_, QString::number(s.font_size));
  SelectText(*cfont_size_, QString::number(s.cfont_size));
  pages_->setCurrentIndex(kMainPage);
}

void SettingsDialog::ShowFavourites() {
  // Blocked so the refill and setCurrentCell below do not fire the grid's handlers.
  const QSignalBlocker quiet(grid_);
  const auto& rows = favourites_.rows();
  grid_->setRowCount(int(rows.size()));
  for (int i = 0; i < int(rows.size()); ++i) {
    const FavouriteGridRow& row = rows[size_t(i)];
    const QString cells[] = {FromCp(row.pattern), row.exact ? QStringLiteral("0") : QString(),
                             row.on_import ? QStringLiteral("0") : QString()};
    for (int c = 0; c < 3; ++c) {
      QTableWidgetItem* item = grid_->item(i, c);
      // Items are created only for new cells; existing ones are reused and just get new text.
      if (item == nullptr) {
        item = new QTableWidgetItem;
        grid_->setItem(i, c, item);
      }
      item->setText(cells[c]);
    }
  }
  // Keeps the current column, or uses column 0 when none is current.
  grid_->setCurrentCell(favourites_.current(), grid_->currentColumn() < 0 ? 0 : grid_->currentColumn());
  const QString field = FromCp(favourites_.field());
  // The field is rewritten only when it differs, and the cursor is kept within the new length:
  // cursor 7 in a field cut to 4 characters ends at 4.
  if (pattern_->text() != field) {
    const int cursor = pattern_->cursorPosition();
    pattern_->setText(field);
    pattern_->setCursorPosition(std::min(cursor, int(field.size())));
  }
  // Whether each button is enabled comes from the favourites state.
  add_->setEnabled(favourites_.add_enabled());
  change_->setEnabled(favourites_.change_enabled());
  delete_->setEnabled(favourites_.delete_enabled());
}

// Collects the controls into a SetupValues without changing anything; both OkClicked and TestPopup
// use it.
SetupValues SettingsDialog::Values() const {
  const GuideSettings& s = guide_.settings();
  SetupValues v;
  v.start_minimized = start_min_->isChecked();
  v.begin_day = begin_day_->currentIndex();
  v.proxy.enabled = proxy_->isChecked();
  v.proxy.server = ToCp(server_->text());
  v.proxy.port = ToCp(port_->text());
  v.proxy.login = ToCp(proxy_login_->text());
  v.proxy.password = ToCp(proxy_pass_->text());
  v.save_pass = save_pass_->isChecked();
  v.sound = sound_->isChecked();
  v.cycle = cycle_->isChecked();
  v.file = ToCp(file_->text());
  // Unparsable minute text, such as an empty selection, falls back to the stored value.
  v.show = NumberOf(show_->currentText(), s.alarm.show);
  v.hide = NumberOf(hide_->currentText(), s.alarm.hide);
  v.position = position_->currentIndex();
  v.blend = blend_->value();
  const QString face = font_->currentFont().family();
  // An untouched font box yields the name stored when the dialog opened, not the substitute family
  // it displays.
  v.font = face == shown_font_ ? opened_font_ : ToCp(face);
  const QString cface = cfont_->currentFont().family();
  v.cfont = cface == shown_cfont_ ? opened_cfont_ : ToCp(cface);
  // Sizes are clamped to 1–200; text that does not parse falls back to the stored size.
  v.font_size = std::clamp(NumberOf(font_size_->currentText(), s.font_size), 1, 200);
  v.cfont_size = std::clamp(NumberOf(cfont_size_->currentText(), s.cfont_size), 1, 200);
  return v;
}

// The help topic follows the page now shown; an index outside 0–3 gives an empty topic.
QString SettingsDialog::HelpTopic() const {
  static const char* const topics[] = {"SetupMain", "SetupUpdate", "SetupAlarm", "SetupFavorites"};
  const int page = pages_->currentIndex();
  return page >= 0 && page < 4 ? QString::fromLatin1(topics[page]) : QString();
}

void SettingsDialog::BrowseSound() {
  // Opens in the "Sound" folder under the program folder, offering wave files first and then all
  // files.
  QFileDialog dialog(this, QString(), QDir(QString::fromStdString(guide_.folders().program)).filePath("Sound"),
                     QStringLiteral("*.wav (*.wav);;All files. (*)"));
  dialog.setObjectName(QStringLiteral("ODSound"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(QStringLiteral("wav"));
  // The chosen path is written into the field only when the dialog is accepted with a file
  // selected.
  if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    file_->setText(dialog.selectedFiles().first());
}

void SettingsDialog::ReleaseTestPopup() {
  // A popup still present is closed and deleted; the pointer is cleared in either case.
  if (test_popup_ != nullptr) {
    test_popup_->close();
    delete test_popup_.data();
  }
  test_popup_ = nullptr;
}

void SettingsDialog::TestPopup() {
  // Any earlier test popup is released first, so at most one is on screen.
  ReleaseTestPopup();
  // The reminder's settings are built from the unsaved values and the stored alarm settings, so
  // the test shows what the controls say.
  const AlarmSettings alarm = TestPopupAlarm(Values(), guide_.settings().alarm);
  test_popup_ = guide_.window().ShowReminder(QStringLiteral("Первый канал"), QStringLiteral("|"), QPixmap(), Now(),
                                             &alarm);
}

void SettingsDialog::OkClicked() {
  GuideSettings& s = guide_.settings();
  // The dialog's values go into the guide settings first; the outcome they return is handed to the
  // window below.
  const SetupOutcome outcome = ApplySetupValues(Values(), s);
  // When the guide is read-only, no account is written and no database is saved.
  TTVBase* tv = guide_.read_only() ? nullptr : guide_.tv();
  try {
    if (tv != nullptr) {
      // Login and password are cut to the database's text length after conversion.
      const std::string login = ToCp(login_->text()).substr(0, kSysInfoTextLimit);
      const std::string password = ToCp(password_->text()).substr(0, kSysInfoTextLimit);
      tSysInfo& account = tv->SysInfo();
      account.login = login;
      account.password = guide_.service_password().Keep(password, s.save_pass, guide_.secrets());
      account.favourites->set_lines(favourites_.Lines());
      account.Store();
    }
  } catch (const std::exception&) {
    // An account that cannot be written keeps what it had; the settings
    // below are still taken.
  }
  // Autorun is set from the box again, even though its handler has already applied each toggle.
  guide_.set_autorun(autorun_->isChecked());
  MainWindow& window = guide_.window();
  window.ApplySetup(outcome);
  try {
    // The database is saved only when it holds changes; a failure here leaves the settings saved
    // below.
    if (tv != nullptr && tv->IsModified()) tv->Save();
  } catch (const std::exception&) {
    // Written at the next close.
  }
  // Settings are saved after everything above has been applied to them.
  guide_.SaveSettings();
  // The language chosen (its entry already in "Lang") comes into force.
  if (const int chosen = language_->currentIndex(); chosen >= 0 && size_t(chosen) != guide_.language_index())
    guide_.ApplyLanguageEntry(size_t(chosen));
  // A new skin is applied only when the choice changed. remembered_skin_ is updated so Open's
  // restore after RunModal keeps the new skin selected.
  if (skin_->currentIndex() >= 0 && skin_->currentIndex() != remembered_skin_) {
    remembered_skin_ = skin_->currentIndex();
    window.ApplySkin(remembered_skin_);
  }
  accept();
}

int SettingsDialog::Open() {
  // Prepare reloads the controls from the current settings, so values left from an earlier
  // cancelled visit are dropped.
  Prepare();
  // The skin in force is remembered so a cancelled visit can show it again next time.
  remembered_skin_ = guide_.window().skin_index();
  {
    // Blocked so selecting the current skin fires no handler.
    const QSignalBlocker quiet(skin_);
    skin_->setCurrentIndex(remembered_skin_);
  }
  const int result = RunModal(*this);
  {
    // After the dialog closes, the list goes back to the skin in force: the new one after OK, the
    // old one after Cancel.
    const QSignalBlocker quiet(skin_);
    skin_->setCurrentIndex(remembered_skin_);
  }
  // A test reminder left open is closed together with the dialog.
  ReleaseTestPopup();
  return result;
}

}  // namespace zlt::ui
