#include "shell/logic/guide_settings.h"

#include <charconv>
#include <climits>
#include <string_view>

#include "appearance/ini_file.h"
#include "base/parse.h"
#include "shell/logic/secret_store.h"

namespace zlt {

namespace {

// "Стандартный" in Windows-1251, as the file holds it.
constexpr char kStandardSkin[] = "\xD1\xF2\xE0\xED\xE4\xE0\xF0\xF2\xED\xFB\xE9";
constexpr char kDefaultFont[] = "MS Sans Serif";

constexpr int kMaxMinutes = 7 * 24 * 60;  // a reminder shows or hides within a week
constexpr int kMaxScreen = 32767;
constexpr int kMaxFontSize = 200;
constexpr int kMaxMargin = 500;
constexpr int kMinAnonsLen = 20;
constexpr int kMaxZone = 60;

std::string Numbered(std::string_view prefix, int n) {
  char buf[16];
  return std::string(prefix) + std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// The two directions over one list of keys (Fields below), so that reading
// and writing can never disagree on a name, a section or a range.
class Reader {
 public:
  static constexpr bool kReading = true;
  Reader(const IniFile& ini, const SecretStore* secrets) : ini_(ini), secrets_(secrets) {}

  void Bool(std::string_view section, std::string_view key, bool& v) { v = ini_.ReadBool(section, key, v); }
  void String(std::string_view section, std::string_view key, std::string& v) {
    v = ini_.ReadString(section, key, v);
  }
  // A number outside lo..hi keeps the default already in `v`.
  void Int(std::string_view section, std::string_view key, int& v, int lo, int hi) {
    const int read = ini_.ReadInteger(section, key, v);
    if (read >= lo && read <= hi) v = read;
  }
  // Missing or not a number: no value.
  void OptionalInt(std::string_view section, std::string_view key, std::optional<int>& v) {
    const std::string stored = ini_.ReadString(section, key, "");
    std::string_view text = stored;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    int n = 0;
    v.reset();
    if (ParseInteger(text, INT_MIN, INT_MAX, n)) v = n;
  }
  void Secret(std::string_view section, std::string_view key, std::string& v) {
    std::string stored = ini_.ReadString(section, key, "");
    v = secrets_ && !stored.empty() ? secrets_->Unprotect(stored) : std::move(stored);
  }

 private:
  const IniFile& ini_;
  const SecretStore* secrets_;
};

class Writer {
 public:
  static constexpr bool kReading = false;
  Writer(IniFile& ini, const SecretStore* secrets) : ini_(ini), secrets_(secrets) {}

  void Bool(std::string_view section, std::string_view key, bool v) { ini_.WriteBool(section, key, v); }
  void String(std::string_view section, std::string_view key, const std::string& v) {
    ini_.WriteString(section, key, v);
  }
  void Int(std::string_view section, std::string_view key, int v, int, int) { ini_.WriteInteger(section, key, v); }
  // No value: no key, so that the next read finds none either.
  void OptionalInt(std::string_view section, std::string_view key, const std::optional<int>& v) {
    if (v) {
      ini_.WriteInteger(section, key, *v);
    } else {
      ini_.DeleteKey(section, key);
    }
  }
  // Never in the clear: without a store, or when protecting fails, the key
  // is written empty. An empty password needs no key file.
  void Secret(std::string_view section, std::string_view key, const std::string& v) {
    std::optional<std::string> stored;
    if (v.empty()) {
      stored = std::string();
    } else if (secrets_) {
      stored = secrets_->Protect(v);
    }
    ini_.WriteString(section, key, stored ? *stored : std::string());
  }

 private:
  IniFile& ini_;
  const SecretStore* secrets_;
};

// Every key of the file, in file order. `S` is GuideSettings for reading
// (the defaults already in it) and const GuideSettings for writing.
template <typename Io, typename S>
void Fields(Io& io, S& s) {
  constexpr std::string_view kMain = "Main";
  io.String(kMain, "BasePath", s.base_path);
  for (int i = 0; i < int(s.view_items.size()); ++i) io.Bool(kMain, Numbered("View", i + 1), s.view_items[size_t(i)]);
  io.Bool(kMain, "View", s.sort_by_time[0]);
  io.Bool(kMain, "ViewNow", s.sort_by_time[1]);
  io.Bool(kMain, "ViewSearch", s.sort_by_time[2]);
  // A maximised window's size says nothing of its normal place, so the
  // normal one stays in the file for the next start.
  if (Io::kReading || !s.maximized) {
    io.OptionalInt(kMain, "Left", s.left);
    io.OptionalInt(kMain, "Top", s.top);
    io.Int(kMain, "Width", s.width, 1, kMaxScreen);
    io.Int(kMain, "Height", s.height, 1, kMaxScreen);
  }
  io.Bool(kMain, "Maximized", s.maximized);
  io.Int(kMain, "PWidth", s.panel_width, 0, kMaxScreen);
  io.Bool(kMain, "ChanelRight", s.channel_right);
  io.String(kMain, "Chanel", s.last_channel);
  io.String(kMain, "Group", s.last_group);
  io.Int(kMain, "Page", s.page, 0, 2);  // the default, 0, is also the rule for a page outside 0..2
  io.Int(kMain, "BeginDay", s.begin_day, 0, 12);

  for (int i = 0; i < int(s.types_hidden.size()); ++i) io.Bool("Types", Numbered("", i), s.types_hidden[size_t(i)]);

  io.Int("Tips", "Current", s.tips_current, 0, INT_MAX);
  io.Bool("Tips", "Enabled", s.tips_enabled);

  constexpr std::string_view kProxy = "Proxy";
  io.Bool(kProxy, "Enabled", s.proxy.enabled);
  io.String(kProxy, "Server", s.proxy.server);
  io.String(kProxy, "Port", s.proxy.port);
  io.String(kProxy, "Login", s.proxy.login);
  io.Secret(kProxy, "Pass", s.proxy.password);

  constexpr std::string_view kAlarm = "Alarm";
  io.Bool(kAlarm, "Sound", s.alarm.sound);
  io.Bool(kAlarm, "Cycle", s.alarm.cycle);
  io.String(kAlarm, "File", s.alarm.file);
  io.Int(kAlarm, "Show", s.alarm.show, 0, kMaxMinutes);
  io.Int(kAlarm, "Hide", s.alarm.hide, 0, kMaxMinutes);
  io.Int(kAlarm, "Position", s.alarm.position, 0, 8);
  io.Int(kAlarm, "Blend", s.alarm.blend, 0, 255);
  io.Bool(kAlarm, "Notify", s.alarm.notify);

  constexpr std::string_view kSetup = "Setup";
  io.Bool(kSetup, "SavePass", s.save_pass);
  io.Bool(kSetup, "StartMin", s.start_shown);
  io.Bool(kSetup, "CloseMin", s.close_to_tray);
  io.Bool(kSetup, "Magnet", s.magnet);
  io.String(kSetup, "Skin", s.skin);
  io.Bool(kSetup, "LangUpdate", s.lang_update);
  io.String(kSetup, "Lang", s.lang);
  io.Int(kSetup, "NowPlus", s.now_plus, 0, 6);
  io.String(kSetup, "NowGroup", s.now_group);
  io.Int(kSetup, "FontSize", s.font_size, 1, kMaxFontSize);
  io.String(kSetup, "Font", s.font);
  io.Int(kSetup, "CFontSize", s.cfont_size, 1, kMaxFontSize);
  io.String(kSetup, "CFont", s.cfont);
  io.Bool(kSetup, "OSD", s.osd);
  io.Int(kSetup, "OSDColor", s.osd_color, INT_MIN, INT_MAX);
  io.String(kSetup, "OSDSize", s.osd_size);
  io.String(kSetup, "OSDFont", s.osd_font);
  // kZoneNotSet, the default, lies outside the range: any other number
  // reads as not set too.
  io.Int(kSetup, "Zone", s.zone, -kMaxZone, kMaxZone);

  io.Int("Plugins", "Panel", s.plugin_panel, 0, 2);

  constexpr std::string_view kPrint = "Print";
  auto& p = s.print;  // const for writing
  // A print font never chosen is the lists' font as just read.
  if constexpr (Io::kReading) {
    p.font = s.font;
    p.font_size = s.font_size;
  }
  io.Bool(kPrint, "Duplex", p.duplex);
  io.Bool(kPrint, "Album", p.album);
  io.Int(kPrint, "Col", p.columns, 1, 20);
  io.Int(kPrint, "Top", p.top, 0, kMaxMargin);
  io.Int(kPrint, "Bottom", p.bottom, 0, kMaxMargin);
  io.Int(kPrint, "Left", p.left, 0, kMaxMargin);
  io.Int(kPrint, "Right", p.right, 0, kMaxMargin);
  io.Int(kPrint, "ColWidth", p.col_width, 0, kMaxMargin);
  io.Bool(kPrint, "NewChanel", p.new_chanel);
  io.Bool(kPrint, "NewDay", p.new_day);
  io.Bool(kPrint, "Time", p.time);
  io.Int(kPrint, "TimeBegin", p.time_begin, 0, 24);
  // One key holds both the end-time checkbox and the last hour. The
  // checkbox goes first and the hour over it, so the hour is what the file
  // keeps, and the checkbox reads back as "hour != 0".
  io.Bool(kPrint, "TimeEnd", p.print_end_time);
  io.Int(kPrint, "TimeEnd", p.time_end, 0, 24);
  io.Bool(kPrint, "Anons", p.anons);
  io.Int(kPrint, "AnonsLen", p.anons_len, INT_MIN, INT_MAX);
  if constexpr (Io::kReading) {
    if (p.anons_len < kMinAnonsLen) p.anons_len = kMinAnonsLen;
  }
  io.String(kPrint, "Letter", p.letter);
  io.Int(kPrint, "Color", p.color, 0, 1);
  io.Int(kPrint, "Quality", p.quality, 0, 9);
  io.String(kPrint, "Font", p.font);
  io.Int(kPrint, "FontSize", p.font_size, 1, kMaxFontSize);
  for (int i = 0; i < int(p.days.size()); ++i) io.Bool(kPrint, Numbered("Day", i + 1), p.days[size_t(i)]);
  for (int i = 0; i < int(p.types.size()); ++i) io.Bool(kPrint, Numbered("Typ", i + 1), p.types[size_t(i)]);
}

}  // namespace

GuideSettings DefaultSettings(const std::string& data_folder) {
  GuideSettings s;
  s.base_path = data_folder;
  s.skin = kStandardSkin;
  s.font = s.cfont = s.osd_font = kDefaultFont;
  s.print.font = s.font;
  s.print.font_size = s.font_size;
  return s;
}

GuideSettings ReadSettings(const IniFile& ini, const std::string& data_folder, const SecretStore* secrets) {
  GuideSettings s = DefaultSettings(data_folder);
  Reader reader(ini, secrets);
  Fields(reader, s);
  return s;
}

void WriteSettings(const GuideSettings& settings, IniFile& ini, const SecretStore* secrets) {
  Writer writer(ini, secrets);
  Fields(writer, settings);
}

}  // namespace zlt
