// Compaction of the guide's own database: the template with a reminder
// whose programme was deleted, one whose programme stays, and strings
// nobody references. The copy opens as a TV database (the signature and
// schema came along) with the same channels, programmes and weeks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/compressor.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/tests/test_util.h"
#include "engine/user_object.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"

namespace zlt {
namespace {

struct Chanel {
  std::string name;
  std::string logo;
  std::vector<std::string> descs;  // of its programmes, in list order
  bool operator==(const Chanel&) const = default;
};

// The channels as the guide reads them; every programme must name its
// channel back.
std::vector<Chanel> ReadChanels(TTVBase& db) {
  std::vector<Chanel> out;
  for (Oid c_oid : db.lChanel().ElementOids()) {
    auto c = LoadTvObject<tChanel>(db, c_oid);
    Chanel ch{c->name, c->logo->data(), {}};
    for (Oid p_oid : c->List->ElementOids()) {
      auto p = LoadTvObject<tPer>(db, p_oid);
      EXPECT_EQ(p->chanel->target(), c_oid);
      ch.descs.push_back(p->desc);
    }
    out.push_back(std::move(ch));
  }
  return out;
}

TEST(TvCompress, TemplateKeepsItsContentAndLosesTheDeletedProgramme) {
  test::TempDir dir;
  const std::string file = dir.File("tvbase.zlt");
  const std::string word(kTvAccessWord);
  WriteTvTemplate(file, false);

  std::vector<Chanel> expected;
  {
    TTVBase db;
    ASSERT_TRUE(db.OpenFile(file, word));
    Oid chanel = db.lChanel().ElementOids()[0];
    std::vector<Oid> pers = LoadTvObject<tChanel>(db, chanel)->List->ElementOids();
    ASSERT_GE(pers.size(), 2u);
    for (Oid per : {pers[0], pers[1]}) {
      tAlarm a(&db);
      a.owner->SetTargetOnly(chanel);
      a.per->SetTargetOnly(per);
      a.CreatePersistent();
      db.lAlarm().Append(a);
    }
    db.DeleteByOid(pers[0]);
    for (int i = 0; i < 200; ++i) {
      Oid garbage = kNullOid;
      WriteString(db, garbage, "nobody refers to this text " + std::to_string(i));
    }
    expected = ReadChanels(db);
    db.CloseFile(true);
  }
  const uint64_t size_before = test::FileSize(file);

  TqdbCompressor compressor(file, word);
  ASSERT_TRUE(compressor.Run(nullptr, nullptr, nullptr, nullptr)) << compressor.ErrorText();
  EXPECT_LT(test::FileSize(file), size_before);
  EXPECT_EQ(test::FileSize(dir.File("tvbase.bak")), size_before);

  TTVBase db;
  ASSERT_TRUE(db.OpenFile(file, word));
  EXPECT_EQ(ReadChanels(db), expected);
  std::vector<Oid> chanels = db.lChanel().ElementOids();
  std::vector<Oid> alarms = db.lAlarm().ElementOids();
  ASSERT_EQ(alarms.size(), 2u);
  auto gone = LoadTvObject<tAlarm>(db, alarms[0]);
  EXPECT_EQ(gone->per->target(), kNullOid);
  EXPECT_EQ(gone->owner->target(), chanels[0]);
  auto kept = LoadTvObject<tAlarm>(db, alarms[1]);
  EXPECT_EQ(kept->per->target(), LoadTvObject<tChanel>(db, chanels[0])->List->ElementOids()[0]);
  ASSERT_EQ(db.lUpdates().Count(), 1);
  auto week = LoadTvObject<tUpdates>(db, db.lUpdates().ElementOids()[0]);
  EXPECT_EQ(week->lUpdated->ElementOids(), chanels);
  EXPECT_EQ(week->memoTexts->lines(), (TextArray{" "}));
}

}  // namespace
}  // namespace zlt
