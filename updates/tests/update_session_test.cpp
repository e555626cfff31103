// The update session over the template database: an update file scanned,
// the choice from the checking rules and changed, the import with the week
// record; a second scan sees what was loaded; cancelling; a server reply.
#include "updates/update_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/tests/test_util.h"
#include "tvdata/tv_check.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"
#include "tvdata/weeks.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/records.h"
#include "updates/tests/update_test_util.h"

namespace zlt {
namespace {

// Shorthand for cp1251 text, the encoding in which channel names and texts are stored.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

class UpdateSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh template database in its own temporary directory. The names of its
    // channels are recorded because the update data are built around them.
    file_ = dir_.File("tvbase.zlt");
    WriteTvTemplate(file_, false);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
    for (Oid oid : db_.lChanel().ElementOids()) known_.push_back(LoadTvObject<tChanel>(db_, oid)->name);
    // The tests below assume exactly two known channels.
    ASSERT_EQ(known_.size(), 2u);
  }
  // An update file for the next week: the two known channels and a new one,
  // each described and with two programmes.
  std::string NextWeekFile() const {
    std::string data = EncodeUpdateHeader(next_monday_, "account");
    for (const std::string& name : {known_[0], known_[1], new_name_}) {
      AppendChannel(data, ChannelRecord{name, "http://site/", W("Описание"), "GIF89a", ""});
      // Times are fractions of a day after the Monday: 0.3 to 0.35 is 7:12 to 8:24, and 0.8 to 0.9
      // is 19:12 to 21:36.
      AppendProgrammes(data, name, {ProgrammeRecord{next_monday_ + 0.3, next_monday_ + 0.35, 1, W("Утро"), ""},
                                    ProgrammeRecord{next_monday_ + 0.8, next_monday_ + 0.9, 2, W("Вечер"), ""}});
    }
    return data;
  }
  struct Line {
    std::string name;
    bool checked, enabled;
    // The defaulted comparison lets a whole list of channel lines be checked in one EXPECT.
    bool operator==(const Line&) const = default;
  };
  static std::vector<Line> Lines(const UpdateSession& s) {
    std::vector<Line> lines;
    for (const ScannedChannel& c : s.channels()) lines.push_back({c.name, c.checked, c.enabled});
    return lines;
  }
  // A linear search by exact name that returns kNullOid when no channel has it.
  Oid ChannelNamed(const std::string& name) {
    for (Oid oid : db_.lChanel().ElementOids())
      if (LoadTvObject<tChanel>(db_, oid)->name == name) return oid;
    return kNullOid;
  }
  int ProgrammesOf(const std::string& name) {
    const Oid c = ChannelNamed(name);
    // -1 for a missing channel keeps it distinct from a channel with no programmes.
    return c == kNullOid ? -1 : LoadTvObject<tChanel>(db_, c)->List->Count();
  }
  // Names of the channels listed as updated in a week record, in the list's order.
  std::vector<std::string> LoadedIn(Oid week_record) {
    std::vector<std::string> names;
    for (Oid c : LoadTvObject<tUpdates>(db_, week_record)->lUpdated->ElementOids())
      names.push_back(LoadTvObject<tChanel>(db_, c)->name);
    return names;
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
  std::vector<std::string> known_;
  const std::string new_name_ = W("Новый канал");
  const TDateTime next_monday_ = EncodeDate(2026, 12, 21);
};

TEST_F(UpdateSessionTest, ScanChooseImport) {
  UpdateSession session(&db_);
  session.ScanData(NextWeekFile());
  EXPECT_FALSE(session.is_reply());
  EXPECT_EQ(session.week(), next_monday_);
  // The checking rules: the channels the database has are checked.
  EXPECT_EQ(Lines(session), (std::vector<Line>{{known_[0], true, true}, {known_[1], true, true}, {new_name_, false, true}}));

  ASSERT_TRUE(session.SetChecked(1, false));
  ASSERT_TRUE(session.SetChecked(2, true));
  // Index 3 is past the three lines, so SetChecked reports false.
  EXPECT_FALSE(session.SetChecked(3, true));
  // TakesPart follows the checked flags that were just changed.
  EXPECT_TRUE(session.TakesPart(known_[0]));
  EXPECT_FALSE(session.TakesPart(known_[1]));
  EXPECT_TRUE(session.TakesPart(new_name_));

  const int before0 = ProgrammesOf(known_[0]), before1 = ProgrammesOf(known_[1]);
  std::vector<std::string> reports;
  int last_percent = -1;
  // The 4 becomes the zone of any channel the import creates, as checked below.
  session.RunImport(4, [&](const std::string& text, int percent) {
    reports.push_back(Cp1251ToUtf8(text));
    last_percent = percent;
  });
  EXPECT_TRUE(session.import_finished());
  EXPECT_EQ(session.import_error(), "");
  EXPECT_FALSE(session.cancelled());
  ASSERT_EQ(reports.size(), 5u);  // two channel descriptions, two weeks of programmes, the end
  EXPECT_EQ(reports.back(), "Добавление выбранных каналов закончено.");
  EXPECT_EQ(last_percent, 100);

  // Only checked channels are imported. The unchecked known channel keeps its count, and the new
  // channel is created with its two programmes.
  EXPECT_EQ(ProgrammesOf(known_[0]), before0 + 2);
  EXPECT_EQ(ProgrammesOf(known_[1]), before1);
  EXPECT_EQ(ProgrammesOf(new_name_), 2);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, ChannelNamed(new_name_))->zone, 4);
  ASSERT_NE(session.week_record(), kNullOid);
  EXPECT_EQ(session.week_record(), FindWeekRecord(db_, next_monday_));
  // The week record lists exactly the imported channels, in block order.
  EXPECT_EQ(LoadedIn(session.week_record()), (std::vector<std::string>{known_[0], new_name_}));
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});

  // One import per session.
  EXPECT_THROW(session.RunImport(4), std::logic_error);
}

