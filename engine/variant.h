#pragma once
// Variant: the value of one attribute as the engine hands it around —
// unassigned, an integer, a number, a date-time, a text (CP1251), a boolean
// or an array of texts. A date-time is a distinct kind (DateTimeValue) even
// though it is a double underneath, so that a number never passes for a date.
//
// The constructors are implicit so that `obj.SetValue(42)` or
// `obj.SetValue(name)` read naturally; `const char*` goes to text, never to
// boolean. Accessors are strict: asking for another kind than the one held
// throws std::bad_variant_access. NumberOf/IntegerOf are the lenient reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/datetime.h"

namespace zlt {

struct DateTimeValue {
  TDateTime value = 0;
  friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

using TextArray = std::vector<std::string>;

class Variant {
 public:
  // The order is the index of the alternative in the underlying std::variant.
  enum class Kind : uint8_t { kUnassigned, kInteger, kNumber, kDateTime, kText, kBoolean, kTextArray };

  Variant() = default;
  Variant(int v) : v_(int64_t{v}) {}
  Variant(int64_t v) : v_(v) {}
  Variant(double v) : v_(v) {}
  Variant(DateTimeValue v) : v_(v) {}
  Variant(bool v) : v_(v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(std::string_view v) : v_(std::string(v)) {}
  Variant(const char* v) : v_(std::string(v)) {}
  Variant(TextArray v) : v_(std::move(v)) {}

  Kind kind() const { return Kind(v_.index()); }
  bool IsUnassigned() const { return kind() == Kind::kUnassigned; }
  bool Is(Kind k) const { return kind() == k; }

  int64_t AsInteger() const { return std::get<int64_t>(v_); }
  double AsNumber() const { return std::get<double>(v_); }
  TDateTime AsDateTime() const { return std::get<DateTimeValue>(v_).value; }
  const std::string& AsText() const { return std::get<std::string>(v_); }
  bool AsBoolean() const { return std::get<bool>(v_); }
  const TextArray& AsTexts() const { return std::get<TextArray>(v_); }

  // Same kind and same value (a NaN number equals nothing).
  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  std::variant<std::monostate, int64_t, double, DateTimeValue, std::string, bool, TextArray> v_;
};

// "unassigned", "integer", "number", "date-time", "text", "boolean", "text array".
inline const char* KindName(Variant::Kind kind) {
  switch (kind) {
    case Variant::Kind::kUnassigned: return "unassigned";
    case Variant::Kind::kInteger: return "integer";
    case Variant::Kind::kNumber: return "number";
    case Variant::Kind::kDateTime: return "date-time";
    case Variant::Kind::kText: return "text";
    case Variant::Kind::kBoolean: return "boolean";
    case Variant::Kind::kTextArray: return "text array";
  }
  return "?";
}

// An integer, a number or a date-time (its day count) as a double.
inline std::optional<double> NumberOf(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::kInteger: return double(v.AsInteger());
    case Variant::Kind::kNumber: return v.AsNumber();
    case Variant::Kind::kDateTime: return v.AsDateTime();
    default: return std::nullopt;
  }
}

// An integer, or a whole number within the int64 range.
inline std::optional<int64_t> IntegerOf(const Variant& v) {
  if (v.Is(Variant::Kind::kInteger)) return v.AsInteger();
  if (!v.Is(Variant::Kind::kNumber)) return std::nullopt;
  double d = v.AsNumber();
  // -2^63 is exact as a double; 2^63 is the first value out of range.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != double(int64_t(d)))
    return std::nullopt;
  return int64_t(d);
}

// Equal values: same kind and value, and besides an integer equals a number
// of exactly the same value.
inline bool ValuesEqual(const Variant& a, const Variant& b) {
  if (a.kind() == b.kind()) return a == b;
  auto mixed = [](const Variant& i, const Variant& n) {
    return i.Is(Variant::Kind::kInteger) && n.Is(Variant::Kind::kNumber) && IntegerOf(n) == i.AsInteger();
  };
  return mixed(a, b) || mixed(b, a);
}

}  // namespace zlt
