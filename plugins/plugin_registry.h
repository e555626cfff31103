#pragma once
// The plug-in registry: the plug-ins registered at start, newest first.
// The "Плагины" menu's plug-in items and the plug-in tool bar's buttons
// are kept in the same order, so position i of each is the same plug-in.

#include <string>
#include <vector>

#include "plugins/plugin_description.h"

namespace zlt {

class PluginRegistry {
 public:
  void Clear() { plugins_.clear(); }
  // Inserts `plugin` at position 0.
  void Add(PluginDescription plugin);

  int Count() const { return int(plugins_.size()); }
  const PluginDescription& At(int index) const { return plugins_.at(size_t(index)); }
  // The position of the plug-in at `path` (compared byte for byte: the
  // file system tells letter cases apart); -1 when none.
  int IndexOf(const std::string& path) const;

 private:
  std::vector<PluginDescription> plugins_;
};

}  // namespace zlt
