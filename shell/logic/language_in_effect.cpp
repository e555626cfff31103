#include "shell/logic/language_in_effect.h"

#include <utility>

namespace zlt {

namespace {
lang::Language& Current() {
  static lang::Language language;
  return language;
}
}  // namespace

const lang::Language& LanguageInEffect() { return Current(); }

void SetLanguageInEffect(lang::Language language) { Current() = std::move(language); }

const std::string& LangText(lang::TextId id) { return Current().Text(id); }

}  // namespace zlt
