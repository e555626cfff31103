/*
 * Runs a two-page print dialog. The settings page gathers the printer, paper, margins, columns,
 * fonts and which week, channels, days and types to print. Next (LayOut) asks the builder for
 * rows, lays them out for the chosen printer into layout_ and shows them on the preview page.
 * Print then paints that same layout_ to fresh printers, in one pass or, for two-sided output,
 * two. Open fills the controls from saved settings and from the caller's week and channel lists,
 * while Collect and CheckedChannels read the choices back out. printer_ is shared by the preview
 * and the layout step.
 */
#include "shell/ui/print_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <array>

#include "channels/print_options.h"
#include "channels/print_passes.h"
#include "shell/ui/help_link.h"
#include "shell/ui/link_label.h"
#include "shell/ui/modal.h"
#include "shell/ui/print_painter.h"
#include "shell/ui/text.h"
#include "shell/ui/text_bindings.h"

namespace zlt::ui {

namespace {

// The types' list, in the order of the type numbers (favourites last).
constexpr int kTypeCount = 16;
// The type captions are a run of consecutive text ids, so type item i takes the text
// kPrintTypeInformation + i; the assertion keeps that run exactly kTypeCount long.
static_assert(lang::kPrintTypeFavourites - lang::kPrintTypeInformation + 1 == kTypeCount);
// These are the preview zoom texts. Index i here matches kPercent[i] in Zoom, and the three fit
// modes from kFits follow them as items 10, 11 and 12 of the zoom combo.
const char* const kZooms[10] = {"25%", "50%", "60%", "70%", "80%", "90%", "100%", "125%", "150%", "200%"};
const lang::TextId kFits[3] = {lang::kPrintFitWidth, lang::kPrintFitHeight, lang::kPrintFitScreen};
// This entry is added last to the printer list. Choosing it makes SetUpPrinter write PDF and makes
// Print ask for a file name.
const QString kPdfPrinter = QStringLiteral("PDF");

// Makes a spin box with the given object name and inclusive range. Its value starts at the low end
// of the range until Open sets it.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(low, high);
  return s;
}

// Makes a check box whose caption follows the current language through BoundText.
QCheckBox* Check(QWidget* parent, const char* name, lang::TextId text) {
  auto* c = BoundText(parent, new QCheckBox(parent), text);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

QLabel* Label(QWidget* parent, lang::TextId text) { return BoundText(parent, new QLabel(parent), text); }

// A group box's caption is its title, so the binding uses setTitle as its setter.
QGroupBox* Group(QWidget* parent, lang::TextId text) {
  auto* box = new QGroupBox(parent);
  BindText(parent, box, text, &QGroupBox::setTitle);
  return box;
}

// The items of `combo` named by `ids` (added now, re-texted in place).
void BindItems(QWidget* owner, QComboBox* combo, std::vector<lang::TextId> ids, int first = 0) {
  while (combo->count() < first + int(ids.size())) combo->addItem(QString());
  // The binding rewrites only the items from first onward, so the fixed percentage texts ahead of
  // them in the zoom combo are left alone. The loop before it has added blank items so that those
  // indexes exist.
  TextBindings::Of(owner).Add(combo, [combo, ids, first] {
    for (size_t i = 0; i < ids.size(); ++i) combo->setItemText(first + int(i), Tr(ids[i]));
  });
}

// A check list with the popup "Пометить все" / "Снять все".
QListWidget* CheckList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  // With the custom policy a right click emits customContextMenuRequested with a point in viewport
  // coordinates, which is why the menu maps it through the viewport.
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QWidget::customContextMenuRequested, list, [list](const QPoint& at) {
    QMenu menu(list);
    QAction* all = menu.addAction(Tr(lang::kPrintCheckAll));
    QAction* none = menu.addAction(Tr(lang::kPrintUncheckAll));
    QAction* chosen = menu.exec(list->viewport()->mapToGlobal(at));
    // Dismissing the menu returns null and leaves every check as it was. Otherwise the "all" entry
    // checks every item and the other entry unchecks every item.
    if (chosen == nullptr) return;
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(chosen == all ? Qt::Checked : Qt::Unchecked);
    (void)none;
  });
  return list;
}

