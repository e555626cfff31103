/*
 * Maps application objects onto stored records. user_d_Object declares its fields in order, and
 * AddField lays them out back to back. Pack and Unpack convert between the bound variables and the
 * record bytes. LoadMembers, StoreMembers, CreateMembers and DeleteMembers handle the separate
 * elements the record points to: long strings and member objects. Load, Store, DoCreatePersistent
 * and DoDeletePersistent order the trigger, the members and the record write. s_user_d_Object
 * instead keeps a raw copy of the record, described by the project's class schema, and builds a
 * member object per attribute in slots_ only when one is asked for. Free helpers read and write
 * string and memo elements by OID.
 */
#include "engine/user_object.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <typeinfo>

#include "base/le_bytes.h"
#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/d_ref.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/schema.h"
#include "engine/schema_attr.h"

namespace zlt {

using qdbfmt::kTypeObject;

// ---------------------------------------------------------------- string store

namespace {

// Writes the value of `value` into the element `oid` names, or into a new
// element whose OID `oid` then takes when it is null.
void StoreAt(d_Value& value, Oid& oid) {
  // A null OID means no element exists yet: a new one is created and the caller's OID updated.
  // Otherwise the existing element is overwritten in place.
  if (oid == kNullOid) {
    value.CreatePersistent();
    oid = value.oid();
  } else {
    value.SetOid(oid);
    value.Store();
  }
}

}  // namespace

std::string ReadString(d_Database* db, Oid oid) {
  // A missing database or a null OID gives an empty string without touching storage.
  if (!db || oid == kNullOid) return {};
  d_String s(db);
  s.SetOid(oid);
  s.Load();
  return s.value();
}

void WriteString(d_Database& db, Oid& oid, const std::string& text) {
  d_String s(&db);
  s.set_value(text);
  StoreAt(s, oid);
}

TextArray ReadLines(d_Database* db, Oid oid) {
  if (!db || oid == kNullOid) return {};
  d_SMemo m(db);
  m.SetOid(oid);
  m.Load();
  return m.lines();
}

void WriteLines(d_Database& db, Oid& oid, const TextArray& lines) {
  // An empty line list writes nothing and leaves oid as it was, whether null or naming an older
  // element.
  if (lines.empty()) return;
  d_SMemo m(&db);
  m.set_lines(lines);
  StoreAt(m, oid);
}

// ---------------------------------------------------------------- user_d_Object: declarations

namespace {

// The access word keys the inline strings whether or not the database
// enciphers its texts; without a database they stay plain.
std::string WordOf(d_Database* db) { return db && db->IsOpen() ? db->AccessWord() : std::string(); }

}  // namespace

void user_d_Object::AddField(Field f) {
  // Instances are made per row by queries and lists; one allocation holds
  // the attributes of every class the guide has.
  if (fields_.empty()) fields_.reserve(8);
  // Each field starts where the previous one ended. For example, a DateTime (8), then a String
  // (4), then a short string of 20 (21) get offsets 0, 8 and 12, and a record size of 33.
  f.offset = record_size_;
  record_size_ += f.width;
  fields_.push_back(std::move(f));
}

void user_d_Object::AddDateTime(TDateTime& v) {
  Field f;
  f.kind = Field::Kind::kDateTime;
  f.width = 8;
  f.scalar = &v;
  AddField(std::move(f));
}

void user_d_Object::AddString(std::string& v) {
  Field f;
  f.kind = Field::Kind::kString;
  f.width = 4;
  f.text = &v;
  AddField(std::move(f));
}

void user_d_Object::AddShortString(std::string& v, int max_length) {
  // The length lives in one byte, so a short string holds at most 255 characters.
  if (max_length < 1 || max_length > 255) throw std::invalid_argument("short string length " + std::to_string(max_length));
  Field f;
  f.kind = Field::Kind::kShortString;
  // One leading byte holds the length, followed by max_length character bytes.
  f.width = size_t(max_length) + 1;
  f.text = &v;
  f.max_length = max_length;
  AddField(std::move(f));
}

void user_d_Object::AddMemberObject(std::unique_ptr<d_Object> m, int element_class) {
  m->SetOwner(this);
  Field f;
  // A d_Ref member is recorded as kRef, so Pack writes its target OID rather than the ref's own
  // OID.
  f.kind = dynamic_cast<d_Ref*>(m.get()) ? Field::Kind::kRef : Field::Kind::kMember;
  f.width = 4;
  f.member = m.get();
  f.element_class = element_class;
  AddField(std::move(f));
  if (members_.empty()) members_.reserve(4);
  members_.push_back(std::move(m));
}

d_List& user_d_Object::AddList(int element_class, int target_class, int inverse_attr) {
  auto list = std::make_unique<d_List>(db_);
  d_List& ref = *list;
  // An element class of 0 leaves the list untyped; the relationship is set in every case.
  if (element_class) list->SetElementTyping(kTypeObject, element_class);
  list->SetRelationship(target_class, inverse_attr);
  AddMemberObject(std::move(list), element_class);
  return ref;
}

d_Ref& user_d_Object::AddRef(int target_class, int inverse_attr) {
  d_Ref& ref = AddMember<d_Ref>();
  ref.SetRelationship(target_class, inverse_attr);
  return ref;
}

const user_d_Object::Field* user_d_Object::FieldAt(int attr_no) const {
  // Attribute numbers are 1-based: attr_no 1 is fields_[0], and 0 or a number past the end gives
  // null.
  if (attr_no < 1 || size_t(attr_no) > fields_.size()) return nullptr;
  return &fields_[size_t(attr_no) - 1];
}

// ---------------------------------------------------------------- user_d_Object: record

void user_d_Object::Pack(uint8_t* record) const {
  std::string word;
  // The access word is fetched at most once per Pack, and only when a short string field is met.
  bool word_known = false;
  for (const Field& f : fields_) {
    uint8_t* p = record + f.offset;
    switch (f.kind) {
      case Field::Kind::kScalar:
      case Field::Kind::kDateTime:
        std::visit(
            [p](auto* v) {
              using T = std::remove_pointer_t<decltype(v)>;
              if constexpr (std::is_same_v<T, bool>) {
                p[0] = *v ? 1 : 0;
              } else if constexpr (std::is_same_v<T, uint8_t>) {
                p[0] = *v;
              } else if constexpr (std::is_same_v<T, float>) {
                // Floats are stored by their bit pattern, copied rather than converted.
                uint32_t u;
                std::memcpy(&u, v, 4);
                PutU32(p, u);
              } else if constexpr (std::is_same_v<T, double>) {
                PutF64(p, *v);
              } else if constexpr (sizeof(T) == 2) {
                PutU16(p, uint16_t(*v));
              } else if constexpr (sizeof(T) == 4) {
                PutU32(p, uint32_t(*v));
              } else {
                PutU64(p, uint64_t(*v));
              }
            },
            f.scalar);
        break;
      case Field::Kind::kString:
        // Only the OID of the separate text element goes into the record. Store and
        // DoCreatePersistent write that element first.
        PutU32(p, f.text_oid);
        break;
      case Field::Kind::kShortString: {
        if (!word_known) {
          word = WordOf(db_);
          word_known = true;
        }
        // Longer text is cut. For example, "Hello world" with max_length 5 stores the length 5 and
        // the enciphered "Hello".
        std::string chars = f.text->substr(0, size_t(f.max_length));
        // Zeroing first leaves any unused trailing bytes as zero.
        std::memset(p, 0, f.width);
        p[0] = uint8_t(chars.size());
        std::string stored = PrintableEncipher(chars, word);
        // The copy is bounded by max_length, so the enciphered text never runs past the field.
        std::memcpy(p + 1, stored.data(), std::min(stored.size(), size_t(f.max_length)));
        break;
      }
      case Field::Kind::kMember:
        PutU32(p, f.member->oid());
        break;
      case Field::Kind::kRef:
        // A reference stores its target's OID, not an element of its own.
        PutU32(p, static_cast<const d_Ref*>(f.member)->target());
        break;
    }
  }
}

void user_d_Object::Unpack(const uint8_t* record) {
  std::string word;
  bool word_known = false;
  for (Field& f : fields_) {
    const uint8_t* p = record + f.offset;
    switch (f.kind) {
      case Field::Kind::kScalar:
      case Field::Kind::kDateTime:
        std::visit(
            [p](auto* v) {
              using T = std::remove_pointer_t<decltype(v)>;
              if constexpr (std::is_same_v<T, bool>) {
                *v = p[0] != 0;
              } else if constexpr (std::is_same_v<T, uint8_t>) {
                *v = p[0];
              } else if constexpr (std::is_same_v<T, float>) {
                uint32_t u = GetU32(p);
                std::memcpy(v, &u, 4);
              } else if constexpr (std::is_same_v<T, double>) {
                *v = GetF64(p);
              } else if constexpr (sizeof(T) == 2) {
                *v = T(GetU16(p));
              } else if constexpr (sizeof(T) == 4) {
                *v = T(GetU32(p));
              } else {
                *v = T(GetU64(p));
              }
            },
            f.scalar);
        break;
      case Field::Kind::kString:
        // Only the OID is read here; LoadMembers fetches the text afterwards.
        f.text_oid = GetU32(p);
        break;
      case Field::Kind::kShortString: {
        if (!word_known) {
          word = WordOf(db_);
          word_known = true;
        }
        // The stored length byte is clamped to max_length, so a damaged length cannot read past
        // the field.
        size_t n = std::min<size_t>(p[0], size_t(f.max_length));
        *f.text = PrintableDecipher(std::string_view(reinterpret_cast<const char*>(p + 1), n), word);
        break;
      }
      case Field::Kind::kMember:
        // The member's OID is set here, but its content is loaded later by LoadMembers.
        f.member->SetOid(GetU32(p));
        break;
      case Field::Kind::kRef:
        // Only the target is set; LoadMembers skips references, so they are not loaded.
        static_cast<d_Ref*>(f.member)->SetTargetOnly(GetU32(p));
        break;
    }
  }
}

// ---------------------------------------------------------------- user_d_Object: members

void user_d_Object::LoadMembers() {
  for (Field& f : fields_) {
    // Strings and members are fetched after Unpack has set their OIDs; references and inline
    // fields are skipped.
    if (f.kind == Field::Kind::kString) {
      *f.text = ReadString(db_, f.text_oid);
      continue;
    }
    if (f.kind != Field::Kind::kMember) continue;
    if (f.member->oid() == kNullOid)
      f.member->Clear();  // nothing stored: the default value
    else
      f.member->Load();
    // In memory only: loading never writes.
    if (f.element_class) static_cast<d_List*>(f.member)->d_Collection::SetElementTyping(kTypeObject, f.element_class);
  }
}

void user_d_Object::StoreMembers() {
  // Member elements are written before the record, because Pack stores their OIDs and a new member
  // has an OID only after CreatePersistentBy.
  d_Database& db = Db();
  for (Field& f : fields_) {
    if (f.kind == Field::Kind::kString) {
      WriteString(db, f.text_oid, *f.text);
    } else if (f.kind == Field::Kind::kMember) {
      if (f.member->oid() == kNullOid)
        f.member->CreatePersistentBy(this);
      else
        f.member->Store();
    }
  }
}

void user_d_Object::CreateMembers() {
  d_Database& db = Db();
  for (Field& f : fields_) {
    if (f.kind == Field::Kind::kString) {
      // Another object's text element is never shared.
      f.text_oid = kNullOid;
      WriteString(db, f.text_oid, *f.text);
    } else if (f.kind == Field::Kind::kMember || f.kind == Field::Kind::kRef) {
      auto* list = dynamic_cast<d_List*>(f.member);
      // Only a list that is already stored is copied; a list with a null OID, like any other
      // member, is simply created.
      if (list && list->oid() != kNullOid) {
        // A second record of this object gets a list of its own, holding
        // the same elements, never the first record's list.
        std::vector<Oid> elements = list->ElementOids();
        list->SetOid(kNullOid);
        list->CreatePersistentBy(this);
        // ElementOids was taken before the OID was cleared. Each element is appended by its OID
        // alone, through a plain d_Object, without loading it.
        for (Oid e : elements) {
          d_Object element(&db);
          element.SetOid(e);
          list->Append(element);
        }
        continue;
      }
      // References are created here too, unlike in StoreMembers, which skips them.
      f.member->CreatePersistentBy(this);
    }
  }
}

void user_d_Object::DeleteMembers() {
  d_Database& db = Db();
  for (Field& f : fields_) {
    if (f.kind == Field::Kind::kString) {
      // Deleted as the text it must be: a damaged OID naming anything else
      // is refused rather than followed.
      if (f.text_oid != kNullOid) db.DeleteElement(f.text_oid, 0, qdbfmt::kTypeString);
      // The OID is cleared so that a later Pack writes null.
      f.text_oid = kNullOid;
    } else if (f.kind == Field::Kind::kMember || f.kind == Field::Kind::kRef) {
      f.member->DeletePersistentBy(this);
    }
  }
}

// ---------------------------------------------------------------- user_d_Object: protocol

int user_d_Object::ElementType() const { return kTypeObject; }

void user_d_Object::Clear() {
  // The base state is cleared first. Then every bound variable is reset to its type's default and
  // every member is cleared.
  struct_d_Object::Clear();
  for (Field& f : fields_) {
    switch (f.kind) {
      case Field::Kind::kScalar:
      case Field::Kind::kDateTime:
        std::visit([](auto* v) { *v = {}; }, f.scalar);
        break;
      case Field::Kind::kString:
      case Field::Kind::kShortString:
        f.text->clear();
        // text_oid resets as well, so a following Store writes a new text element rather than the
        // old one.
        f.text_oid = kNullOid;
        break;
      case Field::Kind::kMember:
      case Field::Kind::kRef:
        f.member->Clear();
        break;
    }
  }
}

void user_d_Object::AssignTo(d_Object& other) const {
  // Only an object of exactly the same dynamic class is assigned to. Fields pair up by position,
  // up to the shorter of the two lists.
  if (typeid(other) != typeid(*this)) return;
  auto& o = static_cast<user_d_Object&>(other);
  for (size_t i = 0; i < fields_.size() && i < o.fields_.size(); ++i) {
    const Field& src = fields_[i];
    Field& dst = o.fields_[i];
    switch (src.kind) {
      case Field::Kind::kScalar:
      case Field::Kind::kDateTime:
        // std::get throws std::bad_variant_access if the target field holds a different scalar
        // type.
        std::visit([&dst](auto* v) { *std::get<decltype(v)>(dst.scalar) = *v; }, src.scalar);
        break;
      case Field::Kind::kString:
      case Field::Kind::kShortString:
        *dst.text = *src.text;
        break;
      case Field::Kind::kMember:
      case Field::Kind::kRef:
        src.member->AssignTo(*dst.member);
        break;
    }
  }
}

void user_d_Object::SetDatabase(d_Database* db) {
  struct_d_Object::SetDatabase(db);
  // Each member holds its own database pointer, so each is moved along with the object.
  for (auto& m : members_) m->SetDatabase(db);
}

bool user_d_Object::ReadRecord(std::vector<uint8_t>& record) const {
  // The read checks both the class number and the element type; false means the kernel declined
  // it.
  return Db().ReadElement(oid_, record.data(), record.size(), ClassNumber(), kTypeObject);
}

void user_d_Object::Load() {
  if (oid_ == kNullOid) return;
  std::vector<uint8_t> record(RecordSize());
  // A read the kernel declines quietly leaves the object as it was, like
  // the value classes.
  if (!ReadRecord(record)) return;
  Unpack(record.data());
  // Members load after Unpack because their OIDs come from the record.
  LoadMembers();
}

bool user_d_Object::CheckTrigger(TriggerKind kind) {
  // Write and delete triggers see the object as stored; it is read only when
  // a trigger for this class is registered.
  std::unique_ptr<d_Object> stored;
  // A create trigger never gets a stored copy, and neither does an object with a null OID.
  if (kind != TriggerKind::kCreate && oid_ != kNullOid && HasTrigger(kind, ClassNumber())) {
    stored = NewInstance();
    stored->SetOid(oid_);
    stored->Load();
  }
  // A callback that refuses or fails ends in an exception from RunTrigger, so reaching the return
  // means the operation may go on.
  zlt::RunTrigger(kind, Db(), stored.get(), *this);
  return true;
}

void user_d_Object::Store() {
  // An object that is not yet stored is not written; DoCreatePersistent makes its element.
  if (oid_ == kNullOid) return;
  if (!CheckTrigger(TriggerKind::kWrite)) return;
  // The trigger runs before any write, so a refusal leaves the members and the record untouched.
  StoreMembers();
  std::vector<uint8_t> record(RecordSize());
  Pack(record.data());
  Db().RewriteElement(oid_, record.data(), record.size(), ClassNumber(), kTypeObject);
}

void user_d_Object::DoCreatePersistent() {
  d_Database& db = Db();
  if (!CheckTrigger(TriggerKind::kCreate)) return;
  // Members are created before packing so that their new OIDs reach the record.
  CreateMembers();
  std::vector<uint8_t> record(RecordSize());
  Pack(record.data());
  SetOid(db.CreateElement(record.data(), record.size(), ClassNumber(), kTypeObject));
  // Relationships are told last, once the owner's OID exists.
  for (auto& m : members_)
    if (auto* rel = dynamic_cast<d_Relationship*>(m.get())) rel->OwnerCreated();
}

void user_d_Object::DoDeletePersistent() {
  if (oid_ == kNullOid) return;
  if (!CheckTrigger(TriggerKind::kDelete)) return;
  // Member elements are deleted first, while the record still names them.
  DeleteMembers();
  Db().DeleteElement(oid_, ClassNumber(), kTypeObject);
  SetOid(kNullOid);
}

d_Object* user_d_Object::MemberObject(int attr_no) {
  const Field* f = FieldAt(attr_no);
  // Only member and reference fields have an object; scalars and strings give null.
  return f && (f->kind == Field::Kind::kMember || f->kind == Field::Kind::kRef) ? f->member : nullptr;
}

Variant user_d_Object::AttributeValue(int attr_no) const {
  const Field* f = FieldAt(attr_no);
  if (!f) return {};
  switch (f->kind) {
    case Field::Kind::kScalar:
      return std::visit(
          [](auto* v) -> Variant {
            using T = std::remove_pointer_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
              return *v;
            else if constexpr (std::is_floating_point_v<T>)
              return double(*v);
            else
              return int64_t(*v);
          },
          f->scalar);
    case Field::Kind::kDateTime:
      // The DateTime variable is read through its double alternative and wrapped as DateTimeValue,
      // instead of the plain double the kScalar case would give.
      return DateTimeValue{*std::get<double*>(f->scalar)};
    case Field::Kind::kString:
    case Field::Kind::kShortString:
      return *f->text;
    case Field::Kind::kMember:
    case Field::Kind::kRef:
      // Members and references have no scalar value and give an empty Variant.
      break;
  }
  return {};
}

Oid user_d_Object::RecordOid(int attr_no) const {
  const Field* f = FieldAt(attr_no);
  if (!f) return kNullOid;
  switch (f->kind) {
    case Field::Kind::kString: return f->text_oid;
    case Field::Kind::kMember: return f->member->oid();
    // A reference reports its target's OID.
    case Field::Kind::kRef: return static_cast<const d_Ref*>(f->member)->target();
    default: return kNullOid;
  }
}

// ---------------------------------------------------------------- s_user_d_Object

namespace {

// Codes whose record field names an element MakeMemberObject reads.
bool IsElementCode(int code) {
  switch (code) {
    case kAttrLongText: case kAttrString: case kAttrTextArray: case kAttrChStr: case kAttrDate: case kAttrMemo:
    case kAttrList: case kAttrAMemo:
      return true;
    default: return false;
  }
}

// A value object able to hold a scalar attribute's value; null for codes
// without one.
std::unique_ptr<d_Value> ValueObjectFor(d_Database* db, int code) {
  switch (code) {
    // Several codes share one value class: the 16-bit, byte and signed 32-bit integers use
    // d_Integer, UInt32 and Int64 use d_Int64, and Char and ShortString use d_ChStr.
    case kAttrInt16: case kAttrByte: case kAttrUInt16: case kAttrInt32: return std::make_unique<d_Integer>(db);
    case kAttrUInt32: case kAttrInt64: return std::make_unique<d_Int64>(db);
    case kAttrBoolean: return std::make_unique<d_Boolean>(db);
    case kAttrDouble: case kAttrFloat: return std::make_unique<d_Double>(db);
    case kAttrDateTime: return std::make_unique<d_DateTime>(db);
    case kAttrChar: case kAttrShortString: return std::make_unique<d_ChStr>(db);
    case kAttrDateText: return std::make_unique<d_Date>(db);
    default: return nullptr;
  }
}

}  // namespace

void s_user_d_Object::BindToClass(int type, int cls) {
  // A bound object keeps the given type and class. Load then reads into a record of the class's
  // size instead of asking the element for them.
  bound_ = true;
  type_ = type;
  cls_ = cls;
  slots_.clear();
  // Class 0 binds with no record and no slots.
  if (cls == 0) return;
  const TqdbClass* c = description();
  // This throws when the class cannot be described: there is no database, the database is closed,
  // or the project does not know the number.
  if (!c) throw TqdbException("Unknown class number " + std::to_string(cls));
  record_.assign(size_t(c->record_size), 0);
  // There is one empty slot per attribute; MemberObject fills slots on demand.
  slots_.resize(c->attrs.size());
}

const TqdbClass* s_user_d_Object::description() const {
  if (cls_ <= 0 || !db_ || !db_->IsOpen()) return nullptr;
  return db_->Project().Class(cls_);
}

const TqdbAttr* s_user_d_Object::Attr(int attr_no) const {
  const TqdbClass* c = description();
  if (!c || attr_no < 1 || size_t(attr_no) > c->attrs.size()) return nullptr;
  return &c->attrs[size_t(attr_no) - 1];
}

void s_user_d_Object::Pack(uint8_t* record) const {
  // The record copy is already in stored form, so packing is a raw copy of record_.size() bytes.
  if (!record_.empty()) std::memcpy(record, record_.data(), record_.size());
}

void s_user_d_Object::Unpack(const uint8_t* record) {
  if (!record_.empty()) std::memcpy(record_.data(), record, record_.size());
}

void s_user_d_Object::Load() {
  if (oid_ == kNullOid) return;
  d_Database& db = Db();
  // An unbound object learns its type, class and size from the element itself. Anything that is
  // not an object element ends with an empty record and class 0.
  if (!bound_) {
    slots_.clear();
    type_ = db.ElementType(oid_);
    if (type_ != kTypeObject) {
      cls_ = 0;
      record_.clear();
      return;
    }
    cls_ = db.ElementClass(oid_);
    record_.assign(db.ElementSize(oid_), 0);
    db.ReadElement(oid_, record_.data(), record_.size(), cls_, kTypeObject);
    // Slots are only sized here; none is filled until MemberObject asks for it.
    if (const TqdbClass* c = description()) slots_.resize(c->attrs.size());
    return;
  }
  // A bound object reads with its own type and class. A declined read leaves the record and the
  // slots as they were.
  if (!db.ReadElement(oid_, record_.data(), record_.size(), cls_, type_)) return;
  // Only members that have already been made are refreshed from the new record.
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i]) RefreshSlot(int(i + 1));
}

