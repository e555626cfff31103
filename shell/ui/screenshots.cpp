#include "shell/ui/screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp1251.h"
#include "base/datetime.h"

#include "plugins/plugin_registry.h"
#include "plugins/ui/lib_mgr.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/old_weeks.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/reminders.h"
#include "shell/logic/tv_removal.h"
#include "shell/ui/channel_grid.h"
#include "shell/ui/delete_dialog.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/name_dialog.h"
#include "shell/ui/reminder_popup.h"
#include "shell/ui/settings_dialog.h"
#include "shell/ui/text.h"
#include "shell/ui/ui_language.h"
#include "shell/ui/update_wizard.h"
#include "shell/ui/yes_no_dialog.h"
#include "tvdata/tv_base.h"
#include "tvdata/weeks.h"

namespace zlt::ui {

namespace {

// Flips the reminders of up to `count` rows of the week page's list that
// take one (programmes still to come); returns the rows flipped.
std::vector<int> FlipReminders(MainWindow& window, int count) {
  std::vector<int> rows;
  TTVBase* tv = window.guide().tv();
  ProgrammeLists* lists = window.lists();
  if (tv == nullptr || lists == nullptr || window.reminders() == nullptr) return rows;
  for (int row = 0; row < lists->shown().Count() && int(rows.size()) < count; ++row) {
    try {
      if (ToggleReminder(*tv, window.panel(), *lists, row, *window.reminders(), window.view_state().reminder_show))
        rows.push_back(row);
    } catch (const std::exception&) {
    }
  }
  return rows;
}

// The plug-ins' menu, and the first plug-in's window over a few reminders
// set for the picture and taken off again.
void CapturePlugins(MainWindow& window) {
  auto* menu = window.findChild<QMenu*>(QStringLiteral("MenuPlugin"));
  if (menu == nullptr || window.plugins().Count() == 0 || window.plugin_manager() == nullptr) return;
  menu->popup(window.mapToGlobal(QPoint(10, 30)));
  QApplication::processEvents();
  CaptureWindow(*menu);
  menu->hide();

  const int page = window.page();
  window.PagesClick(0);
  const std::vector<int> rows = FlipReminders(window, 4);
  QAction* item = menu->actions().value(0);
  item->trigger();
  QApplication::processEvents();
  if (QWidget* plugin = window.plugin_manager()->WindowOf(window.plugins().At(0).path)) {
    QApplication::processEvents();
    CaptureWindow(*plugin);
  }
  if (item->isChecked()) item->trigger();
  QApplication::processEvents();
  TTVBase* tv = window.guide().tv();
  for (int row : rows) {
    try {
      ToggleReminder(*tv, window.panel(), *window.lists(), row, *window.reminders(), window.view_state().reminder_show);
    } catch (const std::exception&) {
    }
  }
  window.PagesClick(page);
}

// The settings dialog's pages as TSetupForm_<page>.png, with a few
// favourites typed in and a login; closed with "Отмена" (nothing is kept).
void CaptureSettingsDialog(MainWindow& window) {
  const ModalAnswerer before = SetModalAnswerer([](QDialog& dialog) {
    auto* setup = qobject_cast<SettingsDialog*>(&dialog);
    if (setup == nullptr) return int(QDialog::Rejected);
    auto* pattern = dialog.findChild<QLineEdit*>(QStringLiteral("EFavorite"));
    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("BtnAdd"));
    for (const char* name : {"НОВОСТИ", "ФУТБОЛ", "ЧТО? ГДЕ? КОГДА?", "КИНО"}) {
      pattern->setText(QString::fromUtf8(name));
      emit pattern->textEdited(pattern->text());
      add->click();
    }
    auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("SGFavorites"));
    emit grid->cellClicked(0, 1);
    emit grid->cellClicked(1, 2);
    emit grid->cellClicked(2, 1);
    emit grid->cellClicked(2, 2);
    grid->setCurrentCell(1, 0);
    dialog.findChild<QLineEdit*>(QStringLiteral("ELogin"))->setText(QStringLiteral("zritel"));
    auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("PCSetup"));
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QApplication::processEvents();
      CaptureWindow(dialog, QStringLiteral("TSetupForm_") + SettingsDialog::PageName(page));
    }
    return int(QDialog::Rejected);
  });
  window.OpenSetup();
  SetModalAnswerer(before);
}

