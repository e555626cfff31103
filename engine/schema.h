#pragma once
// The schema description a database carries: its classes with their
// attributes, its named variables (the roots) and constants. Stored records
// (every name or text is a separate d_ChStr element referenced by OID;
// little-endian, no padding):
//
//   project   type 10, 28 bytes: name, list, constants list, classes list,
//             variables list, text, text
//   class     type 11, 17 bytes: name, kind (34 = structure), superclass
//             definition OID, own-attributes list, comment
//   attribute type 12, 23 bytes: name, type code, type parameter (4),
//             comment, secret flag, direct target element type, other-side
//             class definition OID, inverse attribute definition OID
//   variable  type 13, 19 bytes: name, type code, parameter (4), stored-root
//             flag, stored root name, text, direct target element type
//   constant  type 16, 13 bytes: name, text, kind, value
//
// A class's number is its position (from 1) in the project's class list.
// Attributes are packed without gaps in declaration order, inherited ones
// first, offsets counted from 1. docs/OBJECT_MODEL.md has the type codes.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/attr_type.h"
#include "engine/class_relations.h"
#include "engine/oid.h"

namespace zlt {

class d_Database;

// The width in a record of an attribute of type `code` (`length` is the
// maximum length of a kAttrShortString); 0 for an invalid code.
int AttributeWidth(int code, int length);
bool IsScalarTypeCode(int code);
bool IsObjectTypeCode(int code);

struct TqdbAttr {
  std::string name;
  int code = 0;  // an AttrType, normalized (NormalizeTypeCode)
  bool inherited = false;
  int offset = 0;  // from 1
  int width = 0;
  int length = 0;         // kAttrShortString's length or kAttrArray's element kind
  Oid param = kNullOid;   // the raw type parameter
  int direct_type = 0;    // target element type given directly, 0 = by name list
  std::bitset<256> allowed;  // allowed target classes
  bool any_class = false;    // no restriction on targets
  int allowed_type = 0;      // allowed target element type given by keyword or directly
  std::string comment;
  bool secret = false;
  int target_class = 0;   // the other side of a relationship
  int inverse_attr = 0;   // its attribute number there
  Oid def_oid = kNullOid;
};

struct TqdbClass {
  std::string name;
  Oid def_oid = kNullOid;
  std::string comment;
  int kind = 0;
  int super = 0;
  int record_size = 0;
  std::vector<TqdbAttr> attrs;  // index attribute number - 1
};

struct TqdbVar {
  std::string name;
  int code = 0;  // an AttrType, normalized
  Oid param = kNullOid;
  std::string root_name;
  std::string text;
  int direct_type = 0;
};

struct TqdbConst {
  std::string name;
  std::string text;
  int kind = 0;
  int32_t value = 0;
};

class TqdbProject {
 public:
  // Reads the description the header names; an empty project when there is
  // none. Raises the engine's errors for damaged records.
  static std::unique_ptr<TqdbProject> Load(d_Database& db);

  const std::string& name() const { return name_; }
  const std::vector<TqdbClass>& classes() const { return classes_; }  // index class number - 1
  const std::vector<TqdbVar>& variables() const { return vars_; }
  const std::vector<TqdbConst>& constants() const { return consts_; }
  const TqdbClass* Class(int number) const;
  // Exact comparison; 0 when unknown.
  int ClassByName(const std::string& name) const;
  int AttrByName(int cls, const std::string& name) const;
  // The class and every class derived from it.
  std::bitset<256> AllowedClassSet(int cls) const;
  // The one class a set of allowed classes stands for: the set's only class
  // whose superclass lies outside it, when the set is exactly that class and
  // its descendants; 0 otherwise.
  int SingleRootClass(const std::bitset<256>& allowed) const;
  ClassRelations Relations() const;

 private:
  std::string name_, text_;
  std::vector<TqdbClass> classes_;
  std::vector<TqdbVar> vars_;
  std::vector<TqdbConst> consts_;
};

// Builds the class-relation sets of an open file straight from its stored
// class records, through kernel calls (used by the kernel at open).
std::unique_ptr<ClassRelations> BuildClassRelations(int db, int user);
// Installs BuildClassRelations as the kernel's builder.
void InstallSchemaRelations();

// Writes a project description into a database (our template database and
// tests need one; nothing else edits schemas).
class SchemaBuilder {
 public:
  struct Attr {
    std::string name{};
    int code = 0;  // an AttrType
    int length = 0;           // inline string length or array element kind
    int direct_type = 0;      // target element type (kTypeObject: `target_class` names the class)
    int target_class = 0;     // for direct_type kTypeObject, or kAttrStruct's structure class
    std::vector<std::string> target_names{};  // allowed targets by name, when no direct type
    int relation_class = 0;   // other side of a relationship
    std::string inverse{};      // inverse attribute's name there
    std::string comment{};
    bool secret = false;
  };
  struct Var {
    std::string name{};
    int code = 0;  // an AttrType
    std::string root_name{};
    int direct_type = 0;
    int target_class = 0;     // kAttrStruct's structure class, or direct_type kTypeObject's class
    std::string text{};
  };

  // Returns the class number (1, 2, ...).
  int AddClass(const std::string& name, int super = 0, int kind = 20, const std::string& comment = {});
  void AddAttribute(int cls, Attr attr);
  void AddVariable(Var var);
  void AddConstant(TqdbConst c);
  // Creates every record and sets the header's project OID.
  void Write(d_Database& db, const std::string& project_name);

 private:
  struct ClassDef {
    std::string name;
    int super = 0;
    int kind = 0;
    std::string comment;
    std::vector<Attr> attrs;
  };
  std::vector<ClassDef> classes_;
  std::vector<Var> vars_;
  std::vector<TqdbConst> consts_;
};

}  // namespace zlt
