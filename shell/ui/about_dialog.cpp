/*
 * Builds the modal about box: a header with the picture, name and version label, then a grid of
 * four captioned link labels, a thanks list painted by ThanksDelegate, two small legal labels and
 * OK. Each link is given its finished address when it is built, and a click passes that address as
 * a QUrl to the stored opener. The three mail links use SupportMailUrl with the caller's login.
 * The developer and programme mailboxes borrow the domain of the support mailbox. The dialog has a
 * fixed size and is shown through ShowAbout.
 */
#include "shell/ui/about_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "shell/logic/web_commands.h"
#include "shell/ui/link_label.h"
#include "shell/ui/modal.h"
#include "shell/ui/standard_pictures.h"
#include "shell/ui/ui_language.h"

namespace zlt::ui {
namespace {

// The thanks list: headings, and their lines (shown after a blank, which
// the delegate draws regular).
const struct {
  lang::TextId text;
  bool line;
} kThanks[] = {
    {lang::kAboutThanksLibraries, false},
    {lang::kAboutThanksQt, true},
    {lang::kAboutThanksSodium, true},
    {lang::kAboutThanksCurl, true},
    {lang::kAboutThanksZlib, true},
    {lang::kAboutThanksExpat, true},
    {lang::kAboutThanksGoogleTest, true},
    {lang::kAboutThanksSample, false},
    {lang::kAboutThanksTeam, true},
    {lang::kAboutThanksUsers, false},
    {lang::kAboutThanksEveryone, true},
};


// Headings bold, lines beginning with a space regular; one line, elided.
class ThanksDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data().toString();
    QFont font = option.font;
    // The leading space added for `line` entries is the only marker, so a translated heading that
    // begins with a space would be drawn regular.
    font.setBold(!text.startsWith(QLatin1Char(' ')));
    painter->save();
    painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
    painter->setFont(font);
    painter->setPen(option.palette.color(QPalette::Text));
    // A 3-pixel margin on each side; the elision width is taken from this inset area.
    const QRect area = option.rect.adjusted(3, 0, -3, 0);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(0, QFontMetrics(option.font).height() + 2);
  }
};

// The local part is joined to the support mailbox's domain: "develop" and "a@b" give "develop@b".
// A mailbox without '@' is used whole as the domain, so "b" gives "develop@b".
std::string AtSupportDomain(const std::string& local) {
  const std::string& support = SupportMailbox();
  const size_t at = support.find('@');
  return local + (at == std::string::npos ? std::string("@") + support : support.substr(at));
}

}  // namespace

QString AboutDialog::VersionText(const QString& word) {
  // "Version 2" becomes "Version" plus the fixed suffix, and a word with no space is kept whole.
  const qsizetype space = word.indexOf(QLatin1Char(' '));
  return (space < 0 ? word : word.left(space)) + QStringLiteral(" 14.02.2007");
}

std::string AboutDialog::DeveloperMailbox() { return AtSupportDomain("develop"); }
std::string AboutDialog::ProgrammeMailbox() { return AtSupportDomain("tvguide"); }

