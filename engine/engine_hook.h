#pragma once
// The engine never shows UI itself. Where it must tell the user something
// (a refused file version, an unresolved reference ...) it calls the
// process-wide hook; the guide installs one that shows a message box. The
// default hook writes to stderr.

#include <string>

namespace zlt {

enum class EngineMessageKind { Info, Warning, Error };

class EngineHook {
 public:
  virtual ~EngineHook() = default;
  // caption and text are CP1251.
  virtual void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind kind);
  // A long task of the engine (an autosave copy) begins and ends: the guide
  // shows its small indicator window with `caption` and the hourglass
  // cursor, and closes them. Called from the engine's threads; the guide
  // runs them on its interface thread. Default: nothing.
  virtual void BeginBusy(const std::string& caption) { (void)caption; }
  virtual void EndBusy() {}
  // The engine found the database damaged beyond use: the guide shows `text`
  // under `caption` with an error icon and asks its main window to close.
  // Default: the message on stderr.
  virtual void RequestApplicationClose(const std::string& caption, const std::string& text) {
    ShowMessage(caption, text, EngineMessageKind::Error);
  }
};

// The installed hook; never null. SetEngineHook(nullptr) restores the default.
// The caller keeps ownership and must keep the hook alive while installed.
EngineHook& GetEngineHook();
void SetEngineHook(EngineHook* hook);

}  // namespace zlt
