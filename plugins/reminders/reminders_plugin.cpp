// Reminders.plg, the plug-in that comes with the guide: the list of the
// guide's reminders (reminder_window.h). Its two entry points are all the
// guide knows of it.

#include <QByteArray>
#include <QWidget>

#include "cp1251_text.h"
#include "reminder_window.h"
#include "zlt_plugin.h"

namespace {

// The description's texts in Windows-1251, made once and kept while the
// library is loaded (the guide copies them before it unloads it).
struct Description {
  QByteArray caption = reminders::ToCp1251(QStringLiteral("Список напоминаний"));
  QByteArray hint = reminders::ToCp1251(QStringLiteral("Напоминания"));
  QByteArray text1 = reminders::ToCp1251(QStringLiteral("Все напоминания: время, канал и передача"));
  QByteArray text3 = reminders::ToCp1251(QStringLiteral("Можно выбрать группу каналов"));
};

}  // namespace

void PluginInfo(zltPluginInfo* info) {
  static const Description texts;
  info->Version = ZLT_PLUGIN_VERSION;
  info->Caption = texts.caption.constData();
  info->Hint = texts.hint.constData();
  info->Text1 = texts.text1.constData();
  info->Text3 = texts.text3.constData();
  info->ShortCut = ZLT_SC_CTRL | ZLT_SC_SHIFT | 'R';
}

void* Execute(void* application_window) {
  return new reminders::ReminderWindow(static_cast<QWidget*>(application_window));
}
