/*
 * Keeps an ordered list of element OIDs in the database as one header element plus a doubly linked
 * chain of node elements; d_Collection adds the typing check that every insertion passes through.
 * Insertion, removal, positioning, iteration, marking and clearing all come down to Link and
 * Unlink. These write the new or changed node, then its neighbours, then the header, and update
 * first_, last_ and count_ in memory and, when cached_ is set, the cache_ vector in the same step.
 * Reads go through Walk, RecAt, Adjacent and CachedRec, which take nodes from cache_ when cached_
 * is set and otherwise read them with ReadNode. The insertion calls, RemoveAt, RemoveElement and
 * ClearList call Refresh first, and relationship upkeep follows each change through LinkTarget and
 * UnlinkTarget.
 */
#include "engine/d_list.h"

#include "engine/d_ref.h"
#include "engine/user_object.h"

#include <climits>
#include <cstdlib>

#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/file_format.h"
#include "engine/oid_set.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_kernel.h"

namespace zlt {

using qdbfmt::kTypeList;
using qdbfmt::kTypeListNode;

namespace {

// Both payload sizes match the 16-byte layouts that WriteHeader, ReadNode and WriteNode encode.
constexpr size_t kHeaderSize = 16;
constexpr size_t kNodeSize = 16;

constexpr int kErrWrongType = 66;
constexpr int kErrDamaged = 73;
constexpr int kErrPosition = 74;

// Used by the first/last and checked-removal calls of the collection interface; it throws directly
// instead of going through RaiseEngineError.
[[noreturn]] void NotFound() { throw ElementNotFound("Element not found"); }

}  // namespace

// ---------------------------------------------------------------- d_Collection

void d_Collection::SetElementTyping(int type, int cls) {
  // Both values are cut to one byte because the header stores each in a single byte; for example,
  // cls 0x105 becomes 5.
  element_type_ = type & 0xFF;
  element_class_ = cls & 0xFF;
  allowed_ = AllowedClasses(element_class_);
}

std::bitset<256> d_Collection::AllowedClasses(int cls) const {
  // With an open database, the schema answers with the class and its descendants; otherwise the
  // set holds only cls itself, and it is empty when cls is 0 or not below 256.
  if (cls > 0 && db_ && db_->IsOpen()) return db_->ClassAndDescendants(cls);
  std::bitset<256> set;
  if (cls > 0 && cls < 256) set.set(size_t(cls));
  return set;
}

bool d_Collection::Accepts(int stored_class, int element_type) const {
  // A class typing takes precedence and the element type is then ignored; a negative stored class,
  // or one of 256 or more, is refused before the bitset is indexed.
  if (element_class_ != 0) return stored_class >= 0 && stored_class < 256 && allowed_.test(size_t(stored_class));
  if (element_type_ != 0) return element_type == element_type_;
  return true;
}

bool d_Collection::Equals(const d_Object& other) const {
  // Other kinds of d_Object never compare equal; the counts are compared first, so lists of
  // different sizes return without reading any chain, and comparing a list with itself skips the
  // walk.
  auto* o = dynamic_cast<const d_Collection*>(&other);
  if (!o || o->Count() != Count()) return false;
  return o == this || o->ElementOids() == ElementOids();
}

// ---------------------------------------------------------------- d_List: protocol

void d_List::Clear() {
  // Nothing here writes to the file; only the in-memory state is dropped.
  d_Collection::Clear();
  first_ = last_ = current_ = kNullOid;
  position_ = count_ = 0;
  {
    // The cache is emptied under its mutex, like every other access to cache_, and with cached_
    // false the reads go to the file until the next Load.
    std::lock_guard<std::mutex> lock(cache_mutex_);
    cache_.clear();
  }
  cached_ = false;
  changed_ = marks_pending_ = false;
}

void d_List::AssignTo(d_Object& other) const {
  auto* list = dynamic_cast<d_List*>(&other);
  if (!list) return;
  // A snapshot first: the other list may be this one.
  d_Database& db = Db();
  for (Oid e : ElementOids()) {
    // Appending by OID: the element is checked against the other's typing
    // by what is stored for it.
    if (!list->Accepts(db.ElementClass(e), db.ElementType(e))) db.RaiseEngineError(kErrWrongType);
    // Appending at count_ + 1 each time keeps the source order, and mark 0 means copied elements
    // arrive unmarked.
    list->Link(e, list->count_ + 1, 0);
    list->LinkTarget(e);
  }
}

int d_List::ElementType() const { return kTypeList; }

std::unique_ptr<d_Object> d_List::NewInstance() const { return std::make_unique<d_List>(db_); }

void d_List::DoCreatePersistent() {
  // A list that already has an OID keeps its stored header, so a second call cannot leave an
  // orphaned header behind.
  if (oid_ != kNullOid) return;
  first_ = last_ = current_ = kNullOid;
  position_ = count_ = 0;
  // The new header has null ends and count 0, and carries only the typing bytes 10 and 11; byte 8,
  // the untyped flag, stays 0.
  uint8_t h[kHeaderSize] = {};
  h[10] = uint8_t(element_class_);
  h[11] = uint8_t(element_type_);
  oid_ = Db().CreateElement(h, kHeaderSize, 0, kTypeList);
}

void d_List::DoDeletePersistent() {
  if (oid_ == kNullOid) return;
  Load();  // the nodes to delete are those of the stored chain
  // ClearList deletes every node and unlinks the inverses before the header element itself is
  // deleted; cached_ is dropped afterwards because the list no longer exists in the file.
  ClearList();
  Db().DeleteElement(oid_, 0, kTypeList);
  oid_ = kNullOid;
  cached_ = false;
}

void d_List::SetOid(Oid oid) {
  if (oid != oid_) {
    // Another element: what is in memory belongs to the old one.
    Clear();
  }
  d_Collection::SetOid(oid);
}

void d_List::Load() {
  d_Database& db = Db();
  // The cursor goes back before the first node even when the OID is null and nothing else is read.
  Reset();
  if (oid_ == kNullOid) return;
  uint8_t h[kHeaderSize];
  if (!db.ReadElement(oid_, h, kHeaderSize, 0, kTypeList)) db.RaiseEngineError(kErrDamaged);
  Oid first = GetU32(h);
  Oid last = GetU32(h + 4);
  bool untyped = h[8] != 0;
  int32_t count = GetI32(h + 12);
  // Every node takes at least one cell: a count beyond the file's cells, or
  // ends that disagree with the count, can only be damage.
  uint64_t cells = db.PageCount() * qdbfmt::kCellsPerPage;
  // For example, count 3 with a null first node, or count 0 with a non-null last node, raises 73
  // before any node is read.
  if (count < 0 || uint64_t(count) > cells || (first == kNullOid) != (count == 0) ||
      (last == kNullOid) != (count == 0))
    db.RaiseEngineError(kErrDamaged);

  first_ = first;
  last_ = last;
  count_ = count;
  // Only the in-memory typing: loading never writes.
  d_Collection::SetElementTyping(untyped ? 0 : h[11], untyped ? 0 : h[10]);
  changed_ = false;
  marks_pending_ = false;
  std::vector<CachedNode> nodes;
  cached_ = false;  // the chain is read from the file
  // While cached_ is still false, Walk reads the chain from the file and checks it for cycles and
  // length as it fills nodes.
  if (loaded()) {
    // A failure leaves the list uncached; its chain answers 73 again when used.
    nodes.reserve(size_t(count));
    Walk([&](int, const NodeRec& r) {
      nodes.push_back(CachedNode{r.node, r.elem, r.mark});
      return true;
    });
  }
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    // The whole vector is swapped in under the lock, so a reader never sees a half-filled cache;
    // when loaded() is false, an empty vector replaces the old one.
    cache_ = std::move(nodes);
  }
  cached_ = loaded();
}

