#pragma once
// Texts cross the gui line here: below it they are Windows-1251 bytes,
// in the widgets QString.

#include <QString>
#include <string>

#include "base/cp1251.h"

namespace zlt::ui {

inline QString FromCp(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }
inline std::string ToCp(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

}  // namespace zlt::ui
