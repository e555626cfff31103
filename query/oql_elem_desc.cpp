/*
 * Answers two questions about an element description: which kind a condition sees for an element,
 * and which number a named structure field has.
 */
#include "query/oql_elem_desc.h"

#include "engine/file_format.h"

namespace zlt {

using namespace qdbfmt;

ExpKind TElemDesc::Kind() const {
  // value_kind outranks fields, and fields outrank type. Unlisted types, 0 and 9 included, are
  // objects.
  if (value_kind != ExpKind::kUnknown) return value_kind;
  if (IsStruct()) return ExpKind::kObject;
  switch (type) {
    case kTypeList: return ExpKind::kCollection;
    case kTypeInteger:
    case kTypeInt64: return ExpKind::kInteger;
    case kTypeDouble: return ExpKind::kReal;
    case kTypeBoolean: return ExpKind::kBoolean;
    case kTypeChStr:
    case kTypeString:
    case kTypeSMemo:
    case kTypeAMemo: return ExpKind::kString;
    case kTypeDate: return ExpKind::kDate;
    default: return ExpKind::kObject;
  }
}

int TStructDesc::FieldNumber(const std::string& name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return int(i + 1);
  return 0;
}

}  // namespace zlt
