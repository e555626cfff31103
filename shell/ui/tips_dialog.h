#pragma once
// The tips window (TTipsForm, caption "Совет дня"): a picture, the heading
// "А знаете ли Вы, что...", the counter "Совет N/M" (its word is the
// counter's hint), a line and the tip in a browser; the check box for
// showing tips at start; "&Следующий", "&Предыдущий", "&Закрыть".
//
// Opening presses "&Следующий" once, so the window starts on the tip after
// the one shown last. The caller keeps the number and the check box
// (GuideSettings tips_current, tips_enabled) between openings.

#include <QDialog>
#include <string>
#include <vector>

#include "shell/logic/tips.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace zlt::ui {

struct TipsState {
  int current = 0;  // the tip shown last, 1-based; 0 none yet
  bool enabled = true;  // "Показывать \"Совет дня\" при запуске программы"
};

class TipsDialog : public QDialog {
  Q_OBJECT
 public:
  // `tips`: Windows-1251 HTML fragments, at least one (LoadTips).
  TipsDialog(QWidget* parent, std::vector<std::string> tips, TipsState state);

  // The tip shown now and the check box.
  TipsState state() const;

  QLabel* counter() const { return counter_; }         // LCount
  QTextBrowser* browser() const { return browser_; }   // WBTip
  QCheckBox* show_at_start() const { return check_; }  // CBShow
  QPushButton* next() const { return next_; }          // BtnNext
  QPushButton* previous() const { return previous_; }  // BtnPrev
  QPushButton* close_button() const { return close_; } // BtnClose

 private:
  void ShowTip();

  std::vector<std::string> tips_;
  TipCycle cycle_;
  QLabel* counter_;
  QTextBrowser* browser_;
  QCheckBox* check_;
  QPushButton* next_;
  QPushButton* previous_;
  QPushButton* close_;
};

// Reads the tips for `language` from `folder` (LoadTips), runs the window
// through RunModal from `state` and returns the state it closed with.
TipsState ShowTips(QWidget* parent, const std::string& folder, int language, TipsState state);

}  // namespace zlt::ui
