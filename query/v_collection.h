#pragma once
// The transient objects queries hand out: v_d_Collection, the result
// collection held in memory only, its iterator, and the two kinds of
// transient result element, v_user_d_Object (a copy of a stored object) and
// v_d_Struct (a structure with named fields).
//
// A v_d_Collection keeps its elements in the order they were added and
// shares ownership of them; it is itself handed out as a shared_ptr and
// lives as long as a holder keeps it. Identity inside it: an element with an
// OID is the stored object of that OID (contains and remove compare OIDs);
// one without is compared by instance.
//
// Not thread-safe: a result and its iterators are used by one thread.

#include <memory>
#include <string>
#include <vector>

#include "engine/d_list.h"
#include "engine/user_object.h"
#include "query/oql_elem_desc.h"
#include "query/qd_value.h"

namespace zlt {

class v_d_CollectionIterator;

class v_d_Collection : public d_Collection, public std::enable_shared_from_this<v_d_Collection> {
 public:
  explicit v_d_Collection(d_Database* db = nullptr) : d_Collection(db) {}

  int Count() const override { return int(elements_.size()); }
  // The elements' OIDs in order, null for transient ones.
  std::vector<Oid> ElementOids() const override;
  const std::vector<std::shared_ptr<d_Object>>& elements() const { return elements_; }
  // The element at a 0-based index; InvalidIndex (message: the index) outside.
  const std::shared_ptr<d_Object>& ElementAt(int i) const;

  // Appends a result element:
  //   transient (no OID), v_d_Struct, v_user_d_Object, v_d_Collection:
  //                    kept as it is
  //   stored application object (user_d_Object): the same instance
  //   stored collection: copied into a new v_d_Collection whose elements are
  //                    made by the database's factory
  //   any other stored object: a fresh instance of its class with the same
  //                    OID, loaded
  // Null is ignored.
  void Append(std::shared_ptr<d_Object> obj);
  // Appends as it is, whatever it is.
  void AppendShared(std::shared_ptr<d_Object> obj) { elements_.push_back(std::move(obj)); }

  bool Contains(const d_Object& obj) const { return IndexOf(obj) >= 0; }
  // Removes the first element that is `obj`; false when there is none.
  bool Remove(const d_Object& obj);
  // The 0-based index of the first element that is `obj`, or -1.
  int IndexOf(const d_Object& obj) const;

  // The collection's own cursor: Next gives the next element, null at the end.
  void Reset() { cursor_ = 0; }
  bool HasMore() const { return cursor_ < elements_.size(); }
  std::shared_ptr<d_Object> Next();

  // `copy` true: a stable iterator over its own copy of the element list
  // (replacing through it raises InvalidCollectionType); false: one over
  // this collection's list. An iterator on the list keeps the collection
  // alive when it is held by a shared_ptr; otherwise it must outlive it.
  std::unique_ptr<v_d_CollectionIterator> CreateIterator(bool copy);

  // What the elements are, as the query that made the collection knew it.
  const TElemDesc& element_desc() const { return desc_; }
  void set_element_desc(TElemDesc desc) { desc_ = std::move(desc); }

  // Memory only: no element type or class is stored.
  int ElementType() const override { return 0; }
  int StoredClassNumber() const override { return 0; }
  std::unique_ptr<d_Object> NewInstance() const override { return std::make_unique<v_d_Collection>(db_); }

 private:
  friend class v_d_CollectionIterator;
  std::vector<std::shared_ptr<d_Object>> elements_;
  size_t cursor_ = 0;
  TElemDesc desc_;
};

// Positions are 1-based: a new iterator stands at 1; at end is position >
// count, at beginning position < 1. Reading or moving outside the range
// raises NotMoreElements.
class v_d_CollectionIterator {
 public:
  // Over a private copy of the collection's elements.
  static std::unique_ptr<v_d_CollectionIterator> OnCopy(const v_d_Collection& collection);
  // Over the collection's own list.
  static std::unique_ptr<v_d_CollectionIterator> OnList(v_d_Collection& collection);

  bool IsStable() const { return copy_ != nullptr; }
  int Count() const { return int(List().size()); }
  int position() const { return position_; }
  bool AtEnd() const { return position_ > Count(); }
  bool AtBeginning() const { return position_ < 1; }
  void Reset() { position_ = 1; }
  const std::shared_ptr<d_Object>& CurrentElement() const;
  void Advance();
  void StepBack();
  // An object replaces the current element, null removes it (the position
  // then names the element that followed). InvalidCollectionType on a copy.
  void ReplaceCurrentElement(std::shared_ptr<d_Object> obj);

 private:
  v_d_CollectionIterator() = default;
  const std::vector<std::shared_ptr<d_Object>>& List() const;
  void CheckPosition() const;

  int position_ = 1;
  std::unique_ptr<std::vector<std::shared_ptr<d_Object>>> copy_;
  v_d_Collection* list_ = nullptr;
  std::shared_ptr<v_d_Collection> keep_;  // holds list_ alive when it is shared
};

// A transient copy of a stored application object taken from a generic
// element object: class, record and OID, with its attributes read through
// the schema. Store writes nothing.
class v_user_d_Object : public s_user_d_Object {
 public:
  using s_user_d_Object::s_user_d_Object;
  static std::unique_ptr<v_user_d_Object> CopyOf(const s_user_d_Object& generic);
};

// A structure result: named fields holding values. Field numbers count from
// 1 (the list starts with an empty slot); names may be empty or repeat.
class v_d_Struct : public d_Object {
 public:
  struct Field {
    std::string name;
    TqdValue value;
  };

  explicit v_d_Struct(d_Database* db = nullptr);

  int FieldCount() const { return int(fields_.size()) - 1; }
  // std::out_of_range outside 1..FieldCount().
  const Field& FieldAt(int n) const;
  // The number of the first field with this name, 0 when none.
  int FieldNumber(const std::string& name) const;
  void AddField(std::string name, TqdValue value);

  // Equal when both have the same field names in the same order and equal
  // values: the same held value, and for objects the same OID (the same
  // instance for transient ones).
  bool CompareWithValue(const d_Object& other) const override;
  bool Equals(const d_Object& other) const override { return CompareWithValue(other); }
  // "(name: text, ...)" with each value's text form.
  std::string Text() const override;
  int ElementType() const override { return 0; }
  int StoredClassNumber() const override { return 0; }
  std::unique_ptr<d_Object> NewInstance() const override { return std::make_unique<v_d_Struct>(db_); }

 private:
  std::vector<Field> fields_;
};

// Whether two values are the same for DISTINCT: the same held value, and
// for objects the same OID, or the same instance when transient.
bool SameResultValue(const TqdValue& a, const TqdValue& b);

}  // namespace zlt
