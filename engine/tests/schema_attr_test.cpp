// Attribute access through the schema: values written into and read from
// application records, the elements behind object-coded attributes, member
// objects, the class layout table and the copy of a schema description.
#include "engine/schema_attr.h"

#include <gtest/gtest.h>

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
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;
using Attr = SchemaBuilder::Attr;

// The access word for the fixture's file. Inline strings are enciphered with it.
constexpr char kWord[] = "abcdefghi";
// Longer than 32 characters, so the layout table has to cut this name. The attribute name below is
// cut the same way.
const std::string kLongClass = "tAddressStructureWithAVeryLongClassName";
const std::string kLongAttr = "houseNumberWithAnOverlyLongAttributeName";
constexpr int kAll = 5;  // the class with one attribute of every code

// Channels with a relationship list of programmes, films derived from
// programmes, a structure class with names beyond 32 characters, and a
// class holding one attribute of every type code.
void WriteSample(d_Database& db) {
  SchemaBuilder b;
  int chanel = b.AddClass("tChanel", 0, 20, "a channel");
  int per = b.AddClass("tPer");
  int film = b.AddClass("tFilm", per);
  int address = b.AddClass(kLongClass, 0, 34);
  int all = b.AddClass("tAll");
  b.AddAttribute(chanel, Attr{.name = "name", .code = kAttrLongText});
  b.AddAttribute(chanel, Attr{.name = "zone", .code = kAttrInt32, .comment = "UTC offset"});
  b.AddAttribute(chanel, Attr{.name = "List", .code = kAttrList, .direct_type = kTypeObject, .target_class = per,
                              .relation_class = per, .inverse = "chanel"});
  b.AddAttribute(chanel, Attr{.name = "note", .code = kAttrLongText});
  b.AddAttribute(per, Attr{.name = "dBegin", .code = kAttrDateTime});
  // The target is named in capitals. The name lookup ignores letter case, as the films list below
  // also shows.
  b.AddAttribute(per, Attr{.name = "chanel", .code = kAttrInverseRef, .target_names = {"TCHANEL"},
                           .relation_class = chanel, .inverse = "List"});
  b.AddAttribute(film, Attr{.name = "director", .code = kAttrShortString, .length = 40, .secret = true});
  b.AddAttribute(address, Attr{.name = "street", .code = kAttrChStr});
  b.AddAttribute(address, Attr{.name = kLongAttr, .code = kAttrInt32});
  // The loop order fixes the attributes' offsets in the tAll record, so neighbours sit right next
  // to each other.
  for (auto [name, code] : {std::pair{"i16", kAttrInt16}, {"u8", kAttrByte}, {"u16", kAttrUInt16}, {"i32", kAttrInt32},
                            {"flag", kAttrBoolean}, {"dbl", kAttrDouble}, {"ltext", kAttrLongText},
                            {"str", kAttrString}, {"ch", kAttrChar}, {"dtxt", kAttrDateText}, {"lines", kAttrTextArray},
                            {"chstr", kAttrChStr}, {"date", kAttrDate}, {"memo", kAttrMemo}, {"ref", kAttrRef},
                            {"flt", kAttrFloat}, {"dt", kAttrDateTime}, {"amemo", kAttrAMemo}, {"u32", kAttrUInt32},
                            {"expr", kAttrExpression}, {"i64", kAttrInt64}, {"legacy", kAttrOldByte}}) {
    b.AddAttribute(all, Attr{.name = name, .code = code});
  }
  b.AddAttribute(all, Attr{.name = "inl", .code = kAttrShortString, .length = 12});
  b.AddAttribute(all, Attr{.name = "arr", .code = kAttrArray, .length = 3});
  // "tper" matches tPer and its subclass tFilm, so the list allows classes 2 and 3.
  b.AddAttribute(all, Attr{.name = "films", .code = kAttrList, .target_names = {"tper"}});
  // A keyword in place of a class name types the list's elements as kTypeString.
  b.AddAttribute(all, Attr{.name = "texts", .code = kAttrList, .target_names = {"DB_STRING"}});
  // Two unrelated classes leave the list without one element type.
  b.AddAttribute(all, Attr{.name = "mixed", .code = kAttrList, .target_names = {"tChanel", "tPer"}});
  b.AddAttribute(all, Attr{.name = "anything", .code = kAttrList});
  b.AddAttribute(all, Attr{.name = "place", .code = kAttrStruct, .target_class = address});
  b.AddAttribute(all, Attr{.name = "sref", .code = kAttrStructRef, .target_names = {kLongClass}});
  b.AddAttribute(all, Attr{.name = "ref21", .code = kAttrInverseRef, .direct_type = kTypeObject, .target_class = film});
  // Each root-name variable names a root of the stored schema. "scratch" has none and is not a
  // stored root.
  b.AddVariable({.name = "lChanel", .code = kAttrList, .root_name = "lChanel", .text = "channels"});
  b.AddVariable({.name = "home", .code = kAttrStruct, .root_name = "home", .target_class = address});
  b.AddVariable(
      {.name = "lFilms", .code = kAttrList, .root_name = "lFilms", .direct_type = kTypeObject, .target_class = film});
  b.AddVariable({.name = "scratch", .code = kAttrInt32});  // not a stored root
  b.AddConstant({.name = "MaxZone", .text = "hours", .kind = 1, .value = 60});
  b.AddConstant({.name = "MinZone", .text = "", .kind = 1, .value = -12});
  // Writes the whole description into the database under the project name "tv".
  b.Write(db, "tv");
}

