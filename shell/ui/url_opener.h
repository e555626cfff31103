#pragma once
// How a window opens an address (a web page, a mail): given to it by its
// owner, which passes Guide::OpenUrl (the system's handler), so a test can
// catch what would open.

#include <QUrl>
#include <functional>

namespace zlt::ui {

using UrlOpener = std::function<void(const QUrl&)>;

}  // namespace zlt::ui
