/*
 * Exercises tRamLst through its public calls: records and empty slots, child lists, marks, the
 * running total, sorts by several key types, Find and CopyTo. Small helpers pack keys into records
 * and read back the first byte of each slot, so an expected order is written as a string of ids.
 * The cases pin down that out-of-range indexes are ignored, that children and marks move with
 * their items, and how short or missing records place under each sort.
 */
#include "tvdata/ram_lst.h"

#include <gtest/gtest.h>

#include <random>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/le_bytes.h"

namespace zlt {
namespace {

// Key encodings, as a view would pack them into its records.
std::string I32(int32_t v) {
  // Stores the two's-complement bit pattern, so -1 packs like 0xFFFFFFFF, and the int32 sort must
  // read it as signed.
  std::string s;
  AppendU32(s, static_cast<uint32_t>(v));
  return s;
}
std::string U32(uint32_t v) {
  std::string s;
  AppendU32(s, v);
  return s;
}
std::string F64(double v) {
  std::string s;
  AppendF64(s, v);
  return s;
}
// One length byte, then the text; only texts under 256 bytes fit.
std::string Short(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}
std::string Byte(uint8_t v) { return std::string(1, static_cast<char>(v)); }

// Sort test records: an id byte, a filler byte, then the key at offset 2.
constexpr uint32_t kKeyAt = 2;
// Rec('1', Short("b")) gives the bytes '1', '.', 1, 'b'.
std::string Rec(char id, const std::string& key) { return std::string{id, '.'} + key; }

// Returns the index the record was given.
int Add(tRamLst& list, const std::string& bytes) {
  return list.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string Bytes(const tRamLst& list, int index) {
  std::vector<uint8_t> out;
  list.Get(index, out);
  return {out.begin(), out.end()};
}

// The id bytes of the slots in order, '_' for an empty slot.
std::string Ids(const tRamLst& list) {
  std::string ids;
  for (int i = 0; i < list.Count(); ++i) {
    const tRamLstItem* item = list.Item(i);
    // Reads the first byte, so callers here only pass lists whose records are non-empty.
    ids += item != nullptr ? static_cast<char>(item->data()[0]) : '_';
  }
  return ids;
}

// Gives slot `index` a child list holding the single record `bytes`.
void AddChild(tRamLst& list, int index, const std::string& bytes) {
  // Uses the pointer that SetChild returns. For an out-of-range index that pointer is null, so
  // this helper is only called in range.
  Add(*list.SetChild(index, std::make_unique<tRamLst>()), bytes);
}

std::string ChildText(const tRamLst& list, int index) {
  const tRamLst* child = list.Child(index);
  return child == nullptr ? "-" : Bytes(*child, 0);
}

TEST(RamLst, NewListIsEmpty) {
  tRamLst list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.total(), 0u);
  EXPECT_EQ(list.last_found(), -1);
  EXPECT_FALSE(list.descending());
}

TEST(RamLst, GetOutsideOrOnEmptySlotCopiesNothing) {
  tRamLst list;
  Add(list, "abc");
  list.AppendEmpty();
  for (int index : {-1, 1, 2}) {
    SCOPED_TRACE(index);
    uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Both Get overloads return 0 for an out-of-range index or an empty slot, and leave the
    // destination untouched.
    EXPECT_EQ(list.Get(index, buf), 0u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), std::vector<uint8_t>(4, 0xEE));
    std::vector<uint8_t> vec = {1, 2};
    EXPECT_EQ(list.Get(index, vec), 0u);
    EXPECT_EQ(vec, (std::vector<uint8_t>{1, 2}));
  }
  uint8_t buf[4] = {};
  EXPECT_EQ(list.Get(0, buf), 3u);
  EXPECT_EQ(std::string(buf, buf + 3), "abc");
}

TEST(RamLst, TotalChargesSizePlusNinePerItem) {
  tRamLst list;
  Add(list, "abc");
  Add(list, "hello");
  Add(list, "");
  list.AppendEmpty();
  // 3 + 9, 5 + 9 and 0 + 9: an empty record is charged, an AppendEmpty slot is not.
  EXPECT_EQ(list.total(), 12u + 14u + 9u);

  std::vector<uint8_t> out;
  EXPECT_EQ(list.Take(1, out), 5u);
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
  // Take hands back the record and refunds its 5 + 9.
  EXPECT_EQ(list.total(), 12u + 9u);
  EXPECT_EQ(list.Count(), 3);

  list.Take(2, out);  // the empty slot goes, charging nothing back
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.total(), 12u + 9u);

