#pragma once
// The plug-in files the guide registers: every file named *.plg (the
// extension in any letter case, hidden files too) in each folder of
// `folders`, in that order, and within a folder by name (byte order). A
// name met in an earlier folder hides the same name in a later one, so a
// user's copy of a plug-in stands in for the shipped one. Folders that do
// not exist or cannot be read give nothing.

#include <string>
#include <vector>

namespace zlt {

// `folders`: the "Plugins" folders to look in (ProgramFolders::SearchPath).
// Returns full paths (folder joined with the name).
std::vector<std::string> FindPluginFiles(const std::vector<std::string>& folders);

}  // namespace zlt
