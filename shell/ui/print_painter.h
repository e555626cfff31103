#pragma once
// The print layout (channels/print_layout.h) on a Qt paint device: text
// measuring with the device's font metrics, and painting a laid-out page.
// Page units are tenths of a millimetre; the device's resolution turns
// them into its pixels. Fonts are in points, so the same layout reads the
// same on a printer, a PDF and the preview.

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <functional>

#include "channels/print_layout.h"
#include "engine/oid.h"

namespace zlt::ui {

// Device pixels per page unit of `device`.
double PixelsPerUnit(const QPaintDevice& device);

// Measures with `family` in points on `device` (which must outlive the
// returned functions).
TextMeasure DeviceTextMeasure(const QString& family, const QPaintDevice& device);

// The options' page and printable area from the printer (full-page mode).
void SetPrinterArea(QPrinter& printer, PrintLayoutOptions& options);

// Paints `page` with the painter's device at its resolution; `logo` gives
// the picture of a logo OID (a null pixmap draws nothing).
void PaintPrintPage(QPainter& painter, const PrintPage& page, const QString& family,
                    const std::function<QPixmap(Oid)>& logo);

// Paints `pages` (1-based numbers) of `layout` on the printer, one sheet
// each. False when the printer could not begin.
bool PaintPrintPages(QPrinter& printer, const PrintLayout& layout, const std::vector<int>& pages,
                     const QString& family, const std::function<QPixmap(Oid)>& logo);

}  // namespace zlt::ui