// The update wizard's pages as TUpdateForm_<page>.png, each staged with
// sample content (nothing is downloaded or imported): two weeks of offers
// around the guide's today, an import's log, an error.
void CaptureUpdateWizard(MainWindow& window) {
  const ModalAnswerer before = SetModalAnswerer([](QDialog& dialog) {
    auto* wizard = qobject_cast<UpdateWizard*>(&dialog);
    if (wizard == nullptr) return int(QDialog::Rejected);
    auto* pages = dialog.findChild<QStackedWidget*>(QStringLiteral("PageControl"));
    auto capture = [&] {
      QApplication::processEvents();
      CaptureWindow(dialog, QStringLiteral("TUpdateForm_") + pages->currentWidget()->objectName());
    };
    dialog.findChild<QLineEdit*>(QStringLiteral("ELogin"))->setText(QStringLiteral("zritel"));
    dialog.findChild<QLineEdit*>(QStringLiteral("EPass"))->setText(QStringLiteral("parol"));
    capture();
    // The file's analysis, part-way (no button then).
    auto* next = dialog.findChild<QPushButton*>(QStringLiteral("BtnNext"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("BtnCancel"));
    pages->setCurrentIndex(UpdateWizard::kAnalizFile);
    next->setEnabled(false);
    cancel->setEnabled(false);
    dialog.findChild<QProgressBar*>(QStringLiteral("PBAnaliz"))->setValue(40);
    capture();
    // The offers of two weeks: this one and the one before.
    const TDateTime monday = WeekStart(Now());
    std::vector<std::string> offers;
    for (TDateTime week : {monday - 7, monday}) {
      const std::string day = FormatDateTime("yyyy-mm-dd", week);
      for (const char* name : {"Северный", "Панорама", "Первый городской", "Кино без перерыва и рекламы круглые сутки",
                               "Спорт-Экспресс", "Детский"})
        offers.push_back(Utf8ToCp1251(name) + "=" + day + "_" + std::to_string(offers.size()) + "%c" +
                         std::to_string(offers.size() % 6) + "00000000000");
    }
    try {
      wizard->ShowOffers(offers);
    } catch (const std::exception&) {
    }
    // Two channels of this week chosen.
    auto* channels = dialog.findChild<QListWidget*>(QStringLiteral("LBChanel"));
    for (int row = channels->count() / 2; row < channels->count(); ++row) {
      const QString name = channels->item(row)->text();
      if (name == QStringLiteral("Детский") || name == QStringLiteral("Первый городской"))
        channels->item(row)->setCheckState(Qt::Checked);
    }
    capture();
    wizard->ShowError(Tr(lang::kConstBadLogin));
    capture();
    // The import, part-way.
    pages->setCurrentIndex(UpdateWizard::kUpdate);
    next->setEnabled(false);
    cancel->setEnabled(true);
    auto* log = dialog.findChild<QListWidget*>(QStringLiteral("LBInfo"));
    log->clear();
    for (const char* line : {"Добавляется канал Северный...", "Добавляется программа передач для канала Северный...",
                             "Добавляется канал Панорама...", "Добавляется программа передач для канала Панорама...",
                             "Добавляется канал Детский..."})
      log->addItem(QString::fromUtf8(line));
    dialog.findChild<QLabel*>(QStringLiteral("LMessage"))->setText(log->item(log->count() - 1)->text());
    dialog.findChild<QProgressBar*>(QStringLiteral("PBUpdate"))->setValue(60);
    capture();
    // The download, part-way.
    pages->setCurrentIndex(UpdateWizard::kInternet);
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("LInet"));
    status->setText(Tr(lang::kConstDownloading));
    auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("PBInet"));
    bar->setRange(0, 262144);
    bar->setValue(117000);
    bar->setFormat(QStringLiteral("117000"));
    capture();
    pages->setCurrentIndex(UpdateWizard::kWeeks);
    next->setEnabled(false);
    cancel->setEnabled(false);
    dialog.findChild<QPushButton*>(QStringLiteral("BtnOK"))->show();
    capture();
    // Back to the opening state: the window is reused, and an opening that
    // this one interrupted (the first start's) shows it again.
    wizard->Prepare();
    return int(QDialog::Rejected);
  });
  window.OpenUpdateWizard();
  SetModalAnswerer(before);
}

