/*
 * Finds structural damage in a database and returns one plain-English line per problem.
 * CheckIntegrity takes the kernel's exclusive lock and runs a Checker. The Checker first reads
 * every page's raw cells once, recording each cell's kind in kind_ and claiming continuation cells
 * in owner_. Later passes (free list, lists, nodes, roots, objects) read that state and claim
 * cells of their own, and the summaries report cells nobody claimed, so the order in Run must be
 * kept. CheckFileIntegrity opens a file by path for the same check; when an undo file is pending,
 * it checks a rolled-back copy and writes the original path into every message.
 */
#include "engine/integrity_check.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_set>

#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/oid.h"
#include "engine/qdb_kernel.h"
#include "engine/schema.h"

namespace zlt {

using namespace qdbfmt;

namespace {

// The header cell's OID also serves as the owner_ mark for cells found on the free list.
constexpr Oid kHeaderOid = MakeOid(1, 1);
// What the scan found in a cell; the element type byte for a first cell of
// a valid type (1 free, 2 deleted marker included).
constexpr uint8_t kKindContinuation = 0;
// IsElementType rejects 31, so no scanned element ever gets this code. Because kind_ is filled
// with it, cells of pages that could not be read keep it too.
constexpr uint8_t kKindBadType = kTypeInvalid;
// Lies outside every element type, so the header cell is never taken for an element.
constexpr uint8_t kKindHeader = 0xFE;
// A summary line names this many OIDs and counts the rest.
constexpr size_t kNamedInSummary = 8;
// Payload sizes in bytes that the engine must report for a list header, a list node and a root
// entry.
constexpr size_t kListHeaderSize = 16, kNodeSize = 16, kRootEntrySize = 8;

// Accepts every enumerated type except kTypeFree, which ScanPages handles before calling this, and
// kTypeInvalid.
bool IsElementType(int t) {
  switch (t) {
    case kTypeDeleted: case kTypeChStr: case kTypeDate: case kTypeSMemo: case kTypeList: case kTypeListNode:
    case kTypeObject: case kTypeProject: case kTypeClassDef: case kTypeAttrDef: case kTypeVarDef:
    case kTypeRootEntry: case kTypeAMemo: case kTypeConstDef: case kTypeStatistics: case kTypeExpression:
    case kTypeExtObj: case kTypePlaceholder: case kTypeString: case kTypeBlob: case kTypeInteger:
    case kTypeDouble: case kTypeBoolean: case kTypeInt64:
      return true;
    default:
      return false;
  }
}

// Unknown types fall back to "element", so every answer still carries the number: TypeText(99)
// gives "element (type 99)".
std::string TypeText(int type) {
  const char* name = "element";
  switch (type) {
    case kTypeChStr: name = "short string"; break;
    case kTypeDate: name = "date"; break;
    case kTypeSMemo: name = "text-lines memo"; break;
    case kTypeList: name = "list"; break;
    case kTypeListNode: name = "list node"; break;
    case kTypeObject: name = "application object"; break;
    case kTypeProject: name = "project record"; break;
    case kTypeClassDef: name = "class record"; break;
    case kTypeAttrDef: name = "attribute record"; break;
    case kTypeVarDef: name = "variable record"; break;
    case kTypeRootEntry: name = "root entry"; break;
    case kTypeAMemo: name = "byte block"; break;
    case kTypeConstDef: name = "constant record"; break;
    case kTypeStatistics: name = "statistics record"; break;
    case kTypeExpression: name = "stored expression"; break;
    case kTypeExtObj: name = "external reference"; break;
    case kTypePlaceholder: name = "placeholder"; break;
    case kTypeString: name = "long text"; break;
    case kTypeBlob: name = "BLOB"; break;
    case kTypeInteger: name = "int32"; break;
    case kTypeDouble: name = "double"; break;
    case kTypeBoolean: name = "boolean"; break;
    case kTypeInt64: name = "int64"; break;
    default: break;
  }
  // For example, TypeText(7) gives "list (type 7)".
  return std::string(name) + " (type " + std::to_string(type) + ")";
}

// "a list (type 7)", "an int32 (type 24)".
std::string ATypeText(int type) {
  // The article depends only on the first letter of the name, so "int32 (type 24)" and "element
  // (type 99)" both get "an".
  std::string t = TypeText(type);
  return (std::string("aeiou").find(t[0]) != std::string::npos ? "an " : "a ") + t;
}

// Attribute codes whose 4 record bytes are the OID of another element.
bool HoldsOid(int code) { return code == kAttrLongText || IsObjectTypeCode(code); }

// Holds the kernel's exclusive lock unless the caller already does.
class ExclusiveLock {
 public:
  // taken_ is set only when the kernel reports that this user does not yet hold the lock, so a
  // nested use never releases a lock its caller took.
  ExclusiveLock(int db, int user) : db_(db), user_(user), taken_(!KernelHoldsLock(db, user)) {
    if (taken_) KernelLock(db_, user_);
  }
  ~ExclusiveLock() {
    if (taken_) KernelUnlock(db_, user_);
  }
  // Copying is forbidden so that the unlock in the destructor happens at most once.
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  int db_, user_;
  bool taken_;
};

// Holds all the state of one check, which the passes build up in order, and appends each problem
// line to the caller's vector.
class Checker {
 public:
  Checker(d_Database& db, std::vector<std::string>& out)
      : db_(db), out_(out), h_(db.db_handle()), u_(db.user_handle()) {}

