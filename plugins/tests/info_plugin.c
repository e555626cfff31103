/* A plug-in for the loader's tests, built once per variation:
 *   TEST_PLUGIN_FULL        every text, AutoStart off, shortcut Ctrl+Shift+F5
 *   TEST_PLUGIN_BARE        no texts at all
 *   TEST_PLUGIN_VERSION=n   interface version n
 *   TEST_PLUGIN_AUTOSTART   AutoStart on (the first record says so only on
 *                           the second call, so the test sees which one
 *                           the loader reads)
 *   TEST_PLUGIN_NO_INFO     exports no PluginInfo
 *   TEST_PLUGIN_UNRESOLVED  needs a function nobody provides
 * The texts are CP1251. */
#include "zlt_plugin.h"

#ifdef TEST_PLUGIN_UNRESOLVED
void zltTestFunctionNobodyHas(void);
#endif

static int calls;

ZLT_PLUGIN_EXPORT int TestPluginInfoCalls(void) { return calls; }

#ifndef TEST_PLUGIN_NO_INFO
ZLT_PLUGIN_EXPORT void PluginInfo(zltPluginInfo *info) {
  ++calls;
#ifdef TEST_PLUGIN_UNRESOLVED
  zltTestFunctionNobodyHas();
#endif
#ifdef TEST_PLUGIN_VERSION
  info->Version = TEST_PLUGIN_VERSION;
#else
  info->Version = ZLT_PLUGIN_VERSION;
#endif
#ifndef TEST_PLUGIN_BARE
  info->Caption = "\xC0\xEB\xFC\xF4\xE0"; /* "Альфа" */
#endif
#ifdef TEST_PLUGIN_FULL
  info->Hint = "Hint";
  info->Text1 = "One";
  info->Text2 = "Two";
  info->Text3 = "Three";
  info->ShortCut = ZLT_SC_CTRL | ZLT_SC_SHIFT | ZLT_KEY_F(5);
#endif
#ifdef TEST_PLUGIN_AUTOSTART
  info->AutoStart = calls > 1;
#endif
}
#endif

ZLT_PLUGIN_EXPORT void *Execute(void *application_window) {
  (void)application_window;
  return 0;
}
