// The end of a channel's programme list: the programmes from a start on,
// read backwards from the last one, and the list put back in start order
// after an append.
#include "tvdata/programme_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/tests/test_util.h"
#include "tvdata/tv_schema.h"
#include "tvdata/tv_settings.h"

namespace zlt {
namespace {

class ProgrammeOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("order.zlt");
    CreateEmptyTvDatabase(file_);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
    tChanel c(&db_);
    c.name = "One";
    c.CreatePersistent();
    db_.lChanel().Append(c);
    channel_ = c.oid();
  }
  void Append(const std::vector<double>& begins) {
    auto c = LoadTvObject<tChanel>(db_, channel_);
    for (double b : begins) {
      tPer p(&db_);
      p.dBegin = b;
      p.dEnd = b + 0.5;
      p.CreatePersistent();
      c->List->Append(p);
    }
  }
  std::vector<double> Begins() {
    std::vector<double> out;
    for (Oid p : LoadTvObject<tChanel>(db_, channel_)->List->ElementOids())
      out.push_back(LoadTvObject<tPer>(db_, p)->dBegin);
    return out;
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
  Oid channel_ = kNullOid;
};

TEST_F(ProgrammeOrderTest, ProgrammesFromReadsTheEndUpToTheFirstEarlierStart) {
  struct Case {
    std::vector<double> list;
    double from;
    bool in_order;
    std::vector<double> expected;  // starts of the programmes found, list order
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 4, 5}, 3, true, {3, 4, 5}},
      {{1, 2, 3, 4, 5}, 0, true, {1, 2, 3, 4, 5}},
      {{1, 2, 3, 4, 5}, 9, true, {}},
      {{1, 2, 2, 3}, 2, true, {2, 2, 3}},
      {{}, 1, true, {}},
      // Disorder before the first earlier start is not read.
      {{1, 5, 2, 3, 4}, 2.5, true, {3, 4}},
      // Disorder in the part read: the caller must read the whole list.
      {{1, 2, 3, 5, 4}, 2.5, false, {}},
      {{1, 2, 6, 3, 4}, 3, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list) + " from " + std::to_string(c.from));
    auto ch = LoadTvObject<tChanel>(db_, channel_);
    ch->List->ClearList();
    Append(c.list);
    ch = LoadTvObject<tChanel>(db_, channel_);
    const std::vector<Oid> oids = ch->List->ElementOids();
    const auto found = ProgrammesFrom(db_, *ch->List, c.from);
    ASSERT_EQ(found.has_value(), c.in_order);
    if (!found) continue;
    std::vector<double> begins;
    for (const ProgrammeStart& p : *found) {
      begins.push_back(p.begin);
      // Each one is the list's element at its place from the end.
      EXPECT_EQ(p.oid, oids[oids.size() - found->size() + size_t(&p - found->data())]);
      EXPECT_EQ(LoadTvObject<tPer>(db_, p.oid)->dBegin, p.begin);
    }
    EXPECT_EQ(begins, c.expected);
  }
}

TEST_F(ProgrammeOrderTest, AppendedProgrammesArePutInStartOrder) {
  struct Case {
    std::vector<double> old_part, appended, expected;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3}, {4, 5}, {1, 2, 3, 4, 5}},
      {{1, 2, 3}, {3, 5}, {1, 2, 3, 3, 5}},
      {{}, {3, 1, 2}, {1, 2, 3}},
      {{1, 2, 3}, {5, 4}, {1, 2, 3, 4, 5}},
      {{1, 3, 5}, {2, 4}, {1, 2, 3, 4, 5}},
      {{1, 2}, {}, {1, 2}},
      // An old part out of order is left as it is while the appended
      // programmes follow its last one in order, and sorted with them
      // otherwise.
      {{3, 1}, {4}, {3, 1, 4}},
      {{3, 1}, {2}, {3, 1, 2}},
      {{3, 1}, {0.5}, {0.5, 1, 3}},
      {{3, 1}, {5, 4}, {1, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.old_part) + " + " + ::testing::PrintToString(c.appended));
    LoadTvObject<tChanel>(db_, channel_)->List->ClearList();
    Append(c.old_part);
    Append(c.appended);
    auto ch = LoadTvObject<tChanel>(db_, channel_);
    db_.BeginLevel();
    PutNewProgrammesInOrder(db_, *ch->List, int(c.old_part.size()));
    db_.CommitLevel();
    EXPECT_EQ(Begins(), c.expected);
  }
}

}  // namespace
}  // namespace zlt
