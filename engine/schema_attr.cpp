#include "engine/schema_attr.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include "base/datetime.h"
#include "base/le_bytes.h"
#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_kernel.h"

namespace zlt {

using namespace qdbfmt;

namespace {

constexpr size_t kProjectSize = 28, kClassSize = 17, kAttrSize = 23, kVarSize = 19, kConstSize = 13;
constexpr size_t kMaxClasses = 255;
constexpr size_t kLayoutNameLength = 32;
constexpr size_t kDateTextLength = 10;
constexpr int kStructureKind = 34;
const char* const kLineBreak = "\r\n";

// ---------------------------------------------------------------- record bounds

// Where an attribute's bytes lie in a record: checked before any access.
struct Span {
  size_t start = 0;
  size_t width = 0;
};

Span Locate(const TqdbAttr& attr, size_t record_size) {
  int width = AttributeWidth(attr.code, attr.length);
  if (width <= 0)
    throw TqdbException("Attribute \"" + attr.name + "\" has the invalid type code " + std::to_string(attr.code));
  if (attr.offset < 1 || size_t(attr.offset) - 1 + size_t(width) > record_size)
    throw TqdbException("Attribute \"" + attr.name + "\" at offset " + std::to_string(attr.offset) + ", " +
                        std::to_string(width) + " bytes wide, lies beyond the record of " +
                        std::to_string(record_size) + " bytes");
  return Span{size_t(attr.offset) - 1, size_t(width)};
}

// The characters of an inline string: the length byte counts them, never
// beyond the `room` bytes that follow it.
std::string InlineChars(const uint8_t* p, size_t room) {
  size_t n = std::min<size_t>(p[0], room);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

// Writes a length byte and the characters, zero-filling the rest of `room`.
void PutInline(uint8_t* p, size_t room, const std::string& chars) {
  size_t n = std::min(chars.size(), room);
  p[0] = uint8_t(n);
  std::memcpy(p + 1, chars.data(), n);
  std::memset(p + 1 + n, 0, room - n);
}

template <typename T>
std::unique_ptr<T> LoadedValue(d_Database& db, Oid oid) {
  auto obj = std::make_unique<T>(&db);
  if (oid != kNullOid) {
    obj->SetOid(oid);
    obj->Load();
  }
  return obj;
}

std::string JoinLines(const TextArray& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += kLineBreak;
    out += lines[i];
  }
  return out;
}

// ---------------------------------------------------------------- value conversions

[[noreturn]] void Refuse(const TqdbAttr& attr, const std::string& why) {
  throw std::invalid_argument("Attribute \"" + attr.name + "\" (type code " + std::to_string(attr.code) + "): " + why);
}

[[noreturn]] void RefuseKind(const TqdbAttr& attr, const Variant& v) {
  Refuse(attr, std::string("cannot hold a value of kind ") + KindName(v.kind()));
}

// An integer (or whole number) within lo..hi; unassigned is 0.
int64_t WholeIn(const TqdbAttr& attr, const Variant& v, int64_t lo, int64_t hi) {
  if (v.IsUnassigned()) return 0;
  std::optional<int64_t> i = IntegerOf(v);
  if (!i) {
    if (v.Is(Variant::Kind::kNumber)) Refuse(attr, "the number is not whole");
    RefuseKind(attr, v);
  }
  if (*i < lo || *i > hi) Refuse(attr, std::to_string(*i) + " is out of range");
  return *i;
}

// A number, an integer exactly representable as a double, or a date-time's
// day count; unassigned is 0.
double ExactNumber(const TqdbAttr& attr, const Variant& v) {
  if (v.IsUnassigned()) return 0;
  if (v.Is(Variant::Kind::kInteger)) {
    int64_t i = v.AsInteger();
    double d = double(i);
    // 2^63 is the first double outside int64; below it the round trip is exact or not.
    if (!(d < 9223372036854775808.0) || int64_t(d) != i) Refuse(attr, std::to_string(i) + " has no exact double");
    return d;
  }
  std::optional<double> d = NumberOf(v);
  if (!d) RefuseKind(attr, v);
  return *d;
}

std::string TextValue(const TqdbAttr& attr, const Variant& v) {
  if (v.IsUnassigned()) return {};
  if (!v.Is(Variant::Kind::kText)) RefuseKind(attr, v);
  return v.AsText();
}

// A text, or a date-time written as a date text.
std::string DateText(const TqdbAttr& attr, const Variant& v) {
  if (v.Is(Variant::Kind::kDateTime)) return FormatDateTime("dd.mm.yyyy", v.AsDateTime());
  return TextValue(attr, v);
}

// A new value object for an object-coded text attribute; null for others.
std::unique_ptr<d_Value> NewMemberValue(d_Database& db, int code) {
  switch (code) {
    case kAttrLongText: case kAttrString: return std::make_unique<d_String>(&db);
    case kAttrChStr: return std::make_unique<d_ChStr>(&db);
    case kAttrDate: return std::make_unique<d_Date>(&db);
    case kAttrTextArray: case kAttrMemo: return std::make_unique<d_SMemo>(&db);
    case kAttrAMemo: return std::make_unique<d_AMemo>(&db);
    default: return nullptr;
  }
}

// Writes the value into the element the record names, creating it when the
// record holds a null OID.
void WriteMember(d_Database& db, const TqdbAttr& attr, int code, uint8_t* p, const Variant& value) {
  std::unique_ptr<d_Value> obj = NewMemberValue(db, code);
  Oid oid = GetU32(p);
  if (code == kAttrAMemo) {
    // Only a text memo (kind 0) holds a text; its kind byte is kept.
    if (oid != kNullOid) {
      obj->SetOid(oid);
      obj->Load();
      int kind = static_cast<d_AMemo&>(*obj).kind();
      if (kind != 0) Refuse(attr, "the memo holds data of kind " + std::to_string(kind) + ", not text");
    }
  }
  // The value classes take what the table allows: texts, and besides text
  // arrays (memos) and date-times (d_Date).
  try {
    obj->SetValue(value);
  } catch (const std::invalid_argument&) {
    RefuseKind(attr, value);
  }
  if (oid != kNullOid) {
    obj->SetOid(oid);
    obj->Store();
    return;
  }
  // An empty memo needs no element, as with the line-writing helpers.
  if ((code == kAttrTextArray || code == kAttrMemo) && static_cast<d_SMemo&>(*obj).lines().empty()) return;
  obj->CreatePersistent();
  PutU32(p, obj->oid());
}

// The in-memory typing of a list attribute: one class with its descendants
// (TqdbProject::SingleRootClass), else one element type, else none.
void TypeList(d_Database& db, const TqdbAttr& attr, d_List& list) {
  int type = 0, cls = 0;
  if (attr.allowed.any()) {
    if (int root = db.Project().SingleRootClass(attr.allowed)) {
      type = kTypeObject;
      cls = root;
    }
  } else if (!attr.any_class && attr.allowed_type != 0) {
    type = attr.allowed_type;
  }
  // The base operation types the list in memory only: a stored list header
  // is not rewritten by a read.
  if (type != 0) list.d_Collection::SetElementTyping(type, cls);
}

std::string Cut(const std::string& name) { return name.substr(0, kLayoutNameLength); }

// ---------------------------------------------------------------- copying the description

[[noreturn]] void Broken(const std::string& what) { throw TqdbException("Invalid project description: " + what); }

std::vector<uint8_t> ReadRaw(d_Database& db, Oid oid, int type, size_t size) {
  if (db.ElementType(oid) != type)
    Broken("element " + OidText(oid) + " is not a record of type " + std::to_string(type));
  if (db.ElementSize(oid) < size)
    Broken("record " + OidText(oid) + " is shorter than " + std::to_string(size) + " bytes");
  std::vector<uint8_t> rec(size);
  if (!db.ReadElement(oid, rec.data(), size, 0, type)) Broken("record " + OidText(oid) + " cannot be read");
  return rec;
}

std::vector<Oid> ListOids(d_Database& db, Oid list_oid) {
  if (list_oid == kNullOid) return {};
  if (db.ElementType(list_oid) != kTypeList) Broken("element " + OidText(list_oid) + " is not a list");
  return ListElementOids(db, list_oid);
}

Oid NewList(d_Database& db, const std::vector<Oid>& elements) { return NewListOf(db, elements); }

// The same element by value in the other database: the text is deciphered
// with the source's access word and enciphered with the target's.
Oid CopyValue(d_Database& source, d_Database& target, Oid oid) {
  if (oid == kNullOid) return kNullOid;
  std::unique_ptr<d_Object> from = source.NewObjectForType(source.ElementType(oid));
  auto* value = dynamic_cast<d_Value*>(from.get());
  if (!value) Broken("element " + OidText(oid) + " cannot be copied");
  value->SetOid(oid);
  value->Load();
  std::unique_ptr<d_Object> to = target.NewObjectForType(value->ElementType());
  if (!to) Broken("element " + OidText(oid) + " cannot be created in the target");
  value->AssignTo(*to);
  to->CreatePersistent();
  return to->oid();
}

Oid CopyText(d_Database& source, d_Database& target, Oid oid) {
  if (oid != kNullOid && source.ElementType(oid) != kTypeChStr) Broken("element " + OidText(oid) + " is no text");
  return CopyValue(source, target, oid);
}

// A new list holding new copies of the elements of a list; null for null.
Oid CopyListByValue(d_Database& source, d_Database& target, Oid list) {
  if (list == kNullOid) return kNullOid;
  std::vector<Oid> copies;
  for (Oid e : ListOids(source, list)) copies.push_back(CopyValue(source, target, e));
  return NewList(target, copies);
}

Oid Mapped(const std::map<Oid, Oid>& map, Oid old, const char* what) {
  if (old == kNullOid) return kNullOid;
  auto it = map.find(old);
  if (it == map.end()) Broken(std::string("reference to an unknown ") + what + " " + OidText(old));
  return it->second;
}

// The type parameter of an attribute or variable in the target: a class
// definition (kAttrStruct, or targets given directly as kTypeObject) goes
// through the class mapping; a name list of allowed targets (reference and
// list codes without a direct type) is copied; other parameters are numbers.
Oid CopyParam(d_Database& source, d_Database& target, const std::map<Oid, Oid>& classes, int code,
              int direct_type, Oid param) {
  code = NormalizeTypeCode(code);
  if (code == kAttrStruct || direct_type == kTypeObject) return Mapped(classes, param, "class definition");
  if (direct_type == 0 && (IsRefCode(code) || code == kAttrList))
    return CopyListByValue(source, target, param);
  return param;
}

}  // namespace

// ---------------------------------------------------------------- attribute access

Variant ReadAttribute(d_Database& db, const TqdbAttr& attr, const uint8_t* record, size_t record_size) {
  Span s = Locate(attr, record_size);
  const uint8_t* p = record + s.start;
  switch (NormalizeTypeCode(attr.code)) {
    case kAttrInt16: return int64_t{int16_t(GetU16(p))};
    case kAttrByte: return int64_t{p[0]};
    case kAttrUInt16: return int64_t{GetU16(p)};
    case kAttrInt32: return int64_t{GetI32(p)};
    case kAttrUInt32: return int64_t{GetU32(p)};
    case kAttrInt64: return GetI64(p);
    case kAttrBoolean: return p[0] != 0;
    case kAttrDouble: return GetF64(p);
    case kAttrFloat: return double(std::bit_cast<float>(GetU32(p)));
    case kAttrDateTime: return DateTimeValue{GetF64(p)};
    case kAttrChar: return p[0] ? std::string(1, char(p[0])) : std::string();
    case kAttrShortString: return PrintableDecipher(InlineChars(p, s.width - 1), db.AccessWord());
    case kAttrDateText: return InlineChars(p, kDateTextLength);
    case kAttrLongText: case kAttrString: return LoadedValue<d_String>(db, GetU32(p))->value();
    case kAttrChStr: return LoadedValue<d_ChStr>(db, GetU32(p))->value();
    case kAttrDate: return LoadedValue<d_Date>(db, GetU32(p))->value();
    case kAttrTextArray: return LoadedValue<d_SMemo>(db, GetU32(p))->lines();
    case kAttrMemo: return JoinLines(LoadedValue<d_SMemo>(db, GetU32(p))->lines());
    case kAttrAMemo: {
      Oid oid = GetU32(p);
      if (oid == kNullOid) return std::string();
      std::unique_ptr<d_AMemo> memo = LoadedValue<d_AMemo>(db, oid);
      return memo->kind() == 0 ? Variant(memo->data()) : Variant();
    }
    case kAttrRef: case kAttrList: case kAttrStruct: case kAttrInverseRef: case kAttrStructRef:
      return int64_t{GetU32(p)};
    default: return {};  // arrays, stored expressions
  }
}

void WriteAttribute(d_Database& db, const TqdbAttr& attr, uint8_t* record, size_t record_size,
                    const Variant& value) {
  Span s = Locate(attr, record_size);
  uint8_t* p = record + s.start;
  int code = NormalizeTypeCode(attr.code);
  switch (code) {
    case kAttrInt16: return PutU16(p, uint16_t(WholeIn(attr, value, INT16_MIN, INT16_MAX)));
    case kAttrByte: p[0] = uint8_t(WholeIn(attr, value, 0, UINT8_MAX)); return;
    case kAttrUInt16: return PutU16(p, uint16_t(WholeIn(attr, value, 0, UINT16_MAX)));
    case kAttrInt32: return PutI32(p, int32_t(WholeIn(attr, value, INT32_MIN, INT32_MAX)));
    case kAttrUInt32: return PutU32(p, uint32_t(WholeIn(attr, value, 0, UINT32_MAX)));
    case kAttrInt64: return PutI64(p, WholeIn(attr, value, INT64_MIN, INT64_MAX));
    case kAttrBoolean:
      if (value.Is(Variant::Kind::kBoolean)) p[0] = value.AsBoolean() ? 1 : 0;
      else p[0] = uint8_t(WholeIn(attr, value, 0, 1));
      return;
    case kAttrDouble: return PutF64(p, ExactNumber(attr, value));
    case kAttrFloat: {
      double d = ExactNumber(attr, value);
      if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) Refuse(attr, "the number is beyond single precision");
      return PutU32(p, std::bit_cast<uint32_t>(float(d)));
    }
    case kAttrDateTime: return PutF64(p, ExactNumber(attr, value));
    case kAttrChar: {
      std::string text = TextValue(attr, value);
      p[0] = text.empty() ? 0 : uint8_t(text[0]);
      return;
    }
    case kAttrShortString: {
      // The length byte limits the characters to 255 whatever the declared length.
      size_t room = s.width - 1;
      std::string text = TextValue(attr, value).substr(0, std::min<size_t>(room, 255));
      return PutInline(p, room, PrintableEncipher(text, db.AccessWord()));
    }
    case kAttrDateText: return PutInline(p, kDateTextLength, DateText(attr, value).substr(0, kDateTextLength));
    case kAttrLongText: case kAttrString: case kAttrTextArray: case kAttrChStr: case kAttrDate: case kAttrMemo:
    case kAttrAMemo:
      return WriteMember(db, attr, code, p, value);
    case kAttrRef: case kAttrInverseRef: case kAttrStructRef:
      return PutU32(p, uint32_t(WholeIn(attr, value, 0, UINT32_MAX)));
    default: Refuse(attr, "cannot be written through the schema");
  }
}

