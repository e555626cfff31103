#pragma once
// The tips of the "Совет дня" window: where they come from and which one
// shows.
//
// Tip files are plain text in Windows-1251, one tip per line, each line an
// HTML fragment (shown inside HtmlPage). Line ends may be LF or CR LF.
// Lines that are empty or hold only blanks are skipped: they are spacing
// in the file, not tips, and would otherwise show as empty pages and count
// in "Совет N/M". The language's file `zeltravia_<language>.tip` is read
// when it exists, else `zeltravia.tip`; an existing file is not merged
// with the other. When no tip is read the two built-in tips are used.
//
// Tips are numbered from 1; 0 means none shown yet (a first start).

#include <string>
#include <vector>

namespace zlt {

// The language number when no language file is in use (Russian).
inline constexpr int kDefaultLanguage = 1049;

// The tips for `language` from `folder` (with or without a trailing '/'),
// never empty: the built-in tips when no file gives one. Raises nothing (a
// file that cannot be read gives no tips).
std::vector<std::string> LoadTips(const std::string& folder, int language);
// The two built-in tips.
const std::vector<std::string>& BuiltInTips();

// The tip number moving through `count` tips (count >= 1), wrapping round.
class TipCycle {
 public:
  // `current`: the tip shown last (the saved "Current"; 0 for none; a
  // number above `count`, left from a longer file, counts as the last).
  TipCycle(int count, int current);

  int count() const { return count_; }
  int current() const { return current_; }
  // One on; from the last (or from none) to 1. Returns the new number.
  int Next();
  // One back; from 1 (or from none) to the last. Returns the new number.
  int Previous();

 private:
  int count_;
  int current_;
};

}  // namespace zlt
