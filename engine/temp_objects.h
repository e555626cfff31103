#pragma once
// A user's workspace of pending changes while a transaction is open. Each
// OID with pending entries has a set indexed by level, so the pending entry
// for an OID is one hash look-up and a scan over at most eight levels. Sets
// that ever held an entry are listed, and so are, level by level, the sets
// holding an entry of that level: the final commit visits only the touched
// sets, a nested commit or an abort only its own level's (so a long
// transaction's inner levels do not walk what the levels below hold), and
// clearing costs only what was touched. The sets live in a deque (their
// addresses stay put) and are found through an open-addressing table of
// OIDs: a transaction of a week's import touches some hundred thousand
// OIDs, and a node per OID in a general hash map cost more than the rest
// of the bookkeeping together.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_format.h"
#include "engine/oid.h"

namespace zlt {

constexpr int kMaxTransactionLevel = 8;

struct TTempObj {
  enum Kind : uint8_t { kDeleted = 1, kCreated = 2, kModified = 3 };
  Kind kind = kModified;
  Oid oid = kNullOid;
  uint8_t type = 0;
  uint8_t cls = 0;
  std::string data;  // payload, owned by the entry
  int level = 0;
  // The placeholder cell of this OID was made inside the open transaction
  // (created, possibly deleted again since): aborting must release it.
  bool owns_placeholder = false;
};

struct TTempObjSet {
  Oid oid = kNullOid;
  std::array<std::unique_ptr<TTempObj>, kMaxTransactionLevel> by_level;  // index level-1
};

class TTempObjects {
 public:
  int level = 0;

  // The entry with the highest level not above `max_level`, or null.
  TTempObj* Latest(Oid oid, int max_level) const;
  // The entry made at exactly `level`, or null.
  TTempObj* AtLevel(Oid oid, int level) const;
  // Stores `entry` at entry.level, replacing what was there
  // (std::invalid_argument for the null OID).
  TTempObj& Put(std::unique_ptr<TTempObj> entry);
  // The sets that hold (or held) an entry of `level` since it was last
  // taken; each set once. The list is handed over and emptied: the caller
  // moves or drops those entries.
  std::vector<TTempObjSet*> TakeLevel(int level);
  // Notes that `set` now holds an entry of `level` it did not hold before
  // (a nested commit handed one down).
  void Entered(TTempObjSet* set, int level) { by_level_[level - 1].push_back(set); }

  // The sets that ever held an entry since the workspace was last cleared.
  const std::vector<TTempObjSet*>& Touched() const { return touched_; }
  bool Empty() const { return touched_.empty(); }
  void Clear();

 private:
  struct Slot {
    Oid oid = kNullOid;  // kNullOid: empty (no entry is ever made for it)
    TTempObjSet* set = nullptr;
  };
  size_t SlotOf(Oid oid) const;
  void Grow();
  TTempObjSet* Find(Oid oid) const;
  TTempObjSet& FindOrAdd(Oid oid);

  std::vector<Slot> table_;  // a power of two long, at most half full
  std::deque<TTempObjSet> sets_;
  std::vector<TTempObjSet*> touched_;
  std::array<std::vector<TTempObjSet*>, kMaxTransactionLevel> by_level_;  // index level-1
};

// One attachment of a caller to an open file.
struct TqdbUser {
  int number = 0;
  bool in_transaction = false;
  bool modified = false;
  std::array<bool, kMaxTransactionLevel + 1> saved_modified{};  // index level
  TTempObjects work;
};

}  // namespace zlt
