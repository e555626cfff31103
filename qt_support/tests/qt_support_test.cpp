// The gui programs' shared Qt code under the offscreen platform: the modal
// seam (who closes a dialog: the answerer, screenshot mode, unattended
// mode; what is captured where) and a skin's pictures cut and keyed.

#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "qt_support/modal.h"
#include "qt_support/skin_images.h"

using namespace zlt::qt_support;

namespace {

// A message box named `name` with Yes / No, No the default.
struct Question {
  explicit Question(const QString& name)
      : box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No) {
    box.setObjectName(name);
    box.setDefaultButton(QMessageBox::No);
  }
  QMessageBox box;
};

}  // namespace

class QtSupportTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  QStringList captured_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    captured_.clear();
    SetCaptureObserver([this](QWidget&, const QString& name) { captured_ << name; });
  }
  void cleanup() {
    SetModalAnswerer({});
    SetScreenshotFolder(QString());
    SetUnattended(false);
    SetCaptureObserver({});
    dir_.reset();
  }

  // The answerer sees the dialog shown and modal, and its answer is the
  // result, even in screenshot mode (nothing captured then).
  void answererComesFirst() {
    SetScreenshotFolder(dir_->filePath(QStringLiteral("shots")));
    bool was_shown = false;
    SetModalAnswerer([&was_shown](QDialog& dialog) {
      was_shown = dialog.isVisible() && dialog.isModal();
      return 42;
    });
    Question q(QStringLiteral("Ask"));
    QCOMPARE(RunModal(q.box), 42);
    QVERIFY(was_shown);
    QVERIFY(!q.box.isVisible());
    QVERIFY(captured_.isEmpty());
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("shots/Ask.png"))));
  }

  // Screenshot and unattended modes close a dialog with its default button
  // the first time its name appears and reject it the second time; only
  // screenshot mode writes <objectName>.png.
  void defaultButtonFirstThenRejected_data() {
    QTest::addColumn<bool>("screenshots");
    QTest::newRow("screenshot mode") << true;
    QTest::newRow("unattended") << false;
  }
  void defaultButtonFirstThenRejected() {
    QFETCH(bool, screenshots);
    const QString folder = dir_->filePath(QStringLiteral("shots"));
    if (screenshots)
      SetScreenshotFolder(folder);
    else
      SetUnattended(true);
    Question first(QStringLiteral("Ask"));
    QCOMPARE(RunModal(first.box), int(QMessageBox::No));
    QCOMPARE(first.box.clickedButton(), first.box.button(QMessageBox::No));
    QDialog plain;
    plain.setObjectName(QStringLiteral("Plain"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &plain);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &plain, [&plain] { plain.done(7); });
    QCOMPARE(RunModal(plain), 7);
    Question again(QStringLiteral("Ask"));
    QCOMPARE(RunModal(again.box), int(QDialog::Rejected));
    QCOMPARE(again.box.clickedButton(), nullptr);
    QCOMPARE(captured_, (QStringList{QStringLiteral("Ask"), QStringLiteral("Plain")}));
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/Ask.png")), screenshots);
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/Plain.png")), screenshots);
  }

  // A window captured by name, or by its objectName; nothing written
  // outside screenshot mode, though the observer sees it.
  void captureWindowNamesTheFile() {
    QWidget window;
    window.setObjectName(QStringLiteral("Main"));
    window.resize(40, 30);
    QVERIFY(!CaptureWindow(window));
    SetScreenshotFolder(dir_->path());
    QVERIFY(CaptureWindow(window));
    QVERIFY(CaptureWindow(window, QStringLiteral("other")));
    QCOMPARE(captured_, (QStringList{QStringLiteral("Main"), QStringLiteral("Main"), QStringLiteral("other")}));
    QCOMPARE(QImage(dir_->filePath(QStringLiteral("Main.png"))).size(), QSize(40, 30));
    QVERIFY(QFileInfo::exists(dir_->filePath(QStringLiteral("other.png"))));
  }

  // A strip of 8 x 4 pieces, piece i filled with grey 20 * (i + 1) inside a
  // 1-pixel border of the key colour, read back from its BMP bytes.
  void cutStripKeysTheColourOut_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pieces");
    QTest::newRow("as many as fit") << 8 << 0 << 5;
    QTest::newRow("fewer asked") << 8 << 3 << 3;
    QTest::newRow("more asked than fit") << 8 << 9 << 5;
    QTest::newRow("a remainder left out") << 12 << 0 << 3;
    QTest::newRow("no width") << 0 << 2 << 0;
  }
  void cutStripKeysTheColourOut() {
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, pieces);
    const QRgb key = qRgb(255, 0, 255);
    QImage strip(40, 4, QImage::Format_RGB32);
    strip.fill(key);
    for (int i = 0; i < 5; ++i)
      for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 7; ++x) strip.setPixel(i * 8 + x, y, qRgb(20 * (i + 1), 20 * (i + 1), 20 * (i + 1)));
    const std::string bytes = BmpFromImage(strip);
    QVERIFY(bytes.size() > 40 * 4 * 3 && bytes.compare(0, 2, "BM") == 0);
    const QImage read = ImageFromBmp(bytes);
    QCOMPARE(read.size(), strip.size());
    // The key given with another alpha still matches.
    const std::vector<QPixmap> cut = CutStrip(read, width, count, key & 0x00FFFFFFu);
    QCOMPARE(int(cut.size()), pieces);
    for (int i = 0; i < pieces; ++i) {
      const QImage piece = cut[size_t(i)].toImage();
      QCOMPARE(piece.size(), QSize(width, 4));
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width; ++x) {
          const QRgb was = strip.pixel(i * width + x, y);
          QCOMPARE(piece.pixel(x, y), was == key ? QRgb(0) : was);
        }
    }
  }

  void cutStripOfNothing() {
    QVERIFY(ImageFromBmp(std::string()).isNull());
    QVERIFY(ImageFromBmp("not a picture").isNull());
    QVERIFY(CutStrip(QImage(), 8, 0, 0).empty());
    QVERIFY(BmpFromImage(QImage()).empty());
  }
};

QTEST_MAIN(QtSupportTest)
#include "qt_support_test.moc"
