#pragma once
// GuideSettings: every value of the guide's settings file "Zeltravia.ini",
// with its default, read from and written to an IniFile. Texts are
// Windows-1251, as in the file.
//
// Reading never fails: a missing key, a value that is not a number where a
// number belongs, or a number outside the range the setting can hold gives
// the default (ranges are noted beside each member). A few rules of the
// file are applied on reading: "Page" outside 0..2 reads as 0, "AnonsLen"
// below 20 reads as 20, "Zone" outside -60..60 reads as not set (333333).
//
// Writing replaces the values of the keys below and keeps every other
// section and key of the file (such as "PrintOld") as it is. "Left", "Top",
// "Width" and "Height" are written only when the window is not maximised;
// then a "Left" or "Top" without a value is removed from the file, so that
// the window is centred again on the next start.
//
// The proxy password "Pass" is stored protected (SecretStore); a value that
// is not in the protected form (a plain value from an old file) is read as
// it stands.

#include <array>
#include <optional>
#include <string>

namespace zlt {

class IniFile;
class SecretStore;

inline constexpr int kZoneNotSet = 333333;

struct ProxySettings {
  bool enabled = false;   // "Enabled"
  std::string server;     // "Server"
  std::string port;       // "Port"
  std::string login;      // "Login"
  std::string password;   // "Pass", in the clear in memory only
};

struct AlarmSettings {
  bool sound = false;     // "Sound"
  bool cycle = false;     // "Cycle"
  std::string file;       // "File"
  int show = 5;           // "Show", minutes, 0..10080
  int hide = 0;           // "Hide", minutes, 0..10080, 0 = stays
  int position = 0;       // "Position", 0..8
  int blend = 220;        // "Blend", 0..255
  bool notify = true;     // "Notify": also a desktop notification, when the desktop offers them
};

struct PrintSettings {
  bool duplex = false;    // "Duplex"
  bool album = true;      // "Album"
  int columns = 4;        // "Col", 1..20
  int top = 25, bottom = 25, left = 20, right = 20;  // margins, 0..500
  int col_width = 20;     // "ColWidth", 0..500
  bool new_chanel = false;  // "NewChanel"
  bool new_day = true;    // "NewDay"
  bool time = false;      // "Time"
  int time_begin = 16;    // "TimeBegin", 0..24
  int time_end = 24;      // "TimeEnd", 0..24
  // "Печатать время окончания передач": "TimeEnd" read as a boolean; written
  // to "TimeEnd" before the hour, so the stored hour wins.
  bool print_end_time = true;
  bool anons = false;     // "Anons"
  int anons_len = 100;    // "AnonsLen", below 20 reads as 20
  std::string letter = "A4";  // "Letter"
  int color = 0;          // "Color", 0..1
  int quality = 1;        // "Quality", 0..9
  std::string font;       // "Font"; default: the lists' font face
  int font_size = 8;      // "FontSize"; default: the lists' font size, 1..200
  std::array<bool, 7> days{true, true, true, true, true, true, true};  // "Day1".."Day7"
  std::array<bool, 16> types{true, true, true, true, true, true, true, true,
                             true, true, true, true, true, true, true, true};  // "Typ1".."Typ16"
};

struct GuideSettings {
  // [Main]
  std::string base_path;  // "BasePath"; default: the data folder
  // "View1".."View9": check states of list context menu items 4..12 (the
  // six view options, a separator, the sort submenu, a separator; the three
  // extra values are kept and written back unused).
  std::array<bool, 9> view_items{true, true, true, true, false, false, true, false, false};
  std::array<bool, 3> sort_by_time{true, true, true};  // "View", "ViewNow", "ViewSearch"
  std::optional<int> left, top;  // "Left", "Top"; missing: centred in the work area
  int width = 737, height = 432; // "Width", "Height", 1..32767
  bool maximized = false;        // "Maximized"
  int panel_width = 225;         // "PWidth", 0..32767
  bool channel_right = false;    // "ChanelRight"
  std::string last_channel;      // "Chanel"; "-" = the group's "<Все каналы группы>"
  std::string last_group = "-";  // "Group"; "-" = the "Все каналы" section
  int page = 0;                  // "Page", 0..2
  int begin_day = 6;             // "BeginDay", 0..12

  std::array<bool, 16> types_hidden{};  // [Types] "0".."15"

  int tips_current = 0;          // [Tips] "Current", >= 0
  bool tips_enabled = true;      // [Tips] "Enabled"

  ProxySettings proxy;           // [Proxy]
  AlarmSettings alarm;           // [Alarm]

  // [Setup]
  bool save_pass = true;         // "SavePass"
  bool start_shown = true;       // "StartMin": 1 = shown at start
  bool close_to_tray = false;    // "CloseMin"
  bool magnet = false;           // "Magnet"
  std::string skin;              // "Skin"; default "Стандартный"
  bool lang_update = false;      // "LangUpdate"
  std::string lang;              // "Lang"
  int now_plus = 1;              // "NowPlus", 0..6
  std::string now_group;         // "NowGroup"
  int font_size = 8;             // "FontSize", 1..200
  std::string font;              // "Font"; default "MS Sans Serif"
  int cfont_size = 8;            // "CFontSize", 1..200
  std::string cfont;             // "CFont"; default "MS Sans Serif"
  bool osd = false;              // "OSD"
  int osd_color = 0x00FF00;      // "OSDColor", 0x00BBGGRR; lime
  std::string osd_size = "14";   // "OSDSize"
  std::string osd_font;          // "OSDFont"; default "MS Sans Serif"
  int zone = kZoneNotSet;        // "Zone", -60..60 or kZoneNotSet

  int plugin_panel = 2;          // [Plugins] "Panel", 0..2

  PrintSettings print;           // [Print]

  bool ZoneSet() const { return zone != kZoneNotSet; }
};

// The defaults, with `data_folder` as "BasePath" (ends with '/').
GuideSettings DefaultSettings(const std::string& data_folder);

// Reads every key; `secrets` unprotects "Pass" (null: taken as stored).
GuideSettings ReadSettings(const IniFile& ini, const std::string& data_folder,
                           const SecretStore* secrets);

// Writes every key (not "PrintOld"); `secrets` protects "Pass" (null or a
// failed protection: "Pass" is written empty, never in the clear; an empty
// password is written empty without asking the store).
void WriteSettings(const GuideSettings& settings, IniFile& ini, const SecretStore* secrets);

}  // namespace zlt
