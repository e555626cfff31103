#pragma once
// The about box (TAboutForm, caption "О программе..."): the program's
// picture and name, the version label, four labels each with a link
// ("Разработка" and "Телепрограмма" write to the service's people,
// "Служба поддержки" does what the main window's command of that name
// does, "Сайт программы" opens the site), the acknowledgements, a short
// legal notice and "OK". Esc closes it.
//
// The version label reads its own word up to the first space, then
// " 14.02.2007"; the acknowledgement list draws lines beginning with a
// space in regular type and the others (headings) in bold, one line each,
// cut with an ellipsis.

#include <QDialog>
#include <string>

#include "shell/ui/url_opener.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace zlt::ui {

class LinkLabel;

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  // `login`: the account's login (Windows-1251), put into the mails' text.
  AboutDialog(QWidget* parent, const std::string& login, UrlOpener opener);

  // `word` up to its first space, then " 14.02.2007".
  static QString VersionText(const QString& word);
  // The addresses the first two links write to: "<local part>@" and the
  // support mailbox's domain.
  static std::string DeveloperMailbox();
  static std::string ProgrammeMailbox();

  QLabel* version() const { return version_; }          // LVersion
  LinkLabel* developer() const { return developer_; }   // LDeveloper
  LinkLabel* programme() const { return programme_; }   // LProgramme
  LinkLabel* support() const { return support_; }       // LSupport
  LinkLabel* site() const { return site_; }             // LSite
  QListWidget* thanks() const { return thanks_; }       // LBThanks
  QPushButton* ok() const { return ok_; }               // BtnOk

 private:
  LinkLabel* AddLink(const QString& text, const QString& hint, const QString& name, const std::string& address);

  UrlOpener opener_;
  QLabel* version_;
  LinkLabel* developer_;
  LinkLabel* programme_;
  LinkLabel* support_;
  LinkLabel* site_;
  QListWidget* thanks_;
  QPushButton* ok_;
};

// Runs the about box through RunModal.
void ShowAbout(QWidget* parent, const std::string& login, UrlOpener opener);

}  // namespace zlt::ui
