#pragma once
// The start-up benchmark's report: one line "first-paint-ms <ms> rss-kb <kB>"
// with the milliseconds since the process began (from /proc/self/stat) and
// the resident memory at that moment (VmRSS of /proc/self/status).

#include <cstdio>

namespace zlt::ui {

void ReportFirstPaint(std::FILE* out);

}  // namespace zlt::ui
