#pragma once
// The editor's fixed texts and the crossing of texts into the widgets:
// language files hold Windows-1251, the widgets QString.

#include <QString>
#include <string>

#include "base/cp1251.h"

namespace zlt::lang_editor {

inline const QString kEditorCaption = QStringLiteral("Zezerevo Zovovez for Zeltravia VURE");

inline QString FromCp(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }
inline std::string ToCp(const QString& text) { return Utf8ToCp1251(text.toStdString()); }

}  // namespace zlt::lang_editor
