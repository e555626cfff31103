#include "engine/temp_objects.h"

#include <algorithm>
#include <stdexcept>

namespace zlt {

namespace {

constexpr size_t kInitialSlots = 64;

}  // namespace

size_t TTempObjects::SlotOf(Oid oid) const {
  // OIDs of one page differ in their high bits only: every bit is mixed
  // into the low ones the mask keeps (MurmurHash3's finaliser).
  uint32_t h = oid;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  const size_t mask = table_.size() - 1;
  size_t i = size_t(h) & mask;
  while (table_[i].oid != kNullOid && table_[i].oid != oid) i = (i + 1) & mask;
  return i;
}

void TTempObjects::Grow() {
  std::vector<Slot> old = std::move(table_);
  table_.assign(std::max(kInitialSlots, old.size() * 2), Slot{});
  for (const Slot& s : old)
    if (s.oid != kNullOid) table_[SlotOf(s.oid)] = s;
}

TTempObjSet* TTempObjects::Find(Oid oid) const {
  if (table_.empty()) return nullptr;
  return table_[SlotOf(oid)].set;
}

TTempObjSet& TTempObjects::FindOrAdd(Oid oid) {
  // The null OID marks an empty slot; no element has it.
  if (oid == kNullOid) throw std::invalid_argument("a pending change for the null OID");
  if ((touched_.size() + 1) * 2 > table_.size()) Grow();
  Slot& slot = table_[SlotOf(oid)];
  if (!slot.set) {
    TTempObjSet& set = sets_.emplace_back();
    set.oid = oid;
    slot = Slot{oid, &set};
    touched_.push_back(&set);
  }
  return *slot.set;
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
  if (!at) by_level_[entry->level - 1].push_back(&set);
  at = std::move(entry);
  return *at;
}

std::vector<TTempObjSet*> TTempObjects::TakeLevel(int lvl) {
  std::vector<TTempObjSet*> sets;
  sets.swap(by_level_[lvl - 1]);
  return sets;
}

void TTempObjects::Clear() {
  // A large table is given back: clearing one that once held a large
  // transaction would walk all its slots at every later commit.
  if (table_.size() > kInitialSlots)
    std::vector<Slot>().swap(table_);
  else
    std::fill(table_.begin(), table_.end(), Slot{});
  std::deque<TTempObjSet>().swap(sets_);
  touched_.clear();
  for (auto& sets : by_level_) sets.clear();
}

}  // namespace zlt