void s_user_d_Object::RefreshSlot(int attr_no) {
  std::unique_ptr<d_Object>& slot = slots_[size_t(attr_no) - 1];
  const TqdbAttr* a = Attr(attr_no);
  // An attribute number the class lacks drops the slot.
  if (!a) return slot.reset();
  if (IsRefCode(a->code)) {
    // A reference slot is retargeted without loading. If the slot holds some other object, control
    // falls through and the slot is dropped.
    if (auto* r = dynamic_cast<d_Ref*>(slot.get())) return r->SetTargetOnly(OidAt(attr_no));
  } else if (IsElementCode(a->code) || a->code == kAttrStruct) {
    Oid oid = OidAt(attr_no);
    // An element attribute whose OID is now null empties the slot; MemberObject rebuilds it on its
    // next use.
    if (oid == kNullOid) return slot.reset();
    slot->SetOid(oid);
    slot->Load();
    return;
  } else if (auto* v = dynamic_cast<d_Value*>(slot.get())) {
    // A value slot takes the attribute's current value, decoded from the record. A slot that is
    // neither kind is dropped.
    return v->SetValue(ReadAttribute(Db(), *a, record_.data(), record_.size()));
  }
  slot.reset();
}

void s_user_d_Object::Store() {
  // Only an unbound object element is rewritten; a bound one, such as a structure member made by
  // MakeMember, is left alone.
  if (bound_ || type_ != kTypeObject || oid_ == kNullOid) return;
  Db().RewriteElement(oid_, record_.data(), record_.size(), cls_, kTypeObject);
}

