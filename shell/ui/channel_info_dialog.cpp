/*
 * Builds the channel information dialog from a ChannelInfo and runs it modally. The constructor
 * stacks four parts in a vertical layout: a framed ChannelHeader, a row holding a framed site link
 * beside a framed zone label, a framed QTextBrowser with the description turned into a page by
 * HtmlPage, and a close link. Clicks on the site link and on links in the description both go to
 * the one stored UrlOpener, which may be empty, in which case they do nothing. ShowChannelInfo
 * looks the row up, reads the logo bytes from the database and runs the dialog.
 */
#include "shell/ui/channel_info_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "shell/logic/channel_panel.h"
#include "shell/logic/html_page.h"
#include "shell/ui/channel_header.h"
#include "shell/ui/link_label.h"
#include "shell/ui/ui_language.h"
#include "shell/ui/modal.h"
#include "shell/ui/text.h"
#include "tvdata/pictures.h"
#include "tvdata/tv_base.h"

namespace zlt::ui {
namespace {

// A box in the main window's frame colours: filled, with a one-pixel line.
class FrameBox : public QWidget {
 public:
  // The two colours are copied here, so a later change to `elements` does not reach an existing
  // box.
  FrameBox(const ElementColours& elements, QWidget* parent)
      : QWidget(parent), fill_(elements.frame_fill), line_(elements.frame_line) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
    painter.setPen(line_);
    // Shrinking by one pixel keeps the outline's right and bottom lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  QColor fill_, line_;
};

QUrl SiteUrl(const QString& site) {
  const QUrl url(site);
  // A string that parses with a scheme is kept as it is. Only a string without one goes through
  // QUrl::fromUserInput, which supplies a scheme.
  return url.scheme().isEmpty() ? QUrl::fromUserInput(site) : url;
}

}  // namespace

ChannelInfoDialog::ChannelInfoDialog(QWidget* parent, const ChannelInfo& info, const QPixmap& logo,
                                     const ViewColours& colours, const ElementColours& elements, UrlOpener opener)
    : QDialog(parent), opener_(std::move(opener)) {
  setObjectName(QStringLiteral("TInfoChForm"));
  setWindowTitle(Tr(lang::kInfoChCaption));
  QPalette window_palette = palette();
  window_palette.setColor(QPalette::Window, elements.chrome);
  window_palette.setColor(QPalette::WindowText, elements.text);
  setPalette(window_palette);
  // Without auto-fill the Window colour set above would not be painted behind the dialog's
  // children.
  setAutoFillBackground(true);

  // The header, framed like the main window's.
  auto* header_box = new FrameBox(elements, this);
  // The 1-pixel margins of header_box's layout leave its frame line visible around the header.
  header_ = new ChannelHeader(header_box);
  header_->setObjectName(QStringLiteral("PBHeader"));
  header_->SetColours(colours, elements.text);
  header_->SetChannel(FromCp(info.name), logo);
  // With the 1-pixel margins, the 44-pixel header makes its box 46 pixels tall.
  header_->setFixedHeight(44);
  auto* header_layout = new QVBoxLayout(header_box);
  header_layout->setContentsMargins(1, 1, 1, 1);
  header_layout->addWidget(header_);

  // "Сайт канала:" with the link, and the zone beside it.
  auto* site_box = new FrameBox(elements, this);
  auto* site_caption = new QLabel(Tr(lang::kInfoChSite) + QLatin1Char(':'), site_box);
  site_ = new LinkLabel(FromCp(info.site_text), true, site_box);
  site_->setObjectName(QStringLiteral("LSite"));
  // The tooltip shows the raw link, while the label shows the separate display text.
  site_->setToolTip(FromCp(info.site_link));
  site_url_ = SiteUrl(FromCp(info.site_link));
  connect(site_, &LinkLabel::clicked, this, [this] {
    // opener_ is checked at each click, so an empty opener turns the link into a no-op.
    if (opener_) opener_(site_url_);
  });
  auto* site_layout = new QHBoxLayout(site_box);
  site_layout->setContentsMargins(8, 6, 8, 6);
  site_layout->addWidget(site_caption);
  site_layout->addWidget(site_, 1);

  auto* zone_box = new FrameBox(elements, this);
  zone_ = new QLabel(FromCp(info.zone_label), zone_box);
  zone_->setObjectName(QStringLiteral("LZone"));
  QFont bold = zone_->font();
  bold.setBold(true);
  zone_->setFont(bold);
  zone_->setAlignment(Qt::AlignCenter);
  auto* zone_layout = new QHBoxLayout(zone_box);
  zone_layout->setContentsMargins(8, 6, 8, 6);
  zone_layout->addWidget(zone_);
  // The width is the sample zone text plus 24: 16 for the two 8-pixel layout margins and 8 to
  // spare.
  zone_box->setFixedWidth(zone_->fontMetrics().horizontalAdvance(QStringLiteral("GMT +00:00")) + 24);

  auto* site_row = new QHBoxLayout;
  site_row->setSpacing(6);
  site_row->addWidget(site_box, 1);
  site_row->addWidget(zone_box);

  // The description.
  auto* info_box = new FrameBox(elements, this);
  browser_ = new QTextBrowser(info_box);
  browser_->setObjectName(QStringLiteral("WBInfo"));
  browser_->setFrameShape(QFrame::NoFrame);
  // The browser does not follow links itself; anchorClicked hands each URL to the opener instead.
  browser_->setOpenLinks(false);
  // HtmlPage produces code-page text, so it is converted with FromCp before being set as HTML.
  browser_->setHtml(FromCp(HtmlPage(info.description)));
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    if (opener_) opener_(url);
  });
  auto* info_layout = new QVBoxLayout(info_box);
  info_layout->setContentsMargins(1, 1, 1, 1);
  info_layout->addWidget(browser_);

  close_ = new LinkLabel(Tr(lang::kInfoChClose), true, this);
  close_->setObjectName(QStringLiteral("LClose"));
  connect(close_, &LinkLabel::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  layout->addWidget(header_box);
  layout->addLayout(site_row);
  // The description box takes whatever height the fixed-size window leaves after the other rows.
  layout->addWidget(info_box, 1);
  layout->addWidget(close_, 0, Qt::AlignRight);
  setFixedSize(440, 400);
}

void ShowChannelInfo(QWidget* parent, TTVBase& db, const ChannelPanel& panel, int row, const ViewColours& colours,
                     const ElementColours& elements, UrlOpener opener) {
  const std::optional<ChannelInfo> info = ChannelInfoOf(db, panel, row);
  // A row without channel info shows no dialog at all.
  if (!info) return;
  QPixmap logo;  // stays null when there is none or it cannot be read
  const std::string bytes = PictureBytes(db, info->logo);
  // A failed load leaves the pixmap null, and the header then centres the text alone.
  if (!bytes.empty()) logo.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
  // The dialog lives on the stack. RunModal returns only after it closes, so the references passed
  // in stay valid throughout.
  ChannelInfoDialog dialog(parent, *info, logo, colours, elements, std::move(opener));
  RunModal(dialog);
}

}  // namespace zlt::ui