  // Each pass depends on the earlier ones. ScanPages fills kind_, owner_, lists_, objects_,
  // broken_ and the header OIDs. WalkFreeList must claim free cells before SummariseCells counts
  // the unclaimed ones. The CheckList calls claim nodes before SummariseNodes and collect
  // root_entries_ for CheckRoots.
  void Run() {
    pages_ = KernelPageCount(h_, u_);
    // For example, 3 pages give 3930 cells, indexed 0 to 3929 by Index.
    cells_ = pages_ * kCellsPerPage;
    CheckFileSize();
    // A null owner means unclaimed; every pass that claims a cell overwrites it.
    kind_.assign(cells_, kKindBadType);
    owner_.assign(cells_, kNullOid);
    ScanPages();
    WalkFreeList();
    SummariseCells();
    CheckHeaderOids();
    for (Oid list : lists_) CheckList(list);
    SummariseNodes();
    CheckRoots();
    CheckObjects();
  }

 private:
  void Problem(std::string line) { out_.push_back(std::move(line)); }

  // An OID is valid only if it is not null, its page is in 1..pages_ and its slot is in 1..1310.
  bool Valid(Oid oid) const {
    if (oid == kNullOid) return false;
    PageSlot ps = SplitOid(oid);
    return ps.page >= 1 && ps.page <= pages_ && ps.slot >= 1 && ps.slot <= kCellsPerPage;
  }
  // Only for valid OIDs.
  size_t Index(Oid oid) const {
    PageSlot ps = SplitOid(oid);
    // Page 1 slot 1 maps to 0; page 2 slot 1 maps to 1310.
    return size_t(ps.page - 1) * kCellsPerPage + (ps.slot - 1);
  }
  // Invalid OIDs answer the bad-type code, so callers can compare kinds without testing validity
  // first.
  uint8_t Kind(Oid oid) const { return Valid(oid) ? kind_[Index(oid)] : kKindBadType; }
  // Live means a first cell of a real element. Free cells, deleted markers, the header,
  // continuation cells and cells of no valid type all fail.
  bool Live(Oid oid) const {
    uint8_t k = Kind(oid);
    return Valid(oid) && k != kKindContinuation && k != kTypeFree && k != kTypeDeleted && k != kKindBadType &&
           k != kKindHeader;
  }
  // What a non-null OID names, as the end of a sentence.
  std::string What(Oid oid) const {
    // The answer continues a sentence, as in "<oid> is a free cell".
    if (!Valid(oid)) return "lies outside the file";
    switch (uint8_t k = kind_[Index(oid)]) {
      case kKindHeader: return "is the header cell";
      case kKindContinuation: return "is a continuation cell";
      case kTypeFree: return "is a free cell";
      case kTypeDeleted: return "is deleted";
      case kKindBadType: return "is a cell of no valid element type";
      default: return "is " + ATypeText(k);
    }
  }
  // The stored class byte of a live element (the class of types 9 and 18).
  int ClassOf(Oid oid) {
    // Reads the first cell itself rather than the payload. An unreadable cell gives class 0.
    uint8_t c[kCellSize];
    if (!KernelReadRawCell(h_, u_, oid, c)) return 0;
    return c[kOffClass];
  }
  // The payload size the engine answers; nullopt (reported) when it refuses.
  std::optional<uint32_t> SizeOf(Oid oid, const std::string& who) {
    // Elements in broken_ had their chain reported during the scan, so they are skipped here
    // without a second report.
    if (broken_.count(oid)) return std::nullopt;  // its chain is reported
    try {
      return db_.ElementSize(oid);
    } catch (const std::exception& e) {
      Problem(who + ": its size cannot be read: " + e.what());
      return std::nullopt;
    }
  }
  // Returns false without a report for broken chains. A false result or an exception from the
  // engine is reported with `who`.
  bool Read(Oid oid, uint8_t* buf, size_t size, int cls, int type, const std::string& who) {
    if (broken_.count(oid)) return false;
    try {
      if (db_.ReadElement(oid, buf, size, cls, type)) return true;
      Problem(who + ": cannot be read");
    } catch (const std::exception& e) {
      Problem(who + ": cannot be read: " + e.what());
    }
    return false;
  }

  // Names at most the OIDs in `named` and counts the rest. With 11 in total and 8 named, the line
  // ends "and 3 more". A total of zero writes nothing.
  void Summary(const std::string& what, const std::vector<Oid>& named, uint64_t total) {
    if (total == 0) return;
    std::string line = std::to_string(total) + " " + what + ":";
    for (size_t i = 0; i < named.size(); ++i) line += (i ? ", " : " ") + OidText(named[i]);
    if (total > named.size()) line += " and " + std::to_string(total - named.size()) + " more";
    Problem(std::move(line));
  }

  // ---------------------------------------------------------------- structure

  void CheckFileSize() {
    struct stat st;
    // The size is taken from the file on disk, independent of the page count the kernel answers.
    if (::stat(db_.path().c_str(), &st) != 0) {
      Problem(db_.path() + ": the file cannot be examined");
      return;
    }
    uint64_t size = uint64_t(st.st_size);
    if (size % kPageSize != 0)
      Problem("the file size " + std::to_string(size) + " is no whole number of " + std::to_string(kPageSize) +
              "-byte pages");
    // For example, 3 pages need 98304 bytes. Trailing bytes beyond the last whole page only raise
    // the message above.
    if (size < pages_ * kPageSize)
      Problem("the file has " + std::to_string(size) + " bytes, fewer than its " + std::to_string(pages_) +
              " pages need");
  }

