#pragma once
// TsqlAttrProcessor: the resolver of an SQL condition (exp_nodes.h). Names
// are the attributes of one class of the database's schema (compared
// exactly); the functions SIZE, LIKE and D_ADDR (compared after
// upper-casing). Values are read from the record of the current object,
// which LoadObject copies into a buffer of the class's record size.
//
// Attribute values by type (engine/attr_type.h, docs/OBJECT_MODEL.md):
//   kAttrInt16, kAttrByte, kAttrUInt16,     integer
//   kAttrInt32, kAttrUInt32
//   kAttrDouble                             real
//   kAttrBoolean                            boolean
//   kAttrChar                               text of the one character ("" for none)
//   kAttrLongText, kAttrString, kAttrChStr, the separately stored text, "" for a null OID
//   kAttrDate
//   kAttrShortString                        the inline string, deciphered with the access word
//   kAttrDateText                           the inline fixed-length text
//   kAttrDateTime                           date (static kind date-time)
//   kAttrTextArray, kAttrMemo               the memo's lines, each followed by "?"
//   kAttrAMemo                              the byte memo as text (kind byte 0; else empty)
//   kAttrRef, kAttrStruct, kAttrInverseRef, reference value (static kind object)
//   kAttrStructRef
//   kAttrList                               reference value of the list (static kind collection)
//   anything else (kAttrArray, kAttrFloat,  empty value (static kind empty)
//   kAttrExpression, kAttrInt64)
//
// The class is fixed before a condition is parsed: the variables handed to
// a tree belong to the class. Not thread-safe; one query at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/oid.h"
#include "engine/schema.h"
#include "query/exp_nodes.h"

namespace zlt {

class d_Database;

// SIZE(list attribute): the number of elements of the list (0 for a null
// list); nothing when the argument is no list.
class TsqlSizeFun : public TExpFunction {};
// LIKE(value, pattern): Like (like_match.h) of the two text forms; empty
// when either value is empty.
class TsqlLikeFun : public TExpFunction {};
// D_ADDR(a, b): b * 65536 + (a mod 65536), the low 16 bits of each: an
// object identifier from the two numbers of its text form "(a,b)".
class TsqlIndexFun : public TExpFunction {};

class TsqlAttrProcessor : public TVarProcessor {
 public:
  // `project` is the schema description of `db`; both must outlive this.
  TsqlAttrProcessor(d_Database& db, const TqdbProject& project);
  ~TsqlAttrProcessor() override;
  TsqlAttrProcessor(const TsqlAttrProcessor&) = delete;
  TsqlAttrProcessor& operator=(const TsqlAttrProcessor&) = delete;

  // Binds to a class number; 0 or a class the schema lacks leaves no
  // attributes. The record buffer takes the class's record size, zeroed.
  void SetClass(int cls);
  int class_number() const { return cls_; }
  const TqdbClass* description() const { return class_; }

  // Makes `oid` the current object and reads its record into the buffer
  // (through the object's own class number, which must be this class or
  // derived from it). Engine errors of the read pass through.
  void LoadObject(Oid oid);
  Oid current() const { return current_; }
  const std::vector<uint8_t>& record() const { return record_; }

  TExpVariable* FindVariable(const std::string& name) override;
  ExpKind VariableKind(const TExpVariable& variable) override;
  std::string VariableText(const TExpVariable& variable) override;
  std::optional<TqdValue> VariableValue(const TExpVariable& variable) override;
  TExpFunction* FindFunction(const std::string& name) override;
  ExpKind FunctionKind(const TExpFunction& function) override;
  std::vector<ExpKind> FunctionParams(const TExpFunction& function) override;
  std::optional<TqdValue> CallFunction(const TExpFunction& function, const ExpArguments& arguments) override;

  // The static kind an attribute of type `code` gets (see the table above).
  static ExpKind KindOfCode(int code);

 private:
  struct AttrVar;

  std::optional<TqdValue> Size(const ExpArguments& arguments);
  TqdValue ReadValue(const TqdbAttr& attr);

  d_Database& db_;
  const TqdbProject& project_;
  const TqdbClass* class_ = nullptr;
  int cls_ = 0;
  Oid current_ = kNullOid;
  std::vector<uint8_t> record_;
  std::vector<std::unique_ptr<AttrVar>> vars_;  // one per attribute, made on first use
  TsqlSizeFun size_;
  TsqlLikeFun like_;
  TsqlIndexFun index_;
};

}  // namespace zlt
