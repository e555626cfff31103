// zlt_print_bench: how long a week of 30 channels takes to lay out for
// printing (channels/print_layout.h), measured with the printer's font
// metrics as the print dialog does (a PDF printer at 1200 dpi, four columns
// on A4 landscape), and with a fixed pitch for the model alone.
//
//   QT_QPA_PLATFORM=offscreen zlt_print_bench

#include <QApplication>
#include <QPrinter>
#include <chrono>
#include <cstdio>
#include <string>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "channels/print_layout.h"
#include "shell/ui/print_painter.h"

namespace {

constexpr int kChannels = 30;
// Each channel's day holds 28 half-hour programmes starting at 06:00, so the last ends at 20:00.
constexpr int kProgrammesPerDay = 28;

// Day and channel separators and programme texts of 40 to 200 characters.
void MakeWeek(zlt::ProgrammeRows& rows) {
  const zlt::TDateTime monday = zlt::EncodeDate(2026, 12, 14);
  const std::string words[] = {"Новости", "фильм", "сериал", "концерт", "спорт", "погода", "репортаж", "шоу",
                               "природа", "история"};
  // A fixed-seed linear congruential generator, so every run lays out the same texts.
  unsigned seed = 7;
  for (int d = 0; d < 7; ++d) {
    rows.Append(zlt::ProgrammeRow::DaySeparator(monday + d));
    for (int c = 0; c < kChannels; ++c) {
      zlt::ProgrammeRow separator;
      // A row with only the channel's number and no times or text goes ahead of that channel's
      // programmes.
      separator.row = c + 1;
      rows.Append(separator);
      for (int p = 0; p < kProgrammesPerDay; ++p) {
        std::string text;
        seed = seed * 1103515245u + 12345u;
        // Bits above the 16th pick the target length, 40 to 199 bytes; words are appended until
        // the text reaches it, so it can run a word past it.
        const size_t length = 40 + (seed >> 16) % 160;
        for (size_t w = 0; text.size() < length; ++w) text += words[(seed >> 8 ^ w * 7) % 10] + " ";
        zlt::ProgrammeRow r;
        // Day offset plus a quarter day plus p half-hours: d = 1, p = 3 gives Tuesday 06:00 + 1:30
        // = 07:30.
        r.start = monday + d + 0.25 + p / 48.0;
        r.end = r.start + 1 / 48.0;
        r.row = c + 1;
        r.text = rows.texts().Add(zlt::Utf8ToCp1251(text));
        rows.Append(r);
      }
    }
  }
}

template <typename F>
double Milliseconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  // One run with no warm-up, so the first layout's setup costs count too.
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zlt::TextPool texts;
  zlt::ProgrammeRows rows(texts);
  MakeWeek(rows);
  auto channel = [](int row) { return zlt::PrintChannel{"Channel " + std::to_string(row), zlt::kNullOid}; };

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Landscape);
  zlt::PrintLayoutOptions options;
  options.font_size = 8;
  zlt::ui::SetPrinterArea(printer, options);

  zlt::PrintLayout layout;
  const double qt_ms = Milliseconds(
      [&] { layout = zlt::LayOutPrint(rows, options, zlt::ui::DeviceTextMeasure("Sans Serif", printer), channel); });
  std::printf("%d rows (%d channels, 7 days): %zu pages, laid out in %.0f ms with the printer's font metrics\n",
              rows.Count(), kChannels, layout.pages.size(), qt_ms);

  // Widths are 15 units per byte. Heights are 35 per line, with one line more than the whole
  // lines: 100 bytes at width 300 is 20 per line, 100 / 20 + 1 = 6 lines, 210.
  const zlt::TextMeasure fixed{[](std::string_view t, int, bool) { return int(t.size()) * 15; },
                               [](std::string_view t, int width, int, bool) {
                                 // Widths under 15 fall back to one byte per line, so the division
                                 // never has zero as its divisor.
                                 const int per_line = width / 15 > 0 ? width / 15 : 1;
                                 return (int(t.size()) / per_line + 1) * 35;
                               }};
  const double model_ms = Milliseconds([&] { layout = zlt::LayOutPrint(rows, options, fixed, channel); });
  std::printf("the model alone (fixed pitch): %zu pages in %.1f ms\n", layout.pages.size(), model_ms);
  // Exit status 1 when the layout with the printer's metrics took a second or more.
  return qt_ms < 1000 ? 0 : 1;
}
