#pragma once
// What the guide learns of a plug-in at start: the library is loaded, its
// "PluginInfo" asked for the description record, and it is unloaded again.
// Texts are CP1251.

#include <cstdint>
#include <optional>
#include <string>

#include "plugins/plugin_records.h"

namespace zlt {

struct PluginDescription {
  std::string path;     // the library's full path
  std::string caption;  // the menu item's caption
  std::string hint;     // the button's hint, lines separated by '\n'
  bool auto_start = false;
  uint16_t short_cut = 0;  // zlt_plugin.h's shortcut encoding
};

// Loads `path`, calls its PluginInfo with a record of zeroes, refuses a
// version above kPluginInterfaceVersion, copies the texts, calls PluginInfo
// once more with another record of zeroes for AutoStart (as the original
// record's AutoStart is read after the menu item exists), and unloads the
// library. nullopt when the library does not load, lacks PluginInfo or
// reports a higher version; *problem then says so in one line.
std::optional<PluginDescription> DescribePlugin(const std::string& path, std::string* problem);

// The description of a filled record: the caption (the file name without
// its folder and extension when the record has none), the hint (Hint, else
// the caption; then Text1, Text3 and Text2 where given, each on a line of
// its own), AutoStart and ShortCut.
PluginDescription DescriptionOf(const std::string& path, const PluginInfoRecord& record);

// A shortcut of zlt_plugin.h's encoding as text in Qt's portable form
// ("Ctrl+Alt+Shift+F5", "Ctrl+R"); empty for none, for a key code the
// encoding does not name, and for a modifier without a key.
std::string ShortCutText(uint16_t short_cut);

}  // namespace zlt
