/*
 * Loads plug-in libraries on demand, keeps each library's windows in its entry, and unloads a
 * library only after its last window is destroyed from the event loop. Activate opens the library,
 * calls its Execute and watches the returned window with an event filter. The filter runs the
 * window's own close handler, marks an accepted window closing and posts a message to a helper
 * object. The helper calls DestroyWindow or DropGoneWindows, which flush deferred deletions, run
 * the notifications and call UnloadIfUnused. Removing the last library sends the helper a message
 * on which it deletes itself.
 */
#include "plugins/ui/lib_mgr.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "plugins/include/zlt_plugin.h"
#include "plugins/plugin_log.h"

namespace zlt::ui {

namespace {

constexpr char kExecuteName[] = "Execute";

// Three event types are registered with Qt on the first call and kept for the process; they are
// indexed by the Message values, so kTypes[1] is the no-library message.
QEvent::Type EventType(int which) {
  static const QEvent::Type kTypes[3] = {QEvent::Type(QEvent::registerEventType()),
                                         QEvent::Type(QEvent::registerEventType()),
                                         QEvent::Type(QEvent::registerEventType())};
  return kTypes[which];
}

// The helper's three messages.
enum Message { kDestroyWindow = 0, kNoLibrary = 1, kWindowGone = 2 };

// The destroy-window message names the window (it may be gone by the time
// the message runs: the entry is looked up, never the pointer used).
class FormEvent : public QEvent {
 public:
  // The raw pointer only serves to look the entry up by identity and is never dereferenced here.
  FormEvent(QEvent::Type type, QWidget* form) : QEvent(type), form(form) {}
  QWidget* form;
};

}  // namespace

// The manager's hidden helper: it runs the posted messages from the event
// loop, and after the no-library message it ignores everything and goes.
class LibMgrHelper : public QObject {
 public:
  // Parented to the manager, so destroying the manager also deletes a helper that still exists.
  explicit LibMgrHelper(TLibMgr* manager) : QObject(manager), manager_(manager) {
    setObjectName(QStringLiteral("TLibMgrHelper"));
  }

 protected:
  void customEvent(QEvent* event) override {
    // Messages still queued after the no-library message are dropped, because the manager has
    // already cleared its pointer to this helper.
    if (done_) return;
    if (event->type() == EventType(kDestroyWindow)) {
      manager_->DestroyWindow(static_cast<FormEvent*>(event)->form);
    } else if (event->type() == EventType(kWindowGone)) {
      manager_->DropGoneWindows();
    } else if (event->type() == EventType(kNoLibrary)) {
      done_ = true;
      manager_->NoLibrary();
      // deleteLater, because the helper is still inside its own event handler, which may itself be
      // nested in a DestroyWindow call that led here.
      deleteLater();
    }
  }

