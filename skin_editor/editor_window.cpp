/*
 * Runs the skin editor's main window: four tabs of text fields, colour pickers and pictures above
 * a preview of the look. Each change to a colour or picture is stored in colours_ or pictures_,
 * the preview is rebuilt by ApplyLook and the skin marked modified; Current gathers everything for
 * WriteSkin, and Open sets it all back from ReadSkin. Every message, question, file or colour
 * choice and link goes through prompts_, so each command's path can be followed without the
 * platform's dialogs. Closing, opening and sending first offer to save unsaved changes.
 */
#include "skin_editor/editor_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/cp1251.h"
#include "qt_support/skin_images.h"
#include "skin_editor/preview.h"
#include "skin_editor/standard_strips.h"

namespace zlt::editor {
namespace {

using qt_support::BmpFromImage;
using qt_support::CutStrip;
using qt_support::ImageFromBmp;

// Skin text is held in the single-byte Cyrillic encoding and shown as UTF-8.
QString FromCp(const std::string& s) { return QString::fromStdString(Cp1251ToUtf8(s)); }
std::string ToCp(const QString& s) { return Utf8ToCp1251(s.toStdString()); }
// Colours are packed by the skin library's channel helpers and unpacked the same way.
QColor ToColour(uint32_t c) { return QColor(SkinRed(c), SkinGreen(c), SkinBlue(c)); }
uint32_t FromColour(const QColor& c) { return SkinRgb(c.red(), c.green(), c.blue()); }

// Decodes the built-in standard pictures; a failed decode gives a null image.
QImage Bmp(const unsigned char* bytes, unsigned size) {
  QImage image;
  image.loadFromData(bytes, int(size), "BMP");
  return image;
}

// The pickers' named colours: the sixteen standard ones, then extended ones.
const struct {
  const char* name;
  QRgb rgb;
} kNamed[] = {
    {"Черный", qRgb(0, 0, 0)},          {"Бордовый", qRgb(128, 0, 0)},    {"Зеленый", qRgb(0, 128, 0)},
    {"Оливковый", qRgb(128, 128, 0)},   {"Темно-синий", qRgb(0, 0, 128)}, {"Пурпурный", qRgb(128, 0, 128)},
    {"Сине-зеленый", qRgb(0, 128, 128)}, {"Серый", qRgb(128, 128, 128)},  {"Серебристый", qRgb(192, 192, 192)},
    {"Красный", qRgb(255, 0, 0)},       {"Лайм", qRgb(0, 255, 0)},        {"Желтый", qRgb(255, 255, 0)},
    {"Синий", qRgb(0, 0, 255)},         {"Фуксия", qRgb(255, 0, 255)},    {"Голубой", qRgb(0, 255, 255)},
    {"Белый", qRgb(255, 255, 255)},     {"Мятный", qRgb(192, 220, 192)},  {"Небесный", qRgb(166, 202, 240)},
    {"Кремовый", qRgb(255, 251, 240)},  {"Средне-серый", qRgb(160, 160, 164)},
};

// Picker n's label and its place in the four columns.
const struct {
  int colour;
  const char* label;
} kPickers[4][4] = {
    {{1, "Задний фон"}, {2, "\"Шапки\""}, {3, "Списки"}, {4, "Статусбар"}},
    {{5, "Панели"}, {6, "Рамки"}, {7, "Заливка"}, {10, ""}},
    {{8, "Текст"}, {9, "Выделение"}, {11, "Идущие"}, {12, "Прошедшие"}},
    {{14, "Тень канала"}, {15, "Фон меню"}, {16, "Разделители"}, {13, "Бок.меню"}},
};

constexpr int kCustom = 0;  // the picker's first item: its own colour

}  // namespace

EditorWindow::EditorWindow(Prompts prompts) : prompts_(std::move(prompts)) {
  setObjectName(QStringLiteral("RaziDoridor"));
  setWindowTitle(QStringLiteral("Zeltravia VURE - Razi Doridor"));
  // The window is fixed in size, so it cannot be maximised.
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
  const std::array<uint32_t, kSkinColours> start = StandardSkinColours();
  // The standard colours, converted from their packed form, are the starting skin.
  for (int i = 0; i < kSkinColours; ++i) colours_[size_t(i)] = ToColour(start[size_t(i)]);
  pictures_[0] = Bmp(kStandardMenuBmp, kStandardMenuBmp_size);
  pictures_[1] = Bmp(kStandardTypesBmp, kStandardTypesBmp_size);
  pictures_[2] = Bmp(kStandardPagesBmp, kStandardPagesBmp_size);

  BuildMenus();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  preview_ = new Preview(central);
  layout->addWidget(preview_, 0, Qt::AlignHCenter);
  pages_ = new QTabWidget(central);
  pages_->setObjectName(QStringLiteral("PageControl"));
  pages_->addTab(BuildInfoPage(), QStringLiteral("Информация"));
  pages_->addTab(BuildColourPage(), QStringLiteral("Цвета"));
  pages_->addTab(BuildPicturePage(true), QStringLiteral("Логотипы меню"));
  pages_->addTab(BuildPicturePage(false), QStringLiteral("Закладки"));
  pages_->setFixedHeight(190);
  layout->addWidget(pages_);
  setCentralWidget(central);
  // The picture labels exist only once the picture pages are built, so the pictures are shown
  // after the tabs.
  for (int i = 0; i < 3; ++i) SetPicture(Picture(i), pictures_[size_t(i)]);
  ApplyLook();
  // Building the pickers and pictures does not count as a change to save.
  modified_ = false;
  adjustSize();
  // Fixed to the size the built layout asks for.
  setFixedSize(sizeHint());
}

void EditorWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
  // Adds a named action whose trigger runs `slot`; the object names let each command be found by
  // name.
  auto add = [&](QMenu* menu, const QString& text, const char* name, auto slot) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, slot);
  };
  add(file, QStringLiteral("Открыть"), "ActOpen", [this] { OpenCommand(); });
  add(file, QStringLiteral("Сохранить"), "ActSave", [this] { Save(); });
  add(file, QStringLiteral("Сохранить как..."), "ActSaveAs", [this] {
    const QString path = prompts_.file(this, true, QStringLiteral("*.zltskin"));
    if (!path.isEmpty()) SaveAs(path);
  });
  // The item names only the host part of the site address.
  add(file, QStringLiteral("Отправить скин на сайт ") + QUrl(QString::fromLatin1(kSiteAddress)).host(), "ActSend",
      [this] { SendCommand(); });
  file->addSeparator();
  add(file, QStringLiteral("Выход"), "ActExit", [this] { close(); });
  QMenu* help = menuBar()->addMenu(QStringLiteral("Помощь"));
  // The help topic comes with the guide's help file; until there is one,
  // the item stays disabled, as the guide's own help items do.
  QAction* help_topic = help->addAction(QStringLiteral("Справка"));
  help_topic->setObjectName(QStringLiteral("ActHelp"));
  help_topic->setEnabled(false);
  add(help, QStringLiteral("О программе..."), "ActAbout", [this] {
    // Rich text: the message box opens the links in the browser and the
    // mail program.
    const QString site = QString::fromLatin1(kSiteAddress), mail = QString::fromLatin1(kSupportMail);
    prompts_.message(this, QStringLiteral("<b>Razi Doridor для Zeltravia VURE</b><br>версия 0.1<br><br>"
                                          "<a href=\"%1\">%1</a><br><a href=\"mailto:%2\">%2</a>")
                               .arg(site, mail));
  });
}

