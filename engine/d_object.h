#pragma once
// d_Object: the base of every persistent class. An object names one stored
// element by OID (null while transient) in one database; the virtual
// operations below are the protocol every persistent class overrides, in
// the order of their slots:
//
//   0 Equals            7 Clear              14 StoredClassNumber  21 Pack
//   1 Clone             8 AssignTo           15 ElementType        22 Unpack
//   2 Delete            9 Load               16 Text               23 LoadMembers
//   5 SetOid           10 BindByRootName     17 CompareWithValue   24 StoreMembers
//   6 (constructor)    11 Store              18 ClassNumber        25 CreateMembers
//                      12 CreatePersistent   19 SetDatabase        26 DeleteMembers
//                      13 DeletePersistent   20 RecordSize
//
// Ownership: objects are plain C++ objects; whoever makes one owns it
// (std::unique_ptr for what the factory or a list hands out). A member
// ("local") object belongs to its owning application object, which alone may
// create or delete it persistently; a direct attempt raises qdb_Error
// "Illegal operation with local object".
//
// Not thread-safe: each thread works on its own instances.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/oid.h"

namespace zlt {

class d_Database;

class d_Object {
 public:
  explicit d_Object(d_Database* db = nullptr) : db_(db) {}
  virtual ~d_Object() = default;
  d_Object(const d_Object&) = delete;
  d_Object& operator=(const d_Object&) = delete;

  Oid oid() const { return oid_; }
  d_Database* database() const { return db_; }
  bool loaded() const { return loaded_; }

  virtual bool Equals(const d_Object& other) const;                    // 0: same OID
  std::unique_ptr<d_Object> Clone() const;                             // 1: NewInstance + AssignTo
  void Delete() { DeletePersistent(); }                                // 2
  virtual void SetOid(Oid oid) { oid_ = oid; }                         // 5
  virtual void Clear() { oid_ = kNullOid; }                            // 7
  virtual void AssignTo(d_Object& other) const { (void)other; }        // 8
  virtual void Load() {}                                               // 9
  // 10: OID := the root name's OID; when valid, sets loaded and loads.
  virtual bool BindByRootName(const std::string& name);
  virtual void Store() {}                                              // 11
  void CreatePersistent();                                             // 12 (local check)
  void DeletePersistent();                                             // 13 (local check)
  virtual int StoredClassNumber() const;                               // 14: from the kernel
  virtual int ElementType() const;                                     // 15: from the kernel
  virtual std::string Text() const { return {}; }                      // 16
  virtual bool CompareWithValue(const d_Object& o) const { return Equals(o); }  // 17
  virtual int ClassNumber() const { return 0; }                        // 18
  virtual void SetDatabase(d_Database* db) { db_ = db; }               // 19
  virtual size_t RecordSize() const { return 0; }                      // 20
  virtual void Pack(uint8_t* record) const { (void)record; }           // 21
  virtual void Unpack(const uint8_t* record) { (void)record; }         // 22
  virtual void LoadMembers() {}                                        // 23
  virtual void StoreMembers() {}                                       // 24
  virtual void CreateMembers() {}                                      // 25
  virtual void DeleteMembers() {}                                      // 26

  // A fresh, transient instance of the same class on the same database.
  virtual std::unique_ptr<d_Object> NewInstance() const;

  // Member objects. The owner passes itself to create or delete its members.
  void SetOwner(const d_Object* owner) { owner_ = owner; }
  const d_Object* owner() const { return owner_; }
  bool IsLocal() const { return owner_ != nullptr; }
  void CreatePersistentBy(const d_Object* owner);
  void DeletePersistentBy(const d_Object* owner);

 protected:
  // The work of slots 12 and 13; the public entries check the owner first.
  virtual void DoCreatePersistent() {}
  virtual void DoDeletePersistent();  // deletes the element through the database
  // The database this object must have; raises the closed-database error
  // when there is none.
  d_Database& Db() const;

  Oid oid_ = kNullOid;
  d_Database* db_ = nullptr;
  const d_Object* owner_ = nullptr;
  bool loaded_ = false;
};

}  // namespace zlt