void AddChecked(QListWidget* list, const QString& text, bool checked) {
  auto* item = new QListWidgetItem(text, list);
  // The item is made user-checkable so a click on its box toggles it; its starting state comes
  // from checked.
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool IsChecked(const QListWidget* list, int i) {
  // An index past the end of the list reads as unchecked, so callers can loop over a fixed count
  // (7 days, 16 types) or over choices_ without their own bounds check.
  return i < list->count() && list->item(i)->checkState() == Qt::Checked;
}

}  // namespace

// Builds both pages in a stack, settings at index 0 and preview at index 1, plus the shared button
// row. printer_ is a high-resolution printer owned by the dialog; the preview widget draws into
// it, so it is created in the initializer list, before BuildPreviewPage runs.
PrintDialog::PrintDialog(QWidget* parent, PrintJobBuilder builder, std::function<PrintChannel(int)> channel,
                         std::function<QPixmap(Oid)> logo)
    : QDialog(parent), builder_(std::move(builder)), channel_(std::move(channel)), logo_(std::move(logo)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setObjectName(QStringLiteral("TPrintForm"));
  BindText(this, this, lang::kPrintCaption, &QWidget::setWindowTitle);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  auto* settings_page = new QWidget(pages_);
  settings_page->setObjectName(QStringLiteral("TSSetup"));
  auto* preview_page = new QWidget(pages_);
  preview_page->setObjectName(QStringLiteral("TSPreview"));
  BuildSettingsPage(settings_page);
  BuildPreviewPage(preview_page);
  pages_->addWidget(settings_page);
  pages_->addWidget(preview_page);
  layout->addWidget(pages_);

  auto* buttons = new QHBoxLayout;
  auto* help = new LinkLabel(QString(), false, this);
  help->setObjectName(QStringLiteral("LHelp"));
  TextBindings::Of(this).Add(help, [help] {
    help->setText(Tr(lang::kPrintHelp));
    help->setToolTip(Tr(lang::kPrintHelpHint));
  });
  // The help link is tied to the parent's top-level window only when a parent is given.
  if (parent != nullptr) FollowHelpCommand(*help, *parent->window());
  buttons->addWidget(help);
  buttons->addStretch();
  auto button = [&](const char* name, lang::TextId text) {
    auto* b = BoundText(this, new QPushButton(this), text);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  back_ = button("BtnBack", lang::kPrintBack);
  next_ = button("BtnNext", lang::kPrintNext);
  print_ = button("BtnPrint", lang::kPrintPrint);
  cancel_ = button("BtnCancel", lang::kPrintCancel);
  layout->addLayout(buttons);
  // Next is the default button, so Enter on the settings page lays out the pages and switches to
  // the preview.
  next_->setDefault(true);
  connect(next_, &QPushButton::clicked, this, &PrintDialog::LayOut);
  // Back only switches pages. layout_ is kept, but Print stays disabled until Next lays out again
  // with the current settings.
  connect(back_, &QPushButton::clicked, this, [this] {
    pages_->setCurrentIndex(0);
    back_->setEnabled(false);
    print_->setEnabled(false);
    next_->setEnabled(true);
  });
  // The dialog closes as accepted as soon as Print returns.
  connect(print_, &QPushButton::clicked, this, [this] {
    Print();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog starts on the settings page with only Next on; Back and Print need a layout first.
  back_->setEnabled(false);
  print_->setEnabled(false);
  setFixedSize(1060, 600);
}

PrintDialog::~PrintDialog() = default;

// Fills the settings page as a grid: the printer box, the columns-and-margins box and the options
// box are stacked in column 0, and the what-to-print box spans all three rows of column 1.
void PrintDialog::BuildSettingsPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  auto* device = Group(page, lang::kPrintPrinter);
  auto* d = new QGridLayout(device);
  printer_box_ = new QComboBox(device);
  printer_box_->setObjectName(QStringLiteral("cbprinter"));
  colour_ = new QComboBox(device);
  colour_->setObjectName(QStringLiteral("CBColor"));
  BindItems(page, colour_, {lang::kPrintColour, lang::kPrintMonochrome});
  mode_ = new QComboBox(device);
  mode_->setObjectName(QStringLiteral("CBMode"));
  BindItems(page, mode_, {lang::kPrintQualityBest, lang::kPrintQualityNormal, lang::kPrintQualityDraft});
  paper_ = new QComboBox(device);
  paper_->setObjectName(QStringLiteral("CBPaper"));
  orientation_ = new QComboBox(device);
  orientation_->setObjectName(QStringLiteral("CBOrientation"));
  BindItems(page, orientation_, {lang::kPrintPortrait, lang::kPrintLandscape});
  duplex_ = Check(device, "CBDuplex", lang::kPrintTwoSided);
  d->addWidget(printer_box_, 0, 0, 1, 2);
  d->addWidget(colour_, 1, 0);
  d->addWidget(mode_, 1, 1);
  d->addWidget(paper_, 2, 0);
  d->addWidget(orientation_, 2, 1);
  d->addWidget(duplex_, 3, 0, 1, 2);
  grid->addWidget(device, 0, 0);

  auto* columns = Group(page, lang::kPrintColumnMargins);
  auto* c = new QGridLayout(columns);
  // The column count runs from 1 to 100; the margins and the gap between columns run from 0 to
  // 500.
  columns_ = Spin(columns, "SECol", 1, 100);
  top_ = Spin(columns, "SETop", 0, 500);
  bottom_ = Spin(columns, "SEBottom", 0, 500);
  left_ = Spin(columns, "SELeft", 0, 500);
  right_ = Spin(columns, "SERight", 0, 500);
  gap_ = Spin(columns, "SEWidth", 0, 500);
  c->addWidget(Label(columns, lang::kPrintColumnCount), 0, 0);
  c->addWidget(columns_, 0, 1);
  c->addWidget(Label(columns, lang::kPrintMarginTop), 1, 0);
  c->addWidget(top_, 1, 1);
  c->addWidget(Label(columns, lang::kPrintMarginBottom), 1, 2);
  c->addWidget(bottom_, 1, 3);
  c->addWidget(Label(columns, lang::kPrintMarginLeft), 2, 0);
  c->addWidget(left_, 2, 1);
  c->addWidget(Label(columns, lang::kPrintMarginRight), 2, 2);
  c->addWidget(right_, 2, 3);
  c->addWidget(Label(columns, lang::kPrintColumnGap), 3, 0, 1, 3);
  c->addWidget(gap_, 3, 3);
  grid->addWidget(columns, 1, 0);

  auto* options = Group(page, lang::kPrintParameters);
  auto* o = new QGridLayout(options);
  new_channel_ = Check(options, "CBNewChanel", lang::kPrintChannelPerColumn);
  new_day_ = Check(options, "CBNewDay", lang::kPrintDayPerPage);
  time_end_ = Check(options, "CBTimeEnd", lang::kPrintEndTimes);
  time_ = Check(options, "CBTime", lang::kPrintTimeRange);
  // The start and end hours each run from 0 to 24 inclusive.
  begin_ = Spin(options, "SEBegT", 0, 24);
  end_ = Spin(options, "SEEndT", 0, 24);
  anons_ = Check(options, "CBAnons", lang::kPrintLimitDescriptions);
  anons_len_ = Spin(options, "SEAnonsLen", 20, 99999);
  font_ = new QComboBox(options);
  font_->setObjectName(QStringLiteral("CBFont"));
  font_size_ = new QComboBox(options);
  font_size_->setObjectName(QStringLiteral("CBFontSize"));
  // These are fixed point sizes. Open falls back to the "10" item when the saved size is not among
  // them, and Collect reads the size back by parsing the item's text.
  for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48}) font_size_->addItem(QString::number(s));
  o->addWidget(new_channel_, 0, 0, 1, 4);
  o->addWidget(new_day_, 1, 0, 1, 4);
  o->addWidget(time_end_, 2, 0, 1, 4);
  o->addWidget(time_, 3, 0);
  o->addWidget(Label(options, lang::kPrintFrom), 3, 1);
  o->addWidget(begin_, 3, 2);
  o->addWidget(Label(options, lang::kPrintTo), 3, 3);
  o->addWidget(end_, 3, 4);
  o->addWidget(anons_, 4, 0);
  o->addWidget(anons_len_, 4, 2);
  o->addWidget(Label(options, lang::kPrintCharacters), 4, 3, 1, 2);
  o->addWidget(font_, 5, 0, 1, 2);
  o->addWidget(font_size_, 5, 2);
  grid->addWidget(options, 2, 0);

  auto* what = new QGroupBox(page);
  auto* w = new QGridLayout(what);
  from_screen_ = BoundText(what, new QRadioButton(what), lang::kPrintAsShown);
  from_screen_->setObjectName(QStringLiteral("RBPrintScreen"));
  by_parameters_ = BoundText(what, new QRadioButton(what), lang::kPrintByParameters);
  by_parameters_->setObjectName(QStringLiteral("RBPrint"));
  weeks_ = new QComboBox(what);
  weeks_->setObjectName(QStringLiteral("CBWeeks"));
  channels_ = CheckList(what, "LBChanel");
  days_ = CheckList(what, "LBDay");
  types_ = CheckList(what, "LBTyp");
  // Seven day items and kTypeCount type items are created now, blank and all checked, so the
  // bindings below only set the text of rows that already exist.
  for (int i = 0; i < 7; ++i) AddChecked(days_, QString(), true);
  for (int i = 0; i < kTypeCount; ++i) AddChecked(types_, QString(), true);
  // The day names: the language's day list split at "/".
  TextBindings::Of(this).Add(days_, [this] {
    const std::array<std::string, 7> names = CurrentLanguage().PrintDayNames();
    for (int i = 0; i < 7; ++i) days_->item(i)->setText(FromCp(names[size_t(i)]));
  });
  // Type item i gets the text id kPrintTypeInformation + i, the run the static assertion checks.
  TextBindings::Of(this).Add(types_, [this] {
    for (int i = 0; i < kTypeCount; ++i) types_->item(i)->setText(Tr(lang::TextId(lang::kPrintTypeInformation + i)));
  });
  w->addWidget(from_screen_, 0, 0, 1, 2);
  w->addWidget(by_parameters_, 1, 0, 1, 2);
  w->addWidget(weeks_, 2, 0, 1, 2);
  w->addWidget(channels_, 3, 0, 2, 1);
  w->setColumnStretch(0, 3);
  w->setColumnStretch(1, 2);
  w->addWidget(days_, 3, 1);
  w->addWidget(types_, 4, 1);
  // Seven days need less room than sixteen types.
  w->setRowStretch(3, 1);
  w->setRowStretch(4, 2);
  // The what-to-print box spans rows 0 to 2 of column 1, and column 1 is the only column that
  // stretches.
  grid->addWidget(what, 0, 1, 3, 1);
  grid->setColumnStretch(1, 1);

  // Both radio buttons share one parent and are auto-exclusive, so choosing either one toggles
  // by_parameters_, and this single connection covers both.
  connect(by_parameters_, &QRadioButton::toggled, this, &PrintDialog::ModeChanged);
  // A change of printer reloads that printer's paper sizes. Open blocks this signal while it
  // refills the printer list and then calls PrinterChanged itself.
  connect(printer_box_, &QComboBox::currentIndexChanged, this, &PrintDialog::PrinterChanged);
}

