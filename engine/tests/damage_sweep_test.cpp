// Damaged files, found by sweeping random byte damage over a realistic file:
// whatever the damage, opening and reading every cell ends in a value or in
// one of the engine's own errors — never a crash, a hang, or a runaway
// allocation (std::bad_alloc would escape the catch below and fail the test).
#include <gtest/gtest.h>

#include <random>

#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_ph.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;

std::string MakeRealisticFile(const std::string& file) {
  EXPECT_TRUE(TQDB_ph::CreateNewFile(file, 9, 1, "", kDefaultOptions));
  TQDB_ph db(file, kDefaultOptions | kOptCompress);
  EXPECT_TRUE(db.Open(true));
  std::mt19937 rng(42);
  std::vector<Oid> made;
  for (int i = 0; i < 600; ++i) {
    size_t size = (i % 50 == 0) ? 3000 + rng() % 5000 : rng() % 120;
    std::string payload = test::Bytes(size, uint8_t(i));
    if (i % 7 == 0) payload = std::string(size, 'a' + i % 26);  // compressible
    int type = (i % 3 == 0) ? kTypeObject : kTypeAMemo;
    made.push_back(db.CreateElement(0, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(),
                                    type == kTypeObject ? 3 : 0, type));
  }
  for (size_t i = 0; i < made.size(); i += 5) {
    ElementInfo info = db.Info(0, made[i]);
    db.DeleteElement(0, made[i], info.cls, info.type);
  }
  EXPECT_TRUE(db.Save());
  db.Close();
  return test::ReadFileBytes(file);
}

// Opens the file and touches every cell the way a reader would; returns
// how many reads and writes were refused with an engine error.
int ReadEverything(const std::string& file) {
  int errors = 0;
  TQDB_ph db(file, kDefaultOptions);
  if (!db.Open(true)) return errors;
  for (uint32_t page = 1; page <= db.PageCount(); ++page) {
    for (uint32_t slot = 1; slot <= kCellsPerPage; ++slot) {
      Oid oid = MakeOid(page, slot);
      try {
        ElementInfo info = db.Info(0, oid);
        if (info.type <= kTypeDeleted || info.type == kTypeInvalid) continue;
        std::string out;
        db.ReadPayload(0, oid, info.cls, info.type, out);
        EXPECT_EQ(out.size(), info.length);
      } catch (const qdb_Error&) {
        ++errors;
      } catch (const TqdbException&) {
        ++errors;
      }
    }
  }
  // Writing into a damaged file must fail cleanly too.
  try {
    std::string p(500, 'w');
    db.CreateElement(0, reinterpret_cast<const uint8_t*>(p.data()), p.size(), 0, kTypeAMemo);
  } catch (const qdb_Error&) {
    ++errors;
  }
  return errors;
}

TEST(DamageSweepTest, RandomDamageNeverCrashes) {
  test::TempDir dir;
  std::string file = dir.File("sweep.qdb");
  std::string good = MakeRealisticFile(file);
  ASSERT_GE(good.size(), 2u * kPageSize);
  std::mt19937 rng(7);
  int refused = 0, opened = 0, read_errors = 0;
  for (int round = 0; round < 250; ++round) {
    std::string damaged = good;
    int flips = 1 + int(rng() % 12);
    for (int i = 0; i < flips; ++i) damaged[rng() % damaged.size()] = char(rng() & 0xFF);
    test::WriteFileBytes(file, damaged);
    try {
      read_errors += ReadEverything(file);
      ++opened;
    } catch (const qdb_Error&) {
      ++refused;
    } catch (const TqdbException&) {
      ++refused;
    }
  }
  // The sweep must reach both kinds of refusal to mean anything.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
  EXPECT_GT(read_errors, 0);
}

TEST(DamageSweepTest, DamagedUndoFileIsHandled) {
  test::TempDir dir;
  std::string file = dir.File("undo.qdb");
  MakeRealisticFile(file);
  std::string good = test::ReadFileBytes(file);
  struct Case {
    const char* what;
    std::string undo;
  } cases[] = {
      {"partial image", std::string(1000, '\x55')},
      {"image of a page beyond the file", [] {
         std::string s(kPageSize, '\0');
         s[0] = char(0x99);  // page 0x99
         return s;
       }()},
      {"image of page 0", std::string(kPageSize, '\0')},
  };
  for (const Case& c : cases) {
    test::WriteFileBytes(file, good);
    test::WriteFileBytes(file + ".und", c.undo);
    TQDB_ph db(file, kDefaultOptions);
    ASSERT_TRUE(db.Open(true)) << c.what;
    EXPECT_EQ(test::ReadFileBytes(file).substr(0, kPageSize), good.substr(0, kPageSize)) << c.what;
    db.Close();
    EXPECT_FALSE(test::FileExists(file + ".und")) << c.what;
  }
}

}  // namespace
}  // namespace zlt
