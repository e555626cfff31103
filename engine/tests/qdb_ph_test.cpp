// The database file: layout, allocation, element chains, undo, damage.
#include "engine/qdb_ph.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <memory>

#include "base/le_bytes.h"
#include "engine/engine_hook.h"
#include "engine/qdb_errors.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;
using test::CellBytes;
using test::CellOffset;
using test::PatchFile;
using test::U32Bytes;

// Fixture for the tests below. Each test gets its own file path in a temporary folder. Create
// writes a fresh database file, and Open attaches db_ to it. The helpers call the element
// functions with session 0, and by default use type kTypeAMemo and class 0, so most tests only
// pass payloads and OIDs.
class QdbPhTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = dir_.File("t.qdb"); }
  void TearDown() override {
    // db_ is closed first because the main view limit and the open function are static on TQDB_ph.
    // The closed file then sees no change while they are put back for the next test: 1 << 44 is
    // the limit the tests use for "whole file in the main view", and nullptr removes any open
    // function a test installed.
    db_.reset();
    TQDB_ph::SetMainViewLimit(uint64_t{1} << 44);
    TQDB_ph::SetOpenFunction(nullptr);
  }

  // The defaults give a one-page file of version 9 with no access word. The ASSERT only leaves
  // this helper, so a failed creation shows up as a failure and the test's later steps then fail
  // on their own.
  void Create(uint32_t pages = 1, uint8_t version = 9, const std::string& word = "") {
    ASSERT_TRUE(TQDB_ph::CreateNewFile(file_, version, pages, word, kDefaultOptions));
  }
  // The assignment destroys any earlier db_ before Open runs, so that instance's lock on the file
  // is gone by then. A reference returned by an earlier call dangles after the next Open.
  TQDB_ph& Open(uint32_t options = kDefaultOptions) {
    db_ = std::make_unique<TQDB_ph>(file_, options);
    EXPECT_TRUE(db_->Open(true));
    return *db_;
  }
  Oid Put(const std::string& payload, int type = kTypeAMemo, int cls = 0) {
    return db_->CreateElement(0, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), cls, type);
  }
  // EXPECT, not ASSERT: a failed read is reported, and the caller still gets whatever `out` held,
  // an empty string here.
  std::string Get(Oid oid, int type = kTypeAMemo, int cls = 0) {
    std::string out;
    EXPECT_TRUE(db_->ReadPayload(0, oid, cls, type, out));
    return out;
  }
  void Rewrite(Oid oid, const std::string& payload, int type = kTypeAMemo, int cls = 0) {
    ASSERT_TRUE(
        db_->RewriteElement(0, oid, reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), cls, type));
  }
  // Runs `fn` and returns the qdb_Error number it raised (0 when none).
  template <typename Fn>
  int ErrorOf(Fn fn) {
    // Only qdb_Error is caught. Other exception types, such as TqdbException or
    // TqdbExtObjException, pass through to the caller.
    try {
      fn();
    } catch (const qdb_Error& e) {
      return e.number();
    }
    return 0;
  }
  int OpenError() {
    // A separate local instance, so db_ and any lock it holds are untouched, and this instance is
    // destroyed on return.
    TQDB_ph db(file_, kDefaultOptions);
    return ErrorOf([&] { db.Open(true); });
  }

  // Declared before db_, so it is destroyed after it: the folder outlives the open database.
  test::TempDir dir_;
  std::string file_;
  std::unique_ptr<TQDB_ph> db_;
};

// The low 16 bits of an OID hold the low 16 bits of the page. The high half holds slot + (page >>
// 16) * 4096. Worked through the third row: page 65536 gives low half 0 and high half 1 * 4096 + 1
// = 4097, that is 0x10010000. In the last row, page 0xFFFFF gives 15 * 4096 + 1310 = 62750 in the
// high half.
TEST(OidTest, PackingAndText) {
  struct Case {
    uint32_t page, slot;
    Oid packed;
    const char* text;
  } cases[] = {
      {1, 4, 0x00040001u, "(1,4)"},
      {65535, 1310, (1310u << 16) | 0xFFFF, "(65535,1310)"},
      {65536, 1, 0x10010000u, "(0,4097)"},
      {1048575, 1310, 0xF51EFFFFu, "(65535,62750)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeOid(c.page, c.slot), c.packed) << c.text;
    // SplitOid undoes the packing: the page is the low half plus (high half / 4096) << 16, and the
    // slot is the high half modulo 4096.
    PageSlot ps = SplitOid(c.packed);
    EXPECT_EQ(ps.page, c.page) << c.text;
    EXPECT_EQ(ps.slot, c.slot) << c.text;
    // OidText prints the two raw 16-bit halves, not the split page and slot, so page 65536 shows
    // as "(0,4097)".
    EXPECT_EQ(OidText(c.packed), c.text);
  }
}

TEST_F(QdbPhTest, NewFileLayout) {
  Create(3, 9, "abcdefghi");
  std::string bytes = test::ReadFileBytes(file_);
  ASSERT_EQ(bytes.size(), 3u * kPageSize);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  // Every page starts with its own 1-based number as a 16-bit little-endian value.
  for (uint32_t page = 1; page <= 3; ++page) EXPECT_EQ(GetU16(p + (page - 1) * kPageSize), page);
  // Header cell: statistics record in the first free cell (1,2), free list
  // from (1,3), flags 0x80 for the access word, version 9.
  const uint8_t* hdr = p + kPageHeaderSize;
  // The header cell at (1,1) stores the OID of the statistics record. The new file's free list
  // then starts right after it, at (1,3).
  EXPECT_EQ(GetU32(hdr + kHdrStatistics), MakeOid(1, 2));
  EXPECT_EQ(hdr[kOffType], kTypeFree);
  EXPECT_EQ(GetU32(hdr + kHdrFreeHead), MakeOid(1, 3));
  EXPECT_EQ(GetU32(hdr + kHdrRootList), 0u);
  EXPECT_EQ(hdr[kHdrFlags], 0x80);
  EXPECT_EQ(hdr[kHdrVersion], 9);
  // Free cells chain across pages: the last slot of page 1 leads to (2,1).
  std::string last = CellBytes(file_, MakeOid(1, kCellsPerPage));
  // The first four bytes after kOffNextFree of the last slot link to the first slot of the next
  // page, so one free list runs through all three pages in slot order.
  EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(last.data()) + kOffNextFree), MakeOid(2, 1));
  // The statistics record holds the page count of the save.
  std::string stats = CellBytes(file_, MakeOid(1, 2));
  EXPECT_EQ(uint8_t(stats[kOffType]), kTypeStatistics);
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(stats.data()) + kOffLength), kStatisticsSize);
  // Offset 8 into the short payload holds the page count as a signed 32-bit value, here 3 for the
  // three-page file.
  EXPECT_EQ(GetI32(reinterpret_cast<const uint8_t*>(stats.data()) + kShortPayloadOff + 8), 3);
  // Creating a file writes no undo file. Only the writable open at the end of this test makes one,
  // named after the database with ".und" added.
  EXPECT_FALSE(test::FileExists(file_ + ".und"));

  TQDB_ph& db = Open();
  EXPECT_EQ(db.PageCount(), 3u);
  EXPECT_EQ(db.AccessWord(), "");  // kept only when the caller sets it
  EXPECT_TRUE(test::FileExists(file_ + ".und"));
}

