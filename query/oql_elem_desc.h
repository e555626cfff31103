#pragma once
// The static description of what a collection holds, as the OQL processor
// knows it while parsing: the element type and class of a list, or the
// fields of a structure result. Query variables, paths and result
// collections carry one; it decides which names may follow a variable and
// the kind each of them has in a condition.

#include <memory>
#include <string>
#include <vector>

#include "engine/file_format.h"
#include "query/qd_value.h"

namespace zlt {

struct TStructDesc;

struct TElemDesc {
  // Element type: 9 application objects, 7 lists, 3/5/21 texts, 24/25/26/30
  // numbers and booleans; 0 when unknown (an untyped list).
  int type = 0;
  // For type 9: the class number; 0 when the class has no description.
  int cls = 0;
  // Set for the elements of a list result (v_d_Struct): their fields.
  std::shared_ptr<const TStructDesc> fields;
  // Set for the value objects a result makes from attribute values: the
  // kind of those values (a date-time is held by a d_DateTime, which is a d_Double).
  ExpKind value_kind = ExpKind::kUnknown;

  bool IsStruct() const { return fields != nullptr; }
  // Whether the elements can have attributes: objects, structures, and
  // elements of unknown type.
  bool MayHaveAttributes() const { return IsStruct() || type == qdbfmt::kTypeObject || type == 0; }
  // The kind a condition sees for one element: value_kind when set, the
  // value's kind for value elements (integer, real, boolean, string, date),
  // kCollection for lists, kObject otherwise.
  ExpKind Kind() const;
};

struct TStructField {
  std::string name;  // may be empty
  ExpKind kind = ExpKind::kUnknown;
  TElemDesc desc;    // what an object-valued field holds
};

// The fields of a structure result; field n (from 1) is fields[n - 1].
struct TStructDesc {
  std::vector<TStructField> fields;
  // The number of the first field with this name (exact comparison), 0 when none.
  int FieldNumber(const std::string& name) const;
};

}  // namespace zlt