 private:
  TLibMgr* manager_;
  bool done_ = false;
};

TLibMgr::TLibMgr(QWidget* application_window) : application_window_(application_window) {
  setObjectName(QStringLiteral("TLibMgr"));
}

// The filter and the signal connections are removed before each delete, so no close is filtered
// and no window-gone message is posted; neither notification is called.
TLibMgr::~TLibMgr() {
  // The end of the guide: whatever is still open goes without notifications.
  for (auto& lib : libs_) {
    for (TFormEntry& entry : lib->forms) {
      if (QWidget* form = entry.form.data()) {
        form->removeEventFilter(this);
        disconnect(form, nullptr, this, nullptr);
        delete form;
      }
    }
    lib->forms.clear();
  }
  // Deferred deletions left by plug-in code run before libs_ is cleared and the libraries go; this
  // is skipped when no application object exists.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  libs_.clear();  // unloads each library
}

TLibEntry* TLibMgr::FindLibrary(const std::string& path) const {
  for (const auto& lib : libs_) {
    if (lib->path == path) return lib.get();
  }
  return nullptr;
}

// Matches on identity, the raw pointer kept after the QPointer has gone null, so the entry of an
// already destroyed window is still found; optionally reports the owning library.
TFormEntry* TLibMgr::FindForm(const QWidget* form, TLibEntry** library) const {
  for (const auto& lib : libs_) {
    for (TFormEntry& entry : lib->forms) {
      if (entry.identity == form) {
        if (library != nullptr) *library = lib.get();
        return &entry;
      }
    }
  }
  return nullptr;
}

bool TLibMgr::IsLoaded(const std::string& path) const { return FindLibrary(path) != nullptr; }

QWidget* TLibMgr::WindowOf(const std::string& path) const {
  const TLibEntry* lib = FindLibrary(path);
  if (lib == nullptr) return nullptr;
  for (const TFormEntry& entry : lib->forms) {
    // Closing windows, which are hidden and wait for destruction, and destroyed ones are skipped.
    if (!entry.closing && !entry.form.isNull()) return entry.form.data();
  }
  return nullptr;
}

TLibMgr::Activation TLibMgr::Activate(const std::string& path) {
  if (QWidget* open = WindowOf(path)) {
    if (open->isMinimized()) open->showNormal();
    open->show();
    open->raise();
    open->activateWindow();
    return Activation::kBroughtForward;
  }

  TLibEntry* lib = FindLibrary(path);
  if (lib == nullptr) {
    std::string error;
    // A library is opened only when it is not loaded yet; one whose windows are all closing is
    // reused as it is.
    PluginLibrary library = PluginLibrary::Open(path, &error);
    if (!library.loaded()) {
      ReportPluginProblem(path, "cannot be loaded: " + error);
      return Activation::kNotLoaded;
    }
    // Made with the first library, and made again after the no-library message has cleared it.
    if (helper_.isNull()) helper_ = new LibMgrHelper(this);
    auto entry = std::make_unique<TLibEntry>();
    entry->owner = this;
    entry->path = path;
    entry->library = std::move(library);
    lib = entry.get();
    libs_.push_back(std::move(entry));
  }

  auto execute = reinterpret_cast<zltExecuteFunc>(lib->library.Symbol(kExecuteName));
  if (execute == nullptr) {
    ReportPluginProblem(path, "has no Execute");
    // Removes the library only when it has no windows, for example one just opened; a library
    // whose windows are still closing stays loaded.
    UnloadIfUnused(path);
    return Activation::kNoExecute;
  }
  QWidget* form = nullptr;
  try {
    // The main window goes to the plug-in as void*, null once that window is gone.
    form = static_cast<QWidget*>(execute(static_cast<void*>(application_window_.data())));
  } catch (...) {
    // A C++ plug-in that lets an exception out of a C function.
    form = nullptr;
  }
  if (form == nullptr) {
    ReportPluginProblem(path, "Execute returned no window");
    UnloadIfUnused(path);
    return Activation::kNoWindow;
  }

  // form and identity both start as the returned window.
  lib->forms.push_back(TFormEntry{form, form, path, false});
  // Cleared so that Qt never deletes the window inside its own close; destruction goes through the
  // helper.
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  // A child widget is made a top-level window so it can be shown by itself.
  if (!form->isWindow()) form->setWindowFlag(Qt::Window, true);
  form->installEventFilter(this);
  // Runs when plug-in code deletes the window; the work is posted to the helper, so it happens
  // later from the event loop.
  connect(form, &QObject::destroyed, this, [this] { PostToHelper(kWindowGone); });
  form->show();
  form->raise();
  form->activateWindow();
  return Activation::kShown;
}

// The windows are gathered as QPointers before any close, because a close runs plug-in code that
// may destroy windows or change the lists; a window gone meanwhile is skipped.
void TLibMgr::Deactivate(const std::string& path) {
  const TLibEntry* lib = FindLibrary(path);
  if (lib == nullptr) return;
  std::vector<QPointer<QWidget>> forms;
  for (const TFormEntry& entry : lib->forms) {
    if (!entry.closing) forms.push_back(entry.form);
  }
  for (const QPointer<QWidget>& form : forms) {
    if (form) form->close();
  }
}

bool TLibMgr::CloseAll() {
  std::vector<QPointer<QWidget>> forms;
  for (const auto& lib : libs_) {
    for (const TFormEntry& entry : lib->forms) {
      if (!entry.closing) forms.push_back(entry.form);
    }
  }
  for (const QPointer<QWidget>& form : forms) {
    if (form) form->close();
  }
  // Runs the posted destroy-window messages now, so the library of every window that accepted is
  // unloaded before the result is read; a refused close leaves its library loaded and the result
  // false.
  if (helper_) QCoreApplication::sendPostedEvents(helper_.data());
  return libs_.empty();
}

bool TLibMgr::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
  auto* form = static_cast<QWidget*>(watched);
  // The close re-sent below reaches this filter again and must go through to the window.
  if (form == running_own_close_) return false;  // the window's own handler, below
  TFormEntry* entry = FindForm(form);
  if (entry == nullptr) return false;
  // A further close of a window already waiting for destruction is accepted with no effect.
  if (entry->closing) {
    event->accept();
    return true;
  }
  // The plug-in's own close handler runs first and may refuse.
  event->accept();
  // Accepted beforehand, so a handler that neither accepts nor ignores counts as agreeing.
  running_own_close_ = form;
  QCoreApplication::sendEvent(form, event);
  running_own_close_ = nullptr;
  // Returning true with the event ignored keeps Qt from closing the window.
  if (!event->isAccepted()) return true;
  // Hidden now, destroyed later from the event loop.
  entry = FindForm(form);
  if (entry == nullptr) return true;
  entry->closing = true;
  // Cleared again in case the handler set it.
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  PostToHelper(kDestroyWindow, form);
  event->accept();
  return true;
}

