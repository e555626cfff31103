/*
 * Turns the stored project description into an in-memory TqdbProject and writes one back out.
 * TqdbProject::Load reads the project record and numbers the class definitions by their list
 * position. It then reads each class with its own attributes, checks the superclass chains and
 * lays out the attributes, inherited ones first. Relationships and allowed targets are resolved
 * last, and each pass relies on the one before it. BuildClassRelations reads the same class
 * records straight through kernel calls and yields only ancestor sets; InstallSchemaRelations
 * registers it for database opens. SchemaBuilder collects classes, attributes, variables and
 * constants, and Write creates the records in an order that lets each one refer to records already
 * made.
 */
#include "engine/schema.h"

#include <algorithm>
#include <map>

#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_kernel.h"

namespace zlt {

using namespace qdbfmt;

namespace {

// Record sizes in bytes of the project, class, attribute, variable and constant records; every
// field offset used below indexes into buffers of exactly these sizes.
constexpr size_t kProjectSize = 28, kClassSize = 17, kAttrSize = 23, kVarSize = 19, kConstSize = 13;
// Class numbers index 256-bit sets with bit 0 unused, so at most 255 classes fit.
constexpr int kMaxClasses = 255;

[[noreturn]] void Broken(const std::string& what) { throw TqdbException("Invalid project description: " + what); }

std::vector<uint8_t> ReadRecord(d_Database& db, Oid oid, int type, size_t size) {
  // The element type is checked first, so a wrong OID in a list becomes a description error
  // instead of a misread record.
  if (db.ElementType(oid) != type) Broken("record " + OidText(oid) + " is not of type " + std::to_string(type));
  std::vector<uint8_t> rec(size);
  db.ReadElement(oid, rec.data(), size, 0, type);
  return rec;
}

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(' ');
  size_t e = s.find_last_not_of(' ');
  // Strips spaces only, at both ends; an empty or all-space text gives an empty string. For "  Ab
  // " b is 2 and e is 3, giving "Ab".
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string ReadText(d_Database& db, Oid oid) {
  // A null OID stands for an absent text and reads as empty without touching the database.
  if (oid == kNullOid) return {};
  d_ChStr text(&db);
  text.SetOid(oid);
  text.Load();
  return Trim(text.value());
}

std::vector<Oid> ListOids(d_Database& db, Oid list_oid) { return ListElementOids(db, list_oid); }

Oid NewText(d_Database& db, const std::string& value) {
  // An empty text is stored as a null OID, the counterpart of ReadText returning empty for null.
  if (value.empty()) return kNullOid;
  d_ChStr text(&db);
  text.SetValue(value);
  text.CreatePersistent();
  return text.oid();
}

Oid NewList(d_Database& db, const std::vector<Oid>& elements) { return NewListOf(db, elements); }

// The element types a reference or list attribute may name as its targets
// by keyword.
bool IsTargetElementType(int type) {
  switch (type) {
    case kTypeChStr: case kTypeDate: case kTypeSMemo: case kTypeList: case kTypeAMemo: case kTypeString: return true;
    default: return false;
  }
}

// The class and every class derived from it (TqdbProject::AllowedClassSet).
std::bitset<256> ClassAndDescendants(const std::vector<TqdbClass>& classes, int cls) {
  std::bitset<256> set;
  // A class number outside 1..size yields an empty set.
  if (cls < 1 || size_t(cls) > classes.size()) return set;
  for (size_t i = 0; i < classes.size(); ++i) {
    // Walk up from class i+1; the chain is bounded by the number of classes.
    int c = int(i + 1);
    // The step limit stops a superclass loop from spinning. With 2 deriving from 1 and 3 from 2,
    // asking for class 1 walks 3, 2, 1 and sets bits 1, 2 and 3.
    for (size_t steps = 0; c != 0 && steps <= classes.size(); ++steps) {
      if (c == cls) {
        set.set(i + 1);
        break;
      }
      // Needs every super to be 0 or a valid class number, which ClassNumbers::Of ensures when
      // classes are read.
      c = classes[size_t(c) - 1].super;
    }
  }
  return set;
}

// ---------------------------------------------------------------- the steps of TqdbProject::Load

struct ProjectRecord {
  std::string name, text;
  Oid class_list = kNullOid, variable_list = kNullOid, constant_list = kNullOid;
};

// Fields read: name at 0, constants list at 8, classes list at 12, variables list at 16, text at
// 20; the list at 4 and the text at 24 are not read.
ProjectRecord ReadProjectRecord(d_Database& db, Oid project) {
  std::vector<uint8_t> rec = ReadRecord(db, project, kTypeProject, kProjectSize);
  ProjectRecord r;
  r.name = ReadText(db, GetU32(&rec[0]));
  r.text = ReadText(db, GetU32(&rec[20]));
  r.class_list = GetU32(&rec[12]);
  r.variable_list = GetU32(&rec[16]);
  r.constant_list = GetU32(&rec[8]);
  return r;
}

// The number of each class definition: its position in the class list.
class ClassNumbers {
 public:
  explicit ClassNumbers(std::vector<Oid> defs) : defs_(std::move(defs)) {
    // Refused here so that every class number fits one byte and the 256-bit sets.
    if (defs_.size() > size_t(kMaxClasses)) Broken("more than 255 classes");
    // A definition listed twice keeps its later position, because the map entry is overwritten.
    for (size_t i = 0; i < defs_.size(); ++i) number_of_[defs_[i]] = int(i + 1);
  }
  const std::vector<Oid>& defs() const { return defs_; }
  // 0 for a null OID; an OID that is no class definition of the list is damage.
  int Of(Oid def) const {
    if (def == kNullOid) return 0;
    auto it = number_of_.find(def);
    if (it == number_of_.end()) Broken("reference to an unknown class definition " + OidText(def));
    return it->second;
  }