  void ScanPages() {
    // One page buffer is reused for every page.
    std::vector<uint8_t> page(kPageSize);
    for (uint64_t p = 1; p <= pages_; ++p) {
      // The page's cells keep the bad-type fill, so later passes treat them as cells of no valid
      // type.
      if (!KernelReadRawPage(h_, u_, uint32_t(p), page.data())) {
        Problem("page " + std::to_string(p) + " cannot be read");
        continue;
      }
      // The page number is the 16-bit value at bytes 0-1 plus the high nibble of byte 2 as bits
      // 16-19. With byte 2 = 0x30 and a low value of 5, the result is 0x30005.
      uint32_t named = GetU16(page.data()) | (uint32_t(page[2] >> 4) << 16);
      if (named != p)
        Problem("page " + std::to_string(p) + ": its header names page " + std::to_string(named));
      // Transient marks (the low nibble) must be zero in a page the file holds in use.
      if (page[2] & kPageMarkMask)
        Problem("page " + std::to_string(p) + " is in use but carries the transient marks " +
                std::to_string(page[2] & kPageMarkMask));
      for (uint32_t s = 1; s <= kCellsPerPage; ++s) {
        // Slot s starts at 18 + 25·(s−1), so slot 1310 ends exactly at byte 32768.
        const uint8_t* c = page.data() + kPageHeaderSize + kCellSize * (s - 1);
        Oid oid = MakeOid(uint32_t(p), s);
        size_t i = Index(oid);
        // The header cell is classified apart and never checked as an element. Its stored OIDs are
        // read for the later passes.
        if (oid == kHeaderOid) {
          kind_[i] = kKindHeader;
          CheckHeaderCell(c);
          continue;
        }
        uint8_t type = c[kOffType], flags = c[kOffFlags];
        // A continuation cell may carry only the continuation bit. Its type byte is compared with
        // its owner's type later, in CheckChain.
        if (flags & kFlagContinuation) {
          kind_[i] = kKindContinuation;
          if (flags != kFlagContinuation) BadFlags(oid, flags);
          continue;
        }
        // Free cells and deleted markers must have flags 0. Other first cells may carry only the
        // compressed and long-length bits.
        if (type == kTypeFree || type == kTypeDeleted ? flags != 0 : (flags & ~(kFlagCompressed | kFlagLongLength)))
          BadFlags(oid, flags);
        // A free cell's place on the free list is checked later, by WalkFreeList.
        if (type == kTypeFree) {
          kind_[i] = kTypeFree;
          continue;
        }
        // The kind stays bad type and no chain is walked, so this cell's continuation cells show
        // up as unclaimed in SummariseCells.
        if (!IsElementType(type)) {
          Problem(OidText(oid) + ": element type " + std::to_string(type) + " is no valid type");
          continue;
        }
        kind_[i] = type;
        // No chain is walked for deleted markers.
        if (type == kTypeDeleted) continue;
        // These lists fix the order in which lists and objects are checked later: the scan order.
        if (type == kTypeList) lists_.push_back(oid);
        if (type == kTypeListNode) ++nodes_;
        if (type == kTypeObject) objects_.push_back(oid);
        // Broken elements are kept out of SizeOf and Read. A compressed payload is decoded only
        // when its chain matched.
        if (!CheckChain(oid, c))
          broken_.insert(oid);
        else if (c[kOffFlags] & kFlagCompressed)
          CheckCompressed(oid, type, c[kOffClass]);
      }
    }
  }

  // An 8-byte buffer holds "0x" plus two hex digits and the terminator; flags 0x41 print as
  // "0x41".
  void BadFlags(Oid oid, uint8_t flags) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", flags);
    Problem(OidText(oid) + ": flags " + hex + " hold bits the format does not define for this cell");
  }

  // Like a free cell, the header cell must have flags 0 and type 1.
  void CheckHeaderCell(const uint8_t* c) {
    if (c[kOffFlags] != 0 || c[kOffType] != kTypeFree)
      Problem("the header cell " + OidText(kHeaderOid) + " is not laid out as a free cell (flags " +
              std::to_string(c[kOffFlags]) + ", type " + std::to_string(c[kOffType]) + ")");
    int v = c[kHdrVersion];
    // Only these version bytes pass; any other value is reported, but the header fields are still
    // read.
    if (v != 0 && v != 7 && v != 8 && v != 9 && v != 80 && v != 81)
      Problem("the header's format version " + std::to_string(v) + " is not one the engine accepts");
    // kHdrFreeHead equals kOffNextFree, so WalkFreeList can start at the header as if it were a
    // free cell.
    free_head_ = GetU32(c + kHdrFreeHead);
    statistics_ = GetU32(c + kHdrStatistics);
    root_list_ = GetU32(c + kHdrRootList);
    project_ = GetU32(c + kHdrProject);
    signature_ = GetU32(c + kHdrSignature);
  }

