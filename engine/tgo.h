#pragma once
// TGO: one entry of the root-name list, a name bound to an object. Stored as
// an element of type 14 with an 8-byte payload: the OID of the name (a
// d_ChStr element), then the OID of the named object, each a little-endian
// uint32. Never enciphered (the name element carries its own cipher).
//
// The protocol is the one of the value classes (engine/d_value.h).

#include <memory>
#include <string>
#include <string_view>

#include "engine/d_value.h"
#include "engine/oid.h"

namespace zlt {

class TGO : public d_ElementObject {
 public:
  using d_ElementObject::d_ElementObject;

  Oid name_oid() const { return name_oid_; }
  Oid object_oid() const { return object_oid_; }
  void set_name_oid(Oid oid) { name_oid_ = oid; }
  void set_object_oid(Oid oid) { object_oid_ = oid; }

  int ElementType() const override;
  // Both OIDs equal.
  bool CompareWithValue(const d_Object& other) const override;
  void AssignTo(d_Object& other) const override;
  std::unique_ptr<d_Object> NewInstance() const override;

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
  size_t ReadSize() const override { return 8; }
  void ResetValue() override { name_oid_ = object_oid_ = kNullOid; }

 private:
  Oid name_oid_ = kNullOid;
  Oid object_oid_ = kNullOid;
};

}  // namespace zlt
