// The settings model: defaults, a full round trip through the file's text,
// foreign keys kept, bad numbers and the file's own rules on reading, the
// maximised window's geometry and the print end-time key.
#include "shell/logic/guide_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appearance/ini_file.h"
#include "base/cp1251.h"

namespace zlt::test {
namespace {

// The data directory handed to every read and to DefaultSettings; the defaults test expects
// base_path to come out equal to it.
const std::string kData = "/home/user/.local/share/zeltravia-vure/";

// Turns the UTF-8 literals of this source into Windows-1251, the bytes that the parsed file and
// the Cyrillic members hold, so read values and expected values compare byte for byte.
std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

// The Text overloads bring every member type to one string form, so Members can list them all in
// one vector and gtest can print any difference.
std::string Text(bool b) { return b ? "1" : "0"; }
std::string Text(int n) { return std::to_string(n); }
std::string Text(const std::string& s) { return s; }
// An unset optional prints "none", which no number prints, so an absent position differs from
// every stored one.
std::string Text(const std::optional<int>& n) { return n ? std::to_string(*n) : "none"; }
// Each flag becomes one character in index order, e.g. {true, false, true} gives "101"; the
// default view_items "111100100" is read this way.
template <size_t N>
std::string Text(const std::array<bool, N>& a) {
  std::string out;
  for (bool b : a) out += b ? '1' : '0';
  return out;
}

// Every member by name, so that a difference shows which one.
std::vector<std::pair<std::string, std::string>> Members(const GuideSettings& s) {
  const PrintSettings& p = s.print;
  // The order is fixed: EveryMemberSurvivesTheFilesText pairs the changed and default lists by
  // index, while the defaults test looks members up by name.
  return {
      {"base_path", Text(s.base_path)},
      {"view_items", Text(s.view_items)},
      {"sort_by_time", Text(s.sort_by_time)},
      {"left", Text(s.left)},
      {"top", Text(s.top)},
      {"width", Text(s.width)},
      {"height", Text(s.height)},
      {"maximized", Text(s.maximized)},
      {"panel_width", Text(s.panel_width)},
      {"channel_right", Text(s.channel_right)},
      {"last_channel", Text(s.last_channel)},
      {"last_group", Text(s.last_group)},
      {"page", Text(s.page)},
      {"begin_day", Text(s.begin_day)},
      {"types_hidden", Text(s.types_hidden)},
      {"tips_current", Text(s.tips_current)},
      {"tips_enabled", Text(s.tips_enabled)},
      {"proxy.enabled", Text(s.proxy.enabled)},
      {"proxy.server", Text(s.proxy.server)},
      {"proxy.port", Text(s.proxy.port)},
      {"proxy.login", Text(s.proxy.login)},
      {"proxy.password", Text(s.proxy.password)},
      {"alarm.sound", Text(s.alarm.sound)},
      {"alarm.cycle", Text(s.alarm.cycle)},
      {"alarm.file", Text(s.alarm.file)},
      {"alarm.show", Text(s.alarm.show)},
      {"alarm.hide", Text(s.alarm.hide)},
      {"alarm.position", Text(s.alarm.position)},
      {"alarm.blend", Text(s.alarm.blend)},
      {"alarm.notify", Text(s.alarm.notify)},
      {"save_pass", Text(s.save_pass)},
      {"start_shown", Text(s.start_shown)},
      {"close_to_tray", Text(s.close_to_tray)},
      {"magnet", Text(s.magnet)},
      {"skin", Text(s.skin)},
      {"lang_update", Text(s.lang_update)},
      {"lang", Text(s.lang)},
      {"now_plus", Text(s.now_plus)},
      {"now_group", Text(s.now_group)},
      {"font_size", Text(s.font_size)},
      {"font", Text(s.font)},
      {"cfont_size", Text(s.cfont_size)},
      {"cfont", Text(s.cfont)},
      {"osd", Text(s.osd)},
      {"osd_color", Text(s.osd_color)},
      {"osd_size", Text(s.osd_size)},
      {"osd_font", Text(s.osd_font)},
      {"zone", Text(s.zone)},
      {"plugin_panel", Text(s.plugin_panel)},
      {"print.duplex", Text(p.duplex)},
      {"print.album", Text(p.album)},
      {"print.columns", Text(p.columns)},
      {"print.top", Text(p.top)},
      {"print.bottom", Text(p.bottom)},
      {"print.left", Text(p.left)},
      {"print.right", Text(p.right)},
      {"print.col_width", Text(p.col_width)},
      {"print.new_chanel", Text(p.new_chanel)},
      {"print.new_day", Text(p.new_day)},
      {"print.time", Text(p.time)},
      {"print.time_begin", Text(p.time_begin)},
      {"print.time_end", Text(p.time_end)},
      {"print.print_end_time", Text(p.print_end_time)},
      {"print.anons", Text(p.anons)},
      {"print.anons_len", Text(p.anons_len)},
      {"print.letter", Text(p.letter)},
      {"print.color", Text(p.color)},
      {"print.quality", Text(p.quality)},
      {"print.font", Text(p.font)},
      {"print.font_size", Text(p.font_size)},
      {"print.days", Text(p.days)},
      {"print.types", Text(p.types)},
  };
}

// Reads UTF-8 test text the way a file is read: converted to Windows-1251, parsed, then read with
// the data directory and a null third argument, the case the tests call having no store.
GuideSettings ReadText(const std::string& utf8) {
  return ReadSettings(IniFile::Parse(W(utf8)), kData, nullptr);
}

TEST(GuideSettingsTest, AnEmptyFileReadsAsTheDefaults) {
  // An IniFile with no sections goes through the same reading path as a real file and must give
  // exactly DefaultSettings.
  const GuideSettings s = ReadSettings(IniFile(), kData, nullptr);
  EXPECT_EQ(Members(s), Members(DefaultSettings(kData)));
  // Values spelt out by hand, because the comparison above would still pass if reading and
  // DefaultSettings agreed on a wrong value.
  const std::pair<std::string, std::string> expected[] = {
      {"base_path", kData},
      {"view_items", "111100100"},
      {"left", "none"},
      {"width", "737"},
      {"height", "432"},
      {"last_group", "-"},
      {"begin_day", "6"},
      {"alarm.blend", "220"},
      {"alarm.notify", "1"},
      {"skin", W("Стандартный")},
      {"font", "MS Sans Serif"},
      {"cfont", "MS Sans Serif"},
      {"osd_font", "MS Sans Serif"},
      {"osd_color", Text(0x00FF00)},
      {"zone", Text(kZoneNotSet)},
      {"print.font", "MS Sans Serif"},
      {"print.font_size", "8"},
      {"print.print_end_time", "1"},
      {"print.letter", "A4"},
  };
  const auto members = Members(s);
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    // Looked up by name, so the ASSERT below stops at a name that Members does not list instead of
    // reading past the end.
    const auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
    ASSERT_NE(it, members.end());
    EXPECT_EQ(it->second, value);
  }
  // With zone at kZoneNotSet, as checked above, ZoneSet reports false.
  EXPECT_FALSE(s.ZoneSet());
}

TEST(GuideSettingsTest, ThePrintFontDefaultsToTheListsFont) {
  // [Print] has no Font or FontSize here, so both come from [Setup]; the second read shows that
  // keys present in [Print] take their place.
  GuideSettings s = ReadText("[Setup]\nFont=Arial\nFontSize=11\n");
  EXPECT_EQ(s.print.font, "Arial");
  EXPECT_EQ(s.print.font_size, 11);
  s = ReadText("[Setup]\nFont=Arial\nFontSize=11\n[Print]\nFont=Tahoma\nFontSize=9\n");
  EXPECT_EQ(s.print.font, "Tahoma");
  EXPECT_EQ(s.print.font_size, 9);
}

// Gives each member a value other than its default, apart from maximized and proxy.password, which
// the round-trip test skips; kEveryKey must match it key by key.
GuideSettings EveryMemberChanged() {
  GuideSettings s = DefaultSettings(kData);
  s.base_path = "/srv/tv/";
  // Nine flags go to View1 to View9; the three of sort_by_time below go to View, ViewNow and
  // ViewSearch.
  s.view_items = {false, true, false, true, true, false, false, true, true};
  s.sort_by_time = {false, true, false};
  s.left = -40;
  s.top = 30;
  s.width = 1000;
  s.height = 700;
  s.maximized = false;  // true leaves the geometry out: its own test below
  s.panel_width = 300;
  s.channel_right = true;
  s.last_channel = W("Первый канал");
  s.last_group = W("Вечер");
  s.page = 2;
  s.begin_day = 4;
  // [Types] keys are zero-based: these two become 3=1 and 15=1.
  s.types_hidden[3] = s.types_hidden[15] = true;
  s.tips_current = 17;
  s.tips_enabled = false;
  s.proxy = {true, "proxy.example.net", "3128", "ivan", ""};  // no store: not kept
  // In member order sound, cycle, file, show, hide, position, blend, notify, matching the [Alarm]
  // keys from Sound to Notify.
  s.alarm = {true, true, "/home/user/ring.wav", 10, 3, 7, 128, false};
  s.save_pass = false;
  // Stored as StartMin=0, and close_to_tray below as CloseMin=1, each key holding the member's own
  // value.
  s.start_shown = false;
  s.close_to_tray = true;
  s.magnet = true;
  s.skin = W("Ночной");
  s.lang_update = true;
  s.lang = W("Русский");
  s.now_plus = 3;
  s.now_group = W("Спорт");
  s.font_size = 10;
  s.font = "Arial";
  s.cfont_size = 12;
  s.cfont = "Verdana";
  s.osd = true;
  // Written in decimal, as OSDColor=16711680.
  s.osd_color = 0xFF0000;
  s.osd_size = "20";
  s.osd_font = "Tahoma";
  s.zone = -3;
  s.plugin_panel = 1;
  PrintSettings& p = s.print;
  p.duplex = true;
  p.album = false;
  p.columns = 3;
  p.top = 10;
  p.bottom = 11;
  p.left = 12;
  p.right = 13;
  p.col_width = 30;
  p.new_chanel = true;
  p.new_day = false;
  p.time = true;
  p.time_begin = 6;
  p.time_end = 0;  // with the checkbox off: the one pair that the shared key keeps
  p.print_end_time = false;
  p.anons = true;
  p.anons_len = 250;
  p.letter = "A5";
  p.color = 1;
  p.quality = 5;
  p.font = "Courier New";
  p.font_size = 7;
  p.days = {true, false, true, false, true, false, true};
  // The print type keys are one-based: types[0] and types[9] become Typ1=0 and Typ10=0.
  p.types[0] = p.types[9] = false;
  return s;
}

// Every key, as EveryMemberChanged() holds them, in the order a fresh
// file gets them. Written out by hand so that a misspelt key name shows.
const char kEveryKey[] =
    "[Main]\n"
    "BasePath=/srv/tv/\n"
    "View1=0\n"
    "View2=1\n"
    "View3=0\n"
    "View4=1\n"
    "View5=1\n"
    "View6=0\n"
    "View7=0\n"
    "View8=1\n"
    "View9=1\n"
    "View=0\n"
    "ViewNow=1\n"
    "ViewSearch=0\n"
    "Left=-40\n"
    "Top=30\n"
    "Width=1000\n"
    "Height=700\n"
    "Maximized=0\n"
    "PWidth=300\n"
    "ChanelRight=1\n"
    "Chanel=Первый канал\n"
    "Group=Вечер\n"
    "Page=2\n"
    "BeginDay=4\n"
    "[Types]\n"
    "0=0\n"
    "1=0\n"
    "2=0\n"
    "3=1\n"
    "4=0\n"
    "5=0\n"
    "6=0\n"
    "7=0\n"
    "8=0\n"
    "9=0\n"
    "10=0\n"
    "11=0\n"
    "12=0\n"
    "13=0\n"
    "14=0\n"
    "15=1\n"
    "[Tips]\n"
    "Current=17\n"
    "Enabled=0\n"
    "[Proxy]\n"
    "Enabled=1\n"
    "Server=proxy.example.net\n"
    "Port=3128\n"
    "Login=ivan\n"
    "Pass=\n"
    "[Alarm]\n"
    "Sound=1\n"
    "Cycle=1\n"
    "File=/home/user/ring.wav\n"
    "Show=10\n"
    "Hide=3\n"
    "Position=7\n"
    "Blend=128\n"
    "Notify=0\n"
    "[Setup]\n"
    "SavePass=0\n"
    "StartMin=0\n"
    "CloseMin=1\n"
    "Magnet=1\n"
    "Skin=Ночной\n"
    "LangUpdate=1\n"
    "Lang=Русский\n"
    "NowPlus=3\n"
    "NowGroup=Спорт\n"
    "FontSize=10\n"
    "Font=Arial\n"
    "CFontSize=12\n"
    "CFont=Verdana\n"
    "OSD=1\n"
    "OSDColor=16711680\n"
    "OSDSize=20\n"
    "OSDFont=Tahoma\n"
    "Zone=-3\n"
    "[Plugins]\n"
    "Panel=1\n"
    "[Print]\n"
    "Duplex=1\n"
    "Album=0\n"
    "Col=3\n"
    "Top=10\n"
    "Bottom=11\n"
    "Left=12\n"
    "Right=13\n"
    "ColWidth=30\n"
    "NewChanel=1\n"
    "NewDay=0\n"
    "Time=1\n"
    "TimeBegin=6\n"
    "TimeEnd=0\n"
    "Anons=1\n"
    "AnonsLen=250\n"
    "Letter=A5\n"
    "Color=1\n"
    "Quality=5\n"
    "Font=Courier New\n"
    "FontSize=7\n"
    "Day1=1\n"
    "Day2=0\n"
    "Day3=1\n"
    "Day4=0\n"
    "Day5=1\n"
    "Day6=0\n"
    "Day7=1\n"
    "Typ1=0\n"
    "Typ2=1\n"
    "Typ3=1\n"
    "Typ4=1\n"
    "Typ5=1\n"
    "Typ6=1\n"
    "Typ7=1\n"
    "Typ8=1\n"
    "Typ9=1\n"
    "Typ10=0\n"
    "Typ11=1\n"
    "Typ12=1\n"
    "Typ13=1\n"
    "Typ14=1\n"
    "Typ15=1\n"
    "Typ16=1\n";

// Both directions against one hand-written text: reading it gives the changed settings, and
// writing them into an empty file gives the same sections and keys in the same order.
TEST(GuideSettingsTest, EveryKeyOfTheFileByName) {
  EXPECT_EQ(Members(ReadText(kEveryKey)), Members(EveryMemberChanged()));
  IniFile ini;
  WriteSettings(EveryMemberChanged(), ini, nullptr);
  // The expected side also goes through Parse and Text, so both sides use the same line endings;
  // comparing in UTF-8 makes a failure readable.
  EXPECT_EQ(Cp1251ToUtf8(ini.Text()), Cp1251ToUtf8(IniFile::Parse(W(kEveryKey)).Text()));
}

TEST(GuideSettingsTest, EveryMemberSurvivesTheFilesText) {
  const GuideSettings s = EveryMemberChanged();
  const auto changed = Members(s);
  const auto defaults = Members(DefaultSettings(kData));
  // The loop pairs entries by index, which holds only if both lists have the same members in the
  // same order.
  ASSERT_EQ(changed.size(), defaults.size());
  for (size_t i = 0; i < changed.size(); ++i) {
    // maximized stays false in the fixture and the password is written empty without a store, so
    // neither can differ from its default.
    if (changed[i].first == "maximized" || changed[i].first == "proxy.password") continue;
    EXPECT_NE(changed[i].second, defaults[i].second) << changed[i].first << " is left at its default";
  }

  IniFile ini;
  WriteSettings(s, ini, nullptr);
  // Reading from the parsed text, not from ini itself, makes every value pass through the file's
  // text form.
  const GuideSettings back = ReadSettings(IniFile::Parse(ini.Text()), kData, nullptr);
  EXPECT_EQ(Members(back), changed);
}

TEST(GuideSettingsTest, WithoutAStoreThePasswordIsWrittenEmptyAndReadAsStored) {
  GuideSettings s = DefaultSettings(kData);
  s.proxy.password = "secret";
  IniFile ini = IniFile::Parse("[Proxy]\nPass=old plain\n");
  // A password stored in the file as plain text is read as it stands when there is no store.
  EXPECT_EQ(ReadSettings(ini, kData, nullptr).proxy.password, "old plain");
  // Writing with no store keeps the Pass key but empties it, and the value held in memory appears
  // nowhere in the text.
  WriteSettings(s, ini, nullptr);
  EXPECT_TRUE(ini.ValueExists("Proxy", "Pass"));
  EXPECT_EQ(ini.ReadString("Proxy", "Pass", "?"), "");
  EXPECT_EQ(ini.Text().find("secret"), std::string::npos);
}

TEST(GuideSettingsTest, WritingKeepsEveryOtherSectionAndKey) {
  IniFile ini = IniFile::Parse(
      "; hand-made\n"
      "[Main]\n"
      "Width=800\n"
      "Custom=kept\n"
      "[PrintOld]\n"
      "Col=3\n"
      "Font=Arial\n"
      "[Print]\n"
      "Extra=1\n"
      "[Plugin.Weather]\n"
      "City=Tver\n");
  // Writing the defaults into a hand-made file must change only the keys that the settings own.
  WriteSettings(DefaultSettings(kData), ini, nullptr);
  // rfind at position 0 tests a prefix: the comment line stays first, Width is updated in its
  // place to the default 737, Custom stays after it, and lines end in CR LF.
  EXPECT_EQ(ini.Text().rfind("; hand-made\r\n[Main]\r\nWidth=737\r\nCustom=kept\r\n", 0), 0u) << ini.Text();
  EXPECT_EQ(ini.ReadString("Main", "Custom", ""), "kept");
  EXPECT_EQ(ini.ReadString("PrintOld", "Col", ""), "3");
  // A section whose name begins like Print is a separate section and keeps its keys untouched.
  EXPECT_EQ(ini.Keys("PrintOld"), (std::vector<std::string>{"Col", "Font"}));
  EXPECT_EQ(ini.ReadString("Print", "Extra", ""), "1");
  // A foreign key in [Print] stays first; the written keys come after it.
  EXPECT_EQ(ini.Keys("Print").front(), "Extra");
  EXPECT_EQ(ini.ReadString("Plugin.Weather", "City", ""), "Tver");
  const std::vector<std::string> sections = ini.Sections();
  ASSERT_GE(sections.size(), 4u);
  // Existing sections keep their order; any sections that the write adds come after them.
  EXPECT_EQ(std::vector<std::string>(sections.begin(), sections.begin() + 4),
            (std::vector<std::string>{"Main", "PrintOld", "Print", "Plugin.Weather"}));
}

// One key with one text value, put alone into an empty file, and a function that takes the read
// member out as an int to compare with expected.
struct NumberCase {
  const char* section;
  const char* key;
  const char* value;
  int (*get)(const GuideSettings&);
  int expected;
};

// Each case reads its own fresh file, so one case's key never affects another, and every member
// not named keeps its default.
void CheckNumbers(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.value);
    IniFile ini;
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(c.get(ReadSettings(ini, kData, nullptr)), c.expected);
  }
}

