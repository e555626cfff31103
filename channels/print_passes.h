#pragma once
// Which pages a print job sends, and in what passes. Without double-sided
// printing one pass of every page; with it the odd pages 1, 3, ... first,
// then (after the user has turned the sheets over and confirmed) the even
// pages 2, 4, .... Pages are 1-based.

#include <functional>
#include <vector>

namespace zlt {

std::vector<std::vector<int>> PrintPasses(int page_count, bool duplex);

// Runs the passes: `print` gets each pass's pages (and returns false when
// the printer failed, which ends the job); between two passes `ask` is
// called, and the job ends when it returns false. Returns whether every
// pass was printed.
bool RunPrintPasses(int page_count, bool duplex, const std::function<bool(const std::vector<int>& pages)>& print,
                    const std::function<bool()>& ask);

}  // namespace zlt
