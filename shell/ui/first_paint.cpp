#include "shell/ui/first_paint.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zlt::ui {
namespace {

// The process's start in clock ticks since boot: field 22 of /proc/self/stat,
// counted after the command name, which may hold blanks and brackets.
double ProcessAgeMs() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int i = 3; i <= 22 && (fields >> field); ++i)
    if (i == 22) start_ticks = std::stoull(field);
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
  return now_ms - double(start_ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

}  // namespace

void ReportFirstPaint(std::FILE* out) {
  std::fprintf(out, "first-paint-ms %.1f rss-kb %ld\n", ProcessAgeMs(), ResidentKb());
  std::fflush(out);
}

}  // namespace zlt::ui