void d_List::SetElementTyping(int type, int cls) {
  d_Collection::SetElementTyping(type, cls);
  // The whole header is rewritten from memory, so first_, last_ and count_ are written back as
  // they stand; Refresh is not called first.
  if (oid_ != kNullOid) WriteHeader();
}

void d_List::OwnerCreated() {
  // Lists without an inverse have nothing to link; otherwise LinkTarget runs once per node, so a
  // duplicated element is linked once for each of its nodes.
  if (!HasInverse()) return;
  for (Oid e : ElementOids()) LinkTarget(e);
}

// ---------------------------------------------------------------- stored form

void d_List::EnsurePersistent() {
  // A list gets its header before its first node; a member list keeps the
  // OID it gets here when its owner creates it later.
  if (oid_ == kNullOid) DoCreatePersistent();
}

// Bytes 8 and 9 are written as 0, so rewriting a header that was read as untyped clears its flag;
// Load has already set the typing fields of such a list to 0.
void d_List::WriteHeader() {
  uint8_t h[kHeaderSize] = {};
  PutU32(h, first_);
  PutU32(h + 4, last_);
  h[10] = uint8_t(element_class_);
  h[11] = uint8_t(element_type_);
  PutI32(h + 12, count_);
  Db().RewriteElement(oid_, h, kHeaderSize, 0, kTypeList);
}