QWidget* EditorWindow::BuildInfoPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabInfo"));
  auto* form = new QFormLayout(page);
  auto field = [&](const QString& label, const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, page);
    edit->setObjectName(QString::fromLatin1(name));
    // textEdited fires only for typing, not for setText, so Open filling the fields leaves the
    // skin unmodified.
    connect(edit, &QLineEdit::textEdited, this, [this] { Modified(); });
    form->addRow(label, edit);
    return edit;
  };
  name_ = field(QStringLiteral("Название:"), "EName", QStringLiteral("Стандартный"));
  author_ = field(QStringLiteral("Автор:"), "EAuthor", QString::fromLatin1(kDefaultAuthor));
  mail_ = field(QStringLiteral("E-Mail:"), "EMail", QString::fromLatin1(kSupportMail));
  site_ = field(QStringLiteral("Сайт:"), "ESite", QString::fromLatin1(kSiteAddress));
  return page;
}

QWidget* EditorWindow::BuildColourPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabColours"));
  auto* grid = new QGridLayout(page);
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      const auto& entry = kPickers[column][row];
      if (entry.label[0] != '\0') {
        auto* label = new QLabel(QString::fromUtf8(entry.label), page);
        // Each column pair holds a label at column * 2 and its picker beside it.
        grid->addWidget(label, row, column * 2);
      }
      grid->addWidget(ColourPicker(entry.colour), row, column * 2 + 1);
    }
  }
  // One width for all: the widest picker's own hint, which holds its
  // longest name (and the text picker's "По умолчанию") in the font in use
  // beside the swatch and the arrow.
  int width = 0;
  for (QComboBox* picker : pickers_) width = std::max(width, picker->sizeHint().width());
  for (QComboBox* picker : pickers_) picker->setFixedWidth(width);
  return page;
}