  // Indexes 2 and -1 are out of range and ignored.
  list.Delete(2);
  list.Delete(-1);
  EXPECT_EQ(list.Count(), 2);
  list.Delete(0);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.total(), 0u);
}

TEST(RamLst, RecordsOfAnySizeComeBackWhole) {
  // Short records live inside their item, longer ones on the heap: both
  // sides of the boundary, through append, replace and copy.
  tRamLst list;
  std::vector<std::string> records;
  // 39, 40 and 41 straddle the inline/heap boundary. Each length gets its own letter pattern, so
  // swapped records stay distinguishable.
  for (size_t n : {0, 1, 39, 40, 41, 1000}) {
    std::string r;
    for (size_t i = 0; i < n; ++i) r += char('a' + (i * 7 + n) % 26);
    records.push_back(r);
    Add(list, r);
  }
  // Slot 2 grows from 39 to 1000 bytes, and slot 5 shrinks from 1000 to 39.
  list.Replace(2, records[5].data(), uint32_t(records[5].size()));
  list.Replace(5, records[2].data(), uint32_t(records[2].size()));
  std::swap(records[2], records[5]);
  tRamLst copy;
  list.CopyTo(copy);
  for (int i = 0; i < int(records.size()); ++i) {
    EXPECT_EQ(Bytes(list, i), records[size_t(i)]) << i;
    EXPECT_EQ(Bytes(copy, i), records[size_t(i)]) << i;
    EXPECT_EQ(list.Item(i)->size(), records[size_t(i)].size());
  }
}

TEST(RamLst, InsertInsideOrElseAppends) {
  struct Case {
    int start_count;
    int index;
    int expected_at;
  };
  // An index outside 0..Count-1 appends, and Insert returns the position it used.
  const Case cases[] = {
      {0, 0, 0}, {0, 5, 0}, {3, 0, 0}, {3, 2, 2}, {3, 3, 3}, {3, -1, 3}, {3, 9, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start_count << " items, insert at " << c.index);
    tRamLst list;
    for (int i = 0; i < c.start_count; ++i) {
      Add(list, std::string(1, static_cast<char>('a' + i)));
      AddChild(list, i, std::string(1, static_cast<char>('A' + i)));
    }
    EXPECT_EQ(list.Insert(c.index, "new", 3), c.expected_at);
    ASSERT_EQ(list.Count(), c.start_count + 1);
    EXPECT_EQ(Bytes(list, c.expected_at), "new");
    // The new slot gets no child; existing children shifted up with their items.
    EXPECT_EQ(list.Child(c.expected_at), nullptr);
    // Items and children after the new one moved up together.
    for (int i = c.expected_at + 1; i < list.Count(); ++i) {
      EXPECT_EQ(Bytes(list, i)[0] - 'a', ChildText(list, i)[0] - 'A');
    }
    // Each one-byte record costs 10 and "new" costs 12; children are not counted in the parent's
    // total.
    EXPECT_EQ(list.total(), static_cast<uint32_t>(c.start_count * 10 + 12));
  }
}