d_List::NodeRec d_List::ReadNode(Oid node) const {
  d_Database& db = Db();
  // A null link reaching here means the chain ended before its count, and it is reported as damage
  // instead of being read.
  if (node == kNullOid) db.RaiseEngineError(kErrDamaged);
  uint8_t b[kNodeSize];
  bool ok = false;
  try {
    ok = db.ReadElementOfType(node, b, kNodeSize, kTypeListNode);
  } catch (const qdb_Error&) {
    // While the database is still open, a read error becomes error 73, the same as a missing or
    // wrongly typed node; once the database is closed, the original error is rethrown.
    if (!db.IsOpen()) throw;
    ok = false;
  }
  if (!ok) db.RaiseEngineError(kErrDamaged);
  NodeRec r;
  r.node = node;
  r.prev = GetU32(b);
  r.elem = GetU32(b + 4);
  r.next = GetU32(b + 8);
  // Bytes 13 to 15 are not read.
  r.mark = b[12];
  return r;
}

void d_List::WriteNode(const NodeRec& r) {
  uint8_t b[kNodeSize] = {};
  PutU32(b, r.prev);
  PutU32(b + 4, r.elem);
  PutU32(b + 8, r.next);
  b[12] = r.mark;
  Db().RewriteElement(r.node, b, kNodeSize, 0, kTypeListNode);
}

d_List::NodeRec d_List::CachedRec(int pos) const {
  std::lock_guard<std::mutex> lock(cache_mutex_);
  // pos must be in 1..count_; prev and next come from the neighbouring cache entries, not from
  // stored links, so pos 1 of 3 gives a null prev and a next of cache_[1].node.
  const CachedNode& c = cache_[size_t(pos - 1)];
  NodeRec r;
  r.node = c.node;
  r.elem = c.elem;
  r.mark = c.mark;
  r.prev = pos > 1 ? cache_[size_t(pos - 2)].node : kNullOid;
  r.next = pos < count_ ? cache_[size_t(pos)].node : kNullOid;
  return r;
}

// When the list is cached, link is ignored and pos decides; otherwise pos is ignored and the node
// is read through link, so callers pass both for the same node.
d_List::NodeRec d_List::Adjacent(int pos, Oid link) const { return cached_ ? CachedRec(pos) : ReadNode(link); }

d_List::NodeRec d_List::RecAt(int pos) {
  // This moves the cursor as a side effect, and PositionAt raises 74 for a pos outside 1..count.
  PositionAt(pos);
  return cached_ ? CachedRec(pos) : ReadNode(current_);
}

