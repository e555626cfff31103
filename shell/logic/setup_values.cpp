/*
 * Copies values between the settings model and the dialog's controls, inverting the
 * start-minimized flag in both directions. ApplySetupValues also reports which changes need
 * further work, and TestPopupAlarm builds a separate alarm for the preview.
 */
#include "shell/logic/setup_values.h"

namespace zlt {

SetupValues SetupValuesFrom(const GuideSettings& s) {
  SetupValues v;
  v.start_minimized = !s.start_shown;
  v.begin_day = s.begin_day;
  v.proxy = s.proxy;
  v.save_pass = s.save_pass;
  v.sound = s.alarm.sound;
  v.cycle = s.alarm.cycle;
  v.file = s.alarm.file;
  v.show = s.alarm.show;
  v.hide = s.alarm.hide;
  v.position = s.alarm.position;
  v.blend = s.alarm.blend;
  v.font = s.font;
  v.font_size = s.font_size;
  v.cfont = s.cfont;
  v.cfont_size = s.cfont_size;
  return v;
}

SetupOutcome ApplySetupValues(const SetupValues& v, GuideSettings& s) {
  SetupOutcome outcome;
  s.start_shown = !v.start_minimized;
  s.begin_day = v.begin_day;
  s.proxy = v.proxy;
  s.save_pass = v.save_pass;
  s.alarm.sound = v.sound;
  s.alarm.cycle = v.cycle;
  s.alarm.file = v.file;
  s.alarm.hide = v.hide;
  // Only a changed Show moves every popup time (start minus show), so only a change to it asks for
  // the reminders to be scheduled again.
  if (v.show != s.alarm.show) {
    s.alarm.show = v.show;
    outcome.reschedule = true;
  }
  s.alarm.position = v.position;
  s.alarm.blend = v.blend;
  // Compared before the assignments below, since afterwards the two would always match.
  outcome.channel_font_changed = v.cfont != s.cfont || v.cfont_size != s.cfont_size;
  s.cfont = v.cfont;
  s.cfont_size = v.cfont_size;
  s.font = v.font;
  s.font_size = v.font_size;
  return outcome;
}

AlarmSettings TestPopupAlarm(const SetupValues& v, const AlarmSettings& settings) {
  AlarmSettings alarm = settings;
  alarm.position = v.position;
  alarm.hide = v.hide;
  alarm.blend = v.blend;
  alarm.sound = v.sound;
  alarm.cycle = v.cycle;
  alarm.file = v.file;
  return alarm;
}

}  // namespace zlt
