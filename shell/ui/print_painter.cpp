/*
 * Turns a laid-out print page into Qt painting. Page units (254 per inch, so tenths of a
 * millimetre) are scaled by the device's vertical logical DPI. The measuring functions round text
 * sizes up to whole units using that device's font metrics, and SetPrinterArea converts the
 * printer's paper and printable rects into layout options. PaintPrintPage draws each item as a
 * box, a silver line, a logo or text, and PaintPrintPages opens one painter on the printer and
 * starts a new sheet before every painted page after the first.
 */
#include "shell/ui/print_painter.h"

#include <QFontMetricsF>
#include <QPageLayout>

#include "shell/ui/text.h"

namespace zlt::ui {

namespace {

constexpr double kUnitsPerInch = 254.0;

QFont FontFor(const QString& family, int size, bool bold) {
  QFont font(family);
  font.setPointSizeF(size);
  font.setBold(bold);
  return font;
}

}  // namespace

// The vertical DPI serves both axes; at 600 dpi one unit is 600 / 254 ≈ 2.36 pixels.
double PixelsPerUnit(const QPaintDevice& device) { return device.logicalDpiY() / kUnitsPerInch; }

TextMeasure DeviceTextMeasure(const QString& family, const QPaintDevice& device) {
  const QPaintDevice* d = &device;
  const double s = PixelsPerUnit(device);
  TextMeasure m;
  // The device is captured by pointer, so these functions are valid only while it lives. Adding
  // 0.999 before truncating rounds up, so 12.3 units becomes 13 and a measured box is never
  // narrower than its text.
  m.width = [family, d, s](std::string_view text, int size, bool bold) {
    QFontMetricsF fm(FontFor(family, size, bold), d);
    return int(fm.horizontalAdvance(FromCp(std::string(text))) / s + 0.999);
  };
  m.height = [family, d, s](std::string_view text, int width, int size, bool bold) {
    QFontMetricsF fm(FontFor(family, size, bold), d);
    // The 1e7 height leaves the rect open downwards, so only the width limits the wrapped text.
    const QRectF r = fm.boundingRect(QRectF(0, 0, width * s, 1e7), Qt::TextWordWrap, FromCp(std::string(text)));
    return int(r.height() / s + 0.999);
  };
  return m;
}

void SetPrinterArea(QPrinter& printer, PrintLayoutOptions& options) {
  const double s = PixelsPerUnit(printer);
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  // Truncates to whole units; the paper rect is the full sheet and the page rect the printable
  // area on it, both in device pixels.
  options.page_width = int(paper.width() / s);
  options.page_height = int(paper.height() / s);
  options.area_left = int(page.left() / s);
  options.area_top = int(page.top() / s);
  options.area_right = int(page.right() / s);
  options.area_bottom = int(page.bottom() / s);
}

void PaintPrintPage(QPainter& painter, const PrintPage& page, const QString& family,
                    const std::function<QPixmap(Oid)>& logo) {
  const double s = PixelsPerUnit(*painter.device());
  for (const PrintItem& item : page.items) {
    const QRectF r(item.x * s, item.y * s, item.width * s, item.height * s);
    switch (item.kind) {
      case PrintItemKind::kBox:
        painter.fillRect(r, item.fill == PrintFill::kSilver ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
        // A pen of width 0 is Qt's cosmetic pen, one device pixel wide at any resolution.
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(r);
        break;
      case PrintItemKind::kLine:
        painter.fillRect(r, QColor(0xC0, 0xC0, 0xC0));
        break;
      case PrintItemKind::kLogo: {
        // With no logo callback, or a null pixmap, the item stays blank.
        const QPixmap p = logo ? logo(item.logo) : QPixmap();
        if (!p.isNull()) painter.drawPixmap(r, p, QRectF(p.rect()));
        break;
      }
      case PrintItemKind::kText: {
        const QFont font = FontFor(family, item.font_size, item.bold);
        painter.setFont(font);
        painter.setPen(item.grey ? QColor(Qt::gray) : QColor(Qt::black));
        QString text = FromCp(item.text);
        int flags = item.align == PrintAlign::kCentre  ? Qt::AlignHCenter
                    : item.align == PrintAlign::kRight ? Qt::AlignRight
                                                       : Qt::AlignLeft;
        flags |= Qt::AlignTop;
        if (item.wrap) {
          flags |= Qt::TextWordWrap;
        } else if (item.elide) {
          // Eliding applies only to unwrapped items; wrapped text relies on the word-wrap flag
          // instead.
          text = QFontMetricsF(font, painter.device()).elidedText(text, Qt::ElideRight, r.width());
        }
        // Single lines may run a little past the measured box; never clipped.
        painter.drawText(item.wrap ? r : r.adjusted(0, 0, 0, r.height()), flags, text);
        break;
      }
    }
  }
}

bool PaintPrintPages(QPrinter& printer, const PrintLayout& layout, const std::vector<int>& pages,
                     const QString& family, const std::function<QPixmap(Oid)>& logo) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  bool first = true;
  for (int n : pages) {
    // Page numbers outside 1..pages.size() are skipped and use no sheet.
    if (n < 1 || n > int(layout.pages.size())) continue;
    // newPage runs only between painted pages, so no blank sheet appears at the start or the end.
    if (!first) printer.newPage();
    first = false;
    PaintPrintPage(painter, layout.pages[size_t(n - 1)], family, logo);
  }
  // The result is painter.end()'s, so a failure while finishing the job also returns false.
  return painter.end();
}

}  // namespace zlt::ui
