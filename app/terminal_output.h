#pragma once
// The system's texts on a terminal, for the command-line programs. Below
// the user interface a text is CP1251 (the engine's messages and errors,
// stored names); a terminal reads UTF-8.
//
// TerminalText: a text that already is well-formed UTF-8 passes unchanged
// (ASCII, and file names, which reach the engine's messages as the command
// line gave them); any other is taken as CP1251 and converted. Russian text
// in CP1251 is well-formed UTF-8 only by accident: a small letter is the
// lead byte of a longer sequence, and a letter or a blank cannot continue
// it.
//
// TerminalHook: the engine hook of a command-line program. Each message
// becomes one line "caption: text" on its stream (stderr unless given),
// caption and text through TerminalText; a request to close the program is
// such a message too. Busy notices show nothing. The stream stays the
// caller's. Messages may come from the engine's threads: each is written
// with one call, so lines never interleave.

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/engine_hook.h"

namespace zlt {

std::string TerminalText(std::string_view text);

class TerminalHook : public EngineHook {
 public:
  explicit TerminalHook(std::FILE* out = stderr) : out_(out) {}
  void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind kind) override;

 private:
  std::FILE* out_;
};

}  // namespace zlt
