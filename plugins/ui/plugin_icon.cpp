/*
 * Finds a plug-in's icon: a PNG named after its library and stored beside it, or else a puzzle
 * piece drawn in code at 16, 22 and 32 pixels.
 */
#include "plugins/ui/plugin_icon.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace zlt::ui {

QPixmap DefaultPluginPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The piece is laid out on a 22-unit grid, and s scales it: size 22 gives s = 1, and size 44
  // gives s = 2.
  const qreal s = size / 22.0;
  // A square body with a knob on its top and on its right side.
  QPainterPath piece;
  piece.addRoundedRect(QRectF(3 * s, 7 * s, 12 * s, 12 * s), 2 * s, 2 * s);
  piece.addEllipse(QRectF(6.5 * s, 2.5 * s, 5 * s, 5 * s));
  piece.addEllipse(QRectF(14 * s, 10.5 * s, 5 * s, 5 * s));
  // Winding fill and simplified() merge the square and both knobs into one outline, so the pen
  // draws no lines inside the overlaps.
  piece.setFillRule(Qt::WindingFill);
  p.setPen(QPen(QColor(40, 90, 160), 1.2 * s));
  QLinearGradient fill(0, 0, 0, size);
  fill.setColorAt(0, QColor(150, 195, 250));
  fill.setColorAt(1, QColor(70, 130, 215));
  p.setBrush(fill);
  p.drawPath(piece.simplified());
  return pixmap;
}

QIcon PluginIcon(const std::string& path) {
  const QFileInfo library(QString::fromStdString(path));
  // completeBaseName drops only the last suffix, so /p/My.Tool.plg looks for /p/My.Tool.png.
  const QString png = library.path() + QLatin1Char('/') + library.completeBaseName() + QStringLiteral(".png");
  QPixmap picture;
  if (QFileInfo(png).isFile() && picture.load(png, "PNG")) return QIcon(picture);
  QIcon icon;
  for (int size : {16, 22, 32}) icon.addPixmap(DefaultPluginPicture(size));
  return icon;
}

}  // namespace zlt::ui
