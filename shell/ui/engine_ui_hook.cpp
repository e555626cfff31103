/*
 * Carries the engine's hook calls over to the Qt interface thread. Each public method wraps its
 * work in a lambda, which OnUiThread runs directly on that thread; from another thread it queues
 * the lambda to the application object and blocks until it is done. BeginBusy and EndBusy share
 * one indicator label, made on first use, and pair the wait cursor's push with its restore.
 * RequestApplicationClose shows the error, then calls the close callback.
 */
#include "shell/ui/engine_ui_hook.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QThread>

#include "shell/ui/message_box.h"
#include "shell/ui/text.h"

namespace zlt::ui {

EngineUiHook::EngineUiHook(std::function<void()> request_close) : request_close_(std::move(request_close)) {}

// The label has no parent, so the hook deletes it; data() is null once the label is gone, and
// deleting null does nothing.
EngineUiHook::~EngineUiHook() { delete busy_.data(); }

void EngineUiHook::OnUiThread(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  // Blocking is what lets the lambdas capture by reference: the caller's frame stays alive until
  // the work has finished.
  QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

void EngineUiHook::ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind kind) {
  const QMessageBox::Icon icon = kind == EngineMessageKind::Error     ? QMessageBox::Critical
                                 : kind == EngineMessageKind::Warning ? QMessageBox::Warning
                                                                      : QMessageBox::Information;
  OnUiThread([&] { ui::ShowMessage(QApplication::activeWindow(), FromCp(text), icon, FromCp(caption)); });
}

void EngineUiHook::BeginBusy(const std::string& caption) {
  OnUiThread([&] {
    if (busy_ == nullptr) {
      busy_ = new QLabel;
      busy_->setObjectName(QStringLiteral("BusyIndicator"));
      busy_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
      busy_->setContentsMargins(16, 10, 16, 10);
      busy_->setFrameShape(QFrame::Box);
    }
    busy_->setText(FromCp(caption));
    busy_->adjustSize();
    busy_->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
  });
}

void EngineUiHook::EndBusy() {
  OnUiThread([&] {
    // The visibility check keeps a second EndBusy from restoring the cursor again.
    if (busy_ != nullptr && busy_->isVisible()) {
      busy_->hide();
      QApplication::restoreOverrideCursor();
    }
  });
}

void EngineUiHook::RequestApplicationClose(const std::string& caption, const std::string& text) {
  OnUiThread([&] {
    ui::ShowMessage(QApplication::activeWindow(), FromCp(text), QMessageBox::Critical, FromCp(caption));
    if (request_close_) request_close_();
  });
}

// Not routed through OnUiThread: it processes the calling thread's own queue and skips input, so
// no click starts new work in the middle of a task.
void EngineUiHook::Breathe() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace zlt::ui
