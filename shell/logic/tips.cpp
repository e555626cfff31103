/*
 * Reads the tips of the "Совет дня" window from the first language tip file that opens, keeping
 * each non-blank line with any CR ending stripped. When no tip is read, it falls back to the two
 * built-in Windows-1251 tips. TipCycle then moves a 1-based tip number round however many tips
 * were loaded, with 0 meaning none shown yet.
 */
#include "shell/logic/tips.h"

#include <algorithm>
#include <fstream>

#include "appearance/language.h"
#include "base/cp1251.h"
#include "shell/logic/program_folders.h"

namespace zlt {
namespace {

// Also true for an empty line, since find_first_not_of then gives npos.
bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// The tips of one file; false when the file cannot be opened.
bool ReadTipFile(const std::string& path, std::vector<std::string>& tips) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // getline drops only the LF, so the CR of a CR LF file is stripped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Blank(line)) tips.push_back(line);
  }
  return true;
}

}  // namespace

const std::vector<std::string>& BuiltInTips() {
  static const std::vector<std::string> tips = {
      Utf8ToCp1251("пользуясь ТВ программой Вы экономите не только время, но и деньги на покупку "
                   "телевизионных программ."),
      Utf8ToCp1251("в программе существует файл справки - в нем Вы узнаете многое как о самой оболочке и ее "
                   "возможностях, так и об основных принципах работы с ней."),
  };
  return tips;
}

std::vector<std::string> LoadTips(const std::string& folder, int language) {
  std::vector<std::string> tips;
  // The language's own file first; the first file that opens is the one.
  for (const std::string& name : lang::TipsFileNames(language)) {
    // A file that opens but holds only blank lines still ends the loop, so the next name is not
    // tried and the built-in tips are used instead.
    if (ReadTipFile(JoinPath(folder, name), tips)) break;
  }
  // Covers both no file opening and files with nothing but blank lines.
  if (tips.empty()) tips = BuiltInTips();
  return tips;
}

// A count below 1 becomes 1, and current is clamped to 0..count, e.g. count 5 with a saved 9 gives
// 5, the last tip.
TipCycle::TipCycle(int count, int current)
    : count_(std::max(count, 1)), current_(std::clamp(current, 0, count_)) {}

int TipCycle::Next() {
  // With count 3: 0 goes to 1, 2 to 3, 3 wraps to 1.
  current_ = current_ < count_ ? current_ + 1 : 1;
  return current_;
}

int TipCycle::Previous() {
  // With count 3: 0 and 1 both go to 3, and 3 goes to 2.
  current_ = current_ > 1 ? current_ - 1 : count_;
  return current_;
}

}  // namespace zlt