// The channel page with XMLTV listings read for real (a small file of
// four channels, nothing imported), as TUpdateForm_Chanels_XMLTV.png. The
// wizard is then given back its source as it was (the window is reused:
// the first start's opening after this shows what a first start shows,
// not the passing temporary file's path).
void CaptureUpdateWizardXmltv(MainWindow& window) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tv_grab.xml"));
  {
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) return;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    const TDateTime day = WeekStart(Now()) + 2;
    int n = 0;
    for (const char* name : {"Северный", "Первый городской", "Кино без перерыва и рекламы круглые сутки", "Детский"}) {
      const QByteArray id = "c" + QByteArray::number(++n) + ".example";
      xml += "<channel id=\"" + id + "\"><display-name>" + name + "</display-name></channel>\n";
      for (int hour = 8; hour < 12; ++hour)
        xml += "<programme start=\"" + QByteArray::fromStdString(FormatDateTime("yyyymmdd", day)) +
               QByteArray::number(hour).rightJustified(2, '0') + "0000 +0300\" stop=\"" +
               QByteArray::fromStdString(FormatDateTime("yyyymmdd", day)) +
               QByteArray::number(hour + 1).rightJustified(2, '0') + "0000 +0300\" channel=\"" + id +
               "\"><title>Передача</title></programme>\n";
    }
    file.write(xml + "</tv>\n");
  }
  const ModalAnswerer before = SetModalAnswerer([&](QDialog& dialog) {
    auto* wizard = qobject_cast<UpdateWizard*>(&dialog);
    if (wizard == nullptr) return int(QDialog::Rejected);
    auto* from_file = dialog.findChild<QRadioButton*>(QStringLiteral("RBFile"));
    auto* from_internet = dialog.findChild<QRadioButton*>(QStringLiteral("RBInternet"));
    auto* file_field = dialog.findChild<QLineEdit*>(QStringLiteral("EFile"));
    const bool was_file = from_file->isChecked();
    const QString was_path = file_field->text();
    from_file->setChecked(true);
    file_field->setText(path);
    dialog.findChild<QPushButton*>(QStringLiteral("BtnNext"))->click();
    QApplication::processEvents();
    if (wizard->page() == UpdateWizard::kChanels) {
      auto* channels = dialog.findChild<QListWidget*>(QStringLiteral("LBChanel"));
      if (channels->count() > 3) channels->item(3)->setCheckState(Qt::Checked);
      QApplication::processEvents();
      CaptureWindow(dialog, QStringLiteral("TUpdateForm_Chanels_XMLTV"));
    }
    (was_file ? from_file : from_internet)->setChecked(true);
    file_field->setText(was_path);
    wizard->Prepare();
    return int(QDialog::Rejected);
  });
  window.OpenUpdateWizard();
  SetModalAnswerer(before);
}

// The removal dialog: its list, then its two progress panels staged with
// sample texts (nothing is deleted).
void CaptureDeleteDialog(MainWindow& window) {
  const ModalAnswerer before = SetModalAnswerer([](QDialog& dialog) {
    auto* removal = qobject_cast<DeleteDialog*>(&dialog);
    if (removal == nullptr) return int(QDialog::Rejected);
    // Two older weeks before the database's last one, as a guide that has
    // been updated for a while lists them.
    const TDateTime last = removal->mondays().empty() ? WeekStart(Now()) : removal->mondays().back();
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("LBWeeks"));
    list->clear();
    for (const OldWeekEntry& entry : OldWeekEntries({last - 21, last - 14, last - 7, last}, Now())) {
      auto* item = new QListWidgetItem(QString::fromStdString(Cp1251ToUtf8(entry.text)), list);
      item->setFlags(entry.enabled ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemIsUserCheckable);
      item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
    QApplication::processEvents();
    CaptureWindow(dialog);
    const QString week = list->item(0)->text().mid(9).trimmed();
    dialog.findChild<QWidget*>(QStringLiteral("PanelProgress"))->show();
    dialog.findChild<QPushButton*>(QStringLiteral("BtnDel"))->setEnabled(false);
    dialog.findChild<QLabel*>(QStringLiteral("LWeek"))
        ->setText(QStringLiteral("Удаляется программа передач на неделю с ") + week);
    dialog.findChild<QLabel*>(QStringLiteral("LChanel"))->setText(QStringLiteral("Удаляется канал Панорама"));
    dialog.findChild<QProgressBar*>(QStringLiteral("PB1"))->setValue(45);
    dialog.findChild<QProgressBar*>(QStringLiteral("PB2"))->setValue(70);
    QApplication::processEvents();
    CaptureWindow(dialog, QStringLiteral("TDeleteForm-Deleting"));
    // Deleted weeks are disabled in the list.
    for (int row = 0; row < list->count(); ++row)
      if (list->item(row)->checkState() == Qt::Checked) list->item(row)->setFlags(Qt::ItemIsUserCheckable);
    dialog.findChild<QWidget*>(QStringLiteral("PanelProgress"))->hide();
    dialog.findChild<QWidget*>(QStringLiteral("PanelCompress"))->show();
    dialog.findChild<QLabel*>(QStringLiteral("LStatus"))->setText(QStringLiteral("Копирование объектов"));
    dialog.findChild<QProgressBar*>(QStringLiteral("PB3"))->setValue(35);
    QApplication::processEvents();
    CaptureWindow(dialog, QStringLiteral("TDeleteForm-Compacting"));
    return int(QDialog::Rejected);
  });
  window.OpenDeleteDialog();
  SetModalAnswerer(before);
}

}  // namespace

