#pragma once
// The schema view of a database (TSysQDBase): a d_Database that opens in
// system mode (class mismatches are refused quietly instead of raised) and
// whose factory also makes the schema's definition records and plain generic
// objects for application elements. Compaction copies databases through it.
//
// The definition records are fixed-size elements (layouts in schema.h):
//   TTDF class definition     type 11, 17 bytes
//   TFDF attribute definition type 12, 23 bytes
//   TVDF variable definition  type 13, 19 bytes
//   TCDF constant definition  type 16, 13 bytes

#include <cstdint>
#include <memory>
#include <string>

#include "engine/d_database.h"
#include "engine/d_value.h"

namespace zlt {

// One definition record as its raw bytes, with typed access to its fields.
class TSchemaRecord : public d_ElementObject {
 public:
  TSchemaRecord(d_Database* db, int type, size_t size);

  const std::string& bytes() const { return bytes_; }
  Oid OidAt(size_t offset) const;
  void SetOidAt(size_t offset, Oid oid);
  uint8_t ByteAt(size_t offset) const;
  void SetByteAt(size_t offset, uint8_t value);

  int ElementType() const override { return type_; }
  void AssignTo(d_Object& other) const override;
  std::unique_ptr<d_Object> NewInstance() const override;

 protected:
  std::string Payload() const override { return bytes_; }
  void SetPayload(std::string_view bytes) override;
  size_t ReadSize() const override { return bytes_.size(); }
  void ResetValue() override { bytes_.assign(bytes_.size(), '\0'); }

 private:
  int type_;
  std::string bytes_;
};

class TTDF : public TSchemaRecord {
 public:
  explicit TTDF(d_Database* db) : TSchemaRecord(db, 11, 17) {}
  Oid name_oid() const { return OidAt(0); }
  int kind() const { return ByteAt(4); }
  Oid super_oid() const { return OidAt(5); }
  Oid attributes_oid() const { return OidAt(9); }
};

class TFDF : public TSchemaRecord {
 public:
  explicit TFDF(d_Database* db) : TSchemaRecord(db, 12, 23) {}
  Oid name_oid() const { return OidAt(0); }
  int code() const { return ByteAt(4); }
  Oid param() const { return OidAt(5); }
  Oid relation_class_oid() const { return OidAt(15); }
  Oid inverse_oid() const { return OidAt(19); }
};

class TVDF : public TSchemaRecord {
 public:
  explicit TVDF(d_Database* db) : TSchemaRecord(db, 13, 19) {}
  Oid name_oid() const { return OidAt(0); }
  bool stored_root() const { return ByteAt(9) != 0; }
  Oid root_name_oid() const { return OidAt(10); }
};

class TCDF : public TSchemaRecord {
 public:
  explicit TCDF(d_Database* db) : TSchemaRecord(db, 16, 13) {}
  Oid name_oid() const { return OidAt(0); }
};

class TSysQDBase : public d_Database {
 public:
  // Opens like any database, then puts the file into system mode.
  bool OpenFile(const std::string& path, const std::string& access_word) override;
  // Definition records (11, 12, 13, 16) and generic objects for type 9, then
  // whatever the plain database makes.
  std::unique_ptr<d_Object> NewObjectForType(int type) override;
  std::unique_ptr<d_Object> NewObjectForClass(int cls) override;
  // Cells per page, counted on page 1 until an invalid OID.
  int CellsPerPage();
};

}  // namespace zlt
