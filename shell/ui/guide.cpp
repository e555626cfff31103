/*
 * Runs the guide's start and end around AppCore. Start builds the main window and the database
 * dialog, and loads the settings and the language. OpenDatabase then loops between opening the
 * file and asking for a folder until it works or the user gives up. On a first start a time zone
 * is asked, then the window's LoadingClick runs and the guide's own hints take over. The run state
 * decides whether giving up ends only start-up or the whole process. CloseQuery saves the database
 * and the settings, and the destructor removes the windows before the core.
 */
#include "shell/ui/guide.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "engine/d_database.h"
#include "engine/keeper.h"
#include "shell/logic/desktop_integration.h"
#include "shell/logic/secret_store.h"
#include "shell/ui/database_dialog.h"
#include "shell/ui/engine_ui_hook.h"
#include "shell/ui/hint_class.h"
#include "shell/ui/hint_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/message_box.h"
#include "shell/ui/modal.h"
#include "shell/ui/text.h"
#include "shell/ui/ui_language.h"
#include "shell/ui/zone_dialog.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "xmltv/xmltv_reader.h"

namespace zlt::ui {
namespace {

const char kSettingsFile[] = "Zeltravia.ini";
const char kDatabaseFile[] = "tvbase.zlt";
// Paths are compared upper-cased, so the extension is kept in upper case and matches a file name
// in any case.
const char kUpdateExtension[] = ".ZLT_L";

// When set, OpenUrl hands every address to this instead of the desktop services; it is shared by
// all Guides in the process.
std::function<void(const QUrl&)> g_url_opener;

// True for anything stat reaches, directories included.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

Guide::Guide(GuideOptions options, const std::string& program_folder) : options_(std::move(options)) {
  folders_ = ResolveProgramFolders(program_folder, options_.folder, XdgFolders::FromEnvironment());
  // The close is posted with a zero-delay timer, so Exit runs later from the event loop instead of
  // inside the engine's call.
  hook_ = std::make_unique<EngineUiHook>([this] {
    QTimer::singleShot(0, this, [this] { Exit(); });
  });
  core_ = std::make_unique<AppCore>(hook_.get());
  if (options_.now) core_->SetNow(*options_.now);
  secrets_ = std::make_unique<SecretStore>(SecretStore::DefaultKeyFile());
}

Guide::~Guide() {
  // Going back to the standard class removes the application-wide hint filter before the windows
  // it watches are destroyed.
  SetHintClass(HintClass::kStandard);
  // The windows go before the database they show; the dialog, a child of
  // the main window, first.
  database_dialog_.reset();
  window_.reset();
  core_.reset();
}

std::string Guide::settings_path() const { return JoinPath(folders_.data, kSettingsFile); }

// Texts of the settings are CP1251, the file system's names UTF-8.
std::string Guide::database_path() const { return JoinPath(Cp1251ToUtf8(settings_.base_path), kDatabaseFile); }

TTVBase* Guide::tv() { return core_ != nullptr && core_->IsTv() ? &core_->tv() : nullptr; }

bool Guide::Start() {
  window_ = std::make_unique<MainWindow>(*this);
  // The dialog's callback writes a new empty database at the chosen path, overwriting any file
  // already there.
  database_dialog_ = std::make_unique<DatabaseDialog>(
      window_.get(), [](const std::string& path) { AppCore::CreateTvFile(path, /*overwrite=*/true); });

  // LoadSettings applies the settings to window_, so the windows must exist first.
  LoadSettings();
  StartLanguage();

  // kStarting makes OpenDatabase return false on giving up, instead of ending the process.
  run_state_ = RunState::kStarting;
  if (!OpenDatabase()) return false;

  // Printing from the command line asks nothing: the zones stay as stored.
  if (!settings_.ZoneSet() && !options_.print_pdf) {
    first_start_ = true;
    AskTimeZone();
  }
  window_->LoadingClick();
  // The guide's own hints from now on (modal dialogs use the standard ones).
  HintColours hints;
  hints.selection = window_->colours().selection;
  SetHintColours(hints);
  SetHintClass(HintClass::kZlt);
  window_->RegisterPlugins();
  return true;
}

void Guide::LoadSettings() {
  ini_.Load(settings_path());
  settings_ = ReadSettings(ini_, Utf8ToCp1251(folders_.data), secrets_.get());
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  const XdgFolders xdg = XdgFolders::FromEnvironment();
  RegisterFileType(xdg, "zlt_l", "Zeltravia VURE", program, "zeltravia-vure");
  autorun_ = IsAutorun(xdg);
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen a 1024x768 work area is assumed.
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  window_->ApplySettings(settings_, work);
}

void Guide::SaveSettings() {
  window_->CollectSettings(settings_);
  // Other sections and keys of the file stay as they are: read it again,
  // replace what the guide owns, write it whole.
  IniFile file;
  file.Load(settings_path());
  WriteSettings(settings_, file, secrets_.get());
  file.Save(settings_path());  // a failed write is not reported
  SetAutorun(XdgFolders::FromEnvironment(), autorun_, QCoreApplication::applicationFilePath().toStdString());
}

bool Guide::OpenDatabase() {
  // Each pass rebuilds the path from settings_.base_path, which the dialog changes at the end of
  // the loop.
  for (;;) {
    const std::string path = database_path();
    const bool exists = FileExists(path);
    if (exists) {
      bool open = false;
      try {
        open = core_->OpenTv(path, DbAccess::kWritable);
      } catch (const std::exception&) {
        open = false;
      }
      // A failed open that still left a database open is closed without saving, so the next pass
      // starts clean.
      if (!open && core_->IsOpen()) core_->CloseWithoutSaving();
      // A file that opens but is not a TV database counts as unusable and brings up the dialog.
      if (open && core_->IsTv()) break;
    }
    database_dialog_->Prepare(exists ? DatabaseDialog::Reason::kUnusable : DatabaseDialog::Reason::kMissing,
                              FromCp(settings_.base_path));
    if (RunModal(*database_dialog_) != QDialog::Accepted) {
      ShowMessage(nullptr, Tr(lang::kConstNoDatabase) + QLatin1Char('\n') + Tr(lang::kConstClosing),
                  QMessageBox::Critical);
      // Once the guide is running, giving up ends the process with status 1.
      if (run_state_ != RunState::kStarting) std::exit(1);
      run_state_ = RunState::kCancelled;
      return false;
    }
    settings_.base_path = ToCp(database_dialog_->folder());
  }

  d_Database& db = core_->db();
  if (db.FileWritable()) {
    db.SetFileReadOnlyOption(false);
    read_only_ = false;
  } else {
    read_only_ = true;
    ShowMessage(window_.get(), Tr(lang::kConstCannotWrite),
                QMessageBox::Warning);
    db.SetReadOnlyMode(true);
  }
  // With autosave off, changes reach the file through explicit saves such as CloseQuery's.
  db.Autosave().SetUseAppChecker(false);
  db.Autosave().SetOn(false);
  db.Autosave().SetUseCheckTool(false);
  db.SetCompressionOption(true);
  run_state_ = RunState::kRunning;
  return true;
}

void Guide::AskTimeZone() {
  ZoneDialog dialog(window_.get());
  RunModal(dialog);
  settings_.zone = dialog.zone();
  TTVBase* db = tv();
  // The zone is kept in the settings even when no channel can be rewritten.
  if (db == nullptr || read_only_) return;
  try {
    // Channels are stored one by one; an exception stops the loop there, and earlier channels keep
    // the new zone.
    for (Oid oid : db->lChanel().ElementOids()) {
      if (auto channel = LoadTvObject<tChanel>(*db, oid)) {
        channel->zone = settings_.zone;
        channel->Store();
      }
    }
  } catch (const std::exception& e) {
    ShowMessage(window_.get(), QString::fromStdString(Cp1251ToUtf8(e.what())), QMessageBox::Warning);
  }
}

void Guide::FirstActivation() {
  // Runs once per Guide, however often the window is activated.
  if (first_activation_done_) return;
  first_activation_done_ = true;
  // A first start shows the tips and then the update wizard; later starts
  // pass the command line's file to the wizard and show the tips when the
  // user keeps them on.
  if (first_start_) {
    window_->ShowTipsWindow();
    window_->OpenUpdateWizard();
    return;
  }
  // The command line's file is passed on only on later starts; a first start opens the wizard
  // without it.
  if (!options_.file_argument.empty()) OpenUpdateFile(QString::fromStdString(options_.file_argument));
  if (settings_.tips_enabled) window_->ShowTipsWindow();
}

void Guide::OpenUpdateFile(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  // An update file by its name; XMLTV listings by their content.
  if (!path.toUpper().endsWith(QLatin1String(kUpdateExtension)) && !IsXmltvFile(path.toStdString())) return;
  // While any modal dialog is open the file is dropped, not queued.
  if (ModalDepth() > 0 || QApplication::activeModalWidget() != nullptr) return;
  // The absolute path keeps the receiver independent of the working folder.
  emit updateFileRequested(QFileInfo(path).absoluteFilePath());
}

void Guide::CloseQuery() {
  // The database is saved only when open, writable and modified; the settings are saved in every
  // case.
  if (core_ != nullptr && core_->IsOpen() && !read_only_) {
    try {
      if (core_->db().IsModified()) core_->db().Save();
    } catch (const std::exception& e) {
      ShowMessage(window_.get(), FromCp(e.what()), QMessageBox::Critical);
    }
  }
  SaveSettings();
}

void Guide::Exit() {
  // The state is set before closing, so code reacting to the close sees kExiting.
  run_state_ = RunState::kExiting;
  window_->close();
}

void Guide::OpenUrl(const QUrl& url) {
  if (g_url_opener) {
    g_url_opener(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

// Static: the opener applies to every Guide until it is replaced.
void Guide::SetUrlOpenerForTesting(std::function<void(const QUrl&)> opener) { g_url_opener = std::move(opener); }

}  // namespace zlt::ui
