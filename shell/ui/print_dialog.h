#pragma once
// TPrintForm, "Zeltravi VURE - Печать телепрограммы": the print settings
// page (printer, paper, colour, quality, columns, margins, fonts, what to
// print) and the preview page (zoom CBm, page SEPages, "/ n" LPageCount).
// "Далее" builds the job (through the builder the main window gives),
// lays it out on the chosen printer and shows the preview; "Печать" sends
// the pages (double-sided: odd pages, a question, even pages).
//
// The printer list holds the system's printers (QPrinterInfo) and always
// "PDF" last, which writes a file chosen when printing (or given by
// SetPdfFileForTesting).

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channels/print_layout.h"
#include "channels/print_rows.h"
#include "shell/logic/guide_settings.h"
#include "shell/logic/programme_row.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPrintPreviewWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace zlt::ui {

// What one layout run prints: the rows (texts in `texts`), the page heading
// and whether programme rows name their channel.
struct PrintJob {
  TextPool texts;
  ProgrammeRows rows{texts};
  std::string heading;
  bool channel_lines = false;
};

// Fills `job` for the mode (true: the list on screen) and, by parameters,
// for `parameters`.
using PrintJobBuilder = std::function<void(bool from_screen, const PrintParameters& parameters, PrintJob& job)>;

class PrintDialog : public QDialog {
  Q_OBJECT
 public:
  PrintDialog(QWidget* parent, PrintJobBuilder builder, std::function<PrintChannel(int row)> channel,
              std::function<QPixmap(Oid)> logo);
  ~PrintDialog() override;

  // Before showing: the settings, the weeks (texts "dd.mm.yyyy - dd.mm.yyyy"
  // and their Mondays), the current week, the channel choice with the texts
  // to check (the "PrintOld" section), the TV day's first hour and the mode.
  void Open(const PrintSettings& settings, const std::vector<std::string>& week_texts,
            const std::vector<TDateTime>& mondays, int current_week, const std::vector<PrintChannelChoice>& choices,
            const std::vector<std::string>& checked, int day_start_hour, bool from_screen);
  // After closing: the controls back into the settings, and the texts of
  // the checked channel rows.
  void Collect(PrintSettings& settings) const;
  std::vector<std::string> CheckedChannels() const;

  // "Далее": builds and lays out the job, shows the preview page.
  void LayOut();
  // "Печать": prints the laid-out pages on the chosen printer.
  void Print();
  const PrintLayout& layout() const { return layout_; }
  void SetPdfFileForTesting(const QString& path) { pdf_file_ = path; }

 private:
  void BuildSettingsPage(QWidget* page);
  void BuildPreviewPage(QWidget* page);
  void PrinterChanged();
  void ModeChanged();
  void Zoom(int index);
  void SetUpPrinter(QPrinter& printer) const;
  bool IsPdfPrinter() const;
  PrintParameters Parameters() const;

  PrintJobBuilder builder_;
  std::function<PrintChannel(int)> channel_;
  std::function<QPixmap(Oid)> logo_;
  std::unique_ptr<QPrinter> printer_;
  PrintLayout layout_;
  std::vector<TDateTime> mondays_;
  std::vector<PrintChannelChoice> choices_;
  int day_start_hour_ = 6;
  QString pdf_file_;
  QString last_font_, last_paper_;

  QStackedWidget* pages_ = nullptr;
  QComboBox *printer_box_ = nullptr, *colour_ = nullptr, *mode_ = nullptr, *paper_ = nullptr;
  QComboBox *orientation_ = nullptr, *font_ = nullptr, *font_size_ = nullptr, *weeks_ = nullptr;
  QCheckBox *duplex_ = nullptr, *new_channel_ = nullptr, *new_day_ = nullptr, *time_end_ = nullptr;
  QCheckBox *time_ = nullptr, *anons_ = nullptr;
  QSpinBox *columns_ = nullptr, *top_ = nullptr, *bottom_ = nullptr, *left_ = nullptr, *right_ = nullptr;
  QSpinBox *gap_ = nullptr, *begin_ = nullptr, *end_ = nullptr, *anons_len_ = nullptr;
  QRadioButton *from_screen_ = nullptr, *by_parameters_ = nullptr;
  QListWidget *channels_ = nullptr, *days_ = nullptr, *types_ = nullptr;
  QPrintPreviewWidget* preview_ = nullptr;
  QComboBox* zoom_ = nullptr;
  QSpinBox* page_spin_ = nullptr;
  QLabel* page_count_ = nullptr;
  QPushButton *next_ = nullptr, *back_ = nullptr, *print_ = nullptr, *cancel_ = nullptr;
};

}  // namespace zlt::ui
