/*
 * Implements the value-object protocol for a root-name entry: Payload writes the name OID and then
 * the object OID as two little-endian uint32 values, and SetPayload reads them back in that order.
 */
#include "engine/tgo.h"

#include "base/le_bytes.h"
#include "engine/file_format.h"

namespace zlt {

int TGO::ElementType() const { return qdbfmt::kTypeRootEntry; }

bool TGO::CompareWithValue(const d_Object& other) const {
  const TGO* t = dynamic_cast<const TGO*>(&other);
  return t && t->name_oid_ == name_oid_ && t->object_oid_ == object_oid_;
}

void TGO::AssignTo(d_Object& other) const {
  if (TGO* t = dynamic_cast<TGO*>(&other)) {
    t->name_oid_ = name_oid_;
    t->object_oid_ = object_oid_;
  }
}

std::unique_ptr<d_Object> TGO::NewInstance() const { return std::make_unique<TGO>(db_); }

std::string TGO::Payload() const {
  std::string out;
  AppendU32(out, name_oid_);
  AppendU32(out, object_oid_);
  return out;
}

void TGO::SetPayload(std::string_view bytes) {
  // A payload shorter than 8 bytes resets both OIDs to null instead of reading past its end.
  if (bytes.size() < 8) return ResetValue();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  name_oid_ = GetU32(p);
  object_oid_ = GetU32(p + 4);
}

}  // namespace zlt
