#pragma once
// The update wizard (TUpdateForm, caption "Zeltravia VURE - Обновление
// телепрограммы"): login and password, the source (the service's server or
// an update file), the channels and weeks to take, then the download or the
// file read and the import, ending on a page that suggests removing old
// weeks. The pages of the notebook PageControl, by index:
//   0 Main        ELogin, EPass, CBPass, RBInternet / RBFile, EFile, BtnFile,
//                 the links LReg and LMemory
//   1 AnalizFile  the update file's scan, PBAnaliz
//   2 Chanels     LBChanel (headings and channels, ChannelChoice), CBLang
// The file may also be XMLTV listings (.xml, .xml.gz, recognised by their
// content: IsXmltvFile): page 1 reads them, page 2 lists their channels
// once each (a channel is taken for all its days), checked when the
// database has them, and page 4 imports the chosen ones through the XMLTV
// import (its replacement of overlapping days) in this thread, the window's
// events processed between blocks; its notes end the log LBInfo.
//   3 Error       SError
//   4 Update      LMessage, PBUpdate, LBInfo (the import's progress)
//   5 Internet    LInet, PBInet (the server requests)
//   6 Weeks       BtnDelete (the removal dialog)
// and under them BtnNext "Дальше", BtnOK "Готово", BtnCancel "Отмена".
//
// The server: UpdateServerAddress() (shell/logic/web_commands.h) with the
// requests of updates/client/server_protocol.h, through HttpClient in a
// worker thread while this window keeps processing its events; the proxy of
// the settings. The password: tSysInfo through ServicePasswordMemory
// (shell/logic/service_password.h), so it is stored only protected and only
// when CBPass asks; CBPass itself is the settings' "SavePass".
//
// The import runs in the update session's worker; its progress and its end
// reach this window as queued calls. The worker waits (at most two seconds)
// until the window has shown a report before it goes on, so the log keeps
// pace with the import and a cancel lands before the next block. Closing while the import page shows
// (before BtnOK) asks "Вы действительно хотите отменить обновление
// передач?"; Yes stops the request and the import and closes with cancel.
// Closing while a server request runs stops it and closes. The window is
// made once and reused; every Prepare starts again at page 0.
//
// Threading: everything here runs on the interface thread; the HTTP request
// and the import run in their own threads and never touch a widget.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "updates/client/channel_choice.h"
#include "updates/client/http_client.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace zlt {
class HttpClient;
class UpdateSession;
class XmltvConverter;
}  // namespace zlt

namespace zlt::ui {

class Guide;

// The language number sent to the server: the language in effect's
// (1049, Russian, sends no "&lang=").
int UpdateLanguageNumber();

class UpdateWizard : public QDialog {
  Q_OBJECT
 public:
  enum Page { kMain, kAnalizFile, kChanels, kError, kUpdate, kInternet, kWeeks };

  // `open_removal` opens the removal dialog (BtnDelete).
  UpdateWizard(QWidget* parent, Guide& guide, std::function<void()> open_removal);
  ~UpdateWizard() override;

  // The opening steps; a non-empty `file` selects RBFile with it in EFile.
  void Prepare(const QString& file = QString());
  int page() const;
  // Whether this opening imported anything (the views then reload).
  bool imported() const { return imported_; }
  const ChannelChoice& choice() const { return choice_; }
  // The steps after a channel-list answer: its offers (ParseChannelListAnswer)
  // listed against the weeks the database holds, then page 2. Throws
  // ServerAnswerError for offers that cannot be read (the list stays empty).
  void ShowOffers(const std::vector<std::string>& offers);
  // The error page with `text`.
  void ShowError(const QString& text);

  void reject() override;

 private:
  void ApplySource();
  void NextClicked();
  void GoTo(int page);
  void UpdateNextForChoice();
  void FillChannelList();
  void ChannelItemChanged(int row, bool checked);
  void CheckAll(bool checked);
  void BrowseFile();
  void OpenSitePage(const char* script);

  void ScanFile();
  void StartImport();
  // The same steps for XMLTV listings (update_wizard_xmltv.cpp).
  void ScanXmltvFile();
  void StartXmltvImport();
  // Asks a running import to stop and waits for it.
  void StopImport();
  void ImportProgress(unsigned generation, const QString& text, int percent);
  void ImportFinished(unsigned generation);
  void RequestChannels();
  void RequestSchedules();
  // One server request through RunRequest, given the settings' proxy and a
  // progress that reaches the Internet page: its answer; nothing when it
  // failed (the error page shows the message, worded for a schedule request
  // when `schedules`) or when the window is closing.
  std::optional<std::string> ServerRequest(
      bool schedules, const std::function<std::string(const ProxyOptions& proxy, const HttpProgress& progress)>& request);
  // Runs `request` in a worker thread, processing this thread's events
  // until it ends; its answer, or its exception rethrown.
  std::string RunRequest(const std::function<std::string()>& request);
  void TransferProgress(long long received, long long total);

  Guide& guide_;
  std::function<void()> open_removal_;
  ChannelChoice choice_;
  // For a file: the session's channel line of each choice entry (-1 for
  // the week heading).
  std::vector<int> session_lines_;
  std::unique_ptr<UpdateSession> session_;
  // XMLTV listings read (instead of session_); the list's rows are its
  // channels in order.
  std::unique_ptr<XmltvConverter> xmltv_;
  bool xmltv_stop_ = false;  // asked by a closing during its import
  struct ReportGate;
  std::shared_ptr<ReportGate> gate_;  // the running import's
  std::unique_ptr<HttpClient> http_;
  std::string login_;
  std::string password_;
  unsigned generation_ = 0;  // a new one for each import and each closing
  bool busy_ = false;        // the scan or a request is running
  bool closing_ = false;     // closed while a request ran
  bool imported_ = false;
  bool filling_ = false;

  QStackedWidget* pages_;
  QLineEdit* login_edit_;
  QLineEdit* password_edit_;
  QCheckBox* save_password_;
  QRadioButton* from_internet_;
  QRadioButton* from_file_;
  QLineEdit* file_edit_;
  QPushButton* file_button_;
  QProgressBar* scan_bar_;
  QListWidget* channels_;
  QCheckBox* language_;
  QLabel* error_text_;
  QLabel* import_message_;
  QProgressBar* import_bar_;
  QListWidget* import_log_;
  QLabel* internet_status_;
  QProgressBar* internet_bar_;
  QPushButton* next_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace zlt::ui
