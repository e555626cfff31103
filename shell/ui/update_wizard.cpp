/*
 * Runs the update dialog as a stack of pages (account and source, file scan, channel list, error,
 * import, server download, done), moved between by NextClicked and GoTo. From a file, ScanFile
 * fills an UpdateSession and the channel choice; from the server, RequestChannels fetches the
 * offered channels and RequestSchedules posts the chosen ones and hands the reply to a new
 * session. Either way StartImport runs the session's import on a worker, whose reports come back
 * as queued calls held in step by a ReportGate and tagged with a generation that StopImport bumps
 * to silence late ones. choice_ is the channel model, channels_ mirrors it row for row, and
 * session_lines_ maps each row to a session channel index. Server calls run on a thread under a
 * local event loop, and busy_ and closing_ decide what reject may do meanwhile.
 */
#include "shell/ui/update_wizard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "base/clock.h"
#include "shell/logic/service_password.h"
#include "shell/logic/web_commands.h"
#include "shell/ui/guide.h"
#include "shell/ui/help_link.h"
#include "shell/ui/link_label.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/text.h"
#include "shell/logic/language_in_effect.h"
#include "shell/ui/text_bindings.h"
#include "shell/ui/ui_language.h"
#include "xmltv/xmltv_convert.h"
#include "xmltv/xmltv_reader.h"
#include "shell/ui/yes_no_dialog.h"
#include "tvdata/tv_base.h"
#include "updates/client/http_client.h"
#include "updates/client/server_protocol.h"
#include "updates/update_error.h"
#include "updates/update_session.h"

namespace zlt::ui {
namespace {

// The dialog's fixed size, applied by setFixedSize at the end of the constructor.
constexpr int kWidth = 520;
constexpr int kHeight = 420;
// Each channel row's height. sizeHint returns it for every row, which matches setUniformItemSizes
// on the list.
constexpr int kRowHeight = 16;
constexpr int kCheckArea = 20;  // the check box's column at a row's left
// Marks the week-heading rows. FillChannelList sets it, and the delegate reads it to paint a band
// and to refuse toggling.
constexpr int kHeadingRole = Qt::UserRole + 1;

// Makes a language-bound label with the font made bold and 1.2 times larger, so a 10-point font
// becomes 12 points.
QLabel* Heading(lang::TextId text, QWidget* parent) {
  auto* label = BoundText(parent, new QLabel(parent), text);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  label->setFont(font);
  return label;
}

// Makes a named progress bar that runs from 0 to 100 and starts empty.
QProgressBar* Bar(const char* name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setFixedHeight(18);
  return bar;
}

// A page's index is the order in which it is added. The constructor must therefore add pages in
// the order of the page constants that GoTo and NextClicked switch on.
QWidget* AddPage(const char* name, QStackedWidget* pages) {
  auto* page = new QWidget(pages);
  page->setObjectName(QString::fromLatin1(name));
  pages->addWidget(page);
  return page;
}

// The site's name in the status texts: the host of the base address.
QString SiteName() {
  // If the address parses with no host, the whole address text is used as the name.
  const QUrl url(QString::fromStdString(UpdateServerAddress()));
  return url.host().isEmpty() ? QString::fromStdString(UpdateServerAddress()) : url.host();
}

// A status text of the language, which names the site "Zeltravia VURE"
// (the same key in every build), with the site's own name put in.
QString SiteText(lang::TextId id) {
  // Any occurrence of the application name in the translated text is replaced by the site's name.
  QString text = Tr(id);
  text.replace(QLatin1String(lang::kApplicationName), SiteName());
  return text;
}

// LBChanel's rows: a check box column of 20 pixels, the channel's text up
// to its "=" cut with an ellipsis; a week heading as a silver band from the
// row's left edge (over the check box column) with the week's dates centred.
class ChannelDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Heading rows get a silver band with centred text and no check box. Other rows get the
  // highlight or base background, a 13-pixel check box, and the text elided to fit after the check
  // column.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const QRect rect = option.rect;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.data(kHeadingRole).toBool()) {
      painter->fillRect(rect, QColor(0xC0, 0xC0, 0xC0));
      painter->setPen(Qt::black);
      painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
      // Restored before the early return so the painter's saved state stays balanced.
      painter->restore();
      return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->fillRect(rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    QStyleOptionViewItem box = option;
    // The box sits 2 pixels in and is centred vertically. With a 16-pixel row, the top is
    // rect.top() + (16 - 13) / 2 = top + 1.
    box.rect = QRect(rect.left() + 2, rect.top() + (rect.height() - 13) / 2, 13, 13);
    box.state = (enabled ? QStyle::State_Enabled : QStyle::State_None) |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    // The text starts after the 20-pixel check column and stops 2 pixels short of the right edge,
    // which is the width the ellipsis is fitted to.
    const QRect text_rect = rect.adjusted(kCheckArea, 0, -2, 0);
    painter->setPen(option.palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                         selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, text_rect.width()));
    painter->restore();
  }

