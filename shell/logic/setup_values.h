#pragma once
// What the settings dialog's "Ok" puts into the settings model, and what it
// must then redo. SetupValues are the dialog's controls that are taken only
// at "Ok" (the controls that hold their settings live — autorun, close to
// tray, sticky windows, language — are written as they change and are not
// here).
//
// Rules of ApplySetupValues:
// - "StartMin" is the inverse of "Запускаться свернутым в системный трей";
//   "BeginDay", the proxy, "SavePass", the fonts and the alarm values are
//   taken as they stand (the alarm's "Notify" is not the dialog's and stays).
// - "Show" is taken only when it differs from the current value, and then
//   the reminders must be scheduled again (`reschedule`); a change of any
//   other alarm value ("Hide" included) does not reschedule.
// - `channel_font_changed`: the channel panel's font face or size differs,
//   so its rows are measured and built again.
// Plain functions on values; no threads.

#include <string>

#include "shell/logic/guide_settings.h"

namespace zlt {

struct SetupValues {
  bool start_minimized = false;  // "Запускаться свернутым в системный трей"
  int begin_day = 6;             // "Новый день начинается в", 0..12
  ProxySettings proxy;
  bool save_pass = true;         // "Сохранять пароль"
  bool sound = false;
  bool cycle = false;
  std::string file;
  int show = 5;
  int hide = 0;
  int position = 0;
  int blend = 220;
  std::string font;              // the programme lists' font
  int font_size = 8;
  std::string cfont;             // the channel panel's font
  int cfont_size = 8;
};

struct SetupOutcome {
  bool reschedule = false;
  bool channel_font_changed = false;
};

// The values the dialog opens with (the inverse of ApplySetupValues).
SetupValues SetupValuesFrom(const GuideSettings& settings);

// Writes `values` into `settings` and says what must be redone.
SetupOutcome ApplySetupValues(const SetupValues& values, GuideSettings& settings);

// The alarm settings of the test popup: `settings` with the dialog's
// position, "Hide", opacity, sound, loop and file ("Show" and "Notify" as
// saved). The saved settings are not touched.
AlarmSettings TestPopupAlarm(const SetupValues& values, const AlarmSettings& settings);

}  // namespace zlt
