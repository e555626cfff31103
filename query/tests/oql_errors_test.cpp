// Every message the OQL processor raises, on the input that causes it, and
// hostile input that must end in a message rather than a crash.
#include <gtest/gtest.h>

#include "engine/schema.h"
#include "engine/user_object.h"
#include "query/keywords.h"
#include "query/oql_statement.h"
#include "query/tests/oql_test_util.h"

namespace zlt {
namespace {

using test::OqlMessage;

// Runs malformed or hostile OQL text through Query and compares the message captured by OqlMessage
// with the exact expected text. Most messages end in "--> " followed by the offending token, which
// is echoed upper-cased for keywords and cut short for long or non-Latin input. ExpectMessages
// also checks after every failure that the keyword table is back to DEFAULT and the quote is '\''.
// That check shows the processor restores the registry even when a query fails. Some checks run
// statements that succeed at a limit, such as nesting depth, string length or an end-of-text byte,
// to pin where the limit falls.
struct Case {
  std::string text;
  std::string message;
};

class OqlErrorsTest : public test::TvFixture {
 protected:
  // The context object decides which names resolve, such as a channel's attributes or only this
  // for a collection.
  void ExpectMessages(d_Object& context, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(OqlMessage([&] { Query(context, c.text); }), c.message);
      // Each case checks the registry again, so one case that leaks state fails at once and does
      // not taint the later ones.
      EXPECT_EQ(ActiveKeywordTable(), "DEFAULT");
      EXPECT_EQ(QuoteChar(), '\'');
    }
  }
};

TEST_F(OqlErrorsTest, MessagesOnAChannel) {
  // Messages from the WHERE expression parser embed a NUL byte, so the expected text is built with
  // an explicit one-byte string.
  const std::string nul(1, '\0');
  ExpectMessages(*chanel_, {
      {"", "Invalid SELECT statement"},
      {"selec X from List.X;", "Invalid SELECT statement"},
      {"from List.X;", "Invalid SELECT statement"},

      {"select (a: , X) from List.X;", "Identifier expected --> ,"},
      {"select a: 5 from List.X;", "Identifier expected --> 5"},
      {"select X. from List.X;", "Identifier expected --> FROM"},
      {"select (X, 5) from List.X;", "Identifier expected --> 5"},
      {"select X from List as 5;", "Identifier expected --> 5"},
      {"select X from List as;", "Identifier expected --> ;"},
      {"select X from (select Y from List.Y;).;", "Identifier expected --> ;"},
      {"select X from in List;", "Identifier expected --> IN"},

      {"select X from List.X", "Invalid FROM item --> "},
      {"select X from 5;", "Invalid FROM item --> 5"},
      {"select X from List;", "Invalid FROM item --> ;"},
      {"select X from X in 5;", "Invalid FROM item --> 5"},
      {"select X from List.X, ;", "Invalid FROM item --> ;"},
      {"select X from List.;", "Invalid FROM item --> ;"},

      {"select 5 from List.X;", "Invalid selected object"},
      {"select from List.X;", "Invalid selected object"},

      {"select Y from List.X, X.dBegin.foo.Y;", "Attr does not exist"},
      {"select X from List.X where X.desc.name = 1", "Attr does not exist"},

      {"select X List.X;", "The keyword FROM expected"},
      {"select (X) where", "The keyword FROM expected"},

      {"select (X; from List.X;", "\")\" expected --> ;"},
      {"select X from (select Y from List.Y; X;", "\")\" expected --> X"},
      {"select X from (select Y from List.Y where Y.genre=1;", "\")\" expected --> "},

      {"select x from List.X where X.genre=1", "Undeclared identifier --> x"},
      {"select X from Lst.X;", "Undeclared identifier --> Lst"},
      {"select X from this.X;", "Undeclared identifier --> this"},
      {"select X from List.X where X.nothing = 1", "Undeclared identifier --> nothing"},
      {"select X.nothing from List.X;", "Undeclared identifier --> nothing"},
      {"select X from List.X, X.chanel.nothing.Y;", "Undeclared identifier --> nothing"},

      {"select X from name.X;", "Object of the class \"d_List\" expected --> name"},
      {"select Y from List.X, Y in X;", "Object of the class \"d_List\" expected --> X"},
      {"select Y from List.X, X.chanel.Y;", "Object of the class \"d_List\" expected --> chanel"},

      {"select X from List.X where X.genre=", "Invalid WHERE item --> Invalid expression"},
      {"select X from List.X where foo=1", "Invalid WHERE item --> Undeclared identifier: foo" + nul + "foo|"},
      {"select X from List.X where x.genre=1", "Invalid WHERE item --> Invalid qualified identifier => \"x.genre\""},
      {"select X from List.X where X.genre=\"a\"", "Invalid WHERE item --> Type mismatch"},
      {"select X from List.X where like(X.desc)", "Invalid WHERE item --> Not enough actual parameters"},

      {"select X from List.X, List.X;", "Variable redeclared --> X"},
      {"select X from List.X where exists X in List: true", "Variable redeclared --> X"},

      {"select X from (select Y from List.Y;) X;", "\".\" expected --> X"},

      {"select X from List.X where X.dEnd", "Boolean expression expected in WHERE item"},
      {"select X from List.X where X.genre + 1", "Boolean expression expected in WHERE item"},

      {"select X.dBegin.foo from List.X;", "Invalid result definition"},

      {"select (X.genre, a: X.desc, genre: X.flag) from List.X;", "Structure Attr redeclared --> genre"},

      {"select X from List.X where exists List.Y Y.genre=1", "\":\" expected --> Y"},
      {"select X from List.X where for all List.Y, Y.genre=1", "\":\" expected --> ,"},

      {"select X from List.X where for List.Y: true", "\"FOR ALL\" expected --> List"},

      {"select X from List.X where X.genre=1)", "Unexpected text after the statement --> )"},
      {"select X from List.X; X", "Unexpected text after the statement --> X"},
      {"select X from List.X where X.genre=1 select", "Unexpected text after the statement --> SELECT"},
  });
}

// Every aggregate except COUNT rejects C.List, whose elements are not numbers.
TEST_F(OqlErrorsTest, AggregatesRefuseElementsThatAreNoNumbers) {
  for (const char* f : {"avg", "SUM", "Min", "max"}) {
    const std::string text = std::string("select C from lChanel.C where ") + f + "(C.List) > 0";
    // The function name is echoed upper-cased, whatever case the query used.
    EXPECT_EQ(OqlMessage([&] { Query(db_, text); }),
              "this function is applicable only to a set of the numerical values --> " + UpperCase(f));
  }
  // COUNT takes any list.
  int same = 0;
  // This counts the channels whose list holds exactly Count() elements, which is the number of
  // rows the COUNT query must return.
  for (size_t c = 0; c < Channels(); ++c) same += LoadChanel(c)->List->Count() == Count();
  EXPECT_EQ(Query(db_, "select C from lChanel.C where count(C.List) = " + std::to_string(Count()))->Count(), same);
}

// In a collection context, channel attributes such as List are undeclared and only this and
// declared variables resolve.
TEST_F(OqlErrorsTest, CollectionContextKnowsOnlyThisAndVariables) {
  ExpectMessages(*chanel_->List, {
      {"select X from List.X;", "Undeclared identifier --> List"},
      {"select X from THIS.foo.X;", "Attr does not exist"},
      {"select Y from this.X, X.List.Y;", "Undeclared identifier --> List"},
  });
  // Variables compare by identity; a nested statement follows a variable
  // of its enclosing statement through its from-item.
  EXPECT_EQ(Query(*chanel_->List, "select X from this.X, Z in this where X=Z")->Count(), Count());
  // sport is the number of programs with genre 4 in this channel.
  const size_t sport = Where(*chanel_, [](const tPer& p) { return p.genre == 4; }).size();
  // The result is Count() times sport, so each X, walking X.chanel.List, must find the same
  // genre-4 programs.
  EXPECT_EQ(size_t(Query(*chanel_->List, "select Y from this.X, (select W from X.chanel.List.W where W.genre=4).Y;")
                       ->Count()),
            size_t(Count()) * sport);
}

TEST_F(OqlErrorsTest, HostileInputEndsInAMessage) {
  // Ten thousand opening parentheses must hit a depth check and not exhaust the stack.
  const std::string many(10000, '(');
  std::string nested_selects;
  for (int i = 0; i < 10000; ++i) nested_selects += "select X from (";
  std::string at_limit = "select X from ";
  // This builds exactly kMaxStatementNesting nested selects, each closed by ").X;", and the query
  // runs.
  for (int i = 0; i < kMaxStatementNesting; ++i) at_limit += "(select X from ";
  at_limit += "List.X;";
  for (int i = 0; i < kMaxStatementNesting; ++i) at_limit += ").X;";
  // One more enclosing select goes past the limit.
  const std::string over_limit = "select X from (" + at_limit + ").X;";
  // 300 characters exceed the 255-character string limit: 255 are kept, one is dropped and
  // 300-255-1 = 44 are read as a name.
  const std::string long_string(300, 'a');
  // The echoed identifier is cut to its first 255 characters.
  const std::string long_name(1000, 'a');
  // In Windows-1251 these letters are not identifier characters, so messages echo only the first
  // byte.
  const std::string cyr = Utf8ToCp1251("Жанр");
  ExpectMessages(*chanel_, {
      {many, "Invalid SELECT statement"},
      {"select " + many, "Identifier expected --> ("},
      {"select X from " + many, "Invalid SELECT statement"},
      {"select X from List.X where " + many, "Invalid WHERE item --> Expression nested too deeply"},
      {"select X from List.X where like(" + many, "Invalid WHERE item --> Expression nested too deeply"},
      {nested_selects, "Statements nested too deeply"},
      {over_limit, "Statements nested too deeply"},
      {"select X from List.X where X.desc=\"" + long_string + "\"",
       // 255 characters are the string, the 256th is dropped, the rest is a name
       "Invalid WHERE item --> Undeclared identifier: " + std::string(44, 'a') + std::string(1, '\0') +
           std::string(44, 'a') + "|"},
      {"select " + long_name + " from List.X;", "Undeclared identifier --> " + std::string(255, 'a')},
      {"select " + cyr + " from List.X;", "Invalid selected object"},
      {"select X from " + cyr + ".X;", "Invalid FROM item --> " + cyr.substr(0, 1)},
      {"select X from List." + cyr + ";", "Invalid FROM item --> " + cyr.substr(0, 1)},
      {"select X from List.X where X." + cyr + "=1", "Invalid WHERE item --> Invalid qualified identifier"},
      {"select X from List.X where X.desc=\"" + cyr + "\" " + cyr,
       "Invalid WHERE item --> Impossible lexem => \"" + cyr.substr(0, 1) + "\""},
      {std::string("select X from List.X;\0", 22) + "junk", "Unexpected text after the statement --> junk"},
  });
  // At the limit the statement runs; text after byte 26 is not read.
  EXPECT_EQ(Query(*chanel_, at_limit)->Count(), Count());
  // A 0x1a byte ends the text, so "junk" after it raises nothing, unlike the NUL case above.
  EXPECT_EQ(Query(*chanel_, std::string("select X from List.X;\x1a junk"))->Count(), Count());
  // Exactly 255 characters still form a valid string; it matches no description, so no rows come
  // back.
  EXPECT_EQ(Query(*chanel_, "select X from List.X where X.desc=\"" + std::string(255, 'a') + "\"")->Count(), 0);
}

// The messages that need our own schema: values, untyped lists and a
// damaged record.
class OqlItemErrorsTest : public test::ItemFixture {};

TEST_F(OqlItemErrorsTest, MessagesOnOwnSchema) {
  // The item schema is built before the cases, which query its lists lNums, lMixed, lBox and
  // theBox.
  Build(true);
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"select N.foo from lNums.N;", "Invalid result definition"},
      {"select Y from lMixed.Y where Y.n = 1", "Attr does not exist"},
      {"select X from theBox.X;", "Object of the class \"d_List\" expected --> theBox"},
      {"select X from theBox.title.X;", "Object of the class \"d_List\" expected --> title"},
      {"select B from lBox.B where sum(B.items) > 0",
       "this function is applicable only to a set of the numerical values --> SUM"},
      {"select N from lMixed.M, lMixed.N where max(lMixed) > 0", "Invalid WHERE item --> Undeclared identifier: lMixed" +
                                                                    std::string(1, '\0') + "lMixed|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OqlMessage([&] { Query(*db_, c.text); }), c.message);
  }