  // Walks the continuation cells of the element at `first`, claiming them;
  // true when the chain matches the stored length.
  bool CheckChain(Oid first, const uint8_t* cell) {
    std::string who = OidText(first);
    // The long-length flag picks a 4-byte or a 2-byte stored length at offset 7, and with it 14 or
    // 16 payload bytes in the first cell.
    bool long_form = cell[kOffFlags] & kFlagLongLength;
    uint64_t length = long_form ? GetU32(cell + kOffLength) : GetU16(cell + kOffLength);
    if (length > kMaxPayload) {
      Problem(who + ": stored length " + std::to_string(length) + " exceeds the largest payload");
      return false;
    }
    uint32_t first_bytes = long_form ? kLongFirstBytes : kShortFirstBytes;
    // Continuation cells needed = ceil((length − first_bytes) / 19). A long-form length of 100
    // needs (86 + 18) / 19 = 5 cells. A short-form length of 16 needs none; a length of 17 needs
    // one.
    uint64_t need = length <= first_bytes ? 0 : (length - first_bytes + kContBytes - 1) / kContBytes;
    // A length that needs more cells than the file holds is rejected before any link is followed.
    if (need > cells_) {
      Problem(who + ": stored length " + std::to_string(length) + " needs more cells than the file has");
      return false;
    }
    Oid next = GetU32(cell + kOffNext);
    for (uint64_t k = 0; k < need; ++k) {
      std::string where = "the chain (stored length " + std::to_string(length) + ", " + std::to_string(need) +
                          " continuation cells) ";
      if (next == kNullOid) {
        Problem(who + ": " + where + "ends after " + std::to_string(k) + " continuation cells");
        return false;
      }
      if (!Valid(next)) {
        Problem(who + ": " + where + "leads to " + OidText(next) + ", outside the file");
        return false;
      }
      uint8_t c[kCellSize];
      // An unreadable link ends the walk without a report, but the element still counts as broken.
      if (!KernelReadRawCell(h_, u_, next, c)) return false;
      if (!(c[kOffFlags] & kFlagContinuation)) {
        Problem(who + ": " + where + "runs into " + OidText(next) + ", which is no continuation cell");
        return false;
      }
      // Every continuation cell must repeat its element's type byte.
      if (c[kOffType] != cell[kOffType]) {
        Problem(who + ": continuation cell " + OidText(next) + " has type " + std::to_string(c[kOffType]) +
                ", the element type " + std::to_string(cell[kOffType]));
        return false;
      }
      // Seeing this element as owner again means the chain loops. Another owner means an earlier
      // chain in scan order already claimed the cell. Cells claimed before a failure stay claimed,
      // so they are not also counted as unclaimed.
      Oid& owner = owner_[Index(next)];
      if (owner == first) {
        Problem(who + ": " + where + "runs through " + OidText(next) + " twice");
        return false;
      }
      if (owner != kNullOid) {
        Problem(who + ": continuation cell " + OidText(next) + " is also in the chain of " + OidText(owner));
        return false;
      }
      owner = first;
      next = GetU32(c + kOffNext);
    }
    // After exactly `need` continuation cells, the last link must be null.
    if (next != kNullOid) {
      Problem(who + ": the chain goes on past its stored length " + std::to_string(length) + " (to " +
              OidText(next) + ")");
      return false;
    }
    return true;
  }

  void CheckCompressed(Oid oid, uint8_t type, uint8_t cls) {
    // A read with no buffer decodes the whole stream (memory as it decodes,
    // never the stated length up front) and checks the stated length.
    try {
      // Only called for elements whose chain matched its length.
      if (!db_.ReadElement(oid, nullptr, 0, cls, type))
        Problem(OidText(oid) + ": the compressed payload cannot be decoded");
    } catch (const std::exception& e) {
      Problem(OidText(oid) + ": the compressed payload cannot be decoded: " + e.what());
    }
  }

  // Follows the free list from the header. It stops at the first link outside the file, to a
  // non-free cell, or back to a listed cell. Cells claimed with the header OID count as listed;
  // any free cells beyond the break are reported by SummariseCells.
  void WalkFreeList() {
    Oid at = free_head_;
    Oid from = kHeaderOid;
    while (at != kNullOid) {
      std::string link = "the free list's link from " + OidText(from) + " to " + OidText(at);
      if (!Valid(at)) {
        Problem(link + " leads outside the file");
        return;
      }
      uint8_t k = kind_[Index(at)];
      if (k != kTypeFree) {
        Problem(link + " is broken: " + OidText(at) + " " + What(at) + ", not a free cell");
        return;
      }
      Oid& owner = owner_[Index(at)];
      if (owner == kHeaderOid) {
        Problem(link + " closes a loop: the free list runs through " + OidText(at) + " twice");
        return;
      }
      owner = kHeaderOid;
      ++free_listed_;
      uint8_t c[kCellSize];
      // An unreadable cell ends the walk; the cells after it then count as off the list.
      if (!KernelReadRawCell(h_, u_, at, c)) return;
      from = at;
      // Free cells keep their next-free link at offset 6, not in the chain field at 0.
      at = GetU32(c + kOffNextFree);
    }
  }

  // Counts every free cell, and reports the free cells that are not claimed by the free list and
  // the continuation cells that are claimed by no chain.
  void SummariseCells() {
    std::vector<Oid> off_list, orphans;
    uint64_t off_total = 0, orphan_total = 0, free_cells = 0;
    for (uint64_t p = 1; p <= pages_; ++p)
      for (uint32_t s = 1; s <= kCellsPerPage; ++s) {
        Oid oid = MakeOid(uint32_t(p), s);
        size_t i = Index(oid);
        if (kind_[i] == kTypeFree) {
          ++free_cells;
          // The post-increment names only the first 8 unclaimed cells but still counts all of
          // them.
          if (owner_[i] == kNullOid && off_total++ < kNamedInSummary) off_list.push_back(oid);
        } else if (kind_[i] == kKindContinuation && owner_[i] == kNullOid) {
          if (orphan_total++ < kNamedInSummary) orphans.push_back(oid);
        }
      }
    Summary("free cells are not on the free list (" + std::to_string(free_listed_) + " listed of " +
                std::to_string(free_cells) + " free)",
            off_list, off_total);
    Summary("continuation cells belong to no element's chain", orphans, orphan_total);
  }

  // An element the header names must be live and of its type.
  void CheckHeaderOid(Oid oid, int type, const std::string& what) {
    // A null OID in the header is taken as "not present" and passes.
    if (oid == kNullOid) return;
    // Live is tested first, so the header cell, free cells and deleted cells are reported with
    // What's wording.
    if (!Live(oid) || Kind(oid) != type)
      Problem("the header's " + what + " " + OidText(oid) + " " + What(oid) + ", not " + ATypeText(type));
  }