// The 1310 slots of page 1, minus the header and the statistics record, leave 1308 free cells in a
// new one-page file.
TEST_F(QdbPhTest, EmptyFreeListGrowsByOnePage) {
  Create(1);
  TQDB_ph& db = Open();
  // (1,1) header, (1,2) statistics: 1308 single cells empty the free list.
  for (uint32_t i = 3; i <= kCellsPerPage; ++i) ASSERT_EQ(Put("x"), MakeOid(1, i));
  // With every cell of page 1 used, the free head is the null OID, and the next allocation has to
  // grow the file.
  EXPECT_EQ(db.FreeHead(), kNullOid);
  // Growth adds exactly one page and hands out its first slot. Later allocations take its slots in
  // ascending order, and a read in between does not disturb that order.
  EXPECT_EQ(Put("a"), MakeOid(2, 1));
  EXPECT_EQ(db.PageCount(), 2u);
  EXPECT_EQ(Put("b"), MakeOid(2, 2));
  EXPECT_EQ(Put("c"), MakeOid(2, 3));
  EXPECT_EQ(Get(MakeOid(2, 1)), "a");
  EXPECT_EQ(Put("d"), MakeOid(2, 4));
}

// A save may leave pages reserved beyond the last page in use. A clean close cuts them, and the
// next open has to cut them as well after a crash.
TEST_F(QdbPhTest, PagesReservedAheadAreCutAfterACrash) {
  Create(1);
  TQDB_ph& db = Open();
  std::vector<Oid> made;
  // Each row of up to 9 bytes fits in one cell, so 30000 rows plus the two header cells fill about
  // 23 pages.
  for (int i = 0; i < 30000; ++i) made.push_back(Put("row " + std::to_string(i)));
  ASSERT_TRUE(db.Save());
  uint64_t pages = db.PageCount();
  // The file as a crash right now would leave it: reserved pages beyond the
  // last one in use, and (worse) a never-written zero page after them.
  std::string crashed = test::ReadFileBytes(file_) + std::string(kPageSize, '\0');
  // More than pages + 1 pages: the saved file already carried reserved pages before the extra zero
  // page was added.
  ASSERT_GT(crashed.size(), (pages + 1) * kPageSize);
  db_.reset();
  EXPECT_EQ(test::FileSize(file_), pages * kPageSize);  // a clean close cuts them
  // The image taken while open is put back after the close, so the open below sees the reserved
  // pages and the zero page as a crash would leave them.
  test::WriteFileBytes(file_, crashed);
  TQDB_ph& again = Open();
  // The open counts only the pages in use and cuts the file to them, and the data written before
  // the save still reads back.
  EXPECT_EQ(again.PageCount(), pages);
  EXPECT_EQ(test::FileSize(file_), pages * kPageSize);
  EXPECT_EQ(Get(made.back()), "row 29999");
  while (again.FreeHead() != kNullOid) Put("fill");
  // The new page numbers straight after the last counted page. The cut tail left no gap and no
  // stale page behind.
  EXPECT_EQ(Put("next page"), MakeOid(uint32_t(pages + 1), 1));
}

TEST_F(QdbPhTest, ChainLengthsAndForms) {
  Create(1);
  TQDB_ph& db = Open();
  struct Case {
    size_t size;
    uint32_t cells;
    bool long_form;
  } cases[] = {{0, 1, false}, {16, 1, false}, {17, 2, false}, {35, 2, false}, {36, 3, false},
               {65535, 1 + (65535 - 16 + 18) / 19, false}, {65536, 1 + (65536 - 14 + 18) / 19, true}};
  for (const Case& c : cases) {
    Oid head_before = db.FreeHead();
    std::string payload = test::Bytes(c.size, uint8_t(c.size));
    Oid oid = Put(payload);
    // A new element always takes the cell at the free head as its first cell, which becomes its
    // OID.
    EXPECT_EQ(oid, head_before);
    ElementInfo info = db.Info(0, oid);
    EXPECT_EQ(info.type, kTypeAMemo);
    EXPECT_EQ(info.length, c.size);
    EXPECT_EQ(Get(oid), payload) << c.size;
    // Saved before the file bytes are read, so CellBytes sees the chain as written.
    ASSERT_TRUE(db.Save());
    std::string first = CellBytes(file_, oid);
    EXPECT_EQ((uint8_t(first[kOffFlags]) & kFlagLongLength) != 0, c.long_form) << c.size;
    // Count the chain in the file itself.
    uint32_t cells = 1;
    // The first four bytes of each cell link to the next cell of the chain, and 0 ends it.
    Oid next = GetU32(reinterpret_cast<const uint8_t*>(first.data()));
    while (next) {
      std::string cell = CellBytes(file_, next);
      // Continuation cells carry exactly kFlagContinuation and repeat the element's type.
      EXPECT_EQ(uint8_t(cell[kOffFlags]), kFlagContinuation);
      EXPECT_EQ(uint8_t(cell[kOffType]), kTypeAMemo);
      next = GetU32(reinterpret_cast<const uint8_t*>(cell.data()));
      ++cells;
    }
    EXPECT_EQ(cells, c.cells) << c.size;
  }
}

