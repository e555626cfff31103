#pragma once
// TqdbExtObj: a reference to an object in another database file, stored as
// an element of type 19 (class number 0, never enciphered). Payload,
// little-endian:
//   [0..3]  int32 flags
//   [4..7]  OID of the object in the other database
//   [8..]   "<database name>:<query>", then one zero byte
// The database name is the other file's name without folder and extension;
// it ends at the first ':' (file names hold none), the query may hold more.
//
// The protocol is the one of the value classes (engine/d_value.h); Load
// reads exactly the element's size.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/d_value.h"
#include "engine/oid.h"

namespace zlt {

class d_Database;

class TqdbExtObj : public d_ElementObject {
 public:
  using d_ElementObject::d_ElementObject;

  int32_t flags() const { return flags_; }
  void set_flags(int32_t flags) { flags_ = flags; }
  Oid remote_oid() const { return remote_oid_; }
  void set_remote_oid(Oid oid) { remote_oid_ = oid; }
  const std::string& database_name() const { return database_name_; }
  const std::string& query() const { return query_; }
  void set_reference(std::string_view database_name, std::string_view query);
  // "<database name>:<query>", as stored.
  std::string reference_text() const { return database_name_ + ":" + query_; }
  // Splits a stored text at its first ':'; a text without one is all query.
  void set_reference_text(std::string_view text);

  int ElementType() const override;
  // Flags, remote OID and reference text all equal.
  bool CompareWithValue(const d_Object& other) const override;
  void AssignTo(d_Object& other) const override;
  std::unique_ptr<d_Object> NewInstance() const override;

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
  size_t ReadSize() const override { return 0; }
  void ResetValue() override;

 private:
  int32_t flags_ = 0;
  Oid remote_oid_ = kNullOid;
  std::string database_name_;
  std::string query_;
};

// Runs the query of an external reference in the other (open) database and
// gives the identifiers of the objects it selects, in order; a faulty query
// raises. The engine evaluates no query language itself: the query layer
// installs the runner (query/sql_external.h) and d_Database resolves
// references through it. Process-wide; an empty function uninstalls it.
using ExternalQueryRunner = std::function<std::vector<Oid>(d_Database& db, const std::string& query)>;
void SetExternalQueryRunner(ExternalQueryRunner runner);
// The installed runner, empty when there is none.
ExternalQueryRunner GetExternalQueryRunner();

}  // namespace zlt
