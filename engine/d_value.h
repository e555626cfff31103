#pragma once
// The value classes: persistent objects whose whole state is one element of
// a fixed type. Stored payloads (all little-endian, class number 0):
//
//   d_ChStr    3   length byte n, n characters (n <= 255)
//   d_Date     5   length byte n, n characters (n <= 10), "dd.mm.yyyy"
//   d_String  21   the text, then one zero byte (an empty text is "\0")
//   d_Integer 24   int32
//   d_Int64   30   int64
//   d_Double  25   8-byte IEEE double (d_DateTime too: a TDateTime)
//   d_Boolean 26   one byte, 0 or 1 (any non-zero byte reads as true)
//
// When the database's texts are enciphered (StringsEnciphered), the
// characters of d_ChStr and d_Date go through ShortStringCipher (the length
// byte stays plain) and the text of d_String through LongTextCipher (the
// terminator stays zero, and no other byte becomes zero), keyed with the
// access word. The ciphers are their own inverse, so one hook serves both
// ways; a copy is enciphered, the object's value stays plain.
//
// Protocol of every class here:
//   Load     null OID: nothing; else read, decipher, take the value
//   Store    null OID: nothing; else rewrite the element with the value
//   CreatePersistent  always a new element (even with an OID already); its
//            OID becomes the object's
//   DeletePersistent  the value is reset; the element, if any, is deleted
//            and the OID becomes null
//   Clear    OID null, value reset
//   AssignTo copies the value into an object of the same class (or a
//            subclass); other targets are left alone
//   CompareWithValue  equal values (ValuesEqual), across value classes
//   Equals   same OID (the base rule)

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "engine/d_object.h"
#include "engine/file_format.h"
#include "engine/variant.h"

namespace zlt {

// Objects kept in elements that carry no class number: StoredClassNumber
// answers 0 without asking the kernel.
class pdf_d_Object : public d_Object {
 public:
  using d_Object::d_Object;
  int StoredClassNumber() const override { return 0; }
};

// An object kept whole in one element of a fixed type. Subclasses describe
// the payload; this class runs the protocol above.
class d_ElementObject : public pdf_d_Object {
 public:
  using pdf_d_Object::pdf_d_Object;

  void Load() override;
  void Store() override;
  void Clear() override;
  int ElementType() const override = 0;

 protected:
  void DoCreatePersistent() override;
  void DoDeletePersistent() override;

  // The plain payload of the current value.
  virtual std::string Payload() const = 0;
  // Takes the value from a plain payload as read (possibly shorter than
  // written, or zero-padded up to the read size).
  virtual void SetPayload(std::string_view bytes) = 0;
  // How many bytes Load reads; 0: ask the element's size and read exactly that.
  virtual size_t ReadSize() const = 0;
  // Enciphers or deciphers a payload in place with the access word; only
  // called when the database's texts are enciphered.
  virtual void Cipher(std::string& payload, std::string_view word) const {
    (void)payload;
    (void)word;
  }
  virtual void ResetValue() = 0;

 private:
  // The payload as stored: enciphered when the database wants it.
  std::string StoredPayload() const;
};

class d_Value : public d_ElementObject {
 public:
  using d_ElementObject::d_ElementObject;

  virtual Variant GetValue() const = 0;
  // Unassigned resets the value; a kind the class cannot hold raises
  // std::invalid_argument, an integer out of range std::out_of_range.
  virtual void SetValue(const Variant& v) = 0;

  bool CompareWithValue(const d_Object& other) const override;

 protected:
  [[noreturn]] void RejectValue(const Variant& v) const;
};

// What every single-valued class below shares: its value (of type T), the
// element type it is kept in, how many bytes Load reads (0: as many as the
// element holds), making a new instance and copying the value. `Self` is
// the class itself: NewInstance makes one, and AssignTo copies into a Self
// (or a class derived from it; the only classes deriving from this base are
// Self and its subclasses).
template <typename Self, typename T, int kType, size_t kReadSize>
class d_ValueOf : public d_Value {
 public:
  using d_Value::d_Value;

  int ElementType() const override { return kType; }
  void AssignTo(d_Object& other) const override {
    if (auto* t = dynamic_cast<d_ValueOf*>(&other)) t->value_ = value_;
  }
  std::unique_ptr<d_Object> NewInstance() const override { return std::make_unique<Self>(db_); }

 protected:
  size_t ReadSize() const override { return kReadSize; }
  void ResetValue() override { value_ = T(); }

  T value_{};
};

// A short text of at most 255 characters; longer texts are cut.
class d_ChStr : public d_ValueOf<d_ChStr, std::string, qdbfmt::kTypeChStr, 256> {
 public:
  static constexpr size_t kMaxLength = 255;
  using d_ValueOf::d_ValueOf;

