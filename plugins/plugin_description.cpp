/*
 * Builds a plug-in's menu description from its library. DescribePlugin opens the library, asks its
 * PluginInfo through AskInfo, checks the reported version and turns the record into a
 * PluginDescription with DescriptionOf. ShortCutText renders the stored shortcut as text. The
 * library object is local to DescribePlugin, so it is unloaded on every return. Nothing in the
 * result points into it, because ReadPluginInfo copies the texts into std::string.
 */
#include "plugins/plugin_description.h"

#include <array>
#include <vector>

#include "base/cp1251.h"
#include "plugins/include/zlt_plugin.h"
#include "plugins/plugin_library.h"

namespace zlt {

namespace {

constexpr char kPluginInfoName[] = "PluginInfo";

// The file name without folder and extension, as a CP1251 caption.
std::string FileStem(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // The dot > 0 check keeps a name that only starts with a dot: "/opt/p/tvguide.so" gives
  // "tvguide", while "/opt/p/.so" stays ".so".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return Utf8ToCp1251(name);
}

// Asks PluginInfo for a record (zeroes until it writes).
PluginInfoRecord AskInfo(zltPluginInfoFunc info) {
  // Zeroed, so any field PluginInfo leaves unwritten reads as a null text, false or zero.
  std::array<uint8_t, plugin_info::kSize> record{};
  info(reinterpret_cast<zltPluginInfo*>(record.data()));
  return ReadPluginInfo(record.data());
}

}  // namespace

PluginDescription DescriptionOf(const std::string& path, const PluginInfoRecord& record) {
  PluginDescription d;
  d.path = path;
  d.caption = record.caption ? *record.caption : FileStem(path);
  d.hint = record.hint ? *record.hint : d.caption;
  // The hint falls back to the caption after the caption's own fallback. For example, hint "H"
  // with text1 "a", text2 "b" and text3 "c" becomes "H\na\nc\nb".
  for (const auto* line : {&record.text1, &record.text3, &record.text2}) {
    if (*line) d.hint += "\n" + **line;
  }
  d.auto_start = record.auto_start;
  d.short_cut = record.short_cut;
  return d;
}

std::optional<PluginDescription> DescribePlugin(const std::string& path, std::string* problem) {
  std::string error;
  PluginLibrary library = PluginLibrary::Open(path, &error);
  if (!library.loaded()) {
    if (problem != nullptr) *problem = "cannot be loaded: " + error;
    return std::nullopt;
  }
  auto info = reinterpret_cast<zltPluginInfoFunc>(library.Symbol(kPluginInfoName));
  if (info == nullptr) {
    if (problem != nullptr) *problem = "has no PluginInfo";
    return std::nullopt;
  }
  PluginInfoRecord record;
  bool auto_start = false;
  try {
    record = AskInfo(info);
    // AutoStart comes from a second, separate call. It overwrites whatever DescriptionOf copied
    // from the first record.
    auto_start = AskInfo(info).auto_start;
  } catch (...) {
    // A C++ plug-in that lets an exception out of a C function.
    if (problem != nullptr) *problem = "PluginInfo failed with an exception";
    return std::nullopt;
  }
  // The version can only be checked after PluginInfo has run, because it is part of the record
  // that call fills.
  if (record.version > kPluginInterfaceVersion) {
    if (problem != nullptr) {
      *problem = "reports interface version " + std::to_string(record.version) + ", the guide takes " +
                 std::to_string(kPluginInterfaceVersion) + " or lower";
    }
    return std::nullopt;
  }
  PluginDescription d = DescriptionOf(path, record);
  d.auto_start = auto_start;
  return d;
}

std::string ShortCutText(uint16_t short_cut) {
  // Only the low byte names the key; the modifiers are tested as separate bits below. For example,
  // the Ctrl bit with 'R' gives "Ctrl+R".
  const unsigned key = short_cut & 0xFF;
  std::string name;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    name = std::string(1, char(key));
  } else if (key >= unsigned(ZLT_KEY_F(1)) && key <= unsigned(ZLT_KEY_F(24))) {
    name = "F" + std::to_string(key - ZLT_KEY_F(0));
  } else {
    static const struct {
      unsigned key;
      const char* name;
    } kNamed[] = {
        {ZLT_KEY_BACKSPACE, "Backspace"}, {ZLT_KEY_TAB, "Tab"},     {ZLT_KEY_RETURN, "Return"},
        {ZLT_KEY_ESCAPE, "Esc"},          {ZLT_KEY_SPACE, "Space"}, {ZLT_KEY_PAGE_UP, "PgUp"},
        {ZLT_KEY_PAGE_DOWN, "PgDown"},    {ZLT_KEY_END, "End"},     {ZLT_KEY_HOME, "Home"},
        {ZLT_KEY_LEFT, "Left"},           {ZLT_KEY_UP, "Up"},       {ZLT_KEY_RIGHT, "Right"},
        {ZLT_KEY_DOWN, "Down"},           {ZLT_KEY_INSERT, "Ins"},  {ZLT_KEY_DELETE, "Del"},
    };
    for (const auto& named : kNamed) {
      if (named.key == key) name = named.name;
    }
  }
  // A key with no name gives empty text even when modifier bits are set.
  if (name.empty()) return {};
  std::string text;
  if (short_cut & ZLT_SC_CTRL) text += "Ctrl+";
  if (short_cut & ZLT_SC_ALT) text += "Alt+";
  if (short_cut & ZLT_SC_SHIFT) text += "Shift+";
  return text + name;
}

}  // namespace zlt
