// The pending-change workspace against a plain model: entries found by OID
// and level through the table's growth, each level's sets handed over once,
// and a cleared workspace that starts afresh.
#include "engine/temp_objects.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

namespace zlt {
namespace {

std::unique_ptr<TTempObj> Entry(Oid oid, int level, std::string data) {
  auto e = std::make_unique<TTempObj>();
  e->oid = oid;
  e->level = level;
  e->data = std::move(data);
  return e;
}

TEST(TempObjects, AgreesWithAModelThroughGrowthAndClearing) {
  std::mt19937 rng(7);
  TTempObjects work;
  for (int round = 0; round < 3; ++round) {
    std::map<std::pair<Oid, int>, std::string> model;
    // OIDs of few pages and many slots, as the file hands them out, so the
    // table's hash must spread values that differ in their high bits only.
    std::uniform_int_distribution<uint32_t> page(1, 40), slot(1, 1310);
    std::uniform_int_distribution<int> level(1, 3);
    for (int i = 0; i < 20000; ++i) {
      const Oid oid = MakeOid(page(rng), slot(rng));
      const int l = level(rng);
      const std::string data = std::to_string(i);
      work.Put(Entry(oid, l, data));
      model[{oid, l}] = data;
    }
    for (const auto& [key, data] : model) {
      const TTempObj* at = work.AtLevel(key.first, key.second);
      ASSERT_NE(at, nullptr);
      EXPECT_EQ(at->data, data);
      // Latest: the highest level holding the OID.
      int top = 0;
      for (int l = 1; l <= 3; ++l)
        if (model.count({key.first, l})) top = l;
      EXPECT_EQ(work.Latest(key.first, 3), work.AtLevel(key.first, top));
    }
    EXPECT_EQ(work.Latest(MakeOid(41, 1), 3), nullptr);  // a page never used
    // Each level lists exactly its sets, once each.
    for (int l = 3; l >= 1; --l) {
      std::set<Oid> expected, listed;
      for (const auto& [key, data] : model)
        if (key.second == l) expected.insert(key.first);
      const std::vector<TTempObjSet*> sets = work.TakeLevel(l);
      for (TTempObjSet* s : sets) listed.insert(s->oid);
      EXPECT_EQ(listed.size(), sets.size());
      EXPECT_EQ(listed, expected);
      EXPECT_TRUE(work.TakeLevel(l).empty());
    }
    work.Clear();
    EXPECT_TRUE(work.Empty());
    EXPECT_EQ(work.Latest(model.begin()->first.first, 3), nullptr);
  }
}

TEST(TempObjects, EnteredListsASetForTheLevelBelow) {
  TTempObjects work;
  TTempObj& e = work.Put(Entry(MakeOid(5, 1), 2, "x"));
  std::vector<TTempObjSet*> two = work.TakeLevel(2);
  ASSERT_EQ(two.size(), 1u);
  two[0]->by_level[0] = std::move(two[0]->by_level[1]);
  work.Entered(two[0], 1);
  EXPECT_EQ(work.TakeLevel(1), two);
  EXPECT_EQ(work.AtLevel(MakeOid(5, 1), 1), &e);
  EXPECT_THROW(work.Put(Entry(kNullOid, 1, "")), std::invalid_argument);
}

}  // namespace
}  // namespace zlt