TEST_F(QdbPhTest, ShorterRewriteFreesSurplusCellsForReuse) {
  Create(1);
  TQDB_ph& db = Open();
  // 73 bytes: 16 in the first cell and 3 * 19 in continuations, taking (1,3) to (1,6). `after`
  // then takes (1,7).
  Oid a = Put(std::string(16 + 19 * 3, 'a'));  // four cells
  Oid after = Put("b");
  // Five bytes fit the first cell alone, so the three continuation cells are returned to the free
  // list. The OID stays the same.
  Rewrite(a, "short");
  EXPECT_EQ(Get(a), "short");
  // The three freed cells are handed out before anything else.
  Oid n1 = Put("1"), n2 = Put("2"), n3 = Put("3");
  // The freed cells lie in lower slots than `after` on the same page, so the free list handed them
  // out before any cell past `after`.
  EXPECT_TRUE(n1 < after && n2 < after && n3 < after);
  EXPECT_NE(n1, n2);
  // A longer rewrite keeps the OID and extends the chain.
  std::string big = test::Bytes(500, 7);
  // 500 bytes need 1 + ceil(484 / 19) = 27 cells, so the chain grows past its first cell into
  // newly allocated cells.
  Rewrite(a, big);
  EXPECT_EQ(Get(a), big);
  // The extension took only free cells and left n2, which reused an old cell of `a`, intact.
  EXPECT_EQ(Get(n2), "2");
  (void)db;
}

TEST_F(QdbPhTest, BufferIsCutOrZeroPadded) {
  Create(1);
  TQDB_ph& db = Open();
  // 19 bytes: 16 in the first cell and 3 in one continuation.
  Oid oid = Put("0123456789abcdefXYZ");
  uint8_t small[5];
  // A buffer shorter than the payload gets only its leading bytes, and the read still succeeds.
  ASSERT_TRUE(db.ReadElement(0, oid, sizeof small, small, 0, kTypeAMemo));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 5), "01234");
  uint8_t big[40];
  std::memset(big, 0xEE, sizeof big);
  // Past the payload the buffer is zeroed. The 0xEE fill shows that each of the 21 trailing bytes
  // was written.
  ASSERT_TRUE(db.ReadElement(0, oid, sizeof big, big, 0, kTypeAMemo));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(big), 19), "0123456789abcdefXYZ");
  for (size_t i = 19; i < sizeof big; ++i) EXPECT_EQ(big[i], 0) << i;
  // The null OID reads as zeros.
  std::memset(big, 0xEE, sizeof big);
  // The null OID is not an error: the read succeeds and fills the whole buffer with zeros.
  ASSERT_TRUE(db.ReadElement(0, kNullOid, sizeof big, big, 0, kTypeAMemo));
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(big[39], 0);
}

TEST_F(QdbPhTest, TypeAndClassChecks) {
  Create(1);
  TQDB_ph& db = Open();
  // An object of class 5. The reads below vary one of type, class or OID at a time.
  Oid obj = Put("object", kTypeObject, 5);
  uint8_t buf[8];
  // Right class, wrong type: error 71.
  EXPECT_EQ(ErrorOf([&] { db.ReadElement(0, obj, 8, buf, 5, kTypeChStr); }), 71);
  // Right type, a class with no relation yet: error 53.
  EXPECT_EQ(ErrorOf([&] { db.ReadElement(0, obj, 8, buf, 6, kTypeObject); }), 53);
  // Page 9 lies beyond this one-page file: error 54.
  EXPECT_EQ(ErrorOf([&] { db.ReadElement(0, MakeOid(9, 1), 8, buf, 0, kTypeAMemo); }), 54);
  Oid chain = Put(std::string(40, 'c'));
  // The chain head's first four bytes give the OID of its first continuation cell. Reading that
  // cell as an element raises 56.
  Oid cont = GetU32(reinterpret_cast<const uint8_t*>(CellBytes(file_, chain).data()));
  EXPECT_EQ(ErrorOf([&] { db.ReadElement(0, cont, 8, buf, 0, kTypeAMemo); }), 56);
  // Info does not raise on such cells: a continuation reports type 0, and an OID outside the file
  // reports kTypeInvalid.
  EXPECT_EQ(db.Info(0, cont).type, 0);
  EXPECT_EQ(db.Info(0, MakeOid(9, 1)).type, kTypeInvalid);
  // A class related through the schema may read it.
  auto rel = std::make_unique<ClassRelations>();
  // The first argument derives from the second, as in the next test. Class 6 is an ancestor of 5,
  // and reading the object through it is allowed.
  rel->AddAncestor(5, 6);
  db.SetRelations(std::move(rel));
  EXPECT_TRUE(db.ReadElement(0, obj, 8, buf, 6, kTypeObject));
  // System mode refuses a class mismatch instead of raising.
  db.SetOptions(db.Options() | kOptSystemMode);
  // Class 7 has no relation to 5. With kOptSystemMode the read returns false where it would
  // otherwise raise 53.
  EXPECT_FALSE(db.ReadElement(0, obj, 8, buf, 7, kTypeObject));
  // An external reference read as anything else.
  Oid ext = Put("ext", kTypeExtObj);
  // An external object read under any other type raises its own exception type, not qdb_Error, so
  // ErrorOf would not catch it.
  EXPECT_THROW(db.ReadElement(0, ext, 8, buf, 0, kTypeAMemo), TqdbExtObjException);
}

