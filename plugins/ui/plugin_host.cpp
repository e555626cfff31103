/*
 * Keeps the process's one plug-in host, made on first use, and packs colours for plug-ins.
 */
#include "plugins/ui/plugin_host.h"

namespace zlt::ui {

namespace {

PluginHost& Host() {
  static PluginHost host;
  return host;
}

}  // namespace

void SetPluginHost(PluginHost host) { Host() = std::move(host); }

const PluginHost& CurrentPluginHost() { return Host(); }

uint32_t ColorRef(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  // Red 0x12, green 0x34 and blue 0x56 give 0x00563412.
  return uint32_t(rgb.red()) | (uint32_t(rgb.green()) << 8) | (uint32_t(rgb.blue()) << 16);
}

}  // namespace zlt::ui