  // Keeps the base width but forces the fixed row height.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
  }

  // A click in the check box column, or Space, flips the entry.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // Headings and disabled rows never flip. Returning false leaves the event to the view's normal
    // handling, such as selection.
    if (index.data(kHeadingRole).toBool() || !(index.flags() & Qt::ItemIsEnabled)) return false;
    bool flip = false;
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a left release inside the first 20 pixels flips the box. A click on the text just
      // selects the row.
      flip = mouse->button() == Qt::LeftButton && mouse->position().x() < option.rect.left() + kCheckArea;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      flip = true;
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      flip = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!flip) return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Writing the check state through the model emits itemChanged. The wizard's connection turns
    // that into ChannelItemChanged unless filling_ is set.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
};

}  // namespace

int UpdateLanguageNumber() { return LanguageNumber(); }

// Builds the pages in index order, then the help link and buttons, fixes the size, and finally
// calls Prepare to load the stored account and an empty channel list.
UpdateWizard::UpdateWizard(QWidget* parent, Guide& guide, std::function<void()> open_removal)
    : QDialog(parent), guide_(guide), open_removal_(std::move(open_removal)), http_(std::make_unique<HttpClient>()) {
  setObjectName(QStringLiteral("TUpdateForm"));
  BindText(this, this, lang::kUpdateCaption, &QWidget::setWindowTitle);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl"));

  // 0: login, password and the source.
  {
    QWidget* page = AddPage("Main", pages_);
    auto* note_head = BoundText(page, new QLabel(page), lang::kUpdateAttention);
    QFont bold = note_head->font();
    bold.setBold(true);
    note_head->setFont(bold);
    note_head->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* note = BoundText(page, new QLabel(page), lang::kUpdateRegistrationNote);
    note->setWordWrap(true);
    login_edit_ = new QLineEdit(page);
    login_edit_->setObjectName(QStringLiteral("ELogin"));
    // The limit counts characters. NextClicked also cuts the converted bytes to the same limit
    // before storing them.
    login_edit_->setMaxLength(int(kSysInfoTextLimit));
    password_edit_ = new QLineEdit(page);
    password_edit_->setObjectName(QStringLiteral("EPass"));
    password_edit_->setEchoMode(QLineEdit::Password);
    password_edit_->setMaxLength(int(kSysInfoTextLimit));
    save_password_ = BoundText(page, new QCheckBox(page), lang::kUpdateSavePassword);
    save_password_->setObjectName(QStringLiteral("CBPass"));
    auto* reg = BoundText(page, new LinkLabel(QString(), true, page), lang::kUpdateRegister);
    BindText(page, reg, lang::kUpdateRegisterHint, &QWidget::setToolTip);
    reg->setObjectName(QStringLiteral("LReg"));
    auto* remind = BoundText(page, new LinkLabel(QString(), false, page), lang::kUpdateRemind);
    BindText(page, remind, lang::kUpdateRemindHint, &QWidget::setToolTip);
    remind->setObjectName(QStringLiteral("LMemory"));
    from_internet_ = BoundText(page, new QRadioButton(page), lang::kUpdateFromInternet);
    from_internet_->setObjectName(QStringLiteral("RBInternet"));
    from_file_ = BoundText(page, new QRadioButton(page), lang::kUpdateFromFile);
    from_file_->setObjectName(QStringLiteral("RBFile"));
    // The group makes the internet and file sources exclusive.
    auto* sources = new QButtonGroup(page);
    sources->addButton(from_internet_);
    sources->addButton(from_file_);
    file_edit_ = new QLineEdit(page);
    file_edit_->setObjectName(QStringLiteral("EFile"));
    file_button_ = new QPushButton(QStringLiteral("..."), page);
    file_button_->setObjectName(QStringLiteral("BtnFile"));
    file_button_->setFixedWidth(28);
    // Turning off autoDefault keeps this button from becoming the dialog's default when it has
    // focus. The constructor does the same for the bottom buttons.
    file_button_->setAutoDefault(false);

    auto* account = new QGridLayout;
    account->addWidget(BoundText(page, new QLabel(page), lang::kUpdateLogin), 0, 0);
    account->addWidget(login_edit_, 0, 1);
    account->addWidget(reg, 0, 2);
    account->addWidget(BoundText(page, new QLabel(page), lang::kUpdatePassword), 1, 0);
    account->addWidget(password_edit_, 1, 1);
    account->addWidget(remind, 1, 2);
    account->addWidget(save_password_, 2, 1);
    account->setColumnStretch(1, 1);
    auto* file_row = new QHBoxLayout;
    file_row->setContentsMargins(20, 0, 0, 0);
    file_row->addWidget(file_edit_, 1);
    file_row->addWidget(file_button_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(note_head);
    layout->addWidget(note);
    layout->addSpacing(8);
    layout->addLayout(account);
    layout->addSpacing(12);
    layout->addWidget(from_internet_);
    layout->addWidget(from_file_);
    layout->addLayout(file_row);
    layout->addStretch(1);

    // Both links open a script on the update server through OpenSitePage.
    connect(reg, &LinkLabel::clicked, this, [this] { OpenSitePage("cgi-bin/zeltravia.cgi?func=user_reg_form"); });
    connect(remind, &LinkLabel::clicked, this, [this] { OpenSitePage("cgi-bin/zeltravia.cgi?func=user_reg_send"); });
    // A change of source or file path re-evaluates whether Next is allowed.
    connect(from_internet_, &QRadioButton::toggled, this, &UpdateWizard::ApplySource);
    connect(from_file_, &QRadioButton::toggled, this, &UpdateWizard::ApplySource);
    connect(file_edit_, &QLineEdit::textChanged, this, &UpdateWizard::ApplySource);
    connect(file_button_, &QPushButton::clicked, this, &UpdateWizard::BrowseFile);
    // The save-password choice goes straight into the settings on every toggle. Prepare blocks
    // this signal while it loads the stored value.
    connect(save_password_, &QCheckBox::toggled, this, [this](bool on) { guide_.settings().save_pass = on; });
  }
  // 1: the update file's scan.
  {
    QWidget* page = AddPage("AnalizFile", pages_);
    auto* text = BoundText(page, new QLabel(page), lang::kUpdateAnalysisWait);
    text->setWordWrap(true);
    scan_bar_ = Bar("PBAnaliz", page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(lang::kUpdateAnalysis, page));
    layout->addSpacing(12);
    layout->addWidget(text);
    layout->addWidget(scan_bar_);
    layout->addStretch(1);
  }
  // 2: the channels.
  {
    QWidget* page = AddPage("Chanels", pages_);
    channels_ = new QListWidget(page);
    channels_->setObjectName(QStringLiteral("LBChanel"));
    channels_->setItemDelegate(new ChannelDelegate(channels_));
    channels_->setUniformItemSizes(true);
    channels_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(channels_);
    menu->setObjectName(QStringLiteral("PMChanel"));
    QAction* all = BoundText(page, menu->addAction(QString()), lang::kPrintCheckAll);
    all->setObjectName(QStringLiteral("ActCheckAll"));
    QAction* none = BoundText(page, menu->addAction(QString()), lang::kPrintUncheckAll);
    none->setObjectName(QStringLiteral("ActUncheckAll"));
    language_ = BoundText(page, new QCheckBox(page), lang::kUpdateLanguage);
    language_->setObjectName(QStringLiteral("CBLang"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(lang::kUpdateChooseChannels, page));
    layout->addWidget(channels_, 1);
    layout->addWidget(language_);

    connect(channels_, &QListWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(channels_->viewport()->mapToGlobal(at)); });
    connect(all, &QAction::triggered, this, [this] { CheckAll(true); });
    connect(none, &QAction::triggered, this, [this] { CheckAll(false); });
    connect(channels_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
      // Ignores the itemChanged signals caused by the wizard's own rebuilding and resetting of the
      // list.
      if (!filling_) ChannelItemChanged(channels_->row(item), item->checkState() == Qt::Checked);
    });
  }
  // 3: an error.
  {
    QWidget* page = AddPage("Error", pages_);
    auto* heading = Heading(lang::kUpdateError, page);
    heading->setStyleSheet(QStringLiteral("color: #b00000"));
    error_text_ = new QLabel(page);
    error_text_->setObjectName(QStringLiteral("SError"));
    error_text_->setWordWrap(true);
    error_text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    error_text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading);
    layout->addSpacing(12);
    layout->addWidget(error_text_, 1);
  }
  // 4: the import.
  {
    QWidget* page = AddPage("Update", pages_);
    // Not bound to the language. GoTo(kUpdate) resets the text, and import reports replace it.
    import_message_ = new QLabel(Tr(lang::kUpdateAdding), page);
    import_message_->setObjectName(QStringLiteral("LMessage"));
    import_bar_ = Bar("PBUpdate", page);
    import_log_ = new QListWidget(page);
    import_log_->setObjectName(QStringLiteral("LBInfo"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(import_message_);
    layout->addWidget(import_bar_);
    layout->addSpacing(8);
    layout->addWidget(BoundText(page, new QLabel(page), lang::kUpdateDetails));
    layout->addWidget(import_log_, 1);
  }
  // 5: the server.
  {
    QWidget* page = AddPage("Internet", pages_);
    internet_status_ = new QLabel(page);
    internet_status_->setObjectName(QStringLiteral("LInet"));
    internet_status_->setWordWrap(true);
    internet_bar_ = Bar("PBInet", page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(lang::kUpdateDownloading, page));
    layout->addSpacing(12);
    layout->addWidget(internet_status_);
    layout->addWidget(internet_bar_);
    layout->addStretch(1);
  }
  // 6: done.
  {
    QWidget* page = AddPage("Weeks", pages_);
    auto* text = BoundText(page, new QLabel(page), lang::kUpdateRecommend);
    text->setWordWrap(true);
    auto* remove = BoundText(page, new QPushButton(page), lang::kUpdateDeleteOld);
    remove->setObjectName(QStringLiteral("BtnDelete"));
    remove->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(remove);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(lang::kUpdateAdded, page));
    layout->addSpacing(12);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(remove, &QPushButton::clicked, this, [this] {
      // The removal callback is optional and may be empty.
      if (open_removal_) open_removal_();
    });
  }

  auto* help = BoundText(this, new LinkLabel(QString(), false, this), lang::kUpdateHelp);
  BindText(this, help, lang::kUpdateHelpHint, &QWidget::setToolTip);
  help->setObjectName(QStringLiteral("LHelp"));
  FollowHelpCommand(*help, guide_.window());
  next_ = BoundText(this, new QPushButton(this), lang::kUpdateNext);
  next_->setObjectName(QStringLiteral("BtnNext"));
  ok_ = BoundText(this, new QPushButton(this), lang::kUpdateDone);
  ok_->setObjectName(QStringLiteral("BtnOK"));
  cancel_ = BoundText(this, new QPushButton(this), lang::kUpdateCancel);
  cancel_->setObjectName(QStringLiteral("BtnCancel"));
  for (QPushButton* b : {next_, ok_, cancel_}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addWidget(line);
  layout->addLayout(buttons);
  setFixedSize(kWidth, kHeight);

  connect(help, &LinkLabel::clicked, this, [this] {
    // An empty path means the help page was not found, and nothing is opened.
    const std::string topic = guide_.folders().Find("help", "Update.html");
    if (!topic.empty()) guide_.OpenUrl(QUrl::fromLocalFile(QString::fromStdString(topic)));
  });
  connect(next_, &QPushButton::clicked, this, &UpdateWizard::NextClicked);
  connect(ok_, &QPushButton::clicked, this, &UpdateWizard::accept);
  connect(cancel_, &QPushButton::clicked, this, &UpdateWizard::reject);
  // Prepare is called with no file, so the source stays on the internet unless the file source was
  // already chosen.
  Prepare();
}

// Stops any running import so its worker cannot call back into a destroyed window.
UpdateWizard::~UpdateWizard() { StopImport(); }

int UpdateWizard::page() const { return pages_->currentIndex(); }

// Returns the wizard to its first page. It stops any import, drops the session and XMLTV data,
// reloads the stored login and password, and empties the channel choice. A given file selects the
// file source; otherwise a previously chosen file source is kept, and the internet is used only
// when it was not chosen.
void UpdateWizard::Prepare(const QString& file) {
  StopImport();
  session_.reset();
  xmltv_.reset();
  session_lines_.clear();
  imported_ = false;
  closing_ = false;
  busy_ = false;
  pages_->setCurrentIndex(kMain);
  next_->setText(Tr(lang::kUpdateNext));
  ok_->hide();
  cancel_->setEnabled(true);
  std::string stored_login, stored_password;
  if (TTVBase* tv = guide_.tv()) {
    stored_login = tv->SysInfo().login;
    stored_password = tv->SysInfo().password;
  }
  login_edit_->setText(FromCp(stored_login));
  // Keeps setChecked from firing the toggled connection that writes back to the settings. The
  // blocker lasts until the function returns.
  const QSignalBlocker quiet(save_password_);
  save_password_->setChecked(guide_.settings().save_pass);
  // The password field is filled only when saving is on. Current turns the stored value into the
  // usable password with the guide's secrets.
  password_edit_->setText(save_password_->isChecked()
                              ? FromCp(guide_.service_password().Current(stored_password, guide_.secrets()))
                              : QString());
  choice_.Clear();
  FillChannelList();
  if (!file.isEmpty()) {
    from_file_->setChecked(true);
    file_edit_->setText(file);
  } else if (!from_file_->isChecked()) {
    from_internet_->setChecked(true);
  }
  // Runs last so Next reflects the final source and file path.
  ApplySource();
}

// The file edit and browse button follow the file radio button. Next is judged only on the first
// page, because other pages set it themselves. It is enabled for the internet, or for a path that
// is an existing regular file, so a directory or missing path leaves it off.
void UpdateWizard::ApplySource() {
  const bool file = from_file_->isChecked();
  file_edit_->setEnabled(file);
  file_button_->setEnabled(file);
  if (pages_->currentIndex() != kMain) return;
  next_->setEnabled(from_internet_->isChecked() || (file && QFileInfo(file_edit_->text()).isFile()));
}

void UpdateWizard::BrowseFile() {
  // The file dialog opens in the program folder, filtering update files first, then XMLTV files,
  // then everything.
  QFileDialog dialog(this, QString(), QString::fromStdString(guide_.folders().program),
                     QStringLiteral("Файл обновления (*.zlt_l);;XMLTV (*.xml *.xml.gz);;* (*)"));
  dialog.setObjectName(QStringLiteral("OD"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Only a confirmed choice with at least one selected path replaces the field.
  if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    file_edit_->setText(dialog.selectedFiles().first());
}

void UpdateWizard::OpenSitePage(const char* script) {
  // The script path is appended to the server address as text, with no separator added.
  guide_.OpenUrl(QUrl::fromEncoded(QByteArray::fromStdString(UpdateServerAddress() + script)));
}

// On the first page, Next saves the account and goes to the scan or the server. On the channel
// page it goes to the import for a file, or to the server for schedules. On the error page it
// starts over. Other pages do nothing.
void UpdateWizard::NextClicked() {
  switch (pages_->currentIndex()) {
    case kMain: {
      // Cut after conversion, so the limit applies to the stored bytes. password_ keeps the typed
      // password for the server requests.
      login_ = ToCp(login_edit_->text()).substr(0, kSysInfoTextLimit);
      password_ = ToCp(password_edit_->text()).substr(0, kSysInfoTextLimit);
      // Keep decides, from the save choice, what form of the password goes into the database.
      const std::string stored =
          guide_.service_password().Keep(password_, save_password_->isChecked(), guide_.secrets());
      if (TTVBase* tv = guide_.tv()) {
        try {
          tv->SysInfo().login = login_;
          tv->SysInfo().password = stored;
          tv->SysInfo().Store();
        } catch (const std::exception& e) {
          // A failed store stays on the error page and does not start the update.
          ShowError(FromCp(e.what()));
          return;
        }
      }
      GoTo(from_file_->isChecked() ? kAnalizFile : kInternet);
      break;
    }
    case kChanels:
      GoTo(from_file_->isChecked() ? kUpdate : kInternet);
      break;
    case kError:
      // Start over: the list is asked for or read again.
      session_.reset();
      session_lines_.clear();
      choice_.Clear();
      FillChannelList();
      pages_->setCurrentIndex(kMain);
      cancel_->setEnabled(true);
      ApplySource();
      break;
    default:
      break;
  }
}

// Shows the page, then sets up its buttons and starts its work. ScanFile, RequestChannels and
// RequestSchedules run inside this call and call GoTo again themselves, so calls nest. For
// example, Next leads to the server page, then to the channel page.
void UpdateWizard::GoTo(int page) {
  pages_->setCurrentIndex(page);
  switch (page) {
    case kAnalizFile:
      ScanFile();
      break;
    case kChanels:
      cancel_->setEnabled(true);
      UpdateNextForChoice();
      break;
    case kError:
      cancel_->setEnabled(true);
      next_->setEnabled(true);
      break;
    case kUpdate:
      next_->setEnabled(false);
      import_bar_->setValue(0);
      import_message_->setText(Tr(lang::kUpdateAdding));
      import_log_->clear();
      // For the server source, RequestSchedules starts the import itself after this call returns.
      if (from_file_->isChecked()) StartImport();
      break;
    case kInternet:
      next_->setEnabled(false);
      internet_bar_->setRange(0, 100);
      internet_bar_->setValue(0);
      internet_bar_->setFormat(QStringLiteral("%p%"));
      // An empty choice means no list has been fetched yet. The first visit asks for the channel
      // list, and the visit after choosing downloads the schedules.
      if (choice_.entries().empty()) {
        internet_status_->setText(SiteText(lang::kConstConnecting));
        RequestChannels();
      } else {
        internet_status_->setText(SiteText(lang::kConstDownloading));
        RequestSchedules();
      }
      break;
    case kWeeks:
      if (TTVBase* tv = guide_.tv()) {
        try {
          // Saves only a modified base. A failure is logged in the import list, because this page
          // has no error path.
          if (tv->IsModified()) tv->Save();
        } catch (const std::exception& e) {
          import_log_->addItem(FromCp(e.what()));
        }
      }
      next_->setEnabled(false);
      ok_->show();
      ok_->setFocus();
      // Only OK remains enabled here.
      cancel_->setEnabled(false);
      break;
    default:
      break;
  }
}

void UpdateWizard::ShowError(const QString& text) {
  // The update and server layers word their messages in Russian.
  error_text_->setText(FromCp(TranslateMessage(ToCp(text))));
  GoTo(kError);
}

// ---------------------------------------------------------------------------
// The channel list

void UpdateWizard::FillChannelList() {
  // Set while rebuilding so the setCheckState calls below do not reach ChannelItemChanged.
  filling_ = true;
  channels_->clear();
  for (const ChoiceEntry& entry : choice_.entries()) {
    auto* item = new QListWidgetItem(FromCp(ChannelChoice::DisplayText(entry)), channels_);
    const bool heading = entry.IsHeading();
    item->setData(kHeadingRole, heading);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    if (entry.enabled) flags |= Qt::ItemIsEnabled;
    // Headings get no flags at all: they cannot be selected, checked or enabled.
    if (heading) flags = Qt::NoItemFlags;
    item->setFlags(flags);
    item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
}

void UpdateWizard::ChannelItemChanged(int row, bool checked) {
  // A negative row from QListWidget::row means the item is not in the list.
  if (row < 0) return;
  choice_.SetChecked(size_t(row), checked);
  // Only a file session has row mappings. The heading row maps to -1, and the server path keeps
  // session_lines_ empty.
  if (session_ != nullptr && size_t(row) < session_lines_.size() && session_lines_[size_t(row)] >= 0)
    session_->SetChecked(size_t(session_lines_[size_t(row)]), checked);
  // The list shows the model's state (a refused change springs back).
  const bool now = choice_.entries()[size_t(row)].checked;
  if (checked != now) {
    filling_ = true;
    channels_->item(row)->setCheckState(now ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
  }
  UpdateNextForChoice();
}

void UpdateWizard::CheckAll(bool checked) {
  // The choice model decides which entries change. The results are then copied to the session and
  // the list row by row.
  choice_.CheckAllEnabled(checked);
  const std::vector<ChoiceEntry>& entries = choice_.entries();
  if (session_ != nullptr) {
    for (size_t i = 0; i < entries.size() && i < session_lines_.size(); ++i)
      if (session_lines_[i] >= 0) session_->SetChecked(size_t(session_lines_[i]), entries[i].checked);
  }
  filling_ = true;
  // Relies on the list rows matching the entries one to one, as FillChannelList built them.
  for (size_t i = 0; i < entries.size(); ++i)
    channels_->item(int(i))->setCheckState(entries[i].checked ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
  UpdateNextForChoice();
}

void UpdateWizard::UpdateNextForChoice() {
  // On the channel page, Next needs at least one chosen channel.
  if (pages_->currentIndex() == kChanels) next_->setEnabled(choice_.AnyChosen());
}

// ---------------------------------------------------------------------------
// The update file

void UpdateWizard::ScanFile() {
  // XMLTV files take their own path. Any other file is scanned into a new session. The list is
  // built with row 0 as the week heading (mapped to -1), and each row after it mapped to session
  // channel i.
  xmltv_.reset();
  if (IsXmltvFile(file_edit_->text().toStdString())) {
    ScanXmltvFile();
    return;
  }
  next_->setEnabled(false);
  cancel_->setEnabled(false);
  choice_.Clear();
  session_lines_.clear();
  FillChannelList();
  scan_bar_->setValue(0);
  session_ = std::make_unique<UpdateSession>(guide_.tv());
  UpdateSession::ScanFeedback feedback;
  feedback.progress = [this](size_t position, size_t size) {
    // Reports a percentage. Position 50 of size 200 gives 25, and a size of 0 gives 100.
    scan_bar_->setValue(size == 0 ? 100 : int(position * 100 / size));
  };
  // Keeps the window painting during the scan. Cancel is disabled, and reject ignores this page
  // while busy_, so the re-entered event loop cannot close the dialog mid-scan.
  feedback.breathe = [] { QApplication::processEvents(); };
  busy_ = true;
  try {
    session_->ScanFile(file_edit_->text().toStdString(), feedback);
  } catch (const std::exception& e) {
    busy_ = false;
    // The failed session is dropped so later checks see no session.
    session_.reset();
    ShowError(FromCp(e.what()));
    return;
  }
  busy_ = false;
  choice_.AddWeekHeading(session_->week());
  session_lines_.push_back(-1);
  const std::vector<ScannedChannel>& lines = session_->channels();
  for (size_t i = 0; i < lines.size(); ++i) {
    choice_.AddFileChannel(lines[i].name, lines[i].checked, lines[i].enabled);
    session_lines_.push_back(int(i));
  }
  FillChannelList();
  GoTo(kChanels);
}

// The worker's wait for the window to show its reports: `pending` reports
// posted and not yet shown; `released` ends every wait (a stop, a closing).
struct UpdateWizard::ReportGate {
  std::mutex mutex;
  std::condition_variable shown;
  int pending = 0;
  bool released = false;

  void Posted() {
    std::lock_guard<std::mutex> lock(mutex);
    ++pending;
  }
  void Shown() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      --pending;
    }
    // Notified after the lock is released, so the woken worker can take it at once.
    shown.notify_all();
  }
  void WaitUntilShown() {
    std::unique_lock<std::mutex> lock(mutex);
    // The wait is capped at two seconds, so a window that never shows a report cannot hold the
    // worker for longer. With two reports posted and one shown, the worker keeps waiting until the
    // count reaches zero or the gate is released.
    shown.wait_for(lock, std::chrono::seconds(2), [this] { return pending <= 0 || released; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      released = true;
    }
    shown.notify_all();
  }
};

// Each import gets a new generation, carried in every callback, so ImportProgress and
// ImportFinished ignore calls from an import that was stopped. The progress callback runs on the
// worker: it queues the display and blocks until it is shown, so the worker cannot run ahead of
// the window. The callbacks hold the gate by shared pointer, so it stays reachable after gate_ is
// reset.
void UpdateWizard::StartImport() {
  if (xmltv_ != nullptr) {
    StartXmltvImport();
    return;
  }
  const unsigned generation = ++generation_;
  imported_ = true;
  gate_ = std::make_shared<ReportGate>();
  // `this` outlives the worker (StopImport waits for it), and Qt drops the
  // queued calls of a window that has gone.
  session_->StartImport(
      guide_.settings().zone,
      [this, generation, gate = gate_](const std::string& text, int percent) {
        const QString shown = FromCp(text);
        gate->Posted();
        QMetaObject::invokeMethod(
            this,
            [this, generation, gate, shown, percent] {
              ImportProgress(generation, shown, percent);
              gate->Shown();
            },
            Qt::QueuedConnection);
        // Wakes when this report and any earlier ones are shown, when released, or after the cap.
        gate->WaitUntilShown();
      },
      [this, generation] {
        QMetaObject::invokeMethod(
            this, [this, generation] { ImportFinished(generation); }, Qt::QueuedConnection);
      });
}

// The generation is bumped first so queued reports are dropped. The gate is released before
// waiting, because a worker blocked in WaitUntilShown would otherwise wait on a report that the
// main thread, stuck in WaitForImport, cannot show.
void UpdateWizard::StopImport() {
  ++generation_;
  xmltv_stop_ = true;
  if (gate_ != nullptr) gate_->Release();
  gate_.reset();
  if (session_ != nullptr) {
    session_->Cancel();
    session_->WaitForImport();
  }
}

void UpdateWizard::ImportProgress(unsigned generation, const QString& text, int percent) {
  // Reports from an earlier generation are dropped.
  if (generation != generation_) return;
  import_message_->setText(text);
  import_bar_->setValue(percent);
  import_log_->addItem(text);
  import_log_->scrollToBottom();
}

// Arrives queued after the worker's last step. WaitForImport is called before import_error is
// read, and a stale generation or a missing session ends the call.
void UpdateWizard::ImportFinished(unsigned generation) {
  if (generation != generation_ || session_ == nullptr) return;
  session_->WaitForImport();
  gate_.reset();
  const std::string error = session_->import_error();
  // The database may be closed and opened again from the last page (the
  // removal dialog): nothing keeps the session's hold on it.
  session_.reset();
  session_lines_.clear();
  if (!error.empty()) {
    ShowError(FromCp(error));
    return;
  }
  GoTo(kWeeks);
}

// ---------------------------------------------------------------------------
// The server

std::string UpdateWizard::RunRequest(const std::function<std::string()>& request) {
  std::string answer;
  std::exception_ptr failure;
  QEventLoop loop;
  busy_ = true;
  std::thread worker([&] {
    try {
      answer = request();
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  busy_ = false;
  if (failure) std::rethrow_exception(failure);
  return answer;
}

// Ignored off the server page. A positive total that fits in an int sets the range to 0..total.
// Otherwise the range 0..0 gives a busy bar. The text is the raw received count, so total 5000 and
// received 1200 show a bar at 1200 with the text "1200".
void UpdateWizard::TransferProgress(long long received, long long total) {
  if (pages_->currentIndex() != kInternet) return;
  const bool known = total > 0 && total <= 0x7fffffff;
  internet_bar_->setRange(0, known ? int(total) : 0);
  if (known) internet_bar_->setValue(int(std::min(received, total)));
  internet_bar_->setFormat(QString::number(received));
}

namespace {

// The proxy of the settings, its password as the settings model holds it
// (in the clear in memory).
ProxyOptions ProxyFrom(const GuideSettings& settings) {
  ProxyOptions proxy;
  proxy.enabled = settings.proxy.enabled;
  proxy.host = settings.proxy.server;
  // "Port" is text in the settings; anything but a port number is none.
  const std::string& text = settings.proxy.port;
  int port = 0;
  // "8080" gives 8080. "80a" stops early, and an empty text or "70000" fails the checks, so each
  // of those gives 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  proxy.port = error == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535 ? port : 0;
  proxy.login = settings.proxy.login;
  proxy.password = settings.proxy.password;
  return proxy;
}

}  // namespace

// schedules picks the wording of the error message. Progress arrives from the request thread as
// queued calls. An HttpError leads to the error page unless the dialog is closing, and other
// exceptions reach the caller. A close during the request also returns nothing.
std::optional<std::string> UpdateWizard::ServerRequest(
    bool schedules, const std::function<std::string(const ProxyOptions& proxy, const HttpProgress& progress)>& request) {
  const ProxyOptions proxy = ProxyFrom(guide_.settings());
  // RunRequest waits for the worker: `this` outlives every call.
  const HttpProgress progress = [this](int64_t received, int64_t total) {
    QMetaObject::invokeMethod(
        this, [this, received, total] { TransferProgress(received, total); }, Qt::QueuedConnection);
  };
  std::string answer;
  try {
    answer = RunRequest([&] { return request(proxy, progress); });
  } catch (const HttpError& e) {
    if (!closing_) ShowError(FromCp(UserMessage(e, schedules)));
    return std::nullopt;
  }
  if (closing_) return std::nullopt;
  return answer;
}

void UpdateWizard::RequestChannels() {
  // The login and password come from those saved by NextClicked on the first page.
  const std::string url = ChannelListUrl(UpdateServerAddress(), login_, password_, UpdateLanguageNumber());
  std::optional<std::string> answer = ServerRequest(
      false, [&](const ProxyOptions& proxy, const HttpProgress& progress) { return http_->Get(url, proxy, progress); });
  if (!answer) return;
  // An empty answer is treated as no connection.
  if (answer->empty()) {
    ShowError(FromCp(NoConnectionMessage(false)));
    return;
  }
  try {
    ShowOffers(ParseChannelListAnswer(*answer));
  } catch (const std::exception& e) {  // the answer's message, or the database's
    // A failed parse leaves the list empty, so the next visit to the server page asks for the
    // channel list again.
    choice_.Clear();
    FillChannelList();
    ShowError(FromCp(e.what()));
  }
}

// Builds the choice from the offered channels, the channels already loaded in the base, and the
// current time. No session exists on this path until the schedules arrive.
void UpdateWizard::ShowOffers(const std::vector<std::string>& offers) {
  LoadedSet loaded;
  if (TTVBase* tv = guide_.tv()) loaded = LoadedChannels(*tv);
  session_.reset();
  session_lines_.clear();
  choice_.BuildFromOffers(offers, loaded, Now());
  FillChannelList();
  GoTo(kChanels);
}

void UpdateWizard::RequestSchedules() {
  const std::string url =
      ScheduleUrl(UpdateServerAddress(), login_, password_, UpdateLanguageNumber(), language_->isChecked());
  const std::string body = choice_.ScheduleRequestBody();
  std::optional<std::string> answer =
      ServerRequest(true, [&](const ProxyOptions& proxy, const HttpProgress& progress) {
        return http_->Post(url, body, proxy, progress);
      });
  if (!answer) return;
  session_ = std::make_unique<UpdateSession>(guide_.tv());
  session_lines_.clear();
  try {
    // The reply becomes the session to import. On failure the session is dropped and the error
    // page is shown.
    session_->TakeReply(std::move(*answer));
  } catch (const std::exception& e) {
    session_.reset();
    ShowError(FromCp(e.what()));
    return;
  }
  // GoTo does not start the import for the server source, so it is started here, after the page is
  // shown.
  GoTo(kUpdate);
  StartImport();
}

// ---------------------------------------------------------------------------
// Closing

void UpdateWizard::reject() {
  // During an unfinished import, closing first asks the user, then cancels the transfer, stops the
  // import and drops the session. A busy scan is ignored. A busy server request sets closing_ and
  // cancels the transfer, so ServerRequest shows no error, and then the dialog closes.
  const int page = pages_->currentIndex();
  if (page == kUpdate && !ok_->isVisible()) {
    if (!AskYesNo(this, Tr(lang::kConstCancelUpdateQuestion))) return;
    http_->Cancel();
    StopImport();
    session_.reset();
    QDialog::reject();
    return;
  }
  if (busy_ && page == kAnalizFile) return;  // the scan ends on its own, BtnCancel is off
  if (busy_) {
    closing_ = true;
    http_->Cancel();
  }
  QDialog::reject();
}

}  // namespace zlt::ui
