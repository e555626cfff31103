#include "engine/temp_objects.h"

#include <algorithm>

namespace zlt {

TTempObjSet* TTempObjects::Find(Oid oid) const {
  auto it = sets_.find(oid);
  return it == sets_.end() ? nullptr : it->second.get();
}

TTempObjSet& TTempObjects::FindOrAdd(Oid oid) {
  auto& set = sets_[oid];
  if (!set) {
    set = std::make_unique<TTempObjSet>();
    set->oid = oid;
    touched_.push_back(set.get());
  }
  return *set;
}

TTempObj* TTempObjects::Latest(Oid oid, int max_level) const {
  // Outside a transaction (and in one that has changed nothing yet) there
  // is nothing to find: no hashing on every read of the file.
  if (max_level < 1 || touched_.empty()) return nullptr;
  TTempObjSet* set = Find(oid);
  if (!set) return nullptr;
  for (int l = std::min(max_level, kMaxTransactionLevel); l >= 1; --l)
    if (set->by_level[l - 1]) return set->by_level[l - 1].get();
  return nullptr;
}

TTempObj* TTempObjects::AtLevel(Oid oid, int lvl) const {
  TTempObjSet* set = Find(oid);
  if (!set || lvl < 1 || lvl > kMaxTransactionLevel) return nullptr;
  return set->by_level[lvl - 1].get();
}

TTempObj& TTempObjects::Put(std::unique_ptr<TTempObj> entry) {
  TTempObjSet& set = FindOrAdd(entry->oid);
  auto& at = set.by_level[entry->level - 1];
  at = std::move(entry);
  return *at;
}

void TTempObjects::Clear() {
  // A fresh map: clearing a map that once held a large transaction would
  // walk all its buckets at every later commit.
  std::unordered_map<Oid, std::unique_ptr<TTempObjSet>>().swap(sets_);
  touched_.clear();
}

}  // namespace zlt
