#include "plugins/export_source.h"

#include <unordered_set>

namespace zlt {

namespace {

std::function<TTVBase*()>& Source() {
  static std::function<TTVBase*()> source;
  return source;
}

}  // namespace

void SetExportDatabase(std::function<TTVBase*()> source) { Source() = std::move(source); }

TTVBase* ExportDatabase() { return Source() ? Source()() : nullptr; }

const char* KeepChannelText(const std::string& text) {
  // A node-based set: its elements never move when it grows.
  static std::unordered_set<std::string> texts;
  return texts.insert(text).first->c_str();
}

}  // namespace zlt