TEST(RamLst, MoveCarriesTheChild) {
  tRamLst list;
  for (char id : {'a', 'b', 'c', 'd'}) Add(list, std::string(1, id));
  AddChild(list, 0, "child of a");
  AddChild(list, 3, "child of d");

  // Move takes the item out and reinserts it at the target: 'a' from 0 to 2 gives "bcad".
  list.Move(0, 2);
  EXPECT_EQ(Ids(list), "bcad");
  EXPECT_EQ(ChildText(list, 2), "child of a");
  EXPECT_EQ(ChildText(list, 0), "-");

  list.Move(3, 0);
  EXPECT_EQ(Ids(list), "dbca");
  EXPECT_EQ(ChildText(list, 0), "child of d");
  EXPECT_EQ(ChildText(list, 3), "child of a");

  // An out-of-range source or target leaves the order unchanged.
  list.Move(0, 4);
  list.Move(-1, 0);
  EXPECT_EQ(Ids(list), "dbca");
}

TEST(RamLst, ReplaceKeepsTheMarkAndRecharges) {
  tRamLst list;
  Add(list, "abc");
  list.AppendEmpty();
  list.Mark(0);

  list.Replace(0, "longer", 6);
  EXPECT_EQ(Bytes(list, 0), "longer");
  EXPECT_TRUE(list.IsMarked(0));
  // 6 + 9; the empty slot still costs nothing.
  EXPECT_EQ(list.total(), 15u);

  list.Replace(1, "x", 1);
  EXPECT_EQ(Bytes(list, 1), "x");
  EXPECT_FALSE(list.IsMarked(1));
  // Filling the empty slot adds 1 + 9 and leaves it unmarked.
  EXPECT_EQ(list.total(), 25u);

  // Unlike Insert, Replace past the end does not append.
  list.Replace(2, "y", 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.total(), 25u);
}

TEST(RamLst, MarksOutsideTheListDoNothing) {
  tRamLst list;
  Add(list, "a");
  list.AppendEmpty();
  for (int index : {-1, 1, 2}) {
    list.Mark(index);
    EXPECT_FALSE(list.IsMarked(index)) << index;
  }
  list.Mark(0);
  EXPECT_TRUE(list.IsMarked(0));
  list.Unmark(0);
  EXPECT_FALSE(list.IsMarked(0));
}

TEST(RamLst, DeleteMarked) {
  tRamLst list;
  for (char id : {'a', 'b', 'c', 'd', 'e'}) Add(list, std::string(1, id));
  AddChild(list, 3, "child of d");
  list.Mark(1);
  list.Mark(2);
  list.Mark(4);
  // b, c and e go, and d's child follows d down to index 1; 20 is two one-byte records.
  list.DeleteMarked();
  EXPECT_EQ(Ids(list), "ad");
  EXPECT_EQ(ChildText(list, 1), "child of d");
  EXPECT_EQ(list.total(), 20u);

  list.Mark(0);
  list.Mark(1);
  list.DeleteMarked();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.total(), 0u);
}