AboutDialog::AboutDialog(QWidget* parent, const std::string& login, UrlOpener opener)
    : QDialog(parent), opener_(std::move(opener)) {
  setObjectName(QStringLiteral("TAboutForm"));
  setWindowTitle(Tr(lang::kAboutCaption));

  auto* picture = new QLabel(this);
  picture->setPixmap(ProgramPicture(64));
  picture->setFixedSize(64, 64);
  auto* name = new QLabel(QStringLiteral("Zeltravia VURE"), this);
  QFont name_font = name->font();
  name_font.setBold(true);
  name_font.setPointSizeF(name_font.pointSizeF() * 1.6);
  name->setFont(name_font);
  version_ = new QLabel(Tr(lang::kAboutVersion), this);
  version_->setObjectName(QStringLiteral("LVersion"));
  // Every opening: the label's own word (a language file may replace it).
  version_->setText(VersionText(version_->text()));
  auto* title = new QVBoxLayout;
  title->addStretch(1);
  title->addWidget(name);
  title->addWidget(version_);
  title->addStretch(1);
  auto* top = new QHBoxLayout;
  top->setSpacing(14);
  top->addWidget(picture);
  top->addLayout(title, 1);

  auto* links = new QGridLayout;
  links->setHorizontalSpacing(12);
  links->setColumnStretch(1, 1);
  // Each mail link opens a mailto address built for its own mailbox with the login in the body.
  // The site link below opens SiteAddress as it is.
  developer_ = AddLink(QString::fromStdString(DeveloperMailbox()), Tr(lang::kAboutMailDeveloper),
                       QStringLiteral("LDeveloper"), SupportMailUrl(DeveloperMailbox(), login));
  programme_ = AddLink(QString::fromStdString(ProgrammeMailbox()),
                       Tr(lang::kAboutMailProgramme), QStringLiteral("LProgramme"),
                       SupportMailUrl(ProgrammeMailbox(), login));
  support_ = AddLink(QString::fromStdString(SupportMailbox()), Tr(lang::kAboutMailSupport),
                     QStringLiteral("LSupport"), SupportMailUrl(SupportMailbox(), login));
  site_ = AddLink(QString::fromStdString(SiteAddress()), Tr(lang::kAboutVisitSite),
                  QStringLiteral("LSite"), SiteAddress());
  // The array order sets the grid rows 0 to 3, caption in column 0 and link in column 1.
  const std::pair<QString, LinkLabel*> rows[] = {
      {Tr(lang::kAboutDevelopment), developer_},
      {Tr(lang::kAboutProgramme), programme_},
      {Tr(lang::kAboutSupport), support_},
      {Tr(lang::kAboutSite), site_},
  };
  int row = 0;
  for (const auto& [caption, link] : rows) {
    links->addWidget(new QLabel(caption + QLatin1Char(':'), this), row, 0);
    links->addWidget(link, row, 1);
    ++row;
  }

  auto* thanks_caption = new QLabel(Tr(lang::kAboutThanks), this);
  thanks_ = new QListWidget(this);
  thanks_->setObjectName(QStringLiteral("LBThanks"));
  thanks_->setItemDelegate(new ThanksDelegate(thanks_));
  thanks_->setSelectionMode(QAbstractItemView::NoSelection);
  thanks_->setFocusPolicy(Qt::NoFocus);
  // Items are added in kThanks order, with headings unprefixed.
  for (const auto& t : kThanks) thanks_->addItem((t.line ? QStringLiteral(" ") : QString()) + Tr(t.text));
  // Tall enough for every line: no scrolling.
  thanks_->setFixedHeight(thanks_->sizeHintForRow(0) * thanks_->count() + 2 * thanks_->frameWidth() + 4);

  auto* legal_frame = new QFrame(this);
  legal_frame->setFrameShape(QFrame::HLine);
  legal_frame->setFrameShadow(QFrame::Sunken);
  // The legal labels use 85% of the dialog's font and wrap to the fixed width.
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  auto legal = [&](lang::TextId text, const QString& name) {
    auto* label = new QLabel(Tr(text), this);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(small);
    return label;
  };

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("BtnOk"));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 12);
  layout->addLayout(top);
  layout->addSpacing(6);
  layout->addLayout(links);
  layout->addSpacing(6);
  layout->addWidget(thanks_caption);
  layout->addWidget(thanks_);
  layout->addSpacing(4);
  layout->addWidget(legal_frame);
  layout->addWidget(legal(lang::kAboutLegalProgram, QStringLiteral("LLegal1")));
  layout->addWidget(legal(lang::kAboutLegalSchedule, QStringLiteral("LLegal2")));
  layout->addStretch(1);
  layout->addLayout(buttons);
  setFixedSize(440, 500);
}

LinkLabel* AboutDialog::AddLink(const QString& text, const QString& hint, const QString& name,
                                const std::string& address) {
  auto* link = new LinkLabel(text, false, this);
  link->setObjectName(name);
  link->setToolTip(hint);
  // The address is already percent-encoded ASCII, so fromEncoded takes its %XX escapes as they are
  // instead of escaping them again.
  const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address));
  // The URL is captured by value. With an empty opener a click does nothing.
  connect(link, &LinkLabel::clicked, this, [this, url] {
    if (opener_) opener_(url);
  });
  return link;
}

void ShowAbout(QWidget* parent, const std::string& login, UrlOpener opener) {
  // The dialog lives on the stack for as long as RunModal runs it.
  AboutDialog dialog(parent, login, std::move(opener));
  RunModal(dialog);
}

}  // namespace zlt::ui