// An unset left comes out as -1, so the expected -1 in the cases below means the position stays
// unset.
int Left(const GuideSettings& s) { return s.left.value_or(-1); }
int Width(const GuideSettings& s) { return s.width; }
int Height(const GuideSettings& s) { return s.height; }
int PanelWidth(const GuideSettings& s) { return s.panel_width; }
int BeginDay(const GuideSettings& s) { return s.begin_day; }
int TipsCurrent(const GuideSettings& s) { return s.tips_current; }
int TipsEnabled(const GuideSettings& s) { return s.tips_enabled; }
int AlarmShow(const GuideSettings& s) { return s.alarm.show; }
int AlarmBlend(const GuideSettings& s) { return s.alarm.blend; }
int NowPlus(const GuideSettings& s) { return s.now_plus; }
int FontSize(const GuideSettings& s) { return s.font_size; }
int PluginPanel(const GuideSettings& s) { return s.plugin_panel; }
int PrintColumns(const GuideSettings& s) { return s.print.columns; }
int PrintTop(const GuideSettings& s) { return s.print.top; }
int PrintAlbum(const GuideSettings& s) { return s.print.album; }
int PrintTimeBegin(const GuideSettings& s) { return s.print.time_begin; }
int PrintQuality(const GuideSettings& s) { return s.print.quality; }
int Page(const GuideSettings& s) { return s.page; }
int AnonsLen(const GuideSettings& s) { return s.print.anons_len; }
int Zone(const GuideSettings& s) { return s.zone; }

