#include "engine/d_ref.h"

#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/user_object.h"

namespace zlt {

using qdbfmt::kTypeObject;

namespace {

bool IsListCode(int code) { return code == kAttrList; }

// The stored target as a generic object of its own class (so a derived
// target is rewritten whole), with the inverse attribute's description;
// null when the target is no application object of `target_class` or a
// class derived from it, or its class has no such attribute.
struct Target {
  std::unique_ptr<s_user_d_Object> obj;
  const TqdbAttr* attr = nullptr;
};

Target LoadTarget(d_Database& db, Oid target, int target_class, int inverse_attr) {
  Target t;
  if (target == kNullOid || db.ElementType(target) != kTypeObject) return t;
  int cls = db.ElementClass(target);
  if (cls <= 0 || cls > 255 || !db.ClassAndDescendants(target_class).test(size_t(cls))) return t;
  auto obj = std::make_unique<s_user_d_Object>(&db);
  obj->SetOid(target);
  obj->Load();
  const TqdbClass* desc = obj->description();
  if (!desc || inverse_attr < 1 || size_t(inverse_attr) > desc->attrs.size()) return t;
  t.attr = &desc->attrs[size_t(inverse_attr) - 1];
  t.obj = std::move(obj);
  return t;
}

}  // namespace

void UnlinkInverse(d_Database& db, Oid target, int target_class, int inverse_attr, Oid owner) {
  if (owner == kNullOid) return;
  Target t = LoadTarget(db, target, target_class, inverse_attr);
  if (!t.obj) return;
  if (IsListCode(t.attr->code)) {
    Oid list_oid = t.obj->OidAt(inverse_attr);
    if (list_oid == kNullOid) return;
    // A plain list: the inverse side changes without maintenance of its own.
    d_List list(&db);
    list.SetOid(list_oid);
    list.Load();
    d_Object element(&db);
    element.SetOid(owner);
    list.RemoveElement(element);
  } else if (IsRefCode(t.attr->code)) {
    // A reference that names another object already belongs to that one.
    if (t.obj->OidAt(inverse_attr) != owner) return;
    t.obj->SetOidAt(inverse_attr, kNullOid);
    t.obj->Store();
  }
}

void LinkInverse(d_Database& db, Oid target, int target_class, int inverse_attr, Oid owner) {
  if (owner == kNullOid) return;
  Target t = LoadTarget(db, target, target_class, inverse_attr);
  if (!t.obj) return;
  if (IsListCode(t.attr->code)) {
    d_List list(&db);
    Oid list_oid = t.obj->OidAt(inverse_attr);
    if (list_oid == kNullOid) {
      // The target never got its list: it gets one now.
      list.CreatePersistent();
      t.obj->SetOidAt(inverse_attr, list.oid());
      t.obj->Store();
    } else {
      list.SetOid(list_oid);
      list.Load();
    }
    if (list.IndexOf(owner) != 0) return;
    d_Object element(&db);
    element.SetOid(owner);
    list.Append(element);
  } else if (IsRefCode(t.attr->code)) {
    if (t.obj->OidAt(inverse_attr) == owner) return;
    t.obj->SetOidAt(inverse_attr, owner);
    t.obj->Store();
  }
}

// ---------------------------------------------------------------- d_Relationship

void d_Relationship::LinkTarget(Oid target) {
  Oid owner = OwnerOid();
  if (!HasInverse() || target == kNullOid || owner == kNullOid) return;
  LinkInverse(Db(), target, target_class_, inverse_attr_, owner);
}

void d_Relationship::UnlinkTarget(Oid target) {
  Oid owner = OwnerOid();
  if (!HasInverse() || target == kNullOid || owner == kNullOid) return;
  UnlinkInverse(Db(), target, target_class_, inverse_attr_, owner);
}

// ---------------------------------------------------------------- d_Ref

void d_Ref::SetTarget(Oid target) {
  Oid old = target_;
  // The same target again only makes sure it is linked: an inverse list
  // keeps the owner where it stands.
  if (old != target) UnlinkTarget(old);
  SetTargetOnly(target);
  LinkTarget(target);
}

void d_Ref::SetTargetOnly(Oid target) {
  if (target != target_) info_known_ = false;
  target_ = target;
}

std::unique_ptr<d_Object> d_Ref::Fetch() const {
  if (target_ == kNullOid) return nullptr;
  return Db().MakeObject(target_);
}

void d_Ref::BindToClass(int type, int cls) {
  target_type_ = type;
  target_cls_ = cls;
  info_known_ = true;
}

bool d_Ref::Equals(const d_Object& other) const {
  auto* r = dynamic_cast<const d_Ref*>(&other);
  return r && r->target_ == target_;
}

void d_Ref::Clear() {
  d_Relationship::Clear();
  target_ = kNullOid;
  info_known_ = false;
}

void d_Ref::AssignTo(d_Object& other) const {
  if (auto* r = dynamic_cast<d_Ref*>(&other)) r->SetTargetOnly(target_);
}

void d_Ref::AskTarget() const {
  if (info_known_) return;
  if (target_ == kNullOid) {
    target_type_ = target_cls_ = 0;
  } else {
    target_type_ = Db().ElementType(target_);
    target_cls_ = Db().ElementClass(target_);
  }
  info_known_ = true;
}

int d_Ref::StoredClassNumber() const {
  AskTarget();
  return target_cls_;
}

int d_Ref::ElementType() const {
  AskTarget();
  return target_type_;
}

std::unique_ptr<d_Object> d_Ref::NewInstance() const {
  auto r = std::make_unique<d_Ref>(db_);
  r->SetRelationship(target_class(), inverse_attr());
  return r;
}

void d_Ref::OwnerCreated() { LinkTarget(target_); }

}  // namespace zlt
