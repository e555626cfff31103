#pragma once
// One plug-in library loaded into the guide's process (dlopen). Loading
// resolves every reference at once (RTLD_NOW), so a library that needs a
// function nobody provides fails to load instead of failing later inside a
// call; its symbols stay its own (RTLD_LOCAL).
//
// Move-only; the library is unloaded by Close or when the object goes.
// Interface thread only.

#include <string>

namespace zlt {

class PluginLibrary {
 public:
  PluginLibrary() = default;
  PluginLibrary(PluginLibrary&& other) noexcept;
  PluginLibrary& operator=(PluginLibrary&& other) noexcept;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary();

  // Loads the library at `path`. When that fails the result is not
  // loaded() and *error says why (the loader's words, without the path).
  static PluginLibrary Open(const std::string& path, std::string* error);

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  // The address of the exported symbol `name`; null when there is none.
  void* Symbol(const char* name) const;
  // Unloads the library (nothing when not loaded).
  void Close();

 private:
  void* handle_ = nullptr;
  std::string path_;
};

}  // namespace zlt
