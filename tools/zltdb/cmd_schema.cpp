// zltdb schema / roots: the object layer's view of a database.
#include <cstdio>
#include <string>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/schema.h"
#include "tools/zltdb/commands.h"

namespace zltdb {

// Prints the object layer's project description from the opened file: the project name, each class
// with its attributes, then the variables bound to roots and the named constants. A file with
// neither classes nor variables gets a one-line notice and still exits with success.
int CmdSchema(const Args& args) {
  std::string file;
  if (auto rc = OpenForReading("schema", args, false, file)) return *rc;
  zlt::d_Database& db = Core().db();
  std::unique_ptr<zlt::TqdbProject> p = zlt::TqdbProject::Load(db);
  if (p->classes().empty() && p->variables().empty()) {
    std::printf("%s: no project description\n", file.c_str());
    return kExitOk;
  }
  std::printf("project %s\n", Out(p->name()).c_str());
  for (size_t i = 0; i < p->classes().size(); ++i) {
    const zlt::TqdbClass& c = p->classes()[i];
    std::printf("class %zu %s", i + 1, Out(c.name).c_str());
    // A nonzero super is looked up with Class, and the superclass's name is printed after the
    // colon.
    if (c.super) std::printf(" : %s", Out(p->Class(c.super)->name).c_str());
    std::printf("  (record %d bytes)\n", c.record_size);
    for (const zlt::TqdbAttr& a : c.attrs) {
      std::printf("  %-20s code %-2d offset %-4d width %-3d", Out(a.name).c_str(), a.code, a.offset, a.width);
      if (a.inherited) std::printf(" inherited");
      // inverse_attr is a 1-based index into the target class's attributes, so 3 names attrs[2]; 0
      // prints "?" in place of the inverse.
      if (a.target_class)
        std::printf(" <-> %s.%s", Out(p->Class(a.target_class)->name).c_str(),
                    a.inverse_attr ? Out(p->Class(a.target_class)->attrs[size_t(a.inverse_attr) - 1].name).c_str() : "?");
      std::printf("\n");
    }
  }
  for (const zlt::TqdbVar& v : p->variables())
    std::printf("root %s (variable %s, code %d)\n", Out(v.root_name).c_str(), Out(v.name).c_str(), v.code);
  for (const zlt::TqdbConst& c : p->constants())
    std::printf("constant %s = %d\n", Out(c.name).c_str(), c.value);
  return kExitOk;
}

// Lists each root as name, object id, element type number and that type's name.
int CmdRoots(const Args& args) {
  std::string file;
  if (auto rc = OpenForReading("roots", args, false, file)) return *rc;
  zlt::d_Database& db = Core().db();
  for (auto& [name, oid] : db.Roots()) {
    // A null root id is given type 0 without asking the database for its element type.
    int type = oid ? db.ElementType(oid) : 0;
    std::printf("%-20s %-14s type %d (%s)\n", Out(name).c_str(), zlt::OidText(oid).c_str(), type,
                zlt::ElementTypeName(type).c_str());
  }
  return kExitOk;
}

}  // namespace zltdb