// Each bound shows in a pair: Width keeps 1024 while 0 and 40000 read as 737, Alarm Show keeps
// 10080 and drops 10081, BeginDay keeps 0 and drops 13; trailing letters as in "12pt", a leading
// plus as in "+10", or too many digits all count as garbage.
TEST(GuideSettingsTest, GarbageAndOutOfRangeNumbersReadAsTheDefault) {
  CheckNumbers({
      {"Main", "Left", "abc", Left, -1},
      {"Main", "Left", "99999999999", Left, -1},
      {"Main", "Left", "-120", Left, -120},
      {"Main", "Width", "abc", Width, 737},
      {"Main", "Width", "0", Width, 737},
      {"Main", "Width", "40000", Width, 737},
      {"Main", "Width", "99999999999", Width, 737},
      {"Main", "Width", "1024", Width, 1024},
      {"Main", "Height", "-5", Height, 432},
      {"Main", "Height", "", Height, 432},
      {"Main", "PWidth", "-1", PanelWidth, 225},
      {"Main", "BeginDay", "13", BeginDay, 6},
      {"Main", "BeginDay", "0", BeginDay, 0},
      {"Tips", "Current", "-1", TipsCurrent, 0},
      {"Tips", "Enabled", "yes", TipsEnabled, 1},
      {"Alarm", "Show", "10081", AlarmShow, 5},
      {"Alarm", "Show", "10080", AlarmShow, 10080},
      {"Alarm", "Blend", "256", AlarmBlend, 220},
      {"Setup", "NowPlus", "7", NowPlus, 1},
      {"Setup", "FontSize", "0", FontSize, 8},
      {"Setup", "FontSize", "201", FontSize, 8},
      {"Setup", "FontSize", "12pt", FontSize, 8},
      {"Plugins", "Panel", "3", PluginPanel, 2},
      {"Print", "Col", "0", PrintColumns, 4},
      {"Print", "Col", "21", PrintColumns, 4},
      {"Print", "Top", "501", PrintTop, 25},
      {"Print", "Album", "x", PrintAlbum, 1},
      {"Print", "TimeBegin", "25", PrintTimeBegin, 16},
      {"Print", "Quality", "+10", PrintQuality, 1},
  });
}

