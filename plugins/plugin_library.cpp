#include "plugins/plugin_library.h"

#include <dlfcn.h>

#include <utility>

namespace zlt {

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

PluginLibrary::~PluginLibrary() { Close(); }

PluginLibrary PluginLibrary::Open(const std::string& path, std::string* error) {
  PluginLibrary library;
  library.path_ = path;
  // A name without '/' would be looked up in the system's library folders.
  const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  library.handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.handle_ == nullptr && error != nullptr) {
    const char* reason = ::dlerror();
    std::string text = reason != nullptr ? reason : "unknown reason";
    // The loader starts its message with the file's name; the caller
    // names the file itself.
    for (const std::string& prefix : {name + ": ", path + ": "}) {
      if (text.compare(0, prefix.size(), prefix) == 0) {
        text.erase(0, prefix.size());
        break;
      }
    }
    *error = text;
  }
  return library;
}

void* PluginLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

void PluginLibrary::Close() {
  if (handle_ != nullptr) ::dlclose(std::exchange(handle_, nullptr));
}

}  // namespace zlt