void CaptureMainWindowPages(MainWindow& window) {
  static const char* const kPanels[3] = {"PanelTV", "PanelNow", "PanelSearch"};
  const int shown = window.page();
  for (int page = 0; page < 3; ++page) {
    window.PagesClick(page);
    QApplication::processEvents();
    CaptureWindow(window, QStringLiteral("ZeltraviaVEDE-") + QString::fromLatin1(kPanels[page]));
  }
  // The search page with results, and a reminder's popup (the settings
  // dialog's test text).
  window.SearchFor(QStringLiteral("фильм"));
  QApplication::processEvents();
  CaptureWindow(window, QStringLiteral("ZeltraviaVEDE-PanelSearch-Results"));
  if (ReminderPopup* popup = window.ShowReminder(QStringLiteral("Северный"), QStringLiteral("|"), QPixmap(), 0.875 + 46000)) {
    QApplication::processEvents();
    CaptureWindow(*popup);
    popup->close();
  }
  // The week page: a group's whole week sorted by channel, and the empty
  // list's message.
  window.PagesClick(0);
  const ChannelPanel& panel = window.panel();
  for (int row = 0; row < panel.Count(); ++row) {
    if (panel.Kind(row) == ChannelRowKind::kAllOfGroup && panel.SectionOf(row) > 0) {
      const int heading = panel.HeadingOf(panel.SectionOf(row));
      if (!panel.IsOpen(heading)) window.findChild<ChannelGrid*>(QStringLiteral("CGrid"))->ToggleSectionAt(heading);
      window.SelectChannelRow(row);
      break;
    }
  }
  const ViewState state = window.view_state();
  window.SetSortByTime(false);
  window.SelectDay(kWholeWeekColumn);
  QApplication::processEvents();
  CaptureWindow(window, QStringLiteral("ZeltraviaVEDE-PanelTV-GroupWeek"));
  window.findChild<QToolButton*>(QStringLiteral("TypHideAll"))->click();
  QApplication::processEvents();
  CaptureWindow(window, QStringLiteral("ZeltraviaVEDE-PanelTV-Empty"));
  window.findChild<QToolButton*>(QStringLiteral("TypShowAll"))->click();
  window.SetSortByTime(state.sort_by_time[0]);
  window.PagesClick(shown);
  // The main menus.
  for (const char* name : {"MenuTV", "View", "MenuSetup", "MenuHelp"}) {
    if (auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name))) {
      menu->popup(window.mapToGlobal(QPoint(10, 30)));
      QApplication::processEvents();
      CaptureWindow(*menu);
      menu->hide();
    }
  }
  CapturePlugins(window);
  // The small windows, each captured by the modal seam as it opens.
  AskYesNo(&window, FromCp(DeleteGroupQuestionText(Utf8ToCp1251("Избранное"))));
  AskName(&window, NamePrompt::kGroup, QStringLiteral("Вечер"));
  window.SelectChannelRow(1);  // the first channel of "Все каналы"
  window.findChild<QAction*>(QStringLiteral("ActInfo"))->trigger();
  window.ShowTipsWindow();
  window.ShowAboutBox();
  // The channel manager, closed with its default button: OK over no change.
  window.OpenChannelManager();
  // The print dialog's two pages: its settings, then the preview of the
  // current week by parameters.
  const ModalAnswerer before = SetModalAnswerer([](QDialog& dialog) {
    if (auto* channels = dialog.findChild<QListWidget*>(QStringLiteral("LBChanel")))
      for (int i = 0; i < channels->count(); ++i) channels->item(i)->setCheckState(Qt::Checked);
    CaptureWindow(dialog);
    if (auto* next = dialog.findChild<QPushButton*>(QStringLiteral("BtnNext"))) next->click();
    QApplication::processEvents();
    CaptureWindow(dialog, dialog.objectName() + QStringLiteral("-Preview"));
    return int(QDialog::Rejected);
  });
  window.PrintCommand(false);
  SetModalAnswerer(before);
  CaptureUpdateWizard(window);
  CaptureUpdateWizardXmltv(window);
  CaptureDeleteDialog(window);
  CaptureSettingsDialog(window);
}

}  // namespace zlt::ui
