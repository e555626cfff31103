#pragma once
// The language the guide's windows speak. One Language is in effect for the
// whole program (the built-in Russian texts until the start-up or the
// settings dialog chooses a file); every window takes its texts from here
// through Tr() when it is built and again in its ApplyLanguage(), so that a
// language chosen later replaces every text it has.
//
// Threading: the user-interface thread only.

#include <QObject>
#include <QString>

#include "appearance/language.h"

namespace zlt::ui {

// The language in effect.
const lang::Language& CurrentLanguage();
// Makes `language` the one in effect and tells LanguageNotifier's listeners.
void SetCurrentLanguage(lang::Language language);
// The current text for `id`, as Qt text.
QString Tr(lang::TextId id);
// The language number (1049 for the built-in texts): help and tips files,
// "&lang=" of the schedule downloads.
int LanguageNumber();

// Tells windows that the language changed (after SetCurrentLanguage), for
// those that are not rebuilt by their owner.
class LanguageNotifier : public QObject {
  Q_OBJECT
 public:
  static LanguageNotifier& Instance();
 signals:
  void languageChanged();
};

}  // namespace zlt::ui