std::unique_ptr<d_Object> MakeMemberObject(d_Database& db, const TqdbAttr& attr, const uint8_t* record,
                                           size_t record_size) {
  Span s = Locate(attr, record_size);
  int code = NormalizeTypeCode(attr.code);
  std::unique_ptr<d_Object> obj = NewMemberValue(db, code);
  // References (d_Ref) and embedded structures are made elsewhere.
  if (!obj && code == kAttrList) obj = std::make_unique<d_List>(&db);
  if (!obj) return nullptr;
  Oid oid = GetU32(record + s.start);
  if (oid != kNullOid) {
    obj->SetOid(oid);
    obj->Load();
  }
  if (code == kAttrList) TypeList(db, attr, static_cast<d_List&>(*obj));
  return obj;
}

// ---------------------------------------------------------------- layout table

std::vector<ClassLayout> ClassLayoutTable(const TqdbProject& project) {
  std::vector<ClassLayout> table;
  for (const TqdbClass& cls : project.classes()) {
    ClassLayout layout;
    layout.name = Cut(cls.name);
    layout.structure = cls.kind == kStructureKind;
    layout.super = cls.super;
    for (const TqdbAttr& a : cls.attrs) {
      ClassLayout::Field f;
      f.name = Cut(a.name);
      f.offset = a.offset;
      f.code = NormalizeTypeCode(a.code);
      f.length = a.length;
      f.allowed = a.allowed;
      f.allowed_type = a.allowed_type;
      if (const TqdbClass* target = project.Class(a.target_class)) f.target_text = Cut(target->name);
      layout.fields.push_back(std::move(f));
    }
    table.push_back(std::move(layout));
  }
  return table;
}