TEST(RamLst, SortOrdersEachKeyType) {
  struct Case {
    const char* name;
    int key_type;
    std::vector<std::string> records;
    std::string expected_ids;
  };
  // String: "" < "a" < "ab" < "abc" < "b" < 0xE0. int32: min < -1 < 0 < 5. uint32: 1 < 0x80000000
  // < 0xFFFFFFFF. Number text: -2, 1,5, " 4 ", 9 and 10 by value, then "abc", "" and "12a" in
  // their old order. The length byte 9 in the cut-string case claims more than is there, so the
  // key read is "abd".
  const Case cases[] = {
      {"string, bytes unsigned, longer after its prefix",
       kRamKeyString,
       {Rec('1', Short("b")), Rec('2', Short("ab")), Rec('3', Short("abc")),
        Rec('4', Short("\xE0")), Rec('5', Short("a")), Rec('6', Short(""))},
       "652314"},
      {"string cut at the record's end",
       kRamKeyString,
       {Rec('1', "\x09" "abd"), Rec('2', Short("abcz"))},
       "21"},
      {"byte", kRamKeyByte, {Rec('1', Byte(200)), Rec('2', Byte(5)), Rec('3', Byte(255)),
                             Rec('4', Byte(0))}, "4213"},
      {"int32",
       kRamKeyInt32,
       {Rec('1', I32(-1)), Rec('2', I32(5)), Rec('3', I32(std::numeric_limits<int32_t>::min())),
        Rec('4', I32(0))},
       "3142"},
      {"int32, second code",
       kRamKeyInt32Alt,
       {Rec('1', I32(7)), Rec('2', I32(-7))},
       "21"},
      {"uint32",
       kRamKeyUInt32,
       {Rec('1', U32(0xFFFFFFFFu)), Rec('2', U32(1)), Rec('3', U32(0x80000000u))},
       "231"},
      {"number text: by value, numbers first, others keep their order",
       kRamKeyNumText,
       {Rec('1', Short("abc")), Rec('2', Short("10")), Rec('3', Short("9")),
        Rec('4', Short("")), Rec('5', Short("-2")), Rec('6', Short("1,5")),
        Rec('7', Short("12a")), Rec('8', Short(" 4 "))},
       "56832147"},
      {"date-time",
       kRamKeyDateTime,
       {Rec('1', F64(45000.75)), Rec('2', F64(45000.25)), Rec('3', F64(-1.5))},
       "321"},
      {"unknown key type changes nothing",
       7,
       {Rec('1', I32(3)), Rec('2', I32(1)), Rec('3', I32(2))},
       "123"},
      {"a date-time record too short for its key is neither greater nor less",
       kRamKeyDateTime,
       {Rec('1', F64(3)), Rec('2', "\x01"), Rec('3', F64(1))},
       "123"},
      {"a record too short for its key is neither greater nor less",
       kRamKeyInt32,
       {Rec('1', I32(5)), Rec('2', "\x01"), Rec('3', I32(3))},
       "123"},
  };
  // Each case must give the same order from Sort and from StableSort. In the short-record cases, 5
  // stays before 3 because nothing is exchanged across the incomparable record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tRamLst list;
    for (const std::string& r : c.records) Add(list, r);
    list.Sort(kKeyAt, c.key_type);
    EXPECT_EQ(Ids(list), c.expected_ids);

    tRamLst stable;
    for (const std::string& r : c.records) Add(stable, r);
    stable.StableSort(kKeyAt, c.key_type);
    EXPECT_EQ(Ids(stable), c.expected_ids) << "StableSort";
  }
}

// Zero or one item, in either direction: no change, and the child stays.
TEST(RamLst, SortOfNoneOrOneItemChangesNothing) {
  for (bool descending : {false, true}) {
    tRamLst none;
    none.set_descending(descending);
    none.Sort(0, kRamKeyInt32);
    EXPECT_EQ(none.Count(), 0);

    tRamLst one;
    one.set_descending(descending);
    Add(one, Rec('a', I32(1)));
    AddChild(one, 0, "child");
    one.Sort(kKeyAt, kRamKeyInt32);
    EXPECT_EQ(Ids(one), "a");
    EXPECT_EQ(ChildText(one, 0), "child");
  }
}

