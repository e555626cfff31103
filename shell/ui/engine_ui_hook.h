#pragma once
// The engine's hook as the guide installs it: the engine's messages as
// message boxes, its long tasks with a small indicator window and the
// busy cursor, and its fatal path as a message and the main window's end.
// The engine may call from its own threads: every call is carried over to
// the interface thread and waits there.

#include <QPointer>
#include <functional>

#include "engine/engine_hook.h"

class QLabel;
class QWidget;

namespace zlt::ui {

class EngineUiHook : public EngineHook {
 public:
  // `request_close` ends the program after a fatal message.
  explicit EngineUiHook(std::function<void()> request_close);
  ~EngineUiHook() override;

  void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind kind) override;
  void BeginBusy(const std::string& caption) override;
  void EndBusy() override;
  void RequestApplicationClose(const std::string& caption, const std::string& text) override;

  // Lets the interface breathe during a long task on its own thread (the
  // compaction's message pump): handles waiting events except input.
  static void Breathe();

 private:
  void OnUiThread(const std::function<void()>& work);

  std::function<void()> request_close_;
  QPointer<QLabel> busy_;
};

}  // namespace zlt::ui
