// SQL selections over a small schema built for the test: sources (context,
// roots, paths, nested selections), quantifiers, class filtering, the
// functions, attribute values by type code, every message, and hostile
// input.
#include "query/sql_processor.h"

#include <gtest/gtest.h>

#include <map>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/schema_attr.h"
#include "engine/tests/test_util.h"
#include "engine/user_object.h"
#include "query/exp_errors.h"
#include "query/keywords.h"
#include "query/sql_attr_processor.h"

namespace zlt {
namespace {

using namespace qdbfmt;
using Attr = SchemaBuilder::Attr;

// The word passed when the test database file is created and opened.
constexpr char kWord[] = "abcdefghi";
// SetUp asserts that AddClass hands out these class numbers. tFilm is made from kPer, so a film
// passes wherever tPer is asked for.
constexpr int kChanel = 1, kPer = 2, kFilm = 3, kNote = 4;

class SqlProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("sql.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, kWord));
    ASSERT_TRUE(db_.OpenFile(file_, kWord));
    SchemaBuilder b;
    ASSERT_EQ(b.AddClass("tChanel"), kChanel);
    ASSERT_EQ(b.AddClass("tPer"), kPer);
    ASSERT_EQ(b.AddClass("tFilm", kPer), kFilm);
    ASSERT_EQ(b.AddClass("tNote"), kNote);
    // One attribute of each plain type code on tChanel, so one record holds a value of every code
    // for AttributeValuesByTypeCode.
    const std::pair<const char*, int> chanel_attrs[] = {
        {"name", kAttrLongText}, {"zone", kAttrInt32},     {"notes", kAttrMemo},      {"letter", kAttrChar},
        {"small", kAttrInt16},   {"word", kAttrUInt16},    {"byte", kAttrByte},       {"big", kAttrUInt32},
        {"ratio", kAttrDouble},  {"single", kAttrFloat},   {"wide", kAttrInt64},      {"lines", kAttrTextArray},
        {"logo", kAttrAMemo},    {"day", kAttrDateText},   {"title", kAttrChStr},     {"since", kAttrDate},
        {"info", kAttrString},   {"array", kAttrArray},    {"expr", kAttrExpression},
    };
    for (const auto& [name, code] : chanel_attrs) b.AddAttribute(kChanel, Attr{.name = name, .code = code});
    b.AddAttribute(kChanel, Attr{.name = "code", .code = kAttrShortString, .length = 20});
    // List and chanel name each other as inverse, so a period's chanel leads back to the channel
    // whose List holds it.
    b.AddAttribute(kChanel, Attr{.name = "List", .code = kAttrList, .direct_type = kTypeObject, .target_class = kPer,
                                 .relation_class = kPer, .inverse = "chanel"});
    b.AddAttribute(kPer, Attr{.name = "dBegin", .code = kAttrDateTime});
    b.AddAttribute(kPer, Attr{.name = "desc", .code = kAttrLongText});
    b.AddAttribute(kPer, Attr{.name = "alarm", .code = kAttrBoolean});
    b.AddAttribute(kPer, Attr{.name = "chanel", .code = kAttrInverseRef, .direct_type = kTypeObject,
                              .target_class = kChanel, .relation_class = kChanel, .inverse = "List"});
    b.AddAttribute(kPer, Attr{.name = "genre", .code = kAttrByte});
    b.AddAttribute(kFilm, Attr{.name = "director", .code = kAttrShortString, .length = 30});
    b.AddAttribute(kNote, Attr{.name = "text", .code = kAttrLongText});
    b.Write(db_, "SqlTest");
    db_.ForgetProject();

    // Channel A fills every typed attribute. big is 4000000000, above the int32 range, and wide is
    // 2 to the 40th, so the tests show how wide values come back.
    a_ = Put(kChanel, {{"name", "Alpha"}, {"zone", 3}, {"notes", TextArray{"one", "two"}}, {"letter", "x"},
                       {"small", -5}, {"word", 65000}, {"byte", 200}, {"big", int64_t{4000000000}},
                       {"ratio", 2.5}, {"single", 1.5}, {"wide", int64_t{1} << 40}, {"lines", TextArray{"l1"}},
                       {"logo", "bytes"}, {"day", "01.02.2026"}, {"title", "T"}, {"since", "03.04.2025"},
                       {"info", "Info"}, {"code", "AB-1"}});
    // B's zone is -1, whose low 16 bits give the 65535 of the d_addr case.
    b_ = Put(kChanel, {{"name", Utf8ToCp1251("Бета")}, {"zone", -1}});
    // Worked times: p1 at 16:00 and p2 at 18:00 on 14.12.2026, f1 at 9:00 the next day, so ">
    // 14.12.2026 17:00:00" picks p2 and f1. Genres 3, 7 and 1 make "genre < 5" pick p1 and f1 and
    // "genre >= 3" pick p1 and p2.
    p1_ = Put(kPer, {{"dBegin", DateTimeValue{EncodeDateTime(2026, 12, 14, 16, 0, 0)}},
                     {"desc", Utf8ToCp1251("Новости дня")}, {"alarm", true}, {"chanel", int64_t{a_}}, {"genre", 3}});
    p2_ = Put(kPer, {{"dBegin", DateTimeValue{EncodeDateTime(2026, 12, 14, 18, 0, 0)}}, {"desc", "Film"},
                     {"alarm", false}, {"chanel", int64_t{a_}}, {"genre", 7}});
    f1_ = Put(kFilm, {{"dBegin", DateTimeValue{EncodeDateTime(2026, 12, 15, 9, 0, 0)}},
                      {"desc", Utf8ToCp1251("Вечерние новости")}, {"alarm", true}, {"chanel", int64_t{a_}},
                      {"genre", 1}, {"director", "Dir"}});
    // The note's class is unrelated to tPer; it sits in lPer so that class filtering has something
    // to drop.
    note_ = Put(kNote, {{"text", "note"}});

    // Lists hold OIDs and are not written by value, so each channel's List is set once its list
    // exists; B's stays empty for the size(List) = 0 case.
    a_list_ = MakeList(kPer, {p1_, p2_, f1_});
    SetOidAttr(a_, kChanel, "List", a_list_);
    Oid b_list = MakeList(kPer, {});
    SetOidAttr(b_, kChanel, "List", b_list);
    Root("lChanel", MakeList(kChanel, {a_, b_}));
    // lPer is untyped (class 0) and mixes the note among the periods; lEmpty is typed tPer but
    // empty.
    Root("lPer", MakeList(0, {p1_, note_, p2_, f1_}));
    Root("lEmpty", MakeList(kPer, {}));
    // sys names one object, not a list; str names a string object, which is no source.
    Root("sys", a_);
    d_String text(&db_);
    text.set_value("plain");
    text.CreatePersistent();
    Root("str", text.oid());
    // Short labels that Labels prints in place of these OIDs.
    names_ = {{"A", a_}, {"B", b_}, {"p1", p1_}, {"p2", p2_}, {"f1", f1_}, {"note", note_}};
  }

