#pragma once
// Attribute paths of OQL queries ("X.chanel.name"): each name after the
// first is one step, resolved once against the schema while parsing and
// then read from every element the query visits.
//
// Static kinds by attribute type (engine/attr_type.h):
//   integer     kAttrInt16 kAttrByte kAttrUInt16 kAttrInt32 kAttrUInt32 kAttrInt64
//   boolean     kAttrBoolean
//   real        kAttrDouble kAttrFloat
//   date-time   kAttrDateTime
//   date        kAttrDateText kAttrDate (stored as "dd.mm.yyyy" texts)
//   string      kAttrLongText kAttrString kAttrChar kAttrShortString kAttrTextArray
//               kAttrChStr kAttrMemo kAttrAMemo
//   object      the references (IsRefCode) and kAttrStruct (embedded structure)
//   collection  kAttrList
//   unknown     kAttrArray kAttrExpression (never readable)
//
// Reading a step from an element: a generic object (s_user_d_Object) goes
// through the schema and its record, an application instance through its
// own AttributeValue (members and references by the OIDs it holds), a
// structure result through its fields. Only texts kept in their own
// elements cost an element read; scalars come from the record in memory.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/attr_type.h"
#include "engine/oid.h"
#include "query/oql_elem_desc.h"
#include "query/qd_value.h"

namespace zlt {

class d_Collection;
class d_Database;
class d_Object;
class s_user_d_Object;
class TextReader;
struct TqdbAttr;

struct TAttrStep {
  std::string name;
  const TqdbAttr* attr = nullptr;  // null for a field of a structure result
  int number = 0;                  // attribute or field number, from 1
  int code = 0;                    // normalised AttrType; 0 for a field
  ExpKind kind = ExpKind::kUnknown;
  TElemDesc reached;     // references and embedded objects: the class they lead to
  TElemDesc list_elems;  // lists: their elements

  // A reference, an embedded object or an object-valued field: further
  // names may follow it.
  bool IsHop() const;
  // A list attribute, or a field holding a list.
  bool IsList() const { return code == kAttrList || (!attr && kind == ExpKind::kCollection); }
};

// The static kind of an attribute of type code `code`.
ExpKind KindOfCode(int code);

// Resolves `name` on elements described by `from`. Raises TOQLError
// "Attr does not exist" when `from` has no class description, and
// "Undeclared identifier --> <name>" when the class (or structure) has no
// such attribute (field). The step points into db.Project(), which must stay
// cached while the step is used.
TAttrStep ResolveStep(d_Database& db, const TElemDesc& from, const std::string& name);

// What a list attribute holds: one class and its descendants, else one
// element type, else unknown.
TElemDesc ListElements(d_Database& db, const TqdbAttr& attr);
// The class a reference or embedded attribute leads to; 0 when not one
// class (with its descendants).
int TargetClass(d_Database& db, const TqdbAttr& attr);
// What a collection holds by its typing in memory (a v_d_Collection also
// by its result description).
TElemDesc CollectionElements(const d_Collection& collection);

// The value of the step's attribute on `obj`: scalars and texts as values
// (a date text that is no date: empty), references and embedded objects as
// references by OID, a list as a loaded d_List typed with list_elems.
// Raises TOQLError "Undeclared identifier" when `obj` has no such attribute,
// and whatever reading raises.
TqdValue ReadStep(d_Database& db, d_Object& obj, const TAttrStep& step);
// The OID an object-coded attribute holds on `obj` (null for others).
Oid StepOid(d_Object& obj, const TAttrStep& step);

// Follows the hop steps of a path from an element, with one reusable object
// per step so that a walk allocates nothing after the first.
class TPathWalker {
 public:
  TPathWalker(d_Database& db, std::vector<TAttrStep> steps);
  ~TPathWalker();
  TPathWalker(const TPathWalker&) = delete;
  TPathWalker& operator=(const TPathWalker&) = delete;

  const std::vector<TAttrStep>& steps() const { return steps_; }
  // The object reached from `start` through the first `count` steps (all
  // hops); null when a reference on the way is null. Raises what reading
  // raises. The object stays valid until the next walk.
  d_Object* Follow(d_Object& start, size_t count);
  // The value at the end of the whole path, or nothing when anything on the
  // way is null or cannot be read.
  std::optional<TqdValue> Value(d_Object& start);

 private:
  d_Database& db_;
  std::vector<TAttrStep> steps_;
  std::vector<std::unique_ptr<s_user_d_Object>> hops_;  // per step, made on first use
  std::unique_ptr<TextReader> texts_;  // made on the first text read, kept for the statement
  std::string text_;
};

}  // namespace zlt