void d_List::Walk(const std::function<bool(int, const NodeRec&)>& fn) const {
  if (cached_) {
    std::vector<CachedNode> snapshot;
    {
      std::lock_guard<std::mutex> lock(cache_mutex_);
      // The cache is copied under the lock and visited outside it, so fn can itself take
      // cache_mutex_ without deadlocking on this non-recursive mutex.
      snapshot = cache_;
    }
    for (size_t i = 0; i < snapshot.size(); ++i) {
      NodeRec r;
      r.node = snapshot[i].node;
      r.elem = snapshot[i].elem;
      r.mark = snapshot[i].mark;
      r.prev = i > 0 ? snapshot[i - 1].node : kNullOid;
      r.next = i + 1 < snapshot.size() ? snapshot[i + 1].node : kNullOid;
      if (!fn(int(i + 1), r)) return;
    }
    return;
  }
  if (count_ == 0) return;
  d_Database& db = Db();
  // seen catches a cycle: with count 5 and node 3 linking back to node 2, the fourth visit raises
  // 73 instead of reporting wrong elements.
  OidSet seen{size_t(count_)};
  Oid node = first_;
  for (int pos = 1; pos <= count_; ++pos) {
    // ReadNode refuses null; a node met twice would make the walk circle.
    if (node != kNullOid && !seen.Insert(node)) db.RaiseEngineError(kErrDamaged);
    NodeRec r = ReadNode(node);
    if (!fn(pos, r)) return;
    node = r.next;
  }
  if (node != kNullOid) db.RaiseEngineError(kErrDamaged);  // longer than the count
}

std::vector<Oid> d_List::ElementOids() const {
  std::vector<Oid> out;
  // There is one entry per node, duplicates included, in list order.
  out.reserve(size_t(count_));
  Walk([&](int, const NodeRec& r) {
    out.push_back(r.elem);
    return true;
  });
  return out;
}

// ---------------------------------------------------------------- linking

void d_List::CheckInsert(d_Object& obj) {
  bool created = false;
  // The object is made persistent before the typing check, so a refused one has to be deleted
  // again below.
  if (obj.oid() == kNullOid) {
    obj.CreatePersistent();
    created = true;
  }
  if (Accepts(obj.StoredClassNumber(), obj.ElementType())) return;
  if (created) {
    // A refused transient object is not left behind in the file.
    obj.DeletePersistent();
    obj.SetOid(kNullOid);
  }
  Db().RaiseEngineError(kErrWrongType);
}

// Order of writes: the node first, then its neighbours, then the header, so
// that an interruption leaves at worst an unreferenced node.
void d_List::Link(Oid elem, int at, uint8_t mark) {
  EnsurePersistent();
  d_Database& db = Db();
  // at ranges over 1..count_ + 1. With count 3, at 4 has a prev (node 3) and no next, so it
  // becomes last_; at 1 has no prev and becomes first_.
  bool has_prev = at > 1;
  bool has_next = at <= count_;
  NodeRec prev, next;
  if (has_prev) prev = RecAt(at - 1);
  // Without a prev, the next node is the first one; with a prev, it is reached through prev.next,
  // which saves a second positioning walk.
  if (has_next) next = has_prev ? Adjacent(at, prev.next) : Adjacent(1, first_);

  uint8_t b[kNodeSize] = {};
  PutU32(b, prev.node);
  PutU32(b + 4, elem);
  PutU32(b + 8, next.node);
  b[12] = mark;
  // The new node is written complete, links included, before any neighbour refers to it.
  Oid node = db.CreateElement(b, kNodeSize, 0, kTypeListNode);

  if (has_prev) {
    prev.next = node;
    WriteNode(prev);
  }
  if (has_next) {
    next.prev = node;
    WriteNode(next);
  }
  if (!has_prev) first_ = node;
  if (!has_next) last_ = node;
  ++count_;
  WriteHeader();
  if (cached_) {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    // Inserting at index at - 1 gives the cache entry the same slot that the node now has in the
    // chain.
    cache_.insert(cache_.begin() + (at - 1), CachedNode{node, elem, mark});
  }
  // The new node becomes current; for example, Append on 3 elements leaves the cursor at position
  // 4.
  current_ = node;
  position_ = at;
  changed_ = true;
  if (mark) marks_pending_ = true;
}