// Builds the preview page: a zoom combo, a page spin box with a "/ N" label, and a preview widget
// that draws into printer_.
void PrintDialog::BuildPreviewPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  auto* bar = new QHBoxLayout;
  zoom_ = new QComboBox(page);
  zoom_->setObjectName(QStringLiteral("CBm"));
  for (const char* z : kZooms) zoom_->addItem(QString::fromLatin1(z));
  BindItems(page, zoom_, {kFits[0], kFits[1], kFits[2]}, int(std::size(kZooms)));
  page_spin_ = new QSpinBox(page);
  page_spin_->setObjectName(QStringLiteral("SEPages"));
  page_count_ = new QLabel(page);
  page_count_->setObjectName(QStringLiteral("LPageCount"));
  bar->addWidget(zoom_);
  bar->addStretch();
  bar->addWidget(page_spin_);
  bar->addWidget(page_count_);
  layout->addLayout(bar);
  preview_ = new QPrintPreviewWidget(printer_.get(), page);
  preview_->setObjectName(QStringLiteral("PrintPreview"));
  layout->addWidget(preview_, 1);
  // The preview repaints by painting every page of layout_ in order, starting a new printer page
  // before each page after the first; with an empty layout it paints nothing.
  connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
    QPainter painter(printer);
    const QString family = font_->currentText();
    for (size_t n = 0; n < layout_.pages.size(); ++n) {
      if (n > 0) printer->newPage();
      PaintPrintPage(painter, layout_.pages[n], family, logo_);
    }
  });
  connect(zoom_, &QComboBox::currentIndexChanged, this, &PrintDialog::Zoom);
  // Page numbers are 1-based on both sides, so the spin box's value goes straight to
  // setCurrentPage.
  connect(page_spin_, &QSpinBox::valueChanged, this, [this](int n) { preview_->setCurrentPage(n); });
  connect(preview_, &QPrintPreviewWidget::previewChanged, this, [this] {
    // The spin box's signals are blocked so that copying the preview's page into it does not call
    // setCurrentPage back through valueChanged.
    const QSignalBlocker block(page_spin_);
    page_spin_->setValue(preview_->currentPage());
  });
}

