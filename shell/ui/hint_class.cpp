/*
 * Switches between Qt's own tooltips and the guide's ZLTHint windows. In the kZlt class, an
 * application-wide event filter turns each ToolTip event into a ZLTHint. It hides the hint on its
 * timeout, on leaving its widget, on moving out of its rect, or on a click, key, wheel or
 * deactivation. In kStandard, ShowHint uses QToolTip. The filter is made on first use as a child
 * of the application and is kept across class changes.
 */
#include "shell/ui/hint_class.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include "shell/ui/hint_window.h"

namespace zlt::ui {
namespace {

// Below the pointer, as QToolTip places its tips.
const QPoint kHintOffset(2, 16);

class HintFilter : public QObject {
 public:
  explicit HintFilter(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Hide(); });
  }

  void Show(const QPoint& global, const QString& text, QWidget* widget, const QRect& rect, int msec) {
    if (text.isEmpty() || widget == nullptr) {
      Hide();
      return;
    }
    // A hint belongs to one widget; showing a hint for another widget removes the old one first.
    if (hint_ != nullptr && hint_->parentWidget() != widget) Hide();
    if (hint_ == nullptr) hint_ = new ZLTHint(widget);
    hint_->SetColours(colours_);
    hint_->ActivateHint(global + kHintOffset, text);
    widget_ = widget;
    rect_ = rect;
    // A negative time, such as toolTipDuration's default of -1, gives kHintShowMs.
    timer_.start(msec < 0 ? kHintShowMs : msec);
  }

  void Hide() {
    timer_.stop();
    if (hint_ != nullptr) {
      hint_->hide();
      hint_->deleteLater();
      hint_ = nullptr;
    }
    widget_ = nullptr;
  }

  HintColours colours_;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ToolTip: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Returning false lets the event travel on to the parent, which may show its own tip.
        if (widget == nullptr || widget->toolTip().isEmpty()) return false;  // its parent may have one
        auto* help = static_cast<QHelpEvent*>(event);
        Show(help->globalPos(), widget->toolTip(), widget, {}, widget->toolTipDuration());
        event->accept();
        // Consuming the event keeps Qt from showing its own tooltip as well.
        return true;
      }
      case QEvent::Leave:
        if (watched == widget_) Hide();
        break;
      case QEvent::MouseMove:
        // An empty rect, as the ToolTip path passes, means moving never hides the hint.
        if (watched == widget_ && !rect_.isEmpty() &&
            !rect_.contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
          Hide();
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::Wheel:
      case QEvent::ApplicationDeactivate:
        if (hint_ != nullptr) Hide();
        break;
      default:
        break;
    }
    // Apart from ToolTip, no event is consumed.
    return false;
  }

 private:
  QPointer<ZLTHint> hint_;
  QPointer<QWidget> widget_;
  QRect rect_;
  QTimer timer_;
};

HintClass g_class = HintClass::kStandard;
QPointer<HintFilter> g_filter;

HintFilter& Filter() {
  if (g_filter == nullptr) g_filter = new HintFilter(qApp);
  return *g_filter;
}

}  // namespace

HintClass SetHintClass(HintClass hint_class) {
  const HintClass before = g_class;
  // Any hint of the old class is hidden before the switch.
  HideHint();
  // The filter is installed or removed only on a change, so it is never installed twice.
  if (hint_class != before) {
    if (hint_class == HintClass::kZlt)
      qApp->installEventFilter(&Filter());
    else
      qApp->removeEventFilter(&Filter());
  }
  g_class = hint_class;
  // The previous class is returned so the caller can restore it.
  return before;
}

HintClass CurrentHintClass() { return g_class; }

void SetHintColours(const HintColours& colours) { Filter().colours_ = colours; }

void ShowHint(const QPoint& global, const QString& text, QWidget* widget, const QRect& rect, int msec) {
  if (g_class == HintClass::kZlt) {
    Filter().Show(global, text, widget, rect, msec);
  } else {
    QToolTip::showText(global, text, widget, rect, msec);
  }
}

void HideHint() {
  QToolTip::hideText();
  // HideHint does not create the filter when there is none yet.
  if (g_filter != nullptr) g_filter->Hide();
}

}  // namespace zlt::ui