void d_List::Unlink(int pos) {
  d_Database& db = Db();
  // pos must be in 1..count_, since RecAt raises 74 otherwise; the neighbours are fetched before
  // any write so that prev.next takes next.node and next.prev takes prev.node, either one being
  // null at an end.
  NodeRec cur = RecAt(pos);
  bool has_prev = pos > 1;
  bool has_next = pos < count_;
  NodeRec prev, next;
  if (has_prev) prev = Adjacent(pos - 1, cur.prev);
  if (has_next) next = Adjacent(pos + 1, cur.next);
  if (has_prev) {
    prev.next = next.node;
    WriteNode(prev);
  }
  if (has_next) {
    next.prev = prev.node;
    WriteNode(next);
  }
  // The node element is deleted only after both neighbours have stopped pointing to it.
  db.DeleteElement(cur.node, 0, kTypeListNode);
  if (!has_prev) first_ = next.node;
  if (!has_next) last_ = prev.node;
  --count_;
  WriteHeader();
  if (cached_) {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    cache_.erase(cache_.begin() + (pos - 1));
  }
  // The cursor moves to the previous node, or to position 0 when pos was 1, so a following Advance
  // lands on the node that now holds pos.
  current_ = prev.node;
  position_ = pos - 1;
  changed_ = true;
}

void d_List::Refresh() {
  // Another list object (relationship upkeep works through its own) may
  // have changed the stored list since this one read it: a change made from
  // a stale header would lose nodes.
  if (oid_ == kNullOid) return;
  uint8_t h[kHeaderSize];
  // If the header cannot be read, memory is left as it is.
  if (!Db().ReadElement(oid_, h, kHeaderSize, 0, kTypeList)) return;
  // Only the ends and the count are compared, and a full Load, which also resets the cursor,
  // happens only when one of them differs.
  if (GetU32(h) == first_ && GetU32(h + 4) == last_ && GetI32(h + 12) == count_) return;
  Load();
}

void d_List::LinkInMemory(d_Object& obj) {
  // The element in hand gets its inverse reference too, so that storing it
  // afterwards does not write the old reference over the new link.
  if (!HasInverse() || OwnerOid() == kNullOid) return;
  // Only a user object whose inverse member is a d_Ref gets updated; any other object is left
  // alone.
  if (auto* u = dynamic_cast<user_d_Object*>(&obj))
    if (auto* ref = dynamic_cast<d_Ref*>(u->MemberObject(inverse_attr()))) ref->SetTargetOnly(OwnerOid());
}

void d_List::InsertFirst(d_Object& obj) {
  Refresh();
  CheckInsert(obj);
  Link(obj.oid(), 1, 0);
  LinkTarget(obj.oid());
  LinkInMemory(obj);
}

void d_List::Append(d_Object& obj) {
  Refresh();
  CheckInsert(obj);
  Link(obj.oid(), count_ + 1, 0);
  LinkTarget(obj.oid());
  LinkInMemory(obj);
}

void d_List::InsertAt(d_Object& obj, int n) {
  Refresh();
  CheckInsert(obj);
  // n is clamped: with count 3, n 0 inserts first, n 9 appends at position 4, and n 2 inserts
  // before the present second node.
  Link(obj.oid(), n <= 1 ? 1 : n > count_ ? count_ + 1 : n, 0);
  LinkTarget(obj.oid());
  LinkInMemory(obj);
}

// ---------------------------------------------------------------- positions

