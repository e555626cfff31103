#pragma once
// Iterators over a stored d_List, the list interface's concat and append,
// and TListNode, the object view of one list node (element type 8).
//
// Iterators are 1-based: a new one stands at position 1; "at end" is
// position > count, "at beginning" position < 1. Reading or moving outside
// the range raises NotMoreElements.
//
// d_ListUnstableIterator works on the live list: a replacement rewrites the
// node's element OID at once; replacing with none removes the node (the
// position then names the element that followed it).
//
// d_ListStableIterator works on a snapshot of the element OIDs taken at
// creation and records replacements in it, with a changed flag per
// position. Apply() (also run on destruction, where errors are swallowed)
// visits every flagged position in ascending order: a replaced element
// rewrites that node's element OID, a removed one marks the node; the marked
// nodes are then deleted in one pass (d_List::DeleteMarked), so positions
// stay valid while the changes go in. Positions beyond the list's count at
// that time are skipped; nodes the caller had marked before are deleted
// with the others.
//
// Both keep a reference to the list object, which must outlive them; other
// changes to the list while a stable iterator is alive are not tracked.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/d_value.h"
#include "engine/oid.h"

namespace zlt {

class d_Collection;
class d_List;

// One node of a list chain. Payload (16 bytes, little-endian): previous
// node, element, next node (OIDs, null at the ends), mark byte, 3 zero bytes.
// The protocol is the one of the value classes (engine/d_value.h).
class TListNode : public d_ElementObject {
 public:
  using d_ElementObject::d_ElementObject;

  Oid prev() const { return prev_; }
  Oid element() const { return element_; }
  Oid next() const { return next_; }
  bool marked() const { return mark_ != 0; }
  void set_prev(Oid oid) { prev_ = oid; }
  void set_element(Oid oid) { element_ = oid; }
  void set_next(Oid oid) { next_ = oid; }
  void set_marked(bool on) { mark_ = on ? 1 : 0; }

  int ElementType() const override;
  bool CompareWithValue(const d_Object& other) const override;  // all four fields equal
  void AssignTo(d_Object& other) const override;
  std::unique_ptr<d_Object> NewInstance() const override;

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
  size_t ReadSize() const override { return 16; }
  void ResetValue() override;

 private:
  Oid prev_ = kNullOid;
  Oid element_ = kNullOid;
  Oid next_ = kNullOid;
  uint8_t mark_ = 0;
};

class d_Iterator {
 public:
  virtual ~d_Iterator() = default;
  virtual bool IsStable() const = 0;
  bool AtEnd() const { return position_ > Count(); }
  bool AtBeginning() const { return position_ < 1; }
  void Reset() { position_ = 1; }
  int position() const { return position_; }
  // A new instance made by the database's factory for the element at the
  // position (null when the factory makes none, or the element was removed).
  virtual std::unique_ptr<d_Object> CurrentElement() = 0;
  void Advance();
  void StepBack();
  // An object replaces the element (a transient one is created persistent
  // first; no type check); null removes it.
  virtual void ReplaceCurrentElement(d_Object* obj) = 0;

 protected:
  virtual int Count() const = 0;
  // NotMoreElements unless 1 <= position <= count.
  void CheckPosition() const;
  int position_ = 1;
};

class d_ListUnstableIterator : public d_Iterator {
 public:
  explicit d_ListUnstableIterator(d_List& list) : list_(list) {}
  bool IsStable() const override { return false; }
  std::unique_ptr<d_Object> CurrentElement() override;
  void ReplaceCurrentElement(d_Object* obj) override;

 protected:
  int Count() const override;

 private:
  d_List& list_;
};

class d_ListStableIterator : public d_Iterator {
 public:
  explicit d_ListStableIterator(d_List& list);
  ~d_ListStableIterator() override;
  bool IsStable() const override { return true; }
  std::unique_ptr<d_Object> CurrentElement() override;
  void ReplaceCurrentElement(d_Object* obj) override;
  // Writes the recorded changes into the list (once; later calls do nothing
  // until something changes again).
  void Apply();
  // The snapshot as it stands (removed elements are null).
  const std::vector<Oid>& elements() const { return elements_; }

 protected:
  int Count() const override { return int(elements_.size()); }

 private:
  d_List& list_;
  std::vector<Oid> elements_;    // position p is elements_[p - 1]
  std::vector<uint8_t> changed_;  // per position
  bool any_changed_ = false;
};

// A stable or an unstable iterator over the list.
std::unique_ptr<d_Iterator> CreateIterator(d_List& list, bool stable);

// A new persistent list in the list's database holding the list's elements
// followed by the other's. It keeps the typing both share; lists typed
// differently give an untyped result.
std::unique_ptr<d_List> Concat(d_List& list, const d_Collection& other);
// Appends every element of the other collection, in its order as a stable
// iterator sees it (a snapshot, so the other may be the list itself); each
// element is checked against the list's typing (error 66).
void AppendAll(d_List& list, const d_Collection& other);

}  // namespace zlt