// Loads saved settings into every control and rebuilds the week and channel lists. mondays,
// choices and day_start_hour are kept for Parameters, which maps list rows back to them by index.
void PrintDialog::Open(const PrintSettings& s, const std::vector<std::string>& week_texts,
                       const std::vector<TDateTime>& mondays, int current_week,
                       const std::vector<PrintChannelChoice>& choices, const std::vector<std::string>& checked,
                       int day_start_hour, bool from_screen) {
  mondays_ = mondays;
  choices_ = choices;
  day_start_hour_ = day_start_hour;
  {
    // The signals are blocked so PrinterChanged does not run for each added entry; it runs once
    // below, after last_paper_ and last_font_ have been seeded.
    const QSignalBlocker block(printer_box_);
    printer_box_->clear();
    const QString current = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) printer_box_->addItem(name);
    printer_box_->addItem(kPdfPrinter);
    const int at = printer_box_->findText(current);
    // The default printer is chosen if it is listed; otherwise the PDF entry, which is always
    // last. With printers A and B and a default C that is not listed, index 2, the PDF entry, is
    // chosen.
    printer_box_->setCurrentIndex(at >= 0 ? at : printer_box_->count() - 1);
  }
  // These are seeded only while empty, so only on the first Open. On later calls PrinterChanged
  // stores the current paper and font before refilling, so the choice from the last session wins
  // over the saved one. The font falls back to Arial when none is saved.
  if (last_paper_.isEmpty()) last_paper_ = FromCp(s.letter);
  if (last_font_.isEmpty()) last_font_ = s.font.empty() ? QStringLiteral("Arial") : FromCp(s.font);
  PrinterChanged();
  // Saved values out of range are clamped to the combos' item ranges: colour 0 to 1, quality 0 to
  // 2.
  colour_->setCurrentIndex(std::clamp(s.color, 0, 1));
  mode_->setCurrentIndex(std::clamp(s.quality, 0, 2));
  orientation_->setCurrentIndex(s.album ? 1 : 0);
  duplex_->setChecked(s.duplex);
  columns_->setValue(s.columns);
  top_->setValue(s.top);
  bottom_->setValue(s.bottom);
  left_->setValue(s.left);
  right_->setValue(s.right);
  gap_->setValue(s.col_width);
  new_channel_->setChecked(s.new_chanel);
  new_day_->setChecked(s.new_day);
  time_end_->setChecked(s.print_end_time);
  time_->setChecked(s.time);
  begin_->setValue(s.time_begin);
  end_->setValue(s.time_end);
  anons_->setChecked(s.anons);
  // A description limit below 20 characters is raised to 20, the spin box's minimum.
  anons_len_->setValue(std::max(20, s.anons_len));
  const int size = font_size_->findText(QString::number(s.font_size));
  font_size_->setCurrentIndex(size >= 0 ? size : font_size_->findText(QStringLiteral("10")));
  // Saved days and types map one to one onto the list rows, in list order.
  for (int i = 0; i < 7; ++i) days_->item(i)->setCheckState(s.days[size_t(i)] ? Qt::Checked : Qt::Unchecked);
  for (int i = 0; i < 16; ++i) types_->item(i)->setCheckState(s.types[size_t(i)] ? Qt::Checked : Qt::Unchecked);
  weeks_->clear();
  for (const std::string& w : week_texts) weeks_->addItem(FromCp(w));
  weeks_->setCurrentIndex(current_week);
  channels_->clear();
  // Rows are added in the order of choices, and a row is checked when its text equals any entry of
  // checked. Parameters relies on this order to map row i to choices[i].
  for (const PrintChannelChoice& c : choices) {
    bool on = false;
    for (const std::string& t : checked) on |= t == c.text;
    AddChecked(channels_, FromCp(c.text), on);
  }
  (from_screen ? from_screen_ : by_parameters_)->setChecked(true);
  // ModeChanged is called directly because setChecked emits no toggled signal when the button was
  // already checked.
  ModeChanged();
  // Every Open starts again on the settings page, whatever page the dialog was left on.
  pages_->setCurrentIndex(0);
  back_->setEnabled(false);
  print_->setEnabled(false);
  next_->setEnabled(true);
}

