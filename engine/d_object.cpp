/*
 * Implements the base object protocol: equality by OID, cloning through NewInstance then AssignTo,
 * and binding to a root name. The create and delete entries check ownership before calling the
 * overridable Do* steps. Each kernel query goes through Db(), which throws error 69 when no
 * database is set.
 */
#include "engine/d_object.h"

#include "engine/d_database.h"
#include "engine/qdb_errors.h"

namespace zlt {

namespace {
[[noreturn]] void IllegalLocal() { throw qdb_Error("Illegal operation with local object", 0); }
}  // namespace

// Two transient objects both hold the null OID, so they compare equal.
bool d_Object::Equals(const d_Object& other) const { return oid_ == other.oid_; }

std::unique_ptr<d_Object> d_Object::NewInstance() const { return std::make_unique<d_Object>(db_); }

std::unique_ptr<d_Object> d_Object::Clone() const {
  std::unique_ptr<d_Object> copy = NewInstance();
  AssignTo(*copy);
  return copy;
}

bool d_Object::BindByRootName(const std::string& name) {
  SetOid(Db().LookupRoot(name));
  // On a failed lookup the OID is already reset to null and loaded_ stays unchanged.
  if (oid_ == kNullOid) return false;
  loaded_ = true;
  Load();
  return true;
}

void d_Object::CreatePersistent() {
  if (owner_) IllegalLocal();
  DoCreatePersistent();
}

void d_Object::DeletePersistent() {
  if (owner_) IllegalLocal();
  DoDeletePersistent();
}

void d_Object::CreatePersistentBy(const d_Object* owner) {
  // Passes only for the exact owner pointer; passing null passes for a non-local object.
  if (owner_ != owner) IllegalLocal();
  DoCreatePersistent();
}

void d_Object::DeletePersistentBy(const d_Object* owner) {
  if (owner_ != owner) IllegalLocal();
  DoDeletePersistent();
}

void d_Object::DoDeletePersistent() {
  if (oid_ == kNullOid) return;
  Db().DeleteElement(oid_, StoredClassNumber(), ElementType());
}

// A null OID answers 0 without touching the database, so no error 69 is raised.
int d_Object::StoredClassNumber() const { return oid_ ? Db().ElementClass(oid_) : 0; }

int d_Object::ElementType() const { return oid_ ? Db().ElementType(oid_) : 0; }

d_Database& d_Object::Db() const {
  if (!db_) throw qdb_Error("Error number: 69", 69);
  return *db_;
}

}  // namespace zlt
