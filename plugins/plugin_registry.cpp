/*
 * Keeps the registered plug-ins in a vector and puts each new one at the front, so the newest
 * comes first.
 */
#include "plugins/plugin_registry.h"

namespace zlt {

void PluginRegistry::Add(PluginDescription plugin) { plugins_.insert(plugins_.begin(), std::move(plugin)); }

int PluginRegistry::IndexOf(const std::string& path) const {
  for (size_t i = 0; i < plugins_.size(); ++i) {
    if (plugins_[i].path == path) return int(i);
  }
  return -1;
}

}  // namespace zlt