QComboBox* EditorWindow::ColourPicker(int n) {
  auto* picker = new QComboBox;
  // FillPicker tells the text picker by this name (Colour8).
  picker->setObjectName(QStringLiteral("Colour%1").arg(n));
  picker->setIconSize(QSize(24, 12));
  pickers_[size_t(n - 1)] = picker;
  FillPicker(picker, colours_[size_t(n - 1)]);
  // activated fires on every choice by the user, even of the item already shown, so choosing
  // "Другой..." again reopens the colour dialog.
  connect(picker, &QComboBox::activated, this, [this, n](int index) { PickerChosen(n, index); });
  return picker;
}

void EditorWindow::FillPicker(QComboBox* picker, const QColor& colour) {
  // The rebuild's index changes send no signals.
  QSignalBlocker block(picker);
  picker->clear();
  auto swatch = [](const QColor& c) {
    QPixmap pixmap(24, 12);
    pixmap.fill(c);
    return QIcon(pixmap);
  };
  // Item 0 always carries the current colour as its swatch and data, so a custom colour is shown
  // even when it has no name.
  picker->addItem(swatch(colour), QStringLiteral("Другой..."), colour);
  // Only the text picker gets an item for the palette's window-text colour, at index 1.
  const bool text_picker = picker->objectName() == QStringLiteral("Colour8");
  if (text_picker) picker->addItem(swatch(palette().color(QPalette::WindowText)), QStringLiteral("По умолчанию"),
                                   palette().color(QPalette::WindowText));
  for (const auto& named : kNamed) picker->addItem(swatch(QColor(named.rgb)), QString::fromUtf8(named.name), QColor(named.rgb));
  int at = kCustom;
  // The search starts after item 0, which always matches, and the last matching item wins: if the
  // palette's text colour is black, "Черный" is chosen over "По умолчанию". Example: 166, 202, 240
  // selects "Небесный"; 1, 2, 3 matches none and stays on item 0.
  for (int i = 1; i < picker->count(); ++i)
    if (picker->itemData(i).value<QColor>() == colour) at = i;
  picker->setCurrentIndex(at);
}

void EditorWindow::PickerChosen(int n, int index) {
  QComboBox* picker = pickers_[size_t(n - 1)];
  QColor colour = picker->itemData(index).value<QColor>();
  // Item 0 opens the colour dialog starting from the current colour rather than using its own
  // data.
  if (index == kCustom) {
    colour = prompts_.colour(this, colours_[size_t(n - 1)]);
    if (!colour.isValid()) {
      // Cancelled: the combo now shows item 0, so it is rebuilt to show the item of the unchanged
      // colour.
      FillPicker(picker, colours_[size_t(n - 1)]);
      return;
    }
  }
  SetColour(n, colour);
}

void EditorWindow::SetColour(int n, const QColor& colour) {
  colours_[size_t(n - 1)] = colour;
  // Rebuilding puts the new colour on item 0's swatch and selects its named item when there is
  // one.
  FillPicker(pickers_[size_t(n - 1)], colour);
  ApplyLook();
  // Open sets every colour with loading_ set, so reading a file does not mark it modified.
  if (!loading_) Modified();
}

