#pragma once
// Relationships between application objects.
//
// d_Relationship is the base of d_Ref and of the collections (engine/d_list.h):
// a member of an application object (its owner, d_Object::owner()) that may
// be declared one side of a relationship: the class of the objects on the
// other side and the number of the inverse attribute in that class (0, 0 =
// a plain member without inverse).
//
// d_Ref holds the OID of one target. It is no element of its own: its
// owner's record holds the target OID (the owner packs and unpacks it), so
// Load, Store and CreatePersistent touch nothing stored, and the object's
// own OID stays null.
//
// Relationship maintenance (d_Ref::SetTarget/ClearTarget and the insertions
// and removals of a relationship list) works on the stored target through a
// generic object of the target's own class (s_user_d_Object, so a derived
// target keeps its whole record):
//   unlink: an inverse list loses the owner (its first occurrence); an
//           inverse reference is set to null and the target rewritten;
//   link:   an inverse list gets the owner appended unless it holds it; an
//           inverse reference is set to the owner and the target rewritten.
// Nothing is done for a null target, a target that is no application object
// of the declared class (or one derived from it), or an inverse attribute
// that is neither a list (kAttrList) nor a reference (IsRefCode). The inverse
// side is changed without maintenance of its own, so nothing recurses.
// In-memory instances of the target are not refreshed: reload them.
//
// While the owner is transient (null OID) there is nothing to link to; the
// owner calls OwnerCreated once its record exists, and the links are made
// then.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/d_value.h"
#include "engine/oid.h"

namespace zlt {

class d_Database;

class d_Relationship : public pdf_d_Object {
 public:
  using pdf_d_Object::pdf_d_Object;

  // Declares the other side; (0, 0) makes this a plain member again.
  void SetRelationship(int target_class, int inverse_attr) {
    target_class_ = target_class;
    inverse_attr_ = inverse_attr;
  }
  int target_class() const { return target_class_; }
  int inverse_attr() const { return inverse_attr_; }
  bool HasInverse() const { return target_class_ != 0 && inverse_attr_ != 0; }

  // The owner's record now exists: make the links that had to wait for it.
  virtual void OwnerCreated() {}

 protected:
  // The owner's OID; null without owner or while it is transient.
  Oid OwnerOid() const { return owner() ? owner()->oid() : kNullOid; }
  // Maintenance of the inverse on one target, when declared and the owner
  // is stored.
  void LinkTarget(Oid target);
  void UnlinkTarget(Oid target);

 private:
  int target_class_ = 0;
  int inverse_attr_ = 0;
};

class d_Ref : public d_Relationship {
 public:
  using d_Relationship::d_Relationship;

  Oid target() const { return target_; }
  // With inverse maintenance: the old target is unlinked, the new one
  // linked. Setting the same target again relinks it (a list inverse still
  // holds the owner once). The inverse side is written at once; the owner's
  // record holds the new target once the owner is stored.
  void SetTarget(Oid target);
  void SetTarget(const d_Object& target) { SetTarget(target.oid()); }
  // Without inverse maintenance (the owner's unpacking, copies).
  void SetTargetOnly(Oid target);
  // Null target, with inverse maintenance.
  void ClearTarget() { SetTarget(kNullOid); }
  // The target made by the database's factory and loaded; null for a null
  // target or one the factory cannot make.
  std::unique_ptr<d_Object> Fetch() const;
  // Gives the target's element type and class number without asking the
  // kernel (they are kept until the target changes).
  void BindToClass(int type, int cls);

  // d_Object protocol.
  bool Equals(const d_Object& other) const override;  // a d_Ref with the same target
  bool CompareWithValue(const d_Object& other) const override { return Equals(other); }
  void Clear() override;  // null target, no maintenance
  void AssignTo(d_Object& other) const override;  // the target into another d_Ref, no maintenance
  void Load() override {}
  void Store() override {}
  int StoredClassNumber() const override;  // the target's, asked once
  int ElementType() const override;        // the target's, asked once
  std::string Text() const override { return "-->" + OidText(target_); }
  std::unique_ptr<d_Object> NewInstance() const override;

  void OwnerCreated() override;

 protected:
  void DoCreatePersistent() override {}
  // Deleting a reference clears it, with maintenance.
  void DoDeletePersistent() override { ClearTarget(); }

 private:
  void AskTarget() const;

  Oid target_ = kNullOid;
  mutable bool info_known_ = false;
  mutable int target_type_ = 0;
  mutable int target_cls_ = 0;
};

// The maintenance steps above on one stored target, `owner` being the OID
// of the object on this side and `inverse_attr` the attribute number in
// the target's class.
void UnlinkInverse(d_Database& db, Oid target, int target_class, int inverse_attr, Oid owner);
void LinkInverse(d_Database& db, Oid target, int target_class, int inverse_attr, Oid owner);

}  // namespace zlt