  // A new record of `cls` written attribute by attribute through the schema.
  Oid Put(int cls, const std::vector<std::pair<std::string, Variant>>& values) {
    const TqdbClass& c = *db_.Project().Class(cls);
    std::vector<uint8_t> record(size_t(c.record_size), 0);
    for (const auto& [name, value] : values) {
      // AttrByName counts from 1, hence attrs[n - 1]; the expectation names any attribute not
      // given a positive number.
      int n = db_.Project().AttrByName(cls, name);
      EXPECT_GT(n, 0) << name;
      WriteAttribute(db_, c.attrs[size_t(n - 1)], record.data(), record.size(), value);
    }
    // The record becomes a new stored element of the class, and its OID is returned.
    return db_.CreateElement(record.data(), record.size(), cls, kTypeObject);
  }
  // Puts an OID into a member attribute (lists are not written by value).
  void SetOidAttr(Oid oid, int cls, const std::string& name, Oid value) {
    // Loads the object, sets the OID in the attribute numbered by name, and stores the object
    // back.
    s_user_d_Object g(&db_);
    g.SetOid(oid);
    g.Load();
    g.SetOidAt(db_.Project().AttrByName(cls, name), value);
    g.Store();
  }
  Oid MakeList(int cls, const std::vector<Oid>& elements) {
    d_List list(&db_);
    // Class 0 leaves the list untyped, as for lPer.
    if (cls) list.SetElementTyping(kTypeObject, cls);
    list.CreatePersistent();
    for (Oid e : elements) {
      s_user_d_Object g(&db_);
      g.SetOid(e);
      g.Load();
      list.Append(g);
    }
    return list.oid();
  }
  void Root(const std::string& name, Oid oid) { ASSERT_TRUE(db_.AddRoot(name, oid)); }