// Fixture: a database with an access word and the sample schema, plus record_, a zeroed buffer of
// exactly one tAll record. Read and Write work on that buffer. Object-coded attributes create and
// rewrite elements in db_ and keep their OIDs in the buffer.
class SchemaAttrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("attr.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, kWord));
    ASSERT_TRUE(db_.OpenFile(file_, kWord));
    WriteSample(db_);
    // Zeroed, so every OID-coded attribute starts as the null OID and reads as empty.
    record_.assign(size_t(db_.Project().Class(kAll)->record_size), 0);
  }
  // AttrByName returns a 1-based index, or 0 when the name is unknown. In that case the EXPECT
  // fails and at() throws on the wrapped index.
  const TqdbAttr& A(const std::string& name, int cls = kAll) {
    int n = db_.Project().AttrByName(cls, name);
    EXPECT_NE(n, 0) << name;
    return db_.Project().Class(cls)->attrs.at(size_t(n) - 1);
  }
  Variant Read(const std::string& name) { return ReadAttribute(db_, A(name), record_.data(), record_.size()); }
  void Write(const std::string& name, const Variant& v) {
    WriteAttribute(db_, A(name), record_.data(), record_.size(), v);
  }
  // Attribute offsets are 1-based: the four-byte OID starts at offset - 1 in the record.
  Oid OidAt(const std::string& name) { return GetU32(&record_[size_t(A(name).offset) - 1]); }
  void PutOid(const std::string& name, Oid oid) { PutU32(&record_[size_t(A(name).offset) - 1], oid); }

  test::TempDir dir_;
  std::string file_;
  d_Database db_;
  std::vector<uint8_t> record_;  // exactly one tAll record
};

TEST_F(SchemaAttrTest, EveryCodeRoundTripsThroughOneRecord) {
  // EncodeDateTime builds one fixed moment, used by "dt" below.
  const TDateTime when = EncodeDateTime(2024, 3, 1, 20, 30, 0);
  struct Case {
    const char* attr;
    Variant value;
  } cases[] = {
      {"i16", -12345}, {"u8", 200}, {"u16", 60000}, {"i32", -2000000000}, {"u32", int64_t{4000000000}},
      {"i64", int64_t{-9000000000000}}, {"flag", true}, {"dbl", 3.25}, {"flt", 0.5}, {"dt", DateTimeValue{when}},
      {"ch", "Q"}, {"inl", "Hello world"}, {"dtxt", "01.03.2024"}, {"ltext", std::string(3000, 'x')},
      {"str", "http://tv"}, {"chstr", "\xcf\xe5\xf0\xe2\xfb\xe9"}, {"date", "02.03.2024"},
      {"memo", "line 1\r\nline 2"}, {"lines", TextArray{"a", "b"}}, {"amemo", "raw bytes"},
      {"ref", int64_t{MakeOid(5, 1)}}, {"sref", int64_t{MakeOid(70000, 1310)}}, {"ref21", int64_t{MakeOid(2, 3)}},
      {"legacy", 7}};
  // All written first: an attribute overlapping a neighbour shows on reading.
  for (const Case& c : cases) Write(c.attr, c.value);
  // Each attribute reads back its written value exactly, so none was overwritten by a later
  // neighbour.
  for (const Case& c : cases) EXPECT_EQ(Read(c.attr), c.value) << c.attr;
}

