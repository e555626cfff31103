#pragma once
// Value kinds of the expression language and TqdValue, one run-time value.
//
// Every expression node has a static kind fixed while parsing; every value
// has a run-time kind derived from what it holds. Integer widths are not
// kept apart: all integers are kInteger (held as int64) and all floating
// values kReal (held as double). kDate and kDateTime differ only as static
// kinds; a date-time value has the run-time kind kDate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/datetime.h"
#include "engine/oid.h"
#include "engine/variant.h"

namespace zlt {

class d_Object;

enum class ExpKind : uint8_t {
  kUnknown,
  kEmpty,        // no value (an attribute without a value)
  kInteger,
  kReal,
  kBoolean,
  kString,
  kDate,
  kDateTime,     // static only
  kEnumeration,
  kObject,       // a stored or transient object, or a reference to one
  kCollection,   // a value carrying a collection object
};

inline bool IsNumericKind(ExpKind k) { return k == ExpKind::kInteger || k == ExpKind::kReal; }
inline bool IsDateKind(ExpKind k) { return k == ExpKind::kDate || k == ExpKind::kDateTime; }
const char* ExpKindName(ExpKind k);

// An enumerated attribute's ordinal.
struct EnumValue {
  int64_t ordinal = 0;
  friend bool operator==(const EnumValue&, const EnumValue&) = default;
};

// A reference to a stored object by its identifier, without the object.
struct ReferenceValue {
  Oid oid = kNullOid;
  friend bool operator==(const ReferenceValue&, const ReferenceValue&) = default;
};

class TqdValue {
 public:
  using Held = std::variant<std::monostate, bool, int64_t, double, DateTimeValue, std::string,
                            EnumValue, ReferenceValue>;

  TqdValue() = default;  // empty
  explicit TqdValue(Held value) : value_(std::move(value)) {}
  // The engine's attribute value: unassigned -> empty, integer, number ->
  // real, date-time -> date, text -> string, boolean; a text array (memo
  // lines) -> one string, each line followed by CR LF.
  explicit TqdValue(const Variant& v);

  static TqdValue Integer(int64_t v) { return TqdValue(Held(v)); }
  static TqdValue Real(double v) { return TqdValue(Held(v)); }
  static TqdValue Boolean(bool v) { return TqdValue(Held(v)); }
  static TqdValue String(std::string v) { return TqdValue(Held(std::move(v))); }
  static TqdValue Date(TDateTime v) { return TqdValue(Held(DateTimeValue{v})); }
  static TqdValue Enumeration(int64_t ordinal) { return TqdValue(Held(EnumValue{ordinal})); }
  static TqdValue Reference(Oid oid) { return TqdValue(Held(ReferenceValue{oid})); }
  // A value carrying an object; kCollection when it is a d_Collection. The
  // value shares ownership (pass a non-owning shared_ptr for borrowed ones).
  static TqdValue Object(std::shared_ptr<d_Object> object);

  // kEmpty, kBoolean, kString, kDate, kInteger, kReal, kEnumeration,
  // kObject/kCollection (from the carried object, else a reference).
  ExpKind Kind() const;
  bool IsEmpty() const { return Kind() == ExpKind::kEmpty; }

  const Held& value() const { return value_; }
  void SetValue(Held value) { value_ = std::move(value); }
  const std::shared_ptr<d_Object>& object() const { return object_; }
  void SetObject(std::shared_ptr<d_Object> object) { object_ = std::move(object); }

  // Strict reads: another kind throws std::bad_variant_access.
  bool AsBoolean() const { return std::get<bool>(value_); }
  int64_t AsInteger() const { return std::get<int64_t>(value_); }
  double AsReal() const { return std::get<double>(value_); }
  const std::string& AsString() const { return std::get<std::string>(value_); }
  TDateTime AsDate() const { return std::get<DateTimeValue>(value_).value; }
  int64_t AsEnumeration() const { return std::get<EnumValue>(value_).ordinal; }
  // The identifier of the carried object or reference (kNullOid otherwise).
  Oid ObjectOid() const;

  // Integers in decimal, reals with up to 15 significant digits ("3.5",
  // "1E+20"), booleans "true"/"false", strings unchanged, dates
  // "dd.mm.yyyy", anything else "?".
  std::string ToText() const;

 private:
  Held value_;
  std::shared_ptr<d_Object> object_;
};

}  // namespace zlt
