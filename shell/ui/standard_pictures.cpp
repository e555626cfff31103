/*
 * Draws the guide's built-in pictures with QPainter, mostly on transparent 16-pixel squares: genre
 * pictograms with grey copies, stars, a bell, marks, menu, section and tab icons, and the program
 * picture. MenuPictureOf and TypePicture return the skin's pictures set by SetSkinPictures when
 * those cover the request. Otherwise they fall back to standard sets, each built once on first use
 * and kept in function-local statics. The strip functions flatten the standard sets into opaque
 * RGB images over a background, with uncovered pixels set to a key colour, for writing into skin
 * files. TabPiecesStrip draws the tab frame pieces into such an image in the same way.
 */
#include "shell/ui/standard_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <vector>

#include "tvdata/tv_classes.h"

namespace zlt::ui {
namespace {

// Pictures are kSize pixels square, and strips place picture i at x = i * kSize, so picture 3
// starts at x 48.
constexpr int kSize = 16;

// Each genre's colour: what the icon is filled with.
const std::array<QColor, kGenreCount> kGenreColours = {
    QColor(52, 101, 164),  QColor(164, 0, 0),     QColor(117, 80, 123), QColor(245, 121, 0),
    QColor(78, 154, 6),    QColor(196, 160, 0),   QColor(85, 87, 83),   QColor(32, 74, 135),
    QColor(173, 127, 168), QColor(206, 92, 0),    QColor(237, 212, 0),  QColor(252, 175, 62),
    QColor(115, 210, 22),  QColor(143, 89, 2),    QColor(136, 138, 133),
};

// A fully transparent square: the canvas of each small picture and the filler of unset strip
// slots.
QPixmap Blank() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Ten points alternate outer and inner radius 36 degrees apart, starting straight up at -90
// degrees (y grows downward), so i = 0 is the top tip and i = 1 an inner point at -54 degrees.
QPainterPath Star(QPointF centre, qreal outer, qreal inner) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const qreal r = i % 2 == 0 ? outer : inner;
    const qreal a = -M_PI / 2 + i * M_PI / 5;
    const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
    i == 0 ? path.moveTo(p) : path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

// The pictograms: one line drawing per genre on its coloured plate.
void DrawGenre(QPainter& p, int genre, const QColor& colour) {
  // The plate's border is the genre colour made 1.5 times darker; the 0.5 offsets put the 1-pixel
  // lines on pixel centres so they stay sharp.
  p.setPen(QPen(colour.darker(150), 1));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  const QColor ink = Qt::white;
  p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // Cases 0 to 13 each have their own drawing; any other genre number gets the three dots.
  switch (genre) {
    case 0:  // news: a newspaper
      p.drawRect(QRectF(3.5, 3.5, 9, 9));
      p.drawLine(QPointF(5, 6), QPointF(11, 6));
      p.drawLine(QPointF(5, 8.5), QPointF(11, 8.5));
      p.drawLine(QPointF(5, 11), QPointF(9, 11));
      break;
    case 1:  // films: a strip of film
      p.drawRect(QRectF(4.5, 2.5, 7, 11));
      for (qreal y : {4.5, 8.0, 11.5}) {
        p.drawPoint(QPointF(3.2, y));
        p.drawPoint(QPointF(12.8, y));
      }
      break;
    case 2:  // series: frames one after another
      p.drawRect(QRectF(2.5, 5.5, 7, 7));
      p.drawLine(QPointF(5, 3.5), QPointF(12.5, 3.5));
      p.drawLine(QPointF(12.5, 3.5), QPointF(12.5, 10));
      break;
    case 3:  // cartoons: a round face
      p.drawEllipse(QRectF(3, 3, 10, 10));
      p.drawPoint(QPointF(6.3, 6.8));
      p.drawPoint(QPointF(9.7, 6.8));
      // Qt arc angles are in sixteenths of a degree: this is a 140-degree arc starting at 200
      // degrees, the lower part of the ellipse, a smile.
      p.drawArc(QRectF(5.5, 7, 5, 4), 200 * 16, 140 * 16);
      break;
    case 4:  // sport: a ball
      p.drawEllipse(QRectF(3, 3, 10, 10));
      p.drawLine(QPointF(8, 3), QPointF(8, 13));
      p.drawArc(QRectF(1, 5, 14, 6), 0, 180 * 16);
      break;
    case 5: {  // talk show: a speech bubble
      QPainterPath bubble;
      bubble.addRoundedRect(QRectF(2.5, 3.5, 11, 7), 2, 2);
      p.drawPath(bubble);
      p.drawLine(QPointF(5, 10.5), QPointF(4, 13.5));
      p.drawLine(QPointF(4, 13.5), QPointF(8, 10.5));
      break;
    }
    case 6:  // investigations: a magnifier
      p.drawEllipse(QRectF(3, 3, 7, 7));
      p.drawLine(QPointF(9, 9), QPointF(13, 13));
      break;
    case 7:  // science: an atom
      p.drawEllipse(QRectF(2.5, 6, 11, 4));
      // The two tilted orbits are drawn about the centre (8, 8), rotated 60 and then 120 degrees;
      // restore returns the painter to plain coordinates for later drawing.
      p.save();
      p.translate(8, 8);
      p.rotate(60);
      p.drawEllipse(QRectF(-5.5, -2, 11, 4));
      p.rotate(60);
      p.drawEllipse(QRectF(-5.5, -2, 11, 4));
      p.restore();
      break;
    case 8:  // music: a note
      p.setBrush(ink);
      p.drawEllipse(QRectF(4, 10, 4, 3));
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(7.6, 11), QPointF(7.6, 3));
      p.drawLine(QPointF(7.6, 3), QPointF(11.5, 5));
      break;
    case 9:  // games: a die
      p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
      p.setBrush(ink);
      for (QPointF c : {QPointF(6, 6), QPointF(10, 10), QPointF(8, 8)}) p.drawEllipse(c, 0.8, 0.8);
      break;
    case 10:  // humour: a laughing mouth
      p.drawEllipse(QRectF(3, 3, 10, 10));
      p.drawLine(QPointF(5.5, 6.5), QPointF(7, 6.5));
      p.drawLine(QPointF(9, 6.5), QPointF(10.5, 6.5));
      p.setBrush(ink);
      // The chord from 180 through 360 degrees fills the ellipse's lower half, an open mouth.
      p.drawChord(QRectF(5, 6.5, 6, 5), 180 * 16, 180 * 16);
      break;
    case 11:  // children: a balloon
      p.drawEllipse(QRectF(4.5, 2.5, 7, 8));
      p.drawLine(QPointF(8, 10.5), QPointF(7, 14));
      break;
    case 12: {  // nature: a leaf
      QPainterPath leaf;
      leaf.moveTo(3, 13);
      leaf.cubicTo(3, 5, 9, 3, 13, 3);
      leaf.cubicTo(13, 9, 9, 13, 3, 13);
      p.drawPath(leaf);
      p.drawLine(QPointF(3, 13), QPointF(10, 6));
      break;
    }
    case 13:  // culture: a column
      p.drawLine(QPointF(3, 4), QPointF(13, 4));
      p.drawLine(QPointF(3, 13), QPointF(13, 13));
      for (qreal x : {5.0, 8.0, 11.0}) p.drawLine(QPointF(x, 5.5), QPointF(x, 11.5));
      break;
    default:  // others: three dots
      p.setBrush(ink);
      for (qreal x : {4.5, 8.0, 11.5}) p.drawEllipse(QPointF(x, 8), 1.1, 1.1);
      break;
  }
}

// Only the colour changes: the alpha of each pixel is kept, so the grey copy has exactly the shape
// of the original.
QPixmap Grey(const QPixmap& colour) {
  QImage image = colour.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // A grey level g becomes 128 + g / 2, so black gives 128, white 255 and g 100 gives 178:
      // everything lands in the light half.
      const int g = 128 + qGray(line[x]) / 2;  // light grey, as ended rows read
      line[x] = qRgba(g, g, g, qAlpha(line[x]));
    }
  }
  return QPixmap::fromImage(image);
}

