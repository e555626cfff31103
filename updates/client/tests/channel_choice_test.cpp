// The wizard's channel list as a model: built from the server's offers
// (headings, order, states), changed by the user, turned into the schedule
// request's body; the loaded set read from a database.
#include "updates/client/channel_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/tests/test_util.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"
#include "updates/blocks.h"
#include "updates/client/server_protocol.h"
#include "updates/update_session.h"

namespace zlt {
namespace {

// Turns a UTF-8 literal into Windows-1251 bytes, the encoding the model's names and messages are
// compared in, so Cyrillic text can be written readably here.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

// An offer line: name "=" L "%" C and the 11 characters the server adds.
// L is the week's Monday and "_" stem, C "c_" stem.
std::string Offer(const std::string& name, const char* monday, const std::string& stem) {
  // Worked example: Offer("Alpha", "2026-12-21", "a") gives "Alpha=2026-12-21_a%c_a00000012345";
  // with the 11-character tail dropped that leaves "Alpha=2026-12-21_a%c_a", the stored text
  // checked below.
  return name + "=" + monday + "_" + stem + "%c_" + stem + "00000012345";
}

// One list row as the user sees it; the defaulted equality lets whole vectors of rows be compared
// in one EXPECT_EQ.
struct Row {
  std::string shown;
  bool checked, enabled;
  bool operator==(const Row&) const = default;
};
// Printing for gtest failure messages: the text back in UTF-8, with " checked" and " disabled"
// added only when they apply.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << Cp1251ToUtf8(r.shown) << (r.checked ? " checked" : "") << (r.enabled ? "" : " disabled");
}

// Flattens the model in order, taking each row's text from DisplayText, which for headings differs
// from the stored text (a date range against a day number).
std::vector<Row> Rows(const ChannelChoice& choice) {
  std::vector<Row> rows;
  for (const ChoiceEntry& e : choice.entries()) rows.push_back({ChannelChoice::DisplayText(e), e.checked, e.enabled});
  return rows;
}

// The Tuesday of the week that begins on Monday 14 December, early enough that no offered week
// from that Monday on counts as old.
const TDateTime kEarlyToday = EncodeDate(2026, 12, 15);

TEST(ChannelChoiceTest, TwoWeeksGiveTwoHeadingsEachWithItsChannelsInCaseInsensitiveOrder) {
  ChannelChoice choice;
  // Alpha and bravo sort together regardless of case, the Latin names come before the Cyrillic
  // ones, and the line without "=" is dropped without refusing the answer; the weeks appear in
  // date order, the second heading running into the next year.
  choice.BuildFromOffers({Offer("bravo", "2026-12-21", "b"), Offer("Alpha", "2026-12-21", "a"),
                          Offer(W("Бета"), "2026-12-21", "v"), Offer("charlie", "2026-12-21", "c"),
                          Offer(W("альфа"), "2026-12-21", "w"), "a line without an equals sign",
                          Offer("Zulu", "2026-12-28", "z"), Offer("echo", "2026-12-28", "e")},
                         LoadedSet{}, kEarlyToday);
  EXPECT_EQ(Rows(choice), (std::vector<Row>{{"21.12.2026 - 27.12.2026", false, false},
                                            {"Alpha", false, true},
                                            {"bravo", false, true},
                                            {"charlie", false, true},
                                            {W("альфа"), false, true},
                                            {W("Бета"), false, true},
                                            {"28.12.2026 - 03.01.2027", false, false},
                                            {"echo", false, true},
                                            {"Zulu", false, true}}));
  // The stored texts: a heading is the Monday as a day number, an entry the
  // offer without its last 11 characters.
  const auto& entries = choice.entries();
  EXPECT_TRUE(entries[0].IsHeading());
  EXPECT_EQ(entries[0].text, WeekHeadingText(EncodeDate(2026, 12, 21)));
  EXPECT_EQ(entries[0].text, "46377");
  EXPECT_EQ(entries[1].text, "Alpha=2026-12-21_a%c_a");
  EXPECT_FALSE(entries[1].IsHeading());
  // Nothing is checked after building with an empty loaded set, so there is nothing to request.
  EXPECT_FALSE(choice.AnyChosen());
  EXPECT_EQ(choice.ScheduleRequestBody(), "");
}

TEST(ChannelChoiceTest, LoadedChannelsAreCheckedAndALoadedWeekIsDisabledAndNotRequested) {
  LoadedSet loaded;
  loaded.names = {"Loaded", "Other"};
  loaded.name_weeks = {"Loaded=2026-12-21", "Other=2026-12-14"};
  ChannelChoice choice;
  choice.BuildFromOffers({Offer("Loaded", "2026-12-21", "l"), Offer("New", "2026-12-21", "n"),
                          Offer("Other", "2026-12-21", "o")},
                         loaded, kEarlyToday);
  // Loaded is loaded for this very week, so it is checked and disabled; Other is loaded only for
  // 14 December, so it starts checked but can still be unchecked.
  EXPECT_EQ(Rows(choice), (std::vector<Row>{{"21.12.2026 - 27.12.2026", false, false},
                                            {"Loaded", true, false},
                                            {"New", false, true},
                                            {"Other", true, true}}));
  EXPECT_TRUE(choice.AnyChosen());
  // Only Other is requested: its offer "Other=2026-12-21_o%c_o" yields the channel file "c_o" plus
  // ".zlt_c" and the week file "2026-12-21_o" plus ".zlt_l", channel files before week files.
  EXPECT_EQ(choice.ScheduleRequestBody(), "&chl=c_o.zlt_c&chl=2026-12-21_o.zlt_l");
}

// A week counts as old from its eighth day on; a loaded channel's own
// week stays checked (it is disabled, not chosen again).
TEST(ChannelChoiceTest, AWeekThatBeganMoreThanSixDaysAgoIsOfferedUnchecked) {
  LoadedSet loaded;
  loaded.names = {"Kept", "Done"};
  loaded.name_weeks = {"Done=2026-12-14"};
  // Each case pairs a "today" with whether Kept, loaded but never for this week, is still checked
  // then.
  const struct {
    TDateTime today;
    bool kept_checked;
  } kCases[] = {
      {EncodeDateTime(2026, 12, 14, 0, 0, 0), true},
      {EncodeDateTime(2026, 12, 20, 23, 59, 0), true},  // Sunday: six days
      {EncodeDateTime(2026, 12, 21, 0, 0, 0), false},   // Monday after: seven
      {EncodeDateTime(2027, 3, 1, 12, 0, 0), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(FormatDateTime("dd.mm.yyyy hh:nn", c.today));
    ChannelChoice choice;
    choice.BuildFromOffers({Offer("Done", "2026-12-14", "d"), Offer("Kept", "2026-12-14", "k"),
                            Offer("New", "2026-12-14", "n")},
                           loaded, c.today);
    // Done is loaded for this week, so it is checked and disabled in every case; Kept is checked
    // only while today is at most six days past the Monday, e.g. 20 December 23:59 keeps it, 21
    // December 00:00 does not.
    EXPECT_EQ(Rows(choice), (std::vector<Row>{{"14.12.2026 - 20.12.2026", false, false},
                                              {"Done", true, false},
                                              {"Kept", c.kept_checked, true},
                                              {"New", false, true}}));
  }
}

TEST(ChannelChoiceTest, TwoWeeksOfOneChannelRequestItsChannelFileOnceAtTheFront) {
  ChannelChoice choice;
  choice.BuildFromOffers({Offer("A", "2026-12-21", "a1"), Offer("B", "2026-12-21", "b1"),
                          Offer("A", "2026-12-28", "a2")},
                         LoadedSet{}, kEarlyToday);
  // Checking every enabled entry puts all three offers into the request.
  choice.CheckAllEnabled(true);
  // Each week's entry names its own channel file here, so each is requested,
  // the latest in front.
  EXPECT_EQ(choice.ScheduleRequestBody(),
            "&chl=c_a2.zlt_c&chl=c_b1.zlt_c&chl=c_a1.zlt_c&chl=2026-12-21_a1.zlt_l&chl=2026-12-21_b1.zlt_l"
            "&chl=2026-12-28_a2.zlt_l");

  // Here both weeks of A name the channel file "chanA", so it is requested once; both bodies fit
  // each new channel file going in front of those already listed and a repeated one being skipped
  // (a1, then b1 in front, then a2 in front; chanA, then chanB in front, then chanA skipped).
  ChannelChoice same;
  same.BuildFromOffers({"A=2026-12-21_a%chanA00000012345", "B=2026-12-21_b%chanB00000012345",
                        "A=2026-12-28_a%chanA00000012345"},
                       LoadedSet{}, kEarlyToday);
  same.CheckAllEnabled(true);
  EXPECT_EQ(same.ScheduleRequestBody(),
            "&chl=chanB.zlt_c&chl=chanA.zlt_c&chl=2026-12-21_a.zlt_l&chl=2026-12-21_b.zlt_l&chl=2026-12-28_a.zlt_l");
}

TEST(ChannelChoiceTest, CheckingFollowsTheEnabledStates) {
  LoadedSet loaded;
  loaded.names = {"Loaded"};
  loaded.name_weeks = {"Loaded=2026-12-21"};
  ChannelChoice choice;
  choice.BuildFromOffers({Offer("Loaded", "2026-12-21", "l"), Offer("New", "2026-12-21", "n"),
                          Offer("Next", "2026-12-21", "x")},
                         loaded, kEarlyToday);
  // heading, Loaded (disabled), New, Next
  EXPECT_FALSE(choice.SetChecked(0, true));
  // SetChecked returns false and changes nothing for the heading, for the disabled entry and,
  // below, for index 4, past the last of the four entries.
  EXPECT_FALSE(choice.SetChecked(1, false));
  EXPECT_FALSE(choice.SetChecked(4, true));
  EXPECT_FALSE(choice.AnyChosen());  // a disabled checked entry does not count
  // True only when an enabled entry takes the change; after it Next alone is requested.
  EXPECT_TRUE(choice.SetChecked(3, true));
  EXPECT_TRUE(choice.AnyChosen());
  EXPECT_EQ(choice.ScheduleRequestBody(), "&chl=c_x.zlt_c&chl=2026-12-21_x.zlt_l");

  // CheckAllEnabled touches only enabled entries: the heading stays unchecked and the disabled
  // Loaded keeps its check through both calls.
  choice.CheckAllEnabled(true);
  EXPECT_EQ(Rows(choice), (std::vector<Row>{{"21.12.2026 - 27.12.2026", false, false},
                                            {"Loaded", true, false},
                                            {"New", true, true},
                                            {"Next", true, true}}));
  choice.CheckAllEnabled(false);
  EXPECT_EQ(Rows(choice), (std::vector<Row>{{"21.12.2026 - 27.12.2026", false, false},
                                            {"Loaded", true, false},
                                            {"New", false, true},
                                            {"Next", false, true}}));
  EXPECT_FALSE(choice.AnyChosen());
  // Clear removes every entry, headings included.
  choice.Clear();
  EXPECT_TRUE(choice.entries().empty());
}

TEST(ChannelChoiceTest, AnOfferThatCannotBeReadRefusesTheAnswerAndLeavesTheListEmpty) {
  // The good offer is read first, so an empty list after each refusal shows that an error discards
  // the entries already built, not only the bad line.
  const std::string good = Offer("A", "2026-12-21", "a");
  // With the 11-character tail cut off, "B=2026-12-00000012345" leaves "B=2026-12-" (date cut),
  // "B=2026-12-2100000012345" leaves "B=2026-12-21" (nothing after the date), and in
  // "B=2026-12-21_b0000%012345" the only "%" lies inside the tail.
  const struct {
    const char* name;
    std::string line;
  } kCases[] = {
      {"month not a number", "B=2026-1x-21_b%c_b00000012345"},
      {"no such day", "B=2026-02-30_b%c_b00000012345"},
      {"date cut by the tail", "B=2026-12-00000012345"},
      {"nothing between the date and the tail", "B=2026-12-2100000012345"},
      {"shorter than the tail", "B=1"},
      {"no percent sign", "B=2026-12-21_b_c_b00000012345"},
      {"percent sign only in the tail", "B=2026-12-21_b0000%012345"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ChannelChoice choice;
    try {
      choice.BuildFromOffers({good, c.line}, LoadedSet{}, kEarlyToday);
      ADD_FAILURE() << "accepted";
    } catch (const ServerAnswerError& e) {
      // The same wrong-answer text the protocol parser gives, whatever the fault in the line.
      EXPECT_EQ(std::string(e.what()), W("Сервер вернул неправильную информацию."));
    }
    EXPECT_TRUE(choice.entries().empty());
  }
}

TEST(ChannelChoiceTest, FileChannelsShowTheirNamesUnderTheFilesWeek) {
  ChannelChoice choice;
  choice.AddWeekHeading(EncodeDate(2026, 12, 21));
  // An enabled file channel takes the check state it is given; a disabled one shows checked
  // whatever it is given, as Loaded does below.
  choice.AddFileChannel("Known", true, true);
  choice.AddFileChannel("Unknown", false, true);
  choice.AddFileChannel("Loaded", false, false);  // loaded channels exist: kept checked
  EXPECT_EQ(Rows(choice), (std::vector<Row>{{"21.12.2026 - 27.12.2026", false, false},
                                            {"Known", true, true},
                                            {"Unknown", false, true},
                                            {"Loaded", true, false}}));
  EXPECT_FALSE(choice.entries()[3].IsHeading());
  // Known is checked and enabled, so something counts as chosen even though the request body stays
  // empty.
  EXPECT_TRUE(choice.AnyChosen());
  EXPECT_EQ(choice.ScheduleRequestBody(), "");  // nothing of a file is requested
}

// The loaded set of a database into which a server reply has put two
// channels, one of them for two weeks.
TEST(ChannelChoiceTest, LoadedChannelsComeFromTheWeekRecords) {
  test::TempDir dir;
  const std::string file = dir.File("tvbase.zlt");
  // A fresh database from the template; whatever it already holds as loaded is kept in before, so
  // the test depends only on what the import adds.
  WriteTvTemplate(file, false);
  TTVBase db;
  ASSERT_TRUE(db.OpenFile(file, std::string(kTvAccessWord)));
  const LoadedSet before = LoadedChannels(db);

  const TDateTime w1 = EncodeDate(2027, 1, 4), w2 = EncodeDate(2027, 1, 11);
  const std::string one = W("Первый"), two = "Second";
  std::string reply;
  for (const std::string& name : {one, two}) AppendChannel(reply, ChannelRecord{name, "", "", "", ""});
  // Times are TDateTime days, so w1 + 0.5 is noon on Monday 4 January and w2 + 6.9 is late on
  // Sunday 17 January, still the week of 11 January; one thus gets programmes in two weeks, two in
  // one.
  AppendProgrammes(reply, one, {ProgrammeRecord{w1 + 0.5, w1 + 0.6, 1, "a", ""}});
  AppendProgrammes(reply, one, {ProgrammeRecord{w2 + 2.5, w2 + 2.6, 1, "b", ""}});
  AppendProgrammes(reply, two, {ProgrammeRecord{w2 + 6.9, w2 + 6.95, 1, "c", ""}});
  UpdateSession session(&db);
  session.TakeReply(reply);
  session.RunImport(0);
  ASSERT_EQ(session.import_error(), "");

  LoadedSet expected = before;
  expected.names.insert({one, two});
  // Each week record appears as the name, "=" and the week's Monday in yyyy-mm-dd form.
  expected.name_weeks.insert({one + "=2027-01-04", one + "=2027-01-11", two + "=2027-01-11"});
  const LoadedSet after = LoadedChannels(db);
  EXPECT_EQ(after.names, expected.names);
  EXPECT_EQ(after.name_weeks, expected.name_weeks);
}

}  // namespace
}  // namespace zlt
