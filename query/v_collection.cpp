/*
 * Holds query results as transient collections and provides iterators over them, copies of generic
 * user objects, and field structures for result rows. v_d_Collection keeps shared element pointers
 * and a cursor_ used by Reset, HasMore and Next. Iterators read either a private copy of that
 * vector or the collection's own vector. Removal through the collection or through a list iterator
 * shifts cursor_ so that a walk in progress still reaches the same next element. v_d_Struct keeps
 * a blank slot at index 0 so fields are numbered from 1, and SameResultValue defines the equality
 * its comparison uses.
 */
#include "query/v_collection.h"

#include <stdexcept>

#include "engine/qdb_errors.h"
#include "query/oql_cursor.h"
#include "query/oql_path.h"

namespace zlt {

// ---------------------------------------------------------------- v_d_Collection

std::vector<Oid> v_d_Collection::ElementOids() const {
  std::vector<Oid> oids;
  oids.reserve(elements_.size());
  for (const auto& e : elements_) oids.push_back(e->oid());
  return oids;
}

const std::shared_ptr<d_Object>& v_d_Collection::ElementAt(int i) const {
  // Indexes start at 0; a negative index or one at Count or above throws InvalidIndex with the
  // index as text.
  if (i < 0 || i >= Count()) throw InvalidIndex(std::to_string(i));
  return elements_[size_t(i)];
}

void v_d_Collection::Append(std::shared_ptr<d_Object> obj) {
  if (!obj) return;
  // Kept as given: transient values and application objects (tested first:
  // every row of a programme query is one).
  if (obj->oid() == kNullOid || dynamic_cast<user_d_Object*>(obj.get()) || dynamic_cast<v_d_Struct*>(obj.get()) ||
      dynamic_cast<v_user_d_Object*>(obj.get()) || dynamic_cast<v_d_Collection*>(obj.get())) {
    elements_.push_back(std::move(obj));
    return;
  }
  d_Database* db = obj->database();
  // A stored collection becomes a transient one: the element description is taken over and each
  // element is loaded by OID; without a database, the copy stays empty.
  if (auto* stored = dynamic_cast<d_Collection*>(obj.get())) {
    auto copy = std::make_shared<v_d_Collection>(db);
    copy->set_element_desc(CollectionElements(*stored));
    if (db)
      for (Oid oid : stored->ElementOids()) copy->AppendShared(LoadedInstance(*db, oid));
    elements_.push_back(std::move(copy));
    return;
  }
  // The caller may go on using its instance; the collection keeps its own.
  std::shared_ptr<d_Object> fresh = obj->NewInstance();
  // Giving the fresh instance the same OID lets Load read the stored state into it.
  fresh->SetOid(obj->oid());
  fresh->Load();
  elements_.push_back(std::move(fresh));
}

int v_d_Collection::IndexOf(const d_Object& obj) const {
  for (size_t i = 0; i < elements_.size(); ++i) {
    const d_Object& e = *elements_[i];
    // Stored objects match by OID and transient ones only by address; the first match wins.
    if (obj.oid() != kNullOid ? e.oid() == obj.oid() : &e == &obj) return int(i);
  }
  return -1;
}

bool v_d_Collection::Remove(const d_Object& obj) {
  int i = IndexOf(obj);
  if (i < 0) return false;
  elements_.erase(elements_.begin() + i);
  // cursor_ indexes the next element to return. Removing before it moves it back by one, so it
  // keeps its target: with cursor 2 and index 0 removed, it becomes 1, the same element. Removing
  // at or after the cursor leaves it unchanged.
  if (cursor_ > size_t(i)) --cursor_;
  return true;
}

std::shared_ptr<d_Object> v_d_Collection::Next() {
  if (!HasMore()) return nullptr;
  return elements_[cursor_++];
}

std::unique_ptr<v_d_CollectionIterator> v_d_Collection::CreateIterator(bool copy) {
  return copy ? v_d_CollectionIterator::OnCopy(*this) : v_d_CollectionIterator::OnList(*this);
}

// ---------------------------------------------------------------- v_d_CollectionIterator

std::unique_ptr<v_d_CollectionIterator> v_d_CollectionIterator::OnCopy(const v_d_Collection& collection) {
  std::unique_ptr<v_d_CollectionIterator> it(new v_d_CollectionIterator);
  // Only the pointers are copied, so the copy shares element instances, but later Append or Remove
  // calls on the collection do not reach it.
  it->copy_ = std::make_unique<std::vector<std::shared_ptr<d_Object>>>(collection.elements_);
  return it;
}

std::unique_ptr<v_d_CollectionIterator> v_d_CollectionIterator::OnList(v_d_Collection& collection) {
  std::unique_ptr<v_d_CollectionIterator> it(new v_d_CollectionIterator);
  it->list_ = &collection;
  // weak_from_this is empty when no shared_ptr owns the collection, and keep_ is then null.
  it->keep_ = collection.weak_from_this().lock();
  return it;
}

const std::vector<std::shared_ptr<d_Object>>& v_d_CollectionIterator::List() const {
  return copy_ ? *copy_ : list_->elements_;
}

void v_d_CollectionIterator::CheckPosition() const {
  // Valid positions are 1 to Count; 0 and Count+1 are the before-first and past-end positions that
  // StepBack and Advance can reach.
  if (position_ < 1 || position_ > Count()) throw NotMoreElements("no element at position " + std::to_string(position_));
}

const std::shared_ptr<d_Object>& v_d_CollectionIterator::CurrentElement() const {
  CheckPosition();
  return List()[size_t(position_ - 1)];
}

void v_d_CollectionIterator::Advance() {
  if (AtEnd()) throw NotMoreElements("iterator at end");
  ++position_;
}

void v_d_CollectionIterator::StepBack() {
  if (AtBeginning()) throw NotMoreElements("iterator at beginning");
  --position_;
}

void v_d_CollectionIterator::ReplaceCurrentElement(std::shared_ptr<d_Object> obj) {
  if (copy_) throw InvalidCollectionType("the iterator works on a copy");
  CheckPosition();
  auto& elements = list_->elements_;
  // The position starts at 1, while the vector index starts at 0.
  const size_t i = size_t(position_ - 1);
  if (obj) {
    elements[i] = std::move(obj);
    return;
  }
  // The position is left unchanged, so it now names the element that followed.
  elements.erase(elements.begin() + long(i));
  // The same cursor adjustment as in Remove.
  if (list_->cursor_ > i) --list_->cursor_;
}

// ---------------------------------------------------------------- v_user_d_Object

std::unique_ptr<v_user_d_Object> v_user_d_Object::CopyOf(const s_user_d_Object& generic) {
  auto copy = std::make_unique<v_user_d_Object>(generic.database());
  generic.AssignTo(*copy);
  // The copy keeps the generic object's OID, so IndexOf matches the two by identifier.
  copy->SetOid(generic.oid());
  return copy;
}

// ---------------------------------------------------------------- v_d_Struct

v_d_Struct::v_d_Struct(d_Database* db) : d_Object(db) { fields_.emplace_back(); }

const v_d_Struct::Field& v_d_Struct::FieldAt(int n) const {
  // Valid numbers run from 1 to FieldCount; 0 is the placeholder and is refused.
  if (n < 1 || n > FieldCount()) throw std::out_of_range("no field " + std::to_string(n));
  return fields_[size_t(n)];
}

int v_d_Struct::FieldNumber(const std::string& name) const {
  for (size_t i = 1; i < fields_.size(); ++i)
    if (fields_[i].name == name) return int(i);
  // 0 can mean "not found" because no field is numbered 0.
  return 0;
}

void v_d_Struct::AddField(std::string name, TqdValue value) { fields_.push_back({std::move(name), std::move(value)}); }

// If only one side holds an instance, the other's object OID must be non-null and equal. Two
// instances with any non-null OID compare by OID, and two transient ones by address or by their
// own CompareWithValue. Plain values compare as values, so integer 1 and real 1 differ.
bool SameResultValue(const TqdValue& a, const TqdValue& b) {
  if (a.object() || b.object()) {
    if (!a.object() || !b.object()) return a.ObjectOid() != kNullOid && a.ObjectOid() == b.ObjectOid();
    const Oid oid = a.object()->oid();
    if (oid != kNullOid || b.object()->oid() != kNullOid) return oid == b.object()->oid();
    return a.object() == b.object() || a.object()->CompareWithValue(*b.object());
  }
  return a.value() == b.value();
}

bool v_d_Struct::CompareWithValue(const d_Object& other) const {
  const auto* o = dynamic_cast<const v_d_Struct*>(&other);
  // Different field counts mean unequal; otherwise names and values must match position by
  // position.
  if (!o || o->fields_.size() != fields_.size()) return false;
  for (size_t i = 1; i < fields_.size(); ++i)
    if (fields_[i].name != o->fields_[i].name || !SameResultValue(fields_[i].value, o->fields_[i].value))
      return false;
  return true;
}

std::string v_d_Struct::Text() const {
  std::string text = "(";
  for (size_t i = 1; i < fields_.size(); ++i) {
    if (i > 1) text += ", ";
    const TqdValue& v = fields_[i].value;
    // Object fields show the object's Text and other fields the value's text.
    text += fields_[i].name + ": " + (v.object() ? v.object()->Text() : v.ToText());
  }
  return text + ")";
}

}  // namespace zlt