  void CheckHeaderOids() {
    CheckHeaderOid(statistics_, kTypeStatistics, "statistics record");
    CheckHeaderOid(root_list_, kTypeList, "root list");
    CheckHeaderOid(project_, kTypeProject, "project description");
    CheckHeaderOid(signature_, kTypeAMemo, "schema signature block");
    // The record is examined only when the OID really names a statistics record; otherwise the
    // line above already reported it.
    if (statistics_ != kNullOid && Kind(statistics_) == kTypeStatistics) {
      std::string who = "the statistics record " + OidText(statistics_);
      std::optional<uint32_t> size = SizeOf(statistics_, who);
      uint8_t rec[kStatisticsSize];
      if (size && *size != kStatisticsSize)
        Problem(who + " has " + std::to_string(*size) + " bytes, not " + std::to_string(kStatisticsSize));
      else if (size && Read(statistics_, rec, sizeof rec, 0, kTypeStatistics, who)) {
        // The third int32 is the page count at the last save; it must be in 0..pages_.
        int32_t saved = GetI32(rec + 8);
        if (saved < 0 || uint64_t(saved) > pages_)
          Problem(who + " counts " + std::to_string(saved) + " pages at the last save; the file has " +
                  std::to_string(pages_));
      }
    }
  }

  // ---------------------------------------------------------------- lists

  const std::bitset<256>& ClassSet(int cls) {
    // Caches one set per class byte, so each class's descendants are asked for only once per
    // check.
    std::optional<std::bitset<256>>& set = class_sets_[size_t(cls & 0xFF)];
    if (!set) {
      try {
        set = db_.ClassAndDescendants(cls);
      } catch (const std::exception&) {
        // If the schema cannot answer, only the class itself is accepted, so the list checks can
        // still run.
        set = std::bitset<256>().set(size_t(cls & 0xFF));  // the schema is reported on its own
      }
    }
    return *set;
  }

  void CheckList(Oid list) {
    std::string who = "list " + OidText(list);
    std::optional<uint32_t> size = SizeOf(list, who);
    if (!size) return;
    // A larger header is still read for its first 16 bytes; a smaller one stops the check of this
    // list.
    if (*size != kListHeaderSize) {
      Problem(who + ": its header has " + std::to_string(*size) + " bytes, not " + std::to_string(kListHeaderSize));
      if (*size < kListHeaderSize) return;
    }
    uint8_t h[kListHeaderSize];
    if (!Read(list, h, sizeof h, 0, kTypeList, who)) return;
    // Header layout: first node at 0, last node at 4, nonzero byte 8 = untyped, class at 10,
    // element type at 11, int32 count at 12.
    Oid first = GetU32(h), last = GetU32(h + 4);
    bool untyped = h[8] != 0;
    // An untyped list gets class 0 and type 0, so CheckListElement checks only that each element
    // is live.
    int cls = untyped ? 0 : h[10], type = untyped ? 0 : h[11];
    int32_t count = GetI32(h + 12);
    bool is_root_list = list == root_list_;

    // The walk starts at the first node with no previous node; each node's back link is compared
    // with prev.
    Oid prev = kNullOid, node = first;
    uint64_t n = 0;
    while (node != kNullOid) {
      std::string link = prev == kNullOid ? "its first node " + OidText(node)
                                          : "the link from node " + OidText(prev) + " to " + OidText(node);
      // Every node on the chain must be a live list node; the walk stops at the first one that is
      // not.
      if (!Live(node) || Kind(node) != kTypeListNode) {
        Problem(who + ": " + link + " is broken: " + OidText(node) + " " + What(node));
        return;
      }
      // Claiming nodes detects loops within this list and nodes shared with lists checked earlier.
      // The claims also let SummariseNodes find nodes no list reaches.
      Oid& owner = owner_[Index(node)];
      if (owner == list) {
        Problem(who + ": " + link + " closes a loop: the chain runs through node " + OidText(node) + " twice");
        return;
      }
      if (owner != kNullOid) {
        Problem(who + ": node " + OidText(node) + " is also linked into list " + OidText(owner));
        return;
      }
      owner = list;
      std::string node_who = who + ": node " + OidText(node);
      std::optional<uint32_t> node_size = SizeOf(node, node_who);
      if (!node_size) return;
      if (*node_size != kNodeSize) {
        Problem(node_who + " has " + std::to_string(*node_size) + " bytes, not " + std::to_string(kNodeSize));
        if (*node_size < kNodeSize) return;
      }
      uint8_t r[kNodeSize];
      if (!Read(node, r, sizeof r, 0, kTypeListNode, node_who)) return;
      // Node layout: previous node at 0, element at 4, next node at 8.
      Oid back = GetU32(r), elem = GetU32(r + 4), next = GetU32(r + 8);
      // The first node must name no previous node, because prev starts null.
      if (back != prev)
        Problem(node_who + " names " + OidText(back) + " as its previous node, but the chain comes from " +
                OidText(prev));
      CheckListElement(node_who, elem, cls, type);
      // Every element of the root list is collected, valid or not; CheckRoots sorts them out.
      if (is_root_list) root_entries_.push_back(elem);
      prev = node;
      node = next;
      ++n;
    }
    // For an empty list prev stays null, so the header must then name no last node.
    if (last != prev)
      Problem(who + ": its header names " + OidText(last) + " as the last node, but the chain ends at " +
              OidText(prev));
    // A negative count never matches.
    if (count < 0 || uint64_t(count) != n)
      Problem(who + ": its header counts " + std::to_string(count) + " elements, but the chain has " +
              std::to_string(n) + " nodes");
  }

  // Placeholders fit any list. For a class list, objects and stored expressions are tested with
  // their class byte and any other element with class 0. A type list compares the kind alone.
  void CheckListElement(const std::string& node_who, Oid elem, int cls, int type) {
    if (elem == kNullOid) {
      Problem(node_who + " holds no element");
      return;
    }
    if (!Live(elem)) {
      Problem(node_who + " names the element " + OidText(elem) + ", which " + What(elem));
      return;
    }
    uint8_t k = Kind(elem);
    if (k == kTypePlaceholder) return;
    if (cls != 0) {
      int ecls = (k == kTypeObject || k == kTypeExpression) ? ClassOf(elem) : 0;
      if (!ClassSet(cls).test(size_t(ecls)))
        Problem(node_who + " names the element " + OidText(elem) + ", which " + What(elem) +
                (ecls ? " of class " + std::to_string(ecls) : std::string()) + ": the list holds class " +
                std::to_string(cls) + " and its descendants only");
    } else if (type != 0 && k != type) {
      Problem(node_who + " names the element " + OidText(elem) + ", which " + What(elem) +
              ": the list holds elements of type " + std::to_string(type) + " only");
    }
  }

