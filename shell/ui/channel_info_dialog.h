#pragma once
// The channel information window (TInfoChForm, caption "Zeltravia VURE -
// Информация о канале"): the channel header (logo and name), the box
// "Сайт канала:" with the site link, the box with the zone label, the
// description in a browser, and the link "ЗАКРЫТЬ ОКНО", which closes it
// as Esc does. The window's background is the main window's header-panel
// colour, its boxes the main window's frame colours.
//
// A click on the site link (or a link in the description) hands its
// address to the opener; a site without a scheme ("www.1tv.ru") is opened
// as http.

#include <QDialog>

#include "shell/logic/channel_info.h"
#include "shell/ui/url_opener.h"
#include "shell/ui/view_colours.h"

class QLabel;
class QTextBrowser;

namespace zlt::ui {

class ChannelHeader;
class LinkLabel;

class ChannelInfoDialog : public QDialog {
  Q_OBJECT
 public:
  // `logo`: the channel's logo, null for none.
  ChannelInfoDialog(QWidget* parent, const ChannelInfo& info, const QPixmap& logo, const ViewColours& colours,
                    const ElementColours& elements, UrlOpener opener);

  ChannelHeader* header() const { return header_; }        // PBHeader
  LinkLabel* site() const { return site_; }                // LSite
  QLabel* zone() const { return zone_; }                   // LZone
  QTextBrowser* browser() const { return browser_; }       // WBInfo
  LinkLabel* close_link() const { return close_; }         // LClose
  // Where the site link leads.
  QUrl site_url() const { return site_url_; }

 private:
  ChannelHeader* header_;
  LinkLabel* site_;
  QLabel* zone_;
  QTextBrowser* browser_;
  LinkLabel* close_;
  QUrl site_url_;
  UrlOpener opener_;
};

// The window for channel panel row `row`, run through RunModal; nothing
// when the row shows no channel (ChannelInfoOf). The logo is read from
// the database.
void ShowChannelInfo(QWidget* parent, TTVBase& db, const ChannelPanel& panel, int row, const ViewColours& colours,
                     const ElementColours& elements, UrlOpener opener);

}  // namespace zlt::ui