// With the plate, a pale rounded square sits behind a smaller star (radii 6.5 and 2.8) that fits
// inside its border; without it the bare star is larger (7.5 and 3.2).
QPixmap FavouriteStar(bool plate) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (plate) {
    p.setPen(QPen(QColor(150, 120, 0), 1));
    p.setBrush(QColor(255, 244, 200));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  }
  p.setPen(QPen(QColor(170, 120, 0), 1));
  p.setBrush(QColor(255, 200, 0));
  p.drawPath(Star(QPointF(8, 8.5), plate ? 6.5 : 7.5, plate ? 2.8 : 3.2));
  return pixmap;
}

QPixmap Bell() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 60, 0), 1));
  p.setBrush(QColor(255, 190, 40));
  QPainterPath bell;
  bell.moveTo(3, 12);
  bell.cubicTo(4.5, 10, 4, 4, 8, 3.5);
  bell.cubicTo(12, 4, 11.5, 10, 13, 12);
  bell.closeSubpath();
  p.drawPath(bell);
  p.drawEllipse(QPointF(8, 13.3), 1.4, 1.4);
  return pixmap;
}

// The type bar's two "all" pictures: a tick (every type shown), a cross
// (every type hidden), on a light plate like the type pictures.
QPixmap AllPicture(bool hide) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 120, 170), 1));
  p.setBrush(QColor(232, 242, 253));
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  p.setPen(QPen(hide ? QColor(190, 40, 40) : QColor(40, 140, 40), 2, Qt::SolidLine, Qt::RoundCap));
  if (hide) {
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
  } else {
    p.drawLine(QPointF(4, 8.5), QPointF(7, 11.5));
    p.drawLine(QPointF(7, 11.5), QPointF(12, 4.5));
  }
  return pixmap;
}