  // Reports list-node cells that no walked list claimed. It skips the page scan when the scan
  // found no nodes.
  void SummariseNodes() {
    if (nodes_ == 0) return;
    std::vector<Oid> named;
    uint64_t total = 0;
    for (uint64_t p = 1; p <= pages_; ++p)
      for (uint32_t s = 1; s <= kCellsPerPage; ++s) {
        Oid oid = MakeOid(uint32_t(p), s);
        size_t i = Index(oid);
        if (kind_[i] == kTypeListNode && owner_[i] == kNullOid && total++ < kNamedInSummary) named.push_back(oid);
      }
    Summary("list nodes belong to no list", named, total);
  }

  // ---------------------------------------------------------------- roots

  void CheckRoots() {
    // A missing or mistyped root list was already reported by CheckHeaderOids.
    if (root_list_ == kNullOid || Kind(root_list_) != kTypeList) return;  // reported with the header
    for (Oid entry : root_entries_) {
      std::string who = "root entry " + OidText(entry);
      // Entries that are dead or not root entries are skipped. Only the live but mistyped ones are
      // reported here.
      if (!Live(entry) || Kind(entry) != kTypeRootEntry) {
        // A dead element is reported with the list already.
        if (Live(entry)) Problem("the root list holds " + OidText(entry) + ", which " + What(entry) + ", not a root entry");
        continue;
      }
      std::optional<uint32_t> size = SizeOf(entry, who);
      if (!size) continue;
      if (*size != kRootEntrySize) {
        Problem(who + " has " + std::to_string(*size) + " bytes, not " + std::to_string(kRootEntrySize));
        if (*size < kRootEntrySize) continue;
      }
      uint8_t r[kRootEntrySize];
      if (!Read(entry, r, sizeof r, 0, kTypeRootEntry, who)) continue;
      // Root entry layout: name at 0, object at 4.
      Oid name = GetU32(r), object = GetU32(r + 4);
      if (name == kNullOid) {
        Problem(who + " has no name");
      } else if (!Live(name) || (Kind(name) != kTypeChStr && Kind(name) != kTypePlaceholder)) {
        Problem(who + ": its name " + OidText(name) + " " + What(name) + ", not " + ATypeText(kTypeChStr));
      } else {
        try {
          // The loaded name is added to `who`, so the messages after it quote the entry's name.
          // When loading fails, `who` stays unchanged.
          d_ChStr text(&db_);
          text.SetOid(name);
          text.Load();
          who += " \"" + text.value() + "\"";
        } catch (const std::exception& e) {
          Problem(who + ": its name " + OidText(name) + " cannot be read: " + e.what());
        }
      }
      // The object may be any live element; its type is not checked.
      if (object == kNullOid)
        Problem(who + " names no object");
      else if (!Live(object))
        Problem(who + " names the object " + OidText(object) + ", which " + What(object));
    }
  }

  // ---------------------------------------------------------------- application objects

  // Empty when `target` fits the attribute; else what is wrong with it.
  std::string TargetMismatch(const TqdbAttr& a, Oid target) {
    // A dead target is reported with What's wording. A placeholder fits any attribute.
    if (!Live(target)) return What(target);
    uint8_t k = Kind(target);
    if (k == kTypePlaceholder) return {};
    // Accepts any of the listed types. A mismatch message names only the first one.
    auto expect = [&](std::initializer_list<int> types) -> std::string {
      for (int t : types)
        if (k == t) return {};
      return What(target) + ", not " + ATypeText(*types.begin());
    };
    switch (a.code) {
      case kAttrLongText: case kAttrString: return expect({kTypeString});
      case kAttrTextArray: case kAttrMemo: return expect({kTypeSMemo});
      case kAttrChStr: return expect({kTypeChStr});
      case kAttrDate: return expect({kTypeDate});
      case kAttrAMemo: return expect({kTypeAMemo, kTypeBlob});
      case kAttrList: return expect({kTypeList});
      case kAttrExpression: return expect({kTypeExpression});
      // Structure attributes need an object. Their class comes from class_of_def_ via the
      // attribute's param; if the param maps to no class, the class is not checked.
      case kAttrStruct: {
        if (k != kTypeObject) return What(target) + ", not a structure object";
        auto it = class_of_def_.find(a.param);
        int cls = it == class_of_def_.end() ? 0 : it->second;
        int tcls = ClassOf(target);
        if (cls && !ClassSet(cls).test(size_t(tcls)))
          return What(target) + " of class " + std::to_string(tcls) + ", not of the structure class " +
                 std::to_string(cls);
        return {};
      }
      case kAttrRef: case kAttrInverseRef: case kAttrStructRef: {
        // A reference that allows any class, or names neither classes nor a type, accepts any live
        // element.
        if (a.any_class || (a.allowed.none() && a.allowed_type == 0)) return {};
        // An object passes when its class byte's bit is set in the allowed set.
        if (k == kTypeObject && a.allowed.any() && a.allowed.test(size_t(ClassOf(target)))) return {};
        // A matching allowed type passes. For objects it passes only when no class bits restrict
        // the attribute.
        if (a.allowed_type != 0 && k == a.allowed_type && (k != kTypeObject || a.allowed.none())) return {};
        if (k == kTypeObject)
          return What(target) + " of class " + std::to_string(ClassOf(target)) +
                 ", not of a class the attribute allows";
        return What(target) + ", not an element the attribute allows";
      }
      default: return {};  // arrays: any live element
    }
  }