QWidget* EditorWindow::BuildPicturePage(bool strips) {
  auto* page = new QWidget;
  page->setObjectName(strips ? QStringLiteral("TabMenu") : QStringLiteral("TabPages"));
  auto* grid = new QGridLayout(page);
  // Row r puts its caption at grid row 2r and the picture with its button at row 2r + 1.
  auto row = [&](int r, const QString& caption, Picture which, const char* button_name) {
    if (!caption.isEmpty()) grid->addWidget(new QLabel(caption, page), r * 2, 0, 1, 2);
    auto* label = new QLabel(page);
    label->setObjectName(QStringLiteral("Picture%1").arg(int(which)));
    label->setMinimumHeight(28);
    picture_labels_[size_t(which)] = label;
    grid->addWidget(label, r * 2 + 1, 0);
    auto* button = new QPushButton(QStringLiteral("Сменить"), page);
    button->setObjectName(QString::fromLatin1(button_name));
    connect(button, &QPushButton::clicked, this, [this, which] {
      const QString path = prompts_.file(this, false, QStringLiteral("*.bmp"));
      if (!path.isEmpty()) ChangePicture(which, path);
    });
    grid->addWidget(button, r * 2 + 1, 1, Qt::AlignRight);
  };
  if (strips) {
    row(0, QStringLiteral("Меню:"), Picture::kMenu, "BtnMenu");
    row(1, QStringLiteral("Типы передач"), Picture::kTypes, "BtnTypes");
  } else {
    row(0, QString(), Picture::kPages, "BtnPages");
  }
  // An empty stretching row below keeps the rows at the top of the page.
  grid->setRowStretch(grid->rowCount(), 1);
  grid->setColumnStretch(0, 1);
  return page;
}

void EditorWindow::SetPicture(Picture which, const QImage& image) {
  pictures_[size_t(which)] = image;
  // Shown as the guide will draw it: the transparent colour keyed out.
  const QRgb key = which == Picture::kPages ? image.pixel(0, 0) : image.pixel(0, image.height() - 1);
  // One piece of the image's full width: the whole picture with its key colour made transparent.
  const std::vector<QPixmap> whole = CutStrip(image, image.width(), 1, key);
  QPixmap shown = whole.empty() ? QPixmap() : whole[0];
  // The tab pictures are shown at twice their size.
  if (which == Picture::kPages) shown = shown.scaled(shown.size() * 2);
  picture_labels_[size_t(which)]->setPixmap(shown);
}

bool EditorWindow::ChangePicture(Picture which, const QString& bmp_path) {
  QImage image(bmp_path);
  if (image.isNull()) {
    prompts_.message(this, QStringLiteral("Не удается прочитать картинку %1.").arg(bmp_path));
    return false;
  }
  // The strips are checked by their own fit rules; the tab picture needs at least one pixel column
  // per frame.
  const bool fits = which == Picture::kMenu    ? MenuStripFits(image.width(), image.height())
                    : which == Picture::kTypes ? TypeStripFits(image.width(), image.height())
                                               : image.width() >= kPageFrames;
  // A picture that cannot be read or does not fit leaves the current one and the modified flag
  // unchanged.
  if (!fits) {
    prompts_.message(this, QStringLiteral("Неправильный размер картинки!"));
    return false;
  }
  SetPicture(which, image);
  ApplyLook();
  Modified();
  return true;
}

// Rebuilds the whole preview look from the stored colours and pictures on every change; a null
// picture leaves its pieces empty.
void EditorWindow::ApplyLook() {
  PreviewLook look;
  for (int i = 0; i < kSkinColours; ++i) look.colours[size_t(i)] = colours_[size_t(i)];
  const QImage& menu = pictures_[0];
  const QImage& types = pictures_[1];
  const QImage& pages = pictures_[2];
  // The menu strip is cut into kMenuIcons icons kIconSize pixels wide.
  if (!menu.isNull()) look.menu_icons = CutStrip(menu, kIconSize, kMenuIcons, menu.pixel(0, menu.height() - 1));
  if (!types.isNull()) look.type_icons = CutStrip(types, kIconSize, 0, types.pixel(0, types.height() - 1));
  // Tab frames are the width divided by kPageFrames; the integer division drops any columns left
  // over at the right.
  if (!pages.isNull()) look.tab_pieces = CutStrip(pages, pages.width() / kPageFrames, kPageFrames, pages.pixel(0, 0));
  preview_->SetLook(std::move(look));
}

Skin EditorWindow::Current() const {
  Skin s;
  // Text goes back to the single-byte encoding for the file.
  s.name = ToCp(name_->text());
  s.author = ToCp(author_->text());
  s.mail = ToCp(mail_->text());
  s.site = ToCp(site_->text());
  for (int i = 0; i < kSkinColours; ++i) s.colours[size_t(i)] = FromColour(colours_[size_t(i)]);
  // Pictures are written back as BMP bytes.
  s.menu = BmpFromImage(pictures_[0]);
  s.types = BmpFromImage(pictures_[1]);
  s.pages = BmpFromImage(pictures_[2]);
  return s;
}

