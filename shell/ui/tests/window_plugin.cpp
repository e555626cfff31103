// A plug-in with a window, for the plug-in tests; built once per variation
// as TEST_PLUGIN_NAME.plg (the name is also its caption):
//   TEST_PLUGIN_PLAIN        a window, child window of the guide's
//   TEST_PLUGIN_AUTOSTART    a window without a parent, started at once
//   TEST_PLUGIN_VERSION=n    interface version n
//   TEST_PLUGIN_NULL_WINDOW  Execute gives no window
//   TEST_PLUGIN_NO_EXECUTE   exports no Execute
//   TEST_PLUGIN_NO_INFO      exports no PluginInfo
//   TEST_PLUGIN_STUBBORN     its window refuses the first close
//   TEST_PLUGIN_UNRESOLVED   needs a function nobody provides
// The window ("TestPluginWindow", titled with the name) shows in its label
// "LInfo" what the guide's functions gave it: the channels' shown names,
// the groups and the count of reminders. Every run of the window's own
// close handler counts in the application's property "<name>-closes".
// No Q_OBJECT: the library must leave nothing behind when unloaded.

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "zlt_plugin.h"

#ifdef TEST_PLUGIN_UNRESOLVED
extern "C" void zltTestFunctionNobodyHas(void);
#endif

namespace {

QString FromCp1251(const char* text) {
  // The test database's names are Cyrillic: А..я in one range, then Ё, ё.
  QString out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p >= 0xC0) out += QChar(0x0410 + (*p - 0xC0));
    else if (*p == 0xA8) out += QChar(0x0401);
    else if (*p == 0xB8) out += QChar(0x0451);
    else out += QChar(*p);
  }
  return out;
}

QString WhatTheGuideSays() {
  QStringList channels;
  zltList* list = nullptr;
  GetMainChannel(&list);
  for (int32_t i = 0; list != nullptr && i < list->Count; ++i)
    channels << FromCp1251(static_cast<zltChannel*>(list->Items[i])->ShownName);
  zltFreeChannels(list);

  QStringList groups;
  zltList* names = nullptr;
  GetAllGroup(&names);
  for (int32_t i = 0; names != nullptr && i < names->Count; ++i)
    groups << FromCp1251(static_cast<const char*>(names->Items[i]));
  zltFreeTexts(names);

  zltList* casts = zltNewList();
  GetAllAlarm(casts);
  const int reminders = casts->Count;
  zltFreeCasts(casts);
  return channels.join(QLatin1Char(',')) + QLatin1Char('|') + groups.join(QLatin1Char(',')) + QLatin1Char('|') +
         QString::number(reminders);
}

// An object of the plug-in's own class (its code is in the library) left to
// deleteLater by the close: the guide must delete it before it unloads the
// library.
class Leftover : public QObject {};

class TestWindow : public QWidget {
 public:
  explicit TestWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TestPluginWindow"));
    setWindowTitle(QStringLiteral(TEST_PLUGIN_NAME));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(WhatTheGuideSays(), this);
    label->setObjectName(QStringLiteral("LInfo"));
    layout->addWidget(label);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    const char* key = TEST_PLUGIN_NAME "-closes";
    const int closes = qApp->property(key).toInt() + 1;
    qApp->setProperty(key, closes);
    (new Leftover)->deleteLater();
#ifdef TEST_PLUGIN_STUBBORN
    if (closes == 1) {
      event->ignore();
      return;
    }
#endif
    event->accept();
  }
};

}  // namespace

#ifndef TEST_PLUGIN_NO_INFO
void PluginInfo(zltPluginInfo* info) {
#ifdef TEST_PLUGIN_UNRESOLVED
  zltTestFunctionNobodyHas();
#endif
#ifdef TEST_PLUGIN_VERSION
  info->Version = TEST_PLUGIN_VERSION;
#else
  info->Version = ZLT_PLUGIN_VERSION;
#endif
  info->Caption = TEST_PLUGIN_NAME;
  info->Text1 = "first line";
  info->ShortCut = ZLT_SC_CTRL | ZLT_SC_ALT | 'P';
#ifdef TEST_PLUGIN_AUTOSTART
  info->AutoStart = 1;
#endif
}
#endif

#ifndef TEST_PLUGIN_NO_EXECUTE
void* Execute(void* application_window) {
#if defined(TEST_PLUGIN_NULL_WINDOW)
  (void)application_window;
  return nullptr;
#elif defined(TEST_PLUGIN_AUTOSTART)
  (void)application_window;
  return new TestWindow(nullptr);
#else
  return new TestWindow(static_cast<QWidget*>(application_window));
#endif
}
#endif
