#pragma once
// Which window shows the application's hints (tool tips): Qt's standard
// QToolTip or the guide's ZLTHint. With ZLTHint installed an
// application-wide event filter answers every QEvent::ToolTip of a widget
// that has a tool tip with a ZLTHint instead of QToolTip; widgets that
// compute their own hints (item views, tab bars) call ShowHint.
//
// The guide is to install ZLTHint at start and put the standard class back
// at its end; RunModal puts the standard class in place while a modal
// dialog runs and restores the one before after it.
//
// A ZLTHint hides after kHintShowMs, on a click, a key, the wheel, when
// the pointer leaves its widget (or the rectangle given to ShowHint), or
// when another hint shows. Interface thread only; needs a QApplication.

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace zlt::ui {

struct HintColours;

enum class HintClass { kStandard, kZlt };

inline constexpr int kHintShowMs = 10000;

// Hides any hint showing, makes `hint_class` the one used from the next
// hint on, and returns the class used before. kStandard at first.
HintClass SetHintClass(HintClass hint_class);
HintClass CurrentHintClass();

// The colours of the hints to come (the view colours' selection, the
// channel grid's colour).
void SetHintColours(const HintColours& colours);

// Shows `text` as the current class's hint for `widget`, near `global`.
// `rect` (in widget coordinates; empty: the whole widget) is where the
// pointer may move without hiding it; `msec` < 0 for the default time.
// Empty text hides the hint.
void ShowHint(const QPoint& global, const QString& text, QWidget* widget, const QRect& rect = {}, int msec = -1);
void HideHint();

}  // namespace zlt::ui
