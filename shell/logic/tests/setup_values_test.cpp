// The settings dialog's "Ok": which settings change and when the
// reminders are scheduled again; the test popup's alarm values.
#include "shell/logic/setup_values.h"

#include <gtest/gtest.h>

namespace zlt {
namespace {

// Values taken from settings and applied straight back change nothing and report neither
// rescheduling nor a channel-font change.
TEST(SetupValuesTest, OpeningValuesApplyBackUnchanged) {
  GuideSettings s = DefaultSettings("/data/");
  s.start_shown = false;
  s.alarm.show = 15;
  s.cfont = "Arial";
  s.proxy.server = "proxy.local";
  const GuideSettings before = s;
  const SetupOutcome outcome = ApplySetupValues(SetupValuesFrom(s), s);
  EXPECT_FALSE(outcome.reschedule);
  EXPECT_FALSE(outcome.channel_font_changed);
  // start_minimized is the inverse of start_shown, so the false set above reads back as true.
  EXPECT_TRUE(SetupValuesFrom(s).start_minimized);
  EXPECT_EQ(s.alarm.show, before.alarm.show);
  EXPECT_EQ(s.cfont, before.cfont);
  EXPECT_EQ(s.proxy.server, before.proxy.server);
}

TEST(SetupValuesTest, OnlyShowReschedulesAndOnlyTheChannelFontRebuildsThePanel) {
  struct Case {
    const char* name;
    // Captureless lambdas convert to plain function pointers, so each case carries its change and
    // its check as data in one table.
    void (*change)(SetupValues&);
    bool reschedule;
    bool channel_font_changed;
    bool (*check)(const GuideSettings&);
  };
  const Case cases[] = {
      {"hide", [](SetupValues& v) { v.hide = 1; }, false, false,
       [](const GuideSettings& s) { return s.alarm.hide == 1 && s.alarm.show == 5; }},
      {"show", [](SetupValues& v) { v.show = 10; }, true, false,
       [](const GuideSettings& s) { return s.alarm.show == 10; }},
      {"position, blend, sound", [](SetupValues& v) { v.position = 4; v.blend = 100; v.sound = true; v.file = "a.wav"; },
       false, false,
       [](const GuideSettings& s) {
         return s.alarm.position == 4 && s.alarm.blend == 100 && s.alarm.sound && s.alarm.file == "a.wav";
       }},
      {"channel font size", [](SetupValues& v) { v.cfont_size = 12; }, false, true,
       [](const GuideSettings& s) { return s.cfont_size == 12; }},
      {"channel font face", [](SetupValues& v) { v.cfont = "Arial"; }, false, true,
       [](const GuideSettings& s) { return s.cfont == "Arial"; }},
      {"list font", [](SetupValues& v) { v.font = "Arial"; v.font_size = 14; }, false, false,
       [](const GuideSettings& s) { return s.font == "Arial" && s.font_size == 14; }},
      {"start minimised, day start, save pass",
       [](SetupValues& v) { v.start_minimized = true; v.begin_day = 3; v.save_pass = false; }, false, false,
       [](const GuideSettings& s) { return !s.start_shown && s.begin_day == 3 && !s.save_pass; }},
      {"proxy", [](SetupValues& v) { v.proxy.enabled = true; v.proxy.port = "3128"; v.proxy.password = "pw"; },
       false, false,
       [](const GuideSettings& s) { return s.proxy.enabled && s.proxy.port == "3128" && s.proxy.password == "pw"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuideSettings s = DefaultSettings("/data/");
    // notify is set to false before the values are taken, so the final check catches Apply writing
    // it from the dialog's values.
    s.alarm.notify = false;
    SetupValues v = SetupValuesFrom(s);
    c.change(v);
    const SetupOutcome outcome = ApplySetupValues(v, s);
    EXPECT_EQ(outcome.reschedule, c.reschedule);
    EXPECT_EQ(outcome.channel_font_changed, c.channel_font_changed);
    EXPECT_TRUE(c.check(s));
    EXPECT_FALSE(s.alarm.notify);  // not the dialog's
  }
}

// The test popup takes hide, position, blend, sound, cycle and file from the dialog but keeps show
// and notify from the saved settings, so v.show of 3 is ignored and the popup's show is 20; saved
// itself is left unchanged.
TEST(SetupValuesTest, TestPopupTakesTheDialogsValuesAndLeavesTheSettings) {
  AlarmSettings saved;
  saved.show = 20;
  saved.hide = 0;
  saved.notify = false;
  SetupValues v;
  v.hide = 1;
  v.position = 8;
  v.blend = 90;
  v.sound = true;
  v.cycle = true;
  v.file = "bell.wav";
  v.show = 3;
  const AlarmSettings popup = TestPopupAlarm(v, saved);
  EXPECT_EQ(popup.hide, 1);
  EXPECT_EQ(popup.position, 8);
  EXPECT_EQ(popup.blend, 90);
  EXPECT_TRUE(popup.sound && popup.cycle);
  EXPECT_EQ(popup.file, "bell.wav");
  EXPECT_EQ(popup.show, 20);
  EXPECT_FALSE(popup.notify);
  EXPECT_EQ(saved.hide, 0);
}

}  // namespace
}  // namespace zlt
