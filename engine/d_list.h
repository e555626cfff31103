#pragma once
// d_Collection and d_List: ordered, persistent lists of references to other
// stored objects.
//
// Stored list (element type 7), 16-byte payload:
//   [0..3]   OID of the first node, or null
//   [4..7]   OID of the last node, or null
//   [8]      untyped flag: when non-zero the list is read as untyped; written 0
//   [9]      0
//   [10]     element class number (0 = none)
//   [11]     element type (0 = none)
//   [12..15] number of elements, int32
// Each element is held by one node (element type 8), 16-byte payload:
//   [0..3]   previous node, or null
//   [4..7]   OID of the element
//   [8..11]  next node, or null
//   [12]     mark flag
//   [13..15] 0
// The element is a separate stored object: removing it from the list, clearing
// the list or deleting the list deletes nodes only.
//
// Relationship lists: a list declared one side of a relationship
// (d_Relationship::SetRelationship, engine/d_ref.h) links the inverse on
// every element it takes in (InsertFirst, Append, InsertAt and what uses
// them, AssignTo into it) and unlinks it from every element it lets go
// (RemoveCurrent and what uses it, DeleteMarked, ClearList, delete). Move,
// ReplaceElementAt and ReplaceCurrentElementOid change no relationship.
// While the owner is transient, the links wait for OwnerCreated.
//
// Invariants kept by every operation: first/last/count in memory equal the
// stored header (every change rewrites it at once, so Store does nothing);
// 0 <= position <= count + 1 while iterating, and for 1 <= position <= count
// `current` is the node at that position (position 0 = before the first).
// A list bound by root name keeps all its nodes in a cache (filled at Load);
// the cache then always mirrors the stored chain, so both modes answer alike.
//
// Positions are 1-based; the collection interface (the methods taking an
// index: RemoveElementAtIndex, RetrieveElementAt, ReplaceElementAt,
// InsertElementAfter/Before) is 0-based. Numbered errors go through
// d_Database::RaiseEngineError: 66 element of a wrong type, 73 damaged chain,
// 74 position out of range.
//
// Not thread-safe apart from the cache mutex: each thread uses its own instance.

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/d_object.h"
#include "engine/d_ref.h"
#include "engine/oid.h"

namespace zlt {

class d_Collection : public d_Relationship {
 public:
  using d_Relationship::d_Relationship;

  int element_type() const { return element_type_; }
  int element_class() const { return element_class_; }
  const std::bitset<256>& allowed_classes() const { return allowed_; }

  // Stores the element typing (0, 0 = untyped) and computes the allowed
  // class set from it.
  virtual void SetElementTyping(int type, int cls);

  // The class numbers an element of a list typed with class `cls` may have:
  // the class and every class derived from it. Until the schema layer
  // overrides this, a class stands only for itself. Empty for cls 0.
  virtual std::bitset<256> AllowedClasses(int cls) const;

  // Whether an element with this stored class number and element type fits
  // the typing: the class in the allowed set when a class is given, else the
  // type equal to the element type when one is given, else anything.
  bool Accepts(int stored_class, int element_type) const;

  virtual int Count() const = 0;
  bool IsEmpty() const { return Count() == 0; }
  // Every collection here is a list: ordered, duplicates allowed.
  virtual bool IsOrdered() const { return true; }
  virtual bool AllowsDuplicates() const { return true; }
  // The element OIDs in order (reads the stored chain; error 73 when damaged).
  virtual std::vector<Oid> ElementOids() const = 0;

  // Equal: same count and the same element OIDs pairwise in order.
  bool Equals(const d_Object& other) const override;
  std::string Text() const override { return "set[" + std::to_string(Count()) + "]"; }

 protected:
  int element_type_ = 0;
  int element_class_ = 0;
  std::bitset<256> allowed_;
};

class d_List : public d_Collection {
 public:
  using d_Collection::d_Collection;

  // d_Object protocol.
  void Clear() override;                         // forgets everything in memory; OID null
  void SetOid(Oid oid) override;                 // a new OID forgets the old contents; Load next
  void AssignTo(d_Object& other) const override;  // appends every element to another d_List
  void Load() override;
  void Store() override {}
  int ElementType() const override;
  std::unique_ptr<d_Object> NewInstance() const override;

  void SetElementTyping(int type, int cls) override;  // rewrites the header when persistent
  void OwnerCreated() override;                       // links every element

  int Count() const override { return count_; }
  std::vector<Oid> ElementOids() const override;

  // Insertion. A transient object is created persistent first (and deleted
  // again when refused); error 66 when it does not fit the typing. The new
  // node becomes the current one.
  void InsertFirst(d_Object& obj);
  void Append(d_Object& obj);
  void InsertAt(d_Object& obj, int n);  // n <= 1 first, n > count append, else before node n

