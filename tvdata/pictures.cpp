/*
 * Loads the object at the OID and returns its data when it is a d_AMemo; a std::exception while
 * loading becomes an empty result.
 */
#include "tvdata/pictures.h"

#include <exception>

#include "engine/d_database.h"
#include "engine/d_memo.h"

namespace zlt {

std::string PictureBytes(d_Database& db, Oid oid) {
  if (oid == kNullOid) return {};
  try {
    std::unique_ptr<d_Object> object = db.MakeObject(oid);
    if (auto* memo = dynamic_cast<d_AMemo*>(object.get())) return memo->data();
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace zlt
