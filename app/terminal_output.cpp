/*
 * Converts engine texts for a terminal, and writes each engine message as a single flushed fwrite
 * so that messages stay whole lines.
 */
#include "app/terminal_output.h"

#include "base/cp1251.h"

namespace zlt {

std::string TerminalText(std::string_view text) {
  return IsUtf8(text) ? std::string(text) : Cp1251ToUtf8(text);
}

void TerminalHook::ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind) {
  const std::string line = TerminalText(caption) + ": " + TerminalText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace zlt