  // Positioning: 0 resets, outside 1..count error 74.
  void PositionAt(int n);
  int Position() const { return position_; }

  // Removal of nodes (the elements stay). The previous node becomes current.
  void RemoveCurrent();  // error 74 when no node is current
  void RemoveAt(int n);
  bool RemoveElement(const d_Object& obj);  // first node holding obj's OID
  int IndexOf(Oid oid) const;               // position of the first node holding oid, or 0
  bool Contains(const d_Object& obj) const { return obj.oid() != kNullOid && IndexOf(obj.oid()) != 0; }

  // Elements by position.
  void LoadElementAt(int n, d_Object& obj);         // error 74 outside 1..count
  std::unique_ptr<d_Object> ElementAt(int n);       // null outside 1..count
  Oid CurrentElementOid() const;                    // null when no node is current
  void ReplaceCurrentElementOid(Oid oid);           // error 74 when no node is current

  // Moves the element at a so that it ends at position b (no-op unless both
  // are valid and differ).
  void Move(int a, int b);

  // Iteration. Next* advance one node and give its element, the null OID at
  // the end; the position counter wraps from INT32_MAX to 0.
  void Reset();
  bool HasMore() const { return position_ >= 0 && position_ < count_; }
  bool Next(d_Object& into);  // false (into's OID null) at the end
  Oid NextOid();
  std::unique_ptr<d_Object> NextObject();

  // Marks on nodes.
  void MarkCurrent();  // error 74 when no node is current
  void MarkAll();
  void DeleteMarked();  // removes every marked node; resets the iteration
  void ClearMarks();
  bool MarksPending() const { return marks_pending_; }

  void ClearList();  // deletes every node; resets the iteration
  bool Changed() const { return changed_; }
  bool NodesCached() const { return cached_; }

  // Collection interface, 0-based. An index outside 0..count-1 raises
  // InvalidIndex (message: the index); first/last on an empty list raise
  // ElementNotFound.
  void RemoveElementAtIndex(int i);
  std::unique_ptr<d_Object> RetrieveElementAt(int i);
  void ReplaceElementAt(int i, d_Object& obj);  // no type check
  void InsertElementAfter(int i, d_Object& obj);
  void InsertElementBefore(int i, d_Object& obj);
  void InsertFirstElement(d_Object& obj) { InsertFirst(obj); }
  void InsertLastElement(d_Object& obj) { Append(obj); }
  void RemoveFirstElement();
  void RemoveLastElement();
  std::unique_ptr<d_Object> RetrieveFirstElement();
  std::unique_ptr<d_Object> RetrieveLastElement();
  void RemoveElementChecked(const d_Object& obj);  // ElementNotFound when absent

 protected:
  void DoCreatePersistent() override;  // writes the empty header (once)
  void DoDeletePersistent() override;  // clears the list, then deletes the header

 private:
  struct NodeRec {
    Oid node = kNullOid;
    Oid prev = kNullOid;
    Oid elem = kNullOid;
    Oid next = kNullOid;
    uint8_t mark = 0;
  };
  struct CachedNode {
    Oid node = kNullOid;
    Oid elem = kNullOid;
    uint8_t mark = 0;
  };

  void EnsurePersistent();
  void Refresh();
  void LinkInMemory(d_Object& obj);
  void WriteHeader();
  NodeRec ReadNode(Oid node) const;  // error 73 when not a readable node
  void WriteNode(const NodeRec& rec);
  NodeRec CachedRec(int pos) const;
  // The node at pos, reached through `link` when nothing is cached.
  NodeRec Adjacent(int pos, Oid link) const;
  NodeRec RecAt(int pos);  // positions at pos and gives its node
  // Visits nodes 1..count in order without moving the cursor; fn returns
  // false to stop. Error 73 on a chain that is unreadable, ends early, runs
  // through a node twice or goes on past count.
  void Walk(const std::function<bool(int, const NodeRec&)>& fn) const;
  void CheckInsert(d_Object& obj);
  void CheckIndex(int i) const;
  void Link(Oid elem, int at, uint8_t mark);
  void Unlink(int pos);
  NodeRec Advance();  // one node on; node null at the end
  void SetMark(int pos, NodeRec rec, uint8_t mark);

  Oid first_ = kNullOid;
  Oid last_ = kNullOid;
  Oid current_ = kNullOid;
  int position_ = 0;
  int count_ = 0;
  bool cached_ = false;
  std::vector<CachedNode> cache_;  // node at position p is cache_[p - 1]
  mutable std::mutex cache_mutex_;
  bool changed_ = false;
  bool marks_pending_ = false;
};

// A new persistent untyped list holding these elements, in order.
Oid NewListOf(d_Database& db, const std::vector<Oid>& elements);
// The element OIDs of a stored list, in order (none for the null OID).
std::vector<Oid> ListElementOids(d_Database& db, Oid list_oid);

}  // namespace zlt