TEST_F(SchemaAttrTest, ConversionsAndCuts) {
  // The same moment written to date-text attributes keeps only its date, as the rows below show.
  const TDateTime when = EncodeDateTime(2024, 3, 1, 20, 30, 0);
  struct Case {
    const char* attr;
    // Each row writes one value and expects `read` back, which may differ in kind or be cut.
    Variant written, read;
  } cases[] = {
      {"dbl", 7, 7.0},
      {"i32", 12.0, 12},
      {"flt", 0.1, double(0.1f)},
      {"flt", 3, 3.0},
      {"dt", 45000.5, DateTimeValue{45000.5}},
      {"dbl", DateTimeValue{2.5}, 2.5},
      {"flag", 1, true},
      {"ch", "XYZ", "X"},
      {"ch", "", ""},
      {"inl", "a text longer than twelve", "a text longe"},
      {"dtxt", DateTimeValue{when}, "01.03.2024"},
      {"dtxt", "01.03.2024 20:30", "01.03.2024"},
      {"date", DateTimeValue{when}, "01.03.2024"},
      {"memo", TextArray{"x", "y"}, "x\r\ny"},
      {"lines", "p\r\nq", TextArray{"p", "q"}},
      {"chstr", std::string(300, 'c'), std::string(255, 'c')},
      // Unassigned resets what the previous rows wrote.
      {"i32", Variant(), 0},
      {"chstr", Variant(), ""},
      {"flag", Variant(), false},
      {"inl", Variant(), ""},
  };
  for (const Case& c : cases) {
    Write(c.attr, c.written);
    // KindName puts the kind of the written value into the failure message.
    EXPECT_EQ(Read(c.attr), c.read) << c.attr << " <- " << KindName(c.written.kind());
  }
}

TEST_F(SchemaAttrTest, ValuesAnAttributeCannotHoldAreRefusedWithoutChange) {
  Write("str", "kept");
  struct Case {
    const char* attr;
    Variant value;
  } cases[] = {
      {"i32", "text"}, {"i32", 1.5}, {"i16", 70000}, {"u8", -1}, {"u32", int64_t{1} << 32},
      {"flag", 2}, {"flag", "yes"}, {"dbl", (int64_t{1} << 60) + 1}, {"flt", 1e39}, {"dt", "today"},
      {"ch", 5}, {"inl", true}, {"dtxt", 3}, {"str", 5}, {"ltext", TextArray{"a"}}, {"lines", 5},
      {"date", 1.0}, {"amemo", 4}, {"ref", -1}, {"ref", "x"}, {"films", 1}, {"place", 1}, {"arr", 1},
      {"expr", 1}};
  // A snapshot of the record. No refused value may change even one byte of it.
  const std::vector<uint8_t> before = record_;
  for (const Case& c : cases) {
    // Values out of range, of the wrong kind, or for codes that take no value each raise
    // invalid_argument.
    EXPECT_THROW(Write(c.attr, c.value), std::invalid_argument) << c.attr << " <- " << KindName(c.value.kind());
    EXPECT_EQ(record_, before) << c.attr;
  }
  // The element "str" names still holds the text written before the refusals.
  EXPECT_EQ(Read("str"), Variant("kept"));
}

TEST_F(SchemaAttrTest, ListsStructuresArraysAndExpressionsReadRaw) {
  // The same raw OID is written straight into four attributes that have no value form of their
  // own.
  for (const char* name : {"films", "place", "arr", "expr"}) PutOid(name, MakeOid(9, 9));
  // A list or a structure reads back its OID as an integer. An array or an expression reads
  // unassigned.
  EXPECT_EQ(Read("films"), Variant(int64_t{MakeOid(9, 9)}));
  EXPECT_EQ(Read("place"), Variant(int64_t{MakeOid(9, 9)}));
  EXPECT_TRUE(Read("arr").IsUnassigned());
  EXPECT_TRUE(Read("expr").IsUnassigned());
}