void s_user_d_Object::DoDeletePersistent() {
  if (oid_ == kNullOid) return;
  Db().DeleteElement(oid_, cls_, type_);
  SetOid(kNullOid);
}

std::unique_ptr<d_Object> user_d_Object::NewInstance() const {
  // The database's class factory is preferred. When it gives nothing, or there is no database, the
  // base d_Object kind is made.
  if (db_)
    if (std::unique_ptr<d_Object> made = db_->NewObjectForClass(ClassNumber())) return made;
  return d_Object::NewInstance();
}

std::unique_ptr<d_Object> s_user_d_Object::NewInstance() const { return std::make_unique<s_user_d_Object>(db_); }

void s_user_d_Object::AssignTo(d_Object& other) const {
  auto* o = dynamic_cast<s_user_d_Object*>(&other);
  if (!o) return;
  o->type_ = type_;
  o->cls_ = cls_;
  o->bound_ = bound_;
  o->record_ = record_;
  // Slots are not copied: the target gets as many empty ones as the source has, rebuilt from the
  // copied record on demand.
  o->slots_.clear();
  o->slots_.resize(slots_.size());
}

Oid s_user_d_Object::OidAt(int attr_no) const {
  const TqdbAttr* a = Attr(attr_no);
  // Only 4-byte attributes hold OIDs. Schema offsets are 1-based, so offset 5 means bytes 4 to 7
  // of record_. Any other attribute, or one out of range, gives null.
  if (!a || a->width != 4 || size_t(a->offset - 1 + 4) > record_.size()) return kNullOid;
  return GetU32(record_.data() + (a->offset - 1));
}