// ---------------------------------------------------------------- copying the description

void CopyProject(d_Database& source, d_Database& target) {
  if (!source.IsOpen()) source.RaiseEngineError(69);
  if (!target.IsOpen()) target.RaiseEngineError(69);
  Oid project = KernelGetProject(source.db_handle(), source.user_handle());
  if (project == kNullOid) throw TqdbException("The source database has no project description");
  std::vector<uint8_t> prj = ReadRaw(source, project, kTypeProject, kProjectSize);

  // 1. Class records, in list order, without superclass and attributes yet:
  //    attributes and superclasses refer to class definitions.
  std::vector<Oid> old_classes = ListOids(source, GetU32(&prj[12]));
  if (old_classes.size() > kMaxClasses) Broken("more than 255 classes");
  std::map<Oid, Oid> class_map;
  std::vector<std::vector<uint8_t>> old_class_recs;
  std::vector<Oid> new_classes;
  for (Oid old : old_classes) {
    if (class_map.count(old)) Broken("class definition " + OidText(old) + " listed twice");
    std::vector<uint8_t> c = ReadRaw(source, old, kTypeClassDef, kClassSize);
    uint8_t rec[kClassSize] = {};
    PutU32(rec, CopyText(source, target, GetU32(&c[0])));
    rec[4] = c[4];
    PutU32(rec + 13, CopyText(source, target, GetU32(&c[13])));
    Oid fresh = target.CreateElement(rec, sizeof rec, 0, kTypeClassDef);
    class_map[old] = fresh;
    new_classes.push_back(fresh);
    old_class_recs.push_back(std::move(c));
  }

  // 2. Attribute records with their class references mapped; the inverse
  //    attributes wait until every attribute has its new record.
  std::map<Oid, Oid> attr_map;
  std::map<Oid, Oid> pending_inverse;  // new attribute -> old inverse attribute
  for (size_t i = 0; i < old_classes.size(); ++i) {
    const std::vector<uint8_t>& c = old_class_recs[i];
    Oid old_list = GetU32(&c[9]);
    std::vector<Oid> new_attrs;
    for (Oid old : ListOids(source, old_list)) {
      auto known = attr_map.find(old);
      if (known != attr_map.end()) {  // shared by two classes: shared in the copy too
        new_attrs.push_back(known->second);
        continue;
      }
      std::vector<uint8_t> a = ReadRaw(source, old, kTypeAttrDef, kAttrSize);
      uint8_t rec[kAttrSize] = {};
      PutU32(rec, CopyText(source, target, GetU32(&a[0])));
      rec[4] = a[4];
      PutU32(rec + 5, CopyParam(source, target, class_map, a[4], a[14], GetU32(&a[5])));
      PutU32(rec + 9, CopyText(source, target, GetU32(&a[9])));
      rec[13] = a[13];
      rec[14] = a[14];
      PutU32(rec + 15, Mapped(class_map, GetU32(&a[15]), "class definition"));
      Oid fresh = target.CreateElement(rec, sizeof rec, 0, kTypeAttrDef);
      attr_map[old] = fresh;
      if (GetU32(&a[19]) != kNullOid) pending_inverse[fresh] = GetU32(&a[19]);
      new_attrs.push_back(fresh);
    }
    uint8_t rec[kClassSize];
    target.ReadElement(new_classes[i], rec, sizeof rec, 0, kTypeClassDef);
    PutU32(rec + 5, Mapped(class_map, GetU32(&c[5]), "class definition"));
    PutU32(rec + 9, old_list == kNullOid ? kNullOid : NewList(target, new_attrs));
    target.RewriteElement(new_classes[i], rec, sizeof rec, 0, kTypeClassDef);
  }
  for (const auto& [fresh, old_inverse] : pending_inverse) {
    uint8_t rec[kAttrSize];
    target.ReadElement(fresh, rec, sizeof rec, 0, kTypeAttrDef);
    PutU32(rec + 19, Mapped(attr_map, old_inverse, "attribute definition"));
    target.RewriteElement(fresh, rec, sizeof rec, 0, kTypeAttrDef);
  }

  // 3. Variables and constants.
  Oid old_vars = GetU32(&prj[16]);
  std::vector<Oid> new_vars;
  for (Oid old : ListOids(source, old_vars)) {
    std::vector<uint8_t> v = ReadRaw(source, old, kTypeVarDef, kVarSize);
    uint8_t rec[kVarSize] = {};
    PutU32(rec, CopyText(source, target, GetU32(&v[0])));
    rec[4] = v[4];
    PutU32(rec + 5, CopyParam(source, target, class_map, v[4], v[18], GetU32(&v[5])));
    rec[9] = v[9];
    PutU32(rec + 10, CopyText(source, target, GetU32(&v[10])));
    PutU32(rec + 14, CopyText(source, target, GetU32(&v[14])));
    rec[18] = v[18];
    new_vars.push_back(target.CreateElement(rec, sizeof rec, 0, kTypeVarDef));
  }
  Oid old_consts = GetU32(&prj[8]);
  std::vector<Oid> new_consts;
  for (Oid old : ListOids(source, old_consts)) {
    std::vector<uint8_t> k = ReadRaw(source, old, kTypeConstDef, kConstSize);
    uint8_t rec[kConstSize] = {};
    PutU32(rec, CopyText(source, target, GetU32(&k[0])));
    PutU32(rec + 4, CopyText(source, target, GetU32(&k[4])));
    rec[8] = k[8];
    PutI32(rec + 9, GetI32(&k[9]));
    new_consts.push_back(target.CreateElement(rec, sizeof rec, 0, kTypeConstDef));
  }

  // 4. The project record; the header names it only now that it is complete.
  uint8_t rec[kProjectSize] = {};
  PutU32(rec, CopyText(source, target, GetU32(&prj[0])));
  PutU32(rec + 4, CopyListByValue(source, target, GetU32(&prj[4])));
  PutU32(rec + 8, old_consts == kNullOid ? kNullOid : NewList(target, new_consts));
  PutU32(rec + 12, GetU32(&prj[12]) == kNullOid ? kNullOid : NewList(target, new_classes));
  PutU32(rec + 16, old_vars == kNullOid ? kNullOid : NewList(target, new_vars));
  PutU32(rec + 20, CopyText(source, target, GetU32(&prj[20])));
  PutU32(rec + 24, CopyText(source, target, GetU32(&prj[24])));
  Oid fresh = target.CreateElement(rec, sizeof rec, 0, kTypeProject);
  KernelSetProject(target.db_handle(), target.user_handle(), fresh);
  KernelRebuildRelations(target.db_handle(), target.user_handle());
  target.ForgetProject();
}

}  // namespace zlt