// Sorting by end and then by start gives start order with equal starts in
// end order, because the ascending sort keeps equal keys in place.
TEST(RamLst, AscendingSortIsStable) {
  struct Programme {
    char id;
    double begin, end;
  };
  const Programme programmes[] = {
      {'a', 10, 14}, {'b', 10, 12}, {'c', 8, 9}, {'d', 10, 13}, {'e', 8, 8.5}, {'f', 12, 13},
  };
  tRamLst list;
  // Layout: id byte, begin double at offset 1, end double at offset 9.
  for (const Programme& p : programmes) Add(list, std::string(1, p.id) + F64(p.begin) + F64(p.end));
  list.Sort(9, kRamKeyDateTime);
  list.Sort(1, kRamKeyDateTime);
  // Sorting by end, then by begin, gives: begins of 8 as e (8.5) then c (9); begins of 10 as b, d,
  // a by end; then f.
  EXPECT_EQ(Ids(list), "ecbdaf");

  tRamLst stable;
  for (const Programme& p : programmes) Add(stable, std::string(1, p.id) + F64(p.begin) + F64(p.end));
  AddChild(stable, 0, "child of a");
  stable.StableSort(9, kRamKeyDateTime);
  stable.StableSort(1, kRamKeyDateTime);
  EXPECT_EQ(Ids(stable), "ecbdaf");
  EXPECT_EQ(ChildText(stable, 4), "child of a");

  // Both keys in one sort; 'g' ties with 'b' on both and stays behind it.
  tRamLst both;
  for (const Programme& p : programmes) Add(both, std::string(1, p.id) + F64(p.begin) + F64(p.end));
  Add(both, "g" + F64(10) + F64(12));
  AddChild(both, 0, "child of a");
  // First key at offset 1, ties broken by the key at offset 9, then by old position, so g stays
  // after b.
  both.StableSortByDateTimes(1, 9);
  EXPECT_EQ(Ids(both), "ecbgdaf");
  EXPECT_EQ(ChildText(both, 5), "child of a");
  // An empty slot or a short record: the general sorts place them.
  both.AppendEmpty();
  Add(both, "h");
  both.StableSortByDateTimes(1, 9);
  // Only positions 0..7 are checked; the one-byte "h" ends up last, at 8.
  EXPECT_EQ(Ids(both).substr(0, 1), "_");
  EXPECT_EQ(Ids(both).substr(1, 7), "ecbgdaf");
}

TEST(RamLst, OneSortByTwoKeysEqualsTwoStableSorts) {
  // Runs in order, broken runs and many ties, as the views' lists of
  // several channels have them; every record carries its own number.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    tRamLst one, two;
    const int n = 1 + int(random() % 400);
    double start = 0;
    for (int i = 0; i < n; ++i) {
      // About one record in 25 restarts its start at 0..19, which breaks a run.
      if (random() % 25 == 0) start = double(random() % 20);  // a new run
      start += double(random() % 3);
      const double end = start + double(random() % 4);
      // The trailing number makes each record unique, so equal bytes mean equal tie order.
      const std::string r = std::string(1, 'r') + F64(start) + F64(end) + std::to_string(i);
      Add(one, r);
      Add(two, r);
    }
    one.StableSortByDateTimes(1, 9);
    two.StableSort(9, kRamKeyDateTime);
    two.StableSort(1, kRamKeyDateTime);
    for (int i = 0; i < n; ++i) ASSERT_EQ(Bytes(one, i), Bytes(two, i)) << "round " << round << ", row " << i;
  }
}

TEST(RamLst, DescendingSwapsEveryPairThatIsNotGreater) {
  tRamLst list;
  list.set_descending(true);
  for (auto [id, key] : {std::pair{'a', 2}, {'b', 1}, {'c', 2}, {'d', 1}, {'e', 3}})
    Add(list, Rec(id, I32(key)));
  list.Sort(kKeyAt, kRamKeyInt32);
  // Values descend; equal values end in the order the passes leave them.
  EXPECT_EQ(Ids(list), "eacdb");
}

TEST(RamLst, EmptySlotsGatherAtTheFrontWithTheirChildren) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    tRamLst list;
    list.set_descending(descending);
    Add(list, Rec('3', I32(3)));
    list.AppendEmpty();
    Add(list, Rec('1', I32(1)));
    list.AppendEmpty();
    Add(list, Rec('2', I32(2)));
    AddChild(list, 0, "child of 3");
    AddChild(list, 3, "child of second empty");
    list.Sort(kKeyAt, kRamKeyInt32);
    // Empty slots go first in both directions, in their old order, each keeping its child.
    EXPECT_EQ(Ids(list), descending ? "__321" : "__123");
    EXPECT_EQ(ChildText(list, descending ? 2 : 4), "child of 3");
    EXPECT_EQ(ChildText(list, 0) + ChildText(list, 1), "-child of second empty");
  }
}

