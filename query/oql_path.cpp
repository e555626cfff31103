/*
 * Turns the names of an OQL attribute path into steps resolved against the schema, then reads
 * those steps from the elements a query visits. ResolveStep builds a TAttrStep from the class or
 * structure description reached so far, recording the step's kind, the class a hop leads to and,
 * for lists, what their elements are. StepOid and ReadStep read one step from a generic object's
 * record, an application instance or a structure result, choosing by dynamic_cast. TPathWalker
 * chains them: Follow loads each hop into a reusable object per step, and Value reads the last
 * step from the object reached, turning any std::exception into no value.
 */
#include "query/oql_path.h"

#include <cstdint>

#include "base/datetime.h"
#include "base/le_bytes.h"
#include "engine/attr_type.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/schema_attr.h"
#include "engine/text_reader.h"
#include "engine/user_object.h"
#include "query/oql_errors.h"
#include "query/v_collection.h"

namespace zlt {

using namespace qdbfmt;
namespace {

// Attributes whose record slot holds the OID of the object they name.
bool IsOidCode(int code) { return IsRefCode(code) || code == kAttrList || code == kAttrStruct; }
// Texts kept in their own elements, by the OID in the record.
bool IsTextElementCode(int code) {
  switch (code) {
    case kAttrLongText: case kAttrString: case kAttrTextArray: case kAttrChStr: case kAttrDate: case kAttrMemo:
    case kAttrAMemo:
      return true;
    default: return false;
  }
}

// Turns a read Variant into a query value. For the two date codes a text goes through
// TryParseDateTime, so an accepted text becomes a Date value and an empty or unparsable one
// becomes the default TqdValue, the empty result the header promises.
TqdValue ValueOf(const Variant& v, int code) {
  if ((code == kAttrDateText || code == kAttrDate) && v.Is(Variant::Kind::kText)) {
    // Dates kept as "dd.mm.yyyy" texts compare as dates.
    TDateTime d = 0;
    if (v.AsText().empty() || !TryParseDateTime(v.AsText(), d)) return TqdValue();
    return TqdValue::Date(d);
  }
  return TqdValue(v);
}

// A text attribute of an application instance read from its own element.
Variant ReadTextElement(d_Database& db, const TqdbAttr& attr, Oid oid) {
  // Offsets count from 1 here (StepOid reads at offset - 1), so offset 1 points ReadAttribute at
  // byte 0, where PutU32 writes the OID into a four-byte record built only for this read.
  TqdbAttr at_start = attr;
  at_start.offset = 1;
  uint8_t record[4];
  PutU32(record, oid);
  return ReadAttribute(db, at_start, record, sizeof record);
}

[[noreturn]] void NoSuchAttribute() { throw TOQLError("Undeclared identifier"); }

}  // namespace

// Without a schema attribute the step is a structure field and hops only when its kind is object.
// kAttrList is not a hop, so list attributes fall to IsList instead.
bool TAttrStep::IsHop() const {
  if (!attr) return kind == ExpKind::kObject;
  return IsRefCode(code) || code == kAttrStruct;
}

// The code is normalised before the switch; any code not listed, such as an array or expression,
// yields kUnknown.
ExpKind KindOfCode(int code) {
  switch (NormalizeTypeCode(code)) {
    case kAttrInt16: case kAttrByte: case kAttrUInt16: case kAttrInt32: case kAttrUInt32: case kAttrInt64:
      return ExpKind::kInteger;
    case kAttrBoolean: return ExpKind::kBoolean;
    case kAttrDouble: case kAttrFloat: return ExpKind::kReal;
    case kAttrDateTime: return ExpKind::kDateTime;
    case kAttrDateText: case kAttrDate: return ExpKind::kDate;
    case kAttrLongText: case kAttrString: case kAttrChar: case kAttrShortString: case kAttrTextArray: case kAttrChStr:
    case kAttrMemo: case kAttrAMemo:
      return ExpKind::kString;
    case kAttrRef: case kAttrStruct: case kAttrInverseRef: case kAttrStructRef: return ExpKind::kObject;
    case kAttrList: return ExpKind::kCollection;
    default: return ExpKind::kUnknown;
  }
}

// The allowed-class set wins over the element type. One root class gives objects of that class;
// several unrelated ones give the object type with cls left 0. A list open to any class, or with
// allowed_type 0, keeps the default description.
TElemDesc ListElements(d_Database& db, const TqdbAttr& attr) {
  TElemDesc d;
  if (attr.allowed.any()) {
    if (int cls = db.Project().SingleRootClass(attr.allowed)) {
      d.type = kTypeObject;
      d.cls = cls;
    } else {
      d.type = kTypeObject;  // objects of several unrelated classes
    }
  } else if (!attr.any_class && attr.allowed_type != 0) {
    d.type = attr.allowed_type;
  }
  return d;
}

// An embedded structure's class is the one whose def_oid equals param; class numbers count from 1,
// so index 0 returns 1, and 0 means no class matched.
int TargetClass(d_Database& db, const TqdbAttr& attr) {
  const TqdbProject& project = db.Project();
  if (NormalizeTypeCode(attr.code) == kAttrStruct) {
    const std::vector<TqdbClass>& classes = project.classes();
    for (size_t i = 0; i < classes.size(); ++i)
      if (classes[i].def_oid == attr.param) return int(i + 1);
    return 0;
  }
  if (attr.allowed.any()) return project.SingleRootClass(attr.allowed);
  return attr.target_class;
}

// A result collection carries its own description, which may include structure fields. Other
// collections are described by their in-memory typing, and a nonzero element class forces the
// object type.
TElemDesc CollectionElements(const d_Collection& collection) {
  if (const auto* v = dynamic_cast<const v_d_Collection*>(&collection)) return v->element_desc();
  TElemDesc d;
  d.type = collection.element_type();
  d.cls = collection.element_class();
  if (d.cls != 0) d.type = kTypeObject;
  return d;
}

// On a structure the name is looked up among the fields; attr stays null and code 0, which is how
// every later read recognises a field. Otherwise the elements must be objects of a known project
// class, and the attribute's normalised code fixes the kind, the class a hop reaches, or the
// list's element description.
TAttrStep ResolveStep(d_Database& db, const TElemDesc& from, const std::string& name) {
  TAttrStep step;
  step.name = name;
  if (from.IsStruct()) {
    step.number = from.fields->FieldNumber(name);
    if (step.number == 0) throw TOQLError("Undeclared identifier --> " + name);
    // FieldNumber counts from 1 with 0 for none, hence the index number - 1 after the check above.
    const TStructField& f = from.fields->fields[size_t(step.number) - 1];
    step.kind = f.kind;
    step.reached = f.desc;
    // A list carried by a field is walked with its elements' types asked one by one.
    if (f.kind == ExpKind::kCollection) step.list_elems = TElemDesc{};
    return step;
  }
  const TqdbProject& project = db.Project();
  const TqdbClass* cls = from.type == kTypeObject ? project.Class(from.cls) : nullptr;
  if (!cls) throw TOQLError("Attr does not exist");
  step.number = project.AttrByName(from.cls, name);
  if (step.number == 0) throw TOQLError("Undeclared identifier --> " + name);
  step.attr = &cls->attrs[size_t(step.number) - 1];
  step.code = NormalizeTypeCode(step.attr->code);
  step.kind = KindOfCode(step.code);
  if (step.IsHop()) {
    step.reached.type = kTypeObject;
    step.reached.cls = TargetClass(db, *step.attr);
  } else if (step.IsList()) {
    step.reached.type = kTypeList;
    step.list_elems = ListElements(db, *step.attr);
  }
  return step;
}

// A field gives the OID its value holds. An attribute that is neither OID-coded nor a separately
// kept text yields kNullOid without reading. A generic object supplies the four bytes at offset -
// 1 of its raw record (offset 5 reads bytes 4 to 7); an application instance answers through
// RecordOid; any other object raises.
Oid StepOid(d_Object& obj, const TAttrStep& step) {
  if (!step.attr) {
    auto* s = dynamic_cast<v_d_Struct*>(&obj);
    if (!s || step.number > s->FieldCount()) NoSuchAttribute();
    return s->FieldAt(step.number).value.ObjectOid();
  }
  if (!IsOidCode(step.code) && !IsTextElementCode(step.code)) return kNullOid;
  if (auto* g = dynamic_cast<s_user_d_Object*>(&obj)) {
    const std::vector<uint8_t>& record = g->record();
    const size_t at = size_t(step.attr->offset - 1);
    // Offset is tested first, because a value below 1 would make at wrap around to a huge index.
    if (step.attr->offset < 1 || at + 4 > record.size()) NoSuchAttribute();
    return GetU32(record.data() + at);
  }
  if (auto* u = dynamic_cast<user_d_Object*>(&obj)) {
    if (step.number > u->AttributeCount()) NoSuchAttribute();
    return u->RecordOid(step.number);
  }
  NoSuchAttribute();
}

// The order matters: kAttrList is also an OID code, so the list branch must come before the
// reference branch, or a list would come back as a bare reference.
TqdValue ReadStep(d_Database& db, d_Object& obj, const TAttrStep& step) {
  if (!step.attr) {
    auto* s = dynamic_cast<v_d_Struct*>(&obj);
    if (!s || step.number > s->FieldCount()) NoSuchAttribute();
    return s->FieldAt(step.number).value;
  }
  if (step.IsList()) {
    // A list object is returned even for a null OID, then empty; only a nonzero OID is loaded.
    auto list = std::make_shared<d_List>(&db);
    const Oid oid = StepOid(obj, step);
    if (oid != kNullOid) {
      list->SetOid(oid);
      list->Load();
    }
    // In memory only: a read never rewrites the stored header.
    if (step.list_elems.type != 0) list->d_Collection::SetElementTyping(step.list_elems.type, step.list_elems.cls);
    return TqdValue::Object(std::move(list));
  }
  if (IsOidCode(step.code)) return TqdValue::Reference(StepOid(obj, step));
  if (auto* g = dynamic_cast<s_user_d_Object*>(&obj)) {
    // The step's own attribute description: no schema look-up per read.
    const std::vector<uint8_t>& record = g->record();
    return ValueOf(ReadAttribute(db, *step.attr, record.data(), record.size()), step.code);
  }
  if (auto* u = dynamic_cast<user_d_Object*>(&obj)) {
    if (step.number > u->AttributeCount()) NoSuchAttribute();
    Variant v = u->AttributeValue(step.number);
    // Texts held as member objects are read from their elements.
    if (v.IsUnassigned() && IsTextElementCode(step.code))
      v = ReadTextElement(db, *step.attr, u->RecordOid(step.number));
    return ValueOf(v, step.code);
  }
  NoSuchAttribute();
}

// ---------------------------------------------------------------- TPathWalker

TPathWalker::TPathWalker(d_Database& db, std::vector<TAttrStep> steps)
    : db_(db), steps_(std::move(steps)), hops_(steps_.size()) {}
TPathWalker::~TPathWalker() = default;

// Each attribute step reads an OID from the current object and loads it into that step's own
// s_user_d_Object, created once and bound to the reached class when it is known. Later walks reuse
// it through SetOid and Load, overwriting what an earlier walk returned. A field step takes the
// object the field holds. A null OID or a null field object ends the walk with null.
d_Object* TPathWalker::Follow(d_Object& start, size_t count) {
  d_Object* obj = &start;
  for (size_t i = 0; i < count && i < steps_.size(); ++i) {
    const TAttrStep& step = steps_[i];
    if (!step.attr) {
      // A field of a structure result holds its object.
      auto* s = dynamic_cast<v_d_Struct*>(obj);
      if (!s || step.number > s->FieldCount()) NoSuchAttribute();
      obj = s->FieldAt(step.number).value.object().get();
      if (!obj) return nullptr;
      continue;
    }
    const Oid oid = StepOid(*obj, step);
    if (oid == kNullOid) return nullptr;
    std::unique_ptr<s_user_d_Object>& hop = hops_[i];
    if (!hop) {
      hop = std::make_unique<s_user_d_Object>(&db_);
      if (step.reached.cls != 0) hop->BindToClass(kTypeObject, step.reached.cls);
    }
    hop->SetOid(oid);
    hop->Load();
    obj = hop.get();
  }
  return obj;
}

std::optional<TqdValue> TPathWalker::Value(d_Object& start) {
  if (steps_.empty()) return std::nullopt;
  try {
    // All steps but the last are hops; steps_ is not empty here, so size() - 1 does not wrap.
    d_Object* obj = Follow(start, steps_.size() - 1);
    if (!obj) return std::nullopt;
    const TAttrStep& last = steps_.back();
    // Long texts and strings on a generic object are read by OID through a single TextReader made
    // on first need, into text_, which every call reuses.
    const bool text_element = last.code == kAttrLongText || last.code == kAttrString;
    if (last.attr && text_element && dynamic_cast<s_user_d_Object*>(obj)) {
      // A text of a stored element (a programme's description in a search):
      // read through the walker's own reader, as ReadStep would read it.
      if (!texts_) texts_ = std::make_unique<TextReader>(db_);
      texts_->Read(StepOid(*obj, last), text_);
      return TqdValue::String(text_);
    }
    return ReadStep(db_, *obj, last);
  } catch (const std::exception&) {
    // An element that cannot be read is not selected.
    return std::nullopt;
  }
}

}  // namespace zlt
