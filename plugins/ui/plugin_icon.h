#pragma once
// The picture of a plug-in's button and menu item: the PNG file beside the
// library with the same name (".../Name.plg" -> ".../Name.png"), else the
// guide's own plug-in picture.

#include <QIcon>
#include <QPixmap>
#include <string>

namespace zlt::ui {

// `path`: the library's full path (UTF-8).
QIcon PluginIcon(const std::string& path);

// The guide's plug-in picture (a puzzle piece), `size` pixels square.
QPixmap DefaultPluginPicture(int size);

}  // namespace zlt::ui