TEST_F(SchemaAttrTest, InlineStringsUseThePrintableCipherWhateverTheHeaderFlag) {
  // A second file without the cipher flag, opened with an access word.
  std::string plain_file = dir_.File("plain.qdb");
  // Created with no access word and opened with "key", so the file has no cipher flag but a word
  // is in use.
  ASSERT_TRUE(d_Database::CreateDatabaseFile(plain_file, 9, 1, ""));
  d_Database plain;
  ASSERT_TRUE(plain.OpenFile(plain_file, "key"));
  WriteSample(plain);
  ASSERT_TRUE(db_.StringsEnciphered());
  ASSERT_FALSE(plain.StringsEnciphered());
  const std::string text = "Hello world";
  for (auto [db, word] : {std::pair<d_Database*, std::string>{&db_, kWord}, {&plain, "key"}}) {
    const TqdbClass* all = db->Project().Class(kAll);
    const TqdbAttr& inl = all->attrs.at(size_t(db->Project().AttrByName(kAll, "inl")) - 1);
    // Filled with 0xEE, so the check after the text shows that the write zeroed the rest of the
    // attribute.
    std::vector<uint8_t> rec(size_t(all->record_size), 0xEE);
    WriteAttribute(*db, inl, rec.data(), rec.size(), text);
    const uint8_t* p = &rec[size_t(inl.offset) - 1];
    // The first byte holds the length, 11. The deciphered characters follow it.
    ASSERT_EQ(p[0], text.size()) << word;
    std::string stored(reinterpret_cast<const char*>(p + 1), text.size());
    // The stored characters differ from the text, and PrintableDecipher with each file's own word
    // restores it. Both files do this, flag or not.
    EXPECT_NE(stored, text) << word;
    EXPECT_EQ(PrintableDecipher(stored, word), text) << word;
    // Of the 12 character bytes, 11 hold the text and the last one is zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1 + text.size()), 12 - text.size()), std::string(1, '\0'));
    EXPECT_EQ(ReadAttribute(*db, inl, rec.data(), rec.size()), Variant(text)) << word;
  }
}

TEST_F(SchemaAttrTest, LongInlineStringsKeepToTheirLengthByte) {
  // A hand-made attribute, 300 characters wide at offset 1. The record holds its length byte plus
  // 300 characters.
  TqdbAttr wide;
  wide.name = "wide";
  wide.code = kAttrShortString;
  wide.length = 300;
  wide.offset = 1;
  std::vector<uint8_t> rec(301, 0);
  WriteAttribute(db_, wide, rec.data(), rec.size(), std::string(300, 'w'));
  // A length byte cannot hold 300, so it is capped at 255 and only 255 characters are kept.
  EXPECT_EQ(rec[0], 255);
  EXPECT_EQ(ReadAttribute(db_, wide, rec.data(), rec.size()), Variant(std::string(255, 'w')));
  // A damaged length byte never reads past the attribute's characters.
  record_[size_t(A("inl").offset) - 1] = 255;
  EXPECT_EQ(Read("inl").AsText().size(), 12u);
  record_[size_t(A("dtxt").offset) - 1] = 200;
  EXPECT_EQ(Read("dtxt").AsText().size(), 10u);
}

