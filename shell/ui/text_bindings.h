#pragma once
// How a window's texts follow the language in effect. A window sets each
// text through BindText (or Add, for a text made of several pieces or one
// that moves the layout): the text is set at once from Tr() and set again
// every time the language changes (LanguageNotifier), so a window made once
// is re-texted without being rebuilt, and a window made per use simply gets
// the texts in effect when it is built.
//
// The bindings of a window live in a child object of it; a binding whose
// target has gone is skipped and dropped. Threading: the interface thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "appearance/language_keys.h"
#include "shell/ui/ui_language.h"

namespace zlt::ui {

class TextBindings : public QObject {
  Q_OBJECT
 public:
  // The bindings of `owner` (made on first use as its child).
  static TextBindings& Of(QObject* owner);

  // Runs `apply` now and again after every language change, as long as
  // `target` lives. Bindings run in the order they were added.
  void Add(QObject* target, std::function<void()> apply);
  // Runs every binding again (done on each language change).
  void Apply();

 private:
  explicit TextBindings(QObject* owner);

  struct Binding {
    QPointer<QObject> target;
    std::function<void()> apply;
  };
  std::vector<Binding> bindings_;
};

// `target`'s text set by `setter` (QAction::setText, QWidget::setToolTip,
// QLabel::setText ...) from Tr(id), now and on every language change.
template <class T, class S>
void BindText(QObject* owner, T* target, lang::TextId id, void (S::*setter)(const QString&)) {
  TextBindings::Of(owner).Add(target, [target, id, setter] { (target->*setter)(Tr(id)); });
}

}  // namespace zlt::ui

namespace zlt::ui {

// `target` (an action, a button, a label: anything with setText) with its
// text bound to `id`; returns `target` for chaining.
template <class T>
T* BoundText(QObject* owner, T* target, lang::TextId id) {
  TextBindings::Of(owner).Add(target, [target, id] { target->setText(Tr(id)); });
  return target;
}

}  // namespace zlt::ui