TEST_F(QdbPhTest, RewriteThroughRelatedClassOverlaysLeadingBytes) {
  Create(1);
  TQDB_ph& db = Open();
  auto rel = std::make_unique<ClassRelations>();
  rel->AddAncestor(8, 7);  // 8 derives from 7
  db.SetRelations(std::move(rel));
  Oid obj = Put("BASEDERIVED-PART", kTypeObject, 8);
  // Written through ancestor class 7, the four bytes replace only the start of the 16-byte
  // payload. The length stays 16 and the stored class stays 8.
  Rewrite(obj, "base", kTypeObject, 7);
  EXPECT_EQ(Get(obj, kTypeObject, 8), "baseDERIVED-PART");
  EXPECT_EQ(db.Info(0, obj).cls, 8);
}

TEST_F(QdbPhTest, DeleteWithAndWithoutMarking) {
  Create(1);
  TQDB_ph& db = Open();
  // 50 bytes take three cells: 16 in the first cell and 34 across two continuations.
  Oid a = Put(std::string(50, 'a'));
  Oid after = db.FreeHead();
  // The default options delete by marking: the first cell stays as a kTypeDeleted marker and the
  // continuations are freed. A second delete succeeds with no change and no second marker.
  EXPECT_TRUE(db.DeleteElement(0, a, 0, kTypeAMemo));
  EXPECT_TRUE(db.DeleteElement(0, a, 0, kTypeAMemo));  // second delete: no change
  EXPECT_EQ(db.Info(0, a).type, kTypeDeleted);
  EXPECT_EQ(db.DeletedMarkers(), 1);
  uint8_t buf[4];
  // Reading a marked element raises 64, not the type error a free cell gives.
  EXPECT_EQ(ErrorOf([&] { db.ReadElement(0, a, 4, buf, 0, kTypeAMemo); }), 64);
  // The continuation cells went back to the free list.
  EXPECT_NE(db.FreeHead(), after);

  // Without marking, the first cell itself becomes free and is pushed on the head of the free
  // list.
  db.SetOptions(db.Options() & ~kOptDeleteByMarking);
  Oid b = Put("b");
  EXPECT_TRUE(db.DeleteElement(0, b, 0, kTypeAMemo));
  EXPECT_EQ(db.Info(0, b).type, kTypeFree);
  EXPECT_EQ(db.FreeHead(), b);
  // The cell is now free, so a second delete fails the type check with 53 instead of being
  // ignored.
  EXPECT_EQ(ErrorOf([&] { db.DeleteElement(0, b, 0, kTypeAMemo); }), 53);
}

TEST_F(QdbPhTest, CompressedPayloadAboveThreshold) {
  // A version-8 file. Storing one compressed payload is what raises it to 9.
  Create(1, 8);
  TQDB_ph& db = Open(kDefaultOptions | kOptCompress);
  std::string text;
  while (text.size() < 2048) text += "Новости. Погода. Художественный фильм. ";
  text.resize(2048);
  // 2048 bytes are stored compressed and 2047 are not, so the threshold is exactly 2048 bytes.
  Oid big = Put(text);
  Oid small = Put(text.substr(0, 2047));
  // Info reports the uncompressed length, not the size stored in the chain.
  EXPECT_EQ(db.Info(0, big).length, 2048u);
  EXPECT_EQ(Get(big), text);
  EXPECT_EQ(Get(small), text.substr(0, 2047));
  ASSERT_TRUE(db.Save());
  EXPECT_EQ(db.Version(), 9);  // a compressed payload marks the file
  EXPECT_TRUE(uint8_t(CellBytes(file_, big)[kOffFlags]) & kFlagCompressed);
  EXPECT_FALSE(uint8_t(CellBytes(file_, small)[kOffFlags]) & kFlagCompressed);
  uint8_t part[10];
  // A partial read of a compressed element returns the leading uncompressed bytes.
  ASSERT_TRUE(db.ReadElement(0, big, sizeof part, part, 0, kTypeAMemo));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(part), 10), text.substr(0, 10));
}

