/*
 * Converts the two memo classes between their in-memory values and their stored payloads. d_SMemo
 * keeps a list of lines: it joins them with CR LF plus a zero terminator when storing, and cuts at
 * the zero and splits again when loading. d_AMemo keeps raw bytes followed by one trailing kind
 * byte. Both classes encipher the whole payload in place through CipherBlock.
 */
#include "engine/d_memo.h"

#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"

namespace zlt {

using namespace qdbfmt;

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Empty text gives no lines; otherwise each CR LF closes a line, so "a\r\nb" gives {"a","b"} and
// "a\r\n" gives {"a",""}.
TextArray SplitLines(std::string_view text) {
  TextArray lines;
  if (text.empty()) return lines;
  for (;;) {
    size_t at = text.find(kLineBreak);
    lines.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + kLineBreak.size());
  }
  return lines;
}

void CipherBlock(std::string& payload, std::string_view word) {
  // Runs BlockCipher in place over the string's own bytes, so the payload keeps its size.
  BlockCipher(reinterpret_cast<uint8_t*>(payload.data()), payload.size(), word);
}

}  // namespace

// ---------------------------------------------------------------- d_SMemo

void d_SMemo::SetValue(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::kUnassigned: return ResetValue();
    case Variant::Kind::kTextArray: value_ = v.AsTexts(); return;
    case Variant::Kind::kText: value_ = SplitLines(v.AsText()); return;
    default: RejectValue(v);
  }
}

std::string d_SMemo::Text() const {
  std::string out = "(";
  for (size_t i = 0; i < value_.size(); ++i) {
    if (i) out += ',';
    out += '\'' + value_[i] + '\'';
  }
  return out + ')';
}

std::string d_SMemo::Payload() const {
  std::string out;
  for (size_t i = 0; i < value_.size(); ++i) {
    // A zero byte would end the text early on the next load.
    if (value_[i].find('\0') != std::string::npos) throw qdb_Error("#0 detected", 0);
    if (i) out += kLineBreak;
    out += value_[i];
  }
  // The terminator is written even with no lines, so an empty memo stores as a single zero byte,
  // and that loads back as no lines.
  out += '\0';
  return out;
}

// Without a zero byte, find returns npos and the whole view is split.
void d_SMemo::SetPayload(std::string_view bytes) { value_ = SplitLines(bytes.substr(0, bytes.find('\0'))); }

void d_SMemo::Cipher(std::string& payload, std::string_view word) const { CipherBlock(payload, word); }

// ---------------------------------------------------------------- d_AMemo

void d_AMemo::SetValue(const Variant& v) {
  // The data is cleared but kind_ is kept; ResetValue would zero the kind too.
  if (v.IsUnassigned()) return data_.clear();
  if (!v.Is(Variant::Kind::kText)) RejectValue(v);
  data_ = v.AsText();
}

int d_AMemo::ElementType() const { return element_type_; }

void d_AMemo::AssignTo(d_Object& other) const {
  if (d_AMemo* t = dynamic_cast<d_AMemo*>(&other)) {
    t->data_ = data_;
    // element_type_ is not copied, so the target keeps its own element type.
    t->kind_ = kind_;
  }
}

std::unique_ptr<d_Object> d_AMemo::NewInstance() const { return std::make_unique<d_AMemo>(db_); }

void d_AMemo::Load() {
  if (oid_ == kNullOid) Db().RaiseEngineError(76);
  d_Value::Load();
}

void d_AMemo::Store() {
  if (oid_ == kNullOid) Db().RaiseEngineError(76);
  d_Value::Store();
}

std::string d_AMemo::Payload() const { return data_ + char(kind_); }

void d_AMemo::SetPayload(std::string_view bytes) {
  // An empty payload (a damaged element: even an empty memo has its kind
  // byte) reads as an empty memo of kind 0.
  if (bytes.empty()) return ResetValue();
  // The last byte is the kind: "ab\x07" gives data "ab" and kind 7.
  data_ = bytes.substr(0, bytes.size() - 1);
  kind_ = uint8_t(bytes.back());
}

void d_AMemo::Cipher(std::string& payload, std::string_view word) const { CipherBlock(payload, word); }

}  // namespace zlt