// Fills a kTypePictures vector slot by slot: each genre at its own index and its grey copy at
// index + kGreyOffset, then the star and its grey copy, the two all marks, the bell and the star
// button raised and pressed; any other slot keeps an empty pixmap.
std::vector<QPixmap> MakeTypePictures() {
  std::vector<QPixmap> pictures(kTypePictures);
  for (int genre = 0; genre < kGenreCount; ++genre) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGenre(p, genre, kGenreColours[size_t(genre)]);
    // Painting is ended before the pixmap is copied into the vector and greyed.
    p.end();
    pictures[size_t(genre)] = pixmap;
    pictures[size_t(genre + kGreyOffset)] = Grey(pixmap);
  }
  pictures[kFavouritePicture] = FavouriteStar(false);
  pictures[kFavouritePicture + kGreyOffset] = Grey(pictures[kFavouritePicture]);
  pictures[kMarkAllPicture] = AllPicture(false);
  pictures[kClearAllPicture] = AllPicture(true);
  pictures[kReminderPicture] = Bell();
  pictures[kFavouriteButtonRaised] = FavouriteStar(true);
  // The pressed star button is the grey copy of the raised one.
  pictures[kFavouriteButtonPressed] = Grey(pictures[kFavouriteButtonRaised]);
  return pictures;
}

// A boxed minus; the closed state adds the vertical bar, which makes it a plus.
QPixmap SectionPicture(bool open) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 120, 170), 1));
  p.setBrush(QColor(232, 242, 253));
  p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
  p.setPen(QPen(QColor(40, 70, 120), 1.4));
  p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
  if (!open) p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
  return pixmap;
}

QPixmap TabPicture(int page) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 70, 120), 1.3));
  p.setBrush(Qt::NoBrush);
  const QRectF f(2, 2, 12, 12);
  // Page 0 gets a window with a title bar, page 1 a clock face, and any other page a magnifier.
  switch (page) {
    case 0:
      p.setBrush(QColor(232, 242, 253));
      p.drawRect(f);
      p.drawLine(QPointF(f.left(), f.top() + 3), QPointF(f.right(), f.top() + 3));
      for (int i = 0; i < 3; ++i) p.drawPoint(QPointF(f.left() + 3 + i * 3, f.top() + 7));
      break;
    case 1:
      p.setBrush(QColor(232, 242, 253));
      p.drawEllipse(f);
      p.drawLine(f.center(), QPointF(f.center().x(), f.top() + 3));
      p.drawLine(f.center(), QPointF(f.right() - 3, f.center().y()));
      break;
    default:
      p.drawEllipse(QRectF(f.left(), f.top(), 8, 8));
      p.drawLine(QPointF(f.left() + 7, f.top() + 7), f.bottomRight());
      break;
  }
  return pixmap;
}

