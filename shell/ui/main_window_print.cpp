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
#include "channels/print_passes.h"
#include "channels/print_rows.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/web_commands.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/print_painter.h"
#include "shell/ui/text.h"
#include "tvdata/pictures.h"

namespace zlt::ui {

namespace {

// "dd.mm.yyyy по dd.mm.yyyy": the week as its list writes it, "-" read as "по".
std::string WeekHeading(TDateTime monday) {
  return Utf8ToCp1251("Программа телепередач на неделю c ") + FormatDateTime("dd.mm.yyyy", monday) +
         Utf8ToCp1251(" по ") + FormatDateTime("dd.mm.yyyy", monday + 6);
}

PrintLayoutOptions OptionsFrom(const PrintSettings& p) {
  PrintLayoutOptions o;
  o.columns = p.columns;
  o.margin_top = p.top;
  o.margin_bottom = p.bottom;
  o.margin_left = p.left;
  o.margin_right = p.right;
  o.gap = p.col_width;
  o.new_channel_column = p.new_chanel;
  o.new_day_page = p.new_day;
  o.end_time = p.print_end_time;
  o.time_window = p.time;
  o.time_begin = p.time_begin;
  o.time_end = p.time_end;
  o.limit_text = p.anons;
  o.text_limit = p.anons_len;
  o.font_size = p.font_size;
  o.site = SiteAddress();
  return o;
}

void SetUpPrinter(QPrinter& printer, const PrintSettings& p) {
  printer.setFullPage(true);
  const QPageSize size = p.letter == "Letter" ? QPageSize(QPageSize::Letter) : QPageSize(QPageSize::A4);
  printer.setPageSize(size);
  printer.setPageOrientation(p.album ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setColorMode(p.color == 0 ? QPrinter::Color : QPrinter::GrayScale);
  printer.setDocName(QStringLiteral("Zeltravi VURE - Печать телепрограммы"));
}

QString FamilyOf(const PrintSettings& p) { return p.font.empty() ? QStringLiteral("Arial") : FromCp(p.font); }

}  // namespace

int MainWindow::PrintToPdf(const GuideOptions& options) {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr || !options.print_pdf) return 1;
  PrintSettings settings = guide_.settings().print;
  if (options.print_columns) settings.columns = *options.print_columns;

  PrintParameters parameters;
  parameters.monday = options.print_week ? *options.print_week : state_.week_start;
  parameters.day_start_hour = state_.day_start_hour;
  for (int d = options.print_first_day; d <= options.print_last_day; ++d) parameters.days[size_t(d - 1)] = true;
  parameters.types.fill(true);
  for (const PrintChannelChoice& c : PrintChannelChoices(*tv, panel_)) {
    if (panel_.SectionOf(c.target.row) != 0) continue;  // the groups repeat "Все каналы"' channels
    bool wanted = options.print_channels.empty();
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
  PrintLayoutOptions layout_options = OptionsFrom(settings);
  layout_options.heading = WeekHeading(parameters.monday);
  SetPrinterArea(printer, layout_options);
  const QString family = FamilyOf(settings);
  const PrintLayout layout = LayOutPrint(rows, layout_options, DeviceTextMeasure(family, printer), [this](int row) {
    return PrintChannel{panel_.Name(row), panel_.Row(row).logo};
  });
  auto logo = [tv](Oid oid) {
    QPixmap p;
    const std::string bytes = PictureBytes(*tv, oid);
    if (!bytes.empty()) p.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
    return p;
  };
  std::vector<int> pages;
  for (size_t n = 1; n <= layout.pages.size(); ++n) pages.push_back(int(n));
  if (!PaintPrintPages(printer, layout, pages, family, logo)) {
    std::fprintf(stderr, "Zeltravia_VEDE: cannot write %s\n", options.print_pdf->c_str());
    return 1;
  }
  std::printf("%zu pages\n", layout.pages.size());
  return 0;
}

}  // namespace zlt::ui