void TLibMgr::PostToHelper(int type, QWidget* form) {
  if (helper_.isNull()) return;
  // Qt takes ownership of the posted event; with no helper nothing is posted.
  QCoreApplication::postEvent(helper_.data(), new FormEvent(EventType(type), form));
}

void TLibMgr::DestroyWindow(QWidget* identity) {
  TFormEntry* entry = FindForm(identity);
  if (entry == nullptr) return;
  const std::string path = entry->path;
  if (before_destroy_) before_destroy_(path);
  TLibEntry* lib = nullptr;
  // Needed because before_destroy_ runs outside code that may have changed the lists.
  entry = FindForm(identity, &lib);  // the notification may have changed the lists
  if (entry == nullptr) return;
  // Copied before the erase, which invalidates entry.
  const QPointer<QWidget> form = entry->form;
  lib->forms.erase(lib->forms.begin() + (entry - lib->forms.data()));
  // The window may already be gone, deleted by plug-in code after its message was posted.
  if (form) {
    form->removeEventFilter(this);
    disconnect(form, nullptr, this, nullptr);
    delete form.data();
  }
  // What the plug-in left to deleteLater goes before its code does.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (after_destroy_) after_destroy_(path);
  UnloadIfUnused(path);
}

void TLibMgr::DropGoneWindows() {
  std::vector<std::string> paths;
  for (const auto& lib : libs_) {
    auto gone = std::remove_if(lib->forms.begin(), lib->forms.end(),
                               [](const TFormEntry& entry) { return entry.form.isNull(); });
    for (auto it = gone; it != lib->forms.end(); ++it) paths.push_back(it->path);
    lib->forms.erase(gone, lib->forms.end());
  }
  // A later window-gone message finds nothing once an earlier one has dropped every gone window,
  // and then does no flush and sends no notification.
  if (paths.empty()) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const std::string& path : paths) {
    // Only the after notification runs, because the window is already gone.
    if (after_destroy_) after_destroy_(path);
    UnloadIfUnused(path);
  }
}

void TLibMgr::UnloadIfUnused(const std::string& path) {
  auto it = std::find_if(libs_.begin(), libs_.end(), [&](const auto& lib) { return lib->path == path; });
  if (it == libs_.end() || !(*it)->forms.empty()) return;
  libs_.erase(it);  // unloads the library
  // The last library gone: the helper is told synchronously, marks itself done, clears the
  // manager's pointer through NoLibrary and deletes itself later; the next Activate makes a new
  // one.
  if (libs_.empty() && helper_) {
    // On the stack, because sendEvent does not take ownership of the event.
    QEvent message(EventType(kNoLibrary));
    QCoreApplication::sendEvent(helper_.data(), &message);
  }
}

// With the pointer cleared, HasHelper is false and PostToHelper drops messages.
void TLibMgr::NoLibrary() { helper_.clear(); }

}  // namespace zlt::ui