TEST_F(UpdateSessionTest, ASecondScanDisablesWhatIsLoaded) {
  {
    UpdateSession first(&db_);
    first.ScanData(NextWeekFile());
    first.RunImport(4);  // the default: the two known channels
  }
  UpdateSession second(&db_);
  second.ScanData(NextWeekFile());
  // Both known channels are now loaded for the week, so they stay checked but are disabled. The
  // new channel is unchanged.
  EXPECT_EQ(Lines(second), (std::vector<Line>{{known_[0], true, false}, {known_[1], true, false}, {new_name_, false, true}}));
  // A disabled line refuses a change to its flag and takes no part even though it is checked.
  EXPECT_FALSE(second.SetChecked(0, false));
  EXPECT_FALSE(second.TakesPart(known_[0]));
  EXPECT_TRUE(second.SetChecked(2, true));
  EXPECT_TRUE(second.TakesPart(new_name_));
}

// Data handed over open, imported again with `reload` while block hooks
// work inside each block's transaction: what a hook writes goes with its
// block, and a hook that throws rolls its block back and ends the run.
TEST_F(UpdateSessionTest, OpenDataWithBlockHooks) {
  PlainUpdate plain;
  plain.week = next_monday_;
  for (const std::string& name : {known_[0], known_[1]}) {
    plain.blocks.push_back({BlockKind::kChannel, "", EncodeChannelRecord({name, "http://site/", W("Описание"), "", ""})});
    plain.blocks.push_back({BlockKind::kProgrammes, name,
                            EncodeProgrammes({ProgrammeRecord{next_monday_ + 0.3, next_monday_ + 0.35, 1, W("Утро"), ""}})});
  }
  const int before0 = ProgrammesOf(known_[0]), before1 = ProgrammesOf(known_[1]);
  std::vector<std::string> calls;
  {
    UpdateSession session(&db_);
    session.ScanPlain(plain);
    // The first hook receives the channel's oid and must run inside an open transaction, which
    // db_.Level() above zero shows. The second hook only records the call.
    session.SetBlockHooks({[&](Oid c, const std::string& name) {
                             EXPECT_EQ(c, ChannelNamed(name));
                             EXPECT_GT(db_.Level(), 0);
                             calls.push_back("before " + name);
                           },
                           [&](Oid, const std::string& name) { calls.push_back("after " + name); }});
    session.RunImport(4);
    EXPECT_EQ(session.import_error(), "");
    EXPECT_EQ(LoadedIn(session.week_record()), known_);
  }
  // One before/after pair per channel, in block order.
  EXPECT_EQ(calls, (std::vector<std::string>{"before " + known_[0], "after " + known_[0], "before " + known_[1],
                                             "after " + known_[1]}));
  EXPECT_EQ(ProgrammesOf(known_[0]), before0 + 1);

  // Loaded for the week now: a plain scan disables them, `reload` keeps
  // them in; the second channel's hook throws after its first one wrote.
  UpdateSession plain_again(&db_);
  plain_again.ScanPlain(plain);
  EXPECT_FALSE(plain_again.channels()[0].enabled);
  UpdateSession again(&db_);
  // The third argument is reload, which keeps channels already loaded for the week enabled.
  again.ScanPlain(plain, {}, true);
  EXPECT_TRUE(again.channels()[0].enabled && again.channels()[1].enabled);
  // The hook stores a new site first and only then throws for the second channel, so the rollback
  // has a write to undo.
  again.SetBlockHooks({[&](Oid c, const std::string& name) {
                         auto channel = LoadTvObject<tChanel>(db_, c);
                         channel->site = "http://hooked/";
                         channel->Store();
                         if (name == known_[1]) throw std::runtime_error("refused");
                       },
                       {}});
  again.RunImport(4);
  // The exception's text becomes the import error.
  EXPECT_EQ(again.import_error(), "refused");
  // The first channel's block committed, so its programmes grew again and the hooked site stayed.
  // The second channel's block was rolled back together with the hook's write, so it keeps the
  // first run's count and site.
  EXPECT_EQ(ProgrammesOf(known_[0]), before0 + 2);
  EXPECT_EQ(ProgrammesOf(known_[1]), before1 + 1);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, ChannelNamed(known_[0]))->site, "http://hooked/");
  EXPECT_EQ(LoadTvObject<tChanel>(db_, ChannelNamed(known_[1]))->site, "http://site/");
}