// Writes the control values back into s, the inverse of Open. Paper and font are saved by name in
// the code page, and the font size by parsing its item text, e.g. "12" gives 12.
void PrintDialog::Collect(PrintSettings& s) const {
  s.color = colour_->currentIndex();
  s.quality = mode_->currentIndex();
  s.letter = ToCp(paper_->currentText());
  s.album = orientation_->currentIndex() == 1;
  s.duplex = duplex_->isChecked();
  s.columns = columns_->value();
  s.top = top_->value();
  s.bottom = bottom_->value();
  s.left = left_->value();
  s.right = right_->value();
  s.col_width = gap_->value();
  s.new_chanel = new_channel_->isChecked();
  s.new_day = new_day_->isChecked();
  s.print_end_time = time_end_->isChecked();
  s.time = time_->isChecked();
  s.time_begin = begin_->value();
  s.time_end = end_->value();
  s.anons = anons_->isChecked();
  s.anons_len = anons_len_->value();
  s.font = ToCp(font_->currentText());
  s.font_size = font_size_->currentText().toInt();
  for (int i = 0; i < 7; ++i) s.days[size_t(i)] = IsChecked(days_, i);
  for (int i = 0; i < 16; ++i) s.types[size_t(i)] = IsChecked(types_, i);
}

// Returns the texts of the checked channel rows, converted with ToCp, in list order; this is the
// form Open takes as its checked argument.
std::vector<std::string> PrintDialog::CheckedChannels() const {
  std::vector<std::string> out;
  for (int i = 0; i < channels_->count(); ++i)
    if (IsChecked(channels_, i)) out.push_back(ToCp(channels_->item(i)->text()));
  return out;
}

