#pragma once
// Texts between the guide (Windows-1251) and Qt (Unicode), for this
// plug-in alone: it builds against the plug-in header and Qt, nothing else
// of the guide.

#include <QByteArray>
#include <QString>

namespace reminders {

QString FromCp1251(const char* text);
// Characters Windows-1251 cannot write become '?'.
QByteArray ToCp1251(const QString& text);

}  // namespace reminders
