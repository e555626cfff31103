#pragma once
// The editor's about box (TAboutBox): its name and version, and links to
// the service's site and support mailbox (build settings, the same the
// guide is built with).

#include <QUrl>
#include <functional>

class QWidget;

namespace zlt::lang_editor {

void ShowAboutBox(QWidget* parent, const std::function<void(const QUrl&)>& opener);

}  // namespace zlt::lang_editor