TEST_F(QdbPhTest, UnchangedOpenKeepsFileTime) {
  Create(2);
  // UTIME_OMIT leaves the access time alone, and the modification time is set to 1000000000
  // seconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
  Open();
  // An open and close with no change must keep that time and remove the undo file the open
  // created.
  db_->Close();
  struct stat st;
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_FALSE(test::FileExists(file_ + ".und"));
  // A saved change moves the time on.
  Open();
  Put("x");
  ASSERT_TRUE(db_->Save());
  db_->Close();
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  // After a saved Put, the close leaves a modification time later than the one planted.
  EXPECT_GT(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(QdbPhTest, ReadOnlyFile) {
  Create(1);
  Open();
  Oid a = Put("kept");
  ASSERT_TRUE(db_->Save());
  db_->Close();
  // With write permission gone, the open falls back to a read-only mapping and creates no undo
  // file.
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  TQDB_ph& db = Open();
  EXPECT_TRUE(db.ReadOnly());
  EXPECT_FALSE(test::FileExists(file_ + ".und"));
  EXPECT_EQ(Get(a), "kept");
  // Each kind of write raises 83 on a read-only file.
  EXPECT_EQ(ErrorOf([&] { Put("no"); }), 83);
  EXPECT_EQ(ErrorOf([&] { Rewrite(a, "no"); }), 83);
  EXPECT_EQ(ErrorOf([&] { db.DeleteElement(0, a, 0, kTypeAMemo); }), 83);
  db.SetOptions(db.Options() & ~kOptReadOnly);  // a read-only mapping stays read-only
  EXPECT_TRUE(db.ReadOnly());
  // Save reports false rather than raising.
  EXPECT_FALSE(db.Save());
}

TEST_F(QdbPhTest, FileThatCannotBeWrittenOpensReadOnly) {
  Create(1);
  Open();
  Oid a = Put("kept");
  ASSERT_TRUE(db_->Save());
  db_.reset();
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
  const std::string before = test::ReadFileBytes(file_);
  // EACCES and EROFS both turn a writable open into a read-only one. The file's bytes and
  // modification time must come through unchanged.
  for (int refusal : {EACCES, EROFS}) {
    // From here on, opening the file for writing fails with the errno given. 0 lifts this again.
    test::RefuseWritingOpens(refusal);
    TQDB_ph& db = Open();
    ASSERT_TRUE(db.IsOpen()) << refusal;
    EXPECT_TRUE(db.ReadOnly());
    // WriteRefusedAtOpen records that the read-only state came from the refused write, not from
    // the options.
    EXPECT_TRUE(db.WriteRefusedAtOpen());
    EXPECT_EQ(Get(a), "kept");
    EXPECT_EQ(ErrorOf([&] { Put("no"); }), 83);
    EXPECT_FALSE(db.Save());
    db_.reset();
    EXPECT_FALSE(test::FileExists(file_ + ".und"));
    // The whole read-only session, including the close by reset, wrote nothing to the database
    // file.
    EXPECT_EQ(test::ReadFileBytes(file_), before) << refusal;
    struct stat st;
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << refusal;
  }
  // Any other failure still refuses the open.
  test::RefuseWritingOpens(EIO);
  // EIO is not one of the two fallbacks: the open fails with 82.
  EXPECT_EQ(OpenError(), 82);
  test::RefuseWritingOpens(0);
  EXPECT_FALSE(Open().WriteRefusedAtOpen());
}

TEST_F(QdbPhTest, RollbackRestoresLastSaveAndCutsGrownPages) {
  Create(1);
  TQDB_ph& db = Open();
  Oid keep = Put("saved");
  ASSERT_TRUE(db.Save());
  uint64_t pages = db.PageCount();
  // Changes after the save: a rewrite plus 3000 one-cell Puts, more than the 1308 free cells of
  // the first page, so the file grows.
  Rewrite(keep, "changed");
  for (int i = 0; i < 3000; ++i) Put("grow");
  ASSERT_GT(db.PageCount(), pages);
  // Rollback returns true when there was something to undo. It restores the saved cells and cuts
  // the pages added since the save.
  EXPECT_TRUE(db.Rollback());
  EXPECT_EQ(db.PageCount(), pages);
  EXPECT_EQ(test::FileSize(file_), pages * kPageSize);
  EXPECT_EQ(Get(keep), "saved");
  // The file works on after a roll back, with a fresh undo file.
  Oid again = Put("again");
  ASSERT_TRUE(db.Save());
  // After a save there is nothing to roll back, so Rollback returns false and the new element
  // remains.
  EXPECT_FALSE(db.Rollback());  // nothing changed since the save
  EXPECT_EQ(Get(again), "again");
}

TEST_F(QdbPhTest, PreallocatedFileGrowsInPlaceAndIsCutAtClose) {
  Create(1);
  // The page count to reserve is ORed into the options next to kOptPreallocate, here 8 pages. The
  // open extends the file to that size at once.
  TQDB_ph& db = Open(kDefaultOptions | kOptPreallocate | 8);
  EXPECT_EQ(test::FileSize(file_), 8u * kPageSize);  // extended at open
  EXPECT_EQ(db.PageCount(), 1u);
  std::vector<Oid> made;
  for (int i = 0; i < 3000; ++i) made.push_back(Put("p" + std::to_string(i)));
  // 3000 elements plus the two header cells are 3002 cells, more than two pages of 1310, so three
  // pages are counted. They all lie inside the 8 reserved pages, so the file size does not move.
  EXPECT_EQ(db.PageCount(), 3u);  // 3002 cells
  EXPECT_EQ(test::FileSize(file_), 8u * kPageSize);
  ASSERT_TRUE(db.Save());
  db.Close();
  EXPECT_EQ(test::FileSize(file_), 3u * kPageSize);  // the unused tail is cut
  Open();
  EXPECT_EQ(Get(made.back()), "p2999");
}

// Growing inside preallocated space writes its pages ahead in runs; the
// file must come out byte for byte as one grown page by page, with the
// whole file in the main view and through the two-page window alike.
TEST_F(QdbPhTest, PreallocatedGrowthWritesWhatPlainGrowthWrites) {
  struct Case {
    const char* name;
    uint64_t main_view_limit;
    uint32_t prealloc_pages;
  };
  // The second case limits the main view to three pages, so most of the file is reached through
  // the window. The third reserves 5 pages for data that needs more than 20.
  const Case cases[] = {{"main view", uint64_t{1} << 44, 40},
                        {"window", 3 * kPageSize, 40},
                        {"preallocation shorter than the data", uint64_t{1} << 44, 5}};
  auto build = [&](const std::string& name, uint32_t options) {
    // Create and Open use file_, so each build gets its own file in the same folder.
    file_ = dir_.File(name);
    Create(1);
    TQDB_ph& db = Open(options);
    std::vector<Oid> made;
    // Sizes from one cell to chains of several, ~24 pages in all.
    for (int i = 0; i < 12000; ++i) made.push_back(Put(test::Bytes(size_t(1 + i % 90), uint8_t(i))));
    // A rewrite early in the run extends one chain into cells far from its head.
    Rewrite(made[17], test::Bytes(500, 9));
    EXPECT_GT(db.PageCount(), 20u);
    EXPECT_TRUE(db.Save());
    db.Close();
    db_.reset();
    return test::ReadFileBytes(file_);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit is set before both builds, so the plain and preallocated files are written under
    // the same view.
    TQDB_ph::SetMainViewLimit(c.main_view_limit);
    std::string plain = build(std::string("plain-") + c.name + ".qdb", kDefaultOptions);
    std::string ahead = build(std::string("ahead-") + c.name + ".qdb",
                              kDefaultOptions | kOptPreallocate | c.prealloc_pages);
    EXPECT_EQ(ahead.size(), plain.size());
    // The bytes are compared with ==, so a mismatch reports false instead of printing two files of
    // over 20 pages.
    EXPECT_TRUE(ahead == plain);
  }
}

// Dropping the page-table entries of the views loses no written byte.
TEST_F(QdbPhTest, ReleasedMappedPagesKeepTheirContent) {
  Create(1);
  TQDB_ph& db = Open(kDefaultOptions | kOptPreallocate | 8);
  std::vector<Oid> made;
  for (int i = 0; i < 3000; ++i) made.push_back(Put("p" + std::to_string(i)));
  // Reads after the release see all the data written before it.
  db.ReleaseMappedPages();
  EXPECT_EQ(Get(made[1234]), "p1234");
  Rewrite(made[5], "rewritten after the release");
  // A rewrite made after a release must reach the file as well: it is checked after a save, close
  // and reopen.
  db.ReleaseMappedPages();
  ASSERT_TRUE(db.Save());
  db.Close();
  Open();
  EXPECT_EQ(Get(made[5]), "rewritten after the release");
  EXPECT_EQ(Get(made.back()), "p2999");
}

TEST_F(QdbPhTest, CopyToWritesAUsableFile) {
  Create(1);
  TQDB_ph& db = Open();
  Oid a = Put(test::Bytes(3000, 3));
  std::string copy = dir_.File("copy.qdb");
  ASSERT_TRUE(db.CopyTo(copy));
  // The copy holds exactly the counted pages.
  EXPECT_EQ(test::FileSize(copy), db.PageCount() * kPageSize);
  // The copy opens as a database of its own, with the same OIDs.
  TQDB_ph other(copy, kDefaultOptions);
  ASSERT_TRUE(other.Open(true));
  std::string out;
  ASSERT_TRUE(other.ReadPayload(0, a, 0, kTypeAMemo, out));
  EXPECT_EQ(out, test::Bytes(3000, 3));
  try {
    // The copy into a missing folder raises TqdbException. The message ends in errno 2, the code
    // for a missing path.
    db.CopyTo(dir_.File("no/x.qdb"));
    FAIL() << "copied into a folder that does not exist";
  } catch (const TqdbException& e) {
    EXPECT_EQ(std::string(e.what()), "QDBase keeping to " + dir_.File("no/x.qdb") + ": error 2");
  }
  // Never onto itself, nor onto a database another process has open.
  EXPECT_THROW(db.CopyTo(file_), TqdbException);
  // The refused copy onto the database's own file left its content intact.
  EXPECT_EQ(Get(a), test::Bytes(3000, 3));
  // `other` holds the copy open and locked, so copying onto it is refused, and `other` stays open.
  EXPECT_THROW(db.CopyTo(copy), TqdbException);  // `other` holds it
  EXPECT_TRUE(other.IsOpen());
}

TEST_F(QdbPhTest, TwoPageWindowBeyondMainView) {
  // A main view of two pages: every page past the second is reached through the two-page window.
  TQDB_ph::SetMainViewLimit(2 * kPageSize);
  Create(1);
  TQDB_ph& db = Open();
  std::vector<std::pair<Oid, std::string>> kept;
  for (int i = 0; i < 400; ++i) {
    // Payloads of 200 to 599 bytes make chains of up to 32 cells, so many chains cross page edges.
    std::string p = test::Bytes(200 + i, uint8_t(i));
    kept.emplace_back(Put(p), p);
  }
  // End on an odd page count, so that the window at the end of the file
  // holds a single page.
  while (db.PageCount() % 2 == 0) {
    std::string p = test::Bytes(300, 9);
    kept.emplace_back(Put(p), p);
  }
  ASSERT_GT(db.PageCount(), 4u);
  EXPECT_TRUE(db.MainViewSmallerThanFile());
  // Every payload reads back through the window, including the last single page.
  for (auto& [oid, p] : kept) ASSERT_EQ(Get(oid), p);
  Rewrite(kept.back().first, "last");
  ASSERT_TRUE(db.Save());
  db.Close();
  // Restored before reopening, so the reread goes through the main view and sees what the window
  // wrote.
  TQDB_ph::SetMainViewLimit(uint64_t{1} << 44);
  Open();
  EXPECT_EQ(Get(kept.back().first), "last");
  EXPECT_EQ(Get(kept[200].first), kept[200].second);
}

// Keeps the last message the engine showed, as caption and text joined by "|".
class RecordingHook : public EngineHook {
 public:
  void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind) override {
    shown = caption + "|" + text;
  }
  std::string shown;
};

TEST_F(QdbPhTest, VersionCheck) {
  // Each version in [0, 7..9, 80..81] is accepted. A new file is created over the old one for
  // each.
  for (int v : {0, 7, 8, 9, 80, 81}) {
    Create(1, uint8_t(v));
    TQDB_ph db(file_, kDefaultOptions);
    EXPECT_TRUE(db.Open(true)) << v;
  }
  Create(1, 10);
  RecordingHook hook;
  SetEngineHook(&hook);
  TQDB_ph db(file_, kDefaultOptions);
  // Version 10 makes Open return false, leaving the database closed, and the text goes to the
  // engine hook instead of an exception.
  EXPECT_FALSE(db.Open(true));
  SetEngineHook(nullptr);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(hook.shown,
            "Database opening error|The program works with database version in [0,7..9,80..81] required, but "
            "database version is 10");
  // Passing false lets the same version-10 file open.
  EXPECT_TRUE(db.Open(false));
}

// ---------------------------------------------------------------- damaged files

TEST_F(QdbPhTest, DamagedFilesAreRefusedWithTheirError) {
  Create(1);
  {
    try {
      // 32769 bytes is one page and one byte. A length that is not a whole number of pages is
      // refused with 84, reported at (0,0).
      test::WriteFileBytes(dir_.File("odd.qdb"), std::string(kPageSize + 1, '\0'));
      TQDB_ph odd(dir_.File("odd.qdb"), kDefaultOptions);
      odd.Open(true);
      FAIL() << "a file of 32769 bytes opened";
    } catch (const qdb_Error& e) {
      EXPECT_EQ(std::string(e.what()), dir_.File("odd.qdb") + ": qdb_Error 84 at (0,0)");
    }
  }
  // A refused open leaves an undo file it did not read where it was.
  test::WriteFileBytes(dir_.File("odd.qdb.und"), std::string(kPageSize, '\0'));
  {
    TQDB_ph odd(dir_.File("odd.qdb"), kDefaultOptions);
    EXPECT_EQ(ErrorOf([&] { odd.Open(true); }), 84);
    // The open failed before reading the undo file, and left that file in place.
    EXPECT_TRUE(test::FileExists(dir_.File("odd.qdb.und")));
  }
  // An empty file is refused with the same 84. A file that does not exist gives 82.
  test::WriteFileBytes(dir_.File("empty.qdb"), "");
  {
    TQDB_ph db(dir_.File("empty.qdb"), kDefaultOptions);
    EXPECT_EQ(ErrorOf([&] { db.Open(true); }), 84);
  }
  {
    TQDB_ph db(dir_.File("missing.qdb"), kDefaultOptions);
    EXPECT_EQ(ErrorOf([&] { db.Open(true); }), 82);
  }
  std::string good = test::ReadFileBytes(file_);
  struct Case {
    const char* what;
    Oid head;
  } free_list_cases[] = {
      {"head names a used cell", MakeOid(1, 2)},
      {"head outside the file", MakeOid(7, 1)},
      {"head is the header cell", MakeOid(1, 1)},
      {"slot out of range", MakeOid(1, 1400)},
  };
  for (const Case& c : free_list_cases) {
    test::WriteFileBytes(file_, good);
    PatchFile(file_, CellOffset(MakeOid(1, 1)) + kHdrFreeHead, U32Bytes(c.head));
    EXPECT_EQ(OpenError(), 86) << c.what;
  }
  // A loop in the free list.
  test::WriteFileBytes(file_, good);
  // In the new file the free list runs (1,3), (1,4), (1,5) and on. Pointing (1,5) back at (1,3)
  // closes a loop, and the open refuses it with 86.
  PatchFile(file_, CellOffset(MakeOid(1, 5)) + kOffNextFree, U32Bytes(MakeOid(1, 3)));
  EXPECT_EQ(OpenError(), 86);
}

// An open writes nothing before the file has passed every check, and an
// unused tail is only cut when no element can be in it.
TEST_F(QdbPhTest, RefusedOrUnchangedOpenLeavesTheFileAsItWas) {
  Create(1);
  TQDB_ph& db = Open();
  Oid last = kNullOid;
  // About 23 pages of one-cell rows. The assertion checks that the last row lies on the last
  // counted page.
  for (int i = 0; i < 30000; ++i) last = Put("row " + std::to_string(i));
  ASSERT_TRUE(db.Save());
  const uint64_t pages = db.PageCount();
  ASSERT_EQ(SplitOid(last).page, pages);
  const std::string with_reserved = test::ReadFileBytes(file_);  // the run reserved ahead
  ASSERT_GT(with_reserved.size(), pages * kPageSize);
  db_.reset();
  // After the close, the file is exactly the counted pages, with no reserved tail.
  const std::string good = test::ReadFileBytes(file_);
  ASSERT_EQ(good.size(), pages * kPageSize);

  std::string marked = good;  // one flipped bit: the last page looks reserved
  // Byte 2 of a page, right after its 16-bit page number, carries kReserveMark.
  marked[(pages - 1) * kPageSize + 2] = char(uint8_t(marked[(pages - 1) * kPageSize + 2]) | kReserveMark);
  std::string no_header = good;
  // Page 1, with the header and statistics cells, zeroed entirely. The open below still succeeds,
  // with error 0.
  std::fill(no_header.begin(), no_header.begin() + kPageSize, '\0');
  std::string free_list_in_tail = with_reserved;
  // The free head names the first page past the counted ones, a page in the reserved tail.
  const std::string head = U32Bytes(MakeOid(uint32_t(pages + 1), 1));
  free_list_in_tail.replace(CellOffset(MakeOid(1, 1)) + kHdrFreeHead, 4, head);
  struct Case {
    const char* what;
    const std::string& bytes;
    int error;
    uint64_t pages;  // when opened
  } cases[] = {
      {"last page marked reserved", marked, 0, pages},
      {"page 1 zeroed", no_header, 0, pages},
      {"free list into the reserved tail", free_list_in_tail, 86, 0},
  };
  for (const Case& c : cases) {
    test::WriteFileBytes(file_, c.bytes);
    {
      TQDB_ph damaged(file_, kDefaultOptions);
      // Error 0 means the open succeeded. Then the page count is checked, and the last page counts
      // even with the mark set.
      EXPECT_EQ(ErrorOf([&] { damaged.Open(true); }), c.error) << c.what;
      if (damaged.IsOpen()) {
        EXPECT_EQ(damaged.PageCount(), c.pages) << c.what;
      }
      damaged.Close();
    }
    // Whether refused or opened and closed, each file is byte for byte what was written.
    EXPECT_TRUE(test::ReadFileBytes(file_) == c.bytes) << c.what;
  }
  // Readable as it was, all of it.
  test::WriteFileBytes(file_, marked);
  Open();
  EXPECT_EQ(Get(last), "row 29999");
}

// What an open refuses says why: a file another open holds (its lock), and
// anything but a regular file, refused before it is read (a FIFO would
// block the open for good).
TEST_F(QdbPhTest, OpenRefusalsSayWhy) {
  Create(1);
  Open();  // holds the lock: a second open of the file is another process's
  const std::string fifo = dir_.File("fifo.qdb");
  // A FIFO: a plain blocking open of it would wait for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string file;
    std::string text;
  } cases[] = {
      {file_, file_ + ": qdb_Error 87 at (0,0): in use by another process (the file is locked)"},
      {dir_.path(), dir_.path() + ": qdb_Error 88 at (0,0): a directory, not a database file"},
      {fifo, fifo + ": qdb_Error 88 at (0,0): not a regular file, not a database file"},
  };
  for (const Case& c : cases) {
    // Each refusal must hold for a writable open and a read-only open alike.
    for (uint32_t options : {kDefaultOptions, kDefaultOptions | kOptReadOnly}) {
      // Run on another thread with a 5-second limit, so an open that blocks fails the case and
      // does not hang the run.
      auto refusal = std::async(std::launch::async, [&] {
        TQDB_ph db(c.file, options);
        try {
          db.Open(true);
        } catch (const qdb_Error& e) {
          return std::string(e.what());
        }
        return std::string("opened");
      });
      if (refusal.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << c.file << ": the open blocks";
        // A non-blocking writer on the FIFO lets the reader's blocking open return, so the thread
        // can be joined.
        int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go on
        refusal.wait();
        if (writer >= 0) ::close(writer);
        continue;
      }
      // The whole message is compared: path, error number, position and reason.
      EXPECT_EQ(refusal.get(), c.text) << options;
    }
  }
}