void s_user_d_Object::SetOidAt(int attr_no, Oid oid) {
  const TqdbAttr* a = Attr(attr_no);
  // Unlike OidAt, an unusable attribute throws here rather than being ignored.
  if (!a || a->width != 4 || size_t(a->offset - 1 + 4) > record_.size())
    throw std::out_of_range("no OID attribute " + std::to_string(attr_no));
  PutU32(record_.data() + (a->offset - 1), oid);
}

std::unique_ptr<d_Object> s_user_d_Object::MakeMember(const TqdbAttr& a) {
  d_Database& db = Db();
  std::unique_ptr<d_Object> m;
  // This is the same 4-byte check as OidAt, applied to the given attribute without looking it up.
  Oid oid = a.width == 4 && size_t(a.offset - 1 + 4) <= record_.size() ? GetU32(record_.data() + (a.offset - 1)) : kNullOid;
  if (IsRefCode(a.code)) {
    auto r = std::make_unique<d_Ref>(&db);
    r->SetTargetOnly(oid);
    r->SetRelationship(a.target_class, a.inverse_attr);
    m = std::move(r);
  } else if (a.code == kAttrStruct) {
    // The structure's class is the one whose definition the parameter names.
    const std::vector<TqdbClass>& classes = db.Project().classes();
    int cls = 0;
    for (size_t i = 0; i < classes.size(); ++i)
      if (classes[i].def_oid == a.param) cls = int(i + 1);
    auto s = std::make_unique<s_user_d_Object>(&db);
    // The object is bound before loading so that the record is read at the structure class's size.
    s->BindToClass(kTypeObject, cls);
    s->SetOid(oid);
    s->Load();
    m = std::move(s);
  } else if (IsElementCode(a.code)) {
    m = MakeMemberObject(db, a, record_.data(), record_.size());
  } else if (std::unique_ptr<d_Value> v = ValueObjectFor(&db, a.code)) {
    v->SetValue(ReadAttribute(db, a, record_.data(), record_.size()));
    m = std::move(v);
  }
  // The result is null when the code matches none of these.
  return m;
}

