/*
 * Lists the plug-in files of several folders in turn. Each folder is read with readdir, and its
 * entries are kept when they are regular files ending in .plg in any letter case. They are sorted
 * by name, then appended as full paths unless the same name already came from an earlier folder. A
 * folder that opendir cannot open is skipped.
 */
#include "plugins/plugin_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "shell/logic/program_folders.h"

namespace zlt {

namespace {

constexpr char kExtension[] = ".plg";

bool HasPluginExtension(const std::string& name) {
  const size_t n = sizeof kExtension - 1;
  // A name no longer than the extension, such as ".plg" itself, is not taken as a plug-in.
  if (name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> FindPluginFiles(const std::vector<std::string>& folders) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (HasPluginExtension(name) && IsFile(JoinPath(folder, name))) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      // seen holds bare names, not paths, so the first folder with a given name wins.
      if (seen.insert(name).second) files.push_back(JoinPath(folder, name));
    }
  }
  return files;
}

}  // namespace zlt