TEST(RamLst, FindComparesBytesAtTheOffset) {
  tRamLst list;
  Add(list, "xa");       // too short for 2 bytes at offset 1
  list.AppendEmpty();
  Add(list, "zzcd");
  Add(list, "yacd");
  Add(list, "yac");

  struct Case {
    uint32_t offset, length;
    std::string bytes;
    int expected;
  };
  // Find returns the first record holding the bytes at the offset, or -1. "xa" is too short at
  // offset 1 length 2, but matches at length 1. A zero-length search matches the first record with
  // at least offset bytes: offset 4 finds "zzcd", offset 9 finds none.
  const Case cases[] = {
      {2, 2, "cd", 2}, {1, 2, "ac", 3}, {1, 3, "acd", 3}, {1, 1, "a", 0},
      {0, 5, "yacd\0", -1}, {3, 2, "d", -1}, {9, 0, "", -1}, {4, 0, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "/" << c.length << " " << c.bytes);
    EXPECT_EQ(list.Find(c.offset, c.length, c.bytes.data()), c.expected);
    // last_found keeps each result, including -1.
    EXPECT_EQ(list.last_found(), c.expected);
  }

  list.Find(2, 2, "cd");
  list.Clear();
  EXPECT_EQ(list.last_found(), -1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.total(), 0u);
}

TEST(RamLst, CopyToAppendsItemsMarksAndChildrenRecursively) {
  tRamLst source;
  Add(source, "a");
  source.AppendEmpty();
  Add(source, "c");
  source.Mark(2);
  tRamLst* child = source.SetChild(0, std::make_unique<tRamLst>());
  Add(*child, "a1");
  child->Mark(0);
  Add(*child->SetChild(0, std::make_unique<tRamLst>()), "a1x");
  AddChild(source, 1, "child of empty");

  tRamLst target;
  Add(target, "t");
  source.CopyTo(target);

  EXPECT_EQ(Ids(target), "ta_c");
  // "t", "a" and "c" cost 10 each; the copied empty slot and the children add nothing.
  EXPECT_EQ(target.total(), 30u);
  EXPECT_FALSE(target.IsMarked(1));
  EXPECT_TRUE(target.IsMarked(3));
  ASSERT_NE(target.Child(1), nullptr);
  // A distinct pointer: children are deep-copied, their marks and grandchildren too.
  EXPECT_NE(target.Child(1), source.Child(0));
  EXPECT_EQ(Bytes(*target.Child(1), 0), "a1");
  EXPECT_TRUE(target.Child(1)->IsMarked(0));
  EXPECT_EQ(ChildText(*target.Child(1), 0), "a1x");
  EXPECT_EQ(ChildText(target, 2), "child of empty");
  EXPECT_EQ(target.Child(3), nullptr);

  // The copy is independent of the source.
  source.Replace(0, "new", 3);
  child->Replace(0, "new a1", 6);
  EXPECT_EQ(Bytes(target, 1), "a");
  EXPECT_EQ(Bytes(*target.Child(1), 0), "a1");

  // Copying into itself appends the three items present at the start once, marks and children
  // included.
  source.CopyTo(source);
  EXPECT_EQ(Ids(source), "n_cn_c");
  EXPECT_TRUE(source.IsMarked(5));
  EXPECT_EQ(ChildText(source, 3), "new a1");
  EXPECT_EQ(ChildText(source, 4), "child of empty");
}

TEST(RamLst, SetChildReplacesAndStaysInRange) {
  tRamLst list;
  Add(list, "a");
  // An out-of-range SetChild returns null and keeps nothing.
  EXPECT_EQ(list.SetChild(1, std::make_unique<tRamLst>()), nullptr);
  EXPECT_EQ(list.SetChild(-1, std::make_unique<tRamLst>()), nullptr);
  AddChild(list, 0, "first");
  AddChild(list, 0, "second");
  EXPECT_EQ(ChildText(list, 0), "second");
  // Setting null removes the child and returns null.
  EXPECT_EQ(list.SetChild(0, nullptr), nullptr);
  EXPECT_EQ(list.Child(0), nullptr);
  EXPECT_EQ(list.Child(1), nullptr);
}

}  // namespace
}  // namespace zlt
