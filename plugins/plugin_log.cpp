/*
 * Formats a plug-in problem as one prefixed line and sends it to a replaceable sink, or to stderr
 * when the sink is empty.
 */
#include "plugins/plugin_log.h"

#include <cstdio>

namespace zlt {

namespace {

PluginLogSink& Sink() {
  // A function-local static, so it exists from its first use.
  static PluginLogSink sink;
  return sink;
}

}  // namespace

void ReportPluginProblem(const std::string& path, const std::string& problem) {
  const std::string line = "Zeltravia_VEDE: plug-in " + path + ": " + problem;
  if (Sink()) {
    Sink()(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

PluginLogSink SetPluginLogSink(PluginLogSink sink) {
  PluginLogSink before = std::move(Sink());
  Sink() = std::move(sink);
  return before;
}

}  // namespace zlt