  // Checks every scanned application object against its class in the schema, and follows each
  // attribute that holds an OID.
  void CheckObjects() {
    const TqdbProject* project = nullptr;
    try {
      // Failing to read the schema ends this pass after one line.
      project = &db_.Project();
    } catch (const std::exception& e) {
      Problem(std::string("the schema description cannot be read: ") + e.what());
      return;
    }
    if (objects_.empty()) return;
    if (project->classes().empty()) {
      // The summary names only the first object and counts the rest.
      Summary("application objects, but the database has no schema description", {objects_[0]}, objects_.size());
      return;
    }
    // Class numbers are 1-based positions in the schema: the class at index 0 is number 1.
    // Structure attributes find their class through this map.
    for (size_t i = 0; i < project->classes().size(); ++i) class_of_def_[project->classes()[i].def_oid] = int(i + 1);
    std::vector<uint8_t> record;
    for (Oid oid : objects_) {
      int cls = ClassOf(oid);
      // A class byte the schema does not define gives null, and the object is reported.
      const TqdbClass* c = project->Class(cls);
      std::string who = "object " + OidText(oid);
      if (!c) {
        Problem(who + " has class number " + std::to_string(cls) + ", which the schema does not define");
        continue;
      }
      who += " of class " + c->name;
      std::optional<uint32_t> size = SizeOf(oid, who);
      if (!size) continue;
      // A size mismatch is reported, but the record is still read at the class's size.
      if (*size != uint32_t(c->record_size))
        Problem(who + ": its record has " + std::to_string(*size) + " bytes, the class's " +
                std::to_string(c->record_size));
      // The buffer is zero-filled to the class's record size, so any part the engine does not fill
      // reads as null OIDs.
      record.assign(size_t(c->record_size), 0);
      if (!Read(oid, record.data(), record.size(), cls, kTypeObject, who)) continue;
      for (const TqdbAttr& a : c->attrs) {
        // Only 4-byte attributes that hold OIDs and have a 1-based offset are followed.
        if (!HoldsOid(a.code) || a.width != 4 || a.offset < 1) continue;
        // Offsets are 1-based: offset 5 means bytes 4-7.
        size_t at = size_t(a.offset - 1);
        // Attributes past the smaller of the class size and the stored size are skipped. With a
        // record of 20 and a stored size of 12, offset 11 (bytes 10-13) is skipped.
        if (at + 4 > std::min<size_t>(record.size(), *size)) continue;  // the size is reported
        Oid target = GetU32(record.data() + at);
        if (target == kNullOid) continue;
        std::string wrong = TargetMismatch(a, target);
        if (!wrong.empty())
          Problem(who + ": attribute " + a.name + " names " + OidText(target) + ", which " + wrong);
      }
    }
  }