// Line pictures on no plate, in the dark blue of the program's icon.
QPixmap MakeMenuPicture(MenuPicture which) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 70, 120);
  const QColor fill(232, 242, 253);
  p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  switch (which) {
    case MenuPicture::kUpdate: {  // a round arrow
      p.setBrush(Qt::NoBrush);
      // The 280-degree arc starting at 60 degrees leaves a gap at the upper right, where the arrow
      // head is drawn.
      p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
      p.setBrush(ink);
      QPolygonF head;
      head << QPointF(10.5, 1.5) << QPointF(13.5, 4.5) << QPointF(9.5, 5.5);
      p.drawPolygon(head);
      break;
    }
    case MenuPicture::kAccount:  // a person
      p.drawEllipse(QRectF(5.5, 2, 5, 5));
      p.drawChord(QRectF(2.5, 8, 11, 10), 0, 180 * 16);
      break;
    case MenuPicture::kNews:
      p.drawRect(QRectF(2.5, 3.5, 11, 9));
      p.drawLine(QPointF(4.5, 6), QPointF(11.5, 6));
      p.drawLine(QPointF(4.5, 8.5), QPointF(11.5, 8.5));
      p.drawLine(QPointF(4.5, 11), QPointF(9, 11));
      break;
    case MenuPicture::kPrint:  // a printer
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 10.5, 7, 4));
      break;
    case MenuPicture::kTray:  // down into a tray
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(2, 10), QPointF(2, 14));
      p.drawLine(QPointF(2, 14), QPointF(14, 14));
      p.drawLine(QPointF(14, 14), QPointF(14, 10));
      p.drawLine(QPointF(8, 2), QPointF(8, 10));
      p.drawLine(QPointF(5, 7), QPointF(8, 10));
      p.drawLine(QPointF(11, 7), QPointF(8, 10));
      break;
    case MenuPicture::kExit:  // a door with an arrow
      p.drawRect(QRectF(2.5, 2.5, 7, 11));
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(7, 8), QPointF(14, 8));
      p.drawLine(QPointF(11.5, 5.5), QPointF(14, 8));
      p.drawLine(QPointF(11.5, 10.5), QPointF(14, 8));
      break;
    case MenuPicture::kSetup: {  // a gear
      p.save();
      p.translate(8, 8);
      // Eight teeth, each a 2 by 3 rectangle lying 4 to 7 pixels above the centre, turned 45
      // degrees apart about (8, 8) before the body covers their inner ends.
      for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1, -7, 2, 3));
        p.rotate(45);
      }
      p.restore();
      p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
      break;
    }
    case MenuPicture::kManager:  // a list of channels
      for (int i = 0; i < 3; ++i) {
        p.drawRect(QRectF(2.5, 2.5 + i * 4, 3, 3));
        p.drawLine(QPointF(7.5, 4 + i * 4), QPointF(13.5, 4 + i * 4));
      }
      break;
    case MenuPicture::kDelete:  // a bin
      p.drawRect(QRectF(4, 4.5, 8, 9.5));
      p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
      p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
      p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12));
      p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12));
      break;
    case MenuPicture::kTips:  // a bulb
      p.setBrush(QColor(255, 230, 120));
      p.drawEllipse(QRectF(4, 1.5, 8, 8));
      p.setBrush(fill);
      p.drawRect(QRectF(6, 9.5, 4, 4));
      break;
    case MenuPicture::kHelp: {  // a question mark in a circle
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      QFont f;
      f.setPixelSize(11);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case MenuPicture::kSite:  // a globe
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(5, 1.5, 6, 13));
      p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      break;
    case MenuPicture::kSupport:  // a letter
      p.drawRect(QRectF(1.5, 3.5, 13, 9));
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
      p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
      break;
    case MenuPicture::kAbout: {  // an "i"
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(ink);
      p.drawEllipse(QPointF(8, 4.8), 1, 1);
      p.drawRect(QRectF(7.2, 7, 1.6, 5));
      break;
    }
  }
  return pixmap;
}

// The skin pictures in force, kept in a function-local static; SetSkinPictures replaces them, and
// while its lists are empty the standard pictures are used.
SkinPictures& Skinned() {
  static SkinPictures pictures;
  return pictures;
}

