#pragma once
// The language in effect for the guide's logic: the texts the rules below
// the windows put into what the windows show (the channel panel's "Все
// каналы" entries, the lists' empty messages, the day strip's names). The
// windows set it (shell/ui/ui_language.h keeps it here), the logic reads it.
//
// Threading: set and read on the interface thread only.

#include <cstddef>
#include <string>

#include "appearance/language.h"

namespace zlt {

// The language in effect (the built-in texts until one is set).
const lang::Language& LanguageInEffect();
void SetLanguageInEffect(lang::Language language);
// LanguageInEffect().Text(id): Windows-1251.
const std::string& LangText(lang::TextId id);

// `message` (Windows-1251) from a layer below the guide's windows, which
// words its messages in the built-in Russian (update files, the server
// client): every message of the "Constants" section found in it is replaced
// by its text in the language in effect. Only messages proper take part:
// texts of at least kMinMessageLength bytes (not the short words and
// formats of the section). Unchanged for the built-in texts.
inline constexpr std::size_t kMinMessageLength = 16;
std::string TranslateMessage(std::string message);

}  // namespace zlt
