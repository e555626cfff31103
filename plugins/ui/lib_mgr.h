#pragma once
// TLibMgr, the library manager: it loads a plug-in's library when the
// plug-in is activated, asks it for its window ("Execute"), shows the
// window, and unloads the library when the last window of the plug-in is
// gone.
//
// A plug-in window is never destroyed inside its own close. The manager
// watches each window (an event filter on it): on a close request it first
// runs the window's own close handler (its closeEvent, with the same
// event), which may refuse; an accepted close only hides the window
// (WA_DeleteOnClose is cleared) and posts the destroy-window message to
// the manager's hidden helper object. From the event loop the helper then
// destroys the window, flushes the deferred deletions (objects of the
// plug-in's code must be gone before the code is), tells the
// notifications, and unloads the library when it has no window left. When
// no library is left the helper gets the no-library message and goes; the
// next library loaded makes a new one.
//
// A window destroyed some other way (the plug-in deletes it) is dropped the
// same way, also through the helper, so a library is never unloaded while
// its code is on the stack.
//
// Problems (a library that does not load, no "Execute", no window) are
// reported in one line each (plugins/plugin_log.h); the guide goes on.
//
// Interface thread only. One manager per guide, made at start and freed at
// exit, which destroys every plug-in window still open (without
// notifications) and unloads every library.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugins/plugin_library.h"

class QWidget;

namespace zlt::ui {

class TLibMgr;
class LibMgrHelper;

// One open window of a plug-in.
struct TFormEntry {
  QPointer<QWidget> form;
  QWidget* identity = nullptr;  // the window, also after it is gone
  std::string path;             // the plug-in's library
  bool closing = false;         // its destroy-window message is posted
};

// One loaded plug-in library and its open windows.
struct TLibEntry {
  TLibMgr* owner = nullptr;
  std::string path;
  PluginLibrary library;
  std::vector<TFormEntry> forms;
};

class TLibMgr : public QObject {
  Q_OBJECT
 public:
  // `application_window` is handed to each plug-in's Execute (the main
  // window, as a QWidget *).
  explicit TLibMgr(QWidget* application_window);
  ~TLibMgr() override;

  using Notification = std::function<void(const std::string& path)>;
  // Called with a plug-in's path just before one of its windows is
  // destroyed, and just after (the guide's PluginClosed).
  void SetBeforeDestroy(Notification notification) { before_destroy_ = std::move(notification); }
  void SetAfterDestroy(Notification notification) { after_destroy_ = std::move(notification); }

  enum class Activation {
    kShown,           // Execute gave a window; it is shown
    kBroughtForward,  // a window of the plug-in was open already
    kNotLoaded,       // the library did not load
    kNoExecute,       // it has no "Execute" (unloaded again)
    kNoWindow,        // Execute gave none (unloaded unless it has windows)
  };
  // Starts the plug-in at `path`, or brings its open window to the front.
  Activation Activate(const std::string& path);
  // Asks the plug-in's open windows to close.
  void Deactivate(const std::string& path);
  // Asks every plug-in window to close, lets the destroy-window messages
  // run, and says whether no plug-in library is loaded any more.
  bool CloseAll();

  int LoadedCount() const { return int(libs_.size()); }
  bool IsLoaded(const std::string& path) const;
  // The plug-in's first open window that is not closing; null when none.
  QWidget* WindowOf(const std::string& path) const;
  // Whether the helper object exists (from the first library loaded until
  // the last one is unloaded).
  bool HasHelper() const { return !helper_.isNull(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class LibMgrHelper;

  TLibEntry* FindLibrary(const std::string& path) const;
  TFormEntry* FindForm(const QWidget* form, TLibEntry** library = nullptr) const;
  void PostToHelper(int type, QWidget* form = nullptr);
  // The destroy-window message, and a window gone by itself.
  void DestroyWindow(QWidget* form);
  void DropGoneWindows();
  void UnloadIfUnused(const std::string& path);
  void NoLibrary();

  QPointer<QWidget> application_window_;
  std::vector<std::unique_ptr<TLibEntry>> libs_;
  QPointer<LibMgrHelper> helper_;
  Notification before_destroy_;
  Notification after_destroy_;
  QWidget* running_own_close_ = nullptr;  // whose own close handler runs now
};

}  // namespace zlt::ui
