#pragma once
// The memo classes. Stored payloads:
//
//   d_SMemo  6   the lines joined with CR LF, then one zero byte
//   d_AMemo 15   n data bytes, then one kind byte (a new memo: n = 0, kind 0)
//
// Both are read by asking the element's size first and reading exactly that.
// With enciphered texts the whole payload (terminator and kind byte
// included) goes through BlockCipher keyed with the access word.
//
// The protocol is the one of the value classes (engine/d_value.h), except
// that a d_AMemo without OID refuses Load and Store with engine error 76.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/d_value.h"

namespace zlt {

// Lines of text. No line may hold a zero byte: the store refuses it with
// qdb_Error "#0 detected". No lines and one empty line store alike and load
// as no lines.
class d_SMemo : public d_ValueOf<d_SMemo, TextArray, qdbfmt::kTypeSMemo, 0> {
 public:
  using d_ValueOf::d_ValueOf;

  const TextArray& lines() const { return value_; }
  void set_lines(TextArray lines) { value_ = std::move(lines); }
  void AddLine(std::string line) { value_.push_back(std::move(line)); }

  // A text array; SetValue also takes a text, split at CR LF.
  Variant GetValue() const override { return value_; }
  void SetValue(const Variant& v) override;
  // "('line 1','line 2')"; "()" for no lines.
  std::string Text() const override;

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
  void Cipher(std::string& payload, std::string_view word) const override;
};

// Raw bytes with a kind byte telling the application what they are.
class d_AMemo : public d_Value {
 public:
  using d_Value::d_Value;

  const std::string& data() const { return data_; }
  uint8_t kind() const { return kind_; }
  void set_data(std::string data) { data_ = std::move(data); }
  void set_kind(uint8_t kind) { kind_ = kind; }

  // The data bytes as a text; SetValue replaces them and keeps the kind.
  Variant GetValue() const override { return data_; }
  void SetValue(const Variant& v) override;
  // Also reads and writes byte blocks of element type 22, read as memos.
  void set_element_type(int type) { element_type_ = type; }
  int ElementType() const override;
  void AssignTo(d_Object& other) const override;
  std::unique_ptr<d_Object> NewInstance() const override;

  void Load() override;   // error 76 without OID
  void Store() override;  // error 76 without OID

 protected:
  std::string Payload() const override;
  void SetPayload(std::string_view bytes) override;
  size_t ReadSize() const override { return 0; }
  void Cipher(std::string& payload, std::string_view word) const override;
  void ResetValue() override {
    data_.clear();
    kind_ = 0;
  }

 private:
  int element_type_ = qdbfmt::kTypeAMemo;
  std::string data_;
  uint8_t kind_ = 0;
};

}  // namespace zlt