TEST_F(SchemaAttrTest, ObjectTextsCreateTheirElementOnceAndReuseIt) {
  struct Case {
    const char* attr;
    int type;
    Variant empty, first, second;
  } cases[] = {
      {"ltext", kTypeString, "", "one", "two"},
      {"str", kTypeString, "", "site", "other site"},
      {"chstr", kTypeChStr, "", "short", "shorter"},
      {"date", kTypeDate, "", "01.01.2020", "02.02.2022"},
      {"memo", kTypeSMemo, "", "a\r\nb", "c"},
      {"lines", kTypeSMemo, TextArray{}, TextArray{"a"}, TextArray{"b", "c"}},
      {"amemo", kTypeAMemo, "", "x", "yz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.attr), c.empty) << c.attr;  // null OID
    Write(c.attr, c.first);
    // The first write creates an element of the listed type and stores its OID in the record.
    Oid oid = OidAt(c.attr);
    ASSERT_NE(oid, kNullOid) << c.attr;
    EXPECT_EQ(db_.ElementType(oid), c.type) << c.attr;
    EXPECT_EQ(Read(c.attr), c.first) << c.attr;
    Write(c.attr, c.second);
    // The second write rewrites the same element in place: the OID in the record does not change.
    EXPECT_EQ(OidAt(c.attr), oid) << c.attr;
    EXPECT_EQ(Read(c.attr), c.second) << c.attr;
  }
}

TEST_F(SchemaAttrTest, EmptyMemosAndBinaryMemos) {
  // An empty memo or text array creates no element, and the record keeps the null OID.
  Write("memo", TextArray{});
  Write("lines", "");
  EXPECT_EQ(OidAt("memo"), kNullOid);
  EXPECT_EQ(OidAt("lines"), kNullOid);
  // A memo of another kind than 0 holds no text: it reads unassigned and
  // refuses a text.
  d_AMemo binary(&db_);
  binary.set_data("\x01\x02");
  // Any kind other than 0 marks the memo as non-text.
  binary.set_kind(1);
  binary.CreatePersistent();
  // The binary memo's OID is put straight into the record, as an earlier write would have left it.
  PutOid("amemo", binary.oid());
  EXPECT_TRUE(Read("amemo").IsUnassigned());
  EXPECT_THROW(Write("amemo", "text"), std::invalid_argument);
  d_AMemo again(&db_);
  again.SetOid(binary.oid());
  again.Load();
  // The refused write left the binary data intact.
  EXPECT_EQ(again.data(), "\x01\x02");
}

TEST_F(SchemaAttrTest, AttributesBeyondTheRecordRaise) {
  const TqdbAttr& last = db_.Project().Class(kAll)->attrs.back();
  // One byte short, so the last attribute of tAll runs past the end.
  std::vector<uint8_t> short_rec(record_.size() - 1, 0);
  // All three calls must raise TqdbException for the attribute, and the read's message names it.
  auto expect_refused = [&](const TqdbAttr& a, size_t size) {
    try {
      ReadAttribute(db_, a, short_rec.data(), size);
      ADD_FAILURE() << a.name << " was read";
    } catch (const TqdbException& e) {
      EXPECT_NE(std::string(e.what()).find(a.name), std::string::npos) << e.what();
    }
    EXPECT_THROW(WriteAttribute(db_, a, short_rec.data(), size, 0), TqdbException) << a.name;
    EXPECT_THROW(MakeMemberObject(db_, a, short_rec.data(), size), TqdbException) << a.name;
  };
  expect_refused(last, short_rec.size());
  // A record size of 0 leaves no room even for the first attribute.
  expect_refused(A("ltext"), 0);
  TqdbAttr at_zero = A("i32");
  // Offsets are 1-based, so 0 lies before the record and is refused.
  at_zero.offset = 0;
  expect_refused(at_zero, short_rec.size());
  TqdbAttr invalid = A("i32");
  invalid.code = 6;  // a code without width
  expect_refused(invalid, short_rec.size());
}

TEST_F(SchemaAttrTest, MemberObjectsOfObjectCodes) {
  struct Case {
    const char* attr;
    int type;
    Variant value;  // written before the second look
  } cases[] = {
      {"ltext", kTypeString, "long"}, {"str", kTypeString, "str"}, {"chstr", kTypeChStr, "ch"},
      {"date", kTypeDate, "03.04.2025"}, {"memo", kTypeSMemo, TextArray{"m1", "m2"}},
      {"lines", kTypeSMemo, TextArray{"l"}}, {"amemo", kTypeAMemo, "am"}};
  for (const Case& c : cases) {
    // Before any write, the member object has the null OID but already knows its element type.
    std::unique_ptr<d_Object> fresh = MakeMemberObject(db_, A(c.attr), record_.data(), record_.size());
    ASSERT_NE(fresh, nullptr) << c.attr;
    EXPECT_EQ(fresh->oid(), kNullOid) << c.attr;
    EXPECT_EQ(fresh->ElementType(), c.type) << c.attr;
    Write(c.attr, c.value);
    // After the write, the member object carries the OID from the record and loads the value
    // written.
    std::unique_ptr<d_Object> stored = MakeMemberObject(db_, A(c.attr), record_.data(), record_.size());
    ASSERT_NE(stored, nullptr) << c.attr;
    EXPECT_EQ(stored->oid(), OidAt(c.attr)) << c.attr;
    auto* value = dynamic_cast<d_Value*>(stored.get());
    ASSERT_NE(value, nullptr) << c.attr;
    EXPECT_EQ(value->GetValue(), c.value) << c.attr;
  }
  // Codes held inline, references, structures, arrays and expressions have no member object:
  // MakeMemberObject returns nullptr.
  for (const char* name : {"i32", "inl", "ref", "sref", "ref21", "place", "arr", "expr"})
    EXPECT_EQ(MakeMemberObject(db_, A(name), record_.data(), record_.size()), nullptr) << name;
}

TEST_F(SchemaAttrTest, MemberListsAreTypedFromTheSchema) {
  struct Case {
    const char* attr;
    int cls;
    int type, element_class;
  } cases[] = {
      {"films", kAll, kTypeObject, 2},   // by name, letter case ignored: tPer and tFilm
      {"List", 1, kTypeObject, 2},       // direct type 9
      {"texts", kAll, kTypeString, 0},   // by keyword
      {"mixed", kAll, 0, 0},             // two unrelated classes
      {"anything", kAll, 0, 0},
  };
  for (const Case& c : cases) {
    // A zeroed record of the attribute's own class, so each list starts with the null OID.
    std::vector<uint8_t> rec(size_t(db_.Project().Class(c.cls)->record_size), 0);
    std::unique_ptr<d_Object> obj = MakeMemberObject(db_, A(c.attr, c.cls), rec.data(), rec.size());
    auto* list = dynamic_cast<d_List*>(obj.get());
    ASSERT_NE(list, nullptr) << c.attr;
    EXPECT_EQ(list->oid(), kNullOid) << c.attr;
    EXPECT_EQ(list->element_type(), c.type) << c.attr;
    EXPECT_EQ(list->element_class(), c.element_class) << c.attr;
  }
  // A stored list is loaded and typed in memory; its stored header stays.
  d_List stored(&db_);
  stored.CreatePersistent();
  for (const char* text : {"one", "two"}) {
    d_String s(&db_);
    s.set_value(text);
    // Two string elements make the list typed kTypeString by what it holds, not only by the
    // schema.
    stored.Append(s);
  }
  PutOid("texts", stored.oid());
  std::unique_ptr<d_Object> obj = MakeMemberObject(db_, A("texts"), record_.data(), record_.size());
  auto* list = dynamic_cast<d_List*>(obj.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->oid(), stored.oid());
  // The stored list is loaded from the OID in the record: its count is 2 and its type comes from
  // the schema.
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->element_type(), kTypeString);
  d_List reread(&db_);
  reread.SetOid(stored.oid());
  reread.Load();
  // A plain load of the same list reports element type 0: the type from the schema was set only in
  // memory.
  EXPECT_EQ(reread.element_type(), 0);
}