// `pictures` side by side: a pixel more than half covered is blended
// over `background`, any other is `transparent` (a strip has no alpha).
QImage Strip(const std::vector<QPixmap>& pictures, int count, const QColor& background, const QColor& transparent) {
  // The pictures are first painted on transparent ARGB to learn each pixel's coverage; `over` is
  // the same drawing laid on the background.
  QImage drawn(count * kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  {
    QPainter p(&drawn);
    // At most `count` pictures are drawn, and never more than the vector holds; the cells left
    // over stay transparent and so become key colour.
    for (int i = 0; i < count && i < int(pictures.size()); ++i) p.drawPixmap(i * kSize, 0, pictures[size_t(i)]);
  }
  QImage over(drawn.size(), QImage::Format_RGB32);
  over.fill(background);
  {
    QPainter p(&over);
    p.drawImage(0, 0, drawn);
  }
  QImage strip(drawn.size(), QImage::Format_RGB32);
  // Alpha 128 or more takes the blended colour, anything less the key: an antialiased edge pixel
  // with alpha 100 becomes key, one with alpha 200 a mix with the background.
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x)
      strip.setPixel(x, y, qAlpha(drawn.pixel(x, y)) >= 128 ? over.pixel(x, y) : transparent.rgb());
  return strip;
}

const std::vector<QPixmap>& StandardMenuPictures() {
  static const std::vector<QPixmap> pictures = [] {
    std::vector<QPixmap> all;
    // One picture for each MenuPicture value from 0 to kAbout, so the vector index equals the enum
    // value.
    for (int i = 0; i <= int(MenuPicture::kAbout); ++i) all.push_back(MakeMenuPicture(MenuPicture(i)));
    return all;
  }();
  return pictures;
}

const std::vector<QPixmap>& StandardTypePictures() {
  static const std::vector<QPixmap> pictures = MakeTypePictures();
  return pictures;
}

}  // namespace

// Menu strip slots 0 and 1 hold the closed section and manager pictures, so the picture with value
// k sits at slot k + 2.
int MenuStripIndex(MenuPicture picture) { return 2 + int(picture); }

// A skinned menu strip is used only when it reaches this picture's slot; a shorter one falls back
// to the standard picture of that value.
const QPixmap& MenuPictureOf(MenuPicture picture) {
  const std::vector<QPixmap>& skin = Skinned().menu;
  const size_t at = size_t(MenuStripIndex(picture));
  if (at < skin.size()) return skin[at];
  return StandardMenuPictures()[size_t(picture)];
}

const QPixmap& TypePicture(int index) {
  static const QPixmap none;
  const std::vector<QPixmap>& skin = Skinned().types;
  // Once a skin has type pictures, its list alone decides: an index past its end gives the empty
  // pixmap, not the standard picture.
  if (!skin.empty()) return index >= 0 && index < int(skin.size()) ? skin[size_t(index)] : none;
  return index >= 0 && index < kTypePictures ? StandardTypePictures()[size_t(index)] : none;
}

void SetSkinPictures(SkinPictures pictures) { Skinned() = std::move(pictures); }

const std::vector<QPixmap>& TabPieces() { return Skinned().tab_pieces; }

QImage StandardMenuStrip(const QColor& background, const QColor& transparent) {
  // Slot 0 is the closed section picture and slot 1 the manager picture, then the menu pictures
  // follow at their MenuStripIndex slots; slots left blank become key colour.
  std::vector<QPixmap> strip(19, Blank());
  strip[0] = SectionPicture(false);
  strip[1] = MakeMenuPicture(MenuPicture::kManager);
  for (int i = 0; i <= int(MenuPicture::kAbout); ++i)
    strip[size_t(MenuStripIndex(MenuPicture(i)))] = StandardMenuPictures()[size_t(i)];
  // Pixel (32, 0), the top-left corner of slot 2 (2 × 16), is then set to the key colour, whatever
  // picture lies under it.
  QImage image = Strip(strip, 19, background, transparent);
  image.setPixel(32, 0, transparent.rgb());  // the colour the reader keys out
  return image;
}

QImage StandardTypeStrip(const QColor& background, const QColor& transparent) {
  // Flattens 38 cells from the standard type pictures, then sets the bottom-left pixel to the key
  // colour; cells past the vector's end stay key.
  QImage image = Strip(StandardTypePictures(), 38, background, transparent);
  image.setPixel(0, image.height() - 1, transparent.rgb());  // the colour the reader keys out
  return image;
}

