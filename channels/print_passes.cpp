/*
 * Splits a print job's 1-based pages into passes and runs them in order, calling `ask` before
 * every pass after the first. With duplex printing the odd pages come first and the even pages
 * second.
 */
#include "channels/print_passes.h"

namespace zlt {

std::vector<std::vector<int>> PrintPasses(int page_count, bool duplex) {
  std::vector<std::vector<int>> passes;
  if (page_count <= 0) return passes;
  if (!duplex) {
    passes.emplace_back();
    for (int p = 1; p <= page_count; ++p) passes.back().push_back(p);
    return passes;
  }
  // With one page the even pass is empty and dropped, so no confirmation is asked.
  for (int first : {1, 2}) {
    std::vector<int> pass;
    for (int p = first; p <= page_count; p += 2) pass.push_back(p);
    if (!pass.empty()) passes.push_back(std::move(pass));
  }
  return passes;
}

bool RunPrintPasses(int page_count, bool duplex, const std::function<bool(const std::vector<int>& pages)>& print,
                    const std::function<bool()>& ask) {
  const auto passes = PrintPasses(page_count, duplex);
  for (size_t i = 0; i < passes.size(); ++i) {
    if (i > 0 && !ask()) return false;
    if (!print(passes[i])) return false;
  }
  return true;
}

}  // namespace zlt