TEST_F(SchemaAttrTest, LayoutTable) {
  std::vector<ClassLayout> table = ClassLayoutTable(db_.Project());
  // One entry per class, 0-based, so the entry for class n is table[n - 1].
  ASSERT_EQ(table.size(), 5u);
  // Only index 3, the long-named class, is marked as a structure.
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].structure, i == 3) << i;
  EXPECT_EQ(table[3].name, kLongClass.substr(0, 32));
  ASSERT_EQ(table[3].fields.size(), 2u);
  EXPECT_EQ(table[3].fields[1].name, kLongAttr.substr(0, 32));
  // Super values are 1-based class numbers: tFilm's base is 2, and 0 means no base.
  EXPECT_EQ(table[2].super, 2);
  EXPECT_EQ(table[0].super, 0);
  struct FieldCase {
    size_t cls, field;
    const char* name;
    int offset, code;
    const char* target;
  } fields[] = {
      {0, 0, "name", 1, 8, ""},   {0, 1, "zone", 5, 4, ""},       {0, 2, "List", 9, 19, "tPer"},
      {0, 3, "note", 13, 8, ""},  {2, 0, "dBegin", 1, 25, ""},    {2, 1, "chanel", 9, 21, "tChanel"},
      {2, 2, "director", 13, 11, ""}, {3, 1, "", 5, 4, ""},
  };
  for (const FieldCase& f : fields) {
    ASSERT_LT(f.field, table[f.cls].fields.size());
    const ClassLayout::Field& got = table[f.cls].fields[f.field];
    if (*f.name) {
      EXPECT_EQ(got.name, f.name);
    }
    EXPECT_EQ(got.offset, f.offset) << got.name;
    EXPECT_EQ(got.code, f.code) << got.name;
    EXPECT_EQ(got.target_text, f.target) << got.name;
  }
  // The inline string keeps its declared length of 40.
  EXPECT_EQ(table[2].fields[2].length, 40);
  const std::vector<ClassLayout::Field>& all = table[size_t(kAll) - 1].fields;
  auto field = [&](const std::string& name) {
    for (const ClassLayout::Field& f : all)
      if (f.name == name) return f;
    ADD_FAILURE() << name;
    return ClassLayout::Field{};
  };
  EXPECT_EQ(field("legacy").code, kAttrByte);  // stored as kAttrOldByte
  std::bitset<256> films = field("films").allowed;
  // The allowed set for "films" holds exactly tPer and tFilm.
  EXPECT_TRUE(films.test(2) && films.test(3));
  EXPECT_EQ(films.count(), 2u);
  EXPECT_EQ(field("texts").allowed_type, kTypeString);
}

