// The skin editor through its seam: a skin saved and opened again is the
// same skin; the refusals (a name with "=", picture sizes, a file that is
// not a skin) keep what there was; the close query.
#include <QTest>
#include <QCloseEvent>
#include <QAction>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "appearance/skin.h"
#include "skin_editor/editor_window.h"
#include "skin_editor/preview.h"

using namespace zlt;
using namespace zlt::editor;

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string FileBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a solid green RGB32 image as a BMP named after its size. A second call with the same size
// overwrites the first file.
QString WriteBmp(const QTemporaryDir& dir, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  const QString path = dir.filePath(QStringLiteral("%1x%2.bmp").arg(width).arg(height));
  image.save(path, "BMP");
  return path;
}

}  // namespace

class SkinEditorTest : public QObject {
  Q_OBJECT

  QStringList messages_;
  QList<Answer> answers_;
  QStringList questions_;

  // Prompts that record each message and question instead of showing them. Questions take the
  // queued answers in order and answer Cancel once the queue is empty. File and colour choosers
  // return empty values, as if cancelled.
  Prompts Recording() {
    Prompts p;
    p.message = [this](QWidget*, const QString& text) { messages_ << text; };
    p.ask = [this](QWidget*, const QString& text, bool) {
      questions_ << text;
      return answers_.isEmpty() ? Answer::kCancel : answers_.takeFirst();
    };
    p.file = [](QWidget*, bool, const QString&) { return QString(); };
    p.colour = [](QWidget*, const QColor&) { return QColor(); };
    p.open_url = [](const QUrl&) {};
    return p;
  }

 private slots:
  // QTest runs this before every test slot, so each test starts with nothing recorded and nothing
  // queued.
  void init() {
    messages_.clear();
    answers_.clear();
    questions_.clear();
  }

