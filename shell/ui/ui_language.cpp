#include "shell/ui/ui_language.h"

#include <utility>

#include "shell/ui/text.h"

namespace zlt::ui {

namespace {
lang::Language& Current() {
  static lang::Language language;
  return language;
}
}  // namespace

const lang::Language& CurrentLanguage() { return Current(); }

void SetCurrentLanguage(lang::Language language) {
  Current() = std::move(language);
  emit LanguageNotifier::Instance().languageChanged();
}

QString Tr(lang::TextId id) { return FromCp(Current().Text(id)); }

int LanguageNumber() { return Current().number(); }

LanguageNotifier& LanguageNotifier::Instance() {
  static LanguageNotifier notifier;
  return notifier;
}

}  // namespace zlt::ui