// Unlike the cases above, some values are mapped instead of dropped: an AnonsLen below 20, such as
// 5 or -300, reads as 20 while a non-number reads as the default 100, and Page reads 5 and -1 as
// 0.
TEST(GuideSettingsTest, TheFilesOwnRulesOnReading) {
  // Zone keeps -60 to 60, both ends included; 999, -61 and 333333 read as kZoneNotSet.
  CheckNumbers({
      {"Main", "Page", "5", Page, 0},
      {"Main", "Page", "-1", Page, 0},
      {"Main", "Page", "2", Page, 2},
      {"Print", "AnonsLen", "5", AnonsLen, 20},
      {"Print", "AnonsLen", "-300", AnonsLen, 20},
      {"Print", "AnonsLen", "20", AnonsLen, 20},
      {"Print", "AnonsLen", "1000", AnonsLen, 1000},
      {"Print", "AnonsLen", "lots", AnonsLen, 100},
      {"Setup", "Zone", "999", Zone, kZoneNotSet},
      {"Setup", "Zone", "-61", Zone, kZoneNotSet},
      {"Setup", "Zone", "333333", Zone, kZoneNotSet},
      {"Setup", "Zone", "60", Zone, 60},
      {"Setup", "Zone", "-60", Zone, -60},
      {"Setup", "Zone", "0", Zone, 0},
      {"Setup", "Other", "0", Zone, kZoneNotSet},  // "Zone" missing
  });
}