void d_List::PositionAt(int n) {
  if (n == 0) {
    Reset();
    return;
  }
  if (n < 1 || n > count_) Db().RaiseEngineError(kErrPosition);
  // With a cache, the node is looked up directly, with no walk and no reads.
  if (cached_) {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    current_ = cache_[size_t(n - 1)].node;
    position_ = n;
    return;
  }
  // Start from whichever known node is nearest: first, last or current.
  int64_t from_first = n - 1;
  int64_t from_last = int64_t(count_) - n;
  bool cur_valid = position_ >= 1 && position_ <= count_ && current_ != kNullOid;
  // An invalid cursor gets INT64_MAX so it is never chosen. For count 100, cursor 60 and n 70,
  // from_first is 69, from_last is 30 and from_cur is 10, so the walk takes ten next-steps from
  // the cursor.
  int64_t from_cur = cur_valid ? std::llabs(int64_t(n) - position_) : INT64_MAX;
  Oid node;
  int pos;
  // On a tie, the cursor is preferred, then the first node.
  if (from_cur <= from_first && from_cur <= from_last) {
    node = current_;
    pos = position_;
  } else if (from_first <= from_last) {
    node = first_;
    pos = 1;
  } else {
    node = last_;
    pos = count_;
  }
  // At most count - 1 steps; a null link on the way is damage.
  for (; pos < n; ++pos) node = ReadNode(node).next;
  for (; pos > n; --pos) node = ReadNode(node).prev;
  if (node == kNullOid) Db().RaiseEngineError(kErrDamaged);
  current_ = node;
  position_ = n;
}

void d_List::RemoveCurrent() {
  if (position_ < 1 || position_ > count_) Db().RaiseEngineError(kErrPosition);
  // The element OID is taken before Unlink, because afterwards the cursor sits on the previous
  // node; without an inverse, no node is read for it.
  Oid elem = HasInverse() ? CurrentElementOid() : kNullOid;
  Unlink(position_);
  UnlinkTarget(elem);
}

void d_List::RemoveAt(int n) {
  // Refresh comes before PositionAt, so n is checked against the stored count as it is now.
  Refresh();
  PositionAt(n);
  RemoveCurrent();
}

int d_List::IndexOf(Oid oid) const {
  int found = 0;
  Walk([&](int pos, const NodeRec& r) {
    if (r.elem != oid) return true;
    found = pos;
    return false;
  });
  return found;
}

bool d_List::RemoveElement(const d_Object& obj) {
  // An object without an OID is reported absent without reading the list.
  if (obj.oid() == kNullOid) return false;
  Refresh();
  int pos = IndexOf(obj.oid());
  if (pos == 0) return false;
  RemoveAt(pos);
  return true;
}

void d_List::LoadElementAt(int n, d_Object& obj) {
  if (n < 1 || n > count_) Db().RaiseEngineError(kErrPosition);
  // The target object is rebound to the element's OID and reloaded, and the cursor is left at n.
  obj.SetOid(RecAt(n).elem);
  obj.Load();
}

std::unique_ptr<d_Object> d_List::ElementAt(int n) {
  if (n < 1 || n > count_) return nullptr;
  return Db().MakeObject(RecAt(n).elem);
}

Oid d_List::CurrentElementOid() const {
  if (position_ < 1 || position_ > count_) return kNullOid;
  // Being const, this method cannot reposition, so it reads the current node directly instead of
  // going through RecAt.
  return cached_ ? CachedRec(position_).elem : ReadNode(current_).elem;
}

void d_List::ReplaceCurrentElementOid(Oid oid) {
  if (position_ < 1 || position_ > count_) Db().RaiseEngineError(kErrPosition);
  // Only the node's element field changes; the links, the mark and the header are left as they
  // were.
  NodeRec r = RecAt(position_);
  r.elem = oid;
  WriteNode(r);
  if (cached_) {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    cache_[size_t(position_ - 1)].elem = oid;
  }
  changed_ = true;
}