  void SavedSkinOpensTheSame() {
    QTemporaryDir dir;
    EditorWindow editor(Recording());
    QVERIFY(!editor.modified());
    editor.findChild<QLineEdit*>(QStringLiteral("EName"))->setText(QStringLiteral("Ночь"));
    // Each colour gets its own value from n, so a colour saved or opened in the wrong slot fails
    // the comparison.
    for (int n = 1; n <= kSkinColours; ++n) editor.SetColour(n, QColor(n * 10, 255 - n * 5, n * 3));
    QVERIFY(editor.modified());
    QVERIFY(editor.ChangePicture(Picture::kTypes, WriteBmp(dir, 640, 16)));
    QVERIFY(editor.ChangePicture(Picture::kPages, WriteBmp(dir, 128, 22)));
    const QString path = dir.filePath(QStringLiteral("night.zltskin"));
    // `SaveAs` both writes the file and clears the modified flag.
    QVERIFY(editor.SaveAs(path));
    QVERIFY(!editor.modified());
    const Skin saved = editor.Current();

    EditorWindow other(Recording());
    // Opening a freshly saved file leaves the new window unmodified.
    QVERIFY(other.Open(path));
    QVERIFY(!other.modified());
    QCOMPARE(other.Current().name, saved.name);
    QCOMPARE(other.findChild<QLineEdit*>(QStringLiteral("EName"))->text(), QStringLiteral("Ночь"));
    for (int n = 1; n <= kSkinColours; ++n) QCOMPARE(other.ColourOf(n), QColor(n * 10, 255 - n * 5, n * 3));
    for (Picture p : {Picture::kMenu, Picture::kTypes, Picture::kPages})
      QCOMPARE(other.PictureOf(p).convertToFormat(QImage::Format_RGB32),
               editor.PictureOf(p).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(other.PictureOf(Picture::kTypes).width(), 640);
    // The preview shows the opened colours and pictures.
    QCOMPARE(other.preview()->look().colours[8], QColor(90, 210, 27));
    // The 640-wide type strip yields 40 icons, one per 16 pixels.
    QCOMPARE(other.preview()->look().type_icons.size(), size_t(40));
    QVERIFY(messages_.isEmpty());
  }

  void NameWithEqualsIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("night.zltskin"));
    EditorWindow editor(Recording());
    // A first save gives the editor a current file, so the later `Save` targets it directly.
    QVERIFY(editor.SaveAs(path));
    const std::string before = FileBytes(path);
    editor.findChild<QLineEdit*>(QStringLiteral("EName"))->setText(QStringLiteral("Ночь=1"));
    editor.SetColour(1, Qt::red);
    // The refused name writes nothing: the file's bytes stay as they were and the edit stays
    // pending.
    QVERIFY(!editor.Save());
    QCOMPARE(messages_, QStringList{QStringLiteral("Название скина не должно содержать знаки \"=\".")});
    QCOMPARE(FileBytes(path), before);
    QVERIFY(editor.modified());
  }

  void PictureSizes_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("accepted");
    // The rows pin the accepted sizes: one pixel off in either direction is refused, the menu
    // strip refuses a type-strip width, and the tab picture takes any size.
    QTest::newRow("types 608x16") << int(Picture::kTypes) << 608 << 16 << true;
    QTest::newRow("types 607x16") << int(Picture::kTypes) << 607 << 16 << false;
    QTest::newRow("types 608x17") << int(Picture::kTypes) << 608 << 17 << false;
    QTest::newRow("menu 304x16") << int(Picture::kMenu) << 304 << 16 << true;
    QTest::newRow("menu 320x16") << int(Picture::kMenu) << 320 << 16 << false;
    QTest::newRow("pages any") << int(Picture::kPages) << 200 << 40 << true;
  }
  void PictureSizes() {
    QFETCH(int, which);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    EditorWindow editor(Recording());
    // A copy is taken, so the width check below compares against the picture as it was before the
    // change.
    const QImage before = editor.PictureOf(Picture(which));
    QCOMPARE(editor.ChangePicture(Picture(which), WriteBmp(dir, width, height)), accepted);
    QCOMPARE(editor.modified(), accepted);
    QCOMPARE(editor.PictureOf(Picture(which)).width(), accepted ? width : before.width());
    QCOMPARE(messages_, accepted ? QStringList() : QStringList{QStringLiteral("Неправильный размер картинки!")});
  }

  void FileThatIsNotASkinKeepsTheSkin() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.zltskin"));
    EditorWindow maker(Recording());
    maker.findChild<QLineEdit*>(QStringLiteral("EName"))->setText(QStringLiteral("Плохой"));
    QVERIFY(maker.SaveAs(path));
    std::string bytes = FileBytes(path);
    bytes[0] = char(275 & 0xFF);  // the first entry tag is no longer 274
    // The file is rewritten whole with only its first byte changed.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;

    EditorWindow editor(Recording());
    editor.SetColour(3, QColor(1, 2, 3));
    QVERIFY(!editor.Open(path));
    QCOMPARE(messages_, QStringList{QStringLiteral("Неправильные данные в файле.")});
    QCOMPARE(editor.ColourOf(3), QColor(1, 2, 3));
    // The name field still holds the editor's starting name, so a refused open changes neither the
    // texts nor the colour set before it.
    QCOMPARE(editor.findChild<QLineEdit*>(QStringLiteral("EName"))->text(), QStringLiteral("Стандартный"));
    QVERIFY(editor.path().isEmpty());
  }

  void SendNeedsASavedSkin() {
    QTemporaryDir dir;
    QList<QUrl> opened;
    Prompts prompts = Recording();
    prompts.open_url = [&](const QUrl& url) { opened << url; };
    // Only save dialogs return a path. An open dialog behaves as if cancelled.
    prompts.file = [&](QWidget*, bool save, const QString&) {
      return save ? dir.filePath(QStringLiteral("chosen.zltskin")) : QString();
    };
    EditorWindow editor(prompts);
    QAction* send = editor.findChild<QAction*>(QStringLiteral("ActSend"));
    QVERIFY(send->text().startsWith(QStringLiteral("Отправить скин на сайт ")));
    send->trigger();  // not modified, no file
    QCOMPARE(messages_, QStringList{QStringLiteral("Сначала надо сохранить скин.")});
    QVERIFY(opened.isEmpty());

    editor.SetColour(4, Qt::gray);  // modified: saved first, through "Сохранить как..."
    send->trigger();
    // Sending a modified skin goes through "Сохранить как...", takes the chosen path and clears
    // the flag before the mail link is opened.
    QCOMPARE(editor.path(), dir.filePath(QStringLiteral("chosen.zltskin")));
    QVERIFY(!editor.modified());
    QCOMPARE(opened.size(), 1);
    // The link is a mailto URL to the support mailbox constant, with a fixed subject appended.
    QCOMPARE(opened[0].scheme(), QStringLiteral("mailto"));
    QCOMPARE(opened[0].path(), QString::fromLatin1(kSupportMail));
    QVERIFY(opened[0].toEncoded().endsWith("?subject=Skin%20for%20Zeltravia%20VEDE"));
  }

  // Every name a colour picker offers is drawn whole: it fits the room the
  // style leaves beside the swatch in the picker's text field, in the
  // picker's own font (the window shown, so the style has polished it).
  void PickerNamesFitTheirPickers() {
    EditorWindow editor(Recording());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    int pickers = 0;
    for (int n = 1; n <= kSkinColours; ++n) {
      auto* picker = editor.findChild<QComboBox*>(QStringLiteral("Colour%1").arg(n));
      QVERIFY(picker != nullptr);
      ++pickers;
      const QFontMetrics metrics(picker->font());
      for (int i = 0; i < picker->count(); ++i) {
        QStyleOptionComboBox option;
        // The option is built the way a non-editable framed combo box describes itself, so the
        // style reports the same text field it paints into.
        option.initFrom(picker);
        option.editable = false;
        option.frame = true;
        option.iconSize = picker->iconSize();
        option.currentIcon = picker->itemIcon(i);
        option.currentText = picker->itemText(i);
        const QRect field =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
        // The label is drawn clipped to the field: the swatch and 4 pixels,
        // then the text from 1 pixel in.
        const int room = field.width() - (option.iconSize.width() + 4) - 1;
        QVERIFY2(metrics.horizontalAdvance(option.currentText) <= room,
                 qPrintable(QStringLiteral("%1: \"%2\" needs %3, has %4")
                                .arg(picker->objectName(), option.currentText)
                                .arg(metrics.horizontalAdvance(option.currentText))
                                .arg(room)));
      }
    }
    QCOMPARE(pickers, kSkinColours);
  }

  void CloseQueryWhenModified() {
    struct Case {
      Answer answer;
      bool closes;
    } cases[] = {{Answer::kCancel, false}, {Answer::kNo, true}};
    for (const Case& c : cases) {
      EditorWindow editor(Recording());
      // Closing an unmodified editor is accepted and asks nothing.
      QCloseEvent unmodified;
      QCoreApplication::sendEvent(&editor, &unmodified);
      QVERIFY(unmodified.isAccepted());
      QVERIFY(questions_.isEmpty());
      editor.SetColour(2, Qt::blue);
      // Exactly one answer is queued, so a second question would get the default Cancel.
      answers_ = {c.answer};
      QCloseEvent event;
      QCoreApplication::sendEvent(&editor, &event);
      QCOMPARE(event.isAccepted(), c.closes);
      QCOMPARE(questions_,
               QStringList{QStringLiteral("Скин не сохранен.\nВы хотите сохранить изменения перед выходом?")});
      questions_.clear();
    }
  }
};

QTEST_MAIN(SkinEditorTest)
#include "skin_editor_test.moc"
