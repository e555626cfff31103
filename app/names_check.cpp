/*
 * Checks that every name stored in an open database reads as an identifier: its roots, and the
 * schema's project, class, attribute, variable, variable-root and constant names. It returns false
 * at the first name that does not.
 */
#include "app/names_check.h"

#include <memory>
#include <string>

#include "engine/d_database.h"
#include "engine/schema.h"

namespace zlt {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An empty name stands for none (a variable without a stored root).
bool ReadsAsName(const std::string& name) {
  // An empty name passes, so a variable without a root or an unnamed project does not fail the
  // check.
  if (name.empty()) return true;
  if (!IsLetter(name[0])) return false;
  for (char c : name)
    if (!IsLetter(c) && !IsDigit(c)) return false;
  return true;
}

}  // namespace

bool NamesDecipher(d_Database& db) {
  for (const auto& [name, oid] : db.Roots())
    if (!ReadsAsName(name)) return false;
  const std::unique_ptr<TqdbProject> project = TqdbProject::Load(db);
  if (!ReadsAsName(project->name())) return false;
  for (const TqdbClass& c : project->classes()) {
    if (!ReadsAsName(c.name)) return false;
    for (const TqdbAttr& a : c.attrs)
      if (!ReadsAsName(a.name)) return false;
  }
  for (const TqdbVar& v : project->variables())
    if (!ReadsAsName(v.name) || !ReadsAsName(v.root_name)) return false;
  for (const TqdbConst& c : project->constants())
    if (!ReadsAsName(c.name)) return false;
  return true;
}

}  // namespace zlt