d_Object* s_user_d_Object::MemberObject(int attr_no) {
  const TqdbAttr* a = Attr(attr_no);
  if (!a) return nullptr;
  // Slots grow when there are fewer than the attribute number, for example when Load found no
  // description.
  if (slots_.size() < size_t(attr_no)) slots_.resize(size_t(attr_no));
  std::unique_ptr<d_Object>& slot = slots_[size_t(attr_no) - 1];
  if (!slot) {
    slot = MakeMember(*a);
    // A code with no member object gives null and leaves the slot empty, so the next call tries
    // again.
    if (!slot) return nullptr;
    // A detached copy: the base OID only, so a list keeps what it read.
    slot->d_Object::SetOid(kNullOid);
    slot->SetOwner(this);
  }
  return slot.get();
}

Variant s_user_d_Object::AttributeValue(int attr_no) const {
  const TqdbAttr* a = Attr(attr_no);
  if (!a) return {};
  // Values are decoded from the record copy on each call, not taken from the slots.
  return ReadAttribute(Db(), *a, record_.data(), record_.size());
}

void s_user_d_Object::SetAttributeValue(int attr_no, const Variant& value) {
  const TqdbAttr* a = Attr(attr_no);
  if (!a) throw std::out_of_range("no attribute " + std::to_string(attr_no));
  // The record is written first; an existing slot is then refreshed from it so that the two agree.
  WriteAttribute(Db(), *a, record_.data(), record_.size(), value);
  if (size_t(attr_no) <= slots_.size() && slots_[size_t(attr_no) - 1]) RefreshSlot(attr_no);
}

