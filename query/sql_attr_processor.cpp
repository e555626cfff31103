/*
 * Resolves the names of a condition evaluated over the objects of one project class. Plain names
 * are that class's attributes, read from the record of the object last loaded, and SIZE, LIKE and
 * D_ADDR are the functions. SetClass must come before FindVariable, and LoadObject before
 * evaluation. Variables are created on demand, one per attribute, and owned by vars_. SetClass
 * discards them, so pointers handed out for an earlier class become invalid.
 */
#include "query/sql_attr_processor.h"

#include <algorithm>

#include "base/cp1251.h"
#include "engine/attr_type.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/schema_attr.h"
#include "query/like_match.h"

namespace zlt {

// Points into the project's class description, so the project must outlive every variable.
struct TsqlAttrProcessor::AttrVar : TExpVariable {
  explicit AttrVar(const TqdbAttr& a) : attr(&a) {}
  const TqdbAttr* attr;
};

TsqlAttrProcessor::TsqlAttrProcessor(d_Database& db, const TqdbProject& project) : db_(db), project_(project) {}

TsqlAttrProcessor::~TsqlAttrProcessor() = default;

// An unknown class leaves class_ null and cls_ 0. FindVariable then returns null for every name,
// and LoadObject reads nothing. A negative record_size gives an empty record.
void TsqlAttrProcessor::SetClass(int cls) {
  class_ = project_.Class(cls);
  cls_ = class_ ? cls : 0;
  current_ = kNullOid;
  record_.assign(class_ ? size_t(std::max(class_->record_size, 0)) : 0, 0);
  vars_.clear();
  vars_.resize(class_ ? class_->attrs.size() : 0);
}

void TsqlAttrProcessor::LoadObject(Oid oid) {
  current_ = oid;
  // The record is zeroed first, so a skipped read leaves no bytes of the previous object. The read
  // uses the class the database records for that element; a failed read throws TqdbException.
  std::fill(record_.begin(), record_.end(), 0);
  if (!class_ || record_.empty()) return;
  if (!db_.ReadElement(oid, record_.data(), record_.size(), db_.ElementClass(oid), qdbfmt::kTypeObject))
    throw TqdbException("Cannot read the object " + OidText(oid));
}

ExpKind TsqlAttrProcessor::KindOfCode(int code) {
  // Codes that are not listed, after normalization, give kEmpty, and ReadValue returns those as
  // empty values without reading. Dates stored as text and memos are strings here: only
  // kAttrDateTime is a date-time.
  switch (NormalizeTypeCode(code)) {
    case kAttrInt16: case kAttrByte: case kAttrUInt16: case kAttrInt32: case kAttrUInt32: return ExpKind::kInteger;
    case kAttrDouble: return ExpKind::kReal;
    case kAttrBoolean: return ExpKind::kBoolean;
    case kAttrLongText: case kAttrString: case kAttrChar: case kAttrShortString: case kAttrDateText:
    case kAttrTextArray: case kAttrChStr: case kAttrDate: case kAttrMemo: case kAttrAMemo:
      return ExpKind::kString;
    case kAttrDateTime: return ExpKind::kDateTime;
    case kAttrRef: case kAttrStruct: case kAttrInverseRef: case kAttrStructRef: return ExpKind::kObject;
    case kAttrList: return ExpKind::kCollection;
    default: return ExpKind::kEmpty;
  }
}

TExpVariable* TsqlAttrProcessor::FindVariable(const std::string& name) {
  if (!class_) return nullptr;
  const int n = project_.AttrByName(cls_, name);
  // AttrByName numbers attributes from 1, so n = 3 uses slot 2. Zero, negative numbers and numbers
  // beyond the attribute list mean the name is not an attribute.
  if (n < 1 || size_t(n) > class_->attrs.size()) return nullptr;
  std::unique_ptr<AttrVar>& slot = vars_[size_t(n - 1)];
  // Created once per attribute, so the same name gives the same pointer until the next SetClass.
  if (!slot) slot = std::make_unique<AttrVar>(class_->attrs[size_t(n - 1)]);
  return slot.get();
}

ExpKind TsqlAttrProcessor::VariableKind(const TExpVariable& variable) {
  // A variable from another resolver fails the cast and gives kUnknown here, empty text and no
  // value below.
  const auto* v = dynamic_cast<const AttrVar*>(&variable);
  return v ? KindOfCode(v->attr->code) : ExpKind::kUnknown;
}

std::string TsqlAttrProcessor::VariableText(const TExpVariable& variable) {
  const auto* v = dynamic_cast<const AttrVar*>(&variable);
  return v ? v->attr->name : std::string();
}

std::optional<TqdValue> TsqlAttrProcessor::VariableValue(const TExpVariable& variable) {
  const auto* v = dynamic_cast<const AttrVar*>(&variable);
  if (!v) return std::nullopt;
  return ReadValue(*v->attr);
}

TqdValue TsqlAttrProcessor::ReadValue(const TqdbAttr& attr) {
  const int code = NormalizeTypeCode(attr.code);
  switch (code) {
    case kAttrTextArray:
    case kAttrMemo: {
      // A memo gives its lines each closed by "?", so that a pattern can
      // tell where one line ends.
      std::unique_ptr<d_Object> member = MakeMemberObject(db_, attr, record_.data(), record_.size());
      const auto* memo = dynamic_cast<const d_SMemo*>(member.get());
      std::string text;
      if (memo)
        for (const std::string& line : memo->lines()) text += line + "?";
      return TqdValue::String(std::move(text));
    }
    case kAttrRef: case kAttrList: case kAttrStruct: case kAttrInverseRef: case kAttrStructRef: {
      // Lists are read the same way as references: the attribute's integer becomes an identifier,
      // which Size can later load as a list.
      Variant v = ReadAttribute(db_, attr, record_.data(), record_.size());
      return TqdValue::Reference(Oid(v.AsInteger()));
    }
    default:
      if (KindOfCode(code) == ExpKind::kEmpty) return TqdValue();
      return TqdValue(ReadAttribute(db_, attr, record_.data(), record_.size()));
  }
}

TExpFunction* TsqlAttrProcessor::FindFunction(const std::string& name) {
  const std::string upper = UpperCase(name);
  if (upper == "SIZE") return &size_;
  if (upper == "LIKE") return &like_;
  if (upper == "D_ADDR") return &index_;
  return nullptr;
}

ExpKind TsqlAttrProcessor::FunctionKind(const TExpFunction& function) {
  if (&function == &like_) return ExpKind::kBoolean;
  if (&function == &size_ || &function == &index_) return ExpKind::kInteger;
  return ExpKind::kUnknown;
}

std::vector<ExpKind> TsqlAttrProcessor::FunctionParams(const TExpFunction& function) {
  if (&function == &size_) return {ExpKind::kCollection};
  if (&function == &like_) return {ExpKind::kString, ExpKind::kString};
  if (&function == &index_) return {ExpKind::kInteger, ExpKind::kInteger};
  return {};
}

std::optional<TqdValue> TsqlAttrProcessor::CallFunction(const TExpFunction& function, const ExpArguments& arguments) {
  if (&function == &size_ && arguments.size() == 1) return Size(arguments);
  // A wrong argument count or an unknown function gives no value at all. This differs from an
  // empty argument, which gives an empty value.
  if (arguments.size() != 2 || (&function != &like_ && &function != &index_)) return std::nullopt;
  std::optional<TqdValue> a = arguments[0]->Evaluate();
  std::optional<TqdValue> b = arguments[1]->Evaluate();
  if (!a || !b) return std::nullopt;
  if (a->IsEmpty() || b->IsEmpty()) return TqdValue();
  // Both sides are compared as ToText strings, so a real argument 3.5 is matched as "3.5".
  if (&function == &like_) return TqdValue::Boolean(Like(a->ToText(), b->ToText()));
  if (a->Kind() != ExpKind::kInteger || b->Kind() != ExpKind::kInteger) return std::nullopt;
  // Each argument keeps only its low 16 bits. (5, 2) gives 2 * 65536 + 5 = 131077, and (-1, 0)
  // gives 65535.
  const uint64_t low = uint64_t(a->AsInteger()) & 0xFFFFu, high = uint64_t(b->AsInteger()) & 0xFFFFu;
  return TqdValue::Integer(int64_t(high * 65536u + low));
}

std::optional<TqdValue> TsqlAttrProcessor::Size(const ExpArguments& arguments) {
  std::optional<TqdValue> v = arguments[0]->Evaluate();
  if (!v) return std::nullopt;
  if (v->IsEmpty()) return TqdValue();
  // A carried collection is counted directly. Otherwise the value must be an object or reference
  // whose identifier names a stored list.
  if (const auto* list = dynamic_cast<const d_Collection*>(v->object().get())) return TqdValue::Integer(list->Count());
  if (v->Kind() != ExpKind::kObject) return std::nullopt;
  const Oid oid = v->ObjectOid();
  // A null identifier counts as an empty list.
  if (oid == kNullOid) return TqdValue::Integer(0);
  // An identifier of any other element type gives no value, not an error.
  if (db_.ElementType(oid) != qdbfmt::kTypeList) return std::nullopt;
  d_List list(&db_);
  list.SetOid(oid);
  list.Load();
  return TqdValue::Integer(list.Count());
}

}  // namespace zlt
