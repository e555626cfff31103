/*
 * Implements the shared element protocol and the payload encoding of the value classes.
 * d_ElementObject turns Load, Store, create and delete into element calls on the database, and
 * leaves the bytes to each subclass's Payload, SetPayload, ReadSize, Cipher and ResetValue hooks.
 * A value enters through SetValue or a setter into value_. Payload builds the plain bytes,
 * StoredPayload enciphers a copy when the database wants it, and the kernel writes it. Load runs
 * the same path backwards. The file also maps element type numbers to names and schema keywords to
 * type numbers.
 */
#include "engine/d_value.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/file_format.h"

namespace zlt {

using namespace qdbfmt;

namespace {

// Payload of d_ChStr and d_Date: length byte, then the characters.
std::string ShortStringPayload(const std::string& text) {
  // The length byte is the size modulo 256. The setters and SetPayload keep these texts within 255
  // characters, so the byte matches the characters that follow.
  std::string out(1, char(uint8_t(text.size())));
  return out + text;
}

// The characters after the length byte, never beyond the bytes read.
std::string_view ShortStringChars(std::string_view bytes) {
  if (bytes.empty()) return {};
  // The count is the length byte capped by the bytes after it. For example, a 3-byte read with
  // length byte 10 yields 2 characters, and a 256-byte zero-padded read with length byte 5 yields
  // 5.
  size_t n = std::min<size_t>(uint8_t(bytes[0]), bytes.size() - 1);
  return bytes.substr(1, n);
}

// Ciphers the characters of a short-string payload in place; the length
// byte stays plain, so the same call serves both ways.
void CipherShortString(std::string& payload, std::string_view word) {
  // For example, payload "\x03abc" gives n = 3, so only "abc" is ciphered and put back at offset
  // 1. The length byte is never touched, which keeps ShortStringChars valid on the result.
  size_t n = ShortStringChars(payload).size();
  if (n == 0) return;
  std::string chars = payload.substr(1, n);
  ShortStringCipher(chars, word);
  payload.replace(1, n, chars);
}

// ok is true for an unassigned or text variant. Unassigned yields the static empty string, so
// assigning it clears a text value. The returned reference points either into v or at the static,
// so it outlives the call.
const std::string& TextOf(const Variant& v, bool& ok) {
  static const std::string empty;
  ok = v.IsUnassigned() || v.Is(Variant::Kind::kText);
  return v.Is(Variant::Kind::kText) ? v.AsText() : empty;
}

}  // namespace

// ---------------------------------------------------------------- d_ElementObject

std::string d_ElementObject::StoredPayload() const {
  std::string payload = Payload();
  // Only this copy is enciphered; the object's value_ stays plain after Store or create.
  if (Db().StringsEnciphered()) Cipher(payload, Db().AccessWord());
  return payload;
}

void d_ElementObject::Load() {
  if (oid_ == kNullOid) return;
  d_Database& db = Db();
  const size_t size = ReadSize();
  std::string bytes;
  // A read size of 0 (d_String) reads the whole element; otherwise a zero-filled buffer of the
  // fixed size is read. If either read fails, Load returns with the value and loaded_ untouched.
  if (size == 0) {
    // Texts and memos: as long as the element is.
    if (!db.ReadPayload(oid_, bytes, 0, ElementType())) return;
  } else {
    bytes.assign(size, '\0');
    if (!db.ReadElement(oid_, bytes.data(), bytes.size(), 0, ElementType())) return;
  }
  // Deciphering comes before SetPayload because SetPayload expects plain bytes. The ciphers are
  // their own inverse, so the same Cipher hook serves here.
  if (db.StringsEnciphered()) Cipher(bytes, db.AccessWord());
  SetPayload(bytes);
  loaded_ = true;
}

void d_ElementObject::Store() {
  if (oid_ == kNullOid) return;
  std::string payload = StoredPayload();
  Db().RewriteElement(oid_, payload.data(), payload.size(), 0, ElementType());
}

void d_ElementObject::DoCreatePersistent() {
  std::string payload = StoredPayload();
  oid_ = Db().CreateElement(payload.data(), payload.size(), 0, ElementType());
  // loaded_ is true only when CreateElement returned a real OID.
  loaded_ = oid_ != kNullOid;
}

void d_ElementObject::DoDeletePersistent() {
  // The value is reset before the null check, so an object that was never stored still loses its
  // value.
  ResetValue();
  if (oid_ == kNullOid) return;
  Db().DeleteElement(oid_, 0, ElementType());
  oid_ = kNullOid;
  loaded_ = false;
}

void d_ElementObject::Clear() {
  // Only the object forgets its element; nothing in the file is deleted.
  oid_ = kNullOid;
  loaded_ = false;
  ResetValue();
}

// ---------------------------------------------------------------- d_Value

bool d_Value::CompareWithValue(const d_Object& other) const {
  // Any object that is not a d_Value compares unequal.
  const d_Value* v = dynamic_cast<const d_Value*>(&other);
  return v && ValuesEqual(GetValue(), v->GetValue());
}

void d_Value::RejectValue(const Variant& v) const {
  throw std::invalid_argument(ElementTypeName(ElementType()) + " cannot hold a value of kind " +
                              KindName(v.kind()));
}

// ---------------------------------------------------------------- d_ChStr

void d_ChStr::set_value(std::string_view text) { value_ = text.substr(0, kMaxLength); }

void d_ChStr::SetValue(const Variant& v) {
  bool ok;
  const std::string& text = TextOf(v, ok);
  if (!ok) RejectValue(v);
  set_value(text);
}

std::string d_ChStr::Payload() const { return ShortStringPayload(value_); }

void d_ChStr::SetPayload(std::string_view bytes) { value_ = ShortStringChars(bytes); }

void d_ChStr::Cipher(std::string& payload, std::string_view word) const { CipherShortString(payload, word); }

// ---------------------------------------------------------------- d_Date

void d_Date::set_value(std::string_view text) { value_ = text.substr(0, kMaxLength); }

void d_Date::set_date(TDateTime date) { value_ = FormatDateTime("dd.mm.yyyy", date); }

bool d_Date::GetDate(TDateTime& out) const { return TryParseDateTime(value_, out); }

void d_Date::SetValue(const Variant& v) {
  // A date-time must be handled before TextOf, which would reject it.
  if (v.Is(Variant::Kind::kDateTime)) return set_date(v.AsDateTime());
  bool ok;
  const std::string& text = TextOf(v, ok);
  if (!ok) RejectValue(v);
  set_value(text);
}

std::string d_Date::Text() const {
  TDateTime date;
  // The stored text is shown only when it parses as a date; a text such as "abc" is shown as "?".
  return GetDate(date) ? value_ : "?";
}

std::string d_Date::Payload() const { return ShortStringPayload(value_); }

// The cut is needed because a stored length byte may claim up to 255 characters.
void d_Date::SetPayload(std::string_view bytes) { value_ = ShortStringChars(bytes).substr(0, kMaxLength); }

void d_Date::Cipher(std::string& payload, std::string_view word) const { CipherShortString(payload, word); }

// ---------------------------------------------------------------- d_String

void d_String::SetValue(const Variant& v) {
  bool ok;
  const std::string& text = TextOf(v, ok);
  if (!ok) RejectValue(v);
  value_ = text;
}

std::string d_String::Payload() const {
  // Only the part before the first zero byte is stored, so "ab\0cd" gives the payload "ab\0" and
  // an empty value gives "\0".
  std::string out = value_.substr(0, value_.find('\0'));
  out += '\0';
  return out;
}

// When no zero byte is present, find returns npos and the whole read is kept.
void d_String::SetPayload(std::string_view bytes) { value_ = bytes.substr(0, bytes.find('\0')); }

void d_String::Cipher(std::string& payload, std::string_view word) const {
  // Only the text: the terminator stays zero, and the cipher turns no other
  // byte into zero, so the first zero ends the text both ways.
  LongTextCipher(payload.data(), std::min(payload.find('\0'), payload.size()), word);
}

// ---------------------------------------------------------------- d_Integer

void d_Integer::SetValue(const Variant& v) {
  if (v.IsUnassigned()) return ResetValue();
  std::optional<int64_t> i = IntegerOf(v);
  if (!i) RejectValue(v);
  // IntegerOf yields 64 bits, so a value such as 3000000000 passes it but fails here with
  // std::out_of_range.
  if (*i < INT32_MIN || *i > INT32_MAX) throw std::out_of_range("d_Integer: " + std::to_string(*i) + " out of range");
  value_ = int32_t(*i);
}

std::string d_Integer::Payload() const {
  std::string out;
  AppendU32(out, uint32_t(value_));
  return out;
}

void d_Integer::SetPayload(std::string_view bytes) {
  // Only the first four bytes count. A shorter read gives 0.
  value_ = bytes.size() >= 4 ? GetI32(reinterpret_cast<const uint8_t*>(bytes.data())) : 0;
}

// ---------------------------------------------------------------- d_Int64

void d_Int64::SetValue(const Variant& v) {
  if (v.IsUnassigned()) return ResetValue();
  std::optional<int64_t> i = IntegerOf(v);
  if (!i) RejectValue(v);
  value_ = *i;
}

std::string d_Int64::Payload() const {
  std::string out;
  AppendU64(out, uint64_t(value_));
  return out;
}

void d_Int64::SetPayload(std::string_view bytes) {
  value_ = bytes.size() >= 8 ? GetI64(reinterpret_cast<const uint8_t*>(bytes.data())) : 0;
}

// ---------------------------------------------------------------- d_Double, d_DateTime

void d_Double::SetValue(const Variant& v) {
  if (v.IsUnassigned()) return ResetValue();
  std::optional<double> d = NumberOf(v);
  if (!d) RejectValue(v);
  value_ = *d;
}

std::string d_Double::Text() const {
  char buf[64];
  // General format with 15 significant digits: 0.1 becomes "0.1" and 1e20 becomes "1e+20". The
  // 64-byte buffer leaves room for any double in this format.
  auto r = std::to_chars(buf, buf + sizeof buf, value_, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

std::string d_Double::Payload() const {
  std::string out;
  AppendF64(out, value_);
  return out;
}

void d_Double::SetPayload(std::string_view bytes) {
  value_ = bytes.size() >= 8 ? GetF64(reinterpret_cast<const uint8_t*>(bytes.data())) : 0;
}

std::string d_DateTime::Text() const { return FormatDateTime("dd.mm.yyyy hh:nn:ss", value_); }

// This override is needed because d_ValueOf's Self is d_Double. Without it, copies of a d_DateTime
// would lose the date-time text and value kind.
std::unique_ptr<d_Object> d_DateTime::NewInstance() const { return std::make_unique<d_DateTime>(db_); }

// ---------------------------------------------------------------- d_Boolean

void d_Boolean::SetValue(const Variant& v) {
  if (v.IsUnassigned()) return ResetValue();
  // Only boolean variants are accepted; an integer such as 1 is rejected.
  if (!v.Is(Variant::Kind::kBoolean)) RejectValue(v);
  value_ = v.AsBoolean();
}

std::string d_Boolean::Payload() const { return std::string(1, value_ ? '\1' : '\0'); }

// Any non-zero first byte reads as true; an empty read gives false.
void d_Boolean::SetPayload(std::string_view bytes) { value_ = !bytes.empty() && bytes[0] != 0; }

// ---------------------------------------------------------------- type vocabulary

std::string ElementTypeName(int type) {
  switch (type) {
    case 0: return "";
    case kTypeFree: return "free element";
    case kTypeDeleted: return "deleted object";
    case kTypeChStr: return "d_ChStr";
    case kTypeDate: return "d_Date";
    case kTypeSMemo: return "d_SMemo";
    case kTypeList: return "d_List";
    case kTypeObject: return "user_d_Object";
    case kTypeAMemo: return "d_AMemo";
    case kTypeExpression: return "d_Expression";
    case kTypeString: return "d_String";
    case kTypeBlob: return "d_BLOB";
    case 23: return "d_View";
    case kTypeInteger: return "d_Integer";
    case kTypeDouble: return "d_Double";
    case kTypeBoolean: return "d_Boolean";
    case 27: return "d_Struct";
    case 28: return "d_Array";
    case 29: return "d_Collection";
    default: return "?";
  }
}

int ElementTypeOfKeyword(std::string_view keyword) {
  if (keyword.empty()) return 0;
  std::string k = UpperCase(keyword);
  // For example, "db_chstr" becomes "DB_CHSTR", then erasing index 1 gives "D_CHSTR", which maps
  // to kTypeChStr.
  if (k.starts_with("DB_")) k.erase(1, 1);  // "DB_X" -> "D_X"
  struct Entry {
    std::string_view name;
    int type;
  };
  static constexpr Entry kTable[] = {
      {"D_CHSTR", kTypeChStr},     {"CHSTR", kTypeChStr},
      {"D_DATE", kTypeDate},       {"DATE", kTypeDate},
      {"D_SMEMO", kTypeSMemo},     {"SMEMO", kTypeSMemo},
      {"D_LIST", kTypeList},       {"LIST", kTypeList},
      {"D_AMEMO", kTypeAMemo},     {"AMEMO", kTypeAMemo},
      {"D_STRING", kTypeString},   {"STRING", kTypeString},
      {"D_INTEGER", kTypeInteger}, {"D_DOUBLE", kTypeDouble},
      {"D_BOOLEAN", kTypeBoolean}, {"D_STRUCT", 27},
      {"D_ARRAY", 28},             {"D_SET", 29},
      {"D_EXPRESSION", kTypeExpression}, {"EXPRESSION", kTypeExpression},
      {"USER_D_OBJECT", kTypeObject},    {"D_BLOB", kTypeBlob},
      {"D_VIEW", 23},
  };
  // A linear scan for an exact match after normalisation; anything else gives kTypeInvalid.
  for (const Entry& e : kTable)
    if (e.name == k) return e.type;
  return kTypeInvalid;
}

}  // namespace zlt
