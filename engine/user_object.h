#pragma once
// Application objects: struct_d_Object, user_d_Object (the base of the
// application's own classes) and s_user_d_Object (a generic object of any
// application class, driven by the schema description).
//
// Stored form of an application object: one element of type 9 whose class
// number is the class's number (1..255) and whose payload is the class's
// fixed-size record, little-endian, attributes packed without gaps in
// attribute-number order:
//   scalars          their bytes (bool 1 byte, 0/1; TDateTime an 8-byte double)
//   plain strings    4-byte OID of a d_String element holding the text
//                    (null while the text was never stored)
//   short strings    length byte n, then `max_length` bytes: the n characters
//                    enciphered with the printable cipher keyed with the
//                    access word (whatever the header's cipher flag says), the
//                    rest zero
//   members          4-byte OID of the member's element (d_String, d_AMemo,
//                    d_SMemo, d_List ...)
//   references       4-byte OID of the d_Ref's target
//
// An application class declares its attributes in its constructor, in
// attribute-number order (a derived class after its base's), through the
// protected Add* calls below; the record layout, Pack/Unpack, the member
// handling and AttributeValue follow from that table. Member objects are
// owned by the object (created with it as owner), so only it may create or
// delete them persistently.
//
// Protocol (user_d_Object):
//   Load              null OID: nothing; else read the record (class number,
//                     type 9), Unpack, LoadMembers
//   Store             null OID: nothing; write trigger; StoreMembers, Pack,
//                     rewrite the record
//   CreatePersistent  create trigger; CreateMembers, Pack, create the record
//                     and take its OID (a new element every time); then the
//                     relationship members link what waited for the OID
//   DeletePersistent  null OID: nothing; delete trigger; DeleteMembers,
//                     delete the record, OID null
//   LoadMembers       strings read by OID; members with an OID loaded, the
//                     others reset; lists told their element class
//   StoreMembers      strings rewritten (created when they have no OID);
//                     members stored (created when they have no OID)
//   CreateMembers     strings and members get new elements
//   DeleteMembers     strings deleted by OID; members deleted through the
//                     owner (a list: its nodes; a reference: cleared with
//                     maintenance)
//
// Not thread-safe: each thread works on its own instances.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/datetime.h"
#include "engine/d_object.h"
#include "engine/oid.h"
#include "engine/triggers.h"
#include "engine/variant.h"

namespace zlt {

class d_List;
class d_Ref;
struct TqdbAttr;
struct TqdbClass;

class struct_d_Object : public d_Object {
 public:
  using d_Object::d_Object;

  // The member object of attribute `attr_no` (from 1), owned by this
  // object; none by default.
  virtual d_Object* MemberObject(int attr_no) {
    (void)attr_no;
    return nullptr;
  }
  // The value of attribute `attr_no`; unassigned by default.
  virtual Variant AttributeValue(int attr_no) const {
    (void)attr_no;
    return {};
  }
};

// Texts kept in their own elements, for application classes. A null OID or
// a missing database reads as empty.
std::string ReadString(d_Database* db, Oid oid);
// Null `oid`: creates a d_String element and sets `oid`; else rewrites it.
void WriteString(d_Database& db, Oid& oid, const std::string& text);
TextArray ReadLines(d_Database* db, Oid oid);
// The same with a d_SMemo element; no lines write nothing.
void WriteLines(d_Database& db, Oid& oid, const TextArray& lines);

class user_d_Object : public struct_d_Object {
 public:
  // A new instance of the application's class for this class number.
  std::unique_ptr<d_Object> NewInstance() const override;
  using struct_d_Object::struct_d_Object;

  int ElementType() const override;                                  // 9
  int StoredClassNumber() const override { return ClassNumber(); }   // the class's own
  size_t RecordSize() const override { return record_size_; }
  void Clear() override;           // OID null, every attribute back to its default
  void AssignTo(d_Object& other) const override;  // same class: every attribute; members assign their contents
  void Load() override;
  void Store() override;
  void SetDatabase(d_Database* db) override;  // passed on to the members
  void Pack(uint8_t* record) const override;
  void Unpack(const uint8_t* record) override;
  void LoadMembers() override;
  void StoreMembers() override;
  void CreateMembers() override;
  void DeleteMembers() override;

  // The member of a member attribute, or the reference of a reference
  // attribute; null for other attributes.
  d_Object* MemberObject(int attr_no) override;
  // Scalars (integers as integers, bool as boolean, floating point as
  // numbers, date-times as date-times) and strings as texts; members,
  // references and numbers out of range give unassigned.
  Variant AttributeValue(int attr_no) const override;

  // Number of declared attributes.
  int AttributeCount() const { return int(fields_.size()); }
  // The OID the record holds for attribute `attr_no`: a string's element, a
  // member's element or a reference's target; null for scalars.
  Oid RecordOid(int attr_no) const;

 protected:
  // Attribute declarations, in attribute-number order. Scalars and strings
  // stay where the class keeps them (the object must not move, which
  // d_Object already forbids).
  void AddByte(uint8_t& v) { AddScalar(&v); }
  void AddBool(bool& v) { AddScalar(&v); }
  void AddInt16(int16_t& v) { AddScalar(&v); }
  void AddUInt16(uint16_t& v) { AddScalar(&v); }
  void AddInt32(int32_t& v) { AddScalar(&v); }
  void AddUInt32(uint32_t& v) { AddScalar(&v); }
  void AddInt64(int64_t& v) { AddScalar(&v); }
  void AddFloat(float& v) { AddScalar(&v); }
  void AddDouble(double& v) { AddScalar(&v); }
  void AddDateTime(TDateTime& v);
  void AddString(std::string& v);                        // a d_String element by OID
  void AddShortString(std::string& v, int max_length);  // inline, 1..255 characters
  // Members: a new object of class T owned by this object.
  template <typename T>
  T& AddMember() {
    auto m = std::make_unique<T>(db_);
    T& ref = *m;
    AddMemberObject(std::move(m));
    return ref;
  }
  // A list member whose elements are application objects of `element_class`
  // (and classes derived from it); with an inverse, a relationship list.
  d_List& AddList(int element_class, int target_class = 0, int inverse_attr = 0);
  // A reference member; with an inverse, a relationship reference.
  d_Ref& AddRef(int target_class = 0, int inverse_attr = 0);

