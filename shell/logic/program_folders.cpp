/*
 * Resolves where the program reads and writes its files. The program folder is normalised, and an
 * installed share folder is found beside a bin folder. The data folder is an override, the program
 * folder when writable, or an XDG data folder. SearchPath and Find then look in data, program and
 * shared, in that order.
 */
#include "shell/logic/program_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "shell/logic/desktop_integration.h"

namespace zlt {
namespace {

constexpr const char* kDataFolderName = "zeltravia-vure";

std::string WithSlash(const std::string& folder) {
  // An empty folder means the current directory.
  if (folder.empty()) return "./";
  return folder.back() == '/' ? folder : folder + '/';
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The last name of a folder given with or without a trailing '/', and the
// folder above it ("" when there is none).
std::string LastName(const std::string& folder, std::string* parent) {
  // Trailing slashes are dropped, but a lone "/" is kept. Example: "/usr/bin/" returns "bin" with
  // parent "/usr".
  size_t end = folder.size();
  while (end > 1 && folder[end - 1] == '/') --end;
  const size_t slash = end == 0 ? std::string::npos : folder.rfind('/', end - 1);
  if (slash == std::string::npos) {
    *parent = ".";
    return folder.substr(0, end);
  }
  *parent = slash == 0 ? "/" : folder.substr(0, slash);
  return folder.substr(slash + 1, end - slash - 1);
}

}  // namespace

// Exactly one '/' joins the parts. Example: "a//" with "/b" gives "a/b"; an empty folder returns
// the name as it stands.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  size_t end = folder.size();
  while (end > 0 && folder[end - 1] == '/') --end;
  size_t begin = 0;
  while (begin < name.size() && name[begin] == '/') ++begin;
  return folder.substr(0, end) + '/' + name.substr(begin);
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  if (IsFolder(folder)) return true;
  // Each prefix ending before a '/', then the whole path.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    const std::string prefix = folder.substr(0, i);
    if (prefix.back() == '/') continue;  // "a//b"
    // An existing prefix is not an error. A file standing in the way also passes here, but the
    // final IsFolder check catches it.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return IsFolder(folder);
}

bool FolderWritable(const std::string& folder) {
  // mkstemp opens with O_CREAT | O_EXCL, so the probe never takes over a
  // file that is there.
  std::string probe = JoinPath(folder, ".zlt-probe-XXXXXX");
  // mkstemp needs the writable buffer that data() gives, and it replaces the XXXXXX in place.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

ProgramFolders ResolveProgramFolders(const std::string& program_folder,
                                     const std::optional<std::string>& override_folder,
                                     const XdgFolders& xdg) {
  ProgramFolders f;
  f.program = WithSlash(program_folder);

  std::string parent;
  // A program in a "bin" folder looks for an installed share/zeltravia-vure folder beside that
  // bin.
  if (LastName(f.program, &parent) == "bin") {
    const std::string shared = JoinPath(parent, "share/zeltravia-vure/");
    if (IsFolder(shared)) f.shared = shared;
  }

  if (override_folder) {
    f.data = WithSlash(*override_folder);
    MakeFolders(f.data);
  } else if (FolderWritable(f.program)) {
    f.data = f.program;
  } else {
    f.data = WithSlash(JoinPath(xdg.data_home, kDataFolderName));
    MakeFolders(f.data);
  }
  return f;
}

std::vector<std::string> ProgramFolders::SearchPath(const std::string& sub) const {
  std::vector<std::string> path;
  for (const std::string* folder : {&data, &program, &shared}) {
    if (folder->empty()) continue;
    const std::string candidate = sub.empty() ? WithSlash(*folder) : WithSlash(JoinPath(*folder, sub));
    // Data and program are often the same folder, so duplicates are listed only once.
    if (std::find(path.begin(), path.end(), candidate) == path.end()) path.push_back(candidate);
  }
  return path;
}

std::string ProgramFolders::Find(const std::string& sub, const std::string& name) const {
  for (const std::string& folder : SearchPath(sub)) {
    const std::string file = JoinPath(folder, name);
    // The first regular file in search order wins, so data overrides program and program overrides
    // shared.
    if (IsFile(file)) return file;
  }
  return {};
}

}  // namespace zlt