TEST(GuideSettingsTest, AMaximisedWindowKeepsTheNormalGeometryInTheFile) {
  // The file already holds a normal geometry of 10, 20, 800 by 600.
  IniFile ini = IniFile::Parse("[Main]\nLeft=10\nTop=20\nWidth=800\nHeight=600\nMaximized=0\n");
  GuideSettings s = DefaultSettings(kData);
  s.maximized = true;
  s.left = 0;
  s.top = 0;
  s.width = 1920;
  s.height = 1080;
  // While maximised, the write leaves the four geometry keys as they were and changes only
  // Maximized, so the window's 0, 0, 1920 by 1080 never reaches the file.
  WriteSettings(s, ini, nullptr);
  EXPECT_EQ(ini.Text().rfind("[Main]\r\nLeft=10\r\nTop=20\r\nWidth=800\r\nHeight=600\r\nMaximized=1\r\n", 0), 0u)
      << ini.Text();
  const GuideSettings back = ReadSettings(ini, kData, nullptr);
  // Reading back gives the maximised flag together with the normal geometry from the file.
  EXPECT_TRUE(back.maximized);
  EXPECT_EQ(back.left, 10);
  EXPECT_EQ(back.top, 20);
  EXPECT_EQ(back.width, 800);
  EXPECT_EQ(back.height, 600);

  // Back to normal with no saved position: the old one goes, so the window
  // is centred at the next start rather than put where it once was.
  s.maximized = false;
  s.left.reset();
  s.top.reset();
  // No longer maximised, so the geometry is written again: the unset left and top remove their
  // keys and Width takes 1920.
  WriteSettings(s, ini, nullptr);
  EXPECT_FALSE(ini.ValueExists("Main", "Left"));
  EXPECT_FALSE(ini.ValueExists("Main", "Top"));
  EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 1920);
}