std::unique_ptr<s_user_d_Object> s_user_d_Object::MakeTargetObject(const d_Ref& ref) {
  // A null target gives null without reading.
  if (ref.target() == kNullOid) return nullptr;
  auto obj = std::make_unique<s_user_d_Object>(&Db());
  // The target is bound to the class the reference recorded, then loaded at that class's record
  // size.
  obj->BindToClass(kTypeObject, ref.StoredClassNumber());
  obj->SetOid(ref.target());
  obj->Load();
  return obj;
}

void s_user_d_Object::ReplaceMemberObject(int attr_no, std::unique_ptr<d_Object> obj) {
  // Slots are grown here without checking the class, unlike in MemberObject.
  if (attr_no < 1) throw std::out_of_range("no attribute " + std::to_string(attr_no));
  if (slots_.size() < size_t(attr_no)) slots_.resize(size_t(attr_no));
  if (obj) {
    // As in MemberObject, only the base OID is cleared, detaching the object from its element.
    obj->d_Object::SetOid(kNullOid);
    obj->SetOwner(this);
  }
  slots_[size_t(attr_no) - 1] = std::move(obj);
}

std::unique_ptr<d_Object> s_user_d_Object::AsApplicationObject() {
  // The result is null when the database makes no application object for this class number.
  std::unique_ptr<d_Object> obj = Db().NewObjectForClass(cls_);
  if (!obj) return nullptr;
  obj->SetOid(oid_);
  // The buffer takes the larger of the two sizes and is zero-filled, so Unpack never reads past
  // it. Fields beyond the stored record unpack as zero.
  std::vector<uint8_t> record(std::max(obj->RecordSize(), record_.size()), 0);
  if (!record_.empty()) std::memcpy(record.data(), record_.data(), record_.size());
  obj->Unpack(record.data());
  // Unpack and LoadMembers together do the work of Load without a second read of the element.
  obj->LoadMembers();
  return obj;
}

}  // namespace zlt