TEST_F(QdbPhTest, DamagedChainsAreRefused) {
  Create(1);
  Oid a;
  {
    TQDB_ph& db = Open();
    // 100 bytes: 16 in the first cell and 84 over ceil(84 / 19) = 5 continuations.
    a = Put(std::string(100, 'x'));  // first cell + 5 continuation cells
    ASSERT_TRUE(db.Save());
    db_.reset();
  }
  std::string good = test::ReadFileBytes(file_);
  // The first four bytes of the head cell give the second cell of the chain. Most cases damage
  // that cell.
  Oid second = GetU32(reinterpret_cast<const uint8_t*>(good.data() + CellOffset(a)));
  struct Case {
    const char* what;
    uint64_t offset;
    std::string bytes;
    int error;
  } cases[] = {
      {"link outside the file", CellOffset(second), U32Bytes(MakeOid(40, 1)), 54},
      {"link to a first cell", CellOffset(second), U32Bytes(a), 58},
      {"chain ends early", CellOffset(second), U32Bytes(0), 61},
      {"length beyond any chain", CellOffset(a) + kOffLength, std::string("\xFF\xFF", 2), 61},
      {"continuation of another type", CellOffset(second) + kOffType, std::string("\x03", 1), 53},
      {"long length too large", CellOffset(a) + kOffFlags, std::string("\x80\x0F\x00\xFF\xFF\xFF\x7F", 7), 57},
  };
  for (const Case& c : cases) {
    test::WriteFileBytes(file_, good);
    PatchFile(file_, c.offset, c.bytes);
    // A fresh open for each damaged image, so one case's damage does not carry into the next.
    TQDB_ph& db = Open();
    std::string out;
    EXPECT_EQ(ErrorOf([&] { db.ReadPayload(0, a, 0, kTypeAMemo, out); }), c.error) << c.what;
    db_.reset();
  }
}

