/*
 * Converts the engine's attribute values to TqdValue, and derives a value's run-time kind,
 * identifier and text. A value holds either a carried object or one alternative of the Held
 * variant. Kind and ObjectOid look at the carried object first. ToText goes through Kind, so
 * objects, references, enumerations and empty values all print "?".
 */
#include "query/qd_value.h"

#include "base/format_real.h"
#include "engine/d_list.h"
#include "engine/d_object.h"

namespace zlt {

const char* ExpKindName(ExpKind k) {
  switch (k) {
    case ExpKind::kUnknown: return "unknown";
    case ExpKind::kEmpty: return "empty";
    case ExpKind::kInteger: return "integer";
    case ExpKind::kReal: return "real";
    case ExpKind::kBoolean: return "boolean";
    case ExpKind::kString: return "string";
    case ExpKind::kDate: return "date";
    case ExpKind::kDateTime: return "date-time";
    case ExpKind::kEnumeration: return "enumeration";
    case ExpKind::kObject: return "object";
    case ExpKind::kCollection: return "collection";
  }
  return "?";
}

// Each Variant kind fills one Held alternative. Unassigned leaves the default monostate, so the
// value is empty. A text array ["a", "b"] becomes "a\r\nb\r\n": the last line is closed as well.
TqdValue::TqdValue(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::kUnassigned: break;
    case Variant::Kind::kInteger: value_ = v.AsInteger(); break;
    case Variant::Kind::kNumber: value_ = v.AsNumber(); break;
    case Variant::Kind::kDateTime: value_ = DateTimeValue{v.AsDateTime()}; break;
    case Variant::Kind::kText: value_ = v.AsText(); break;
    case Variant::Kind::kBoolean: value_ = v.AsBoolean(); break;
    case Variant::Kind::kTextArray: {
      std::string text;
      for (const std::string& line : v.AsTexts()) text += line + "\r\n";
      value_ = std::move(text);
      break;
    }
  }
}

TqdValue TqdValue::Object(std::shared_ptr<d_Object> object) {
  TqdValue v;
  v.object_ = std::move(object);
  return v;
}

ExpKind TqdValue::Kind() const {
  // A carried object decides the kind even when a Held alternative is also set.
  if (object_)
    return dynamic_cast<const d_Collection*>(object_.get()) ? ExpKind::kCollection : ExpKind::kObject;
  struct KindOf {
    ExpKind operator()(std::monostate) const { return ExpKind::kEmpty; }
    ExpKind operator()(bool) const { return ExpKind::kBoolean; }
    ExpKind operator()(int64_t) const { return ExpKind::kInteger; }
    ExpKind operator()(double) const { return ExpKind::kReal; }
    // There is no run-time kDateTime: every DateTimeValue reports kDate.
    ExpKind operator()(const DateTimeValue&) const { return ExpKind::kDate; }
    ExpKind operator()(const std::string&) const { return ExpKind::kString; }
    ExpKind operator()(EnumValue) const { return ExpKind::kEnumeration; }
    ExpKind operator()(ReferenceValue) const { return ExpKind::kObject; }
  };
  return std::visit(KindOf{}, value_);
}

Oid TqdValue::ObjectOid() const {
  if (object_) return object_->oid();
  // A bare reference still yields its identifier without loading anything.
  if (const auto* ref = std::get_if<ReferenceValue>(&value_)) return ref->oid;
  return kNullOid;
}

std::string TqdValue::ToText() const {
  switch (Kind()) {
    case ExpKind::kInteger: return std::to_string(AsInteger());
    case ExpKind::kReal: return FormatReal(AsReal(), 15, true);
    case ExpKind::kBoolean: return AsBoolean() ? "true" : "false";
    case ExpKind::kString: return AsString();
    case ExpKind::kDate: return FormatDateTime("dd.mm.yyyy", AsDate());
    // Empty, enumeration, object and collection values all end here.
    default: return "?";
  }
}

}  // namespace zlt