  const std::string& value() const { return value_; }
  void set_value(std::string_view text);

  Variant GetValue() const override { return value_; }
  void SetValue(const Variant& v) override;
  std::string Text() const override { return '"' + value_ + '"'; }

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
  void Cipher(std::string& payload, std::string_view word) const override;
};

// A date kept as the text "dd.mm.yyyy" (at most 10 characters; longer texts
// are cut). Its text form is "?" when the text is no valid date.
class d_Date : public d_ValueOf<d_Date, std::string, qdbfmt::kTypeDate, 256> {
 public:
  static constexpr size_t kMaxLength = 10;
  using d_ValueOf::d_ValueOf;

  const std::string& value() const { return value_; }
  void set_value(std::string_view text);
  void set_date(TDateTime date);          // stores "dd.mm.yyyy"
  bool GetDate(TDateTime& out) const;     // false when the text is no date

  // Text; SetValue takes a text or a date-time.
  Variant GetValue() const override { return value_; }
  void SetValue(const Variant& v) override;
  std::string Text() const override;

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
  void Cipher(std::string& payload, std::string_view word) const override;
};

// A text of any length. The stored form ends at the first zero byte, so a
// value holding one comes back cut there.
class d_String : public d_ValueOf<d_String, std::string, qdbfmt::kTypeString, 0> {
 public:
  using d_ValueOf::d_ValueOf;

  const std::string& value() const { return value_; }
  void set_value(std::string_view text) { value_ = text; }

  Variant GetValue() const override { return value_; }
  void SetValue(const Variant& v) override;
  std::string Text() const override { return '"' + value_ + '"'; }

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
  void Cipher(std::string& payload, std::string_view word) const override;
};

class d_Integer : public d_ValueOf<d_Integer, int32_t, qdbfmt::kTypeInteger, 4> {
 public:
  using d_ValueOf::d_ValueOf;

  int32_t value() const { return value_; }
  void set_value(int32_t v) { value_ = v; }

  // Takes an integer or a whole number within the int32 range.
  Variant GetValue() const override { return int64_t{value_}; }
  void SetValue(const Variant& v) override;
  std::string Text() const override { return std::to_string(value_); }

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
};

class d_Int64 : public d_ValueOf<d_Int64, int64_t, qdbfmt::kTypeInt64, 8> {
 public:
  using d_ValueOf::d_ValueOf;

  int64_t value() const { return value_; }
  void set_value(int64_t v) { value_ = v; }

  // Takes an integer or a whole number within the int64 range.
  Variant GetValue() const override { return value_; }
  void SetValue(const Variant& v) override;
  std::string Text() const override { return std::to_string(value_); }

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
};

// Text form: up to 15 significant digits, "." as the decimal point.
class d_Double : public d_ValueOf<d_Double, double, qdbfmt::kTypeDouble, 8> {
 public:
  using d_ValueOf::d_ValueOf;

  double value() const { return value_; }
  void set_value(double v) { value_ = v; }

  // Takes an integer, a number or a date-time.
  Variant GetValue() const override { return value_; }
  void SetValue(const Variant& v) override;
  std::string Text() const override;

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
};

// A d_Double holding a TDateTime; its value is a date-time and its text form
// "dd.mm.yyyy hh:nn:ss".
class d_DateTime : public d_Double {
 public:
  using d_Double::d_Double;

  Variant GetValue() const override { return DateTimeValue{value_}; }
  std::string Text() const override;
  std::unique_ptr<d_Object> NewInstance() const override;
};

class d_Boolean : public d_ValueOf<d_Boolean, bool, qdbfmt::kTypeBoolean, 1> {
 public:
  using d_ValueOf::d_ValueOf;

  bool value() const { return value_; }
  void set_value(bool v) { value_ = v; }

  Variant GetValue() const override { return value_; }
  void SetValue(const Variant& v) override;
  std::string Text() const override { return value_ ? "true" : "false"; }

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
};

// The names of the element types, as the tools and the schema language use
// them: 0 "", 1 "free element", 2 "deleted object", 3 "d_ChStr" ...; "?"
// for a type without a name.
std::string ElementTypeName(int type);
// The element type a schema keyword names: letter case ignored, a leading
// "DB_" read as "D_"; the basic types also without the "D_" prefix
// ("CHSTR", "DATE", "SMEMO", "LIST", "AMEMO", "STRING", "EXPRESSION").
// Empty: 0; unknown: 31.
int ElementTypeOfKeyword(std::string_view keyword);

}  // namespace zlt
