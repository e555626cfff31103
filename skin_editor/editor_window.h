#pragma once
// RaziDoridor, the skin editor's one window (fixed size): the preview of
// the guide's window on top, below it four pages ("Информация", "Цвета",
// "Логотипы меню", "Закладки") and the menus "Файл" and "Помощь".
//
// It keeps the skin being made: the four info texts, sixteen colours (one
// picker each, colour n in picker n), the three pictures (menu strip, type
// strip, tab pieces) and the file it came from or went to. Any edit sets
// the modified flag; opening and saving clear it. Everything it asks goes
// through the Prompts seam (editor_prompts.h).

#include <QImage>
#include <QMainWindow>
#include <array>

#include "appearance/skin.h"
#include "skin_editor/editor_prompts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace zlt::editor {

class Preview;

enum class Picture { kMenu, kTypes, kPages };

class EditorWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit EditorWindow(Prompts prompts);

  // "Открыть" with a chosen file: a file whose entries are not sound gives
  // "Неправильные данные в файле." and keeps the skin as it is.
  bool Open(const QString& path);
  // "Сохранить" to the current file ("Сохранить как..." without one) and
  // "Сохранить как..." to `path`. A name with '=' is refused with its
  // message and nothing is written.
  bool Save();
  bool SaveAs(const QString& path);
  // "Сменить" with a chosen bitmap file; a size the picture may not have
  // gives "Неправильный размер картинки!" and changes nothing.
  bool ChangePicture(Picture which, const QString& bmp_path);
  void SetColour(int n, const QColor& colour);  // n = 1..16, as a picker change

  // The skin as it stands (texts CP1251, colours, pictures as BMP bytes).
  Skin Current() const;
  QColor ColourOf(int n) const;
  const QImage& PictureOf(Picture which) const;
  const QString& path() const { return path_; }
  bool modified() const { return modified_; }
  QTabWidget* pages() const { return pages_; }
  Preview* preview() const { return preview_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  QWidget* BuildInfoPage();
  QWidget* BuildColourPage();
  QWidget* BuildPicturePage(bool strips);
  QComboBox* ColourPicker(int n);
  void FillPicker(QComboBox* picker, const QColor& colour);
  void PickerChosen(int n, int index);
  void SetPicture(Picture which, const QImage& image);
  void ApplyLook();
  void OpenCommand();
  void SendCommand();
  void Modified() { modified_ = true; }
  // Asks to save a modified skin; false when the user cancels or a save
  // fails.
  bool SaveIfWanted(const QString& question, bool cancel);

  Prompts prompts_;
  QString path_;
  bool modified_ = false;
  bool loading_ = false;
  std::array<QColor, kSkinColours> colours_;
  std::array<QComboBox*, kSkinColours> pickers_{};
  std::array<QImage, 3> pictures_;
  std::array<QLabel*, 3> picture_labels_{};
  QLineEdit* name_ = nullptr;
  QLineEdit* author_ = nullptr;
  QLineEdit* mail_ = nullptr;
  QLineEdit* site_ = nullptr;
  Preview* preview_ = nullptr;
  QTabWidget* pages_ = nullptr;
};

// The editor's defaults: the author field, and the service's site and
// support mailbox (the guide's build settings), also the e-mail and site
// fields' starting texts.
inline constexpr const char* kDefaultAuthor = "Zeltravia VURE";
inline constexpr const char* kSupportMail = ZLT_SUPPORT_MAILBOX;
inline constexpr const char* kSiteAddress = ZLT_SITE_ADDRESS;

}  // namespace zlt::editor