// Compares every field the copy has to keep. param is left out because it holds an OID of its own
// file, and it is checked on its own in the copy test.
void ExpectSameAttr(const TqdbAttr& a, const TqdbAttr& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.code, b.code) << a.name;
  EXPECT_EQ(a.inherited, b.inherited) << a.name;
  EXPECT_EQ(a.offset, b.offset) << a.name;
  EXPECT_EQ(a.width, b.width) << a.name;
  EXPECT_EQ(a.length, b.length) << a.name;
  EXPECT_EQ(a.direct_type, b.direct_type) << a.name;
  EXPECT_EQ(a.allowed, b.allowed) << a.name;
  EXPECT_EQ(a.any_class, b.any_class) << a.name;
  EXPECT_EQ(a.allowed_type, b.allowed_type) << a.name;
  EXPECT_EQ(a.comment, b.comment) << a.name;
  EXPECT_EQ(a.secret, b.secret) << a.name;
  EXPECT_EQ(a.target_class, b.target_class) << a.name;
  EXPECT_EQ(a.inverse_attr, b.inverse_attr) << a.name;
}

// The ASSERTs end the comparison at the first difference in count, so the loops never index past
// the shorter list.
void ExpectSameProject(const TqdbProject& a, const TqdbProject& b) {
  EXPECT_EQ(a.name(), b.name());
  ASSERT_EQ(a.classes().size(), b.classes().size());
  for (size_t i = 0; i < a.classes().size(); ++i) {
    const TqdbClass& x = a.classes()[i];
    const TqdbClass& y = b.classes()[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.comment, y.comment) << x.name;
    EXPECT_EQ(x.kind, y.kind) << x.name;
    EXPECT_EQ(x.super, y.super) << x.name;
    EXPECT_EQ(x.record_size, y.record_size) << x.name;
    ASSERT_EQ(x.attrs.size(), y.attrs.size()) << x.name;
    for (size_t k = 0; k < x.attrs.size(); ++k) ExpectSameAttr(x.attrs[k], y.attrs[k]);
  }
  ASSERT_EQ(a.variables().size(), b.variables().size());
  for (size_t i = 0; i < a.variables().size(); ++i) {
    const TqdbVar& x = a.variables()[i];
    const TqdbVar& y = b.variables()[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.code, y.code) << x.name;
    EXPECT_EQ(x.root_name, y.root_name) << x.name;
    EXPECT_EQ(x.text, y.text) << x.name;
    EXPECT_EQ(x.direct_type, y.direct_type) << x.name;
  }
  ASSERT_EQ(a.constants().size(), b.constants().size());
  for (size_t i = 0; i < a.constants().size(); ++i) {
    const TqdbConst& x = a.constants()[i];
    const TqdbConst& y = b.constants()[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.text, y.text) << x.name;
    EXPECT_EQ(x.kind, y.kind) << x.name;
    EXPECT_EQ(x.value, y.value) << x.name;
  }
}