  std::string Labels(const std::vector<Oid>& oids) {
    std::string out;
    for (Oid oid : oids) {
      std::string label = OidText(oid);
      // An OID without a label prints as OidText.
      for (const auto& [n, o] : names_)
        if (o == oid) label = n;
      out += (out.empty() ? "" : " ") + label;
    }
    return out;
  }
  std::unique_ptr<d_Object> Object(Oid oid) {
    auto g = std::make_unique<s_user_d_Object>(&db_);
    g->SetOid(oid);
    g->Load();
    return g;
  }
  // The message of the TSqlError `text` raises, or "no error".
  std::string ErrorOf(const d_Object* context, const std::string& text) {
    TqdbSQLprocessor sql(db_);
    try {
      sql.SelectOids(context, text);
    } catch (const TSqlError& e) {
      return e.message();
    }
    return "no error";
  }

  test::TempDir dir_;
  std::string file_;
  d_Database db_;
  Oid a_ = 0, b_ = 0, p1_ = 0, p2_ = 0, f1_ = 0, note_ = 0, a_list_ = 0;
  std::map<std::string, Oid> names_;
};

TEST_F(SqlProcessorTest, SelectionsGiveTheirObjectsInListOrder) {
  // mixed is the loaded lPer list, the context of the statements without FROM.
  auto mixed = std::make_unique<d_List>(&db_);
  mixed->SetOid(db_.LookupRoot("lPer"));
  mixed->Load();
  std::unique_ptr<d_Object> p1 = Object(p1_);
  // "SELECT *" over mixed takes the class of its first element, p1's tPer, so the note drops out.
  // The LIKE results fit a match of the pattern as written against the upper-cased text: the
  // upper-case pattern finds both news items, the lower-case one nothing, and F_LM finds Film.
  // 65539 is 65536 + A's zone 3.
  const struct {
    const d_Object* context;
    std::string text;
    std::string expected;
  } cases[] = {
      // Quantifiers; a derived class passes for its base; other classes are skipped.
      {mixed.get(), "SELECT ALL tPer * WHERE alarm = true", "p1 f1"},
      {mixed.get(), "SELECT ANY tPer * WHERE alarm = true", "p1"},
      {mixed.get(), "SELECT tPer * WHERE alarm = true", "p1 f1"},
      {mixed.get(), "select all tPer x where ALARM = true", "Undeclared identifier"},  // attribute names are exact
      {mixed.get(), "SELECT tFilm *", "f1"},
      {mixed.get(), "SELECT tNote *", "note"},
      {mixed.get(), "SELECT *", "p1 p2 f1"},  // the first element's class
      {mixed.get(), "SELECT tPer WHERE genre >= 3", "p1 p2"},  // WHERE never stands for FROM
      {nullptr, "SELECT FROM lPer", "p1 p2 f1"},
      // Keywords in any letter case, strings in apostrophes.
      {nullptr, "select any tChanel from lChanel where name = 'Alpha'", "A"},
      {nullptr, "SELECT ANY tChanel FROM lChanel WHERE name = 'Alpha'", "A"},
      {nullptr, "SeLeCt AnY tChanel FrOm lChanel wHeRe name = 'Alpha'", "A"},
      {nullptr, "SELECT FROM lChanel WHERE name = '" + Utf8ToCp1251("Бета") + "'", "B"},
      {nullptr, "SELECT FROM lChanel WHERE name = 'alpha'", ""},  // strings compare exactly
      {nullptr, "SELECT FROM lEmpty WHERE alarm = true", ""},     // the list's typing names the class
      // Paths from a root and from the context object.
      {nullptr, "SELECT FROM sys", "A"},
      {nullptr, "SELECT FROM sys.List WHERE alarm = false", "p2"},
      {p1.get(), "SELECT FROM chanel", "A"},
      {p1.get(), "SELECT FROM chanel.List WHERE genre < 5", "p1 f1"},
      {p1.get(), "SELECT *", "p1"},
      // Nested selections.
      {nullptr, "SELECT tPer FROM (FROM lPer WHERE genre > 2) WHERE alarm = false", "p2"},
      {nullptr, "SELECT ANY FROM (ALL tFilm FROM (FROM lPer))", "f1"},
      {nullptr, "SELECT FROM (tNote FROM lPer)", "note"},
      // Functions and values.
      {nullptr, "SELECT FROM lPer WHERE like(desc, '%" + Utf8ToCp1251("НОВОСТИ") + "%')", "p1 f1"},
      {nullptr, "SELECT FROM lPer WHERE LIKE(desc, '%" + Utf8ToCp1251("новости") + "%')", ""},
      {nullptr, "SELECT FROM lPer WHERE Like(desc, 'F_LM')", "p2"},
      {nullptr, "SELECT FROM lChanel WHERE SIZE(List) = 3", "A"},
      {nullptr, "SELECT FROM lChanel WHERE size(List) = 0", "B"},
      {nullptr, "SELECT FROM lChanel WHERE D_ADDR(zone, 1) = 65539", "A"},
      {nullptr, "SELECT FROM lChanel WHERE d_addr(zone, 0) = 65535", "B"},  // low 16 bits of -1
      {nullptr, "SELECT FROM lPer WHERE dBegin > datetime'14.12.2026 17:00:00'", "p2 f1"},
      {nullptr, "SELECT FROM lPer WHERE (dBegin >= date'15.12.2026') or (genre = 3)", "p1 f1"},
      {nullptr, "SELECT FROM lPer WHERE genre", ""},  // only a boolean true selects
  };
  // A new processor for each case, so a setting from one case does not carry into the next.
  for (const auto& c : cases) {
    TqdbSQLprocessor sql(db_);
    std::string got;
    try {
      got = Labels(sql.SelectOids(c.context, c.text));
    } catch (const TSqlError& e) {
      // Only the message head before the first colon is compared, so "Undeclared identifier: ..."
      // counts as "Undeclared identifier".
      got = e.message().substr(0, e.message().find(':'));
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST_F(SqlProcessorTest, DefaultQuantifierAndLastClass) {
  TqdbSQLprocessor sql(db_);
  // kAllMatches is the starting quantifier. kFirstMatch stops a statement without a quantifier at
  // the first match, and ALL still overrides it.
  EXPECT_EQ(sql.default_quantifier(), TqdbSQLprocessor::kAllMatches);
  EXPECT_EQ(Labels(sql.SelectOids(nullptr, "SELECT FROM lPer WHERE alarm = true")), "p1 f1");
  // last_class reports kPer here and kFilm after the tFilm filter.
  EXPECT_EQ(sql.last_class(), kPer);
  sql.set_default_quantifier(TqdbSQLprocessor::kFirstMatch);
  EXPECT_EQ(Labels(sql.SelectOids(nullptr, "SELECT FROM lPer WHERE alarm = true")), "p1");
  EXPECT_EQ(Labels(sql.SelectOids(nullptr, "SELECT ALL FROM lPer WHERE alarm = true")), "p1 f1");
  EXPECT_EQ(Labels(sql.SelectOids(nullptr, "SELECT tFilm FROM lPer")), "f1");
  EXPECT_EQ(sql.last_class(), kFilm);
  EXPECT_THROW(sql.SelectOids(nullptr, "SELECT tNope FROM lPer"), TSqlError);
  EXPECT_EQ(sql.last_class(), kFilm);  // a failed statement leaves it
}

TEST_F(SqlProcessorTest, SelectHandsOutObjectsOfTheFactoryOrGenericOnes) {
  // This database's factory makes no application objects: generic ones.
  TqdbSQLprocessor sql(db_);
  // p1 (genre 3) and f1 (genre 1) pass, p2 (genre 7) does not; each object keeps the class number
  // of its own record.
  std::vector<std::unique_ptr<d_Object>> got = sql.Select(nullptr, "SELECT FROM lPer WHERE genre < 5");
  ASSERT_EQ(got.size(), 2u);
  auto* first = dynamic_cast<s_user_d_Object*>(got[0].get());
  auto* second = dynamic_cast<s_user_d_Object*>(got[1].get());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->oid(), p1_);
  EXPECT_EQ(first->ClassNumber(), kPer);
  EXPECT_EQ(second->oid(), f1_);
  EXPECT_EQ(second->ClassNumber(), kFilm);
  EXPECT_EQ(second->AttributeValue(db_.Project().AttrByName(kFilm, "director")), Variant("Dir"));
  // Elements that are no application objects come from the factory by type.
  d_List strings(&db_);
  d_String s(&db_);
  s.set_value("x");
  s.CreatePersistent();
  strings.Append(s);
  got = sql.Select(&strings, "SELECT *");
  ASSERT_EQ(got.size(), 1u);
  auto* back = dynamic_cast<d_String*>(got[0].get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->value(), "x");
}

TEST_F(SqlProcessorTest, AttributeValuesByTypeCode) {
  const TqdbProject& project = db_.Project();
  // SetClass picks the attributes FindVariable can see; LoadObject reads the record VariableValue
  // takes values from.
  TsqlAttrProcessor r(db_, project);
  r.SetClass(kChanel);
  r.LoadObject(a_);
  const struct {
    const char* name;
    ExpKind kind;  // static and run-time
    std::string text;
  } cases[] = {
      {"small", ExpKind::kInteger, "-5"},     {"word", ExpKind::kInteger, "65000"},
      {"byte", ExpKind::kInteger, "200"},     {"zone", ExpKind::kInteger, "3"},
      {"big", ExpKind::kInteger, "4000000000"}, {"ratio", ExpKind::kReal, "2.5"},
      {"name", ExpKind::kString, "Alpha"},    {"info", ExpKind::kString, "Info"},
      {"code", ExpKind::kString, "AB-1"},     {"letter", ExpKind::kString, "x"},
      {"day", ExpKind::kString, "01.02.2026"}, {"title", ExpKind::kString, "T"},
      {"since", ExpKind::kString, "03.04.2025"}, {"logo", ExpKind::kString, "bytes"},
      {"notes", ExpKind::kString, "one?two?"}, {"lines", ExpKind::kString, "l1?"},
      // Types without a value in conditions.
      {"single", ExpKind::kEmpty, "?"},       {"wide", ExpKind::kEmpty, "?"},
      {"array", ExpKind::kEmpty, "?"},        {"expr", ExpKind::kEmpty, "?"},
  };
  for (const auto& c : cases) {
    // VariableKind gives the kind a condition sees before running, and VariableValue the value
    // read from the loaded record; for these names the two agree.
    TExpVariable* v = r.FindVariable(c.name);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(r.VariableKind(*v), c.kind) << c.name;
    EXPECT_EQ(r.VariableText(*v), c.name);
    std::optional<TqdValue> value = r.VariableValue(*v);
    ASSERT_TRUE(value) << c.name;
    EXPECT_EQ(value->Kind(), c.kind) << c.name;
    // Text arrays show each of their lines followed by "?", so notes reads "one?two?".
    EXPECT_EQ(value->ToText(), c.text) << c.name;
  }
  // The inline string is kept enciphered in the record.
  const TqdbAttr& code = project.Class(kChanel)->attrs[size_t(project.AttrByName(kChanel, "code") - 1)];
  // Reads four bytes at the attribute's offset in the raw record and checks that they do not hold
  // the plain text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.record().data()) + code.offset, 4).find("AB-1"),
            std::string::npos);
  // A list is a reference value holding the list's identifier.
  TExpVariable* list = r.FindVariable("List");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(r.VariableKind(*list), ExpKind::kCollection);
  EXPECT_EQ(r.VariableValue(*list)->ObjectOid(), a_list_);
  // An attribute is found only in its exact letter case.
  EXPECT_EQ(r.FindVariable("LIST"), nullptr);
  EXPECT_EQ(r.FindVariable("nothing"), nullptr);

  r.SetClass(kFilm);  // inherited attributes come first
  r.LoadObject(f1_);
  const struct {
    const char* name;
    ExpKind static_kind, kind;
    std::string text;
  } film[] = {
      {"dBegin", ExpKind::kDateTime, ExpKind::kDate, "15.12.2026"},
      {"alarm", ExpKind::kBoolean, ExpKind::kBoolean, "true"},
      {"chanel", ExpKind::kObject, ExpKind::kObject, "?"},
      {"director", ExpKind::kString, ExpKind::kString, "Dir"},
  };
  for (const auto& c : film) {
    TExpVariable* v = r.FindVariable(c.name);
    ASSERT_NE(v, nullptr) << c.name;
    // dBegin is declared kDateTime, but its value arrives as kDate and prints as the date alone,
    // 15.12.2026.
    EXPECT_EQ(r.VariableKind(*v), c.static_kind) << c.name;
    EXPECT_EQ(r.VariableValue(*v)->Kind(), c.kind) << c.name;
    EXPECT_EQ(r.VariableValue(*v)->ToText(), c.text) << c.name;
  }
  // The inverse reference carries A's OID, though its text is "?".
  EXPECT_EQ(r.VariableValue(*r.FindVariable("chanel"))->ObjectOid(), a_);

  r.SetClass(0);  // no class: no attributes
  EXPECT_EQ(r.FindVariable("name"), nullptr);
  // Functions stay available when no class is set.
  EXPECT_NE(r.FindFunction("size"), nullptr);
}

TEST_F(SqlProcessorTest, MessagesOfBadStatements) {
  std::unique_ptr<d_Object> p1 = Object(p1_);
  auto mixed = std::make_unique<d_List>(&db_);
  mixed->SetOid(db_.LookupRoot("lPer"));
  mixed->Load();
  const std::string upper_news = Utf8ToCp1251("ТПЕР");
  // The undeclared-identifier message holds a NUL byte, so that expected string is built with
  // length 37 to compare the part after it, "nosuch|", too. Bytes above 127 give a different
  // message where a class, a source or a condition is expected. Over-long words are cut to 255
  // characters before the lookup fails.
  const struct {
    const d_Object* context;
    std::string text;
    std::string message;
  } cases[] = {
      {nullptr, "", "Invalid SELECT statement"},
      {nullptr, "   -- only a comment", "Invalid SELECT statement"},
      {nullptr, "UPDATE lPer", "Invalid SELECT statement"},
      {nullptr, "'SELECT' * FROM lPer", "Invalid SELECT statement"},
      {nullptr, "SELECT FROM lPer extra", "Invalid SELECT statement"},
      {nullptr, "SELECT FROM sys WHERE zone = 3", "Invalid SELECT statement"},  // one object, a condition
      {p1.get(), "SELECT * WHERE genre = 3", "Invalid SELECT statement"},
      {nullptr, "SELECT tNoSuchClass * WHERE alarm = true", "Invalid selecting class"},
      {nullptr, "SELECT tper FROM lPer", "Invalid selecting class"},  // class names are exact
      {nullptr, "SELECT FROM", "Identifier expected"},
      {nullptr, "SELECT FROM 5", "Identifier expected"},
      {nullptr, "SELECT FROM 'lPer'", "Identifier expected"},
      {nullptr, "SELECT FROM sys.", "Identifier expected"},
      {nullptr, "SELECT FROM sys.(", "Identifier expected"},
      {nullptr, "SELECT *", "Invalid FROM item"},
      // "*" stands where FROM would: it takes the context, and what follows is left over.
      {nullptr, "SELECT * FROM lPer", "Invalid FROM item"},
      {mixed.get(), "SELECT * FROM lPer", "Invalid SELECT statement"},
      {nullptr, "SELECT FROM noSuchRoot", "Invalid FROM item"},
      {nullptr, "SELECT FROM LPER", "Invalid FROM item"},     // root names are exact
      {nullptr, "SELECT FROM str", "Invalid FROM item"},      // a text is no source
      {nullptr, "SELECT FROM sys.zone", "Invalid FROM item"},  // not a reference
      {nullptr, "SELECT FROM sys.nothing", "Invalid FROM item"},
      {nullptr, "SELECT FROM lChanel.List", "Invalid FROM item"},  // a list has no attributes
      {mixed.get(), "SELECT FROM chanel", "Invalid FROM item"},    // the context must be one object
      {p1.get(), "SELECT FROM chanel.List.x", "Invalid FROM item"},
      {nullptr, "SELECT FROM (FROM lPer", "Invalid nested SELECT"},
      {nullptr, "SELECT FROM (FROM lPer WHERE alarm = true", "Invalid nested SELECT"},
      {nullptr, "SELECT FROM (FROM lPer] ", "Invalid nested SELECT"},
      {nullptr, "SELECT FROM lPer WHERE nosuch = 1", std::string("Undeclared identifier: nosuch\0nosuch|", 37)},
      {nullptr, "SELECT FROM lPer WHERE alarm = 1", "Type mismatch"},
      {nullptr, "SELECT FROM lPer WHERE (alarm = true", "Invalid brackets number"},
      {nullptr, "SELECT FROM lPer WHERE alarm = true)", "Invalid brackets number"},
      {nullptr, "SELECT FROM lPer WHERE", "Invalid expression"},
      {nullptr, "SELECT FROM lPer WHERE size(genre, 1) = 1", "Too many actual parameters"},
      {nullptr, "SELECT FROM lPer WHERE X.alarm = true", "Invalid qualified identifier => \"X.alarm\""},
      // Bytes above 127 where a name should be.
      {mixed.get(), "SELECT " + upper_news + " * WHERE alarm = true", "Invalid SELECT statement"},
      {nullptr, "SELECT FROM " + upper_news, "Identifier expected"},
      {nullptr, "SELECT FROM sys." + upper_news, "Identifier expected"},
      {nullptr, "SELECT FROM lPer WHERE " + upper_news + " = 1", "Impossible lexem => \"\xD2\""},
      // Over-long words are cut to 255 characters.
      {nullptr, "SELECT " + std::string(300, 'a') + " * FROM lPer", "Invalid selecting class"},
      {nullptr, "SELECT FROM " + std::string(300, 'b'), "Invalid FROM item"},
  };
  // The full message is compared here, unlike the head-only check of the selection cases.
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.context, c.text), c.message) << c.text;
}