QImage TabPiecesStrip(const QColor& fill, const QColor& active_fill, const QColor& frame, const QColor& transparent) {
  // Eight cells, each 16 wide and 23 high: inactive pieces 0 to 3 and then active pieces 0 to 3,
  // each filled from row 2 down under a frame line on row 2.
  constexpr int kFrame = 16, kHeight = 23;
  QImage strip(8 * kFrame, kHeight, QImage::Format_RGB32);
  strip.fill(transparent);
  QPainter p(&strip);
  for (int active = 0; active < 2; ++active) {
    const QColor inside = active != 0 ? active_fill : fill;
    for (int piece = 0; piece < 4; ++piece) {
      const QRect cell((active * 4 + piece) * kFrame, 0, kFrame, kHeight);
      // The middle fills its frame; the left piece is the frame's first 4
      // columns, the right pieces its last 15: each carries its own edge.
      p.fillRect(cell.adjusted(0, 2, 0, 0), inside);
      p.setPen(frame);
      p.drawLine(cell.left(), cell.top() + 2, cell.right(), cell.top() + 2);
      // Piece 0 rounds its top-left corner: the corner goes to key, a point at column 1, row 3
      // bridges the top line and the left frame, which starts at row 4.
      if (piece == 0) {
        p.fillRect(QRect(cell.left(), cell.top(), 4, 3), transparent);
        p.drawLine(cell.left(), cell.top() + 4, cell.left(), cell.bottom());
        p.drawPoint(cell.left() + 1, cell.top() + 3);
        p.fillRect(QRect(cell.left() + 1, cell.top() + 2, 3, 1), transparent);
        p.drawLine(cell.left() + 2, cell.top() + 2, cell.left() + 3, cell.top() + 2);
      } else if (piece >= 2) {
        p.fillRect(QRect(cell.right() - 2, cell.top(), 3, 3), transparent);
        p.drawLine(cell.right(), cell.top() + 4, cell.right(), cell.bottom());
        p.drawPoint(cell.right() - 1, cell.top() + 3);
        p.fillRect(QRect(cell.right() - 2, cell.top() + 2, 3, 1), transparent);
        p.drawLine(cell.right() - 3, cell.top() + 2, cell.right() - 2, cell.top() + 2);
      }
      if (active == 0) {  // the inactive tab stands on the area's frame line
        p.setPen(frame);
        p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
      }
    }
  }
  return strip;
}

// Index 0 gives the closed section picture, 1 the open one, 2 to 4 the tab pictures for pages 0, 1
// and 2; any other index gives the empty pixmap.
const QPixmap& GeneralPicture(int index) {
  static const std::vector<QPixmap> pictures = {SectionPicture(false), SectionPicture(true), TabPicture(0),
                                                TabPicture(1), TabPicture(2)};
  static const QPixmap none;
  return index >= 0 && index < int(pictures.size()) ? pictures[size_t(index)] : none;
}

// The 16-unit design is scaled by size / 16 for any size: at size 32, s is 2 and the body is a 28
// by 20 rectangle at (2, 6).
QPixmap ProgramPicture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size / 16.0;
  p.setPen(QPen(QColor(40, 70, 120), 0.8 * s));
  p.drawLine(QPointF(5 * s, 3 * s), QPointF(3 * s, 0.5 * s));
  p.drawLine(QPointF(10 * s, 3 * s), QPointF(12 * s, 0.5 * s));
  p.setBrush(QColor(90, 140, 210));
  p.drawRoundedRect(QRectF(1 * s, 3 * s, 14 * s, 10 * s), 2 * s, 2 * s);
  p.setBrush(QColor(220, 235, 255));
  p.drawRect(QRectF(3 * s, 5 * s, 8 * s, 6 * s));
  // With no pen, the two knobs are drawn in the pale fill set for the screen, without an outline.
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(13 * s, 6.5 * s), 0.9 * s, 0.9 * s);
  p.drawEllipse(QPointF(13 * s, 9.5 * s), 0.9 * s, 0.9 * s);
  return pixmap;
}

}  // namespace zlt::ui