TEST_F(SchemaAttrTest, CopyProjectReproducesTheDescription) {
  std::string target_file = dir_.File("copy.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(target_file, 9, 1, "xyz"));
  d_Database target;
  ASSERT_TRUE(target.OpenFile(target_file, "xyz"));
  CopyProject(db_, target);
  // The source description is loaded afresh from the source file and compared with the target's.
  std::unique_ptr<TqdbProject> source = TqdbProject::Load(db_);
  const TqdbProject& copy = target.Project();
  // The sample's own figures, so that an empty copy cannot pass.
  ASSERT_EQ(copy.classes().size(), 5u);
  EXPECT_EQ(copy.variables().size(), 3u);
  EXPECT_EQ(copy.constants().size(), 2u);
  ExpectSameProject(*source, copy);
  // Structure-class parameters name the target's own class definitions.
  EXPECT_EQ(copy.variables()[1].param, copy.Class(4)->def_oid);
  EXPECT_EQ(copy.variables()[2].param, copy.Class(3)->def_oid);
  // The param of the "place" structure attribute names a class-definition element in the target.
  EXPECT_EQ(target.ElementType(copy.Class(kAll)->attrs.at(size_t(copy.AttrByName(kAll, "place")) - 1).param),
            kTypeClassDef);

  // A film is read through its base class, not through an unrelated one,
  // now and after the file was reopened.
  uint8_t rec[64] = {1, 2, 3};
  const size_t film_size = size_t(copy.Class(3)->record_size);
  // A tFilm object (class 3), using the first film_size bytes of rec.
  Oid film = target.CreateElement(rec, film_size, 3, kTypeObject);
  uint8_t out[8];
  for (int round = 0; round < 2; ++round) {
    // Read through tPer (class 2), its base, the object is accepted. Through tChanel (class 1) it
    // raises.
    EXPECT_TRUE(target.ReadElement(film, out, sizeof out, 2, kTypeObject)) << round;
    EXPECT_THROW(target.ReadElement(film, out, sizeof out, 1, kTypeObject), qdb_Error) << round;
    // Closed and reopened, so the second round shows that the class relations were stored in the
    // copied file.
    target.CloseFile(true);
    ASSERT_TRUE(target.OpenFile(target_file, "xyz"));
  }
  ExpectSameProject(*source, target.Project());
}

TEST_F(SchemaAttrTest, CopyProjectRefusesAMissingOrDamagedDescription) {
  std::string target_file = dir_.File("copy.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(target_file, 9, 1, kWord));
  d_Database target;
  ASSERT_TRUE(target.OpenFile(target_file, kWord));
  // Reads the target's project root. It must stay null after every refused copy, so nothing is
  // left half-copied.
  auto target_project = [&] { return KernelGetProject(target.db_handle(), target.user_handle()); };

  std::string empty_file = dir_.File("empty.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(empty_file, 9, 1, kWord));
  d_Database empty;
  ASSERT_TRUE(empty.OpenFile(empty_file, kWord));
  // The empty file has no schema at all, so the copy is refused.
  EXPECT_THROW(CopyProject(empty, target), TqdbException);
  EXPECT_EQ(target_project(), kNullOid);

  // The first entry of the class list replaced by elements that are no class definition.
  uint8_t prj[28];
  // Bytes 12 to 15 of the project record give the OID of the class list.
  ASSERT_TRUE(db_.ReadElement(KernelGetProject(db_.db_handle(), db_.user_handle()), prj, sizeof prj, 0, kTypeProject));
  uint8_t header[16];
  ASSERT_TRUE(db_.ReadElement(GetU32(prj + 12), header, sizeof header, 0, kTypeList));
  // The list header's first four bytes give its first node, and bytes 4 to 7 of a node give the
  // OID of its entry.
  Oid first_node = GetU32(header);
  uint8_t node[16];
  ASSERT_TRUE(db_.ReadElement(first_node, node, sizeof node, 0, kTypeListNode));
  const uint8_t ten[10] = {};
  // A ChStr element, a class definition of ten zero bytes, and an OID outside the file: each
  // replaces the first entry in turn.
  Oid damages[] = {db_.CreateElement("text", 4, 0, kTypeChStr), db_.CreateElement(ten, sizeof ten, 0, kTypeClassDef),
                   MakeOid(900, 7)};
  for (Oid bad : damages) {
    PutU32(node + 4, bad);
    // The node is rewritten in the source. Each damaged entry must make the copy raise, and the
    // target must stay without a project.
    db_.RewriteElement(first_node, node, sizeof node, 0, kTypeListNode);
    EXPECT_THROW(CopyProject(db_, target), TqdbException) << OidText(bad);
    EXPECT_EQ(target_project(), kNullOid);
  }
}

}  // namespace
}  // namespace zlt
