/*
 * Implements the schema records and the schema view of a database. TSchemaRecord keeps a
 * definition record as a fixed-size byte string, and its accessors quietly ignore offsets outside
 * it. TSysQDBase opens a file as usual and then switches it to system mode. Its factories build
 * records for the definition types and a generic object for every application class.
 */
#include "engine/schema_view.h"

#include "base/le_bytes.h"
#include "engine/file_format.h"
#include "engine/qdb_kernel.h"
#include "engine/user_object.h"

namespace zlt {

using namespace qdbfmt;

TSchemaRecord::TSchemaRecord(d_Database* db, int type, size_t size)
    : d_ElementObject(db), type_(type), bytes_(size, '\0') {}

Oid TSchemaRecord::OidAt(size_t offset) const {
  // An OID needs four bytes from `offset`, so one that would run past the end reads as the null
  // OID.
  return offset + 4 <= bytes_.size() ? GetU32(reinterpret_cast<const uint8_t*>(bytes_.data()) + offset) : kNullOid;
}

void TSchemaRecord::SetOidAt(size_t offset, Oid oid) {
  // A write that would run past the end is dropped without any error.
  if (offset + 4 <= bytes_.size()) PutU32(reinterpret_cast<uint8_t*>(bytes_.data()) + offset, oid);
}

uint8_t TSchemaRecord::ByteAt(size_t offset) const { return offset < bytes_.size() ? uint8_t(bytes_[offset]) : 0; }

void TSchemaRecord::SetByteAt(size_t offset, uint8_t value) {
  if (offset < bytes_.size()) bytes_[offset] = char(value);
}

void TSchemaRecord::SetPayload(std::string_view bytes) {
  // Shorter payloads read zero-padded; the record keeps its fixed size.
  std::string fixed(bytes_.size(), '\0');
  // Longer payloads are cut to the fixed size: for example, 20 bytes given to a 17-byte TTDF keep
  // only the first 17.
  fixed.replace(0, std::min(bytes.size(), fixed.size()), bytes.substr(0, fixed.size()));
  bytes_ = std::move(fixed);
}

void TSchemaRecord::AssignTo(d_Object& other) const {
  // Bytes are copied only into a TSchemaRecord of the same element type; any other target is left
  // unchanged.
  if (auto* r = dynamic_cast<TSchemaRecord*>(&other); r && r->type_ == type_) r->bytes_ = bytes_;
}

std::unique_ptr<d_Object> TSchemaRecord::NewInstance() const {
  return std::make_unique<TSchemaRecord>(db_, type_, bytes_.size());
}

bool TSysQDBase::OpenFile(const std::string& path, const std::string& access_word) {
  if (!d_Database::OpenFile(path, access_word)) return false;
  // System mode is set only after the base open has succeeded.
  KernelSetOptions(db_handle(), user_handle(), kOptSystemMode, true);
  return true;
}

std::unique_ptr<d_Object> TSysQDBase::NewObjectForType(int type) {
  switch (type) {
    case kTypeClassDef: return std::make_unique<TTDF>(this);
    case kTypeAttrDef: return std::make_unique<TFDF>(this);
    case kTypeVarDef: return std::make_unique<TVDF>(this);
    case kTypeConstDef: return std::make_unique<TCDF>(this);
    default: return d_Database::NewObjectForType(type);
  }
}

std::unique_ptr<d_Object> TSysQDBase::NewObjectForClass(int cls) {
  // Any application element, as a generic object: loading it unbound reads
  // the element's own class and record.
  (void)cls;
  return std::make_unique<s_user_d_Object>(this);
}

int TSysQDBase::CellsPerPage() {
  int cells = 0;
  while (cells < int(kCellsPerPage) + 1 && ElementType(MakeOid(1, uint32_t(cells + 1))) != kTypeInvalid) ++cells;
  return cells;
}

}  // namespace zlt
