// The update wizard's steps for XMLTV listings: the reading (page 1), the
// channel list (page 2) and the import (page 4). See update_wizard.h.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <set>

#include "shell/ui/guide.h"
#include "shell/ui/text.h"
#include "shell/ui/update_wizard.h"
#include "tvdata/tv_base.h"
#include "updates/update_session.h"
#include "xmltv/xmltv_convert.h"
#include "xmltv/xmltv_import.h"

namespace zlt::ui {

// Reads the file named in the file field into a new converter, then lists one line per listings
// channel and moves to the channel page. Any earlier scan, session or choice is dropped first, so
// the list shows nothing stale while reading. On a read error the converter is released and the
// error page shows the message.
void UpdateWizard::ScanXmltvFile() {
  next_->setEnabled(false);
  cancel_->setEnabled(false);
  choice_.Clear();
  session_.reset();
  session_lines_.clear();
  FillChannelList();
  scan_bar_->setValue(0);
  TTVBase* tv = guide_.tv();
  if (tv == nullptr) return;
  XmltvOptions options;
  busy_ = true;
  try {
    xmltv_ = std::make_unique<XmltvConverter>(options, DatabaseChannelLookup(*tv));
    xmltv_->progress = [this](size_t read, size_t size) {
      // A file of 2048 bytes with 512 read gives 25; an empty file counts as done.
      scan_bar_->setValue(size == 0 ? 100 : int(read * 100 / size));
      // Lets the window repaint and take input during the read; busy_ stays true meanwhile.
      QApplication::processEvents();
    };
    xmltv_->ReadFile(file_edit_->text().toStdString());
    xmltv_->progress = nullptr;
  } catch (const std::exception& e) {
    busy_ = false;
    xmltv_.reset();
    ShowError(FromCp(e.what()));
    return;
  }
  busy_ = false;
  // A channel is checked at first only when the database already holds a channel of exactly that
  // name.
  std::set<std::string> known;
  for (Oid oid : tv->lChanel().ElementOids()) known.insert(LoadTvObject<tChanel>(*tv, oid)->name);
  // One line per channel, for all its days: the listings' weeks are not
  // chosen apart, as the import replaces a channel's whole range at once.
  for (const XmltvChannelSummary& c : xmltv_->channels()) choice_.AddFileChannel(c.name, known.count(c.name) > 0, true);
  scan_bar_->setValue(100);
  FillChannelList();
  GoTo(kChanels);
}

void UpdateWizard::StartXmltvImport() {
  TTVBase* tv = guide_.tv();
  if (tv == nullptr || xmltv_ == nullptr) return;
  imported_ = true;
  xmltv_stop_ = false;
  // This run's generation: a closing or another import during the processed events raises
  // generation_, and the results of this run are then dropped.
  const unsigned generation = ++generation_;
  XmltvImportControl control;
  const std::vector<ChoiceEntry> entries = choice_.entries();
  // The entries are copied, so later changes to the list cannot reach the import. They were added
  // one per listings channel in order, so a channel's index is its entry's index; any index past
  // the end is not chosen.
  control.chosen = [entries](size_t channel) { return channel < entries.size() && entries[channel].checked; };
  control.progress = [this, generation](const std::string& text, int percent) {
    ImportProgress(generation, FromCp(text), percent);
    QApplication::processEvents();
  };
  // Set when the window is closed during the import; the import then throws XmltvImportStopped.
  control.stop = [this] { return xmltv_stop_; };
  busy_ = true;
  std::string error;
  XmltvImportResult result;
  try {
    result = ImportXmltvConverted(*tv, *xmltv_, guide_.settings().zone, control);
  } catch (const XmltvImportStopped&) {
    busy_ = false;
    return;  // closed: the window has gone on already
  } catch (const std::exception& e) {
    error = e.what();
  }
  busy_ = false;
  xmltv_.reset();
  // The window was closed or reopened while the import ran, so its pages no longer belong to this
  // run.
  if (generation != generation_) return;
  if (!error.empty()) {
    ShowError(FromCp(error));
    return;
  }
  import_bar_->setValue(100);
  for (const XmltvNote& note : result.notes) import_log_->addItem(QString::fromStdString(note.Text()));
  import_log_->scrollToBottom();
  GoTo(kWeeks);
}

}  // namespace zlt::ui
