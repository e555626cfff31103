// Skins in the guide: the skin list from the "Skins" folder, the setting
// choosing an entry, a skin file's colours and pictures in force, the
// system look, and a file gone bad falling back to the standard look.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app_core.h"
#include "appearance/skin.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "qt_support/skin_images.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/tests/guide_fixture.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;
using zlt::qt_support::BmpFromImage;

namespace {

// A type strip of 40 icons: icon i filled with grey level 5 * i on a
// magenta key colour around a 1-pixel border.
QImage TypeStrip() {
  // Each icon takes a 16-pixel-wide cell, so icon i starts at x = i * 16; the strip is 640 by 16
  // pixels.
  QImage strip(40 * 16, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  for (int i = 0; i < 40; ++i)
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x) strip.setPixel(i * 16 + x, y, qRgb(5 * i, 5 * i, 5 * i));
  return strip;
}

}  // namespace

// Every slot gets a fresh temporary guide folder from init(). The guide is started inside the slot
// itself, after the slot has written its settings and skin files.
class SkinsUiTest : public QObject {
  Q_OBJECT

  std::unique_ptr<GuideFolder> dir_;
  std::unique_ptr<Guide> guide_;

  std::string Folder() const { return dir_->Folder(); }
  QString SkinPath(const QString& file) const { return dir_->filePath(QStringLiteral("Skins/") + file); }

  void WriteSetting(const QString& skin) {
    // The setting names the skin by its text, not by its position in the list.
    QVERIFY(dir_->WriteSettings("[Setup]\nZone=6\nSkin=" + skin + "\n"));
  }
  void WriteSkinFile(const QString& file, const QString& name, uint32_t base) {
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("Skins"))));
    Skin skin;
    skin.name = Utf8ToCp1251(name.toStdString());
    for (int i = 0; i < kSkinColours; ++i) skin.colours[size_t(i)] = base + uint32_t(i);
    skin.types = BmpFromImage(TypeStrip());
    std::string error;
    QCOMPARE(int(WriteSkin(SkinPath(file).toStdString(), skin, error)), int(SkinWriteResult::kDone));
  }
  bool Start() { return StartGuide(guide_, Folder(), "14.12.2026 20:00"); }
  static QColor Colour(uint32_t c) { return QColor(SkinRed(c), SkinGreen(c), SkinBlue(c)); }

 private slots:
  void initTestCase() {
    UseTemporaryXdgHomes(QStringLiteral("zlt-skins-test"));
  }
  // The database is written before any slot calls Start(), so each guide opens over the template
  // data.
  void init() {
    dir_ = std::make_unique<GuideFolder>();
    QVERIFY(dir_->isValid());
    // Every modal dialog is accepted at once, so start-up questions cannot block a test.
    SetModalAnswerer([](QDialog& dialog) {
      dialog.accept();
      return int(QDialog::Accepted);
    });
    dir_->WriteDatabase();
  }
  void cleanup() {
    guide_.reset();
    // The skin pictures are cleared so that TypePicture in the next slot cannot show a previous
    // skin's strip. The guide is reset first because it lives in the folder that is dropped last.
    SetSkinPictures({});
    SetModalAnswerer({});
    dir_.reset();
  }

  void NoSkinsFolderGivesTheTwoBuiltInEntries() {
    WriteSetting(QStringLiteral("Стандартный"));
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    // With no "Skins" folder, only these two entries exist. The setting "Стандартный" picks index
    // 1.
    QCOMPARE(window.skin_list(), (std::vector<std::string>{Utf8ToCp1251("Нет="), Utf8ToCp1251("Стандартный=")}));
    QCOMPARE(window.skin_index(), 1);
    QCOMPARE(window.colours().selection, QColor(166, 202, 240));
    QCOMPARE(window.elements().frame_line, QColor(173, 195, 222));
  }

  void SkinFileTakesEffect() {
    const uint32_t base = SkinRgb(10, 20, 30);
    WriteSkinFile(QStringLiteral("night.zltskin"), QStringLiteral("Ночь"), base);
    // The list still has two entries, with the skin taking the standard entry's place, so the old
    // setting lands on index 1.
    WriteSetting(QStringLiteral("Стандартный"));  // no longer listed: position 1, the skin
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    QCOMPARE(window.skin_list().size(), size_t(2));
    QCOMPARE(window.skin_index(), 1);
    const ViewColours& v = window.colours();
    const ElementColours& e = window.elements();
    const struct {
      QColor got;
      int colour;  // 1..16
    } cases[] = {
        {e.content, 1},   {e.caption_tab, 2},       {e.lists, 3},           {e.chrome, 4},
        {e.frame_fill, 5}, {e.frame_line, 6},       {v.header_top, 7},      {e.text, 8},
        {v.selection, 9}, {v.header_bottom, 10},    {v.current, 11},        {v.past, 12},
        {e.menu_icons, 13}, {v.header_shadow, 14},  {e.menu_background, 15}, {e.menu_separators, 16},
    };
    // Example: the {v.selection, 9} case expects SkinRgb(10, 20, 30) + 8.
    for (const auto& c : cases) QCOMPARE(c.got, Colour(base + uint32_t(c.colour - 1)));

    // The type pictures are the strip's, its key colour clear.
    const QImage icon = TypePicture(7).toImage();
    QCOMPARE(icon.pixelColor(5, 5), QColor(35, 35, 35));
    // Pixel (0,0) lies on the border, which was the magenta key colour.
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    // Index 39 is the last of the strip's 40 icons.
    QVERIFY(!TypePicture(39).isNull());

    // The setting keeps the skin's name.
    GuideSettings settings;
    window.CollectSettings(settings);
    // The setting keeps the skin's name rather than its index.
    QCOMPARE(settings.skin, Utf8ToCp1251("Ночь"));
  }

  void SystemLookAndABadFileFallingBack() {
    WriteSkinFile(QStringLiteral("a.zltskin"), QStringLiteral("Ночь"), SkinRgb(10, 20, 30));
    WriteSkinFile(QStringLiteral("b.zltskin"), QStringLiteral("День"), SkinRgb(90, 90, 90));
    WriteSetting(QStringLiteral("Нет"));
    QVERIFY(Start());
    MainWindow& window = guide_->window();
    // "Нет" is index 0, the system look. It leaves the elements unstyled and gives a grey
    // selection.
    QCOMPARE(window.skin_index(), 0);
    QCOMPARE(window.colours().selection, QColor(192, 192, 192));
    QVERIFY(!window.elements().styled);

    window.ApplySkinNamed(Utf8ToCp1251("День"));
    QCOMPARE(window.skin_index(), 2);
    // The selection is colour 9, so the expected value is base + 8.
    QCOMPARE(window.colours().selection, Colour(SkinRgb(90, 90, 90) + 8));

    // The file goes bad after the list was made: the standard look.
    QFile file(SkinPath(QStringLiteral("b.zltskin")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // ReadWrite does not truncate the file, so this overwrites only its first byte with a zero.
    file.write("\0", 1);
    file.close();
    // Applying by index reads the file again. The damaged file gives the standard look, which is
    // styled, unlike index 0.
    window.ApplySkin(2);
    QCOMPARE(window.colours().selection, QColor(166, 202, 240));
    QCOMPARE(window.elements().content, QColor(255, 255, 255));
    QVERIFY(window.elements().styled);
  }
};

QTEST_MAIN(SkinsUiTest)
#include "skins_test.moc"
