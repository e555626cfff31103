#pragma once
// A user's workspace of pending changes while a transaction is open. Each
// OID with pending entries has a set indexed by level, so the pending entry
// for an OID is one hash look-up and a scan over at most eight levels. Sets
// that ever held an entry are listed, so commit and abort visit only those,
// and clearing costs only what was touched.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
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
  // Stores `entry` at entry.level, replacing what was there.
  TTempObj& Put(std::unique_ptr<TTempObj> entry);

  // The sets that ever held an entry since the workspace was last cleared.
  const std::vector<TTempObjSet*>& Touched() const { return touched_; }
  bool Empty() const { return touched_.empty(); }
  void Clear();

 private:
  TTempObjSet* Find(Oid oid) const;
  TTempObjSet& FindOrAdd(Oid oid);

  std::unordered_map<Oid, std::unique_ptr<TTempObjSet>> sets_;
  std::vector<TTempObjSet*> touched_;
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
