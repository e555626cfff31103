#pragma once
// Guide: the guide's application object. It owns the database (through
// AppCore), the settings file and its model, the program folders and the
// main window, and runs the start and the end of the program:
//
// Start (Start): the folders, the forced formats, the windows, the
// settings read and applied, the database opened (asking for another
// folder or writing the empty database when it cannot be), the time zone
// asked on the first start, the first data load, and the first activation.
// End: every close request writes unsaved database changes and the
// settings (CloseQuery); "Выход" or a close without the tray option ends
// the program; the database is closed when the Guide goes.
//
// One Guide per process (AppCore's rule). Everything runs on the interface
// thread.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appearance/ini_file.h"
#include "app/app_core.h"
#include "shell/logic/guide_options.h"
#include "shell/logic/guide_settings.h"
#include "shell/logic/program_folders.h"
#include "shell/logic/service_password.h"

class QUrl;

namespace zlt {
class SecretStore;
class TTVBase;
}

namespace zlt::ui {

class EngineUiHook;
class MainWindow;
class DatabaseDialog;

class Guide : public QObject {
  Q_OBJECT
 public:
  enum class RunState { kStarting, kRunning, kExiting, kCancelled };

  // `program_folder`: the folder of the program file.
  Guide(GuideOptions options, const std::string& program_folder);
  ~Guide() override;

  // Start-up up to the first data load. False when the user gave up
  // looking for the database (the message has been shown): the program
  // ends without running its event loop.
  bool Start();

  // The database: `OpenDatabase` loops until it is open or the user gives
  // up (false; the state is then kCancelled, or the process ends when the
  // guide was already running).
  bool OpenDatabase();
  // First start: the zone dialog; every channel gets the zone chosen.
  void AskTimeZone();
  // An update file handed to the guide (command line, a second start).
  // Does nothing unless the file exists and ends in ".zlt_l" (any case) or
  // is XMLTV listings (IsXmltvFile: .xml, .xml.gz, whatever the name), and
  // no dialog is open; then asks the update wizard to import it.
  void OpenUpdateFile(const QString& path);

  // The close query: unsaved database changes are written, then the
  // settings.
  void CloseQuery();
  void SaveSettings();
  // "Выход": the state becomes kExiting and the main window closes.
  void Exit();

  // "Загружаться при запуске Windows": read from the desktop's autostart
  // entry at start, written back (entry made or removed) by SaveSettings.
  bool autorun() const { return autorun_; }
  void set_autorun(bool on) { autorun_ = on; }

  RunState run_state() const { return run_state_; }
  void set_run_state(RunState state) { run_state_ = state; }
  MainWindow& window() { return *window_; }
  // The TV database; null while none is open.
  TTVBase* tv();
  bool read_only() const { return read_only_; }
  GuideSettings& settings() { return settings_; }
  const ProgramFolders& folders() const { return folders_; }
  const GuideOptions& options() const { return options_; }
  // The per-user store of protected secrets, and the service password of
  // this run (shell/logic/service_password.h).
  const SecretStore& secrets() const { return *secrets_; }
  ServicePasswordMemory& service_password() { return service_password_; }
  std::string settings_path() const;
  std::string database_path() const;

  // Opens an address with the system's handler (a seam for tests).
  void OpenUrl(const QUrl& url);
  static void SetUrlOpenerForTesting(std::function<void(const QUrl&)> opener);

  // Languages (guide_language.cpp). The list of "display=file" entries
  // (display text Windows-1251, file name as on disk; made at start from
  // the user's and the program's "Language" folders), the entry in effect,
  // and the choice of another: its file (or the built-in texts for an empty
  // file name; a file that cannot be read gives the built-in texts) becomes
  // the language in effect, every window is re-texted and the entry's whole
  // text is kept for the setting "Lang". An index past the list does
  // nothing.
  const std::vector<std::string>& language_list() const { return language_list_; }
  size_t language_index() const { return language_index_; }
  void ApplyLanguageEntry(size_t index);
  // The help file for the language in effect: the first of
  // lang::HelpFileNames(number) found in the program's folders; empty when
  // there is none.
  std::string HelpFilePath() const;

  // The first activation's steps (tips and the update wizard on a first
  // start, else the update file of the command line).
  void FirstActivation();

 signals:
  // The update wizard is asked to import this file (the main window opens
  // it with the file chosen).
  void updateFileRequested(const QString& path);

 private:
  void LoadSettings();
  // The language list made and the entry of the setting "Lang" applied.
  void StartLanguage();

  GuideOptions options_;
  ProgramFolders folders_;
  std::unique_ptr<EngineUiHook> hook_;
  std::unique_ptr<AppCore> core_;
  std::unique_ptr<SecretStore> secrets_;
  ServicePasswordMemory service_password_;
  IniFile ini_;
  GuideSettings settings_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<DatabaseDialog> database_dialog_;
  RunState run_state_ = RunState::kStarting;
  bool read_only_ = false;
  bool first_start_ = false;
  bool first_activation_done_ = false;
  bool autorun_ = false;
  std::vector<std::string> language_list_;
  size_t language_index_ = 0;
};

}  // namespace zlt::ui
