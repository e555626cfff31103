#pragma once
// A plug-in the guide leaves out or cannot start is reported in one line on
// stderr ("Zeltravia_VEDE: plug-in PATH: PROBLEM"); the guide goes on
// without it. Tests take the lines instead.

#include <functional>
#include <string>

namespace zlt {

// Writes the line for the plug-in at `path` (UTF-8 path, plain text).
void ReportPluginProblem(const std::string& path, const std::string& problem);

// Where the lines go (an empty function: stderr). Returns the one before.
using PluginLogSink = std::function<void(const std::string& line)>;
PluginLogSink SetPluginLogSink(PluginLogSink sink);

}  // namespace zlt