TEST(GuideSettingsTest, TheEndTimeCheckboxAndTheLastHourShareOneKey) {
  // Only a stored "0" turns the checkbox off, with hour 0; 22 and 24 are kept, and a missing key,
  // 30, -1 or a non-number read as on with hour 24.
  struct Case {
    const char* stored;  // nullptr: no key
    bool print_end_time;
    int time_end;
  } cases[] = {
      {nullptr, true, 24}, {"0", false, 0}, {"22", true, 22}, {"24", true, 24},
      {"30", true, 24},    {"-1", true, 24}, {"abc", true, 24},
  };
  // Each case starts from an empty file with at most the one TimeEnd key, so the pair read depends
  // on that key alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    IniFile ini;
    if (c.stored) ini.WriteString("Print", "TimeEnd", c.stored);
    const GuideSettings s = ReadSettings(ini, kData, nullptr);
    EXPECT_EQ(s.print.print_end_time, c.print_end_time);
    EXPECT_EQ(s.print.time_end, c.time_end);
  }

  // Written: the hour is what stays, whatever the checkbox said.
  GuideSettings s = DefaultSettings(kData);
  // The checkbox off with an hour other than 0 cannot be stored in the one key, so the write keeps
  // the hour 22 and reading it back turns the checkbox on again.
  s.print.print_end_time = false;
  s.print.time_end = 22;
  IniFile ini;
  WriteSettings(s, ini, nullptr);
  EXPECT_EQ(ini.ReadString("Print", "TimeEnd", ""), "22");
  const std::string text = ini.Text();
  EXPECT_EQ(text.find("\r\nTimeEnd="), text.rfind("\r\nTimeEnd="));  // one line, not two
  EXPECT_TRUE(ReadSettings(ini, kData, nullptr).print.print_end_time);
}