QColor EditorWindow::ColourOf(int n) const { return colours_[size_t(n - 1)]; }
const QImage& EditorWindow::PictureOf(Picture which) const { return pictures_[size_t(which)]; }

bool EditorWindow::Open(const QString& path) {
  Skin skin;
  // The colours are seeded with the current ones before reading, so any colour ReadSkin leaves
  // untouched keeps its present value.
  for (int i = 0; i < kSkinColours; ++i) skin.colours[size_t(i)] = FromColour(colours_[size_t(i)]);
  std::string error;
  if (!ReadSkin(path.toStdString(), skin, error)) {
    // On a failed read nothing in the window changes.
    prompts_.message(this, QStringLiteral("Неправильные данные в файле."));
    return false;
  }
  loading_ = true;
  name_->setText(FromCp(skin.name));
  author_->setText(FromCp(skin.author));
  mail_->setText(FromCp(skin.mail));
  site_->setText(FromCp(skin.site));
  for (int i = 0; i < kSkinColours; ++i) SetColour(i + 1, ToColour(skin.colours[size_t(i)]));
  const std::pair<Picture, const std::string*> pictures[] = {
      {Picture::kMenu, &skin.menu}, {Picture::kTypes, &skin.types}, {Picture::kPages, &skin.pages}};
  // A picture whose bytes do not decode keeps the one shown before.
  for (const auto& [which, bytes] : pictures) {
    const QImage image = ImageFromBmp(*bytes);
    if (!image.isNull()) SetPicture(which, image);
  }
  ApplyLook();
  // Only now can changes mark the skin modified again; the file just read becomes the save path.
  loading_ = false;
  path_ = path;
  modified_ = false;
  return true;
}

bool EditorWindow::Save() {
  // With no path yet, asks for one; an empty answer returns false.
  if (path_.isEmpty()) {
    const QString path = prompts_.file(this, true, QStringLiteral("*.zltskin"));
    return !path.isEmpty() && SaveAs(path);
  }
  return SaveAs(path_);
}

bool EditorWindow::SaveAs(const QString& path) {
  std::string error;
  // On any failure path_ and modified_ stay as they were.
  switch (WriteSkin(path.toStdString(), Current(), error)) {
    case SkinWriteResult::kNameHasEquals:
      prompts_.message(this, QStringLiteral("Название скина не должно содержать знаки \"=\"."));
      return false;
    case SkinWriteResult::kFailed:
      prompts_.message(this, QString::fromStdString(error));
      return false;
    case SkinWriteResult::kDone:
      break;
  }
  path_ = path;
  modified_ = false;
  return true;
}

// True means the caller may go on: nothing to save, saved, or declined. Yes returns Save's result,
// so a failed or cancelled save stops the caller.
bool EditorWindow::SaveIfWanted(const QString& question, bool cancel) {
  if (!modified_) return true;
  switch (prompts_.ask(this, question, cancel)) {
    case Answer::kYes: return Save();
    case Answer::kNo: return true;
    case Answer::kCancel: return false;
  }
  return false;
}

void EditorWindow::OpenCommand() {
  // No Cancel here: Yes saves, No drops the changes, and the open choice follows either way.
  if (modified_ && prompts_.ask(this, QStringLiteral("Скин не сохранен.\nВы хотите сохранить изменения?"), false) ==
                       Answer::kYes)
    Save();
  const QString path = prompts_.file(this, false, QStringLiteral("*.zltskin"));
  if (!path.isEmpty()) Open(path);
}

void EditorWindow::SendCommand() {
  // Unsaved changes are saved first; without a save path there is nothing to send.
  if (modified_) Save();
  if (path_.isEmpty()) {
    prompts_.message(this, QStringLiteral("Сначала надо сохранить скин."));
    return;
  }
  // Opens a mail message to the support address with a fixed subject through open_url.
  prompts_.open_url(QUrl::fromEncoded(
      QByteArray("mailto:") + QByteArray(kSupportMail) + QByteArray("?subject=Skin%20for%20Zeltravia%20VEDE")));
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open when the user cancels or the save fails.
  if (SaveIfWanted(QStringLiteral("Скин не сохранен.\nВы хотите сохранить изменения перед выходом?"), true))
    event->accept();
  else
    event->ignore();
}

}  // namespace zlt::editor
