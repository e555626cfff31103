/*
 * Holds a list node as a 16-byte record and implements iterators over d_List with 1-based
 * positions. The unstable iterator reads and writes the list at its position. The stable iterator
 * works on a snapshot of element OIDs taken at construction; its replacements are recorded and
 * written to the list only in Apply, which the destructor also runs. Concat and AppendAll build
 * lists from the element OIDs of collections.
 */
#include "engine/list_iterators.h"

#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"

namespace zlt {

namespace {
// Three 4-byte OIDs (previous, element, next), one mark byte, and three zero bytes of padding.
constexpr size_t kNodeSize = 16;

[[noreturn]] void NoMore() { throw NotMoreElements("No more elements"); }

// The OID an iterator replacement puts in: a transient object is created
// persistent first, as the list interface's replace does.
Oid ReplacementOid(d_Object& obj) {
  // A transient object is given an OID by being made persistent, so replacing always stores a real
  // OID.
  if (obj.oid() == kNullOid) obj.CreatePersistent();
  return obj.oid();
}

}  // namespace

// ---------------------------------------------------------------- TListNode

int TListNode::ElementType() const { return qdbfmt::kTypeListNode; }

bool TListNode::CompareWithValue(const d_Object& other) const {
  const TListNode* n = dynamic_cast<const TListNode*>(&other);
  // Objects of any other type compare unequal.
  return n && n->prev_ == prev_ && n->element_ == element_ && n->next_ == next_ && n->mark_ == mark_;
}

void TListNode::AssignTo(d_Object& other) const {
  // A target that is not a TListNode is left unchanged.
  if (TListNode* n = dynamic_cast<TListNode*>(&other)) {
    n->prev_ = prev_;
    n->element_ = element_;
    n->next_ = next_;
    n->mark_ = mark_;
  }
}

std::unique_ptr<d_Object> TListNode::NewInstance() const { return std::make_unique<TListNode>(db_); }

std::string TListNode::Payload() const {
  std::string out;
  AppendU32(out, prev_);
  AppendU32(out, element_);
  AppendU32(out, next_);
  out.push_back(char(mark_));
  out.append(3, '\0');
  return out;
}

void TListNode::SetPayload(std::string_view bytes) {
  // A payload shorter than 16 bytes resets the node to null links; bytes beyond offset 12 are
  // ignored.
  if (bytes.size() < kNodeSize) return ResetValue();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  prev_ = GetU32(p);
  element_ = GetU32(p + 4);
  next_ = GetU32(p + 8);
  mark_ = p[12];
}

void TListNode::ResetValue() {
  prev_ = element_ = next_ = kNullOid;
  mark_ = 0;
}

// ---------------------------------------------------------------- d_Iterator

void d_Iterator::CheckPosition() const {
  // Valid positions run from 1 to Count(); 0 or past the end raises NotMoreElements.
  if (position_ < 1 || position_ > Count()) NoMore();
}

void d_Iterator::Advance() {
  if (AtEnd()) NoMore();
  ++position_;
}

void d_Iterator::StepBack() {
  if (AtBeginning()) NoMore();
  --position_;
}

// ---------------------------------------------------------------- unstable

int d_ListUnstableIterator::Count() const { return list_.Count(); }

std::unique_ptr<d_Object> d_ListUnstableIterator::CurrentElement() {
  CheckPosition();
  // Reads the list on each call, so changes made to the list in the meantime are seen.
  return list_.ElementAt(position_);
}

void d_ListUnstableIterator::ReplaceCurrentElement(d_Object* obj) {
  CheckPosition();
  if (!obj) {
    // A null object removes the element, and later elements move down one position.
    list_.RemoveAt(position_);
    return;
  }
  Oid oid = ReplacementOid(*obj);
  list_.PositionAt(position_);
  list_.ReplaceCurrentElementOid(oid);
}

// ---------------------------------------------------------------- stable

d_ListStableIterator::d_ListStableIterator(d_List& list)
    : list_(list), elements_(list.ElementOids()), changed_(elements_.size(), 0) {}

d_ListStableIterator::~d_ListStableIterator() {
  try {
    Apply();
  } catch (...) {
    // A release cannot report; what was applied before the fault stays.
  }
}

std::unique_ptr<d_Object> d_ListStableIterator::CurrentElement() {
  CheckPosition();
  // Reads the snapshot, not the list; an element set to null yields nullptr.
  Oid oid = elements_[size_t(position_ - 1)];
  d_Database* db = list_.database();
  return oid == kNullOid || !db ? nullptr : db->MakeObject(oid);
}

void d_ListStableIterator::ReplaceCurrentElement(d_Object* obj) {
  CheckPosition();
  size_t i = size_t(position_ - 1);
  // A null object is recorded as kNullOid, which Apply turns into a deletion.
  elements_[i] = obj ? ReplacementOid(*obj) : kNullOid;
  changed_[i] = 1;
  any_changed_ = true;
}

void d_ListStableIterator::Apply() {
  if (!any_changed_) return;
  // Cleared first, so the destructor's Apply after an explicit call, or after a fault part way
  // through, does nothing.
  any_changed_ = false;
  bool marked = false;
  int count = list_.Count();
  // Only positions that still exist in the list are applied; changes beyond a list that has shrunk
  // since the snapshot are dropped.
  for (size_t i = 0; i < changed_.size() && int(i) < count; ++i) {
    if (!changed_[i]) continue;
    changed_[i] = 0;
    list_.PositionAt(int(i + 1));
    if (elements_[i] != kNullOid) {
      list_.ReplaceCurrentElementOid(elements_[i]);
    } else {
      // Removals are marked and deleted together at the end, so later positions stay valid during
      // the loop. For a snapshot [A,B,C] with B set to null and C replaced by D, position 2 is
      // marked, position 3 becomes D, and the result is [A,D].
      list_.MarkCurrent();
      marked = true;
    }
  }
  if (marked) list_.DeleteMarked();
}

std::unique_ptr<d_Iterator> CreateIterator(d_List& list, bool stable) {
  if (stable) return std::make_unique<d_ListStableIterator>(list);
  return std::make_unique<d_ListUnstableIterator>(list);
}

// ---------------------------------------------------------------- concat, append

std::unique_ptr<d_List> Concat(d_List& list, const d_Collection& other) {
  auto result = std::make_unique<d_List>(list.database());
  // Typing is copied only when both element type and class match; otherwise the result stays
  // untyped.
  if (list.element_type() == other.element_type() && list.element_class() == other.element_class())
    result->SetElementTyping(list.element_type(), list.element_class());
  result->CreatePersistent();
  AppendAll(*result, list);
  AppendAll(*result, other);
  return result;
}

void AppendAll(d_List& list, const d_Collection& other) {
  for (Oid oid : other.ElementOids()) {
    // The element as stored: the list checks its stored class and type.
    d_Object element(list.database());
    element.SetOid(oid);
    list.Append(element);
  }
}

}  // namespace zlt
