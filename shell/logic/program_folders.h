#pragma once
// Where the guide finds its files. `program` is the folder of the program
// file: shipped files (help, tips, the skins, languages and plug-ins that
// come with it) are read from there. `data` is where the user's files live:
// the settings file, the default database folder, and skins, languages and
// plug-ins the user adds. Both end with '/'.
//
// A build or portable folder the user can write keeps everything together:
// data == program. An installed guide (program folder not writable) keeps
// the user's files in $XDG_DATA_HOME/zeltravia-vure/ (made when missing) and
// still finds shipped files beside the program or, for an install under a
// prefix, in <prefix>/share/zeltravia-vure/. `--folder DIR` makes DIR the
// data folder whatever the program folder is.

#include <optional>
#include <string>
#include <vector>

namespace zlt {

struct XdgFolders;

struct ProgramFolders {
  std::string program;
  std::string data;
  std::string shared;  // <prefix>/share/zeltravia-vure/ for an install, else empty

  // Folders to look in for files of `sub` ("Skins", "Language", "Plugins",
  // "help" ...), user's first, each ending with '/', without duplicates.
  std::vector<std::string> SearchPath(const std::string& sub) const;
  // The first existing file `name` in the search path of `sub`; empty when
  // none exists.
  std::string Find(const std::string& sub, const std::string& name) const;
};

// `program_folder` with or without a trailing '/'; `override_folder` is
// --folder (made when missing). A data folder that cannot be made is still
// returned: the first file written there fails and says so.
ProgramFolders ResolveProgramFolders(const std::string& program_folder,
                                     const std::optional<std::string>& override_folder,
                                     const XdgFolders& xdg);

// Joins a folder and a file name with exactly one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// Makes `folder` and every missing folder above it, each new one with mode
// 0700 (only this user's: the guide's folders hold the settings and the key
// of the protected password). True when `folder` is a folder at the end;
// false when it cannot be made (a file in the way, no permission).
bool MakeFolders(const std::string& folder);

// True when this user may create files in `folder` (a probe file is made
// and removed; access() is not asked, since it says yes to root on a
// read-only mount).
bool FolderWritable(const std::string& folder);

}  // namespace zlt