TEST_F(UpdateSessionTest, CancelStopsTheImportBetweenBlocks) {
  const int before0 = ProgrammesOf(known_[0]), before1 = ProgrammesOf(known_[1]);
  UpdateSession session(&db_);
  session.ScanData(NextWeekFile());
  int reports = 0;
  // Asked while the first channel's programmes are being written: that block
  // is rolled back, nothing after it is read.
  session.RunImport(4, [&](const std::string& text, int) {
    // The second report is for the first channel's programmes. Its description was reported first.
    if (++reports == 2) {
      EXPECT_EQ(Cp1251ToUtf8(text), "Добавляется программа передач для канала " + Cp1251ToUtf8(known_[0]) + "...");
      session.Cancel();
    }
  });
  EXPECT_TRUE(session.import_finished());
  EXPECT_TRUE(session.cancelled());
  EXPECT_EQ(session.import_error(), "");
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(ProgrammesOf(known_[0]), before0);
  EXPECT_EQ(ProgrammesOf(known_[1]), before1);
  // Level 0 shows that the cancelled block's transaction was closed.
  EXPECT_EQ(db_.Level(), 0);
  // Nothing was recorded for the week: it has no record.
  EXPECT_EQ(session.week_record(), kNullOid);
  EXPECT_EQ(FindWeekRecord(db_, next_monday_), kNullOid);
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

TEST_F(UpdateSessionTest, CancelledInTheWorkerThread) {
  UpdateSession session(&db_);
  session.ScanData(NextWeekFile());
  const int before0 = ProgrammesOf(known_[0]);
  bool finished = false;
  // Asked at the first channel description: the description is stored, the
  // programmes after it are not read.
  session.StartImport(4, [&](const std::string&, int) { session.Cancel(); }, [&] { finished = true; });
  // finished is read only after WaitForImport returns.
  session.WaitForImport();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(session.import_finished());
  EXPECT_TRUE(session.cancelled());
  // The first channel's programmes were not added.
  EXPECT_EQ(ProgrammesOf(known_[0]), before0);
  EXPECT_EQ(db_.Level(), 0);
}

TEST_F(UpdateSessionTest, AServerReplyImportsEveryChannelIntoItsWeek) {
  std::string reply;
  // A reply carries no header. Its one programmes block starts 2.5 days after the Monday, which is
  // Wednesday at noon.
  AppendProgrammes(reply, known_[1], {ProgrammeRecord{next_monday_ + 2.5, next_monday_ + 2.6, 0, W("Среда"), ""}});
  const int before = ProgrammesOf(known_[1]);
  UpdateSession session(&db_);
  session.TakeReply(reply);
  EXPECT_TRUE(session.is_reply());
  EXPECT_TRUE(session.channels().empty());
  // A reply has no channel list, yet the channel it names takes part.
  EXPECT_TRUE(session.TakesPart(known_[1]));
  session.RunImport(4);
  // The session itself has no week record, while the import still writes a record for next_monday_
  // that lists the channel.
  EXPECT_EQ(session.week_record(), kNullOid);
  EXPECT_EQ(ProgrammesOf(known_[1]), before + 1);
  const Oid week = FindWeekRecord(db_, next_monday_);
  ASSERT_NE(week, kNullOid);
  EXPECT_EQ(LoadedIn(week), std::vector<std::string>{known_[1]});
}

// Data the import would stop on part-way are refused before the import:
// a file by its scan, a server reply when it is taken. Nothing is imported.
TEST_F(UpdateSessionTest, DataWithADamagedBlockAreRefusedWhole) {
  std::string bad_crc = CompressContainer(EncodeProgrammes({ProgrammeRecord{next_monday_ + 1.3, next_monday_ + 1.4, 0, "x", ""}}));
  bad_crc[8] ^= 1;
  struct Damage {
    const char* name;
    std::function<void(std::string&)> append;  // after a good block
    UpdateError::Kind kind;
  };
  const Damage damages[] = {
      {"a container failing its CRC", [&](std::string& d) { AppendProgrammesBlock(d, known_[1], bad_crc); },
       UpdateError::Kind::kCrc},
      {"a programme ending before it begins",
       [&](std::string& d) {
         AppendProgrammes(d, known_[1], {ProgrammeRecord{next_monday_ + 1.4, next_monday_ + 1.3, 0, "x", ""}});
       },
       UpdateError::Kind::kFormat},
  };
  for (const Damage& damage : damages) {
    for (bool reply : {false, true}) {
      SCOPED_TRACE(std::string(damage.name) + (reply ? ", server reply" : ", update file"));
      // A reply is the same blocks without the header.
      std::string data = reply ? std::string() : EncodeUpdateHeader(next_monday_, "account");
      // A good block comes first, so the damage is found only if every block is checked before the
      // data are taken.
      AppendProgrammes(data, known_[0], {ProgrammeRecord{next_monday_ + 0.3, next_monday_ + 0.35, 1, W("Утро"), ""}});
      damage.append(data);
      const int before0 = ProgrammesOf(known_[0]);
      UpdateSession session(&db_);
      const std::optional<UpdateError> error =
          testing::ErrorOf([&] { reply ? session.TakeReply(data) : session.ScanData(data); });
      ASSERT_TRUE(error);
      EXPECT_EQ(error->kind(), damage.kind);
      // After the refusal the session holds no data and an import attempt throws, leaving the
      // programmes and the week records untouched.
      EXPECT_FALSE(session.has_data());
      EXPECT_THROW(session.RunImport(4), std::logic_error);
      EXPECT_EQ(ProgrammesOf(known_[0]), before0);
      EXPECT_EQ(FindWeekRecord(db_, next_monday_), kNullOid);
    }
  }
}

TEST_F(UpdateSessionTest, ScanErrorsAndMisuse) {
  UpdateSession session(&db_);
  const std::optional<UpdateError> error = testing::ErrorOf([&] { session.ScanData("not an update file"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), UpdateError::Kind::kFormat);
  EXPECT_FALSE(session.has_data());
  EXPECT_THROW(session.RunImport(4), std::logic_error);  // nothing to import

  // Without a database the scan still lists the channels but checks none, and an import is
  // refused.
  UpdateSession without_db(nullptr);
  without_db.ScanData(NextWeekFile());
  EXPECT_EQ(Lines(without_db), (std::vector<Line>{{known_[0], false, true}, {known_[1], false, true}, {new_name_, false, true}}));
  EXPECT_THROW(without_db.RunImport(4), std::logic_error);
}

}  // namespace
}  // namespace zlt
