/*
 * Routes every read and change of the windows' language through the single language held by the
 * logic layer, converting its Windows-1251 texts to QString.
 */
#include "shell/ui/ui_language.h"

#include <utility>

#include "shell/logic/language_in_effect.h"
#include "shell/ui/text.h"

namespace zlt::ui {

// One language for the windows and the logic below them.
namespace {
const lang::Language& Current() { return LanguageInEffect(); }
}  // namespace

const lang::Language& CurrentLanguage() { return Current(); }

void SetCurrentLanguage(lang::Language language) {
  SetLanguageInEffect(std::move(language));
  // Emitted after the new language is stored, so slots that call Tr() get the new texts.
  emit LanguageNotifier::Instance().languageChanged();
}

QString Tr(lang::TextId id) { return FromCp(Current().Text(id)); }

int LanguageNumber() { return Current().number(); }

LanguageNotifier& LanguageNotifier::Instance() {
  static LanguageNotifier notifier;
  return notifier;
}

}  // namespace zlt::ui