TEST_F(SqlProcessorTest, LongStringsAndDeepNestingEndInMessages) {
  // A 300-character string: the scanner cuts it after 255, the rest is no
  // valid condition.
  std::string text = "SELECT FROM lChanel WHERE name = '" + std::string(300, 'a') + "'";
  // The scanner cuts a 300-character string at 255 and scans the rest as more text, so the
  // statement fails; exactly 255 characters pass.
  EXPECT_NE(ErrorOf(nullptr, text), "no error");
  text = "SELECT FROM lChanel WHERE name = '" + std::string(255, 'a') + "'";
  EXPECT_EQ(ErrorOf(nullptr, text), "no error");

  auto nested = [](int levels) {
    std::string t = "SELECT FROM ";
    for (int i = 0; i < levels; ++i) t += "(FROM ";
    t += "lPer";
    for (int i = 0; i < levels; ++i) t += ")";
    return t;
  };
  TqdbSQLprocessor sql(db_);
  // kMaxSqlNesting levels pass and one more fails; 10000 levels, closed or unclosed, end in the
  // same message.
  EXPECT_EQ(Labels(sql.SelectOids(nullptr, nested(kMaxSqlNesting))), "p1 p2 f1");
  EXPECT_EQ(ErrorOf(nullptr, nested(kMaxSqlNesting + 1)), "Nested SELECT too deep");
  EXPECT_EQ(ErrorOf(nullptr, nested(10000)), "Nested SELECT too deep");
  std::string unclosed = "SELECT FROM ";
  for (int i = 0; i < 10000; ++i) unclosed += "(FROM ";
  EXPECT_EQ(ErrorOf(nullptr, unclosed), "Nested SELECT too deep");
  const std::string deep = "SELECT FROM lPer WHERE " + std::string(10000, '(') + "alarm = true" + std::string(10000, ')');
  // Brackets inside a condition have a depth limit and a message of their own.
  EXPECT_EQ(ErrorOf(nullptr, deep), "Expression nested too deeply");
}

