// The main window's printing: the print job by parameters or from the list
// on screen, laid out by channels/ and painted on a QPrinter (a PDF file
// from the command line).

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <cstdio>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "channels/print_layout.h"
#include "channels/print_options.h"
#include "channels/print_passes.h"
#include "channels/print_rows.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/web_commands.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/ui_language.h"
#include "shell/ui/modal.h"
#include "shell/ui/print_dialog.h"
#include "shell/ui/print_painter.h"
#include "appearance/ini_file.h"
#include "tvdata/weeks.h"
#include "shell/ui/text.h"
#include "tvdata/pictures.h"

namespace zlt::ui {

namespace {

// Full-page mode measures the layout from the paper's edge. Only the exact text "Letter" selects
// Letter, and any other value gives A4. A color of 0 prints in colour, and any other value prints
// in grayscale.
void SetUpPrinter(QPrinter& printer, const PrintSettings& p) {
  printer.setFullPage(true);
  const QPageSize size = p.letter == "Letter" ? QPageSize(QPageSize::Letter) : QPageSize(QPageSize::A4);
  printer.setPageSize(size);
  printer.setPageOrientation(p.album ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setColorMode(p.color == 0 ? QPrinter::Color : QPrinter::GrayScale);
  printer.setDocName(Tr(lang::kPrintCaption));
}

// An empty font name falls back to Arial.
QString FamilyOf(const PrintSettings& p) { return p.font.empty() ? QStringLiteral("Arial") : FromCp(p.font); }

// Gives a null pixmap when there is no database, the oid is null, there are no bytes, or the data
// cannot be decoded.
QPixmap LogoOf(TTVBase* tv, Oid oid) {
  QPixmap p;
  if (tv == nullptr || oid == kNullOid) return p;
  const std::string bytes = PictureBytes(*tv, oid);
  if (!bytes.empty()) p.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
  return p;
}

// The channel rows checked at the last print, kept as "1".."n" = row text.
constexpr const char* kPrintOld = "PrintOld";

}  // namespace

// The dialog is built once and then reused. Its builder fills a job in one of two ways. From the
// screen, it copies the shown rows and makes a heading from the state and the channel name.
// Otherwise, it builds rows from the parameters. If the database is gone, the job is left
// untouched.
void MainWindow::PrintCommand(bool from_screen) {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr) return;
  if (print_dialog_ == nullptr) {
    auto builder = [this](bool screen, const PrintParameters& parameters, PrintJob& job) {
      TTVBase* db = guide_.tv();
      if (screen) {
        if (lists_ != nullptr) CopyPrintRows(lists_->shown(), job.rows);
        job.heading = ScreenPrintHeading(state_, panel_.Name(state_.channel_row));
        job.channel_lines = ScreenPrintChannelLines(state_);
      } else if (db != nullptr) {
        BuildPrintRows(*db, panel_, parameters, job.rows);
        job.heading = WeekPrintHeading(parameters.monday);
      }
    };
    print_dialog_ = std::make_unique<PrintDialog>(
        this, builder, [this](int row) { return PrintChannel{panel_.Name(row), panel_.Row(row).logo}; },
        [this](Oid oid) { return LogoOf(guide_.tv(), oid); });
  }
  IniFile file;
  file.Load(guide_.settings_path());
  std::vector<std::string> checked;
  // The previously checked channels are read in the order that Keys returns for the PrintOld
  // section.
  for (const std::string& key : file.Keys(kPrintOld)) checked.push_back(file.ReadString(kPrintOld, key, ""));
  std::vector<std::string> week_texts;
  int current = 0;
  for (size_t i = 0; i < weeks_.size(); ++i) {
    week_texts.push_back(WeekRangeText(weeks_[i]));
    // current stays 0 when no week in weeks_ matches state_.week_start.
    if (weeks_[i] == state_.week_start) current = int(i);
  }
  print_dialog_->Open(guide_.settings().print, week_texts, weeks_, current, PrintChannelChoices(*tv, panel_), checked,
                      state_.day_start_hour, from_screen);
  RunModal(*print_dialog_);
  // The settings are collected however the dialog was closed.
  print_dialog_->Collect(guide_.settings().print);
  // The file is loaded again before writing. The section is then erased and rewritten as 1..n, so
  // channels that were unchecked are not left behind. For example, three checked channels become
  // keys "1", "2" and "3".
  file.Load(guide_.settings_path());
  file.EraseSection(kPrintOld);
  int n = 0;
  for (const std::string& text : print_dialog_->CheckedChannels())
    file.WriteString(kPrintOld, std::to_string(++n), text);
  file.Save(guide_.settings_path());
}

// Returns 1 when there is no database, no PDF path, or the file cannot be written. It returns 0
// after printing the page count.
int MainWindow::PrintToPdf(const GuideOptions& options) {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr || !options.print_pdf) return 1;
  PrintSettings settings = guide_.settings().print;
  if (options.print_columns) settings.columns = *options.print_columns;

  PrintParameters parameters;
  parameters.monday = options.print_week ? *options.print_week : state_.week_start;
  parameters.day_start_hour = state_.day_start_hour;
  // The days are numbered from 1, so a first day of 1 and a last day of 3 set days[0] through
  // days[2]. All programme types are printed.
  for (int d = options.print_first_day; d <= options.print_last_day; ++d) parameters.days[size_t(d - 1)] = true;
  parameters.types.fill(true);
  for (const PrintChannelChoice& c : PrintChannelChoices(*tv, panel_)) {
    // Only section 0 is taken, so a channel that is also listed under a group is printed once.
    if (panel_.SectionOf(c.target.row) != 0) continue;  // the groups repeat "Все каналы"' channels
    bool wanted = options.print_channels.empty();
    // An empty name list selects every channel. Otherwise, each UTF-8 name given is converted to
    // cp1251 and compared with the channel's name.
    for (const std::string& name : options.print_channels) wanted |= Utf8ToCp1251(name) == c.target.name;
    if (wanted) parameters.channels.push_back(c.target);
  }
  TextPool texts;
  ProgrammeRows rows(texts);
  BuildPrintRows(*tv, panel_, parameters, rows);

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(*options.print_pdf));
  SetUpPrinter(printer, settings);
  PrintLayoutOptions layout_options = PrintOptionsFrom(settings);
  layout_options.heading = WeekPrintHeading(parameters.monday);
  SetPrinterArea(printer, layout_options);
  const QString family = FamilyOf(settings);
  // Text is measured with the printer's own metrics, so the layout matches the page that is
  // painted.
  const PrintLayout layout = LayOutPrint(rows, layout_options, DeviceTextMeasure(family, printer), [this](int row) {
    return PrintChannel{panel_.Name(row), panel_.Row(row).logo};
  });
  auto logo = [tv](Oid oid) { return LogoOf(tv, oid); };
  std::vector<int> pages;
  // Page numbers start at 1, and every page of the layout is painted.
  for (size_t n = 1; n <= layout.pages.size(); ++n) pages.push_back(int(n));
  if (!PaintPrintPages(printer, layout, pages, family, logo)) {
    std::fprintf(stderr, "Zeltravia_VEDE: cannot write %s\n", options.print_pdf->c_str());
    return 1;
  }
  std::printf("%zu pages\n", layout.pages.size());
  return 0;
}

}  // namespace zlt::ui
