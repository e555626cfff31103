// The guide's languages: the list, the choice at start and a later choice.

#include "appearance/language.h"
#include "appearance/language_list.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/ui_language.h"

namespace zlt::ui {

void Guide::StartLanguage() {
  // The user's folder first: a file there hides a shipped one of its name.
  language_list_ = lang::FillLanguageList(folders_.SearchPath(lang::kFolderName));
  size_t index = lang::ChooseLanguage(language_list_, settings_.lang);
  // --language names the file to use whatever the setting says.
  if (options_.language) {
    for (size_t i = 0; i < language_list_.size(); ++i) {
      if (lang::EntryFileName(language_list_[i]) == *options_.language) index = i;
    }
  }
  ApplyLanguageEntry(index);
}

void Guide::ApplyLanguageEntry(size_t index) {
  if (index >= language_list_.size()) return;
  const std::string& entry = language_list_[index];
  const std::string file(lang::EntryFileName(entry));
  lang::Language language;
  if (!file.empty()) {
    const std::string path = folders_.Find(lang::kFolderName, file);
    if (!path.empty()) language = lang::Language::FromFile(path);
  }
  language_index_ = index;
  settings_.lang = entry;
  // Windows made once re-text themselves on the change; the main window
  // then lays out what follows the texts.
  SetCurrentLanguage(std::move(language));
  if (window_ != nullptr) window_->ApplyLanguage();
}

std::string Guide::HelpFilePath() const {
  for (const std::string& name : lang::HelpFileNames(LanguageNumber())) {
    std::string path = folders_.Find("", name);
    if (!path.empty()) return path;
  }
  return {};
}

}  // namespace zlt::ui
