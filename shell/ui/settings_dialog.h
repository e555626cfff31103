#pragma once
// TSetupForm, the settings dialog: four pages ("Основные", "Обновление",
// "Автооповещение", "Любимые передачи"), the link "Справка", "Ok" and
// "Отмена". Made once by the main window and reused.
//
// Some controls hold their settings live and are never reset when the
// dialog opens: autorun, "close to tray", sticky windows, the language list
// and the OSD controls. A change to them is in force at once (and saved by
// the next SaveSettings) even when the dialog is cancelled; the language
// itself is applied at the next "Ok" or start. Every other control is filled
// from the settings and the account at each opening and taken only at "Ok".
//
// "Ok" in order: the start, day, proxy and "SavePass" values; the account's
// login and password (the password stored protected only with "Сохранять
// пароль", shell/logic/service_password.h); autorun; the alarm values (a
// changed "Show" reschedules the reminders); the favourites (rows without a
// pattern left out); the fonts; the lists reloaded, unsaved database changes
// written, the settings saved, the language applied, the skin applied when
// another was chosen. After the dialog closes, however it closes, the skin
// list shows the skin in force again and the test popup is released.
//
// Texts from the language in effect (Tr); ApplyLanguage re-texts the dialog.
// Interface thread only.

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "shell/logic/favourites_grid.h"
#include "shell/logic/setup_values.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;

namespace zlt::ui {

class ColourBox;
class Guide;
class LinkLabel;
class ReminderPopup;

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  enum Page { kMainPage = 0, kUpdatePage, kAlarmPage, kFavouritesPage };
  // The sizes the font size lists offer.
  static const std::vector<int>& ListFontSizes();
  static const std::vector<int>& ChannelFontSizes();
  // The minutes "Show" and "Hide" offer.
  static const std::vector<int>& MinuteChoices();

  explicit SettingsDialog(Guide& guide, QWidget* parent = nullptr);
  ~SettingsDialog() override;

  // Opening, closing steps included; returns the dialog's result.
  int Open();
  // The opening's fill of the controls that are not live holders.
  void Prepare();
  void ApplyLanguage();

  // The language list ("display=file" entries) and the entry in force.
  void SetLanguages(const std::vector<std::string>& entries, int index);

  // The values the controls hold now.
  SetupValues Values() const;
  const FavouritesGrid& favourites() const { return favourites_; }
  ReminderPopup* test_popup() const;
  // The help topic of the page showing: "SetupMain", "SetupUpdate",
  // "SetupAlarm", "SetupFavorites".
  QString HelpTopic() const;
  static QString PageName(int page);  // "Main", "Update", "Alarm", "Favorites"

 private:
  QWidget* BuildMainPage();
  QWidget* BuildUpdatePage();
  QWidget* BuildAlarmPage();
  QWidget* BuildFavouritesPage();
  void FillSkins();
  void ShowFavourites();
  void BrowseSound();
  void TestPopup();
  void ReleaseTestPopup();
  void OkClicked();

  Guide& guide_;
  FavouritesGrid favourites_;
  int remembered_skin_ = -1;
  std::vector<std::string> languages_;
  QPointer<ReminderPopup> test_popup_;
  // The font settings at opening and the faces the font lists then showed:
  // a list still on that face keeps the setting as it was (a face this
  // system lacks is shown as a substitute and must not replace it).
  std::string opened_font_, opened_cfont_;
  QString shown_font_, shown_cfont_;

  QTabWidget* pages_ = nullptr;
  // "Основные"
  QLabel* language_label_ = nullptr;
  QComboBox* language_ = nullptr;
  QLabel* skin_label_ = nullptr;
  QComboBox* skin_ = nullptr;
  QCheckBox* start_min_ = nullptr;
  QCheckBox* autorun_ = nullptr;
  QCheckBox* close_min_ = nullptr;
  QCheckBox* magnet_ = nullptr;
  QLabel* day_label_ = nullptr;
  QComboBox* begin_day_ = nullptr;
  QLabel* hours_label_ = nullptr;
  QGroupBox* list_font_box_ = nullptr;
  QFontComboBox* font_ = nullptr;
  QComboBox* font_size_ = nullptr;
  QGroupBox* channel_font_box_ = nullptr;
  QFontComboBox* cfont_ = nullptr;
  QComboBox* cfont_size_ = nullptr;
  // "Обновление"
  QLabel* login_label_ = nullptr;
  QLineEdit* login_ = nullptr;
  QLabel* password_label_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* save_pass_ = nullptr;
  QGroupBox* proxy_box_ = nullptr;
  QCheckBox* proxy_ = nullptr;
  QLabel* server_label_ = nullptr;
  QLineEdit* server_ = nullptr;
  QLabel* port_label_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLabel* proxy_login_label_ = nullptr;
  QLineEdit* proxy_login_ = nullptr;
  QLabel* proxy_pass_label_ = nullptr;
  QLineEdit* proxy_pass_ = nullptr;
  // "Автооповещение"
  QLabel* show_label_ = nullptr;
  QComboBox* show_ = nullptr;
  QLabel* show_after_ = nullptr;
  QLabel* hide_label_ = nullptr;
  QComboBox* hide_ = nullptr;
  QLabel* hide_after_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QLineEdit* file_ = nullptr;
  QPushButton* browse_ = nullptr;
  QCheckBox* cycle_ = nullptr;
  QLabel* position_label_ = nullptr;
  QComboBox* position_ = nullptr;
  QLabel* blend_label_ = nullptr;
  QSlider* blend_ = nullptr;
  QGroupBox* osd_box_ = nullptr;
  QCheckBox* osd_ = nullptr;
  QLabel* osd_font_label_ = nullptr;
  QFontComboBox* osd_font_ = nullptr;
  QLabel* osd_size_label_ = nullptr;
  QComboBox* osd_size_ = nullptr;
  QLabel* osd_colour_label_ = nullptr;
  ColourBox* osd_colour_ = nullptr;
  QPushButton* test_ = nullptr;
  // "Любимые передачи"
  QLabel* grid_label_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QLabel* pattern_label_ = nullptr;
  QLineEdit* pattern_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* change_ = nullptr;
  QPushButton* delete_ = nullptr;
  QLabel* note_ = nullptr;
  // Below the pages
  LinkLabel* help_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace zlt::ui