  d_Database& db_;
  std::vector<std::string>& out_;
  // Kernel database and user handles, taken once from db_.
  int h_, u_;
  // pages_ is the kernel's page count; cells_ = pages_ · 1310.
  uint64_t pages_ = 0, cells_ = 0;
  std::vector<uint8_t> kind_;  // per cell, see kKind*
  // Per cell: the element whose chain holds a continuation cell, the list
  // holding a node, or the header OID for a cell on the free list.
  std::vector<Oid> owner_;
  // lists_ and objects_ are in scan order; root_entries_ is filled while the root list is walked.
  std::vector<Oid> lists_, objects_, root_entries_;
  std::unordered_set<Oid> broken_;  // elements whose chain does not match their length
  // nodes_ counts list-node cells in the scan; free_listed_ counts the cells reached on the free
  // list.
  uint64_t nodes_ = 0, free_listed_ = 0;
  Oid free_head_ = kNullOid, statistics_ = kNullOid, root_list_ = kNullOid, project_ = kNullOid,
      signature_ = kNullOid;
  // Indexed by the class byte; empty until ClassSet first needs that class.
  std::optional<std::bitset<256>> class_sets_[256];
  // Maps a class definition's OID to its class number, for structure attributes.
  std::map<Oid, int> class_of_def_;
};

// ---------------------------------------------------------------- opening a file

// What an engine error number of an open means.
std::string OpenErrorMeaning(const std::string& message, const std::string& path) {
  // Tests specific texts first, then parses the number after "qdb_Error ". An unknown or missing
  // number gives an empty meaning, and the caller then adds nothing.
  if (message.find("version") != std::string::npos) return "the format version is not one the engine accepts";
  if (message.find("MapView") != std::string::npos) return "the file cannot be mapped into memory";
  static const std::string kMark = "qdb_Error ";
  size_t at = message.find(kMark);
  if (at == std::string::npos) return {};
  int number = 0;
  // Digits are taken while the value is below 1000. "qdb_Error 86: ..." yields 8, then 86.
  for (at += kMark.size(); at < message.size() && message[at] >= '0' && message[at] <= '9' && number < 1000; ++at)
    number = number * 10 + (message[at] - '0');
  switch (number) {
    case 82: {
      struct stat st;
      // Error 82 is split by whether the path can be stat'ed at all.
      if (::stat(path.c_str(), &st) != 0) return "the file does not exist or cannot be reached";
      return "the file cannot be read";
    }
    case 84: return "the file size is no whole number of pages";
    case 86: return "the free list is damaged";
    case 78: return "the file cannot be mapped into memory";
    case 54: return "an invalid OID";
    case 53: return "an element of the wrong type";
    case 56: return "a continuation cell where an element should start";
    case 57: return "a stored length beyond the largest payload";
    case 58: return "a chain link to a cell that is no continuation cell";
    case 61: return "a chain shorter than its stored length, or a damaged compressed payload";
    case 64: return "a deleted element where a live one should be";
    case 71: return "an element of another type where one was expected";
    default: return {};
  }
}

// A private folder under $TMPDIR, removed with its contents.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The XXXXXX is replaced by mkdtemp.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zlt-check-XXXXXX";
    // On failure path_ stays empty; the caller treats that as "no copy possible".
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error code keeps the destructor from throwing.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Holds a shared lock on a file (as a read-only open would), so that no
// session writes it while it is copied.
class SharedFileLock {
 public:
  // The lock is non-blocking. If it is refused, or the open fails, fd_ is -1 and locked() answers
  // false. Closing the descriptor releases the lock.
  explicit SharedFileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~SharedFileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SharedFileLock(const SharedFileLock&) = delete;
  SharedFileLock& operator=(const SharedFileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_;
};

// An empty `from` would match everywhere, so it returns at once.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // The search resumes after the inserted text, so a replacement containing `from` is not replaced
  // again.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

// Refuses a closed database or an open transaction level with a single line. Otherwise it holds
// the exclusive lock for the whole run.
std::vector<std::string> CheckIntegrity(d_Database& db) {
  std::vector<std::string> out;
  if (!db.IsOpen()) {
    out.push_back("the database is not open");
    return out;
  }
  if (KernelTransactionLevel(db.db_handle(), db.user_handle()) > 0) {
    out.push_back("the database has a transaction level open: check it outside transactions");
    return out;
  }
  ExclusiveLock lock(db.db_handle(), db.user_handle());
  Checker checker(db, out);
  try {
    // Lines written before an exception are kept, and the exception adds one more.
    checker.Run();
  } catch (const std::exception& e) {
    // Every read is guarded; this is a fault the checks did not foresee.
    out.push_back(std::string("the check stopped: ") + e.what());
  }
  return out;
}

// Checks a file by path with a fresh database object and returns the same kind of lines as
// CheckIntegrity, plus open errors and the results of any extra checks.
std::vector<std::string> CheckFileIntegrity(const std::string& path, const std::string& access_word,
                                            const FileCheckOptions& options) {
  std::vector<std::string> out;
  // A file open in this process must be checked through its open d_Database with CheckIntegrity.
  if (KernelFileIsOpen(path)) {
    out.push_back(path + ": the database is open in this process; check it through the open database");
    return out;
  }
  // Whole undo images pending: the engine would roll the file back.
  struct stat st;
  std::string undo = path + ".und";
  // An undo file of at least one page counts as pending.
  bool pending = ::stat(undo.c_str(), &st) == 0 && uint64_t(st.st_size) >= kPageSize;
  std::optional<TempFolder> temp;
  std::string open_path = path;
  std::optional<SharedFileLock> original_lock;
  if (pending) {
    // The shared lock stays held until the function returns, covering the copy and the whole
    // check.
    original_lock.emplace(path);
    if (!original_lock->locked()) {
      out.push_back("cannot open " + path + ": the file cannot be read or is in use by another process");
      return out;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    temp.emplace();
    open_path = temp->path() + "/check.qdb";
    // The copy must be writable for the engine to roll it back.
    if (temp->path().empty() || !fs::copy_file(path, open_path, fs::copy_options::overwrite_existing, ec) ||
        !fs::copy_file(undo, open_path + ".und", fs::copy_options::overwrite_existing, ec) ||
        (fs::permissions(open_path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec),
         ec)) {
      out.push_back("cannot check " + path + ": its undo file is pending and no copy to roll back could be made" +
                    (ec ? ": " + ec.message() : std::string()));
      return out;
    }
  }
  // The factory lets a caller supply its own database class; without one, a plain d_Database is
  // used.
  std::unique_ptr<d_Database> db = options.make_database ? options.make_database() : nullptr;
  if (!db) db = std::make_unique<d_Database>();
  db->SetReadOnlyMode(true);
  // The original is opened read-only (the option applies to the next open
  // only); a copy is opened writable so that the engine rolls it back.
  if (!pending) KernelSetOptions(-1, 0, kOptReadOnly, true);
  bool opened = false;
  try {
    opened = db->OpenFile(open_path, access_word);
  } catch (const std::exception& e) {
    // An application's open may fail after the kernel's; the option must
    // not reach a later open either way.
    if (!pending) KernelSetOptions(-1, 0, 0, true);
    out.push_back("cannot open " + path + ": " + e.what());
    // In a copy's messages the temporary path is replaced by the original path.
    if (pending)
      for (std::string& line : out) ReplaceAll(line, open_path, path);
    return out;
  }
  if (!opened) {
    std::string message = KernelLastOpenError();
    std::string meaning = OpenErrorMeaning(message, open_path);
    // The engine's messages start with the file name; it is said once.
    if (message.starts_with(open_path + ": ")) message.erase(0, open_path.size() + 2);
    out.push_back("cannot open " + path + ": " + message + (meaning.empty() ? "" : " (" + meaning + ")"));
  } else {
    // The check's lines replace `out`, which is still empty here.
    out = CheckIntegrity(*db);
    if (options.extra_checks) {
      try {
        // Extra checks append to the same lines; an exception from them adds one line.
        options.extra_checks(*db, out);
      } catch (const std::exception& e) {
        out.push_back(std::string("an extra check stopped: ") + e.what());
      }
    }
    try {
      db->CloseFile(false);  // read-only: nothing to roll back or save
    } catch (const std::exception& e) {
      out.push_back(std::string("closing the database: ") + e.what());
    }
  }
  // Every line, including the ones from extra checks and closing, gets the copy's path replaced by
  // the original path.
  if (pending)
    for (std::string& line : out) ReplaceAll(line, open_path, path);
  return out;
}

}  // namespace zlt