void d_List::Move(int a, int b) {
  if (a < 1 || a > count_ || b < 1 || b > count_ || a == b) return;
  // The mark is carried over. For example, with a=1 and b=3 on A B C D, unlinking A leaves B C D,
  // and linking at 3 gives B C A D.
  NodeRec r = RecAt(a);
  Unlink(a);
  // With one node fewer, linking at b leaves the element at position b.
  Link(r.elem, b, r.mark);
}

// ---------------------------------------------------------------- iteration

void d_List::Reset() {
  current_ = kNullOid;
  position_ = 0;
}

d_List::NodeRec d_List::Advance() {
  Oid next = kNullOid;
  if (position_ >= 0 && position_ < count_) {
    if (position_ == 0)
      next = first_;
    else
      next = cached_ ? CachedRec(position_ + 1).node : ReadNode(current_).next;
    // A position below count with a null successor means the chain is shorter than the header
    // says.
    if (next == kNullOid) Db().RaiseEngineError(kErrDamaged);
  }
  // Past the end the counter runs on (current stays null) until it wraps.
  if (position_ == INT32_MAX) {
    position_ = 0;
    current_ = kNullOid;
    return NodeRec{};
  }
  ++position_;
  current_ = next;
  if (next == kNullOid) return NodeRec{};
  return cached_ ? CachedRec(position_) : ReadNode(next);
}

bool d_List::Next(d_Object& into) {
  Oid elem = Advance().elem;
  // into's OID is set even at the end, so the caller's object then refers to nothing instead of
  // the previous element.
  into.SetOid(elem);
  if (elem == kNullOid) return false;
  into.Load();
  return true;
}

Oid d_List::NextOid() { return Advance().elem; }

std::unique_ptr<d_Object> d_List::NextObject() {
  Oid elem = Advance().elem;
  return elem == kNullOid ? nullptr : Db().MakeObject(elem);
}

// ---------------------------------------------------------------- marks

void d_List::SetMark(int pos, NodeRec rec, uint8_t mark) {
  // rec must be the node at pos with its links, because WriteNode rewrites every field.
  rec.mark = mark;
  WriteNode(rec);
  if (cached_) {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    cache_[size_t(pos - 1)].mark = mark;
  }
}

void d_List::MarkCurrent() {
  if (position_ < 1 || position_ > count_) Db().RaiseEngineError(kErrPosition);
  SetMark(position_, RecAt(position_), 1);
  marks_pending_ = true;
}

void d_List::MarkAll() {
  std::vector<std::pair<int, NodeRec>> todo;
  // Nodes are collected first and written after the walk, so the chain is not rewritten while it
  // is being followed; nodes that are already marked are skipped.
  Walk([&](int pos, const NodeRec& r) {
    if (!r.mark) todo.emplace_back(pos, r);
    return true;
  });
  for (auto& [pos, r] : todo) SetMark(pos, r, 1);
  // An empty list leaves marks_pending_ as it was.
  if (count_ > 0) marks_pending_ = true;
}

void d_List::ClearMarks() {
  std::vector<std::pair<int, NodeRec>> todo;
  Walk([&](int pos, const NodeRec& r) {
    if (r.mark) todo.emplace_back(pos, r);
    return true;
  });
  for (auto& [pos, r] : todo) SetMark(pos, r, 0);
  // The flag is cleared unconditionally, even when no node was marked.
  marks_pending_ = false;
}

void d_List::DeleteMarked() {
  std::vector<int> marked;
  std::vector<Oid> elems;
  Walk([&](int pos, const NodeRec& r) {
    if (r.mark) {
      marked.push_back(pos);
      elems.push_back(r.elem);
    }
    return true;
  });
  // From the back, so the positions still to do stay valid.
  for (auto it = marked.rbegin(); it != marked.rend(); ++it) Unlink(*it);
  marks_pending_ = false;
  Reset();
  // Inverses are unlinked only after all the nodes are gone, with one call per removed node.
  for (Oid e : elems) UnlinkTarget(e);
}

