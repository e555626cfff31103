#pragma once
// Helpers shared by the tests of the object layer.

#include <exception>
#include <string>

#include "engine/d_database.h"
#include "engine/user_object.h"

namespace zlt::test {

// Records the level hooks as "b1", "c2", "a3" ...
class HookedDatabase : public d_Database {
 public:
  std::string calls;

 protected:
  void OnLevelBegun(int level) override { calls += "b" + std::to_string(level); }
  void OnLevelCommitted(int level) override { calls += "c" + std::to_string(level); }
  void OnLevelAborted(int level) override { calls += "a" + std::to_string(level); }
};

// The message of what `fn` raises; empty when it raises nothing.
template <typename Fn>
std::string ErrorMessage(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A new d_String element holding `text`, and the text of one.
inline Oid NewString(d_Database& db, const std::string& text) {
  Oid oid = kNullOid;
  WriteString(db, oid, text);
  return oid;
}
inline std::string StringAt(d_Database& db, Oid oid) { return ReadString(&db, oid); }

}  // namespace zlt::test