  // A list attribute whose record names something else is found while walking.
  s_user_d_Object item(db_.get());
  // Slot 7 of item b1 is overwritten with the oid of a plain string and stored, so its nums
  // attribute no longer names a list.
  item.SetOid(Item("b1"));
  item.Load();
  d_String text(db_.get());
  text.set_value("no list");
  text.CreatePersistent();
  item.SetOidAt(7, text.oid());  // nums
  item.Store();
  // The fault is found only while walking, so the message has no "-->" echo.
  EXPECT_EQ(OqlMessage([&] { Query(*db_, "select N from lBox.B, B.items.I, I.nums.N;"); }),
            "Object of the class \"d_List\" expected");

  // An element without the attribute its collection promises is found
  // while walking too; in a condition it only yields nothing.
  v_d_Collection odd(db_.get());
  // The element description promises item-class objects, but the appended element is an empty
  // struct without nums or n.
  TElemDesc items;
  items.type = qdbfmt::kTypeObject;
  items.cls = test::kItemClass;
  odd.set_element_desc(items);
  odd.Append(std::make_shared<v_d_Struct>(db_.get()));
  // During the walk, the missing attribute gives a bare "Undeclared identifier" without an echo.
  EXPECT_EQ(OqlMessage([&] { Query(odd, "select N from this.X, X.nums.N;"); }), "Undeclared identifier");
  // Even with "or true", the element whose attribute fails drops out, so the count is zero.
  EXPECT_EQ(Query(odd, "select X from this.X where X.n = 1 or true")->Count(), 0);
}

}  // namespace
}  // namespace zlt
