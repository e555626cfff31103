/*
 * Keeps one TextBindings child per owner, found again by its object name, and reruns every stored
 * setter each time LanguageNotifier signals a change; bindings whose target has been destroyed are
 * pruned before each run.
 */
#include "shell/ui/text_bindings.h"

#include <algorithm>

namespace zlt::ui {

namespace {
const char kObjectName[] = "zlt_text_bindings";
}

TextBindings& TextBindings::Of(QObject* owner) {
  // Direct children only, so bindings owned by a child widget are never taken for this owner's.
  if (auto* found = owner->findChild<TextBindings*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)) {
    return *found;
  }
  return *new TextBindings(owner);
}

TextBindings::TextBindings(QObject* owner) : QObject(owner) {
  setObjectName(QLatin1String(kObjectName));
  connect(&LanguageNotifier::Instance(), &LanguageNotifier::languageChanged, this, &TextBindings::Apply);
}

void TextBindings::Add(QObject* target, std::function<void()> apply) {
  apply();
  bindings_.push_back({target, std::move(apply)});
}

void TextBindings::Apply() {
  std::erase_if(bindings_, [](const Binding& b) { return b.target.isNull(); });
  // A binding may add others (a text that rebuilds a part): run a copy.
  const std::vector<Binding> now = bindings_;
  for (const Binding& b : now) {
    if (!b.target.isNull()) b.apply();
  }
}

}  // namespace zlt::ui
