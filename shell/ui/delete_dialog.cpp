/*
 * Lists the database's weeks as checkable rows, deletes the checked ones with progress bars, then
 * compacts the database file. state_ drives it: 0 is idle, 1 is deleting, 2 is compacting after a
 * deletion, and 3 means a stop was asked for during deletion. CancelClicked and reject act on that
 * state. The hooks supply the database and its path, a closed call made before compaction and a
 * reopen call after it. All of this runs on the interface thread; the callbacks pump events
 * through Breathe so the window repaints and Cancel can be clicked mid-run.
 */
#include "shell/ui/delete_dialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "base/clock.h"
#include "engine/compressor.h"
#include "shell/logic/old_weeks.h"
#include "shell/ui/message_box.h"
#include "shell/ui/text.h"
#include "shell/ui/ui_language.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_settings.h"
#include "tvdata/weeks.h"
#include "updates/week_removal.h"

namespace zlt::ui {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 392;

QProgressBar* Bar(const char* name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setFixedHeight(16);
  return bar;
}

QLabel* CentredLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// Handling pending events here is what lets a Cancel click change state_ while DeleteWeeks or the
// compressor is still running.
void Breathe() { QApplication::processEvents(); }

}  // namespace

DeleteDialog::DeleteDialog(QWidget* parent, Hooks hooks) : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("TDeleteForm"));
  setWindowTitle(Tr(lang::kDeleteCaption));

  auto* group = new QGroupBox(Tr(lang::kDeleteWeeks), this);
  weeks_ = new QListWidget(group);
  weeks_->setObjectName(QStringLiteral("LBWeeks"));
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(weeks_);

  progress_panel_ = new QWidget(this);
  progress_panel_->setObjectName(QStringLiteral("PanelProgress"));
  week_label_ = CentredLabel("LWeek", progress_panel_);
  channels_bar_ = Bar("PB1", progress_panel_);
  channel_label_ = CentredLabel("LChanel", progress_panel_);
  programmes_bar_ = Bar("PB2", progress_panel_);
  auto* progress_layout = new QVBoxLayout(progress_panel_);
  progress_layout->setContentsMargins(0, 0, 0, 0);
  progress_layout->addWidget(week_label_);
  progress_layout->addWidget(channels_bar_);
  progress_layout->addWidget(channel_label_);
  progress_layout->addWidget(programmes_bar_);

  compact_panel_ = new QWidget(this);
  compact_panel_->setObjectName(QStringLiteral("PanelCompress"));
  auto* compact_heading = new QLabel(Tr(lang::kDeleteCompact), compact_panel_);
  compact_heading->setAlignment(Qt::AlignCenter);
  QFont bold = compact_heading->font();
  bold.setBold(true);
  compact_heading->setFont(bold);
  status_ = CentredLabel("LStatus", compact_panel_);
  compact_bar_ = Bar("PB3", compact_panel_);
  auto* compact_layout = new QVBoxLayout(compact_panel_);
  compact_layout->setContentsMargins(0, 0, 0, 0);
  compact_layout->addWidget(compact_heading);
  compact_layout->addWidget(status_);
  compact_layout->addWidget(compact_bar_);

  delete_ = new QPushButton(Tr(lang::kDeleteWeeksButton), this);
  delete_->setObjectName(QStringLiteral("BtnDel"));
  cancel_ = new QPushButton(Tr(lang::kDeleteCancel), this);
  cancel_->setObjectName(QStringLiteral("BtnCancel"));
  ok_ = new QPushButton(Tr(lang::kDeleteDone), this);
  ok_->setObjectName(QStringLiteral("BtnOk"));
  // No button is auto-default, so Enter never starts a deletion or closes the window.
  for (QPushButton* b : {delete_, cancel_, ok_}) b->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addWidget(progress_panel_);
  layout->addWidget(compact_panel_);
  layout->addLayout(buttons);
  setFixedSize(kWidth, kHeight);

  connect(weeks_, &QListWidget::itemChanged, this, [this] { UpdateDeleteButton(); });
  connect(weeks_, &QListWidget::itemClicked, this, [this] { UpdateDeleteButton(); });
  connect(delete_, &QPushButton::clicked, this, &DeleteDialog::DeleteClicked);
  connect(cancel_, &QPushButton::clicked, this, &DeleteDialog::CancelClicked);
  connect(ok_, &QPushButton::clicked, this, &DeleteDialog::accept);
  Prepare();
}

DeleteDialog::~DeleteDialog() = default;

void DeleteDialog::Prepare() {
  // Back to the idle layout. DeleteClicked takes mondays_[i] for row i, so the rows are rebuilt
  // from mondays_ in its order.
  state_ = 0;
  progress_panel_->hide();
  compact_panel_->hide();
  ok_->hide();
  cancel_->setEnabled(true);
  compact_bar_->setValue(0);
  status_->clear();
  delete_->setEnabled(true);
  weeks_->clear();
  mondays_.clear();
  TTVBase* db = hooks_.database ? hooks_.database() : nullptr;
  if (db != nullptr) {
    try {
      mondays_ = WeekMondays(*db);
    } catch (const std::exception&) {
      // If the database cannot list its weeks, the list is left empty instead of raising an error.
      mondays_.clear();
    }
  }
  // Blocked so adding rows does not call UpdateDeleteButton for each one; it runs once at the end.
  const QSignalBlocker quiet(weeks_);
  for (const OldWeekEntry& entry : OldWeekEntries(mondays_, Now())) {
    auto* item = new QListWidgetItem(FromCp(entry.text), weeks_);
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
    // A row without ItemIsEnabled cannot be toggled, and neither UpdateDeleteButton nor
    // DeleteClicked counts it.
    if (entry.enabled) flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
  }
  UpdateDeleteButton();
}