// Whether output goes to PDF is decided by the text of the current entry alone.
bool PrintDialog::IsPdfPrinter() const { return printer_box_->currentText() == kPdfPrinter; }

// Rebuilds the paper and font lists for the chosen printer, keeping the previous choice wherever
// the new lists contain it.
void PrintDialog::PrinterChanged() {
  // The current paper and font are remembered before the lists are cleared. On the first call from
  // Open both lists are still empty, so the seeded values stand.
  if (paper_->count() > 0) last_paper_ = paper_->currentText();
  if (font_->count() > 0) last_font_ = font_->currentText();
  QList<QPageSize> sizes;
  // The PDF entry queries no printer. It, and any printer that reports no page sizes, gets the
  // fixed list of five sizes.
  if (!IsPdfPrinter()) sizes = QPrinterInfo::printerInfo(printer_box_->currentText()).supportedPageSizes();
  if (sizes.isEmpty())
    sizes = {QPageSize(QPageSize::A4), QPageSize(QPageSize::A3), QPageSize(QPageSize::A5),
             QPageSize(QPageSize::Letter), QPageSize(QPageSize::Legal)};
  paper_->clear();
  // Each item carries its QPageSize as item data, which SetUpPrinter reads to set the real page
  // size.
  for (const QPageSize& size : sizes) paper_->addItem(size.name(), QVariant::fromValue(size));
  int at = paper_->findText(last_paper_);
  if (at < 0) at = paper_->findText(QStringLiteral("A4"));
  // The previous paper is chosen, else A4, else the first item: max(0, -1) gives 0 when neither
  // name is listed.
  paper_->setCurrentIndex(std::max(0, at));
  font_->clear();
  for (const QString& family : QFontDatabase::families()) {
    font_->addItem(family);
    // Each font item is drawn in its own face.
    font_->setItemData(font_->count() - 1, QFont(family), Qt::FontRole);
  }
  at = font_->findText(last_font_);
  if (at < 0) at = font_->findText(QStringLiteral("Arial"));
  // Without Arial the application's own face rather than the alphabet's first.
  if (at < 0) at = font_->findText(QApplication::font().family());
  font_->setCurrentIndex(std::max(0, at));
}