  // Trigger call point before create, store and delete: runs the
  // database's trigger for the object's class (engine/triggers.h), which
  // raises when it refuses; false stops the operation quietly.
  virtual bool CheckTrigger(TriggerKind kind);

  void DoCreatePersistent() override;
  void DoDeletePersistent() override;

  // Reads the stored record into `record` (of RecordSize bytes); false
  // when the kernel declines quietly.
  bool ReadRecord(std::vector<uint8_t>& record) const;

 private:
  using ScalarRef = std::variant<uint8_t*, bool*, int16_t*, uint16_t*, int32_t*, uint32_t*, int64_t*, float*, double*>;
  struct Field {
    enum class Kind : uint8_t { kScalar, kDateTime, kString, kShortString, kMember, kRef };
    Kind kind = Kind::kScalar;
    size_t offset = 0;
    size_t width = 0;
    ScalarRef scalar{};            // kScalar, kDateTime (a double)
    std::string* text = nullptr;  // kString, kShortString
    int max_length = 0;            // kShortString
    Oid text_oid = kNullOid;       // kString: the element holding the text
    d_Object* member = nullptr;    // kMember, kRef
    int element_class = 0;         // a list member's element class
  };

  template <typename T>
  void AddScalar(T* v) {
    Field f;
    f.kind = Field::Kind::kScalar;
    f.width = sizeof(T);
    f.scalar = v;
    AddField(std::move(f));
  }
  void AddField(Field f);
  void AddMemberObject(std::unique_ptr<d_Object> m, int element_class = 0);
  const Field* FieldAt(int attr_no) const;

  std::vector<Field> fields_;
  std::vector<std::unique_ptr<d_Object>> members_;
  size_t record_size_ = 0;
};

// A generic application object: the record as bytes, the attributes
// through the schema description (engine/schema_attr.h). Used for
// relationship maintenance, sorting and queries.
//
// Bound (BindToClass with a class number): the class and record size come
// from the schema; Load reads the record through that class number and
// refreshes the members already made; Store writes nothing. Unbound: Load
// takes the element's own type, class and size; Store rewrites the record
// of a type 9 element.
class s_user_d_Object : public user_d_Object {
 public:
  using user_d_Object::user_d_Object;

  // Sets the bound flag; a class number other than 0 takes the class from
  // the schema, allocates its record (zeroed) and empties the member slots.
  // An unknown class raises TqdbException.
  void BindToClass(int type, int cls);
  bool bound() const { return bound_; }
  // The class in the schema; null for class 0 or a class the schema lacks.
  const TqdbClass* description() const;

  int ClassNumber() const override { return cls_; }
  int StoredClassNumber() const override { return cls_; }
  int ElementType() const override { return type_; }
  size_t RecordSize() const override { return record_.size(); }
  void Pack(uint8_t* record) const override;
  void Unpack(const uint8_t* record) override;
  void Load() override;
  void Store() override;
  std::unique_ptr<d_Object> NewInstance() const override;  // unbound
  void AssignTo(d_Object& other) const override;           // type, class, binding and record

  const std::vector<uint8_t>& record() const { return record_; }
  // The 4 bytes at an attribute's offset as an OID (members, references);
  // null for an attribute that is not there or not 4 bytes wide.
  Oid OidAt(int attr_no) const;
  void SetOidAt(int attr_no, Oid oid);

  // Made on first request from the attribute and the record: object codes
  // give the stored object, references a d_Ref with the target (and the
  // relationship), an embedded structure a bound generic object, scalars a
  // value object holding the value. Handed out with its OID cleared (a
  // detached copy: changing it changes nothing stored) and kept in the slot.
  d_Object* MemberObject(int attr_no) override;
  // Through the schema; unassigned for an unknown attribute.
  Variant AttributeValue(int attr_no) const override;
  // Through the schema into the record (Store writes it); no relationship
  // maintenance. An unknown attribute raises std::out_of_range.
  void SetAttributeValue(int attr_no, const Variant& value);
  // A new bound generic object of the reference target's class, loaded from
  // the target; null for a null target.
  std::unique_ptr<s_user_d_Object> MakeTargetObject(const d_Ref& ref);
  // Puts `obj` into the slot (its OID cleared), dropping what was there.
  void ReplaceMemberObject(int attr_no, std::unique_ptr<d_Object> obj);
  // An instance of the application's class for the class number, given the
  // OID, unpacked from this record and with its members loaded; null when
  // the application has no class for it.
  std::unique_ptr<d_Object> AsApplicationObject();

 protected:
  void DoDeletePersistent() override;  // the record only

 private:
  const TqdbAttr* Attr(int attr_no) const;
  std::unique_ptr<d_Object> MakeMember(const TqdbAttr& a);
  // Brings a member already made up to the record.
  void RefreshSlot(int attr_no);

  int type_ = 0;
  int cls_ = 0;
  bool bound_ = false;
  std::vector<uint8_t> record_;
  std::vector<std::unique_ptr<d_Object>> slots_;  // index attribute number - 1
};

}  // namespace zlt