void DeleteDialog::UpdateDeleteButton() {
  // Does nothing while work runs or once OK is shown, so Delete stays greyed then.
  if (state_ != 0 || ok_->isVisible()) return;
  bool any = false;
  for (int i = 0; i < weeks_->count() && !any; ++i) {
    const QListWidgetItem* item = weeks_->item(i);
    any = (item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked;
  }
  delete_->setEnabled(any);
}

void DeleteDialog::DeleteClicked() {
  TTVBase* db = hooks_.database ? hooks_.database() : nullptr;
  if (db == nullptr || state_ != 0) return;
  // From the last entry to the first, as the list is walked.
  std::vector<int> rows;
  std::vector<TDateTime> chosen;
  for (int i = weeks_->count() - 1; i >= 0; --i) {
    const QListWidgetItem* item = weeks_->item(i);
    if ((item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked) {
      rows.push_back(i);
      chosen.push_back(mondays_[size_t(i)]);
    }
  }
  if (chosen.empty()) return;

  progress_panel_->show();
  delete_->setEnabled(false);
  state_ = 1;
  // Each week announces itself with its first label; the week before it is
  // done by then.
  size_t started = 0;
  // Greys the first `count` chosen rows. rows[k] and chosen[k] name the same week, both gathered
  // from the last row to the first.
  auto disable_done = [&](size_t count) {
    for (size_t k = 0; k < count && k < rows.size(); ++k) {
      QListWidgetItem* item = weeks_->item(rows[k]);
      item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
  };
  WeekRemovalProgress progress;
  progress.week_text = [&](const std::string& text) {
    // On the third week_text call started is 2, so the first two chosen rows are greyed, then
    // started becomes 3. The bars are reset for the new week.
    disable_done(started);
    ++started;
    week_label_->setText(FromCp(text));
    channel_label_->clear();
    channels_bar_->setRange(0, 100);
    channels_bar_->setValue(0);
    programmes_bar_->setRange(0, 100);
    programmes_bar_->setValue(0);
  };
  progress.channel_text = [this](const std::string& text) { channel_label_->setText(FromCp(text)); };
  progress.channels = [this](int position, int maximum) {
    // max(1, ...) keeps the range non-empty when the maximum is 0, which would otherwise turn the
    // bar into a busy indicator.
    channels_bar_->setRange(0, std::max(1, maximum));
    channels_bar_->setValue(position);
  };
  progress.programmes = [this](int position, int maximum) {
    programmes_bar_->setRange(0, std::max(1, maximum));
    programmes_bar_->setValue(position);
  };
  progress.breathe = Breathe;
  // A Cancel click in state 1 sets state_ to 3, which this reports. A false return from
  // DeleteWeeks then closes the dialog.
  progress.stop = [this] { return state_ == 3; };

  bool deleted = false;
  try {
    deleted = DeleteWeeks(*db, chosen, progress);
  } catch (const std::exception& e) {
    // The transaction is aborted; the database stays open as it was.
    state_ = 0;
    ShowMessage(this, FromCp(e.what()), QMessageBox::Warning);
    // QDialog::reject is called directly, since this class's reject only forwards to
    // CancelClicked.
    QDialog::reject();
    return;
  }
  if (!deleted) {  // cancelled: everything rolled back
    state_ = 0;
    QDialog::reject();
    return;
  }
  // This also greys the last chosen week, which no later week_text call reached.
  disable_done(rows.size());
  state_ = 2;
  // closed runs between deletion and compaction, and reopen runs only after the compressor is
  // released.
  if (hooks_.closed) hooks_.closed();
  Compact();
}

void DeleteDialog::Compact() {
  compact_panel_->show();
  compact_bar_->setValue(0);
  // Kept in compressor_ so that CancelClicked in state 2 can reach it while Run pumps events.
  compressor_ = std::make_unique<TqdbCompressor>(hooks_.database_path, std::string(kTvAccessWord));
  compressor_->SetMessagePump(Breathe);
  const TqdbCompressor::StageCallback stage = [this](const std::string& text, void*) {
    status_->setText(FromCp(text));
    Breathe();
  };
  const TqdbCompressor::ProgressCallback progress = [this](double fraction, void*) {
    // A fraction of 0.456 shows as 46 on the 0..100 bar.
    compact_bar_->setValue(int(std::lround(fraction * 100)));
    Breathe();
  };
  compressor_->Run(stage, nullptr, progress, nullptr);
  const std::string error = compressor_->ErrorText();
  // An empty error text means success; otherwise the compressor's own text is shown. In either
  // case the database is reopened and OK is offered.
  status_->setText(error.empty() ? Tr(lang::kConstCompacted) : FromCp(error));
  compressor_.reset();
  if (hooks_.reopen) hooks_.reopen();
  ok_->show();
  ok_->setFocus();
  // With state_ at 0 and OK visible, UpdateDeleteButton stays inert and Cancel now closes through
  // QDialog::reject.
  state_ = 0;
}

void DeleteDialog::CancelClicked() {
  switch (state_) {
    case 1:
      // During deletion, Cancel only asks for a stop. The dialog closes once DeleteWeeks returns.
      state_ = 3;
      break;
    case 2:
      // The bar is shown full at once. The dialog stays open until Compact finishes and shows OK.
      if (compressor_ != nullptr) compressor_->Cancel();
      compact_bar_->setValue(100);
      break;
    case 3:
      // A stop was already requested, so further clicks are ignored.
      break;
    default:
      QDialog::reject();
  }
}

// Esc and the window's close button act as BtnCancel.
void DeleteDialog::reject() { CancelClicked(); }

}  // namespace zlt::ui