// ---------------------------------------------------------------- clearing

void d_List::ClearList() {
  // A transient list has no nodes to delete.
  if (oid_ == kNullOid) return;
  Refresh();
  d_Database& db = Db();
  // The whole chain is read first: a damaged list (error 73) loses nothing.
  std::vector<Oid> nodes, elems;
  nodes.reserve(size_t(count_));
  Walk([&](int, const NodeRec& r) {
    nodes.push_back(r.node);
    elems.push_back(r.elem);
    return true;
  });
  for (Oid n : nodes) db.DeleteElement(n, 0, kTypeListNode);
  first_ = last_ = kNullOid;
  count_ = 0;
  // The header is written empty only after every node has been deleted.
  WriteHeader();
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    cache_.clear();
  }
  Reset();
  marks_pending_ = false;
  // changed_ is set even when the list was already empty.
  changed_ = true;
  for (Oid e : elems) UnlinkTarget(e);
}

// ---------------------------------------------------------------- collection interface

void d_List::CheckIndex(int i) const {
  // Indexes are 0-based, so valid values are 0..count_ - 1 and every index fails on an empty list.
  if (i < 0 || i >= count_) throw InvalidIndex(std::to_string(i));
}

void d_List::RemoveElementAtIndex(int i) {
  CheckIndex(i);
  // Index i is position i + 1, here and in the methods below.
  RemoveAt(i + 1);
}

std::unique_ptr<d_Object> d_List::RetrieveElementAt(int i) {
  CheckIndex(i);
  return ElementAt(i + 1);
}

void d_List::ReplaceElementAt(int i, d_Object& obj) {
  CheckIndex(i);
  // Unlike the insertions, a transient object is created here without a typing check and stays
  // created.
  if (obj.oid() == kNullOid) obj.CreatePersistent();
  PositionAt(i + 1);
  ReplaceCurrentElementOid(obj.oid());
}

void d_List::InsertElementAfter(int i, d_Object& obj) {
  CheckIndex(i);
  // The new element goes right after index i; with count 3, i 0 inserts at position 2.
  if (i == count_ - 1)
    Append(obj);
  else
    InsertAt(obj, i + 2);
}

void d_List::InsertElementBefore(int i, d_Object& obj) {
  CheckIndex(i);
  // Inserting at position i + 1 puts the new element before the one at index i, which moves to i +
  // 1.
  InsertAt(obj, i + 1);
}

void d_List::RemoveFirstElement() {
  if (count_ == 0) NotFound();
  RemoveAt(1);
}

void d_List::RemoveLastElement() {
  if (count_ == 0) NotFound();
  RemoveAt(count_);
}

std::unique_ptr<d_Object> d_List::RetrieveFirstElement() {
  if (count_ == 0) NotFound();
  return ElementAt(1);
}

std::unique_ptr<d_Object> d_List::RetrieveLastElement() {
  if (count_ == 0) NotFound();
  return ElementAt(count_);
}

void d_List::RemoveElementChecked(const d_Object& obj) {
  if (!RemoveElement(obj)) NotFound();
}

Oid NewListOf(d_Database& db, const std::vector<Oid>& elements) {
  d_List list(&db);
  list.CreatePersistent();
  for (Oid e : elements) {
    // Each OID is wrapped in a plain d_Object so that Append can take it; the object already has
    // an OID, so it is not created again, and the untyped list accepts it.
    d_Object element(&db);
    element.SetOid(e);
    list.Append(element);
  }
  return list.oid();
}

std::vector<Oid> ListElementOids(d_Database& db, Oid list_oid) {
  if (list_oid == kNullOid) return {};
  // A temporary list is bound and loaded; a damaged header or chain raises error 73 from Load or
  // ElementOids.
  d_List list(&db);
  list.SetOid(list_oid);
  list.Load();
  return list.ElementOids();
}

}  // namespace zlt