// Printing as shown uses the screen's rows, so the week, channel, day and type lists apply, and
// are enabled, only when printing by parameters is chosen.
void PrintDialog::ModeChanged() {
  const bool on = by_parameters_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{weeks_, channels_, days_, types_}) w->setEnabled(on);
}

// Applies the dialog's device settings to a printer. LayOut uses it on printer_ and Print on each
// pass's new printer, so the layout and the output share page size, orientation and resolution.
void PrintDialog::SetUpPrinter(QPrinter& printer) const {
  if (IsPdfPrinter()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
  } else {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(printer_box_->currentText());
  }
  // In full-page mode, coordinates start at the paper's corner instead of at the printable area.
  printer.setFullPage(true);
  const QVariant size = paper_->currentData();
  // Falls back to A4 if the paper item carries no QPageSize.
  printer.setPageSize(size.canConvert<QPageSize>() ? size.value<QPageSize>() : QPageSize(QPageSize::A4));
  printer.setPageOrientation(orientation_->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setColorMode(colour_->currentIndex() == 0 ? QPrinter::Color : QPrinter::GrayScale);
  // Best, normal, draft as the printer's resolution choice.
  static constexpr int kDpi[3] = {1200, 600, 300};
  // The resolution is set only for real printers. An out-of-range quality index is clamped, so -1
  // reads as 1200 dpi; PDF output keeps the resolution the printer was created with.
  if (!IsPdfPrinter()) printer.setResolution(kDpi[std::clamp(mode_->currentIndex(), 0, 2)]);
  printer.setDocName(windowTitle());
  printer.setDuplex(QPrinter::DuplexNone);  // double-sided is done by hand, in two passes
}

// Turns the list choices into PrintParameters. It takes the chosen week's Monday, or 0 when no
// week is selected or the index is past mondays_, then the checked days and types, then the
// targets of the checked channel rows, looked up in choices_ by row.
PrintParameters PrintDialog::Parameters() const {
  PrintParameters p;
  const int week = weeks_->currentIndex();
  p.monday = week >= 0 && week < int(mondays_.size()) ? mondays_[size_t(week)] : 0;
  p.day_start_hour = day_start_hour_;
  for (int i = 0; i < 7; ++i) p.days[size_t(i)] = IsChecked(days_, i);
  for (int i = 0; i < 16; ++i) p.types[size_t(i)] = IsChecked(types_, i);
  for (int i = 0; i < int(choices_.size()); ++i)
    if (IsChecked(channels_, i)) p.channels.push_back(choices_[size_t(i)].target);
  return p;
}

// Handles Next. It sets up printer_, gets the rows from the builder, either as shown on screen or
// by parameters, lays them out, and shows page 1 of the preview fitted to the screen.
void PrintDialog::LayOut() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // This step comes first because SetPrinterArea and DeviceTextMeasure below depend on printer_'s
  // page size, orientation and resolution.
  SetUpPrinter(*printer_);
  PrintJob job;
  builder_(from_screen_->isChecked(), Parameters(), job);
  PrintSettings s;
  Collect(s);
  // The options come from the current controls, not from saved settings, with the job's channel
  // lines and heading added.
  PrintLayoutOptions o = PrintOptionsFrom(s);
  o.channel_lines = job.channel_lines;
  o.heading = job.heading;
  SetPrinterArea(*printer_, o);
  layout_ = LayOutPrint(job.rows, o, DeviceTextMeasure(font_->currentText(), *printer_), channel_);
  const int count = int(layout_.pages.size());
  page_spin_->setRange(1, count);
  // The spin box's range follows the page count, and it is usable only with two or more pages: 3
  // pages gives 1 to 3 and the label "/ 3".
  page_spin_->setEnabled(count > 1);
  page_count_->setText(QStringLiteral("/ ") + QString::number(count));
  pages_->setCurrentIndex(1);
  // updatePreview regenerates the preview pages from the new layout_ through paintRequested.
  preview_->updatePreview();
  // Item 12 is the fit-to-screen entry. Zoom is also called directly because setCurrentIndex emits
  // nothing when 12 was already the current item.
  zoom_->setCurrentIndex(12);
  Zoom(12);
  preview_->setCurrentPage(1);
  page_spin_->setValue(1);
  back_->setEnabled(true);
  print_->setEnabled(true);
  next_->setEnabled(false);
  // This pairs with the wait cursor set at the start of LayOut.
  QApplication::restoreOverrideCursor();
}