TEST(GuideSettingsTest, SectionsAndKeysInAnotherCaseAreReadAndUpdatedInPlace) {
  // Every section and key here is spelt in a different case from the names that reading and
  // writing use.
  IniFile ini = IniFile::Parse(W(
      "[main]\n"
      "WIDTH=800\n"
      "group=Вечер\n"
      "[SETUP]\n"
      "font=Arial\n"
      "skin=Ночной\n"
      "[print]\n"
      "fontsize=12\n"
      "timeend=0\n"));
  GuideSettings s = ReadSettings(ini, kData, nullptr);
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.last_group, W("Вечер"));
  EXPECT_EQ(s.font, "Arial");
  EXPECT_EQ(s.skin, W("Ночной"));
  // [print] has fontsize but no font, so the print font falls back to the [SETUP] font, found
  // without regard to case.
  EXPECT_EQ(s.print.font, "Arial");
  EXPECT_EQ(s.print.font_size, 12);
  // timeend=0, read through its lower-case name, turns the checkbox off.
  EXPECT_FALSE(s.print.print_end_time);

  s.width = 900;
  // The write updates these keys in place and keeps their spelling instead of adding a second
  // section.
  WriteSettings(s, ini, nullptr);
  const std::vector<std::string> sections = ini.Sections();
  EXPECT_EQ(std::vector<std::string>(sections.begin(), sections.begin() + 3),
            (std::vector<std::string>{"main", "SETUP", "print"}));
  // Keys finds the section "main" when asked for "Main", and its first key keeps its upper-case
  // spelling.
  EXPECT_EQ(ini.Keys("Main").front(), "WIDTH");
  EXPECT_EQ(ini.ReadString("main", "width", ""), "900");
  // No second section spelt in the writer's own case is created.
  EXPECT_EQ(ini.Text().find("[Main]"), std::string::npos);
}

}  // namespace
}  // namespace zlt::test