 private:
  std::vector<Oid> defs_;
  std::map<Oid, int> number_of_;
};

// The attributes each class declares itself (index class number - 1), and
// the relationships among them, resolved once every class is known.
struct OwnAttributes {
  // An attribute naming an other-side class, kept by position because its target may be a class
  // not read yet.
  struct PendingRelation {
    int cls, attr;  // indexes into `of`
    Oid other_class, inverse_def;
  };
  std::vector<std::vector<TqdbAttr>> of;
  std::vector<PendingRelation> pending;
};

// An attribute record: the attribute as declared, and the other side of its
// relationship (null OIDs when it has none).
struct AttrDef {
  TqdbAttr attr;
  Oid other_class = kNullOid, inverse_def = kNullOid;
};

AttrDef ReadAttrDef(d_Database& db, Oid def) {
  std::vector<uint8_t> r = ReadRecord(db, def, kTypeAttrDef, kAttrSize);
  AttrDef d;
  TqdbAttr& attr = d.attr;
  attr.def_oid = def;
  attr.name = ReadText(db, GetU32(&r[0]));
  // The code is normalized before the length is taken from the parameter: its low 16 bits for a
  // short string, its low byte for an array.
  attr.code = NormalizeTypeCode(r[4]);
  attr.param = GetU32(&r[5]);
  if (attr.code == kAttrShortString) attr.length = int(attr.param & 0xFFFF);
  if (attr.code == kAttrArray) attr.length = int(attr.param & 0xFF);
  attr.comment = ReadText(db, GetU32(&r[9]));
  attr.secret = r[13] != 0;
  attr.direct_type = r[14];
  // The width depends on both the normalized code and the length, so it is computed after both are
  // set.
  attr.width = AttributeWidth(attr.code, attr.length);
  d.other_class = GetU32(&r[15]);
  d.inverse_def = GetU32(&r[19]);
  return d;
}

// The class records in list order (`classes` gets them without their
// attribute lists) with their own attributes.
OwnAttributes ReadClasses(d_Database& db, const ClassNumbers& numbers, std::vector<TqdbClass>& classes) {
  const std::vector<Oid>& class_defs = numbers.defs();
  OwnAttributes own;
  own.of.resize(class_defs.size());
  for (size_t i = 0; i < class_defs.size(); ++i) {
    std::vector<uint8_t> c = ReadRecord(db, class_defs[i], kTypeClassDef, kClassSize);
    TqdbClass cls;
    cls.name = ReadText(db, GetU32(&c[0]));
    cls.kind = c[4];
    cls.def_oid = class_defs[i];
    // Superclass OIDs go through the full list numbered beforehand, so a class may name a
    // superclass listed after it.
    cls.super = numbers.Of(GetU32(&c[5]));
    cls.comment = ReadText(db, GetU32(&c[13]));
    for (Oid a : ListOids(db, GetU32(&c[9]))) {
      AttrDef d = ReadAttrDef(db, a);
      // The index is taken before the push, so it is exactly the position the attribute is about
      // to occupy.
      if (d.other_class) own.pending.push_back({int(i), int(own.of[i].size()), d.other_class, d.inverse_def});
      own.of[i].push_back(std::move(d.attr));
    }
    classes.push_back(std::move(cls));
  }
  return own;
}

// A superclass chain must end: a loop is damage.
void CheckSuperclassChains(const std::vector<TqdbClass>& classes) {
  for (size_t i = 0; i < classes.size(); ++i) {
    int c = classes[i].super;
    // A chain without repeats visits each class at most once, so more steps than classes can only
    // mean a loop.
    for (size_t steps = 0; c != 0; ++steps) {
      if (steps > classes.size()) Broken("superclass loop at class " + classes[i].name);
      c = classes[size_t(c) - 1].super;
    }
  }
}

// The attributes of class `number`: the inherited ones first (recursively),
// then its own.
std::vector<TqdbAttr> AllAttributes(const OwnAttributes& own, const std::vector<TqdbClass>& classes, int number) {
  std::vector<TqdbAttr> out;
  // The recursion ends only because CheckSuperclassChains has already rejected loops.
  int super = classes[size_t(number) - 1].super;
  if (super) {
    out = AllAttributes(own, classes, super);
    for (TqdbAttr& a : out) a.inherited = true;
  }
  for (const TqdbAttr& a : own.of[size_t(number) - 1]) out.push_back(a);
  return out;
}

// Every class's attribute list with offsets (packed from 1) and its record size.
void LayOutAttributes(const OwnAttributes& own, std::vector<TqdbClass>& classes) {
  for (size_t i = 0; i < classes.size(); ++i) {
    TqdbClass& cls = classes[i];
    cls.attrs = AllAttributes(own, classes, int(i + 1));
    // Offsets start at 1 and follow without gaps; widths 4, 2 and 8 give offsets 1, 5 and 7, and a
    // record_size of 14.
    int offset = 1;
    for (TqdbAttr& a : cls.attrs) {
      a.offset = offset;
      offset += a.width;
    }
    cls.record_size = offset - 1;
  }
}

// Relationship targets and inverse attribute numbers.
void ResolveRelationships(const ClassNumbers& numbers, const OwnAttributes& own, std::vector<TqdbClass>& classes) {
  for (const OwnAttributes::PendingRelation& r : own.pending) {
    // An unknown other-class OID raises a description error through Of.
    int target = numbers.Of(r.other_class);
    int inverse = 0;
    // The inverse number is a position in the target's full attribute list, inherited ones
    // included, so LayOutAttributes must have run; an inverse that is not found leaves 0.
    if (r.inverse_def && target) {
      const std::vector<TqdbAttr>& attrs = classes[size_t(target) - 1].attrs;
      for (size_t k = 0; k < attrs.size(); ++k)
        if (attrs[k].def_oid == r.inverse_def) inverse = int(k + 1);
    }
    // The attribute appears in its class and, inherited, in every class below.
    for (TqdbClass& cls : classes)
      for (TqdbAttr& a : cls.attrs)
        if (a.def_oid == own.of[size_t(r.cls)][size_t(r.attr)].def_oid) {
          a.target_class = target;
          a.inverse_attr = inverse;
        }
  }
}

// The allowed targets of references and lists: a direct element type (with
// its class for objects), else the classes and element type keywords of the
// name list its parameter holds; no list allows any class.
void ResolveAllowedTargets(d_Database& db, const ClassNumbers& numbers, std::vector<TqdbClass>& classes) {
  for (TqdbClass& cls : classes) {
    for (TqdbAttr& a : cls.attrs) {
      if (a.direct_type) {
        a.allowed_type = a.direct_type;
        // For object targets the parameter holds a class definition OID, and the allowed set is
        // that class with its descendants.
        if (a.direct_type == kTypeObject) a.allowed = ClassAndDescendants(classes, numbers.Of(a.param));
        continue;
      }
      if (!IsRefCode(a.code) && a.code != kAttrList) continue;
      // A reference or list without a name list accepts any class.
      if (a.param == kNullOid) {
        a.any_class = true;
        continue;
      }
      for (Oid name_oid : ListOids(db, a.param)) {
        std::string name = ReadText(db, name_oid);
        bool matched = false;
        for (size_t k = 0; k < classes.size(); ++k)
          if (SameTextCp1251(classes[k].name, name)) {
            a.allowed |= ClassAndDescendants(classes, int(k + 1));
            matched = true;
          }
        if (!matched) {
          // Other names are element type keywords, of the kinds a reference
          // or list may hold.
          int type = ElementTypeOfKeyword(name);
          // A keyword for any other element type is ignored; if several valid keywords appear, the
          // last one listed wins.
          if (IsTargetElementType(type)) a.allowed_type = type;
        }
      }
    }
  }
}

// The stored roots among the variables; other variables are left out.
std::vector<TqdbVar> ReadVariables(d_Database& db, Oid list) {
  // Byte 9 is the stored-root flag, so positions in the result are not positions in the stored
  // list.
  std::vector<TqdbVar> vars;
  for (Oid v : ListOids(db, list)) {
    std::vector<uint8_t> r = ReadRecord(db, v, kTypeVarDef, kVarSize);
    if (!r[9]) continue;  // only stored roots
    TqdbVar var;
    var.name = ReadText(db, GetU32(&r[0]));
    var.code = NormalizeTypeCode(r[4]);
    var.param = GetU32(&r[5]);
    var.root_name = ReadText(db, GetU32(&r[10]));
    var.text = ReadText(db, GetU32(&r[14]));
    var.direct_type = r[18];
    vars.push_back(std::move(var));
  }
  return vars;
}

std::vector<TqdbConst> ReadConstants(d_Database& db, Oid list) {
  std::vector<TqdbConst> consts;
  // Constants are kept in list order with no filtering; the value at 9 is a signed 32-bit integer.
  for (Oid k : ListOids(db, list)) {
    std::vector<uint8_t> r = ReadRecord(db, k, kTypeConstDef, kConstSize);
    TqdbConst c;
    c.name = ReadText(db, GetU32(&r[0]));
    c.text = ReadText(db, GetU32(&r[4]));
    c.kind = r[8];
    c.value = GetI32(&r[9]);
    consts.push_back(std::move(c));
  }
  return consts;
}

}  // namespace

// Object-coded and reference types hold a 4-byte OID in the record. A short string takes a length
// byte plus its characters, so length 20 gives 21 bytes.
int AttributeWidth(int code, int length) {
  switch (NormalizeTypeCode(code)) {
    case kAttrByte: case kAttrBoolean: case kAttrChar: return 1;
    case kAttrInt16: case kAttrUInt16: return 2;
    case kAttrInt32: case kAttrUInt32: case kAttrFloat: return 4;
    case kAttrLongText: case kAttrString: case kAttrTextArray: case kAttrArray: case kAttrChStr: case kAttrDate:
    case kAttrMemo: case kAttrRef: case kAttrList: case kAttrStruct: case kAttrInverseRef: case kAttrAMemo:
    case kAttrStructRef: case kAttrExpression: return 4;  // an OID
    case kAttrDouble: case kAttrDateTime: case kAttrInt64: return 8;
    case kAttrShortString: return length + 1;
    case kAttrDateText: return 11;
    default: return 0;
  }
}

// Scalar and object codes overlap: string, text, date, reference, inverse reference and expression
// codes are in both lists.
bool IsScalarTypeCode(int code) {
  switch (NormalizeTypeCode(code)) {
    case kAttrInt16: case kAttrByte: case kAttrUInt16: case kAttrInt32: case kAttrBoolean: case kAttrDouble:
    case kAttrLongText: case kAttrString: case kAttrChar: case kAttrShortString: case kAttrDateText: case kAttrChStr:
    case kAttrDate: case kAttrRef: case kAttrInverseRef: case kAttrFloat: case kAttrDateTime: case kAttrUInt32:
    case kAttrExpression: case kAttrInt64: return true;
    default: return false;
  }
}

bool IsObjectTypeCode(int code) {
  switch (NormalizeTypeCode(code)) {
    case kAttrString: case kAttrTextArray: case kAttrArray: case kAttrChStr: case kAttrDate: case kAttrMemo:
    case kAttrRef: case kAttrList: case kAttrStruct: case kAttrInverseRef: case kAttrAMemo: case kAttrStructRef:
    case kAttrExpression: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- the project model

const TqdbClass* TqdbProject::Class(int number) const {
  // Class numbers count from 1; 0 or any number past the last class gives null.
  return number >= 1 && size_t(number) <= classes_.size() ? &classes_[size_t(number) - 1] : nullptr;
}

// Uses byte-exact ==, unlike the SameTextCp1251 matching of allowed targets; the first class with
// the name wins.
int TqdbProject::ClassByName(const std::string& name) const {
  for (size_t i = 0; i < classes_.size(); ++i)
    if (classes_[i].name == name) return int(i + 1);
  return 0;
}

int TqdbProject::AttrByName(int cls, const std::string& name) const {
  const TqdbClass* c = Class(cls);
  if (!c) return 0;
  for (size_t i = 0; i < c->attrs.size(); ++i)
    if (c->attrs[i].name == name) return int(i + 1);
  return 0;
}

std::bitset<256> TqdbProject::AllowedClassSet(int cls) const { return ClassAndDescendants(classes_, cls); }

// A root is an allowed class whose superclass is 0 or outside the set. With 2 deriving from 1 and
// 3 from 2, the set {2,3} has the single root 2 and equals AllowedClassSet(2), giving 2. The set
// {1,3} has roots 1 and 3, giving 0. An empty set also gives 0.
int TqdbProject::SingleRootClass(const std::bitset<256>& allowed) const {
  int root = 0, roots = 0;
  for (size_t c = 1; c < allowed.size(); ++c) {
    if (!allowed.test(c)) continue;
    const TqdbClass* k = Class(int(c));
    const int super = k ? k->super : 0;
    if (super == 0 || !allowed.test(size_t(super))) {
      root = int(c);
      ++roots;
    }
  }
  return roots == 1 && AllowedClassSet(root) == allowed ? root : 0;
}

ClassRelations TqdbProject::Relations() const {
  ClassRelations rel;
  for (size_t i = 0; i < classes_.size(); ++i) {
    int c = classes_[i].super;
    // Each class gets every ancestor up its chain; the step limit ends a loop at the class count.
    for (size_t steps = 0; c != 0 && steps < classes_.size(); ++steps) {
      rel.AddAncestor(int(i + 1), c);
      c = classes_[size_t(c) - 1].super;
    }
  }
  return rel;
}

std::unique_ptr<TqdbProject> TqdbProject::Load(d_Database& db) {
  auto p = std::make_unique<TqdbProject>();
  Oid project = KernelGetProject(db.db_handle(), db.user_handle());
  // A database without a project record yields an empty project, not an error.
  if (project == kNullOid) return p;
  const ProjectRecord rec = ReadProjectRecord(db, project);
  p->name_ = rec.name;
  p->text_ = rec.text;
  // The order of the next calls matters: layout needs checked chains, and relationships need
  // laid-out lists to number their inverse attributes.
  const ClassNumbers numbers(ListOids(db, rec.class_list));
  const OwnAttributes own = ReadClasses(db, numbers, p->classes_);
  CheckSuperclassChains(p->classes_);
  LayOutAttributes(own, p->classes_);
  ResolveRelationships(numbers, own, p->classes_);
  ResolveAllowedTargets(db, numbers, p->classes_);
  p->vars_ = ReadVariables(db, rec.variable_list);
  p->consts_ = ReadConstants(db, rec.constant_list);
  return p;
}

// ---------------------------------------------------------------- relation sets at open

std::unique_ptr<ClassRelations> BuildClassRelations(int db, int user) {
  // Unlike Load, every failure here returns null instead of raising, and only class numbers and
  // superclasses are read.
  Oid project = KernelGetProject(db, user);
  if (project == kNullOid || KernelElementInfo(db, user, project).type != kTypeProject) return nullptr;
  uint8_t rec[kProjectSize];
  KernelRead(db, user, project, kTypeProject, 0, rec, sizeof rec);
  Oid list = GetU32(rec + 12);
  if (list == kNullOid || KernelElementInfo(db, user, list).type != kTypeList) return nullptr;
  uint8_t header[16];
  // The header's first word is the first node's OID; each node holds its element at 4 and the next
  // node at 8.
  KernelRead(db, user, list, kTypeList, 0, header, sizeof header);
  std::vector<Oid> defs;
  Oid node = GetU32(header);
  // Bounded: class numbers are one byte.
  while (node != kNullOid && defs.size() < size_t(kMaxClasses) + 1) {
    if (KernelElementInfo(db, user, node).type != kTypeListNode) return nullptr;
    uint8_t n[16];
    KernelRead(db, user, node, kTypeListNode, 0, n, sizeof n);
    defs.push_back(GetU32(n + 4));
    node = GetU32(n + 8);
  }
  std::map<Oid, int> number_of;
  // A definition listed twice takes its later position, as in ClassNumbers.
  for (size_t i = 0; i < defs.size(); ++i) number_of[defs[i]] = int(i + 1);
  std::vector<int> super(defs.size() + 1, 0);
  for (size_t i = 0; i < defs.size(); ++i) {
    if (KernelElementInfo(db, user, defs[i]).type != kTypeClassDef) return nullptr;
    uint8_t c[kClassSize];
    KernelRead(db, user, defs[i], kTypeClassDef, 0, c, sizeof c);
    auto it = number_of.find(GetU32(c + 5));
    // An unknown or null superclass OID becomes 0, so the class counts as a root instead of being
    // rejected.
    super[i + 1] = it == number_of.end() ? 0 : it->second;
  }
  auto rel = std::make_unique<ClassRelations>();
  for (size_t i = 1; i < super.size(); ++i) {
    int c = super[i];
    // Chains are cut after as many steps as there are entries, so even a superclass loop ends.
    for (size_t steps = 0; c != 0 && steps < super.size(); ++steps) {
      rel->AddAncestor(int(i), c);
      c = super[size_t(c)];
    }
  }
  return rel;
}

void InstallSchemaRelations() {
  // Installed again at every database open: cheap, and a test or tool that
  // swapped the builder out cannot leave later opens without it.
  SetClassRelationBuilder([](int db, int user) -> std::unique_ptr<ClassRelations> {
    try {
      return BuildClassRelations(db, user);
    } catch (...) {
      return nullptr;  // a damaged schema is reported when it is read
    }
  });
}

// ---------------------------------------------------------------- builder

int SchemaBuilder::AddClass(const std::string& name, int super, int kind, const std::string& comment) {
  // Numbers follow insertion order from 1, the position each class will take in the stored class
  // list.
  classes_.push_back(ClassDef{name, super, kind, comment, {}});
  return int(classes_.size());
}

// at() throws std::out_of_range for a class number that was never added.
void SchemaBuilder::AddAttribute(int cls, Attr attr) { classes_.at(size_t(cls) - 1).attrs.push_back(std::move(attr)); }

void SchemaBuilder::AddVariable(Var var) { vars_.push_back(std::move(var)); }

void SchemaBuilder::AddConstant(TqdbConst c) { consts_.push_back(std::move(c)); }

void SchemaBuilder::Write(d_Database& db, const std::string& project_name) {
  // 1. Class records first: attributes and superclasses refer to them.
  std::vector<Oid> class_oid;
  for (const ClassDef& c : classes_) {
    // Superclass and attribute list stay zero here and are filled in once every class has an OID.
    uint8_t rec[kClassSize] = {};
    PutU32(rec, NewText(db, c.name));
    rec[4] = uint8_t(c.kind);
    PutU32(rec + 13, NewText(db, c.comment));
    class_oid.push_back(db.CreateElement(rec, sizeof rec, 0, kTypeClassDef));
  }
  // Numbers outside 1..count, 0 included, map to a null OID.
  auto def_of = [&](int number) { return number >= 1 && size_t(number) <= class_oid.size() ? class_oid[size_t(number) - 1] : kNullOid; };
  // 2. Attributes, each class's own list, then the superclass links.
  std::vector<std::vector<Oid>> attr_oid(classes_.size());
  for (size_t i = 0; i < classes_.size(); ++i) {
    for (const Attr& a : classes_[i].attrs) {
      uint8_t rec[kAttrSize] = {};
      PutU32(rec, NewText(db, a.name));
      rec[4] = uint8_t(a.code);
      Oid param = kNullOid;
      // The parameter holds the length for short strings and arrays, and the class definition for
      // structures and direct object targets. Otherwise it holds a new list of target names, or
      // stays null when there are none.
      if (a.code == kAttrShortString) param = uint32_t(a.length & 0xFFFF);
      else if (a.code == kAttrArray) param = uint32_t(a.length & 0xFF);
      else if (a.code == kAttrStruct || a.direct_type == kTypeObject) param = def_of(a.target_class);
      else if (!a.target_names.empty()) {
        std::vector<Oid> names;
        for (const std::string& n : a.target_names) names.push_back(NewText(db, n));
        param = NewList(db, names);
      }
      PutU32(rec + 5, param);
      PutU32(rec + 9, NewText(db, a.comment));
      rec[13] = a.secret ? 1 : 0;
      rec[14] = uint8_t(a.direct_type);
      // The inverse field at 19 stays null in this pass, since the other side's attribute may not
      // exist yet.
      PutU32(rec + 15, def_of(a.relation_class));
      attr_oid[i].push_back(db.CreateElement(rec, sizeof rec, 0, kTypeAttrDef));
    }
    uint8_t rec[kClassSize];
    // The class record is read back so its name, kind and comment survive the rewrite that adds
    // the superclass link and attribute list.
    db.ReadElement(class_oid[i], rec, sizeof rec, 0, kTypeClassDef);
    PutU32(rec + 5, def_of(classes_[i].super));
    PutU32(rec + 9, NewList(db, attr_oid[i]));
    db.RewriteElement(class_oid[i], rec, sizeof rec, 0, kTypeClassDef);
  }
  // 3. Inverse attributes, now that every attribute record exists.
  for (size_t i = 0; i < classes_.size(); ++i) {
    for (size_t k = 0; k < classes_[i].attrs.size(); ++k) {
      const Attr& a = classes_[i].attrs[k];
      // Inverses are found by name among the other class's own attributes; if several share the
      // name, the last one rewritten wins.
      if (a.inverse.empty() || a.relation_class < 1 || size_t(a.relation_class) > classes_.size()) continue;
      const ClassDef& other = classes_[size_t(a.relation_class) - 1];
      for (size_t m = 0; m < other.attrs.size(); ++m) {
        if (other.attrs[m].name != a.inverse) continue;
        uint8_t rec[kAttrSize];
        db.ReadElement(attr_oid[i][k], rec, sizeof rec, 0, kTypeAttrDef);
        PutU32(rec + 19, attr_oid[size_t(a.relation_class) - 1][m]);
        db.RewriteElement(attr_oid[i][k], rec, sizeof rec, 0, kTypeAttrDef);
      }
    }
  }
  // 4. Variables and constants.
  std::vector<Oid> var_oid;
  for (const Var& v : vars_) {
    uint8_t rec[kVarSize] = {};
    PutU32(rec, NewText(db, v.name));
    rec[4] = uint8_t(v.code);
    PutU32(rec + 5, (v.code == kAttrStruct || v.direct_type == kTypeObject) ? def_of(v.target_class) : kNullOid);
    // The stored-root flag is set exactly when a root name is given, which is the flag Load uses
    // to keep the variable.
    rec[9] = v.root_name.empty() ? 0 : 1;
    PutU32(rec + 10, NewText(db, v.root_name));
    PutU32(rec + 14, NewText(db, v.text));
    rec[18] = uint8_t(v.direct_type);
    var_oid.push_back(db.CreateElement(rec, sizeof rec, 0, kTypeVarDef));
  }
  std::vector<Oid> const_oid;
  for (const TqdbConst& c : consts_) {
    uint8_t rec[kConstSize] = {};
    PutU32(rec, NewText(db, c.name));
    PutU32(rec + 4, NewText(db, c.text));
    rec[8] = uint8_t(c.kind);
    PutI32(rec + 9, c.value);
    const_oid.push_back(db.CreateElement(rec, sizeof rec, 0, kTypeConstDef));
  }
  // 5. The project record, named in the header.
  uint8_t rec[kProjectSize] = {};
  PutU32(rec, NewText(db, project_name));
  // The list at offset 4 is always written as a new empty list.
  PutU32(rec + 4, NewList(db, {}));
  PutU32(rec + 8, NewList(db, const_oid));
  PutU32(rec + 12, NewList(db, class_oid));
  PutU32(rec + 16, NewList(db, var_oid));
  Oid project = db.CreateElement(rec, sizeof rec, 0, kTypeProject);
  // The header names the project only once every record exists, and then the kernel rebuilds its
  // relation sets from the new class records.
  KernelSetProject(db.db_handle(), db.user_handle(), project);
  KernelRebuildRelations(db.db_handle(), db.user_handle());
  db.ForgetProject();
}

}  // namespace zlt