// Maps a zoom combo index onto the preview: 0 to 9 are fixed percentages, 10 fits the width, 11
// fits the height, and 12 or any other index fits the whole page.
void PrintDialog::Zoom(int index) {
  static constexpr int kPercent[10] = {25, 50, 60, 70, 80, 90, 100, 125, 150, 200};
  if (index >= 0 && index < 10) {
    preview_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    // For example, index 7 gives 125 / 100 = 1.25.
    preview_->setZoomFactor(kPercent[index] / 100.0);
  } else if (index == 10) {
    preview_->fitToWidth();
  } else if (index == 11) {
    // Fit to height: the zoom at which a page's height fills the view.
    preview_->fitInView();
    // Only landscape pages are rescaled; portrait pages keep the fitInView zoom. The factor is the
    // view's height over the paper's height in screen pixels, less 5%. With a 600 dpi printer and
    // a 96 dpi screen, A4 landscape is 4960 device pixels high, or 793.6 on screen, so a 600-pixel
    // view gives 600 / 793.6 × 0.95 ≈ 0.72.
    if (printer_->pageLayout().orientation() == QPageLayout::Landscape) {
      const QSizeF page = printer_->paperRect(QPrinter::DevicePixel).size();
      const double screen = logicalDpiY() / double(printer_->resolution());
      if (page.height() > 0 && screen > 0)
        preview_->setZoomFactor(preview_->height() / (page.height() * screen) * 0.95);
    }
  } else {
    preview_->fitInView();
  }
}

// Paints layout_ to new printers through RunPrintPasses, which is given the page count, the
// two-sided choice, a painter for each pass and a prompt to show between passes.
void PrintDialog::Print() {
  // With nothing laid out, nothing is printed.
  if (layout_.pages.empty()) return;
  QString file = pdf_file_;
  // A preset pdf_file_ skips the file dialog. Otherwise PDF output asks for a name, and cancelling
  // ends Print with nothing written.
  if (IsPdfPrinter() && file.isEmpty()) {
    QFileDialog ask(this, windowTitle(), QString(), QStringLiteral("PDF (*.pdf)"));
    ask.setObjectName(QStringLiteral("PdfFileDialog"));
    ask.setAcceptMode(QFileDialog::AcceptSave);
    ask.setDefaultSuffix(QStringLiteral("pdf"));
    if (RunModal(ask) != QDialog::Accepted || ask.selectedFiles().isEmpty()) return;
    file = ask.selectedFiles().first();
  }
  const QString family = font_->currentText();
  // Counts the passes, so the first pass writes to file and any later pass to the second name.
  int pass = 0;
  RunPrintPasses(
      int(layout_.pages.size()), duplex_->isChecked(),
      [&](const std::vector<int>& pages) {
        QPrinter printer(QPrinter::HighResolution);
        SetUpPrinter(printer);
        if (IsPdfPrinter()) {
          // The second pass of a double-sided PDF goes to a file of its own.
          printer.setOutputFileName(pass++ == 0 ? file : file.left(file.size() - 4) + QStringLiteral("-2.pdf"));
        }
        // Each pass gets a fresh printer set up like printer_ and paints only the page numbers
        // handed to it; the paint result goes back to RunPrintPasses.
        return PaintPrintPages(printer, layout_, pages, family, logo_);
      },
      [this] {
        // Between passes the user is asked to turn the pages over; Ok gives true and Cancel gives
        // false to RunPrintPasses.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Zeltravia VURE"),
                        Tr(lang::kConstTurnPages),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("DuplexMessage"));
        return RunModal(box) == QMessageBox::Ok;
      });
}

}  // namespace zlt::ui