TEST_F(SqlProcessorTest, KeywordTableAndQuoteComeBackAfterEveryStatement) {
  // With the double quote set, the statement's apostrophe strings work only if the processor
  // selects its own table and quote. Both must be as before after a success and after a failure.
  SetQuoteChar('"');
  const std::string before = ActiveKeywordTable();
  TqdbSQLprocessor sql(db_);
  EXPECT_EQ(Labels(sql.SelectOids(nullptr, "SELECT FROM lChanel WHERE name = 'Alpha'")), "A");
  EXPECT_EQ(QuoteChar(), '"');
  EXPECT_EQ(ActiveKeywordTable(), before);
  EXPECT_THROW(sql.SelectOids(nullptr, "SELECT FROM lPer WHERE (("), TSqlError);
  EXPECT_EQ(QuoteChar(), '"');
  EXPECT_EQ(ActiveKeywordTable(), before);
  // No pushed keyword table names are left.
  EXPECT_TRUE(KeywordNameStack().empty());
  // Puts the apostrophe back for the tests that follow.
  SetQuoteChar('\'');
}

TEST_F(SqlProcessorTest, DivisionByZeroEndsTheStatement) {
  TqdbSQLprocessor sql(db_);
  // Division by zero raises TqdArithmeticError, not a TSqlError with a message.
  EXPECT_THROW(sql.SelectOids(nullptr, "SELECT FROM lPer WHERE genre / 0 = 1"), TqdArithmeticError);
  // Division gives a real: f1's genre gives 1 / 2 = 0.5, while p1's 3 / 2 = 1.5 and p2's 7 / 2 =
  // 3.5.
  EXPECT_EQ(Labels(sql.SelectOids(nullptr, "SELECT FROM lPer WHERE genre / 2 = 0.5")), "f1");
}

}  // namespace
}  // namespace zlt
