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
};

// The installed hook; never null. SetEngineHook(nullptr) restores the default.
// The caller keeps ownership and must keep the hook alive while installed.
EngineHook& GetEngineHook();
void SetEngineHook(EngineHook* hook);

}  // namespace zlt