TEST_F(QdbPhTest, ChainThroughOneCellTwiceIsNeverRewritten) {
  Create(1);
  Oid a;
  {
    TQDB_ph& db = Open();
    a = Put(std::string(100, 'x'));
    ASSERT_TRUE(db.Save());
    db_.reset();
  }
  std::string bytes = test::ReadFileBytes(file_);
  Oid second = GetU32(reinterpret_cast<const uint8_t*>(bytes.data() + CellOffset(a)));
  Oid third = GetU32(reinterpret_cast<const uint8_t*>(bytes.data() + CellOffset(second)));
  // After the patch the chain cycles between its second and third cells and never reaches 0.
  PatchFile(file_, CellOffset(third), U32Bytes(second));  // second -> third -> second ...
  TQDB_ph& db = Open();
  Oid head = db.FreeHead();
  // Rewrite and delete both refuse with 61 before touching the free list. The unchanged free head
  // shows that no cell was freed, once or twice.
  EXPECT_EQ(ErrorOf([&] { Rewrite(a, "short"); }), 61);
  EXPECT_EQ(ErrorOf([&] { db.DeleteElement(0, a, 0, kTypeAMemo); }), 61);
  EXPECT_EQ(db.FreeHead(), head);  // nothing was freed twice
}

TEST_F(QdbPhTest, GarbageShrinkStreamIsRefused) {
  Create(1);
  Oid a;
  {
    TQDB_ph& db = Open(kDefaultOptions | kOptCompress);
    // 4000 bytes is above the 2048-byte threshold, so the chain holds a compressed stream.
    a = Put(std::string(4000, 'z'));
    ASSERT_TRUE(db.Save());
    db_.reset();
  }
  std::string good = test::ReadFileBytes(file_);
  // Uncompressed length claims far more than the stream can give.
  PatchFile(file_, CellOffset(a) + kShortPayloadOff, U32Bytes(0x7FFFFFF0));
  {
    TQDB_ph& db = Open();
    std::string out;
    EXPECT_EQ(ErrorOf([&] { db.ReadPayload(0, a, 0, kTypeAMemo, out); }), 61);
    db_.reset();
  }
  // Codes that name dictionary entries never made.
  test::WriteFileBytes(file_, good);
  // Five bytes of the stream, right after the length, are overwritten.
  PatchFile(file_, CellOffset(a) + kShortPayloadOff + 4, std::string("\xFF\xFF\xFF\xFF\xFF", 5));
  TQDB_ph& db = Open();
  std::string out;
  EXPECT_EQ(ErrorOf([&] { db.ReadPayload(0, a, 0, kTypeAMemo, out); }), 61);
}

}  // namespace
}  // namespace zlt
