/*
 * Keeps the single language in effect behind a function-local static, which is built with the
 * built-in texts on first use. Reads and writes go through it, and TranslateMessage rewrites
 * built-in Russian messages into that language.
 */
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

std::string TranslateMessage(std::string message) {
  // The built-in language would replace every text with itself, so the scan is skipped.
  if (Current().built_in()) return message;
  for (lang::TextId id : lang::SectionTexts(lang::Section::kConstants)) {
    const std::string& from = lang::BuiltInText(id);
    // Short texts such as single words and formats would also match inside unrelated messages.
    if (from.size() < kMinMessageLength) continue;
    const std::string& to = Current().Text(id);
    // Searching resumes after the inserted text, so a translation that contains its own source is
    // never matched again and the loop ends.
    for (size_t at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size()))
      message.replace(at, from.size(), to);
  }
  return message;
}

}  // namespace zlt
